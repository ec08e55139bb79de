/*
 * Builds a new demonstration database file. It creates the file, runs the host schema script,
 * writes the reference data, and then has MovementWriter generate each day's entry slips, lots and
 * weighings, with the passports, inspection findings, consignments and declared pieces that hang
 * on them. Every row goes through one DemoBatch on a single transaction that is committed at the
 * end. Every random choice comes from one DemoRandom seeded with options.seed. Any failure removes
 * the file before the exception is passed on.
 */
#include "app/demo/demo_database.h"

#include "app/demo/demo_random.h"
#include "app/demo/demo_reference.h"
#include "app/demo/demo_writer.h"
#include "app/demo/host_schema.h"
#include "platform/db/database.h"
#include "platform/db/sql_script.h"
#include "platform/db/transaction.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>

namespace varen::demo {

QStringList demoConnectionParams()
{
    // These are the credentials the database is created and opened with; runSummary and
    // registration reuse the same constants.
    return {QStringLiteral("USER_NAME=") + kDemoUser, QStringLiteral("PASSWORD=") + kDemoPassword};
}

double toDayCount(QDate date)
{
    // Counts days from 30/12/1899, so 31/12/1899 is 1 and 01/01/1900 is 2.
    return double(QDate(1899, 12, 30).daysTo(date));
}

QDate fromDayCount(double days)
{
    // Flooring drops the time of day: 2.75 gives 01/01/1900, and -0.5 gives -1, that is
    // 29/12/1899.
    return QDate(1899, 12, 30).addDays(qint64(std::floor(days)));
}

namespace {

using db::Value;

// Rounds to one decimal, so 312.46 becomes 312.5; round2 does the same to two decimals.
double round1(double v)
{
    return std::round(v * 10.0) / 10.0;
}
double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}
QString padded(int value, int width)
{
    // Left-pads with zeros, so padded(7, 3) gives "007"; a wider value keeps all its digits.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Grades that the classification parser refuses (and one it accepts only once upper-cased).
const char* const kMalformedGrades[] = {"UU3", "U33", "U34", "U3X", "U", "UR3", "U3U", "AU3=+X", "A2R3", "V5R3", "3U"};
// These remark tables are drawn from only in the few cases chosen by percent() in the writers.
const char* const kWeighingRemarks[] = {"Carcasse parée", "Pesée manuelle", "Reprise de pesée",
                                        "Demi-carcasse droite seule", "Parage sanitaire"};
const char* const kLotRemarks[] = {"Lot mélangé à l'arrivée", "Animaux nerveux", "Boucles à vérifier",
                                   "Attente documents", "Loge 3 puis loge 5"};
const char* const kSlipRemarks[] = {"Arrivée la veille au soir", "Animaux fatigués", "Document manquant",
                                    "Camion en retard"};
const char* const kDestinations[] = {"ALGERIE", "LIBAN", "ITALIE", "ESPAGNE", "MAROC"};
// Indexed by weighted({90, 8, 2}) when a PESEE row is written.
const char* const kSlaughterTypes[] = {"STD", "HAL", "URG"};
const char* const kOperatorRemarks[] = {"Vu avec le vétérinaire", "En attente de décision", "Prélèvement fait", ""};

// Builds the slips, lots and weighings of the period, with what hangs on them.
class MovementWriter {
public:
    MovementWriter(db::Database& db, DemoBatch& batch, DemoRandom& random, const DemoReference& ref,
                   const DemoOptions& options, QDate today);
    void run(DemoCounts& counts);

private:
    // Holds what all weighings of one lot share. It carries the order counters that number
    // lesions, incidents and consignments across the lot, and the flags that CARCASSE_INSP reports
    // once the lot is finished.
    struct Lot {
        int noBon = 0, noTuerie = 0;
        QDate day;
        const DemoArticle* article = nullptr;
        QString breed, birthCountry, detenteur, frappe, flock;
        QString bovineId, sexe;  // a bovine lot is one animal
        int serial = 0;
        int lesionOrder = 0, incidentOrder = 0, consignOrder = 0;
        bool anyLesion = false, anyIncident = false, anyConsigned = false;
        // Stays -1 until the lot's first weighing sets it; the stunning time in CARCASSE_INSP is
        // derived from it.
        int firstSeconds = -1;
    };
    // Holds one weighing's state. inspect and consign fill it before the PESEE and CONSIGNE rows
    // are written from it.
    struct Animal {
        QString ident;  // as the inspection tables know the animal
        QString noPesee;
        int seconds = 0;
        double hotWeight = 0;
        bool consigned = false;
        QString motif, remark;
    };

    void writeSlip(QDate day, int dayIndexBegin, int dayCount, int& w, int end, int& order);
    int lotSize(const DemoArticle& a);
    void writeLot(Lot& lot, int weighings, int& w, int dayIndexBegin, int dayCount, int& order);
    void writeWeighing(Lot& lot, int seconds, int order);
    void writePassport(const Lot& lot, const DemoBreeder& detenteur);
    void inspect(Lot& lot, Animal& animal);
    void consign(Lot& lot, Animal& animal, bool automatic, const QString& comment, const QString& motif);
    QString bovineGrade(QChar category);
    QString smallRuminantGrade();
    // The index returned by weighted selects one of E, U, R, O, P, with the listed weights in that
    // order.
    QString gradeConformation() { return QString(QLatin1Char("EUROP"[random_.weighted({3, 22, 40, 28, 7})])); }
    // Gives a fat class from 1 to 5.
    QString gradeFat() { return QString::number(1 + random_.weighted({5, 25, 45, 20, 5})); }
    QString sign() { return QString(QLatin1Char("+-="[random_.below(3)])); }
    const DemoArticle& pickArticle(QChar famille);
    QString pickCountry(int frenchPercent);
    template <typename T>
    const T& pickOf(const std::vector<T>& v)
    {
        return v[size_t(random_.below(int(v.size())))];
    }

    DemoBatch& batch_;
    DemoRandom& random_;
    const DemoReference& ref_;
    DemoOptions options_;
    QDate today_;

    // Each writer is bound to one table and a fixed column order, so every insert must list its
    // values in that order.
    RowWriter bonentre_, lotentre_, pesee_, dab_, detentre_, bonAbat_, comAbatt_, consigne_, expSpecif_, dsd_;
    RowWriter amNc_, lesions_, incidents_, carcConsigne_, carcInsp_, siSpecife_;

    // These numbers keep running over the whole period, so slip, lot, weighing and DSD numbers
    // never repeat between days.
    int nextBon_ = 1001, nextLot_ = 1, nextPesee_ = 100001, nextDsd_ = 1;
    int tuerieOfDay_ = 0;
    // Purchase numbers are counted per day for each family, indexed B, O, C, P.
    int achatOfDay_[4] = {0, 0, 0, 0};
    int slips_ = 0, lots_ = 0, weighings_ = 0;
};

// Splits on commas alone, so a column list must contain no spaces.
QStringList columns(const char* list)
{
    return QString::fromLatin1(list).split(',');
}

MovementWriter::MovementWriter(db::Database& db, DemoBatch& batch, DemoRandom& random, const DemoReference& ref,
                               const DemoOptions& options, QDate today)
    : batch_(batch),
      random_(random),
      ref_(ref),
      options_(options),
      today_(today),
      bonentre_(db, batch, "BONENTRE",
                columns("NO_BON,DATEENTREE,HEURE,FOURNISSEUR,USAGER,BON_APPORT,VEHICULE,CHAUFFEUR,CAMION,OBS_BON")),
      lotentre_(db, batch, "LOTENTRE",
                columns("NO_BON,NO_TUERIE,NO_LOT,ARTICLE,CATEGORIE,RACE,TYPERACIAL,NOMBRE,PAYS_NAISSANCE,"
                        "PAYS_ELEVAGE,CHEPTEL_EDITION,CHEPTEL_DETENTEUR,NO_LOGE,BORDEREAU,OBSERVATION,"
                        "CERTIFEXPL,PROPRETE,CCCVALIDE")),
      pesee_(db, batch, "PESEE",
             columns("NO_BON,NO_TUERIE,NO_PESEE,CODE_ABATTOIR,ACHAT,SEXE,CHEPTEL,NO_IDF,IDF_ELEC,FRAPPE,"
                     "FRAPCORRECT,NOBOUCLE3,BASCULE,DATEPESEE,HEURE,ORDRE,CLASSEMENT,CLAS_MAC,MAIGRE,PH,"
                     "POIDS_CHAUD,POIDS_FROID,TARE,RESSUAGE,REFACTION,NOMBRE,POIDSFISCAL,GRAS1,GRAS2,VIANDE,"
                     "REF_DEST,TYPE_ABATTAGE,CONSIGNE,AJEUN,INTERCOSTALE,DESTIN,NO_SEM,OBSPESEE,OBSERVP,"
                     "OBS_CERTIF,CLASSIFICATEUR,PESEUR,TECHNICIEN,UTILISATEUR")),
      dab_(db, batch, "DAB",
           columns("NO_BON,NO_TUERIE,NO_IDF,NO_TRAVAIL,SEXE,RACE_PERE,RACE_MERE,DATE_NAISSANCE,DATE_EDITION,"
                   "DATE_VALIDITE,DATE_ARRIVEE,AGEMOIS,TESTESB,FORCAGE,MRS")),
      detentre_(db, batch, "DETENTRE", columns("BON,TUERIE,NOBOUCLE3,CHEPTEL_NAISSEUR")),
      bonAbat_(db, batch, "BON_ABAT", columns("NO_BON,NOM,ADR1,ADR2,CPOST,VILLE")),
      comAbatt_(db, batch, "COM_ABATT", columns("NO_BON,NO_TUERIE,COMMENTAIRE")),
      consigne_(db, batch, "CONSIGNE",
                columns("NO_BON,NO_TUERIE,NO_PESEE,MOTIF,POIDS_SAISIE,REMARQUE1,REMARQUE2,DATE_CONSIGNE,DATE_SORTIE")),
      expSpecif_(db, batch, "EXP_SPECIF", columns("NO_BON,NO_TUERIE,NO_PESEE,CODE_DEST,DATE_EXPORT")),
      dsd_(db, batch, "DSD", columns("NO_DSD,NO_PESEE,POIDS")),
      amNc_(db, batch, "INSPECTION_AM_NC",
            columns("ESPECE_CODE,ENTREE_TUERIE,ENTREE_DATE,ANIM_PAYS,ANIM_NO_IDENT,NC_CODE,POSTE_NUMERO,OPER_CODE,"
                    "IAMNC_DATE_CREATION")),
      lesions_(db, batch, "CARCASSE_LESIONS",
               columns("ESPECE_CODE,ENTREE_TUERIE,ENTREE_DATE,ANIM_PAYS,ANIM_NO_IDENT,ORGA_CODE,LESI_CODE,"
                       "CARLE_N_ORDRE,POSTE_NUMERO,OPER_CODE,CARLE_DATE_CREATION")),
      incidents_(db, batch, "CARCASSE_INCIDENTS",
                 columns("ESPECE_CODE,ENTREE_TUERIE,ENTREE_DATE,ANIM_PAYS,ANIM_NO_IDENT,CINCID_N_ORDRE,POSTE_NUMERO,"
                         "OPER_CODE,CINCID_DATE_HEURE,INCID_CODE,CINCID_DATE_CREATION")),
      carcConsigne_(db, batch, "CARCASSE_CONSIGNE",
                    columns("ESPECE_CODE,ENTREE_TUERIE,ENTREE_DATE,ANIM_PAYS,ANIM_NO_IDENT,CARCO_N_ORDRE,"
                            "POSTE_NUMERO,OPER_CODE,CARCO_DATE_CONSIGNE,CARCO_MOTIFC,CARCO_DATE_INSPECTION,"
                            "CARCO_COMMENTAIRE1,CARCO_COMMENTAIRE2,CARCO_DATE_CREATION")),
      carcInsp_(db, batch, "CARCASSE_INSP",
                columns("ESPECE_CODE,ENTREE_BON,ENTREE_TUERIE,ENTREE_DATE,IAM,IAM_DATEMOD,IPM,IPM_DATEMOD,"
                        "CONSIGNE,CONSIGNE_DATEMOD,LESION,LESION_DATEMOD,INCIDENT,INCIDENT_DATEMOD,"
                        "HEURE_ASSOMMAGE,HEURE_PRELEVEMENT")),
      siSpecife_(db, batch, "SI_SPECIFE",
                 columns("SI_SPECIFE_DATEE,SI_SPECIFE_NOBON,SI_SPECIFE_NOTUERIE,SI_SPECIFE_PROCESS,SI_SPECIFE_LIBELLE"))
{
}

// Spreads the requested weighings over the days and returns the row counts of all the writers.
void MovementWriter::run(DemoCounts& counts)
{
    const qint64 n = options_.weighings;
    const qint64 days = options_.days;
    int w = 0;
    for (qint64 d = 0; d < days; ++d) {
        // Weighings spread evenly over the days, the last day being today.
        const int begin = int((d * n + days - 1) / days);
        const int end = int(((d + 1) * n + days - 1) / days);
        if (begin >= end)
            continue;
        // The day with d = days-1 is today, so day 0 lies days-1 days back.
        const QDate day = today_.addDays(d - (days - 1));
        // Slaughter and purchase numbers start again each day.
        tuerieOfDay_ = 0;
        std::fill(std::begin(achatOfDay_), std::end(achatOfDay_), 0);
        int order = 0;
        w = begin;
        // Each slip takes lots until the day's share is used up, so the day's last slip may hold
        // fewer lots than it drew.
        while (w < end)
            writeSlip(day, begin, end - begin, w, end, order);
    }
    counts.weighings = weighings_;
    counts.lots = lots_;
    counts.slips = slips_;
    counts.lesions = lesions_.rows();
    counts.incidents = incidents_.rows();
    counts.consignments = carcConsigne_.rows();
    counts.nonConformities = amNc_.rows();
    counts.inspectionSummaries = carcInsp_.rows();
    counts.dsdRows = dsd_.rows();
}

// Draws an article weighted by its frequency. With frequencies 5, 3 and 2, r=6 passes the first
// article (r becomes 1) and stops on the second. The final return is reached only if the loop
// picks nothing.
const DemoArticle& MovementWriter::pickArticle(QChar famille)
{
    const auto candidates = ref_.articlesOf(famille);
    int total = 0;
    for (const DemoArticle* a : candidates)
        total += a->frequency;
    int r = random_.below(total);
    for (const DemoArticle* a : candidates) {
        if (r < a->frequency)
            return *a;
        r -= a->frequency;
    }
    return *candidates.back();
}

QString MovementWriter::pickCountry(int frenchPercent)
{
    return random_.percent(frenchPercent) ? QStringLiteral("FR") : pickOf(ref_.countries);
}

int MovementWriter::lotSize(const DemoArticle& a)
{
    // A bovine lot is always one animal, which matches the single bovineId a lot carries.
    switch (a.famille.unicode()) {
        case 'B':
            return 1;
        case 'O':
            return a.code == "AGN" ? random_.between(2, 10) : random_.between(1, 4);
        case 'C':
            return a.code == "CHE" ? random_.between(2, 8) : random_.between(1, 3);
        default:
            return a.code == "PC" ? random_.between(3, 10) : random_.between(1, 3);
    }
}

void MovementWriter::writeSlip(QDate day, int dayIndexBegin, int dayCount, int& w, int end, int& order)
{
    // The weights 50/20/5/25 apply to B, O, C and P in that order.
    static const char kFamilies[] = {'B', 'O', 'C', 'P'};
    const QChar famille = QLatin1Char(kFamilies[random_.weighted({50, 20, 5, 25})]);
    const int noBon = nextBon_++;
    ++slips_;
    const int maxLots = famille == 'B' ? 6 : famille == 'C' ? 2 : famille == 'O' ? 3 : 2;
    const int nLots = random_.between(1, maxLots);

    // The truck arrives one to three hours before its first carcass is weighed.
    const int firstSeconds = 5 * 3600 + int(qint64(w - dayIndexBegin) * 9 * 3600 / dayCount);
    // Weighing times run from 05:00 over nine hours in proportion to the weighing's index in the
    // day. With a day of 30 weighings, index 15 is weighed at 09:30, and the truck then arrives
    // between 06:30 and 08:30.
    const int arrival = std::max(0, firstSeconds - random_.between(3600, 3 * 3600));
    const int customer = pickOf(ref_.customers);
    bonentre_.insert({noBon, dateValue(day), dateTimeValue(day, arrival), pickOf(ref_.suppliers), customer,
                      random_.between(1, 99999), pickOf(ref_.trucks), pickOf(ref_.drivers), pickOf(ref_.hauliers),
                      random_.percent(5) ? Value(QString::fromUtf8(random_.pick(kSlipRemarks))) : Value()});
    // Four slips in ten also get a billing address row.
    if (random_.percent(40)) {
        const QString n = QString::number(customer);
        bonAbat_.insert({noBon, "CLIENT " + n, "Service comptabilité", random_.percent(30) ? Value("BP 12") : Value(),
                         Value("56500"), Value("LOCMINE")});
    }
    // A lot's size is capped by the weighings left in the day, so the last lot may be cut short.
    // noTuerie counts lots through the day.
    for (int l = 0; l < nLots && w < end; ++l) {
        Lot lot;
        lot.noBon = noBon;
        lot.noTuerie = ++tuerieOfDay_;
        lot.day = day;
        lot.article = &pickArticle(famille);
        writeLot(lot, std::min(lotSize(*lot.article), end - w), w, dayIndexBegin, dayCount, order);
    }
}

void MovementWriter::writeLot(Lot& lot, int weighings, int& w, int dayIndexBegin, int dayCount, int& order)
{
    const DemoArticle& a = *lot.article;
    const QChar famille = a.famille;
    const auto breeds = ref_.breedsOf(famille);
    // The breed is drawn uniformly from the family's breeds.
    const DemoBreed& breed = *breeds[size_t(random_.below(int(breeds.size())))];
    lot.breed = breed.code;
    // The share of French births is 92% for cattle, 85% for sheep and 97% for the other families.
    lot.birthCountry = pickCountry(famille == 'B' ? 92 : famille == 'O' ? 85 : 97);
    const QString breedingCountry = random_.percent(80) ? lot.birthCountry : QStringLiteral("FR");
    const DemoBreeder& detenteur = pickOf(ref_.breeders);
    lot.detenteur = detenteur.code;
    const QString edition = random_.percent(90) ? detenteur.code : pickOf(ref_.breeders).code;
    // The holding code's last six characters serve as the flock number in sheep and goat
    // identifiers.
    lot.flock = detenteur.code.right(6);
    lot.serial = random_.between(1, 90000);
    // Two letters and three digits make the pig tattoo, for example "AB042", shared by every pig
    // of the lot.
    lot.frappe = QString(QLatin1Char('A' + random_.below(26))) + QLatin1Char('A' + random_.below(26))
                 + padded(random_.between(0, 999), 3);
    if (famille == 'B') {
        // Cattle get a department code followed by eight digits, and a sex taken from the article
        // or drawn at random.
        lot.bovineId = pickOf(ref_.breeders).department + QString::number(random_.between(10000000, 99999999));
        lot.sexe = a.sexe.isNull() ? QString(QLatin1Char(random_.percent(50) ? 'M' : 'F')) : QString(a.sexe);
    }
    ++lots_;

    // NOMBRE is the count after the cap, so it always matches the PESEE rows written below.
    lotentre_.insert({lot.noBon, lot.noTuerie, nextLot_++, a.code, a.categorie, breed.code, breed.typeRacial, weighings,
                      lot.birthCountry, breedingCountry, edition, detenteur.code,
                      "L" + QString::number(random_.between(1, 24)), random_.between(100000, 999999),
                      random_.percent(5) ? Value(QString::fromUtf8(random_.pick(kLotRemarks))) : Value(),
                      random_.percent(30) ? Value("CE-" + detenteur.code) : Value(),
                      QString(QLatin1Char("ABCD"[random_.weighted({70, 20, 8, 2})])), random_.percent(95) ? "O" : "N"});
    if (famille == 'B')
        writePassport(lot, detenteur);
    if (random_.percent(3))
        comAbatt_.insert({lot.noBon, lot.noTuerie, QString::fromUtf8(random_.pick(kLotRemarks))});
    if (random_.percent(1))
        siSpecife_.insert({dateValue(lot.day), lot.noBon, lot.noTuerie, pickOf(ref_.specialProcesses),
                           Value("Demande client du bon " + QString::number(lot.noBon))});

    // The time formula matches writeSlip's, so the slip's first weighing falls at the time its
    // arrival was based on. Both w and the day's order advance with each weighing.
    for (int k = 0; k < weighings; ++k, ++w) {
        const int seconds = 5 * 3600 + int(qint64(w - dayIndexBegin) * 9 * 3600 / dayCount);
        if (lot.firstSeconds < 0)
            lot.firstSeconds = seconds;
        writeWeighing(lot, seconds, ++order);
    }

    // Written after all weighings, so the consignment, lesion and incident flags cover every
    // animal of the lot. Stunning is set 15 minutes before the first weighing, and in 30% of lots
    // sampling is set 10 minutes before it.
    carcInsp_.insert({QString(famille), lot.noBon, lot.noTuerie, dateValue(lot.day), "T", dateValue(lot.day), "T",
                      dateValue(lot.day), lot.anyConsigned ? "T" : "F", dateValue(lot.day), lot.anyLesion ? "T" : "F",
                      dateValue(lot.day), lot.anyIncident ? "T" : "F", dateValue(lot.day),
                      dateTimeValue(lot.day, std::max(0, lot.firstSeconds - 900)),
                      random_.percent(30) ? dateTimeValue(lot.day, std::max(0, lot.firstSeconds - 600)) : Value()});
}

void MovementWriter::writePassport(const Lot& lot, const DemoBreeder& detenteur)
{
    const QString& article = lot.article->code;
    // The age range in months depends on the article; articles not listed here fall in 36 to 150
    // months.
    const int months = article == "VBL"   ? random_.between(4, 7)
                       : article == "BJ"  ? random_.between(8, 11)
                       : article == "JB"  ? random_.between(14, 24)
                       : article == "GEN" ? random_.between(20, 40)
                       : article == "BOE" ? random_.between(24, 48)
                       : article == "TAU" ? random_.between(24, 60)
                                          : random_.between(36, 150);
    // On a lot day of 15/06 with 6 months and 10 days drawn, the birth date is 05/12 of the year
    // before.
    const QDate birth = lot.day.addMonths(-months).addDays(-random_.between(0, 27));
    const auto breeds = ref_.breedsOf('B');
    const QString father = random_.percent(70) ? lot.breed : breeds[size_t(random_.below(int(breeds.size())))]->code;
    const QString mother = random_.percent(60) ? lot.breed : breeds[size_t(random_.below(int(breeds.size())))]->code;
    // The work number is the last four digits of the identifier. TESTESB is "O" above 48 months
    // and MRS above 30 months.
    dab_.insert({lot.noBon, lot.noTuerie, lot.bovineId, lot.bovineId.right(4), lot.sexe, father, mother,
                 dateValue(birth), dateValue(birth.addDays(random_.between(7, 40))),
                 dateValue(lot.day.addDays(random_.between(0, 30))), dateValue(lot.day.addDays(-random_.between(0, 1))),
                 months, months > 48 ? "O" : "N", random_.percent(2) ? "O" : "N", months > 30 ? "O" : "N"});
    detentre_.insert({lot.noBon, lot.noTuerie, lot.bovineId.right(5),
                      random_.percent(60) ? detenteur.code : pickOf(ref_.breeders).code});
}

// In 3% of cases the grade is one of the malformed ones. Calves get category, colour digit,
// conformation, an optional sign and fat, as in "V2R+3". Other cattle get category, conformation,
// an optional sign, fat and an optional sign, as in "AU+3=". A further 2% are lower-cased.
QString MovementWriter::bovineGrade(QChar category)
{
    if (random_.percent(3))
        return QString::fromLatin1(random_.pick(kMalformedGrades));
    QString g(category);
    if (category == 'V' || category == 'Z') {
        // Calves carry a colour digit and no fat tendency.
        g += QString::number(random_.between(1, 4)) + gradeConformation();
        if (random_.percent(40))
            g += sign();
        return g + gradeFat();
    }
    g += gradeConformation();
    if (random_.percent(60))
        g += sign();
    g += gradeFat();
    if (random_.percent(40))
        g += sign();
    return random_.percent(2) ? g.toLower() : g;
}

// Gives conformation, an optional sign and fat, for example "R-3", with malformed grades in 3% of
// cases.
QString MovementWriter::smallRuminantGrade()
{
    if (random_.percent(3))
        return QString::fromLatin1(random_.pick(kMalformedGrades));
    QString g = gradeConformation();
    if (random_.percent(30))
        g += sign();
    return g + gradeFat();
}

void MovementWriter::writeWeighing(Lot& lot, int seconds, int order)
{
    const DemoArticle& a = *lot.article;
    const QChar famille = a.famille;
    const int familyIndex = famille == 'B' ? 0 : famille == 'O' ? 1 : famille == 'C' ? 2 : 3;
    ++weighings_;
    Animal animal;
    animal.noPesee = QString::number(nextPesee_++);
    animal.seconds = seconds;
    // The purchase number counts this family's weighings of the day.
    const QString achat = QString::number(++achatOfDay_[familyIndex]);
    // The sex comes from the lot for cattle, otherwise from the article, otherwise from a fair
    // draw.
    const QString sexe = !lot.sexe.isEmpty() ? lot.sexe
                         : a.sexe.isNull()   ? QString(QLatin1Char(random_.percent(50) ? 'M' : 'F'))
                                             : QString(a.sexe);

    // Identification: bovine passport number, sheep and goat flock number, pig tattoo.
    QString noIdf, idfElec, frappe;
    if (famille == 'B') {
        noIdf = lot.bovineId;
        animal.ident = noIdf;
    } else if (famille == 'O' || famille == 'C') {
        // Flock "123456" with serial 42 gives "12345600042". The serial rises with each animal,
        // and the modulo keeps it to five digits.
        noIdf = lot.flock + padded(lot.serial++ % 100000, 5);
        const int kind = random_.weighted({40, 40, 20});
        // The electronic identifier has three kinds: a "250"-prefixed number, a copy of noIdf, or
        // none.
        idfElec = kind == 0 ? "250" + lot.flock + padded(random_.between(0, 999999), 6) : kind == 1 ? noIdf : QString();
        animal.ident = noIdf;
    } else {
        frappe = lot.frappe;
        // Pigs carry no individual number, so the inspection tables know each one by its purchase
        // number.
        animal.ident = achat;
    }

    // Weights and grading.
    animal.hotWeight = random_.decimal(a.minWeight, a.maxWeight, 1);
    const double ressuage = famille == 'B' ? 0.02 : famille == 'P' ? 0.022 : 0.025;
    const double tare = famille == 'B' ? 1.5 : famille == 'P' ? 0.8 : 0.3;
    const double refaction = random_.percent(5) ? random_.decimal(0.5, 5.0, 1) : 0.0;
    // A bovine of 350.0 kg hot with 2% chilling loss gives 343.0 kg cold.
    const double cold = round1(animal.hotWeight * (1 - ressuage));
    QString grade, machine;
    Value maigre, gras1, gras2, viande, ph;
    if (famille == 'B') {
        grade = bovineGrade(a.classLetter);
        if (random_.percent(40))
            machine = gradeConformation() + "=" + gradeFat();
        if (random_.percent(60))
            ph = random_.decimal(5.4, 6.3, 2);
    } else if (famille == 'P') {
        const double tmp = random_.decimal(48, 66, 1);
        maigre = tmp;
        // Lean meat percentage maps to a letter: 57.3 gives "E" and 44.0 gives "O".
        machine = tmp >= 60 ? "S" : tmp >= 55 ? "E" : tmp >= 50 ? "U" : tmp >= 45 ? "R" : "O";
        gras1 = random_.decimal(8, 22, 1);
        gras2 = random_.decimal(8, 22, 1);
        viande = random_.decimal(50, 70, 1);
    } else if (famille == 'O' || random_.percent(50)) {
        grade = smallRuminantGrade();
    }

    // Runs before the insert, because the CONSIGNE column of PESEE depends on what inspect
    // consigned.
    inspect(lot, animal);

    const QString bascule = random_.percent(50) ? "1" : "2";
    // The tax weight is cold minus trimming to two decimals, for example 343.0 - 2.5 = 340.5;
    // DATEPESEE and HEURE hold the same timestamp.
    pesee_.insert({lot.noBon,
                   lot.noTuerie,
                   animal.noPesee,
                   ref_.siteCee,
                   achat,
                   sexe,
                   lot.detenteur,
                   textOrNull(noIdf),
                   textOrNull(idfElec),
                   textOrNull(frappe),
                   famille == 'P' ? Value(random_.percent(95) ? "O" : "N") : Value(),
                   famille == 'B' ? Value(noIdf.right(5)) : Value(),
                   bascule,
                   dateTimeValue(lot.day, seconds),
                   dateTimeValue(lot.day, seconds),
                   order,
                   textOrNull(grade),
                   textOrNull(machine),
                   maigre,
                   ph,
                   animal.hotWeight,
                   cold,
                   tare,
                   ressuage,
                   refaction,
                   1.0,
                   round2(cold - refaction),
                   gras1,
                   gras2,
                   viande,
                   random_.percent(2) ? Value(random_.decimal(0.5, 3.0, 3)) : Value(),
                   QString::fromLatin1(kSlaughterTypes[random_.weighted({90, 8, 2})]),
                   animal.consigned ? "T" : "F",
                   random_.percent(85) ? "O" : "N",
                   famille == 'B' ? Value(padded(random_.between(5, 7), 2)) : Value(),
                   padded(1 + random_.weighted({80, 15, 5}), 2),
                   padded(lot.day.weekNumber(), 2),
                   random_.percent(3) ? Value(QString::fromUtf8(random_.pick(kWeighingRemarks))) : Value(),
                   random_.percent(2) ? Value(QString::fromUtf8(random_.pick(kWeighingRemarks))) : Value(),
                   random_.percent(1) ? Value("Certificat sanitaire n° " + QString::number(random_.between(1000, 9999)))
                                      : Value(),
                   famille == 'P' ? Value() : Value(pickOf(ref_.graders)),
                   pickOf(ref_.weighers),
                   pickOf(ref_.inspectors),
                   bascule == "1" ? "PESEE1" : "PESEE2"});

    // Only lots more than three days old can be released, 70% of the time, and the release falls
    // one to three days after the lot's day. The remark is cut to 30 characters.
    if (animal.consigned) {
        const bool released = lot.day < today_.addDays(-3) && random_.percent(70);
        consigne_.insert({lot.noBon, lot.noTuerie, animal.noPesee, animal.motif,
                          random_.percent(30) ? Value(random_.decimal(1, 20, 1)) : Value(), animal.remark.left(30),
                          Value(), dateValue(lot.day),
                          released ? dateValue(lot.day.addDays(random_.between(1, 3))) : Value()});
    }
    // For gross 351.5 kg, either one row of 351.5 is written, or two rows such as 175.75 and
    // 175.75 for a 50% split.
    if (random_.percent(10)) {
        // Pieces declared separately; their weights add up to the gross weight.
        const double gross = round2(animal.hotWeight + tare + refaction);
        if (random_.percent(70)) {
            dsd_.insert({"DSD" + padded(nextDsd_++, 7), animal.noPesee, gross});
        } else {
            const double part = round2(gross * random_.between(40, 60) / 100.0);
            dsd_.insert({"DSD" + padded(nextDsd_++, 7), animal.noPesee, part});
            dsd_.insert({"DSD" + padded(nextDsd_++, 7), animal.noPesee, round2(gross - part)});
        }
    }
    // Two weighings in a hundred get an export destination dated two days after slaughter.
    if (random_.percent(2))
        expSpecif_.insert({lot.noBon, lot.noTuerie, animal.noPesee, QString::fromLatin1(random_.pick(kDestinations)),
                           dateValue(lot.day.addDays(2))});
}

void MovementWriter::inspect(Lot& lot, Animal& animal)
{
    const QChar famille = lot.article->famille;
    const QString espece(famille);
    const Value day = dateValue(lot.day);
    const QString inspector = pickOf(ref_.inspectors);

    // The ante-mortem finding is stamped two hours before the weighing, floored at midnight.
    if (random_.percent(1.5)) {
        amNc_.insert({espece, lot.noTuerie, day, lot.birthCountry, animal.ident, pickOf(ref_.nonConformities).code,
                      "001", inspector, dateTimeValue(lot.day, std::max(0, animal.seconds - 2 * 3600))});
    }
    const double lesionChance = famille == 'B' ? 12 : famille == 'O' ? 8 : famille == 'C' ? 6 : 10;
    if (random_.percent(lesionChance)) {
        // When two lesions are wanted, a second draw of the same pair is skipped, so one lesion is
        // written. The lesion order numbers lesions across the whole lot.
        const int count = random_.percent(75) ? 1 : 2;
        const DemoLesionPair* previous = nullptr;
        for (int i = 0; i < count; ++i) {
            const DemoLesionPair& pair = pickOf(ref_.lesionPairs);
            if (&pair == previous)
                continue;
            previous = &pair;
            lot.anyLesion = true;
            lesions_.insert({espece, lot.noTuerie, day, lot.birthCountry, animal.ident, pair.organ, pair.lesion,
                             ++lot.lesionOrder, "002", inspector,
                             dateTimeValue(lot.day, std::max(0, animal.seconds - 600))});
            // Lesion pairs marked as consigning trigger an automatic consignment with motif M02.
            if (pair.consigns)
                consign(lot, animal, true, pair.label, "M02");
        }
    }
    if (random_.percent(3)) {
        // Only incidents whose especes is "*" or contains the family letter are offered.
        std::vector<const DemoIncident*> offered;
        for (const DemoIncident& i : ref_.incidents)
            if (i.especes == "*" || i.especes.contains(famille))
                offered.push_back(&i);
        const DemoIncident& incident = *offered[size_t(random_.below(int(offered.size())))];
        lot.anyIncident = true;
        const Value when = dateTimeValue(lot.day, std::max(0, animal.seconds - 300));
        incidents_.insert({espece, lot.noTuerie, day, lot.birthCountry, animal.ident, ++lot.incidentOrder, "002",
                           inspector, when, incident.code, when});
        if (incident.consigns)
            consign(lot, animal, true, incident.label, "M06");
    }
    // A rare manual consignment takes its motif from the reference list and its comment from the
    // operator remarks.
    if (random_.percent(0.6)) {
        const DemoCode& motif = pickOf(ref_.motifs);
        consign(lot, animal, false, QString::fromUtf8(random_.pick(kOperatorRemarks)), motif.code);
    }
}

// The first call wins: the motif and remark of a later lesion or incident are ignored. An
// automatic consignment leaves CARCO_MOTIFC null, but animal.motif still feeds the CONSIGNE row.
void MovementWriter::consign(Lot& lot, Animal& animal, bool automatic, const QString& comment, const QString& motif)
{
    // An animal is consigned once, whatever asks for it next.
    if (animal.consigned)
        return;
    animal.consigned = true;
    animal.motif = motif;
    animal.remark = comment.trimmed();
    lot.anyConsigned = true;
    const Value day = dateValue(lot.day);
    carcConsigne_.insert({QString(lot.article->famille), lot.noTuerie, day, lot.birthCountry, animal.ident,
                          ++lot.consignOrder, "002", pickOf(ref_.inspectors), day, automatic ? Value() : Value(motif),
                          day, textOrNull(comment.trimmed()), Value(), day});
}

}  // namespace

DemoCounts createDemoDatabase(const QString& path, const DemoOptions& options, QDate today)
{
    // Zero weighings is allowed; zero or fewer days, or a negative count, is refused before any
    // file is touched.
    if (options.weighings < 0 || options.days < 1)
        throw Exception(QStringLiteral("Demo database: %1 weighings over %2 days cannot be made")
                            .arg(options.weighings)
                            .arg(options.days));
    const QFileInfo file(path);
    // An existing file is refused, so the cleanup below can only remove a file this call created.
    if (file.exists())
        throw EInOutError(QStringLiteral("%1 already exists; the demo database must be a new file").arg(path));
    if (!file.absoluteDir().exists())
        throw EInOutError(QStringLiteral("The folder %1 does not exist").arg(file.absolutePath()));

    const QString name = file.absoluteFilePath();
    // The database is created with the WIN1252 character set before the connection that fills it.
    db::Database::createDatabase(name, demoConnectionParams(), QStringLiteral("WIN1252"));
    DemoCounts counts;
    try {
        db::Database db(name);
        db.params() = demoConnectionParams();
        db.connect();
        db::Transaction tr(&db);
        db.setDefaultTransaction(&tr);
        tr.start();
        {
            db::SqlScript schema(&db, &tr);
            schema.setScript(QString::fromUtf8(hostSchemaScript()));
            schema.execute();
        }
        // The transaction must be active before the batch takes it for the data rows.
        tr.ensureActive();
        DemoBatch batch(tr);
        DemoRandom random(options.seed);
        // Reference data is written first; the movements draw their suppliers, breeders, breeds
        // and codes from what it returns.
        const DemoReference ref = writeReferenceData(db, batch, random, today);
        counts.breeders = int(ref.breeders.size());
        {
            MovementWriter movements(db, batch, random, ref, options, today);
            movements.run(counts);
        }
        tr.commit();
        db.disconnect();
    } catch (...) {
        // Leave no half-built database behind.
        QFile::remove(name);
        // Rethrows after cleanup, so runDemoDb reports the original error.
        throw;
    }
    // The period starts days-1 days before today, the day MovementWriter gives index 0, even when
    // that day got no weighing.
    counts.firstDay = today.addDays(1 - options.days);
    counts.lastDay = today;
    return counts;
}

}  // namespace varen::demo
