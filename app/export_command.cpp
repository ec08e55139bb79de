#include "app/export_command.h"

#include "export/include/ExportVAREN.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

using FnExp = VarenChar** (*)(VarenChar**, const VarenChar*, const VarenChar*, const VarenChar*);
using FnFinalize = void (*)();

// A string as the host hands it over: reference count, length, characters, null.
VarenChar* chaineHote(const QString& s)
{
    if (s.isEmpty())
        return nullptr;
    char* bloc = static_cast<char*>(std::malloc(8 + (size_t(s.size()) + 1) * sizeof(VarenChar)));
    if (!bloc)
        return nullptr;
    const std::int32_t entete[2] = {1, std::int32_t(s.size())};
    std::memcpy(bloc, entete, sizeof entete);
    auto* c = reinterpret_cast<VarenChar*>(bloc + 8);
    std::memcpy(c, s.utf16(), size_t(s.size()) * sizeof(VarenChar));
    c[s.size()] = 0;
    return c;
}

std::int32_t entete(const VarenChar* c, int index)
{
    std::int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(c) - 8 + 4 * index, sizeof v);
    return v;
}

// Drops the host's reference; the block goes with the last one.
void libereHote(VarenChar* c)
{
    if (!c)
        return;
    std::int32_t n = entete(c, 0);
    if (n < 0)
        return;
    --n;
    std::memcpy(reinterpret_cast<char*>(c) - 8, &n, sizeof n);
    if (n == 0)
        std::free(reinterpret_cast<char*>(c) - 8);
}

QString texteHote(const VarenChar* c)
{
    return c ? QString::fromUtf16(c, entete(c, 1)) : QString();
}

QStringList candidats()
{
    QStringList l;
#ifdef VAREN_PLUGIN_DIR
    l << QStringLiteral(VAREN_PLUGIN_DIR "/libExportVAREN.so");
#endif
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!exe.isEmpty())
        l << QFileInfo(exe).absolutePath() + QStringLiteral("/libExportVAREN.so");
    return l;
}

// Lines of the written file, each ended by CR LF.
int lignesDuFichier(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(f.readAll().count("\r\n"));
}

}  // namespace

int runExportCommand(const QStringList& args, QTextStream& out, QTextStream& err, const QString& library)
{
    if (args.size() != 3) {
        err << "usage: varen export CODE SUBPARAMS OUTFILE\n"
               "  SUBPARAMS: key/value separator, item separator, then items, for example\n"
               "  \"=;DATEDEB=01/01/2023;DATEFIN=31/01/2023;ENTETE=O\"\n";
        err.flush();
        return 2;
    }
    const QStringList chemins = library.isEmpty() ? candidats() : QStringList{library};
    void* bibliotheque = nullptr;
    QString erreurs;
    for (const QString& chemin : chemins) {
        if (!QFileInfo::exists(chemin))
            continue;
        bibliotheque = dlopen(QFile::encodeName(chemin).constData(), RTLD_NOW | RTLD_LOCAL);
        if (bibliotheque)
            break;
        erreurs += QString::fromLocal8Bit(dlerror()) + '\n';
    }
    if (!bibliotheque) {
        err << "varen export: libExportVAREN cannot be loaded (" << chemins.join(", ") << ")\n" << erreurs;
        err.flush();
        return 2;
    }
    auto exp = reinterpret_cast<FnExp>(dlsym(bibliotheque, "ExportVAREN_Exp"));
    auto finalize = reinterpret_cast<FnFinalize>(dlsym(bibliotheque, "FinalizeDws"));
    if (!exp || !finalize) {
        err << "varen export: the library lacks ExportVAREN_Exp or FinalizeDws\n";
        err.flush();
        return 2;
    }
    VarenChar* code = chaineHote(args[0]);
    VarenChar* sousParam = chaineHote(args[1]);
    VarenChar* fichier = chaineHote(args[2]);
    VarenChar* resultat = nullptr;
    exp(&resultat, code, sousParam, fichier);
    const QString texte = texteHote(resultat);
    for (VarenChar* c : {code, sousParam, fichier, resultat})
        libereHote(c);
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
