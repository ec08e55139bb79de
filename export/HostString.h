#pragma once
// The host's reference-counted UTF-16 strings (layout in include/ExportVAREN.h): a
// pointer to the first character, the length and the reference count before it.
#include <QString>

namespace varen::hote {

// A new string with one reference; null for the empty text.
char16_t* nouvelle(const QString& texte);
// Takes one reference off; frees the block when it was the last. Constants (negative
// count) and null are left alone.
void libere(char16_t* chaine);
void ajouteReference(const char16_t* chaine);
// The text of a host string; empty for null.
QString lire(const char16_t* chaine);
// What a result slot receives: the old reference released, the new string stored.
void affecte(char16_t** slot, const QString& texte);

// The library's own reference to a string argument for the duration of a call.
class ReferenceArgument {
public:
    explicit ReferenceArgument(const char16_t* chaine);
    ~ReferenceArgument();
    ReferenceArgument(const ReferenceArgument&) = delete;
    ReferenceArgument& operator=(const ReferenceArgument&) = delete;
    QString texte() const { return lire(chaine_); }

private:
    char16_t* chaine_;
};

}  // namespace varen::hote
