/*
 * Implements TDMB's catalogue checks, one-row look-ups, the INFABAT record and the workstation
 * identifier on the connection module's IBDatabase1 and IBTransaction1. The catalogue checks go
 * through ligneTrouvee, which builds a query that lives for one call, while RGL and RGLI reuse the
 * member ibqRGL and leave it open for the caller to read. Every database method first calls
 * module(), which raises when the object was built without a connection module. IBQ_INFABAT checks
 * its columns against ChampsInfAbat each time it opens.
 */
#include "infrastructure/utilb/Gen_UtilB.h"

#include "infrastructure/Connexion_mod.h"
#include "platform/errors.h"
#include "platform/identity.h"

#include <QRegularExpression>

#include <initializer_list>
#include <utility>

namespace varen {

namespace {

// The catalogue's names hold at most 31 characters; the server refuses a longer
// parameter rather than finding nothing, so such a name is answered without asking.
constexpr int kLongueurNomCatalogue = 31;

// A name of exactly 31 characters passes; with 32 or more, the checks answer false and
// CHECKPRIMARYKEY answers empty.
bool nomPossible(const QString& nom)
{
    return nom.size() <= kLongueurNomCatalogue;
}

// A check: one statement, one upper-cased name per parameter, true when a row comes
// back. The query lives for this call only.
bool ligneTrouvee(TFConnexion_mod& module, const QStringList& sql,
                  std::initializer_list<std::pair<const char*, QString>> noms)
{
    // Every name is tested before any query is built, so a single overlong name answers false
    // without reaching the server.
    db::Database& d = module.IBDatabase1;
    for (const auto& nom : noms) {
        if (!nomPossible(nom.second))
            return false;
    }
    db::Query q(&d, &module.IBTransaction1);
    q.sql() = sql;
    // The names are bound as upper-cased parameters, so "orders" and "ORDERS" ask for the same row
    // and no name enters the statement text.
    for (const auto& [parametre, nom] : noms)
        q.paramByName(QLatin1String(parametre)).setAsString(nom.toUpper());
    q.open();
    // isEmpty is read before close; the result says only whether at least one row came back, not
    // how many.
    const bool trouve = !q.isEmpty();
    q.close();
    return trouve;
}

// The look-ups paste the names into their statement: only plain identifiers may go there.
void verifierIdentifiant(const char* operation, const QString& nom, const char* quoi)
{
    // Static, so the pattern is compiled once. "LOT_2" passes, while "2LOT", "A B" or an empty
    // name raise before any query is built.
    static const QRegularExpression identifiant(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identifiant.match(nom).hasMatch())
        throw EDatabaseError(
            QStringLiteral("%1 : nom de %2 invalide '%3'").arg(QLatin1String(operation), QLatin1String(quoi), nom));
}

}  // namespace

// Without a connection module, the three queries get a null database and transaction; they are
// only named here, and module() raises at their first use.
TDMB::TDMB(TFConnexion_mod* connexion)
    : ibqRGL(connexion ? &connexion->IBDatabase1 : nullptr, connexion ? &connexion->IBTransaction1 : nullptr),
      IBQ_INFABAT(connexion ? &connexion->IBDatabase1 : nullptr, connexion ? &connexion->IBTransaction1 : nullptr),
      IBQ_Temp(connexion ? &connexion->IBDatabase1 : nullptr, connexion ? &connexion->IBTransaction1 : nullptr),
      connexion_(connexion)
{
    ibqRGL.setName(QStringLiteral("ibqRGL"));
    IBQ_Temp.setName(QStringLiteral("IBQ_Temp"));

    IBQ_INFABAT.setName(QStringLiteral("IBQ_INFABAT"));
    IBQ_INFABAT.sql() << "SELECT * FROM INFABAT";
    // The declared fields: the record must offer them as declared, and only L1 must be
    // filled in whatever the column says.
    // A record that does not match them is refused, and the query stays closed.
    IBQ_INFABAT.afterOpen = [](db::DataSet& d) {
        // The first failing field stops the loop, and the fields before it keep the setRequired
        // already applied. For example, a TEL column of size 20 gives "IBQ_INFABAT: Size mismatch
        // for field 'TEL', expecting: 15 actual: 20".
        QString erreur;
        for (const ChampDeclare& c : ChampsInfAbat()) {
            db::Field* f = d.findField(QLatin1String(c.nom));
            if (!f) {
                erreur = QStringLiteral("%1: Field '%2' not found").arg(d.name(), QLatin1String(c.nom));
                break;
            }
            if (f->dataType() != c.type) {
                erreur = QStringLiteral("%1: Type mismatch for field '%2'").arg(d.name(), f->fieldName());
                break;
            }
            // A taille of 0 (SIRET, LOGO) skips the size test, so only the type is checked.
            if (c.taille > 0 && f->size() != c.taille) {
                erreur = QStringLiteral("%1: Size mismatch for field '%2', expecting: %3 actual: %4")
                             .arg(d.name(), f->fieldName())
                             .arg(c.taille)
                             .arg(f->size());
                break;
            }
            f->setRequired(c.requis);
        }
        if (!erreur.isEmpty()) {
            // Closing before the throw keeps the query from staying open on a record that failed
            // the check.
            d.close();
            throw EDatabaseError(erreur);
        }
    };

    // initDroits runs last, after the queries are named and connexion_ is set.
    initDroits();
}

TDMB::~TDMB() = default;

TFConnexion_mod& TDMB::module()
{
    if (!connexion_)
        throw EDatabaseError(QStringLiteral("TDMB : pas de module de connexion"));
    return *connexion_;
}

const std::vector<TDMB::ChampDeclare>& TDMB::ChampsInfAbat()
{
    using db::FieldType;
    // Built once, on the first call. The vector's order is the checking order, so a missing L1 is
    // reported before any other field.
    static const std::vector<ChampDeclare> champs = {
        {"L1", FieldType::Text, 30, true},      {"L2", FieldType::Text, 30, false},
        {"L3", FieldType::Text, 30, false},     {"TEL", FieldType::Text, 15, false},
        {"CEE", FieldType::Text, 10, false},    {"FAX", FieldType::Text, 15, false},
        {"SIRET", FieldType::Text, 0, false},   {"APE", FieldType::Text, 5, false},
        {"IPG", FieldType::Text, 10, false},    {"NO_OFIVAL", FieldType::Text, 10, false},
        {"ADMAIL", FieldType::Text, 50, false}, {"LOGO", FieldType::Blob, 0, false},
    };
    return champs;
}

bool TDMB::CHECKTABLE(const QString& TableName)
{
    return ligneTrouvee(module(),
                        {QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS"),
                         QStringLiteral("WHERE RDB$RELATION_NAME = :NameTable")},
                        {{"NameTable", TableName}});
}

bool TDMB::CHECKFIELD(const QString& TableName, const QString& FieldName)
{
    // The field name is compared through UPPER on the catalogue side, while the table name is
    // compared as stored.
    return ligneTrouvee(module(),
                        {QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS"),
                         QStringLiteral("WHERE RDB$RELATION_NAME = :NameTable"),
                         QStringLiteral("AND UPPER(RDB$FIELD_NAME) = :FieldName")},
                        {{"NameTable", TableName}, {"FieldName", FieldName}});
}

bool TDMB::CHECKTRIGGER(const QString& Triggername)
{
    return ligneTrouvee(
        module(),
        {QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS"),
         QStringLiteral("WHERE RDB$TRIGGER_NAME = :NameTrigger"), QStringLiteral("AND RDB$TRIGGER_INACTIVE = 0")},
        {{"NameTrigger", Triggername}});
}

bool TDMB::CHECKPROCEDURE(const QString& ProcedureName)
{
    return ligneTrouvee(
        module(),
        {QStringLiteral("SELECT rdb$procedure_name FROM rdb$procedures"), QStringLiteral("where rdb$system_flag=0"),
         QStringLiteral("and rdb$procedures.rdb$procedure_name= :ProcedureName")},
        {{"ProcedureName", ProcedureName}});
}

bool TDMB::CHECKINDEX(const QString& IndexName)
{
    return ligneTrouvee(module(),
                        {QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES"),
                         QStringLiteral("WHERE UPPER(RDB$INDEX_NAME) = :IndexTable")},
                        {{"IndexTable", IndexName}});
}

QString TDMB::CHECKPRIMARYKEY(const QString& TableName)
{
    // Written out rather than through ligneTrouvee because it returns a column of the row found;
    // the name is trimmed of the trailing blanks a fixed-width column returns.
    db::Database& d = module().IBDatabase1;
    if (!nomPossible(TableName))
        return QString();
    db::Query q(&d, &module().IBTransaction1);
    q.sql() << QStringLiteral("SELECT * FROM RDB$RELATION_CONSTRAINTS")
            << QStringLiteral("WHERE RDB$RELATION_NAME = :PTable")
            << QStringLiteral("AND RDB$CONSTRAINT_TYPE= \"PRIMARY KEY\"");
    q.paramByName(QStringLiteral("PTable")).setAsString(TableName.toUpper());
    q.open();
    QString nom;
    if (!q.isEmpty())
        nom = q.fieldByName(QStringLiteral("RDB$CONSTRAINT_NAME")).asString().trimmed();
    q.close();
    return nom;
}

bool TDMB::CHECKGENERATEUR(const QString& GenName)
{
    return ligneTrouvee(
        module(),
        {QStringLiteral("SELECT * FROM rdb$generators"), QStringLiteral("where rdb$generators.rdb$system_flag=0"),
         QStringLiteral("AND rdb$generators.rdb$generator_name = :PGen")},
        {{"PGen", GenName}});
}

bool TDMB::lookup(const char* operation, const QString& table, const QString& champ, const db::Value& valeur)
{
    verifierIdentifiant(operation, table, "table");
    verifierIdentifiant(operation, champ, "champ");
    // Called only for its raise. The identifiers are checked first, so a bad name raises without
    // touching the database; then a missing module raises before ibqRGL is touched.
    module();
    // ibqRGL is closed and its statement is replaced on each call, so a row left open by an
    // earlier RGL, or by CalculerTypeRacial, is lost.
    ibqRGL.close();
    ibqRGL.sql().clear();
    ibqRGL.sql() << QStringLiteral("select * from ") + table + QStringLiteral(" where ") + champ
                        + QStringLiteral("=:param");
    ibqRGL.paramByName(QStringLiteral("param")).setValue(valeur);
    ibqRGL.open();
    // ibqRGL stays open whether or not a row was found.
    return !ibqRGL.isEmpty();
}

bool TDMB::RGL(const QString& strNomTable, const QString& strNomChamp, const QString& strValeurChamp)
{
    return lookup("RGL", strNomTable, strNomChamp, db::Value(strValeurChamp));
}

bool TDMB::RGLI(const QString& strNomTable, const QString& strNomChamp, int intValeurChamp)
{
    return lookup("RGLI", strNomTable, strNomChamp, db::Value(intValeurChamp));
}

void TDMB::LectInfAbat()
{
    module();
    IBQ_INFABAT.close();
    IBQ_INFABAT.open();
}

QString TDMB::CalculerTypeRacial(const QString& TRaceP, const QString& TRaceM)
{
    const QString pere = TRaceP.trimmed();
    const QString mere = TRaceM.trimmed();
    // The order decides: a sire of "3" and a dam of "1" give "1". Only trimmed exact texts match,
    // so " 2 " counts but "02" does not.
    for (const char* type : {"1", "2", "3"}) {
        if (pere == QLatin1String(type) || mere == QLatin1String(type))
            return QLatin1String(type);
    }
    // Falls back to breed 39's typeracial, read from the row RGL leaves open in ibqRGL.
    if (RGL(QStringLiteral("RACES"), QStringLiteral("Code"), QStringLiteral("39")))
        return ibqRGL.fieldByName(QStringLiteral("typeracial")).asString();
    return QString();
}

QString TDMB::GetNomPc()
{
    module();
    IBQ_Temp.close();
    IBQ_Temp.sql().clear();
    IBQ_Temp.sql() << QStringLiteral("SELECT * FROM LICENCE WHERE LICECODE=1");
    IBQ_Temp.open();
    // A missing LICECODE 1 row counts as not shared, which gives the computer name.
    const bool partage =
        !IBQ_Temp.isEmpty() && IBQ_Temp.fieldByName(QStringLiteral("LICEENRG")).asString() == QLatin1String("S");
    IBQ_Temp.close();
    return partage ? QStringLiteral("%") : platform::computerName().toUpper();
}

}  // namespace varen
