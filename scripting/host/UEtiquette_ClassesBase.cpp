// The database classes of the unit UEtiquette: TQuery and TibTransaction on the
// system's Firebird database, TADOQuery on the outside connection, TField and TFields.
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "platform/errors.h"
#include "scripting/engine/call.h"
#include "platform/odbc/connection.h"
#include "scripting/host/UEtiquette.h"
#include "scripting/host/UExpE_ExecDwsExport.h"

#include <memory>

namespace varen::script {

namespace {

// A newline followed by a carriage return, put between a failure's fixed prefix and the database's
// own message.
const QString LFCR = QStringLiteral("\n\r");

// The empty value that every procedure here returns.
Value rien()
{
    return Value();
}

// The backing of a TibTransaction. The transaction is shared so that a TQuery built on it can hold
// it weakly and notice when the script frees it.
struct TransactionScript : HostObject {
    std::shared_ptr<db::Transaction> t;
};

// The backing of a TQuery on the Firebird database. q is shared because a TField keeps a weak_ptr
// to it as its dataset.
struct RequeteFirebird : HostObject {
    std::shared_ptr<db::Query> q;
    // A query made for a transaction of its own must not fall back on the shared one
    // once the script has freed that transaction.
    bool transactionPropre = false;
    // Weak, so a query does not keep its transaction alive. q holds the transaction only by raw
    // pointer, so verifier tests expiry before open or execSql.
    std::weak_ptr<db::Transaction> transaction;

    // Run before open and execSql, so that a query whose own transaction was freed, or which has
    // no database, fails with a client error instead of running.
    void verifier() const
    {
        if (transactionPropre && transaction.expired())
            throw EIBClientError(QStringLiteral("Transaction not assigned"));
        if (!q->database())
            throw EIBClientError(QStringLiteral("Database not assigned"));
    }
};

// The backing of a TADOQuery on the outside connection. It is owned alone: its fields are read by
// value through lecture, never through a TField.
struct RequeteADO : HostObject {
    std::unique_ptr<ado::Query> q;
};

// A field of the current row. A closed dataset has no row: its fields keep their
// definitions after Close (or after its transaction went), but a read is an error, as
// for a query never opened, not an empty value.
db::Field& champOuvert(db::DataSet& d, const QString& nom)
{
    // The name is looked up before the active test, so fieldByName's handling of an unknown name
    // comes first, even on a closed dataset.
    db::Field& f = d.fieldByName(nom);
    if (!d.active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return f;
}

// A field of a dataset, read in the dataset's current row each time.
struct ChampScript : HostObject {
    // Weak: a TField does not keep its query alive. Once the query is freed, lock() yields null
    // and each read fails with the field's name.
    std::weak_ptr<db::DataSet> ds;
    // The field's name as the dataset spells it, taken from fieldName() when the TField is made
    // and looked up again on every read.
    QString nom;
    // The field is found anew on each read, so a TField follows First and Next and still works
    // after the query is closed and reopened.
    db::Field& champ() const
    {
        const std::shared_ptr<db::DataSet> d = ds.lock();
        if (!d)
            throw EDatabaseError(QStringLiteral("The dataset of field '%1' has been freed").arg(nom));
        return champOuvert(*d, nom);
    }
};

// The fields of one dataset; a TFields created by a script has none.
struct ChampsScript : HostObject {
    // Left empty for a TFields that the script creates, so GetField on such an object fails as
    // "field not found".
    std::weak_ptr<db::DataSet> ds;
};

template <class T>
T& derriere(Call& c)
{
    // A TField made by its own constructor, or a TWindow, has no backing; any method that needs
    // one fails here with a script exception.
    if (T* o = c.self<T>())
        return *o;
    throw Exception(QStringLiteral("Object has nothing behind it"));
}

// A script value as a database parameter value.
db::Value versBase(const Value& valeur)
{
    const Value& v = valeur.deref();
    switch (v.kind()) {
        case Value::Kind::Empty:
        case Value::Kind::Null:
            return db::Value();
        case Value::Kind::Integer:
            return db::Value(std::int64_t(v.integer()));
        case Value::Kind::Float:
            return db::Value(v.number());
        // Booleans reach the database as integers, True as 1 and False as 0. Empty and Null both
        // become a database null.
        case Value::Kind::Boolean:
            return db::Value(std::int64_t(v.boolean() ? 1 : 0));
        case Value::Kind::String:
            return db::Value(v.string());
        // Any other kind of script value is refused with a conversion error.
        default:
            throw EConvertError(QStringLiteral("This value cannot be a query parameter"));
    }
}

// Runs a read of the current row; its failure is recorded with its own message.
template <class F>
Value lireChamp(Call& c, F&& lecture)
{
    // Only engine Exceptions are caught. They are recorded in errScript with their own message and
    // raised again to the script; echecEnregistre never returns, so nothing follows the catch.
    try {
        return lecture();
    } catch (const Exception& e) {
        echecEnregistre(c, e.message());
    }
}

Value nouveauChamp(Call& c, const std::shared_ptr<db::DataSet>& ds, const QString& nom)
{
    auto champ = std::make_unique<ChampScript>();
    champ->ds = ds;
    // champOuvert checks both the name and that the dataset is open before the TField exists, so
    // no TField is made on a closed dataset.
    champ->nom = champOuvert(*ds, nom).fieldName();
    return c.newObject(uniteEtiquette().unite->findClass(QStringLiteral("TField")), std::move(champ));
}

QStringList lignesParametres(const QString& texte)
{
    // Splits the parameter text into trimmed lines and drops blank ones. For example, " read\n\n
    // wait\r" gives ["read", "wait"]; trimming also removes a trailing \r.
    QStringList lignes;
    for (const QString& l : texte.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lignes << l.trimmed();
    return lignes;
}

// The field classes come first: the query classes name them.
void declarerChamps(Unit& u)
{
    // Usable TField objects come from FieldByName or GetField. One made by Create has no backing,
    // so each of its As methods fails through derriere.
    u.addClass(QStringLiteral("TField"))
        // The engine's TObject has no constructor; this one makes an unbound field.
        .constructor(QStringLiteral("constructor Create"), [](Call&) { return std::unique_ptr<HostObject>(); })
        .method(QStringLiteral("function AsString: String"),
                [](Call& c) { return Value(derriere<ChampScript>(c).champ().asString()); })
        .method(QStringLiteral("function AsInteger: Integer"),
                [](Call& c) { return Value(qint64(derriere<ChampScript>(c).champ().asInteger())); })
        .method(QStringLiteral("function AsFloat: Float"),
                [](Call& c) { return Value(derriere<ChampScript>(c).champ().asFloat()); })
        .method(QStringLiteral("function AsDateTime: Float"),
                [](Call& c) { return Value(derriere<ChampScript>(c).champ().asDateTime()); });

    u.addClass(QStringLiteral("TFields"))
        .constructor(QStringLiteral("constructor Create"), [](Call&) { return std::make_unique<ChampsScript>(); })
        .method(QStringLiteral("function GetField(FieldName: String): TField"),
                [](Call& c) {
                    // A TFields with no dataset, or whose dataset was freed, fails the same way as
                    // an unknown field name.
                    const std::shared_ptr<db::DataSet> ds = derriere<ChampsScript>(c).ds.lock();
                    if (!ds)
                        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(c.string(0)));
                    return nouveauChamp(c, ds, c.string(0));
                })
        .destructor(QStringLiteral("destructor Destroy"));
}

void declarerTransaction(Unit& u)
{
    u.addClass(QStringLiteral("TibTransaction"))
        .constructor(QStringLiteral("constructor Create(listeParametres: String)"),
                     [](Call& c) {
                         auto t = std::make_unique<TransactionScript>();
                         // The transaction is bound to the host's Firebird database. Its
                         // parameters are the non-blank lines of the constructor's text.
                         t->t = std::make_shared<db::Transaction>(hoteScript(c).baseFirebird());
                         t->t->params() = lignesParametres(c.string(0));
                         // Work the script did not commit is not kept when the object goes.
                         t->t->setDefaultAction(db::TransactionEnd::Rollback);
                         return t;
                     })
        .destructor(QStringLiteral("destructor destroy"))
        .method(QStringLiteral("procedure commit"),
                [](Call& c) {
                    // commit and rollback, and their retaining forms, go straight to the
                    // transaction. Their failures are not recorded in errScript.
                    derriere<TransactionScript>(c).t->commit();
                    return rien();
                })
        .method(QStringLiteral("procedure commitretaining"),
                [](Call& c) {
                    derriere<TransactionScript>(c).t->commitRetaining();
                    return rien();
                })
        .method(QStringLiteral("procedure rollback"),
                [](Call& c) {
                    derriere<TransactionScript>(c).t->rollback();
                    return rien();
                })
        .method(QStringLiteral("procedure rollbackretaining"),
                [](Call& c) {
                    derriere<TransactionScript>(c).t->rollbackRetaining();
                    return rien();
                })
        .method(QStringLiteral("procedure StartTransaction"),
                [](Call& c) {
                    TransactionScript& t = derriere<TransactionScript>(c);
                    // Starting with no database is refused with the same message that verifier
                    // gives a query.
                    if (!t.t->database())
                        throw EIBClientError(QStringLiteral("Database not assigned"));
                    t.t->start();
                    return rien();
                })
        .method(QStringLiteral("function intransaction: Boolean"),
                [](Call& c) { return Value(derriere<TransactionScript>(c).t->active()); })
        .destructor(QStringLiteral("destructor free"));
}

void declarerTQuery(Unit& u)
{
    u.addClass(QStringLiteral("TQuery"))
        .constructor(QStringLiteral("constructor Create(Query: String; laTransaction: TibTransaction = nil)"),
                     [](Call& c) {
                         auto r = std::make_unique<RequeteFirebird>();
                         r->q = std::make_shared<db::Query>(hoteScript(c).baseFirebird());
                         // The optional second argument. When it is given, it must have a
                         // TibTransaction behind it; a freed object and an object with nothing
                         // behind it fail with different messages.
                         if (ScriptObject* o = c.object(1)) {
                             auto* t = c.hostObject<TransactionScript>(1);
                             if (!t)
                                 throw Exception(o->freed ? QStringLiteral("Object already freed")
                                                          : QStringLiteral("Object has nothing behind it"));
                             // The query keeps a raw pointer for its own use and a weak_ptr beside
                             // it. transactionPropre marks that verifier must check that weak_ptr.
                             r->q->setTransaction(t->t.get());
                             r->transactionPropre = true;
                             r->transaction = t->t;
                         }
                         r->q->setSql(c.string(0));
                         return r;
                     })
        .field(QStringLiteral("FFields: TFields"))
        .destructor(QStringLiteral("destructor Destroy"))
        .method(QStringLiteral("procedure First"),
                [](Call& c) {
                    RequeteFirebird& r = derriere<RequeteFirebird>(c);
                    // The query is opened only when it is inactive, so First on an open query
                    // rewinds its cursor rather than running the statement again. Failures of the
                    // checks or the open are recorded with a Firebird prefix; first() runs outside
                    // the try.
                    try {
                        r.verifier();
                        if (!r.q->active())
                            r.q->open();
                    } catch (const Exception& e) {
                        echecEnregistre(
                            c, QStringLiteral(" Erreur Execution requête base Firebird ") + LFCR + e.message());
                    }
                    r.q->first();
                    return rien();
                })
        .method(QStringLiteral("procedure Next(x: Integer)"),
                [](Call& c) {
                    RequeteFirebird& r = derriere<RequeteFirebird>(c);
                    // Moves at most x rows and stops at eof; zero or a negative x moves nothing.
                    // For example, x = 5 with two rows left stops after two.
                    for (qint64 i = 0, n = c.integer(0); i < n && !r.q->eof(); ++i)
                        r.q->next();
                    return rien();
                })
        .method(QStringLiteral("function eof: Boolean"),
                [](Call& c) { return Value(derriere<RequeteFirebird>(c).q->eof()); })
        .method(QStringLiteral("function FieldByName(FieldName: String): TField"),
                [](Call& c) {
                    RequeteFirebird& r = derriere<RequeteFirebird>(c);
                    // The TField is made inside lireChamp, so an unknown name or a closed query is
                    // recorded in errScript with its own message.
                    return lireChamp(c, [&] { return nouveauChamp(c, r.q, c.string(0)); });
                })
        .method(QStringLiteral("procedure setSql(sql: String)"),
                [](Call& c) {
                    db::Query& q = *derriere<RequeteFirebird>(c).q;
                    q.close();  // a new statement is never read through an old cursor
                    q.sql().clear();
                    q.setSql(c.string(0));
                    return rien();
                })
        .method(QStringLiteral("function getSql: String"),
                [](Call& c) { return Value(derriere<RequeteFirebird>(c).q->sqlText()); })
        .method(QStringLiteral("function getStringByName(FieldName: String): String"),
                [](Call& c) {
                    db::Query& q = *derriere<RequeteFirebird>(c).q;
                    // Reads the value in the current row directly, with no TField object. A closed
                    // query fails through champOuvert.
                    return lireChamp(c, [&] { return Value(champOuvert(q, c.string(0)).asString()); });
                })
        .method(QStringLiteral("function getIntegerByName(fieldName: String): Integer"),
                [](Call& c) {
                    db::Query& q = *derriere<RequeteFirebird>(c).q;
                    return lireChamp(c, [&] { return Value(qint64(champOuvert(q, c.string(0)).asInteger())); });
                })
        .method(QStringLiteral("function getFloatByname(fieldname: String): Float"),
                [](Call& c) {
                    db::Query& q = *derriere<RequeteFirebird>(c).q;
                    return lireChamp(c, [&] { return Value(champOuvert(q, c.string(0)).asFloat()); });
                })
        .method(QStringLiteral("function getDateTimeByName(fieldname: String): Float"),
                [](Call& c) {
                    db::Query& q = *derriere<RequeteFirebird>(c).q;
                    return lireChamp(c, [&] { return Value(champOuvert(q, c.string(0)).asDateTime()); });
                })
        .method(QStringLiteral("function execSql: Integer"),
                [](Call& c) {
                    RequeteFirebird& r = derriere<RequeteFirebird>(c);
                    try {
                        // The result is always 0, whatever the number of rows affected. Only a
                        // failure is reported, recorded with the Firebird prefix.
                        r.verifier();
                        r.q->execSql();
                    } catch (const Exception& e) {
                        echecEnregistre(c,
                                        QStringLiteral("Erreur Execution requête base Firebird") + LFCR + e.message());
                    }
                    return Value(qint64(0));
                })
        .method(QStringLiteral("procedure setParam(nomParam: String; valeurParam: Variant)"),
                [](Call& c) {
                    // The parameter is looked up by name, and the script value is converted
                    // through versBase. Failures are not recorded in errScript.
                    derriere<RequeteFirebird>(c).q->paramByName(c.string(0)).setValue(versBase(c[1]));
                    return rien();
                })
        .method(QStringLiteral("procedure setParamDate(nomParam: String; valeurParam: Float)"),
                [](Call& c) {
                    derriere<RequeteFirebird>(c).q->paramByName(c.string(0)).setAsDateTime(c.dateTime(1));
                    return rien();
                })
        .method(QStringLiteral("procedure Close"),
                [](Call& c) {
                    derriere<RequeteFirebird>(c).q->close();
                    return rien();
                })
        .destructor(QStringLiteral("destructor free"))
        .method(QStringLiteral("procedure addSql(sql: String)"),
                [](Call& c) {
                    db::Query& q = *derriere<RequeteFirebird>(c).q;
                    // The query is closed first, then one line is appended to the statement. For
                    // example, addSql('select *') followed by addSql('from t') gives a two-line
                    // statement.
                    q.close();
                    q.sql() << c.string(0);
                    return rien();
                })
        .property(QStringLiteral("property sql: String"));
}

void declarerTADOQuery(Unit& u)
{
    // Turns a conversion of the field's database value into a read method. Each read goes through
    // lireChamp, so failures are recorded as they are for the Firebird reads.
    auto lecture = [](auto conversion) {
        return [conversion](Call& c) {
            ado::Query& q = *derriere<RequeteADO>(c).q;
            return lireChamp(c, [&] { return conversion(q.fieldByName(c.string(0))); });
        };
    };
    u.addClass(QStringLiteral("TADOQuery"))
        .constructor(QStringLiteral("constructor Create(Query: String)"),
                     [](Call& c) {
                         auto r = std::make_unique<RequeteADO>();
                         // The query runs on the host's outside connection, which it takes by
                         // pointer.
                         r->q = std::make_unique<ado::Query>(&hoteScript(c).baseOracle());
                         r->q->setSql(c.string(0));
                         return r;
                     })
        .field(QStringLiteral("FFields: TFields"))
        .destructor(QStringLiteral("destructor destroy"))
        .method(QStringLiteral("procedure First"),
                [](Call& c) {
                    ado::Query& q = *derriere<RequeteADO>(c).q;
                    try {
                        // The query is opened only when it is inactive, as in TQuery.First. Its
                        // failure is recorded with an Oracle prefix.
                        if (!q.active())
                            q.open();
                    } catch (const Exception& e) {
                        echecEnregistre(c, QStringLiteral("Erreur Execution requête base Oracle") + LFCR + e.message());
                    }
                    q.first();
                    return rien();
                })
        .method(QStringLiteral("procedure Next(x: Integer)"),
                [](Call& c) {
                    ado::Query& q = *derriere<RequeteADO>(c).q;
                    for (qint64 i = 0, n = c.integer(0); i < n && !q.eof(); ++i)
                        q.next();
                    return rien();
                })
        .method(QStringLiteral("function eof: Boolean"),
                [](Call& c) { return Value(derriere<RequeteADO>(c).q->eof()); })
        .method(QStringLiteral("procedure setSql(sql: String)"),
                [](Call& c) {
                    ado::Query& q = *derriere<RequeteADO>(c).q;
                    // Unlike TQuery.setSql, this clears the parameters and does not close the
                    // query.
                    q.clearParams();
                    q.setSql(c.string(0));
                    return rien();
                })
        .method(QStringLiteral("function getSql: String"),
                [](Call& c) { return Value(derriere<RequeteADO>(c).q->sql()); })
        .method(QStringLiteral("function getStringByName(fieldName: String): String"),
                lecture([](const db::Value& v) { return Value(v.toString()); }))
        .method(QStringLiteral("function getIntegerByName(fieldName: String): Integer"),
                lecture([](const db::Value& v) { return Value(qint64(v.toInteger())); }))
        .method(QStringLiteral("function getFloatByname(fieldName: String): Float"),
                lecture([](const db::Value& v) { return Value(v.toFloat()); }))
        .method(QStringLiteral("function getDateTimeByName(fieldname: String): Float"),
                lecture([](const db::Value& v) { return Value(v.toDateTime()); }))
        .method(QStringLiteral("function execSql: Integer"),
                [](Call& c) {
                    ado::Query& q = *derriere<RequeteADO>(c).q;
                    ado::Connection& cx = hoteScript(c).baseOracle();
                    int lignes = 0;
                    try {
                        // The transaction stays open: the script ends it, or the host rolls it back.
                        if (!cx.inTransaction())
                            cx.beginTrans();
                        lignes = q.execSql();
                    } catch (const Exception& e) {
                        echecEnregistre(c, QStringLiteral("Erreur Execution requête base Oracle") + LFCR + e.message());
                    }
                    // Unlike TQuery.execSql, this returns the number of rows affected that execSql
                    // reported.
                    return Value(qint64(lignes));
                })
        .method(QStringLiteral("procedure setParam(nomParam: String; valeurParam: Variant)"),
                [](Call& c) {
                    // Assigns the converted value in place, into the parameter that paramByName
                    // returns.
                    derriere<RequeteADO>(c).q->paramByName(c.string(0)) = versBase(c[1]);
                    return rien();
                })
        .method(QStringLiteral("procedure setParamDate(nomParam: String; valeurParam: Float)"),
                [](Call& c) {
                    // The float is wrapped in db::DateTime, so the parameter carries a date-time
                    // rather than a number.
                    derriere<RequeteADO>(c).q->paramByName(c.string(0)) = db::Value(db::DateTime{c.dateTime(1)});
                    return rien();
                })
        .method(QStringLiteral("procedure Close"),
                [](Call& c) {
                    derriere<RequeteADO>(c).q->close();
                    return rien();
                })
        .destructor(QStringLiteral("destructor free"))
        .property(QStringLiteral("property sql: String"));
}

}  // namespace

void declarerClassesBase(Unit& u)
{
    // TibTransaction is declared before TQuery, whose constructor takes one as a parameter.
    declarerChamps(u);
    declarerTransaction(u);
    declarerTQuery(u);
    declarerTADOQuery(u);
}

}  // namespace varen::script
