/*
 * Finds and loads the export library with dlopen, and passes strings across in its counted layout.
 * In that layout, an 8-byte header of two int32 values (count, then length in characters) comes
 * before the UTF-16 characters, and callers hold a pointer just past the header. chaine builds
 * such a block with count 1, texte reads the stored length, and libere decrements the count and
 * frees the block at zero. entier32 parses text into a 32-bit integer.
 */
#include "app/host_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits>

namespace hote {
namespace {

std::int32_t entete(const VarenChar* c, int index)
{
    std::int32_t v;
    // Index 0 reads the count and index 1 the length; memcpy avoids assuming the header is
    // aligned.
    std::memcpy(&v, reinterpret_cast<const char*>(c) - 8 + 4 * index, sizeof v);
    return v;
}

// Run from the build tree, varen takes the library built beside it; anywhere else (an
// installed varen) never the build tree's, which may be stale or gone, but the library
// folder of its own installation prefix, found from where the program is.
QStringList candidats(const QString& fichier)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // When the program path cannot be resolved, the folder is empty and every candidate below is
    // skipped, so the list comes back empty and loading reports failure.
    const QString dossier = exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
    QStringList l;
#ifdef VAREN_BUILD_APP_DIR
    [[maybe_unused]] const bool arbreDeConstruction =
        !dossier.isEmpty() && dossier == QFileInfo(QStringLiteral(VAREN_BUILD_APP_DIR)).canonicalFilePath();
#else
    [[maybe_unused]] const bool arbreDeConstruction = false;
#endif
#if defined(VAREN_PLUGIN_DIR) && defined(VAREN_HALVANE_DIR)
    // Each library is built in the folder of its own code.
    if (arbreDeConstruction)
        l << (fichier.contains(QLatin1String("Halvane")) ? QStringLiteral(VAREN_HALVANE_DIR "/")
                                                         : QStringLiteral(VAREN_PLUGIN_DIR "/"))
                 + fichier;
#endif
#ifdef VAREN_INSTALLED_PLUGIN_DIR
    if (!arbreDeConstruction && !dossier.isEmpty())
        l << QDir::cleanPath(dossier + QStringLiteral("/" VAREN_INSTALLED_PLUGIN_DIR "/") + fichier);
#endif
    if (!dossier.isEmpty())
        l << dossier + u'/' + fichier;
    // When two candidates give the same path, removeDuplicates keeps only the first.
    l.removeDuplicates();
    return l;
}

}  // namespace

void* chargeBibliotheque(const QString& library, const char* commande, QTextStream& err, const char* fichier)
{
    const QString nom = QString::fromLatin1(fichier);
    const QStringList chemins = library.isEmpty() ? candidats(nom) : QStringList{library};
    QString erreurs;
    for (const QString& chemin : chemins) {
        // Missing paths are skipped silently; only a failed dlopen adds a message.
        if (!QFileInfo::exists(chemin))
            continue;
        // RTLD_NOW resolves every symbol now, so an unresolved one fails here rather than at a
        // call; RTLD_LOCAL keeps the library's symbols out of the global scope.
        if (void* b = dlopen(QFile::encodeName(chemin).constData(), RTLD_NOW | RTLD_LOCAL))
            return b;
        erreurs += QString::fromLocal8Bit(dlerror()) + '\n';
    }
    err << commande << ": " << nom.chopped(3) << " cannot be loaded (" << chemins.join(", ") << ")\n" << erreurs;
    err.flush();
    return nullptr;
}

VarenChar* chaine(const QString& s)
{
    // An empty string becomes null, and texte turns null back into an empty QString.
    if (s.isEmpty())
        return nullptr;
    // A 3-character string takes 8 header bytes plus 4 characters, one of them the terminator.
    char* bloc = static_cast<char*>(std::malloc(8 + (size_t(s.size()) + 1) * sizeof(VarenChar)));
    if (!bloc)
        return nullptr;
    const std::int32_t e[2] = {1, std::int32_t(s.size())};
    std::memcpy(bloc, e, sizeof e);
    auto* c = reinterpret_cast<VarenChar*>(bloc + 8);
    std::memcpy(c, s.utf16(), size_t(s.size()) * sizeof(VarenChar));
    c[s.size()] = 0;
    return c;
}

void libere(VarenChar* c)
{
    if (!c)
        return;
    std::int32_t n = entete(c, 0);
    // A negative count is never decremented and the block is never freed.
    if (n < 0)
        return;
    --n;
    std::memcpy(reinterpret_cast<char*>(c) - 8, &n, sizeof n);
    if (n == 0)
        std::free(reinterpret_cast<char*>(c) - 8);
}

QString texte(const VarenChar* c)
{
    return c ? QString::fromUtf16(c, entete(c, 1)) : QString();
}

bool entier32(const QString& texte, std::int32_t& valeur)
{
    bool ok = false;
    const qlonglong v = texte.toLongLong(&ok);
    // "2147483648" is rejected rather than wrapped, and on any failure valeur keeps its old value.
    if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
    valeur = std::int32_t(v);
    return true;
}

}  // namespace hote
