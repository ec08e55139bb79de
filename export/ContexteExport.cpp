/*
 * Sets up and tears down the modules of one export call. Each opening method connects first and
 * then builds the modules that need the connection. terminer runs each teardown step through
 * etapeFin, so a step that throws neither stops the rest nor hides an earlier error. The
 * destructor calls terminer with its default of committing, for whatever is left.
 */
#include "export/ContexteExport.h"

#include "export/ExpE_Edit.h"
#include "export/ExpE_Mod.h"
#include "export/ExpE_Script.h"
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/utilb/Gen_UtilB.h"
#include "platform/errors.h"

namespace varen {

QString texteErreur(const std::exception_ptr& erreur)
{
    // The exception is rethrown to recover its type. Exception gives its class name and message,
    // another std::exception gives what(), and anything else a fixed text.
    try {
        std::rethrow_exception(erreur);
    } catch (const Exception& e) {
        return QString::fromLatin1(e.className()) + QStringLiteral(" -- ") + e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("Exception -- ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Exception -- erreur inconnue");
    }
}

void etapeFin(QString& erreur, const std::function<void()>& etape)
{
    try {
        etape();
    } catch (...) {
        // Only the first error is kept; later ones are swallowed.
        if (erreur.isEmpty())
            erreur = texteErreur(std::current_exception());
    }
}

ContexteExport::ContexteExport() = default;

ContexteExport::~ContexteExport()
{
    terminer();
}

void ContexteExport::ouvrirSession()
{
    connecter();
    DM = std::make_unique<exportation::TDM>(*this);
}

bool ContexteExport::ouvrirInstallation()
{
    connecter();
    // When connecting sets the stop flag, neither module is built.
    if (ArretConnexion)
        return false;
    DMB = std::make_unique<TDMB>(FConnexion_mod.get());
    DM_Script = std::make_unique<TDM_Script>(FConnexion_mod.get(), *DMB);
    // The modules' construction can also set the stop flag.
    return !ArretConnexion;
}

QString ContexteExport::terminer(bool valider)
{
    QString erreur;
    auto etape = [&](const std::function<void()>& f) { etapeFin(erreur, f); };
    etape([&] { FExpE_Edit.reset(); });
    TFConnexion_mod* connexion = FConnexion_mod.get();
    // The commit and disconnect happen only when validating with an existing connection module.
    if (valider && connexion) {
        etape([&] {
            if (connexion->IBTransaction1.active())
                connexion->IBTransaction1.commit();
        });
        etape([&] {
            if (connexion->IBDatabase1.connected())
                connexion->IBDatabase1.disconnect();
        });
    }
    etape([&] { correspondances.reset(); });
    etape([&] { DM.reset(); });
    etape([&] { DM_Script.reset(); });
    etape([&] { DMB.reset(); });
    etape([&] {
        // When not validating, the rollback comes after the modules are gone and before the
        // connection is released.
        if (!valider && connexion && connexion->IBTransaction1.active())
            connexion->IBTransaction1.rollback();
    });
    etape([&] { libererConnexion(); });
    return erreur;
}

}  // namespace varen
