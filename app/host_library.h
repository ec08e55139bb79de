#pragma once
// What the varen commands share as hosts of libExportVAREN: loading it with dlopen, and
// the host's reference-counted UTF-16 strings handed over and taken back.
#include "export/include/ExportVAREN.h"

#include <QString>
#include <QTextStream>
#include <cstdint>

namespace hote {

// The library loaded from `library`, or (when empty) the file `fichier` from the build's
// plug-in folder when varen runs from the build tree, otherwise from the library folder of
// its installation prefix; then next to the executable. Null after writing why on err,
// prefixed by `commande`.
void* chargeBibliotheque(const QString& library, const char* commande, QTextStream& err,
                         const char* fichier = "libExportVAREN.so");

// A string as the host hands it over: reference count 1, length, characters, null.
VarenChar* chaine(const QString& s);
// Drops the host's reference; the block goes with the last one.
void libere(VarenChar* c);
QString texte(const VarenChar* c);

// A whole number that fits the host's 32-bit integers.
bool entier32(const QString& texte, std::int32_t& valeur);

}  // namespace hote
