/*
 * Creates a Firebird database for one test in a temporary folder. The database is opened by path,
 * or as "server:path" when onServer and VAREN_TEST_SERVER are both set. One connection is kept
 * with a read-committed default transaction already started, and exec and applyHostSchema work
 * through it. connectAgain opens extra connections with the same name and parameters. The
 * destructor rolls back, reconnects if needed and drops the database, then releases the
 * transaction before the connection it was made on.
 */
#include "tests/support/temp_database.h"

#include "app/demo/host_schema.h"
#include "platform/db/sql_script.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace varen::test {

bool TempDatabase::onServer()
{
    // Only the exact value "1" selects the server; any other value, or none, means embedded.
    return qEnvironmentVariable("VAREN_TEST_ON_SERVER") == QLatin1String("1");
}

TempDatabase::TempDatabase(const QString& fileName) : dir_(QDir::tempPath() + "/varen-test-XXXXXX")
{
    // The server runs as another user: it must be able to write the folder.
    QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7777));
    path_ = dir_.filePath(fileName);
    const QString server = qEnvironmentVariable("VAREN_TEST_SERVER");
    if (onServer() && !server.isEmpty()) {
        // For example, "localhost/3051" and "/tmp/varen-test-ab12Cd/test.fdb" give
        // "localhost/3051:/tmp/varen-test-ab12Cd/test.fdb".
        name_ = server + ':' + path_;
        params_ << QStringLiteral("USER_NAME=SYSDBA")
                << QStringLiteral("PASSWORD=") + qEnvironmentVariable("VAREN_TEST_SERVER_PASSWORD", "masterkey");
    } else {
        name_ = path_;
        params_ << QStringLiteral("USER_NAME=SYSDBA") << QStringLiteral("PASSWORD=masterkey");
    }
    db::Database::createDatabase(name_, params_, QStringLiteral("WIN1252"));
    db_ = std::make_unique<db::Database>(name_);
    db_->params() = params_;
    db_->connect();
    tr_ = std::make_unique<db::Transaction>(db_.get());
    // nowait makes a lock conflict fail at once instead of waiting, so concurrency tests see the
    // conflict.
    tr_->params() << "read_committed"
                  << "rec_version"
                  << "nowait";
    db_->setDefaultTransaction(tr_.get());
    tr_->start();
}

TempDatabase::~TempDatabase()
{
    try {
        if (tr_->active())
            tr_->rollback();
        if (!db_->connected())
            db_->connect();
        db_->dropDatabase();
    } catch (...) {
        // A test that broke the connection leaves a file in a folder that goes anyway.
    }
    // The transaction was made on db_.get(), so it is released before the connection.
    tr_.reset();
    db_.reset();
}

void TempDatabase::exec(const QString& script)
{
    db::SqlScript s(db_.get(), tr_.get());
    s.setScript(script);
    s.execute();
    // commitRetaining keeps tr_ active, so tr() stays usable after each script.
    tr_->commitRetaining();
}

namespace {

// Running the schema takes seconds; embedded tests copy a file made once per program.
QString hostSchemaTemplate()
{
    // Both are static, so the template is built at most once per process; the folder goes when the
    // program exits.
    static QTemporaryDir dir(QDir::tempPath() + "/varen-template-XXXXXX");
    static QString path;
    // path is set only after the script is committed, so a build that throws leaves it empty.
    if (path.isEmpty()) {
        const QString file = dir.filePath("host.fdb");
        const QStringList params{"USER_NAME=SYSDBA", "PASSWORD=masterkey"};
        db::Database::createDatabase(file, params, QStringLiteral("WIN1252"));
        db::Database d(file);
        d.params() = params;
        d.connect();
        db::Transaction tr(&d);
        db::SqlScript script(&d, &tr);
        script.setScript(QString::fromUtf8(demo::hostSchemaScript()));
        script.execute();
        tr.commit();
        d.disconnect();
        path = file;
    }
    return path;
}

}  // namespace

void TempDatabase::applyHostSchema()
{
    // A differing name means the server is in use, and there the script runs instead of the copy.
    if (name_ != path_) {
        exec(QString::fromUtf8(demo::hostSchemaScript()));
        return;
    }
    const QString source = hostSchemaTemplate();
    // The connection is closed before the file is replaced, so nothing holds the old file open.
    if (tr_->active())
        tr_->rollback();
    db_->disconnect();
    QFile::remove(path_);
    if (!QFile::copy(source, path_))
        throw std::runtime_error("cannot copy the host schema template");
    // After the copy, the connection and transaction are as the constructor left them.
    db_->connect();
    tr_->start();
}

std::unique_ptr<db::Database> TempDatabase::connectAgain() const
{
    auto other = std::make_unique<db::Database>(name_);
    other->params() = params_;
    other->connect();
    return other;
}

}  // namespace varen::test
