#pragma once
// What the script host tests share: one evaluation as the export code runs it, and a
// connection module opened on a fresh database with the host product's tables.
#include "infrastructure/Appel.h"
#include "scripting/host/Correspondances.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/db/dataset.h"
#include "platform/registry.h"
#include "platform/regional/format_settings.h"
#include "scripting/host/UExpE_ExecDwsExport.h"
#include "tests/support/temp_database.h"
#include "tests/support/user_config.h"
#include "tests/support/sql.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace varen::test {

struct Evaluation {
    std::string valeur;
    std::string erreur;
};

inline Evaluation evaluer(Appel& appel, const QString& programme, const QString& initiale = {}, int bon = 0,
                          int tuerie = 0, const QString& pesee = {})
{
    QString erreur;
    const QString valeur = traitementDws(appel, initiale, bon, tuerie, pesee, programme, erreur);
    return {valeur.toStdString(), erreur.toStdString()};
}

// Scripted dialogs, French regional settings, and the compiled programs forgotten at the end.
class ScriptTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        appel.correspondances.reset();
        if (appel.FConnexion_mod.get())
            appel.libererConnexion();
        appel.ArretConnexion = false;
        appel.connexionALaDemande = false;
        viderCacheScripts();
    }
    // One evaluation within the test's call.
    Evaluation evaluer(const QString& programme, const QString& initiale = {}, int bon = 0, int tuerie = 0,
                       const QString& pesee = {})
    {
        return test::evaluer(appel, programme, initiale, bon, tuerie, pesee);
    }
    ScriptedSession session;
    // The test's own call of the library.
    Appel appel;
    platform::ScopedFormatSettings french{platform::FormatSettings::french()};
};

// The library's connection module on a fresh database, as an entry point opens it.
class ScriptDatabaseTest : public ScriptTest {
protected:
    void SetUp() override
    {
        VAREN_REQUIRE_DATABASE();
        base = std::make_unique<TempDatabase>();
        base->applyHostSchema();
        base->tr().commit();
        base->db().disconnect();  // the connection module makes its own
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(kCleRegistreVaren, true));
        key.writeString("nom_base", base->name());
        key.writeString("nom_user", "SYSDBA");
        key.writeString("mot_passe", "masterkey");
        appel.connecter();
        ASSERT_NE(appel.FConnexion_mod.get(), nullptr);
        ASSERT_TRUE(appel.FConnexion_mod->IBDatabase1.connected());
    }
    void TearDown() override
    {
        ScriptTest::TearDown();
        base.reset();
    }
    // Runs statements in the module's transaction and commits them.
    void executer(const QStringList& statements)
    {
        test::executer(appel.FConnexion_mod->IBDatabase1, appel.FConnexion_mod->IBTransaction1, statements);
        appel.FConnexion_mod->IBTransaction1.commitRetaining();
    }
    // One value read in the module's transaction.
    QString lire(const QString& select)
    {
        db::Query q(&appel.FConnexion_mod->IBDatabase1);
        q.setSql(select);
        q.open();
        return q.eof() ? QStringLiteral("<none>") : q.field(0).asString();
    }
    std::unique_ptr<TempDatabase> base;
};

}  // namespace varen::test
