// Transactions: retaining ends, hard ends closing their datasets, parameter lists,
// lock conflicts between two connections.
#include "platform/db/dataset.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <gtest/gtest.h>

#include <functional>

using namespace varen;

namespace {

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
        t->exec(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10));"
            "COMMIT;"
            "INSERT INTO T VALUES (1, \"one\");");
    }

    // Counts on a separate connection in read committed, so it sees only what this connection has
    // committed.
    int countFromOtherConnection()
    {
        auto other = t->connectAgain();
        db::Transaction tr(other.get());
        // nowait: a lock conflict fails at once instead of waiting.
        tr.params() << "read_committed"
                    << "rec_version"
                    << "nowait";
        db::Query q(other.get(), &tr);
        q.setSql("SELECT COUNT(*) FROM T");
        q.open();
        return int(q.field(0).asInteger());
    }

    void insert(int id)
    {
        // No transaction is given, so the query runs in the default transaction, t->tr().
        db::Query q(&t->db());
        q.setSql("INSERT INTO T (ID) VALUES (:ID)");
        q.paramByName("ID").setAsInteger(id);
        q.execSql();
    }

    std::unique_ptr<test::TempDatabase> t;
};

TEST_F(TransactionTest, CommitAndRollbackRetaining)
{
    insert(2);
    // The insert of 2 is still pending, so the other connection sees one row.
    EXPECT_EQ(countFromOtherConnection(), 1);
    t->tr().commitRetaining();
    EXPECT_TRUE(t->tr().active());
    EXPECT_EQ(countFromOtherConnection(), 2);
    insert(3);
    t->tr().rollbackRetaining();
    EXPECT_TRUE(t->tr().active());
    // The insert of 3 was rolled back; the committed 2 stays.
    EXPECT_EQ(countFromOtherConnection(), 2);
}

TEST_F(TransactionTest, HardCommitClosesItsDatasets)
{
    db::Query q(&t->db());
    q.setSql("SELECT * FROM T");
    q.open();
    t->tr().commitRetaining();
    // A retaining commit leaves open datasets open; the hard commit below closes them.
    EXPECT_TRUE(q.active());
    t->tr().commit();
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(t->tr().active());
    q.open();  // starts the transaction again
    EXPECT_TRUE(t->tr().active());
}

TEST_F(TransactionTest, NowaitLockConflictRaisesTheServerMessage)
{
    db::Query mine(&t->db());
    mine.setSql("UPDATE T SET V = \"mine\" WHERE ID = 1");
    // Updates row 1 in the default transaction and leaves the change uncommitted.
    mine.execSql();

    auto other = t->connectAgain();
    db::Transaction tr(other.get());
    tr.params() << "read_committed"
                << "rec_version"
                << "nowait";
    db::Query theirs(other.get(), &tr);
    theirs.setSql("UPDATE T SET V = \"theirs\" WHERE ID = 1");
    try {
        // The same row is held by the first connection; with nowait the server reports the
        // conflict at once.
        theirs.execSql();
        FAIL() << "no conflict";
    } catch (const EIBInterBaseError& e) {
        EXPECT_TRUE(e.message().contains("update conflicts with concurrent update")) << e.message().toStdString();
    }
}

TEST_F(TransactionTest, NowaitReservationConflictRaisesTheServerMessage)
{
    t->exec("CREATE TABLE LOCKED (ID INTEGER);");
    auto first = t->connectAgain();
    db::Transaction holder(first.get());
    holder.params() << "write"
                    << "read_committed"
                    << "rec_version"
                    << "nowait"
                    << "isc_tpb_lock_write=LOCKED"
                    << "isc_tpb_protected";
    // lock_write with protected reserves LOCKED as soon as the transaction starts.
    holder.start();

    auto second = t->connectAgain();
    db::Transaction waiter(second.get());
    // The same reservation, so it is start() itself that fails, not a later statement.
    waiter.params() = holder.params();
    try {
        waiter.start();
        FAIL() << "no conflict";
    } catch (const EIBInterBaseError& e) {
        EXPECT_TRUE(e.message().contains("lock conflict on no wait transaction")) << e.message().toStdString();
    }
    // A refused start leaves the transaction inactive; once the holder commits, the same start
    // succeeds.
    EXPECT_FALSE(waiter.active());
    holder.commit();
    waiter.start();
    EXPECT_TRUE(waiter.active());
}

TEST(TransactionParameters, PlatformSpellingsAndErrors)
{
    // Names are accepted with or without the isc_tpb_ prefix.
    const QByteArray block = db::Transaction::buildParameterBlock(
        {"isc_tpb_write", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_wait",
         "isc_tpb_lock_write=INI_CONFIG_LOCK", "isc_tpb_protected"});
    // The lock_write table name follows a byte giving its length, 15 for INI_CONFIG_LOCK.
    const QByteArray expected = QByteArray("\x03\x09\x0f\x11\x06\x0b", 6) + char(15) + "INI_CONFIG_LOCK" + "\x04";
    EXPECT_EQ(block, expected);
    EXPECT_EQ(db::Transaction::buildParameterBlock({"read_committed", "rec_version", "nowait"}),
              QByteArray("\x03\x0f\x11\x07", 4));
    // A misspelled name and a lock_write without a table both raise client errors.
    EXPECT_THROW(db::Transaction::buildParameterBlock({"read_commited"}), EIBClientError);
    EXPECT_THROW(db::Transaction::buildParameterBlock({"isc_tpb_lock_write="}), EIBClientError);
}

// The options as a value give the parameter lines the server understands.
TEST(TransactionParameters, OptionsAsAValue)
{
    using I = db::TransactionOptions::Isolation;
    // Default options give read_committed, rec_version and nowait; a protectedWrite table adds
    // lock_write=<table> and protected.
    struct Cas {
        db::TransactionOptions options;
        QStringList lignes;
    } cas[] = {
        {{}, {"read_committed", "rec_version", "nowait"}},
        {{.wait = true, .lockTimeoutSeconds = 10}, {"read_committed", "rec_version", "wait", "lock_timeout=10"}},
        {{.isolation = I::Concurrency, .wait = true}, {"concurrency", "wait"}},
        {{.recordVersion = false}, {"read_committed", "no_rec_version", "nowait"}},
        {{.wait = true, .protectedWrite = "INI_CONFIG_LOCK"},
         {"read_committed", "rec_version", "wait", "lock_write=INI_CONFIG_LOCK", "protected"}},
    };
    for (const Cas& c : cas) {
        db::Transaction t;
        // setOptions replaces the lines already there, so "ancienne" never reaches the result.
        t.params() << "ancienne";
        t.setOptions(c.options);
        EXPECT_EQ(t.params(), c.lignes);
        // Every line list produced here is also accepted by buildParameterBlock.
        EXPECT_NO_THROW(db::Transaction::buildParameterBlock(t.params())) << c.lignes.join(' ').toStdString();
    }
}

TEST_F(TransactionTest, AProtectedReservationGivenAsOptionsHoldsOthersOff)
{
    t->exec("CREATE TABLE RESERVEE (ID INTEGER);");
    db::TransactionOptions reserve;
    // Only protectedWrite is set, on top of the nowait default, so the second start fails at once.
    reserve.protectedWrite = "RESERVEE";
    auto first = t->connectAgain();
    db::Transaction holder(first.get());
    holder.setOptions(reserve);
    holder.start();
    auto second = t->connectAgain();
    db::Transaction waiter(second.get());
    waiter.setOptions(reserve);
    EXPECT_THROW(waiter.start(), EIBInterBaseError);
    holder.commit();
    waiter.start();
    EXPECT_TRUE(waiter.active());
}

TEST_F(TransactionTest, ProtectedReservationNeedsTheExactTableName)
{
    t->exec("CREATE TABLE T2 (ID INTEGER);");
    auto other = t->connectAgain();
    db::Transaction lower(other.get());
    lower.params() << "write"
                   << "read_committed"
                   << "rec_version"
                   << "nowait"
                   << "isc_tpb_lock_write=t2"
                   << "isc_tpb_protected";
    // The table name is matched as written: lower-case t2 does not name T2, so the start fails.
    EXPECT_THROW(lower.start(), EIBInterBaseError);
    db::Transaction upper(other.get());
    upper.params() << "write"
                   << "read_committed"
                   << "rec_version"
                   << "nowait"
                   << "isc_tpb_lock_write=T2"
                   << "isc_tpb_protected";
    upper.start();
    EXPECT_TRUE(upper.active());
    upper.commit();
}

}  // namespace

namespace {

// What a retaining rollback of a read-committed transaction does, after each kind of
// work since the transaction last started or ended.
TEST_F(TransactionTest, RetainingRollbackGoesToTheServerOnlyWhenSomethingRan)
{
    db::Transaction& tr = t->tr();
    db::Query lecture(&t->db());
    lecture.setSql("SELECT V FROM T WHERE ID = 1");
    // Marked read-only, so its opens should not count as work for the rollback.
    lecture.setReadOnlySelect(true);
    db::Query select(&t->db());
    select.setSql("SELECT COUNT(*) FROM T");
    // Selects that write as they hand over their rows.
    t->exec(
        "SET TERM ^ ;"
        "CREATE PROCEDURE P_ECRIT RETURNS (N INTEGER) AS BEGIN"
        " INSERT INTO T (ID) VALUES (20); N = 1; SUSPEND; END^"
        "SET TERM ; ^"
        "COMMIT;");
    db::Query procedure(&t->db());
    procedure.setSql("SELECT N FROM P_ECRIT");
    db::Query bloc(&t->db());
    bloc.setSql("EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN UPDATE T SET V = 'x' WHERE ID = 1; N = 1; SUSPEND; END");
    auto other = t->connectAgain();
    // A second transaction on the same connection as tr.
    db::Transaction autre(&t->db());
    autre.params() << "read_committed"
                   << "rec_version"
                   << "nowait";

    struct Cas {
        const char* quoi;
        std::function<void()> travail;
        bool serveur;
    };
    // Each case is some work and whether the retaining rollback that follows must go to the
    // server.
    const std::vector<Cas> cas = {
        {"nothing", [] {}, false},
        {"read-only selects",
         [&] {
             lecture.open();
             lecture.close();
             lecture.open();
         },
         false},
        {"an insert", [&] { insert(10); }, true},
        {"a select that wrote nothing",
         [&] {
             select.open();
             select.close();
         },
         false},
        {"a select of a procedure that inserts",
         [&] {
             procedure.open();
             procedure.close();
         },
         true},
        {"a block that updates as it returns its row",
         [&] {
             bloc.open();
             bloc.close();
         },
         true},
        {"a statement in another transaction of the connection",
         [&] {
             db::Query q(&t->db(), &autre);
             q.setSql("SELECT COUNT(*) FROM T");
             q.open();
             autre.commit();
         },
         true},
        {"work on another connection",
         [&] {
             db::Transaction tr2(other.get());
             tr2.params() << "read_committed";
             db::Query q(other.get(), &tr2);
             q.setSql("INSERT INTO T (ID) VALUES (11)");
             q.execSql();
             // Committed on the other connection, so row 11 survives every rollback of tr.
             tr2.commit();
         },
         false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Leaves nothing run since tr's last end, so the counters then move for this case's work
        // only.
        tr.rollbackRetaining();  // a clean start
        const auto serveur = tr.serverRollbacksRetaining();
        const auto evites = tr.skippedRollbacksRetaining();
        c.travail();
        tr.rollbackRetaining();
        // Exactly one counter moves by one: a server rollback when the work could have written, a
        // skipped rollback otherwise.
        EXPECT_EQ(tr.serverRollbacksRetaining() - serveur, c.serveur ? 1u : 0u);
        EXPECT_EQ(tr.skippedRollbacksRetaining() - evites, c.serveur ? 0u : 1u);
        EXPECT_TRUE(tr.active());
    }
    // The inserts and the update were undone; the other connection's committed row is seen.
    select.open();
    // Rows 1 and 11 remain; the inserts of 10 and 20 were undone, giving 2.
    EXPECT_EQ(select.field(0).asInteger(), 2);
    // Reopened to read the row again after the rollback undid the block's update.
    lecture.close();
    lecture.open();
    EXPECT_EQ(lecture.field(0).asString(), "one");
}

TEST_F(TransactionTest, ASnapshotTransactionAlwaysRollsBackOnTheServer)
{
    db::Transaction snapshot(&t->db());
    snapshot.params() << "concurrency"
                      << "nowait";
    snapshot.start();
    // A snapshot is never skipped: both rollbacks go to the server although nothing ran.
    snapshot.rollbackRetaining();
    snapshot.rollbackRetaining();
    EXPECT_EQ(snapshot.serverRollbacksRetaining(), 2u);
    EXPECT_EQ(snapshot.skippedRollbacksRetaining(), 0u);
}

TEST_F(TransactionTest, PendingWritesAreInsertsUpdatesDeletesNotSelects)
{
    db::Transaction& tr = t->tr();
    tr.commitRetaining();
    EXPECT_FALSE(tr.pendingWrites());
    db::Query select(&t->db());
    select.setSql("SELECT * FROM T");
    select.open();
    // An open select is not a pending write.
    EXPECT_FALSE(tr.pendingWrites());
    insert(5);
    EXPECT_TRUE(tr.pendingWrites());
    tr.rollbackRetaining();
    // A retaining rollback leaves nothing pending.
    EXPECT_FALSE(tr.pendingWrites());
}

// A script's retaining rollback in the middle of a long scan: the open cursor goes on.
TEST_F(TransactionTest, AnOpenCursorSurvivesRetainingRollbacks)
{
    db::Query ins(&t->db());
    ins.setSql("INSERT INTO T (ID, V) VALUES (:ID, \"x\")");
    // Adds 499 rows, so T holds 500 after the commit.
    for (int i = 2; i <= 500; ++i) {
        ins.paramByName("ID").setAsInteger(i);
        ins.execSql();
    }
    t->tr().commitRetaining();
    for (bool unidirectionnel : {true, false}) {
        SCOPED_TRACE(unidirectionnel);
        db::Query scan(&t->db());
        // Both ways of keeping rows are run.
        scan.setUnidirectional(unidirectionnel);
        scan.setSql("SELECT ID FROM T ORDER BY ID");
        scan.open();
        int n = 0;
        for (; !scan.eof(); scan.next()) {
            ASSERT_EQ(scan.field(0).asInteger(), ++n);
            if (n % 50 == 0) {
                insert(1000 + n);  // makes the rollback a real one
                t->tr().rollbackRetaining();
            }
        }
        EXPECT_EQ(n, 500);
    }
    // Every 1000 + n insert was rolled back; only the 500 committed rows remain.
    EXPECT_EQ(countFromOtherConnection(), 500);
}

// A savepoint: a test run undoes its own work, never what was pending before it; the
// transaction's retaining rollbacks made meanwhile go back to it only.
TEST_F(TransactionTest, ASavepointUndoesOnlyWhatCameAfterIt)
{
    insert(2);  // pending work of the user
    {
        db::Savepoint essai(t->tr());
        insert(3);
        // Goes back to the savepoint only: 2 stays, 3 is undone, and the savepoint is still valid.
        t->tr().rollbackRetaining();  // as every script evaluation ends
        EXPECT_TRUE(essai.valid());
        insert(4);
    }
    // Leaving the scope undoes the insert of 4 and removes the savepoint.
    EXPECT_EQ(t->tr().openSavepoints(), 0);
    db::Query q(&t->db());
    q.setSql("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)");
    q.open();
    // Only 1 and 2 remain.
    EXPECT_EQ(q.field(0).asString(), "1,2");
    q.close();

    // Released, its work stays.
    {
        db::Savepoint garde(t->tr());
        insert(5);
        garde.release();
    }
    // A commit inside ends it: the work before it is committed (nothing lost), what
    // follows the commit is still undone when it closes.
    {
        db::Savepoint essai(t->tr());
        insert(6);
        // Commits 1, 2, 5 and 6 and ends the savepoint.
        t->tr().commitRetaining();
        EXPECT_FALSE(essai.valid());
        insert(7);
        // Undoes 7; the insert of 8 is undone when the savepoint's scope ends.
        t->tr().rollbackRetaining();
        insert(8);
    }
    EXPECT_EQ(countFromOtherConnection(), 4);  // 1, 2, 5, 6
    q.open();
    EXPECT_EQ(q.field(0).asString(), "1,2,5,6");
}

}  // namespace
