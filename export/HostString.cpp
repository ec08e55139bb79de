/*
 * Builds, reads and releases the host's counted UTF-16 strings. affecte swaps a result slot's
 * string and drops the old one, and ReferenceArgument pairs ajouteReference with libere for a
 * call.
 */
#include "export/HostString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace varen::hote {

namespace {

// Eight bytes: the 32-bit reference count, then the 32-bit length, just before the first
// character.
constexpr std::size_t kEntete = 2 * sizeof(std::int32_t);

std::int32_t* compte(const char16_t* chaine)
{
    return reinterpret_cast<std::int32_t*>(const_cast<char*>(reinterpret_cast<const char*>(chaine)) - kEntete);
}
std::int32_t longueur(const char16_t* chaine)
{
    std::int32_t n;
    // memcpy rather than a cast keeps the read free of alignment and aliasing assumptions.
    std::memcpy(&n, reinterpret_cast<const char*>(chaine) - sizeof(std::int32_t), sizeof n);
    return n;
}

}  // namespace

char16_t* nouvelle(const QString& texte)
{
    if (texte.isEmpty())
        return nullptr;
    const std::size_t n = std::size_t(texte.size());
    // One block holds header, text and terminator: for "ab", 8 + 3 × 2 = 14 bytes.
    char* bloc = static_cast<char*>(std::malloc(kEntete + (n + 1) * sizeof(char16_t)));
    if (!bloc)
        throw std::bad_alloc();
    const std::int32_t entete[2] = {1, std::int32_t(n)};
    std::memcpy(bloc, entete, kEntete);
    char16_t* chaine = reinterpret_cast<char16_t*>(bloc + kEntete);
    std::memcpy(chaine, texte.utf16(), n * sizeof(char16_t));
    chaine[n] = u'\0';
    return chaine;
}

void libere(char16_t* chaine)
{
    if (!chaine)
        return;
    std::int32_t* c = compte(chaine);
    // A negative count marks a constant, never decremented or freed.
    if (*c < 0)
        return;
    if (--*c == 0)
        std::free(c);
}

void ajouteReference(const char16_t* chaine)
{
    if (chaine && *compte(chaine) >= 0)
        ++*compte(chaine);
}

QString lire(const char16_t* chaine)
{
    if (!chaine)
        return {};
    return QString::fromUtf16(chaine, longueur(chaine));
}

void affecte(char16_t** slot, const QString& texte)
{
    if (!slot)
        return;
    // The new string is made before the old one is released, so a failed allocation leaves the
    // slot untouched.
    char16_t* nouveau = nouvelle(texte);
    char16_t* ancien = *slot;
    *slot = nouveau;
    libere(ancien);
}

ReferenceArgument::ReferenceArgument(const char16_t* chaine) : chaine_(const_cast<char16_t*>(chaine))
{
    ajouteReference(chaine_);
}

ReferenceArgument::~ReferenceArgument()
{
    libere(chaine_);
}

}  // namespace varen::hote
