// The exports of the inspection library (see include/Halvane.h).
#include "inspection/include/Halvane.h"

#include "inspection/Halvane_Appel.h"
#include "platform/dialogs/call_application.h"

#include <QApplication>
#include <cstdio>
#include <memory>

#define VAREN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace varen::insp;

void appeler(HalvaneShortString mode, int32_t bon, int32_t tuerie, double date, HalvaneShortString pays,
             HalvaneShortString ident, HalvaneShortString espece, HalvaneShortString oper, HalvaneShortString poste)
{
    // The host's strings are copied before anything else runs.
    ContexteInspection c;
    c.ModeInsp = texteCourt(mode);
    c.EntreeBon = bon;
    c.EntreeTuerie = tuerie;
    c.EntreeDate = date;
    c.AnimPays = texteCourt(pays);
    c.AnimNoIdent = texteCourt(ident);
    c.EspeceCode = texteCourt(espece);
    c.OperCode = texteCourt(oper);
    c.PosteNumero = texteCourt(poste);
    if (!varen::platform::windowsPossible()) {
        std::fputs(
            "Halvane : aucun affichage (DISPLAY, WAYLAND_DISPLAY ou QT_QPA_PLATFORM) : "
            "l'inspection ne peut pas s'ouvrir.\n",
            stderr);
        return;
    }
    const varen::platform::CallApplication application("Halvane");
    // The host's window owns every window of the call, the library's messages included.
    std::unique_ptr<ProprietaireFenetres> proprietaires;
    if (fenetreProprietaire() != 0)
        proprietaires = std::make_unique<ProprietaireFenetres>();
    inspecter(c);
}

}  // namespace

VAREN_EXPORT void HALVANE_STDCALL Form_Insp_DLLXE(HalvaneShortString mode, int32_t bon, int32_t tuerie, double date,
                                                  HalvaneShortString pays, HalvaneShortString ident,
                                                  HalvaneShortString espece, HalvaneShortString oper,
                                                  HalvaneShortString poste)
{
    try {
        appeler(mode, bon, tuerie, date, pays, ident, espece, oper, poste);
    } catch (...) {
    }
}

VAREN_EXPORT void HALVANE_STDCALL Form_Insp_DLLXEH(uint32_t fenetre, HalvaneShortString mode, int32_t bon,
                                                   int32_t tuerie, double date, HalvaneShortString pays,
                                                   HalvaneShortString ident, HalvaneShortString espece,
                                                   HalvaneShortString oper, HalvaneShortString poste)
{
    try {
        setFenetreProprietaire(fenetre);
        appeler(mode, bon, tuerie, date, pays, ident, espece, oper, poste);
    } catch (...) {
    }
}
