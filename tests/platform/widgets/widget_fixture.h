/*
 * Each widget test gets its own temporary database holding LIGNES (five lines) and TABLES (three
 * codes), plus an editable dataset `lines` over LIGNES with insert, modify and delete statements.
 * It also gets a read-only query `tables` and scripted dialogs installed for the test's duration.
 * The QApplication is ensured once per suite. Derived fixtures call this SetUp first and return
 * when IsSkipped() reports a skip, so nothing touches `t` or `lines` without a database. stored()
 * reads the table back independently of `lines`, and TearDown releases dialogs, then datasets,
 * then the database.
 */
#pragma once
// A database with definition-like lines and a look-up table, the dataset editing them,
// scripted dialogs and the application the widgets need, for the widget tests.
#include "tests/support/qt_events.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/dialogs/scripted_dialogs.h"
#include "platform/errors.h"
#include "tests/support/temp_database.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace varen::test {

using varen::test::whenModalShown;

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        // Derived fixtures check IsSkipped() right after this SetUp returns.
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<TempDatabase>();
        // Row 3 has a NULL ACTIF, and row 5 has no TABLE_ or CHAMP; by NOM, BONENTRE is the first
        // row of TABLES.
        t->exec(
            "CREATE TABLE LIGNES (ID INTEGER NOT NULL PRIMARY KEY, ACTIF VARCHAR(1), LIBELLE VARCHAR(40),"
            " TABLE_ VARCHAR(31), CHAMP VARCHAR(31), FORMAT VARCHAR(1), EXPRESSION VARCHAR(200), NUM INTEGER);"
            "CREATE TABLE TABLES (CODE VARCHAR(31) NOT NULL PRIMARY KEY, NOM VARCHAR(40));"
            "COMMIT;"
            "INSERT INTO TABLES VALUES (\"PES\", \"PESEE\");"
            "INSERT INTO TABLES VALUES (\"BON\", \"BONENTRE\");"
            "INSERT INTO TABLES VALUES (\"LOT\", \"LOTENTRE\");"
            "INSERT INTO LIGNES VALUES (1, \"O\", \"Numero\", \"PES\", \"NO_PESEE\", \"N\", NULL, 1);"
            "INSERT INTO LIGNES VALUES (2, \"N\", \"Date\", \"BON\", \"DATE_BON\", \"D\", \"Resultat := 1\", 2);"
            "INSERT INTO LIGNES VALUES (3, NULL, \"Lot\", \"LOT\", \"NO_LOT\", \"A\", NULL, 3);"
            "INSERT INTO LIGNES VALUES (4, \"O\", \"Poids\", \"PES\", \"POIDS\", \"F\", NULL, 4);"
            "INSERT INTO LIGNES VALUES (5, \"O\", \"Sans table\", NULL, NULL, \"A\", NULL, 5);");
        lines = std::make_unique<db::EditDataSet>(&t->db());
        lines->setName("DSE_Lignes");
        lines->sql() << "SELECT * FROM LIGNES"
                     << "ORDER BY ID";
        lines->insertSql() << "insert into LIGNES (ID, ACTIF, LIBELLE, TABLE_, CHAMP, FORMAT, EXPRESSION, NUM)"
                           << "values (:ID, :ACTIF, :LIBELLE, :TABLE_, :CHAMP, :FORMAT, :EXPRESSION, :NUM)";
        // The key is matched by :OLD_ID, so an edit may change ID itself.
        lines->modifySql() << "update LIGNES set ID = :ID, ACTIF = :ACTIF, LIBELLE = :LIBELLE, TABLE_ = :TABLE_,"
                           << " CHAMP = :CHAMP, FORMAT = :FORMAT, EXPRESSION = :EXPRESSION, NUM = :NUM"
                           << "where ID = :OLD_ID";
        lines->deleteSql() << "delete from LIGNES where ID = :OLD_ID";
        tables = std::make_unique<db::Query>(&t->db());
        tables->sql() << "SELECT CODE, NOM FROM TABLES ORDER BY NOM";
        // `dialogs` is kept as a raw pointer after ownership passes to `scoped`, and stays usable
        // until `scoped` is reset.
        dialogs = new platform::ScriptedDialogs;
        scoped = std::make_unique<platform::ScopedDialogs>(std::unique_ptr<platform::Dialogs>(dialogs));
    }

    void TearDown() override
    {
        // The scripted dialogs are removed first, then the datasets, then the database they read.
        scoped.reset();
        lines.reset();
        tables.reset();
        t.reset();
    }

    // A column of the table as stored, read through another dataset.
    QStringList stored(const QString& column)
    {
        // A separate query sees only what was posted, not what `lines` still holds in its buffer.
        db::Query q(&t->db());
        q.setSql("SELECT " + column + " FROM LIGNES ORDER BY ID");
        QStringList values;
        for (q.open(); !q.eof(); q.next())
            values << (q.field(0).isNull() ? QStringLiteral("<null>") : q.field(0).asString());
        return values;
    }

    std::unique_ptr<TempDatabase> t;
    std::unique_ptr<db::EditDataSet> lines;
    std::unique_ptr<db::Query> tables;
    platform::ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<platform::ScopedDialogs> scoped;
};

}  // namespace varen::test
