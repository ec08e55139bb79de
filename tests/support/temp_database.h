#pragma once
// A fresh dialect-1 database for one test, dropped at the end. Embedded by default;
// on the Firebird server named by VAREN_TEST_SERVER ("localhost/3051") when the test
// program runs with VAREN_TEST_ON_SERVER=1.
#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace varen::test {

class TempDatabase {
public:
    explicit TempDatabase(const QString& fileName = QStringLiteral("test.fdb"));
    ~TempDatabase();

    // The name to connect with: a path, or "host/port:path" on a server.
    const QString& name() const { return name_; }
    // The file behind it (the same path the server opens).
    const QString& path() const { return path_; }
    const QStringList& params() const { return params_; }

    // A connected database with its default transaction started.
    db::Database& db() { return *db_; }
    db::Transaction& tr() { return *tr_; }

    // Runs statements separated by ";" and commits.
    void exec(const QString& script);
    // Creates the host product's tables (empty).
    void applyHostSchema();

    // Another connection to the same database, for concurrency tests.
    std::unique_ptr<db::Database> connectAgain() const;

    static bool onServer();

private:
    QTemporaryDir dir_;
    QString path_, name_;
    QStringList params_;
    std::unique_ptr<db::Database> db_;
    std::unique_ptr<db::Transaction> tr_;
};

// Skips the current test when the server run was asked for but no server is given.
#define VAREN_REQUIRE_DATABASE()                                                                       \
    do {                                                                                               \
        if (varen::test::TempDatabase::onServer() && qEnvironmentVariableIsEmpty("VAREN_TEST_SERVER")) \
            GTEST_SKIP() << "no Firebird server (VAREN_TEST_SERVER) for the server run";               \
    } while (0)

}  // namespace varen::test
