/*
 * Opens the export-definition editor through libExportVAREN: both exports are looked up before
 * anything is called, a display is checked for, and FinalizeDws is called after the editor returns
 * as well as when no display can be opened.
 */
#include "app/maj_command.h"

#include "app/host_library.h"
#include "platform/dialogs/call_application.h"

#include <cstdio>
#include <dlfcn.h>

int runMajCommand(const QStringList& args, QTextStream& err, const QString& library)
{
    if (!args.isEmpty()) {
        err << "usage: varen maj\n";
        err.flush();
        return 2;
    }
    void* bibliotheque = hote::chargeBibliotheque(library, "varen maj", err);
    if (!bibliotheque)
        return 2;
    auto maj = reinterpret_cast<void (*)()>(dlsym(bibliotheque, "ExportVAREN_Maj"));
    auto finalize = reinterpret_cast<void (*)()>(dlsym(bibliotheque, "FinalizeDws"));
    if (!maj || !finalize) {
        err << "varen maj: the library lacks ExportVAREN_Maj or FinalizeDws\n";
        err.flush();
        return 2;
    }
    // The library would say so on standard error and return: varen says it fails.
    if (!varen::platform::windowsPossible()) {
        err << "varen maj: no display can be opened (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM): the editor "
               "cannot open\n";
        err.flush();
        finalize();
        return 1;
    }
    // ExportVAREN_Maj returns when the editor closes; the library is finalized only after that.
    maj();
    finalize();
    return 0;
}

int majCommand(const QStringList& args)
{
    QTextStream err(stderr);
    return runMajCommand(args, err);
}
