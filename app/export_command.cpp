#include "app/export_command.h"

#include "app/host_library.h"

#include <dlfcn.h>

namespace {

// The export that also says how many lines it wrote: the file is not read back to count
// them (it can be far larger than the run's own memory).
using FnExp = VarenChar** (*)(VarenChar**, const VarenChar*, const VarenChar*, const VarenChar*, int32_t*);
using FnFinalize = void (*)();

}  // namespace

int runExportCommand(const QStringList& arguments, QTextStream& out, QTextStream& err, const QString& library)
{
    QStringList args = arguments;
    // The library's console progress reads the switch from the environment: it keeps
    // its own copy of the dialogs, out of the host's reach.
    if (args.removeAll(QStringLiteral("--quiet")) > 0)
        qputenv("VAREN_QUIET", "1");
    if (args.size() != 3) {
        err << "usage: varen export [--quiet] CODE SUBPARAMS OUTFILE\n"
               "  SUBPARAMS: key/value separator, item separator, then items, for example\n"
               "  \"=;DATEDEB=01/01/2023;DATEFIN=31/01/2023;ENTETE=O\"\n";
        err.flush();
        return 2;
    }
    void* bibliotheque = hote::chargeBibliotheque(library, "varen export", err);
    if (!bibliotheque)
        return 2;
    auto exp = reinterpret_cast<FnExp>(dlsym(bibliotheque, "ExportVAREN_ExpCompte"));
    auto finalize = reinterpret_cast<FnFinalize>(dlsym(bibliotheque, "FinalizeDws"));
    if (!exp || !finalize) {
        err << "varen export: the library lacks ExportVAREN_ExpCompte or FinalizeDws\n";
        err.flush();
        return 2;
    }
    VarenChar* code = hote::chaine(args[0]);
    VarenChar* sousParam = hote::chaine(args[1]);
    VarenChar* fichier = hote::chaine(args[2]);
    VarenChar* resultat = nullptr;
    int32_t n = 0;
    exp(&resultat, code, sousParam, fichier, &n);
    const QString texte = hote::texte(resultat);
    for (VarenChar* c : {code, sousParam, fichier, resultat})
        hote::libere(c);
    // What a host does before unloading; the library itself stays loaded until exit.
    finalize();
    if (!texte.isEmpty()) {
        err << texte << '\n';
        err.flush();
        return 1;
    }
    out << QString::fromUtf8(n > 1 ? "%1 lignes écrites dans %2\n" : "%1 ligne écrite dans %2\n").arg(n).arg(args[2]);
    out.flush();
    return 0;
}

int exportCommand(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runExportCommand(args, out, err);
}
