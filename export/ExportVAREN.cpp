// The exports of the export library, called by the host with its own conventions (see
// include/ExportVAREN.h). The editor's own, ExportVAREN_Maj, is in config_ui/.
#include "export/include/ExportVAREN.h"

#include "export/ContexteExport.h"
#include "export/ExpE_Demande.h"
#include "export/ExpE_Edit.h"
#include "export/ExpE_Mod.h"
#include "export/ExpE_Script.h"
#include "export/HostString.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/errors.h"
#include "platform/regional/date_text.h"
#include "platform/regional/date_time.h"
#include "scripting/host/UExpE_ExecDwsExport.h"

#include <QString>
#include <exception>
#include <memory>

#define VAREN_EXPORT extern "C" __attribute__((visibility("default")))

namespace varen {
namespace {

// The life of an export or market-line call: the connection module, DM and the
// correspondences, the work, then the teardown. The work's error text wins over the
// teardown's.
template <typename Travail>
QString session(Travail travail)
{
    ContexteExport appel;
    QString resultat;
    try {
        appel.ouvrirSession();
        resultat = travail(appel);
    } catch (...) {
        resultat = texteErreur(std::current_exception());
    }
    const QString fin = appel.terminer();
    return resultat.isEmpty() ? fin : resultat;
}

QString exporter(const QString& code, const QString& sousParam, const QString& fichier, int* lignes = nullptr)
{
    if (lignes)
        *lignes = 0;
    return session([&](ContexteExport& appel) {
        appel.FExpE_Edit = std::make_unique<TFExpE_Edit>(*appel.DM);
        TFExpE_Edit& edition = *appel.FExpE_Edit;
        edition.montrer();
        const DemandeExport demande = DemandeExport::depuisSousParam(code, sousParam, fichier);
        if (!appel.DM->RechercheFic(code))
            return QStringLiteral("Type d'exportation iniexistante");
        // Counted as written: a run that fails midway still says what the file holds.
        struct Compte {
            TFExpE_Edit& edition;
            int* lignes;
            ~Compte()
            {
                if (lignes)
                    *lignes = edition.lignesEcrites;
            }
        } compte{edition, lignes};
        edition.Edition(demande);
        return QString();
    });
}

// The market line (or its header) of one definition: a string-mode run over the last 30
// days, without window. An error gives its text in place of the definition's part.
QString ligneMarche(ContexteExport& appel, const QString& code, int noBon, int noTuerie, const QString& noPesee,
                    bool entete)
{
    QString resultat;
    // A blank weighing number names no weighing; the run would take it for a file export
    // without a file. No weighing, no line.
    if (noPesee.trimmed().isEmpty())
        return resultat;
    try {
        appel.FExpE_Edit = std::make_unique<TFExpE_Edit>(*appel.DM);
        appel.FExpE_Edit->afficher = false;
        appel.DM->Debug = false;
        const platform::DateTime aujourdhui = platform::date();
        DemandeExport demande;
        demande.code = code;
        demande.dateDeb = platform::dateToStr(aujourdhui - 30);
        demande.dateFin = platform::dateToStr(aujourdhui);
        demande.entete = entete;
        demande.noBon = noBon;
        demande.noTuerie = noTuerie;
        demande.noPesee = noPesee;
        if (appel.DM->RechercheFic(code))
            resultat = appel.FExpE_Edit->Edition(demande);
    } catch (...) {
        resultat = texteErreur(std::current_exception());
    }
    appel.FExpE_Edit.reset();
    return resultat;
}

const QString kNormeN = QStringLiteral("MCH_NORM_N");
const QString kNormeS = QStringLiteral("MCH_NORM_S");

QString ligne(int noBon, int noTuerie, const QString& noPesee)
{
    return session([&](ContexteExport& appel) {
        QString resultat = ligneMarche(appel, kNormeN, noBon, noTuerie, noPesee, false);
        resultat += ligneMarche(appel, kNormeS, noBon, noTuerie, noPesee, false);
        return resultat;
    });
}

QString entete()
{
    ContexteExport appel;
    QString resultat;
    bool arrete = false;
    try {
        arrete = !appel.ouvrirInstallation();
        if (!arrete) {
            appel.DM = std::make_unique<exportation::TDM>(appel);
            const QString enTete = QStringLiteral("ENTETE");
            resultat = ligneMarche(appel, kNormeN, 0, 0, enTete, true);
            resultat += ligneMarche(appel, kNormeS, 0, 0, enTete, true);
        }
    } catch (...) {
        resultat = texteErreur(std::current_exception());
    }
    const QString fin = appel.terminer(!arrete);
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

VAREN_EXPORT VarenChar** VAREN_STDCALL ExportVAREN_ExpCompte(VarenChar** resultat, const VarenChar* code,
                                                             const VarenChar* sousParam, const VarenChar* fichier,
                                                             int32_t* lignes)
{
    return varen::rendre(resultat, [&] {
        const varen::hote::ReferenceArgument a(code), b(sousParam), c(fichier);
        int n = 0;
        QString texte = varen::exporter(a.texte(), b.texte(), c.texte(), &n);
        if (lignes)
            *lignes = n;
        return texte;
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
