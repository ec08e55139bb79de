// The exports of the inspection library (see include/Halvane.h).
#include "inspection/include/Halvane.h"

#include "inspection/Halvane_Appel.h"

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
    if (!affichagePossible()) {
        std::fputs(
            "Halvane : aucun affichage (DISPLAY, WAYLAND_DISPLAY ou QT_QPA_PLATFORM) : "
            "l'inspection ne peut pas s'ouvrir.\n",
            stderr);
        return;
    }
    // A host without windows of its own lends none: the call makes the application object
    // and ends it with itself.
    static int argc = 1;
    static char nom[] = "Halvane";
    static char* argv[] = {nom, nullptr};
    std::unique_ptr<QApplication> application;
    if (!QCoreApplication::instance())
        application = std::make_unique<QApplication>(argc, argv);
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
