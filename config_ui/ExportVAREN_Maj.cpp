// The export library's editor entry point (see export/include/ExportVAREN.h): it makes
// the editor's modules, which the export calls never need.
#include "config_ui/ContexteEdition.h"
#include "config_ui/ExpE_Main.h"
#include "export/include/ExportVAREN.h"
#include "platform/dialogs/call_application.h"

#include <QString>
#include <cstdio>
#include <exception>

// Makes the entry point an unmangled C symbol that stays exported even when the library is built
// with hidden default visibility.
#define VAREN_EXPORT extern "C" __attribute__((visibility("default")))

namespace varen {
namespace {

void maj()
{
    // With no display the Qt dialogs cannot be created, so the call reports on stderr and returns
    // before building any editor object.
    if (!platform::windowsPossible()) {
        std::fputs(
            "ExportVAREN_Maj : aucun affichage ne peut être ouvert (DISPLAY, WAYLAND_DISPLAY ou QT_QPA_PLATFORM) : "
            "l'éditeur des paramétrages ne peut pas s'ouvrir.\n",
            stderr);
        return;
    }
    // Declared before the context, so it is destroyed after it, since locals go in reverse order.
    const platform::CallApplication application("ExportVAREN");
    {
        // The inner block ends the context's life while the application object still exists.
        ContexteEdition appel;
        try {
            appel.ouvrirEdition();
            if (appel.FExpE_Main)
                appel.FExpE_Main->exec();
        } catch (...) {
            const QString texte = texteErreur(std::current_exception());
            std::fprintf(stderr, "ExportVAREN_Maj : %s\n", texte.toLocal8Bit().constData());
        }
        // Runs whether or not opening or executing the dialog threw.
        const QString fin = appel.terminer();
        if (!fin.isEmpty())
            std::fprintf(stderr, "ExportVAREN_Maj : %s\n", fin.toLocal8Bit().constData());
    }
}

}  // namespace
}  // namespace varen

VAREN_EXPORT void VAREN_STDCALL ExportVAREN_Maj()
{
    // No exception may cross the C boundary: anything escaping maj is dropped here.
    try {
        varen::maj();
    } catch (...) {
    }
}
