#pragma once
// Statements a test runs on its database: the rows it needs, what another workstation or
// a site's own rule does meanwhile, and the values it reads back.
#include <QString>
#include <QStringList>

namespace varen::db {
class Database;
class Transaction;
}  // namespace varen::db

namespace varen::test {

class TempDatabase;

// Runs each statement in turn in the transaction; the caller ends it.
void executer(db::Database& base, db::Transaction& tr, const QStringList& instructions);
// Runs each statement in turn in a transaction of its own on the connection, committed.
void executerValide(db::Database& base, const QStringList& instructions);
// The same on a connection of its own: another workstation's work, committed.
void executerAilleurs(const TempDatabase& t, const QStringList& instructions);

// The first column of the first row as text, trimmed; "<none>" without a row, "<null>"
// for null.
QString scalar(db::Database& base, db::Transaction& tr, const QString& select);

// A trigger as a site adds its own rules with: on the table at the moment, the action
// (PSQL statements, each ended by ";") when the condition holds, always without one.
struct Declencheur {
    QString nom;
    QString table;
    QString moment = QStringLiteral("BEFORE INSERT");
    QString condition{};
    QString action{};
};
QString declencheur(const Declencheur& d);

// A site's rule refusing rows: the exception with the message, then the trigger raising
// it. The trigger names the exception, which must be committed first: run the two
// statements in two transactions.
struct Refus {
    QString exception;
    QString declencheur;
    QString table;
    QString moment = QStringLiteral("BEFORE INSERT");
    QString condition{};
    QString message;
};
QStringList refus(const Refus& r);
// Adds the rule on a connection of its own, each statement committed.
void creerRefus(const TempDatabase& t, const Refus& r);

}  // namespace varen::test
