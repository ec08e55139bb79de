#include "inspection/IS_post_mod.h"

#include "infrastructure/Connexion_mod.h"
#include "inspection/ContexteInspection.h"
#include "platform/db/edit_statements.h"
#include "platform/db/field.h"
#include "platform/db/status.h"
#include "platform/errors.h"

#include <QStringList>

namespace varen::insp {

namespace {

// INSERT, UPDATE (by the old key) and DELETE (by the old key) of a table's columns.
void ecritures(db::EditDataSet& d, const QString& table, const QStringList& colonnes, const QStringList& cle)
{
    db::EditStatements(table, cle, colonnes).applyTo(d);
}

QString sansBlancsFinaux(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

const QStringList kCleCarcasse = {QStringLiteral("ESPECE_CODE"), QStringLiteral("ENTREE_TUERIE"),
                                  QStringLiteral("ENTREE_DATE"), QStringLiteral("ANIM_PAYS"),
                                  QStringLiteral("ANIM_NO_IDENT")};

}  // namespace

TDM::TDM(AppelInspection& appel) : appel_(appel)
{
    initDatasets();
}

TDM::~TDM() = default;

const ContexteInspection& TDM::contexte() const
{
    return appel_.contexte;
}

void TDM::initDatasets()
{
    TFConnexion_mod* connexion = appel_.FConnexion_mod.get();
    db::DataSet* tous[] = {
        &DSE_Carcasse_lesions,   &IBQ_Lesion,    &IBQ_Organe,         &DSE_Carcasse_Consigne, &IBQ_VerifConsU,
        &DSE_Carcasse_Incidents, &IBQ_Incid,     &DSE_Carcasse_INSP,  &IBQ_CARCO_N_ORDRE,     &IBQ_CARLE_N_ORDRE,
        &IBQ_CINCID_N_ORDRE,     &IBQ_MajResume, &IBQ_VerrouCarcasse, &IBQ_ReserveCarcasse,   &IBQ_LibereCarcasse};
    for (db::DataSet* d : tous) {
        if (connexion) {
            d->setDatabase(&connexion->IBDatabase1);
            d->setTransaction(&connexion->IBTransaction1);
        }
    }

    DSE_Carcasse_lesions.setName(QStringLiteral("DSE_Carcasse_lesions"));
    DSE_Carcasse_lesions.sql() << "SELECT * FROM CARCASSE_LESIONS"
                               << "WHERE ESPECE_CODE = :ESPECE_CODE"
                               << "AND ENTREE_TUERIE = :ENTREE_TUERIE"
                               << "AND ENTREE_DATE = :ENTREE_DATE"
                               << "ORDER BY CARCASSE_LESIONS.CARLE_N_ORDRE";
    // The seizure columns are another program's: read, never written.
    ecritures(
        DSE_Carcasse_lesions, QStringLiteral("CARCASSE_LESIONS"),
        kCleCarcasse
            + QStringList{QStringLiteral("ORGA_CODE"), QStringLiteral("LESI_CODE"), QStringLiteral("CARLE_N_ORDRE"),
                          QStringLiteral("POSTE_NUMERO"), QStringLiteral("OPER_CODE"),
                          QStringLiteral("ANCA_N_CARCASSE"), QStringLiteral("CARLE_DATE_CREATION"),
                          QStringLiteral("CARLE_DATE_MODIFICATION"), QStringLiteral("A_SYNCHRO")},
        kCleCarcasse
            + QStringList{QStringLiteral("ORGA_CODE"), QStringLiteral("LESI_CODE"), QStringLiteral("CARLE_N_ORDRE")});
    DSE_Carcasse_lesions.addCalculatedField(QStringLiteral("libellelesion"), db::FieldType::Text, 80);
    DSE_Carcasse_lesions.onCalcFields = [this](db::DataSet& d) { DSE_Carcasse_lesionsCalcFields(d); };
    DSE_Carcasse_lesions.beforeDelete = [this](db::DataSet& d) { DSE_Carcasse_lesionsBeforeDelete(d); };
    DSE_Carcasse_lesions.afterDelete = [this](db::DataSet& d) { DSE_Carcasse_lesionsAfterDelete(d); };
    DSO_Carcasse_Lesion.setDataSet(&DSE_Carcasse_lesions);

    IBQ_Lesion.setName(QStringLiteral("IBQ_Lesion"));
    IBQ_Organe.setName(QStringLiteral("IBQ_Organe"));
    IBQ_Incid.setName(QStringLiteral("IBQ_Incid"));
    IBQ_Lesion.sql() << "SELECT * FROM LESION"
                     << "WHERE LESION.LESICODE =:LESI_CODE ";
    IBQ_Organe.sql() << "SELECT * FROM ORGANE"
                     << "WHERE ORGACODE = :ORGA_CODE";

    DSE_Carcasse_Consigne.setName(QStringLiteral("DSE_Carcasse_Consigne"));
    DSE_Carcasse_Consigne.sql() << "SELECT C.*,M.libelle FROM CARCASSE_CONSIGNE C"
                                << "LEFT OUTER JOIN MOTIFS M ON (C.carco_motifc = M.code)"
                                << "WHERE C.ESPECE_CODE = :ESPECE_CODE"
                                << "AND C.ENTREE_TUERIE = :ENTREE_TUERIE"
                                << "AND C.ENTREE_DATE = :ENTREE_DATE"
                                << "ORDER BY C.CARCO_N_ORDRE";
    ecritures(DSE_Carcasse_Consigne, QStringLiteral("CARCASSE_CONSIGNE"),
              kCleCarcasse
                  + QStringList{QStringLiteral("CARCO_N_ORDRE"), QStringLiteral("POSTE_NUMERO"),
                                QStringLiteral("OPER_CODE"), QStringLiteral("ANCA_N_CARCASSE"),
                                QStringLiteral("CARCO_DATE_CONSIGNE"), QStringLiteral("DECIS_CODE"),
                                QStringLiteral("CARCO_MOTIFC"), QStringLiteral("CARCO_DATE_INSPECTION"),
                                QStringLiteral("CARCO_DATE_SORTIE"), QStringLiteral("CARCO_ST"),
                                QStringLiteral("CARCO_POIDS_SAISI"), QStringLiteral("CARCO_COMMENTAIRE1"),
                                QStringLiteral("CARCO_COMMENTAIRE2"), QStringLiteral("CARCO_N_CERTIFICAT"),
                                QStringLiteral("CARCO_N_ATTESTATION"), QStringLiteral("CARCO_DATE_CREATION"),
                                QStringLiteral("CARCO_DATE_MODIFICATION"), QStringLiteral("A_SYNCHRO")},
              kCleCarcasse + QStringList{QStringLiteral("CARCO_N_ORDRE")});
    DSO_Carcasse_Consigne.setDataSet(&DSE_Carcasse_Consigne);

    IBQ_VerifConsU.sql() << "SELECT * FROM CARCASSE_CONSIGNE"
                         << "WHERE ESPECE_CODE      =:PESPECE"
                         << "AND       ENTREE_TUERIE  =:PTUERIE"
                         << "AND       ENTREE_DATE     =:PDATE"
                         << "AND       ANIM_PAYS           =:PPAYS"
                         << "AND       ANIM_NO_IDENT  =:PIDENT";

    DSE_Carcasse_Incidents.setName(QStringLiteral("DSE_Carcasse_Incidents"));
    DSE_Carcasse_Incidents.sql() << "SELECT * FROM CARCASSE_INCIDENTS"
                                 << "WHERE ESPECE_CODE = :ESPECE_CODE"
                                 << "AND ENTREE_TUERIE = :ENTREE_TUERIE"
                                 << "AND ENTREE_DATE = :ENTREE_DATE "
                                 << "ORDER BY  CINCID_N_ORDRE";
    ecritures(DSE_Carcasse_Incidents, QStringLiteral("CARCASSE_INCIDENTS"),
              kCleCarcasse
                  + QStringList{QStringLiteral("CINCID_N_ORDRE"), QStringLiteral("POSTE_NUMERO"),
                                QStringLiteral("OPER_CODE"), QStringLiteral("CINCID_DATE_HEURE"),
                                QStringLiteral("INCID_CODE"), QStringLiteral("CINCID_DATE_CREATION"),
                                QStringLiteral("CINCID_DATE_MODIFICATION"), QStringLiteral("A_SYNCHRO")},
              kCleCarcasse + QStringList{QStringLiteral("CINCID_N_ORDRE")});
    DSE_Carcasse_Incidents.addCalculatedField(QStringLiteral("libelleincident"), db::FieldType::Text, 30);
    DSE_Carcasse_Incidents.onCalcFields = [this](db::DataSet& d) { DSE_Carcasse_IncidentsCalcFields(d); };
    DSE_Carcasse_Incidents.beforeDelete = [this](db::DataSet& d) { DSE_Carcasse_IncidentsBeforeDelete(d); };
    DSE_Carcasse_Incidents.afterDelete = [this](db::DataSet& d) { DSE_Carcasse_IncidentsAfterDelete(d); };
    DSO_Carcasse_Incidents.setDataSet(&DSE_Carcasse_Incidents);

    IBQ_Incid.sql() << "SELECT * FROM CODIF_INCIDENT"
                    << "WHERE  INCID_CODE = :INCID_CODE";

    DSE_Carcasse_INSP.setName(QStringLiteral("DSE_Carcasse_INSP"));
    DSE_Carcasse_INSP.sql() << "SELECT * FROM CARCASSE_INSP"
                            << "WHERE ESPECE_CODE     =:PESPECE"
                            << "AND       ENTREE_BON       =:PBON"
                            << "AND       ENTREE_TUERIE =:PTUERIE"
                            << "AND       ENTREE_DATE     =:PDATE";
    ecritures(
        DSE_Carcasse_INSP, QStringLiteral("CARCASSE_INSP"),
        {QStringLiteral("ESPECE_CODE"), QStringLiteral("ENTREE_BON"), QStringLiteral("ENTREE_TUERIE"),
         QStringLiteral("ENTREE_DATE"), QStringLiteral("IAM"), QStringLiteral("IAM_DATEMOD"), QStringLiteral("IPM"),
         QStringLiteral("IPM_DATEMOD"), QStringLiteral("CONSIGNE"), QStringLiteral("CONSIGNE_DATEMOD"),
         QStringLiteral("LESION"), QStringLiteral("LESION_DATEMOD"), QStringLiteral("INCIDENT"),
         QStringLiteral("INCIDENT_DATEMOD"), QStringLiteral("HEURE_ASSOMMAGE"), QStringLiteral("HEURE_PRELEVEMENT")},
        {QStringLiteral("ESPECE_CODE"), QStringLiteral("ENTREE_BON"), QStringLiteral("ENTREE_TUERIE"),
         QStringLiteral("ENTREE_DATE")});

    auto numero = [](db::Query& q, const char* colonne, const char* table) {
        q.sql() << QStringLiteral("SELECT MAX(%1) FROM %2").arg(QLatin1String(colonne), QLatin1String(table))
                << "WHERE  ESPECE_CODE = :FAMILLE"
                << "AND ENTREE_TUERIE = :NO_TUERIE"
                << "AND ENTREE_DATE = :DATEENTREE";
    };
    numero(IBQ_CARCO_N_ORDRE, "CARCO_N_ORDRE", "CARCASSE_CONSIGNE");
    numero(IBQ_CARLE_N_ORDRE, "CARLE_N_ORDRE", "CARCASSE_LESIONS");
    numero(IBQ_CINCID_N_ORDRE, "CINCID_N_ORDRE", "CARCASSE_INCIDENTS");

    // The summary row in one statement: created or updated in place, its flags read from
    // what is recorded (lesions, incidents, and a consignment as ExisteConsigne finds it).
    // Only the columns this library owns are written, so a value the ante-mortem program
    // wrote a moment ago is not put back as it was read.
    auto drapeau = [](const char* table) {
        return QStringLiteral("CASE WHEN EXISTS ") + lignesAnimal(QStringLiteral("1"), table)
               + QStringLiteral(" THEN 'T' ELSE 'F' END");
    };
    IBQ_MajResume.sql()
        << "UPDATE OR INSERT INTO CARCASSE_INSP (ESPECE_CODE, ENTREE_BON, ENTREE_TUERIE, ENTREE_DATE,"
        << "IPM, IPM_DATEMOD, LESION, LESION_DATEMOD, INCIDENT, INCIDENT_DATEMOD, CONSIGNE, CONSIGNE_DATEMOD)"
        << "VALUES (:ESPECE, :BON, :TUERIE, :DATE, 'T', :JOUR,"
        << drapeau("CARCASSE_LESIONS") + QStringLiteral(", :JOUR,")
        << drapeau("CARCASSE_INCIDENTS") + QStringLiteral(", :JOUR,")
        << drapeau("CARCASSE_CONSIGNE") + QStringLiteral(", :JOUR)")
        << "MATCHING (ESPECE_CODE, ENTREE_BON, ENTREE_TUERIE, ENTREE_DATE)";
}

bool TDM::ExisteConsigne()
{
    const ContexteInspection& c = contexte();
    IBQ_VerifConsU.close();
    IBQ_VerifConsU.paramByName(QStringLiteral("PESPECE")).setAsString(c.EspeceCode);
    IBQ_VerifConsU.paramByName(QStringLiteral("PTUERIE")).setAsInteger(c.EntreeTuerie);
    IBQ_VerifConsU.paramByName(QStringLiteral("PDATE")).setAsDateTime(c.EntreeDate);
    IBQ_VerifConsU.paramByName(QStringLiteral("PPAYS")).setAsString(c.AnimPays);
    IBQ_VerifConsU.paramByName(QStringLiteral("PIDENT")).setAsString(c.AnimNoIdent);
    IBQ_VerifConsU.open();
    return !IBQ_VerifConsU.eof();
}

namespace {

// The summary row's whole key, the slip included: without it the key's index stops at the
// species and a statement reads every summary row of it.
const QString kCleResume = QStringLiteral(
    "ESPECE_CODE = :FAMILLE AND ENTREE_BON = :BON AND ENTREE_TUERIE = :NO_TUERIE AND ENTREE_DATE = :DATEENTREE");

// The slip of the key every workstation takes to number a carcass's rows.
constexpr int kBonCarcasse = 0;

void lierResume(db::Query& q, const ContexteInspection& c, int bon)
{
    q.paramByName(QStringLiteral("FAMILLE")).setAsString(c.EspeceCode);
    q.paramByName(QStringLiteral("BON")).setAsInteger(bon);
    q.paramByName(QStringLiteral("NO_TUERIE")).setAsInteger(c.EntreeTuerie);
    q.paramByName(QStringLiteral("DATEENTREE")).setAsDateTime(c.EntreeDate);
}

// Another workstation holds the row or key this one needs.
bool conflit(const std::exception& e)
{
    return db::cleEnDouble(e) || db::conflitVerrou(e);
}

}  // namespace

void TDM::ecrireResume()
{
    lierAnimal(IBQ_MajResume, contexte());
    IBQ_MajResume.paramByName(QStringLiteral("BON")).setAsInteger(contexte().EntreeBon);
    IBQ_MajResume.paramByName(QStringLiteral("JOUR")).setAsDateTime(platform::date());
    try {
        IBQ_MajResume.execSql();
    } catch (const std::exception& e) {
        // Another workstation created the carcass's row between this statement's look and
        // its insert: run once more, which finds that row and updates it.
        if (!db::cleEnDouble(e))
            throw;
        IBQ_MajResume.execSql();
    }
}

// Two workstations numbering or renumbering the rows of one carcass at once would each
// see only the committed rows and leave a gap or a duplicate order number. All of them
// first take one key of the carcass itself (species, slaughter number, date: the carcass's
// rows carry no slip, so two stations given different slips for one carcass must meet on
// it): the summary key with slip 0, which no call writes (a slip must be above 0). It is
// locked when such a row exists (another program's), otherwise inserted and deleted at once:
// the key stays taken until this transaction ends, so another workstation's insert of it
// conflicts, and no row is left behind. A call that refreshes the summary when it ends then
// writes it now (a notifiable-lesion call leaves it as it found it).
void TDM::verrouillerNumeros()
{
    try {
        try {
            if (!verrouillerResume(kBonCarcasse))
                reserverResume(kBonCarcasse);
        } catch (const std::exception& e) {
            if (conflit(e))
                throw;
            // The database refuses that key (a rule of the site's own): the rows are still
            // recorded, under the call's own summary row's lock if it exists.
            verrouillerResume(contexte().EntreeBon);
        }
        try {
            if (contexte().ModeInsp != QLatin1String("N"))
                ecrireResume();
        } catch (const std::exception& e) {
            if (conflit(e))
                throw;
            // The database refuses the summary row here (a rule of the site's own): the rows
            // are still recorded under the carcass's lock, and the call's refresh tells the
            // inspector that the summary did not follow.
        }
    } catch (const std::exception& e) {
        // The server's words name the summary table or a transaction number; the inspector
        // needs to know that another workstation is on this carcass.
        if (conflit(e))
            throw EDatabaseError(QStringLiteral(
                "Cette carcasse est en cours de saisie sur un autre poste : réessayez dans un instant."));
        throw;
    }
}

bool TDM::verrouillerResume(int bon)
{
    db::Query& q = IBQ_VerrouCarcasse;
    if (q.sql().isEmpty())
        q.sql() << QStringLiteral("SELECT ESPECE_CODE FROM CARCASSE_INSP WHERE ") + kCleResume
                       + QStringLiteral(" WITH LOCK");
    lierResume(q, contexte(), bon);
    q.open();
    const bool present = !q.eof();
    q.close();
    return present;
}

void TDM::reserverResume(int bon)
{
    if (IBQ_ReserveCarcasse.sql().isEmpty()) {
        IBQ_ReserveCarcasse.sql() << QStringLiteral(
            "INSERT INTO CARCASSE_INSP (ESPECE_CODE, ENTREE_BON, ENTREE_TUERIE, ENTREE_DATE) "
            "VALUES (:FAMILLE, :BON, :NO_TUERIE, :DATEENTREE)");
        IBQ_LibereCarcasse.sql() << QStringLiteral("DELETE FROM CARCASSE_INSP WHERE ") + kCleResume;
    }
    lierResume(IBQ_ReserveCarcasse, contexte(), bon);
    IBQ_ReserveCarcasse.execSql();
    lierResume(IBQ_LibereCarcasse, contexte(), bon);
    IBQ_LibereCarcasse.execSql();
}

// The row about to be deleted, as the dataset shows it, must still be there under that
// order number: another workstation may have renumbered the carcass's rows since the
// dataset was read, and the delete would then remove nothing and renumber the wrong rows.
// The key alone is not enough: two inspectors adding the same finding at once leave two rows
// that differ only by their order number, and after a renumbering the other's row carries
// the number this dataset shows; the workstation and operator that wrote it tell them apart.
void TDM::verifierLigne(db::DataSet& d, const QString& table, const QStringList& colonnes)
{
    TFConnexion_mod& connexion = *appel_.FConnexion_mod;
    db::Query q(&connexion.IBDatabase1, &connexion.IBTransaction1);
    QStringList conditions;
    for (const QString& c : colonnes)
        conditions << (d.fieldByName(c).isNull() ? c + QStringLiteral(" IS NULL") : c + QStringLiteral(" = :") + c);
    q.sql() = QStringList{QStringLiteral("SELECT COUNT(*) FROM ") + table,
                          QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "))};
    for (const QString& c : colonnes) {
        if (!d.fieldByName(c).isNull())
            q.paramByName(c).setValue(d.fieldByName(c).value());
    }
    q.open();
    const bool present = q.field(0).asInteger() > 0;
    q.close();
    if (!present)
        throw EDatabaseError(QStringLiteral(
            "Cette ligne a été modifiée sur un autre poste : rouvrez la carcasse avant de la supprimer."));
}

int TDM::numeroSuivant(db::Query& q)
{
    const ContexteInspection& c = contexte();
    verrouillerNumeros();
    q.close();
    q.paramByName(QStringLiteral("FAMILLE")).setAsString(c.EspeceCode);
    q.paramByName(QStringLiteral("NO_TUERIE")).setAsInteger(c.EntreeTuerie);
    q.paramByName(QStringLiteral("DATEENTREE")).setAsDateTime(c.EntreeDate);
    q.open();
    const int maxi = q.eof() || q.field(0).isNull() ? 0 : int(q.field(0).asInteger());
    q.close();
    return maxi + 1;
}

// The values are bound, not pasted into the statement, and the date is the carcass's full
// date-time, as the forms write it.
QString lignesAnimal(const QString& quoi, const char* table)
{
    return QStringLiteral(
               "(SELECT %1 FROM %2 WHERE ESPECE_CODE = :ESPECE AND ENTREE_TUERIE = :TUERIE"
               " AND ENTREE_DATE = :DATE AND ANIM_PAYS = :PAYS AND ANIM_NO_IDENT = :IDENT)")
        .arg(quoi, QLatin1String(table));
}

void lierAnimal(db::Query& q, const ContexteInspection& c)
{
    q.paramByName(QStringLiteral("ESPECE")).setAsString(c.EspeceCode);
    q.paramByName(QStringLiteral("TUERIE")).setAsInteger(c.EntreeTuerie);
    q.paramByName(QStringLiteral("DATE")).setAsDateTime(c.EntreeDate);
    q.paramByName(QStringLiteral("PAYS")).setAsString(c.AnimPays);
    q.paramByName(QStringLiteral("IDENT")).setAsString(c.AnimNoIdent);
}

void couperDans(db::Field& champ, const QString& texte)
{
    champ.setAsString(champ.size() > 0 ? texte.left(champ.size()) : texte);
}

void remplirAnimal(db::DataSet& ligne, const ContexteInspection& c)
{
    ligne.fieldByName(QStringLiteral("ESPECE_CODE")).setAsString(c.EspeceCode);
    ligne.fieldByName(QStringLiteral("ENTREE_TUERIE")).setAsInteger(c.EntreeTuerie);
    ligne.fieldByName(QStringLiteral("ENTREE_DATE")).setAsDateTime(c.EntreeDate);
    ligne.fieldByName(QStringLiteral("ANIM_PAYS")).setAsString(c.AnimPays);
    ligne.fieldByName(QStringLiteral("ANIM_NO_IDENT")).setAsString(c.AnimNoIdent);
}

namespace {

QString cleLibelle(const db::Query& q, const QString& code)
{
    return q.name() + u'\x1f' + code;
}

}  // namespace

void TDM::ouvrirCarcasse(db::DataSet& d)
{
    const ContexteInspection& c = contexte();
    d.close();
    d.paramByName(QStringLiteral("ESPECE_CODE")).setAsString(c.EspeceCode);
    d.paramByName(QStringLiteral("ENTREE_TUERIE")).setAsInteger(c.EntreeTuerie);
    d.paramByName(QStringLiteral("ENTREE_DATE")).setAsDateTime(c.EntreeDate);
    // The labels are read again from the code tables at each opening.
    libelles_.clear();
    d.open();
}

QString TDM::libelleCode(db::Query& q, const QString& parametre, const QString& code, const QString& colonne)
{
    // A row being typed recomputes its labels at each field set: a code is looked up once.
    if (code.isEmpty())
        return {};
    const QString cle = cleLibelle(q, code);
    if (const auto trouve = libelles_.constFind(cle); trouve != libelles_.constEnd())
        return *trouve;
    q.close();
    q.paramByName(parametre).setAsString(code);
    q.open();
    const QString texte = sansBlancsFinaux(q.eof() ? QString() : q.fieldByName(colonne).asString());
    q.close();
    libelles_.insert(cle, texte);
    return texte;
}

void TDM::retenirLibelle(const db::Query& q, const QString& code, const QString& libelle)
{
    if (!code.isEmpty())
        libelles_.insert(cleLibelle(q, code), sansBlancsFinaux(libelle));
}

// ---- labels ----

void TDM::DSE_Carcasse_lesionsCalcFields(db::DataSet& d)
{
    auto libelle = [&](db::Query& q, const char* param, const char* colonne) {
        const QString champ = QString::fromLatin1(param);
        return libelleCode(q, champ, d.fieldByName(champ).asString(), QString::fromLatin1(colonne));
    };
    const QString organe = libelle(IBQ_Organe, "ORGA_CODE", "ORGALIBE");
    const QString lesion = libelle(IBQ_Lesion, "LESI_CODE", "LESILIBE");
    couperDans(d.fieldByName(QStringLiteral("libellelesion")), organe + u' ' + lesion);
}

void TDM::DSE_Carcasse_IncidentsCalcFields(db::DataSet& d)
{
    couperDans(d.fieldByName(QStringLiteral("libelleincident")),
               libelleCode(IBQ_Incid, QStringLiteral("INCID_CODE"),
                           d.fieldByName(QStringLiteral("INCID_CODE")).asString(), QStringLiteral("INCID_LIBELLE")));
}

// ---- contiguous order numbers ----

void TDM::DSE_Carcasse_lesionsBeforeDelete(db::DataSet& d)
{
    verrouillerNumeros();
    verifierLigne(d, QStringLiteral("CARCASSE_LESIONS"),
                  {QStringLiteral("ESPECE_CODE"), QStringLiteral("ENTREE_TUERIE"), QStringLiteral("ENTREE_DATE"),
                   QStringLiteral("ANIM_PAYS"), QStringLiteral("ANIM_NO_IDENT"), QStringLiteral("ORGA_CODE"),
                   QStringLiteral("LESI_CODE"), QStringLiteral("CARLE_N_ORDRE"), QStringLiteral("POSTE_NUMERO"),
                   QStringLiteral("OPER_CODE")});
    NumOrdreSupprime = int(d.fieldByName(QStringLiteral("CARLE_N_ORDRE")).asInteger());
}

void TDM::DSE_Carcasse_lesionsAfterDelete(db::DataSet& d)
{
    renumeroter(d, QStringLiteral("CARLE_N_ORDRE"));
}

void TDM::DSE_Carcasse_IncidentsBeforeDelete(db::DataSet& d)
{
    verrouillerNumeros();
    verifierLigne(d, QStringLiteral("CARCASSE_INCIDENTS"),
                  {QStringLiteral("ESPECE_CODE"), QStringLiteral("ENTREE_TUERIE"), QStringLiteral("ENTREE_DATE"),
                   QStringLiteral("ANIM_PAYS"), QStringLiteral("ANIM_NO_IDENT"), QStringLiteral("CINCID_N_ORDRE"),
                   QStringLiteral("INCID_CODE"), QStringLiteral("POSTE_NUMERO"), QStringLiteral("OPER_CODE")});
    NumOrdreSupprime = int(d.fieldByName(QStringLiteral("CINCID_N_ORDRE")).asInteger());
}

void TDM::DSE_Carcasse_IncidentsAfterDelete(db::DataSet& d)
{
    renumeroter(d, QStringLiteral("CINCID_N_ORDRE"));
}

// Every row of the carcass after the deleted one moves down one. They are read again, after
// the lock taken before the delete, so that rows other workstations committed since the
// dataset was opened are renumbered too.
void TDM::renumeroter(db::DataSet& d, const QString& champOrdre)
{
    d.close();
    d.open();
    d.fetchAll();
    for (d.first(); !d.eof(); d.next()) {
        db::Field& ordre = d.fieldByName(champOrdre);
        if (ordre.asInteger() > NumOrdreSupprime) {
            d.edit();
            ordre.setAsInteger(ordre.asInteger() - 1);
            d.post();
        }
    }
    d.close();
    d.open();
}

}  // namespace varen::insp
