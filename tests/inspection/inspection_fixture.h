#pragma once
// A host database registered as the one the library opens, with a few organs, lesions,
// incident codes, reasons and an operator, scripted dialogs, and helpers to count what a
// carcass holds.
#include "inspection/ContexteInspection.h"
#include "inspection/IS_post_mod.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/database_location.h"
#include "platform/db/dataset.h"
#include "tests/support/qt_events.h"
#include "tests/support/sql.h"
#include "tests/support/temp_database.h"
#include "tests/support/user_config.h"

#include <gtest/gtest.h>
#include <memory>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace varen::test {

class InspectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<TempDatabase>();
        t->applyHostSchema();
        t->exec(
            "INSERT INTO ORGANE (ORGACODE, ORGALIBE) VALUES (\"FOIE\", \"Foie\");"
            "INSERT INTO ORGANE (ORGACODE, ORGALIBE) VALUES (\"POUM\", \"Poumon\");"
            "INSERT INTO LESION (LESICODE, LESILIBE) VALUES (\"ABC\", \"Abcès\");"
            "INSERT INTO LESION (LESICODE, LESILIBE) VALUES (\"DOU\", \"Douve\");"
            "INSERT INTO CODIF_INCIDENT (INCID_CODE, INCID_LIBELLE) VALUES (\"SAL\", \"Souillure\");"
            "INSERT INTO MOTIFS (CODE, LIBELLE, ACTIF) VALUES (\"M1\", \"Abcès multiples\", \"O\");"
            "INSERT INTO MOTIFS (CODE, LIBELLE, ACTIF) VALUES (\"M2\", \"Cachexie\", NULL);"
            "INSERT INTO MOTIFS (CODE, LIBELLE, ACTIF) VALUES (\"M3\", \"Ancien motif\", \"N\");"
            "INSERT INTO TECHNIC (CODE, NOM, NIVEAU) VALUES (\"VET1\", \"Vétérinaire\", 3);");
        t->tr().commit();
        t->db().disconnect();
        platform::registerDatabase(t->name(), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        contexte.ModeInsp = QStringLiteral("L");
        contexte.EntreeBon = 12;
        contexte.EntreeTuerie = 345;
        contexte.EntreeDate = platform::encodeDate(2026, 12, 11);
        contexte.AnimPays = QStringLiteral("FR");
        contexte.AnimNoIdent = QStringLiteral("FR1234567890");
        contexte.EspeceCode = QStringLiteral("B");
        contexte.OperCode = QStringLiteral("VET1");
        contexte.PosteNumero = QStringLiteral("P01");
    }
    void TearDown() override
    {
        fermer();
        t.reset();
    }

    // A call of the library on the fixture's carcass, connected, with its data module.
    insp::AppelInspection& ouvrir()
    {
        appel = std::make_unique<insp::AppelInspection>(contexte);
        appel->connecter();
        EXPECT_TRUE(appel->FConnexion_mod && appel->FConnexion_mod->IBDatabase1.connected());
        appel->DM = std::make_unique<insp::TDM>(*appel);
        return *appel;
    }
    void fermer()
    {
        if (!appel)
            return;
        appel->DM.reset();
        if (appel->FConnexion_mod) {
            if (appel->FConnexion_mod->IBTransaction1.active())
                appel->FConnexion_mod->IBTransaction1.rollback();
            appel->libererConnexion();
        }
        appel.reset();
    }
    insp::TDM& dm() { return *appel->DM; }
    db::Transaction& tr() { return appel->FConnexion_mod->IBTransaction1; }

    // Rows of the carcass, read through a connection of the test's own (what is committed).
    QStringList lignes(const QString& sql)
    {
        auto base = t->connectAgain();
        db::Transaction tr(base.get());
        db::Query q(base.get(), &tr);
        q.setSql(sql);
        QStringList r;
        for (q.open(); !q.eof(); q.next()) {
            QStringList l;
            for (int i = 0; i < q.fieldCount(); ++i)
                l << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString().trimmed());
            r << l.join(u'|');
        }
        q.close();
        tr.rollback();
        return r;
    }
    // Runs statements on the database through a connection of the test's own, committed.
    void executer(const QStringList& instructions) { test::executerAilleurs(*t, instructions); }
    // Adds a lesion row through the data module, numbered as the forms number them.
    void ajouteLesion(const QString& organe, const QString& lesion)
    {
        insp::TDM& d = dm();
        const int n = d.numeroSuivant(d.IBQ_CARLE_N_ORDRE);
        d.ouvrirCarcasse(d.DSE_Carcasse_lesions);
        d.DSE_Carcasse_lesions.append();
        auto f = [&](const char* c) -> db::Field& { return d.DSE_Carcasse_lesions.fieldByName(c); };
        insp::remplirAnimal(d.DSE_Carcasse_lesions, contexte);
        f("ORGA_CODE").setAsString(organe);
        f("LESI_CODE").setAsString(lesion);
        f("CARLE_N_ORDRE").setAsInteger(n);
        d.DSE_Carcasse_lesions.post();
    }

    ScriptedSession session;
    std::unique_ptr<TempDatabase> t;
    insp::ContexteInspection contexte;
    std::unique_ptr<insp::AppelInspection> appel;
};

}  // namespace varen::test
