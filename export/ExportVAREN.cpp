// The exports of the export library, called by the host with its own conventions (see
// include/ExportVAREN.h).
#include "export/include/ExportVAREN.h"

#include "config_ui/ExpE_Corres.h"
#include "export/ExpE_Edit.h"
#include "export/ExpE_Mod.h"
#include "export/ExportVAREN_globals.h"
#include "export/HostString.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/errors.h"
#include "scripting/host/UExpE_ExecDwsExport.h"

#include <QString>
#include <exception>

#define VAREN_EXPORT extern "C" __attribute__((visibility("default")))

namespace varen {
namespace {

// The text an entry point returns for an error that ended its work.
QString texteErreur(const std::exception_ptr& erreur)
{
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

// The end of every call, whatever happened: release the run window, commit the call's
// transaction if active, disconnect, free the correspondences, DM and the connection
// module, clear the references. Its own errors are returned when the call had none.
QString teardown()
{
    QString erreur;
    auto etape = [&](auto&& f) {
        try {
            f();
        } catch (...) {
            if (erreur.isEmpty())
                erreur = texteErreur(std::current_exception());
        }
    };
    etape([] {
        delete FExpE_Edit;
        FExpE_Edit = nullptr;
    });
    etape([] {
        if (FConnexion_mod && FConnexion_mod->IBTransaction1.active())
            FConnexion_mod->IBTransaction1.commit();
    });
    etape([] {
        if (FConnexion_mod && FConnexion_mod->IBDatabase1.connected())
            FConnexion_mod->IBDatabase1.disconnect();
    });
    etape([] {
        delete FExpE_Corres;
        FExpE_Corres = nullptr;
    });
    etape([] {
        delete DM;
        DM = nullptr;
    });
    etape([] { LibereConnexion(); });
    etape([] {
        delete FConnexion_mod;  // only when LibereConnexion failed before freeing it
        FConnexion_mod = nullptr;
    });
    etape([] { viderCacheScripts(); });
    ModeLot = false;
    return erreur;
}

QString exporter(const QString& code, const QString& sousParam, const QString& fichier)
{
    QString resultat;
    try {
        TFConnexion_mod::Create();
        DM = new TDM();
        FExpE_Corres = new TFExpE_Corres();
        FExpE_Edit = new TFExpE_Edit(DM);
        ModeLot = code.size() >= 4 && code.right(4) == QLatin1String("_LOT");
        auto p = [&](const char* cle) { return TDM::getSousParam(QLatin1String(cle), sousParam); };
        const QString PUsag = p("PUSAG"), PFour = p("PFOUR"), PElev = p("PELEV"), PArt = p("PART"),
                      PFam = p("PFAM"), PEsp = p("PESP"), PLot = p("PLOT"), PIdf = p("PIDF"),
                      DateDeb = p("DATEDEB"), DateFin = p("DATEFIN");
        const bool entete = p("ENTETE") == QLatin1String("O");
        DM->Debug = p("DEBUG") == QLatin1String("O");
        if (DM->RechercheFic(code))
            FExpE_Edit->Edition(code, fichier, PUsag, PFour, PElev, PArt, PFam, PEsp, DateDeb, DateFin, entete, 0, 0,
                                QString(), PLot, PIdf);
        else
            resultat = QStringLiteral("Type d'exportation iniexistante");
    } catch (...) {
        resultat = texteErreur(std::current_exception());
    }
    const QString fin = teardown();
    if (resultat.isEmpty())
        resultat = fin;
    return resultat;
}

}  // namespace
}  // namespace varen

VAREN_EXPORT VarenChar** VAREN_STDCALL ExportVAREN_Exp(VarenChar** resultat, const VarenChar* code,
                                                       const VarenChar* sousParam, const VarenChar* fichier)
{
    using namespace varen::hote;
    try {
        const ReferenceArgument a(code), b(sousParam), c(fichier);
        const QString texte = varen::exporter(a.texte(), b.texte(), c.texte());
        affecte(resultat, texte);
    } catch (...) {
        // Only an allocation failure can come here: the slot is left empty rather than
        // letting anything cross into the host.
        try {
            affecte(resultat, QString());
        } catch (...) {
        }
    }
    return resultat;
}

// Before the host unloads the library. The engine keeps no thread of its own, so what
// goes is what the scripts kept: their compiled programs. A second call does nothing.
VAREN_EXPORT void VAREN_STDCALL FinalizeDws()
{
    try {
        varen::finaliserScripts();
    } catch (...) {
    }
}
