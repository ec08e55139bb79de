/*
 * Builds and runs the SQL a test needs through db::Query. executer runs each statement in turn on
 * one query inside the caller's transaction; executerValide wraps that in its own transaction and
 * commits it; executerAilleurs does the same on a new connection from TempDatabase. declencheur
 * and refus only compose the text of the statements, and creerRefus runs those statements.
 */
#include "tests/support/sql.h"

#include "platform/db/dataset.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "tests/support/temp_database.h"

namespace varen::test {

void executer(db::Database& base, db::Transaction& tr, const QStringList& instructions)
{
    // One query is reused, and setSql replaces its text on each round. An empty list runs nothing.
    db::Query q(&base, &tr);
    for (const QString& sql : instructions) {
        q.setSql(sql);
        q.execSql();
    }
}

void executerValide(db::Database& base, const QStringList& instructions)
{
    db::Transaction tr(&base);
    executer(base, tr, instructions);
    tr.commit();
}

void executerAilleurs(const TempDatabase& t, const QStringList& instructions)
{
    auto base = t.connectAgain();
    executerValide(*base, instructions);
}

QString scalar(db::Database& base, db::Transaction& tr, const QString& select)
{
    db::Query q(&base, &tr);
    q.sql() << select;
    q.open();
    if (q.isEmpty())
        return QStringLiteral("<none>");
    return q.field(0).isNull() ? QStringLiteral("<null>") : q.field(0).asString().trimmed();
}

QString declencheur(const Declencheur& d)
{
    // With condition "NEW.X = 0" and action "EXCEPTION E;", the body is "IF (NEW.X = 0) THEN
    // EXCEPTION E;". It is then wrapped as "CREATE TRIGGER T FOR PESEE BEFORE INSERT AS BEGIN …
    // END".
    QString corps = d.condition.isEmpty() ? d.action : QStringLiteral("IF (%1) THEN %2").arg(d.condition, d.action);
    return QStringLiteral("CREATE TRIGGER %1 FOR %2 %3 AS BEGIN %4 END").arg(d.nom, d.table, d.moment, corps);
}

QStringList refus(const Refus& r)
{
    // The message is copied because replace works in place and r is const. The copy doubles each
    // quote, so "l'animal" becomes 'l''animal' in the literal.
    QString message = r.message;
    return {QStringLiteral("CREATE EXCEPTION %1 '%2'").arg(r.exception, message.replace(u'\'', QStringLiteral("''"))),
            declencheur({.nom = r.declencheur,
                         .table = r.table,
                         .moment = r.moment,
                         .condition = r.condition,
                         .action = QStringLiteral("EXCEPTION %1;").arg(r.exception)})};
}

void creerRefus(const TempDatabase& t, const Refus& r)
{
    auto base = t.connectAgain();
    // Each statement gets its own committed transaction, so the exception exists before the
    // trigger that names it is created.
    for (const QString& instruction : refus(r))
        executerValide(*base, {instruction});
}

}  // namespace varen::test
