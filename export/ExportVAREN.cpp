// The exports of the export library, called by the host with its own conventions (see
// include/ExportVAREN.h).
#include "export/include/ExportVAREN.h"

#include "config_ui/ExpE_Corres.h"
#include "export/ExpE_Edit.h"
#include "export/ExpE_Mod.h"
#include "export/ExpE_Script.h"
#include "export/ExportVAREN_globals.h"
#include "export/HostString.h"
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gen_UtilB.h"
#include "platform/errors.h"
#include "platform/regional/date_text.h"
#include "platform/regional/date_time.h"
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
// transaction if active, disconnect, free the correspondences, DM, the installer, the
// utility module and the connection module, clear the references. Its own errors are
// returned when the call had none. A header call stopped by the installer frees without
// committing (the installer has rolled its work back).
QString teardown(bool terminer = true)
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
    if (terminer) {
        etape([] {
            if (FConnexion_mod && FConnexion_mod->IBTransaction1.active())
                FConnexion_mod->IBTransaction1.commit();
        });
        etape([] {
            if (FConnexion_mod && FConnexion_mod->IBDatabase1.connected())
                FConnexion_mod->IBDatabase1.disconnect();
        });
    }
    etape([] {
        delete FExpE_Corres;
        FExpE_Corres = nullptr;
    });
    etape([] {
        delete DM;
        DM = nullptr;
    });
    etape([] {
        delete DM_Script;
        DM_Script = nullptr;
    });
    etape([] { LibereDMB(); });
    etape([terminer] {
        if (!terminer && FConnexion_mod && FConnexion_mod->IBTransaction1.active())
            FConnexion_mod->IBTransaction1.rollback();
    });
    etape([] { LibereConnexion(); });
    etape([] {
        delete FConnexion_mod;  // only when LibereConnexion failed before freeing it
        FConnexion_mod = nullptr;
    });
    ModeLot = false;
    return erreur;
}

// The life of an export or market-line call: the connection module, DM and the
// correspondences, the work, then the teardown. The work's error text wins over the
// teardown's.
template <typename Travail>
QString session(Travail travail)
{
    QString resultat;
    try {
        TFConnexion_mod::Create();
        DM = new TDM();
        FExpE_Corres = new TFExpE_Corres();
        resultat = travail();
    } catch (...) {
        resultat = texteErreur(std::current_exception());
    }
    const QString fin = teardown();
    return resultat.isEmpty() ? fin : resultat;
}

QString exporter(const QString& code, const QString& sousParam, const QString& fichier)
{
    return session([&] {
        FExpE_Edit = new TFExpE_Edit(DM);
        FExpE_Edit->montrer();
        ModeLot = code.size() >= 4 && code.right(4) == QLatin1String("_LOT");
        auto p = [&](const char* cle) { return TDM::getSousParam(QLatin1String(cle), sousParam); };
        const QString PUsag = p("PUSAG"), PFour = p("PFOUR"), PElev = p("PELEV"), PArt = p("PART"),
                      PFam = p("PFAM"), PEsp = p("PESP"), PLot = p("PLOT"), PIdf = p("PIDF"),
                      DateDeb = p("DATEDEB"), DateFin = p("DATEFIN");
        const bool entete = p("ENTETE") == QLatin1String("O");
        DM->Debug = p("DEBUG") == QLatin1String("O");
        if (!DM->RechercheFic(code))
            return QStringLiteral("Type d'exportation iniexistante");
        FExpE_Edit->Edition(code, fichier, PUsag, PFour, PElev, PArt, PFam, PEsp, DateDeb, DateFin, entete, 0, 0,
                            QString(), PLot, PIdf);
        return QString();
    });
}

// The market line (or its header) of one definition: a string-mode run over the last 30
// days, without window. An error gives its text in place of the definition's part.
QString ligneMarche(const QString& code, int noBon, int noTuerie, const QString& noPesee, bool entete)
{
    QString resultat;
    // A blank weighing number names no weighing; the run would take it for a file export
    // without a file. No weighing, no line.
    if (noPesee.trimmed().isEmpty())
        return resultat;
    try {
        FExpE_Edit = new TFExpE_Edit(DM);
        FExpE_Edit->afficher = false;
        ModeLot = false;
        DM->Debug = false;
        const platform::DateTime aujourdhui = platform::date();
        const QString DateDeb = platform::dateToStr(aujourdhui - 30);
        const QString DateFin = platform::dateToStr(aujourdhui);
        if (DM->RechercheFic(code))
            resultat = FExpE_Edit->Edition(code, QString(), QString(), QString(), QString(), QString(), QString(),
                                           QString(), DateDeb, DateFin, entete, noBon, noTuerie, noPesee, QString(),
                                           QString());
    } catch (...) {
        resultat = texteErreur(std::current_exception());
    }
    delete FExpE_Edit;
    FExpE_Edit = nullptr;
    return resultat;
}

const QString kNormeN = QStringLiteral("MCH_NORM_N");
const QString kNormeS = QStringLiteral("MCH_NORM_S");

QString ligne(int noBon, int noTuerie, const QString& noPesee)
{
    return session([&] {
        QString resultat = ligneMarche(kNormeN, noBon, noTuerie, noPesee, false);
        resultat += ligneMarche(kNormeS, noBon, noTuerie, noPesee, false);
        return resultat;
    });
}

QString entete()
{
    QString resultat;
    bool arrete = false;
    try {
        TFConnexion_mod::Create();
        arrete = ArretConnexion;
        if (!arrete) {
            TDMB::Create();
            DM_Script = new TDM_Script();
            arrete = ArretConnexion;
        }
        if (!arrete) {
            DM = new TDM();
            FExpE_Corres = new TFExpE_Corres();
            const QString enTete = QStringLiteral("ENTETE");
            resultat = ligneMarche(kNormeN, 0, 0, enTete, true);
            resultat += ligneMarche(kNormeS, 0, 0, enTete, true);
        }
    } catch (...) {
        resultat = texteErreur(std::current_exception());
    }
    const QString fin = teardown(!arrete);
    if (arrete)
        return QString();
    if (resultat.isEmpty())
        resultat = fin;
    return resultat;
}

}  // namespace
}  // namespace varen

namespace varen {
namespace {

// Stores what the call computes in the host's result slot. Only an allocation failure can
// escape the computation: the slot is then left empty rather than letting anything cross
// into the host.
template <typename Calcul>
VarenChar** rendre(VarenChar** resultat, Calcul calcul)
{
    try {
        hote::affecte(resultat, calcul());
    } catch (...) {
        try {
            hote::affecte(resultat, QString());
        } catch (...) {
        }
    }
    return resultat;
}

}  // namespace
}  // namespace varen

VAREN_EXPORT VarenChar** VAREN_STDCALL ExportVAREN_Exp(VarenChar** resultat, const VarenChar* code,
                                                       const VarenChar* sousParam, const VarenChar* fichier)
{
    return varen::rendre(resultat, [&] {
        const varen::hote::ReferenceArgument a(code), b(sousParam), c(fichier);
        return varen::exporter(a.texte(), b.texte(), c.texte());
    });
}

VAREN_EXPORT VarenChar** VAREN_STDCALL ExportVAREN_ExpLigne(VarenChar** resultat, int32_t noBon, int32_t noTuerie,
                                                            const VarenChar* noPesee)
{
    return varen::rendre(resultat, [&] {
        const varen::hote::ReferenceArgument p(noPesee);
        return varen::ligne(noBon, noTuerie, p.texte());
    });
}

VAREN_EXPORT VarenChar** VAREN_STDCALL ExportVAREN_ExpEntete(VarenChar** resultat)
{
    return varen::rendre(resultat, [] { return varen::entete(); });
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
