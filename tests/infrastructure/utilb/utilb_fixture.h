#pragma once
// The utility module on the test's call: a host database opened by the connection module
// as an entry point opens it, and TDMB on it.
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/utilb/Gen_UtilB.h"
#include "tests/infrastructure/ini_test_support.h"

#include <memory>

namespace varen::test {

class UtilBTest : public ParamDatabaseTest {
protected:
    void SetUp() override
    {
        ParamDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        creerModule();
    }
    void TearDown() override
    {
        DMB.reset();
        ParamDatabaseTest::TearDown();
    }
    // Makes the module; a fixture sets on it what its tests need (a clock...).
    virtual void creerModule() { DMB = std::make_unique<TDMB>(appel.FConnexion_mod.get()); }
    // Starts the call again on a fresh host database changed by the script first; parts
    // separated by a line "---" are committed in turn (definitions before the rows that
    // use them).
    void nouvelleBase(const QString& script)
    {
        DMB.reset();
        appel.libererConnexion();
        t = std::make_unique<TempDatabase>();
        t->applyHostSchema();
        for (const QString& partie : script.split(QStringLiteral("\n---\n")))
            t->exec(partie);
        t->tr().commit();
        registerDatabase(t->path());
        appel.connecter();
        ASSERT_FALSE(EstModeDegrade(appel));
        t->tr().start();
        creerModule();
    }

    // The utility module of the test's call.
    std::unique_ptr<TDMB> DMB;
};

}  // namespace varen::test
