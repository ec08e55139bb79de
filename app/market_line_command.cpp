/*
 * Prints the text that one libExportVAREN export returns. appeler loads the library, looks up the
 * named export and FinalizeDws, and lets the caller's lambda invoke the export with a slot for the
 * result. It then prints that text, drops the host's reference to it and finalizes.
 * runLigneCommand validates the two whole numbers first and passes the weighing number as a host
 * string; runEnteteCommand takes no argument.
 */
#include "app/market_line_command.h"

#include "app/host_library.h"

#include <dlfcn.h>
#include <limits>

namespace {

using FnLigne = VarenChar** (*)(VarenChar**, int32_t, int32_t, const VarenChar*);
using FnEntete = VarenChar** (*)(VarenChar**);
using FnFinalize = void (*)();

// Calls one export with the library loaded, prints its text and finalizes as a host does.
template <typename Appel>
int appeler(const char* commande, const char* symbole, const QString& library, QTextStream& out, QTextStream& err,
            Appel appel)
{
    void* bibliotheque = hote::chargeBibliotheque(library, commande, err);
    if (!bibliotheque)
        return 2;
    void* fonction = dlsym(bibliotheque, symbole);
    auto finalize = reinterpret_cast<FnFinalize>(dlsym(bibliotheque, "FinalizeDws"));
    if (!fonction || !finalize) {
        err << commande << ": the library lacks " << symbole << " or FinalizeDws\n";
        err.flush();
        return 2;
    }
    // Starts null so the export has an empty slot to store its result into; the pointer the export
    // returns is not used.
    VarenChar* resultat = nullptr;
    appel(fonction, &resultat);
    out << hote::texte(resultat) << '\n';
    out.flush();
    // The result is released after it has been printed and before FinalizeDws.
    hote::libere(resultat);
    finalize();
    return 0;
}

}  // namespace

int runLigneCommand(const QStringList& args, QTextStream& out, QTextStream& err, const QString& library)
{
    int32_t bon = 0, tuerie = 0;
    if (args.size() != 3 || !hote::entier32(args[0], bon) || !hote::entier32(args[1], tuerie)) {
        err << "usage: varen ligne NOBON NOTUERIE NOPESEE\n"
               "  NOBON, NOTUERIE: whole numbers; NOPESEE: the weighing number\n";
        err.flush();
        return 2;
    }
    return appeler("varen ligne", "ExportVAREN_ExpLigne", library, out, err, [&](void* f, VarenChar** r) {
        // The weighing number is passed as text, unchecked; its host string is released once the
        // export has returned.
        VarenChar* pesee = hote::chaine(args[2]);
        reinterpret_cast<FnLigne>(f)(r, bon, tuerie, pesee);
        hote::libere(pesee);
    });
}

int runEnteteCommand(const QStringList& args, QTextStream& out, QTextStream& err, const QString& library)
{
    if (!args.isEmpty()) {
        err << "usage: varen entete\n";
        err.flush();
        return 2;
    }
    return appeler("varen entete", "ExportVAREN_ExpEntete", library, out, err,
                   [](void* f, VarenChar** r) { reinterpret_cast<FnEntete>(f)(r); });
}

int ligneCommand(const QStringList& args)
{
    QTextStream out(stdout), err(stderr);
    return runLigneCommand(args, out, err);
}

int enteteCommand(const QStringList& args)
{
    QTextStream out(stdout), err(stderr);
    return runEnteteCommand(args, out, err);
}
