// The exports of the inspection library (see include/Halvane.h).
#include "inspection/include/Halvane.h"

#include "inspection/Halvane_Appel.h"
#include "inspection/Tactile.h"
#include "platform/dialogs/call_application.h"

#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <atomic>
#include <cstdio>
#include <memory>

#define VAREN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace varen::insp;

// How the last call ended, for the host that asks (Form_Insp_Resultat).
std::atomic<int> dernierResultat{int(ResultatAppel::Fait)};

ResultatAppel appeler(HalvaneShortString mode, int32_t bon, int32_t tuerie, double date, HalvaneShortString pays,
                      HalvaneShortString ident, HalvaneShortString espece, HalvaneShortString oper,
                      HalvaneShortString poste)
{
    // The host's strings are copied before anything else runs.
    QStringList illisibles;
    auto lire = [&illisibles](HalvaneShortString s, const char* nom) {
        if (!courtLisible(s))
            illisibles << QString::fromUtf8(nom);
        return texteCourt(s);
    };
    ContexteInspection c;
    c.ModeInsp = texteCourt(mode);
    c.EntreeBon = bon;
    c.EntreeTuerie = tuerie;
    c.EntreeDate = date;
    c.AnimPays = lire(pays, "Le pays de naissance");
    c.AnimNoIdent = lire(ident, "L'identification");
    c.EspeceCode = lire(espece, "L'espèce");
    c.OperCode = lire(oper, "L'opérateur");
    c.PosteNumero = lire(poste, "Le poste");
#ifdef VAREN_HALVANE_FUZZ
    // The fuzzing build stops at the validation: no window, no database.
    const QStringList refusFuzz = refusContexte(c, illisibles);
    if (!refusFuzz.isEmpty())
        return QStringLiteral("L'inspection ne peut pas s'ouvrir : la carcasse transmise n'est pas valable.\n")
                       .append(refusFuzz.join(u'\n'))
                       .isEmpty()
                   ? ResultatAppel::Erreur
                   : ResultatAppel::Refuse;
    return ResultatAppel::Fait;
#endif
    // Creating the application object on a display that is not there would abort the host.
    if (!varen::platform::windowsPossible()) {
        std::fputs(
            "Halvane : aucun affichage ne peut être ouvert (DISPLAY, WAYLAND_DISPLAY ou QT_QPA_PLATFORM) : "
            "l'inspection ne peut pas s'ouvrir.\n",
            stderr);
        return ResultatAppel::Refuse;
    }
    const varen::platform::CallApplication application("Halvane");
    // The host's window owns every window of the call, the library's messages included.
    std::unique_ptr<ProprietaireFenetres> proprietaires;
    if (fenetreProprietaire() != 0)
        proprietaires = std::make_unique<ProprietaireFenetres>();
    // The call's messages are answered with a finger too.
    const BoitesTactiles boites;
    // Values that cannot name a carcass are refused before any form opens: the inspector
    // must not work on a carcass whose rows could not be written.
    const QStringList refus = refusContexte(c, illisibles);
    if (!refus.isEmpty()) {
        varen::platform::dialogs().message(
            QStringLiteral("L'inspection ne peut pas s'ouvrir : la carcasse transmise n'est pas valable.\n")
                + refus.join(u'\n'),
            varen::platform::MsgButtons::Ok, varen::platform::MsgKind::Error);
        return ResultatAppel::Refuse;
    }
    return inspecter(c);
}

}  // namespace

VAREN_EXPORT void HALVANE_STDCALL Form_Insp_DLLXE(HalvaneShortString mode, int32_t bon, int32_t tuerie, double date,
                                                  HalvaneShortString pays, HalvaneShortString ident,
                                                  HalvaneShortString espece, HalvaneShortString oper,
                                                  HalvaneShortString poste)
{
    int resultat = int(ResultatAppel::Erreur);
    try {
        resultat = int(appeler(mode, bon, tuerie, date, pays, ident, espece, oper, poste));
    } catch (...) {
    }
    dernierResultat = resultat;
}

VAREN_EXPORT void HALVANE_STDCALL Form_Insp_DLLXEH(uint32_t fenetre, HalvaneShortString mode, int32_t bon,
                                                   int32_t tuerie, double date, HalvaneShortString pays,
                                                   HalvaneShortString ident, HalvaneShortString espece,
                                                   HalvaneShortString oper, HalvaneShortString poste)
{
    int resultat = int(ResultatAppel::Erreur);
    try {
        setFenetreProprietaire(fenetre);
        resultat = int(appeler(mode, bon, tuerie, date, pays, ident, espece, oper, poste));
    } catch (...) {
    }
    dernierResultat = resultat;
}

VAREN_EXPORT int32_t HALVANE_STDCALL Form_Insp_Resultat()
{
    return dernierResultat;
}
