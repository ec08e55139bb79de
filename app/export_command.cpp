#include "app/export_command.h"

#include "app/host_library.h"

#include <QFile>
#include <dlfcn.h>

namespace {

using FnExp = VarenChar** (*)(VarenChar**, const VarenChar*, const VarenChar*, const VarenChar*);
using FnFinalize = void (*)();

// Lines of the written file, each ended by CR LF.
int lignesDuFichier(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(f.readAll().count("\r\n"));
}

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
    auto exp = reinterpret_cast<FnExp>(dlsym(bibliotheque, "ExportVAREN_Exp"));
    auto finalize = reinterpret_cast<FnFinalize>(dlsym(bibliotheque, "FinalizeDws"));
    if (!exp || !finalize) {
        err << "varen export: the library lacks ExportVAREN_Exp or FinalizeDws\n";
        err.flush();
        return 2;
    }
    VarenChar* code = hote::chaine(args[0]);
    VarenChar* sousParam = hote::chaine(args[1]);
    VarenChar* fichier = hote::chaine(args[2]);
    VarenChar* resultat = nullptr;
    exp(&resultat, code, sousParam, fichier);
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
    const int n = lignesDuFichier(args[2]);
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
