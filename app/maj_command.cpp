#include "app/maj_command.h"

#include "app/host_library.h"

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
    maj();
    finalize();
    return 0;
}

int majCommand(const QStringList& args)
{
    QTextStream err(stderr);
    return runMajCommand(args, err);
}
