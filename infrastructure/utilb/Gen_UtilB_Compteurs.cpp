// The utility module's slaughter number counters (GEST_ABAT), grading-class checks
// (CLASSEMENT) and centrally managed fields (CENTRAL_FIELDS).
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/utilb/Gen_UtilB.h"
#include "infrastructure/UTIL_API.h"
#include "platform/errors.h"
#include "platform/regional/date_time.h"

#include <optional>
#include <utility>
#include <vector>

namespace varen {

namespace {

// The counter of a user list and a species list: each list matched element by element.
const QStringList kSelectGestAbat = {
    QStringLiteral("SELECT FIRST 1 * FROM GEST_ABAT WHERE (USAGER=:U1 OR USAGER LIKE '%,' || :U1 OR USAGER LIKE :U1 "
                   "|| ',%' OR USAGER LIKE '%,' || :U1 || ',%')"),
    QStringLiteral("AND (ESPECE=:E1 OR ESPECE LIKE '%,' || :E1 OR ESPECE LIKE :E1 || ',%' OR ESPECE LIKE '%,' || "
                   ":E1 || ',%')"),
    QStringLiteral("AND STATION = :S1 ORDER BY USAGER,ESPECE,STATION"),
};

const QString kClassementCategorie = QStringLiteral(
    "select * from CLASSEMENT where CODEC=:codec   and (CATEG=:categ     or CATEG like '%,' || :categ     or CATEG "
    "like :categ || ',%'     or CATEG like '%,' || :categ || ',%')");
const QString kClassementTous = QStringLiteral("select * from CLASSEMENT where CODEC=:codec and CATEG='*'");
const QString kClassementAutre = QStringLiteral("   and (CODEC <> :OldCodec or CATEG <> :OldCateg)");

// The list statements compare keys with LIKE, which knows no escape here: a key
// holding "%" or "_" is a pattern and may find a list that does not hold it.
bool motifLike(const QString& cle)
{
    return cle.contains(QLatin1Char('%')) || cle.contains(QLatin1Char('_'));
}

QString sansBlancsFinaux(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// The four forms of the statements, taken literally: the list is the key (trailing
// blanks aside, as the server compares), ends with it, starts with it or holds it.
bool elementDe(const QString& liste, const QString& cle)
{
    return sansBlancsFinaux(liste) == sansBlancsFinaux(cle) || liste.endsWith(QLatin1Char(',') + cle)
           || liste.startsWith(cle + QLatin1Char(',')) || liste.contains(QLatin1Char(',') + cle + QLatin1Char(','));
}

// Leaves the query on the first row whose list really holds the key; false when none.
bool surElementReel(db::DataSet& d, const QString& colonne, const QString& cle)
{
    if (!motifLike(cle))
        return !d.isEmpty();
    for (d.first(); !d.eof(); d.next()) {
        if (elementDe(d.fieldByName(colonne).asString(), cle))
            return true;
    }
    return false;
}

// Opens a look-up whose parameters are compared with columns. The server refuses a
// text longer than the column it is compared with (SQLCODE -303) rather than finding
// nothing; such a text cannot be in the column, so nothing is found.
bool ouvrirRecherche(db::DataSet& d)
{
    try {
        d.open();
    } catch (const EIBInterBaseError& e) {
        if (e.sqlCode() != -303)
            throw;
        d.close();
        return false;
    }
    return !d.isEmpty();
}

QString decrireCompteur(db::DataSet& d)
{
    return QStringLiteral("(%1, %2, %3)")
        .arg(d.fieldByName(QStringLiteral("USAGER")).asString(), d.fieldByName(QStringLiteral("ESPECE")).asString(),
             d.fieldByName(QStringLiteral("STATION")).asString());
}

// A number of the current counter; a null or non-numeric column is refused with the
// counter named, before anything is written.
qint64 nombreDuCompteur(const char* operation, db::DataSet& d, const char* colonne)
{
    const db::Field& f = d.fieldByName(QLatin1String(colonne));
    const db::Value& v = f.value();
    std::optional<qint64> n;
    if (const std::int64_t* i = v.integer()) {
        n = *i;
    } else if (const QString* t = v.text()) {
        bool ok = false;
        const qint64 lu = t->trimmed().toLongLong(&ok);
        if (ok)
            n = lu;
    } else if (const double* x = v.floating()) {
        if (*x == double(qint64(*x)))
            n = qint64(*x);
    }
    if (!n)
        throw EDatabaseError(QStringLiteral("%1 : compteur GEST_ABAT %2, %3 non numérique '%4'")
                                 .arg(QLatin1String(operation), decrireCompteur(d), QLatin1String(colonne),
                                      v.isNull() ? QStringLiteral("<null>") : v.toString()));
    return *n;
}

QString station(const TDMB& m)
{
    return m.Gere_AchatSt ? QString::number(m.PfStation) : QStringLiteral("*");
}

QDate aujourdhui(const TDMB& m)
{
    return m.DateDuJour ? m.DateDuJour() : QDate::currentDate();
}

bool compteurCourant(db::DataSet& d)
{
    return d.active() && !d.isEmpty() && d.state() == db::DataSetState::Browse;
}

// The same statement with every row of the step, in the same order.
const QStringList& selectGestAbatTous()
{
    static const QStringList l = [] {
        QStringList s = kSelectGestAbat;
        s[0].replace(QLatin1String("SELECT FIRST 1 *"), QLatin1String("SELECT *"));
        return s;
    }();
    return l;
}

// A key holding "%" or "_" is a pattern to LIKE: the step's first row may only look like
// it holds the key, so such a step reads every row of its lists (surElementReel).
bool ouvrirCompteur(db::DataSet& d, const QString& usager, const QString& espece, const QString& st)
{
    d.close();
    d.sql() = motifLike(usager) || motifLike(espece) ? selectGestAbatTous() : kSelectGestAbat;
    d.paramByName(QStringLiteral("U1")).setAsString(usager);
    d.paramByName(QStringLiteral("E1")).setAsString(espece);
    d.paramByName(QStringLiteral("S1")).setAsString(st);
    return ouvrirRecherche(d);
}

// Posts what fill() sets on the current or a new record; on failure the edit is
// dropped so that nothing stays half-written in the dataset.
template <typename Remplir>
void ecrire(db::DataSet& d, bool nouveau, Remplir remplir)
{
    try {
        if (nouveau)
            d.append();
        else
            d.edit();
        remplir();
        d.post();
    } catch (...) {
        if (d.state() == db::DataSetState::Edit || d.state() == db::DataSetState::Insert)
            d.cancel();
        throw;
    }
}

// The class for every category (CATEG "*"), left on ibqRGL.
bool classePourTous(db::Query& q, const QString& codec)
{
    q.close();
    q.sql() = QStringList{kClassementTous};
    q.paramByName(QStringLiteral("codec")).setAsString(codec);
    return ouvrirRecherche(q);
}

// The class for one category of the lists, left on ibqRGL; with an edited class, that
// one does not count.
bool classePourCategorie(db::Query& q, const QString& codec, const QString& categ,
                         const std::pair<QString, QString>* editee = nullptr)
{
    q.close();
    q.sql() = QStringList{editee ? kClassementCategorie + kClassementAutre : kClassementCategorie};
    q.paramByName(QStringLiteral("codec")).setAsString(codec);
    q.paramByName(QStringLiteral("categ")).setAsString(categ);
    if (editee) {
        q.paramByName(QStringLiteral("OldCodec")).setAsString(editee->first);
        q.paramByName(QStringLiteral("OldCateg")).setAsString(editee->second);
    }
    return ouvrirRecherche(q) && surElementReel(q, QStringLiteral("CATEG"), categ);
}

}  // namespace

TDMB::ComposantsCompteurs::ComposantsCompteurs(TDMB& m)
{
    db::Database* base = m.connexion_ ? &m.connexion_->IBDatabase1 : nullptr;
    db::Transaction* tr = m.connexion_ ? &m.connexion_->IBTransaction1 : nullptr;
    auto placer = [&](db::DataSet& d, const char* nom) {
        d.setName(QLatin1String(nom));
        d.setDatabase(base);
        d.setTransaction(tr);
    };

    placer(m.DSE_Gest_Abat, "DSE_Gest_Abat");
    m.DSE_Gest_Abat.sql() = kSelectGestAbat;
    m.DSE_Gest_Abat.insertSql()
        << QStringLiteral(
               "insert into GEST_ABAT (ACHAT, DATE_MODIF, ESPECE, MAXACHAT, MINACHAT, MODE_RAZ, STATION, USAGER)")
        << QStringLiteral("values (:ACHAT, :DATE_MODIF, :ESPECE, :MAXACHAT, :MINACHAT, :MODE_RAZ, :STATION, :USAGER)");
    m.DSE_Gest_Abat.modifySql()
        << QStringLiteral("update GEST_ABAT set ACHAT = :ACHAT, DATE_MODIF = :DATE_MODIF, ESPECE = :ESPECE,")
        << QStringLiteral("  MAXACHAT = :MAXACHAT, MINACHAT = :MINACHAT, MODE_RAZ = :MODE_RAZ, STATION = :STATION,")
        << QStringLiteral("  USAGER = :USAGER")
        << QStringLiteral("where USAGER = :OLD_USAGER and ESPECE = :OLD_ESPECE and STATION = :OLD_STATION");

    placer(m.IBQ_RechInfoChrono, "IBQ_RechInfoChrono");
    m.IBQ_RechInfoChrono.sql() << QStringLiteral("SELECT B.USAGER,A.ESPECE FROM BONENTRE B")
                               << QStringLiteral("JOIN LOTENTRE L ON (L.NO_BON = B.NO_BON AND L.NO_TUERIE = :PTUERIE)")
                               << QStringLiteral("JOIN ARTICLES A ON (A.CODE = L.ARTICLE)")
                               << QStringLiteral("WHERE B.NO_BON = :PBON");

    placer(m.IBQ_RechPeseeRazChrono, "IBQ_RechPeseeRazChrono");
    m.IBQ_RechPeseeRazChrono.sql() << QStringLiteral("SELECT * FROM PESEE P JOIN BONENTRE B ON (B.NO_BON = P.NO_BON)")
                                   << QStringLiteral(
                                          "JOIN LOTENTRE L ON (L.NO_BON = P.NO_BON AND L.NO_TUERIE = P.NO_TUERIE)")
                                   << QStringLiteral("JOIN ARTICLES A ON (A.CODE = L.ARTICLE)")
                                   << QStringLiteral("WHERE DATEPESEE BETWEEN :DATEDEB AND :DATEFIN");

    placer(m.IBQ_RechChCentral, "IBQ_RechChCentral");
    m.IBQ_RechChCentral.sql() << QStringLiteral("SELECT * FROM CENTRAL_FIELDS")
                              << QStringLiteral("WHERE CENTRAL_FIELDS.TABLE_NAME = :TABLE_NAME")
                              << QStringLiteral("AND CENTRAL_FIELDS.FIELD_NAME = :FIELD_NAME");

    placer(m.IBQ_RechTbCentral, "IBQ_RechTbCentral");
    m.IBQ_RechTbCentral.sql() << QStringLiteral("SELECT * FROM CENTRAL_FIELDS")
                              << QStringLiteral("WHERE CENTRAL_FIELDS.TABLE_NAME = :TABLE_NAME");
}

QString TDMB::RechChronoAbat(int NoBon, int NoTuerie)
{
    module();
    IBQ_RechInfoChrono.close();
    IBQ_RechInfoChrono.paramByName(QStringLiteral("PBON")).setAsInteger(NoBon);
    IBQ_RechInfoChrono.paramByName(QStringLiteral("PTUERIE")).setAsInteger(NoTuerie);
    IBQ_RechInfoChrono.open();
    QString usager, espece;
    if (!IBQ_RechInfoChrono.isEmpty()) {
        usager = IBQ_RechInfoChrono.fieldByName(QStringLiteral("USAGER")).asString().trimmed();
        espece = IBQ_RechInfoChrono.fieldByName(QStringLiteral("ESPECE")).asString().trimmed();
    }
    IBQ_RechInfoChrono.close();

    const QString tous = QStringLiteral("*");
    std::vector<std::pair<QString, QString>> essais;
    // An empty key would only find lists with an empty entry: such a step names nobody.
    if (Gere_AchatUE) {
        if (!usager.isEmpty() && !espece.isEmpty())
            essais.emplace_back(usager, espece);
        if (!usager.isEmpty())
            essais.emplace_back(usager, tous);
        if (!espece.isEmpty())
            essais.emplace_back(tous, espece);
    }
    essais.emplace_back(tous, tous);

    const QString st = station(*this);
    for (const auto& [u, e] : essais) {
        if (!ouvrirCompteur(DSE_Gest_Abat, u, e, st))
            continue;
        // The first row whose lists really hold both keys is the step's counter, left current.
        for (; !DSE_Gest_Abat.eof(); DSE_Gest_Abat.next()) {
            if ((!motifLike(u) || elementDe(DSE_Gest_Abat.fieldByName(QStringLiteral("USAGER")).asString(), u))
                && (!motifLike(e) || elementDe(DSE_Gest_Abat.fieldByName(QStringLiteral("ESPECE")).asString(), e)))
                return RazChronoAbat();
        }
    }
    DSE_Gest_Abat.close();
    return QString();
}

QString TDMB::RazChronoAbat()
{
    db::DataSet& d = DSE_Gest_Abat;
    if (!compteurCourant(d))
        return QString();
    const char* operation = "RazChronoAbat";
    const QString mode = d.fieldByName(QStringLiteral("MODE_RAZ")).asString().trimmed();
    const db::Field& dateModif = d.fieldByName(QStringLiteral("DATE_MODIF"));
    // Never stamped: as if stamped long ago, so every dated mode starts again.
    const QDate modif = dateModif.isNull() ? QDate() : platform::toQDate(dateModif.asDateTime());
    const QDate jour = aujourdhui(*this);

    bool garder = true;
    if (mode == QLatin1String("A"))
        garder = modif.isValid() && modif.year() == jour.year();
    else if (mode == QLatin1String("M"))
        garder = modif.isValid() && modif.month() == jour.month();
    else if (mode == QLatin1String("S"))
        garder = modif.isValid() && modif.weekNumber() == jour.weekNumber();
    else if (mode == QLatin1String("J") || mode == QLatin1String("Q"))
        garder = modif.isValid() && jour <= modif;

    // The bound is checked before the result is built, so a bad counter gives no number.
    QString longueur;
    if (mode == QLatin1String("Q"))
        longueur = QString::number(nombreDuCompteur(operation, d, "MAXACHAT"));
    const qint64 numero = nombreDuCompteur(operation, d, garder ? "ACHAT" : "MINACHAT");
    if (mode != QLatin1String("Q"))
        return QString::number(numero);
    return QStringLiteral("%1").arg(jour.dayOfYear(), 3, 10, QLatin1Char('0'))
           + CompleterZeros(QString::number(numero), int(longueur.size()));
}

void TDMB::MajChronoAbat(const QString& NumAbat)
{
    db::DataSet& d = DSE_Gest_Abat;
    const char* operation = "MajChronoAbat";
    if (!compteurCourant(d))
        throw EDatabaseError(QStringLiteral("MajChronoAbat : aucun compteur GEST_ABAT en cours"));
    const QString mode = d.fieldByName(QStringLiteral("MODE_RAZ")).asString().trimmed();
    const QString texte = mode == QLatin1String("Q") ? NumAbat.mid(3) : NumAbat;
    bool ok = false;
    const qint64 numero = texte.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("MajChronoAbat : '%1' n'est pas un numéro d'abattage").arg(NumAbat));
    const qint64 maximum = nombreDuCompteur(operation, d, "MAXACHAT");
    const qint64 minimum = nombreDuCompteur(operation, d, "MINACHAT");
    // numero + 1 > maximum, without overflowing on the largest numbers.
    const qint64 suivant = numero >= maximum ? minimum : numero + 1;
    ecrire(d, false, [&] { d.fieldByName(QStringLiteral("ACHAT")).setAsInteger(suivant); });
}

void TDMB::IniChronoAbat()
{
    TFConnexion_mod& m = module();
    const QString tous = QStringLiteral("*");
    const QString st = station(*this);
    db::DataSet& d = DSE_Gest_Abat;
    if (ouvrirCompteur(d, tous, tous, st))
        return;
    if (!d.active())
        throw EDatabaseError(QStringLiteral("IniChronoAbat : station '%1' trop longue pour GEST_ABAT").arg(st));
    ecrire(d, true, [&] {
        d.fieldByName(QStringLiteral("USAGER")).setAsString(tous);
        d.fieldByName(QStringLiteral("ESPECE")).setAsString(tous);
        d.fieldByName(QStringLiteral("STATION")).setAsString(st);
        d.fieldByName(QStringLiteral("MAXACHAT")).setAsInteger(Max_Achat);
        d.fieldByName(QStringLiteral("MINACHAT")).setAsInteger(Min_Achat);
        d.fieldByName(QStringLiteral("ACHAT")).setAsInteger(Min_Achat);
    });
    if (m.IBTransaction1.active())
        m.IBTransaction1.commitRetaining();
}

bool TDMB::VerifClassementTable(const QString& Classement, const QString& categof)
{
    module();
    const QString categ = categof.trimmed();
    if (!categ.isEmpty() && classePourCategorie(ibqRGL, Classement, categ))
        return true;
    return classePourTous(ibqRGL, Classement);
}

bool TDMB::VerifPresenceClassement(const QString& Classement, const QString& categof, const QString& OldClassement,
                                   const QString& Oldcategof)
{
    module();
    const std::pair<QString, QString> editee(OldClassement, Oldcategof);
    for (const QString& morceau : categof.split(QLatin1Char(','))) {
        const QString categ = morceau.trimmed();
        if (!categ.isEmpty() && classePourCategorie(ibqRGL, Classement, categ, &editee))
            return true;
    }
    return false;
}

bool TDMB::VerifCentralTB(const QString& NTable)
{
    module();
    IBQ_RechTbCentral.close();
    IBQ_RechTbCentral.paramByName(QStringLiteral("TABLE_NAME")).setAsString(NTable);
    const bool trouve = ouvrirRecherche(IBQ_RechTbCentral);
    IBQ_RechTbCentral.close();
    return trouve;
}

bool TDMB::VerifCentral(const QString& NTable, const QString& NChamp)
{
    module();
    IBQ_RechChCentral.close();
    IBQ_RechChCentral.paramByName(QStringLiteral("TABLE_NAME")).setAsString(NTable);
    IBQ_RechChCentral.paramByName(QStringLiteral("FIELD_NAME")).setAsString(NChamp);
    const bool trouve = ouvrirRecherche(IBQ_RechChCentral);
    IBQ_RechChCentral.close();
    return trouve;
}

}  // namespace varen
