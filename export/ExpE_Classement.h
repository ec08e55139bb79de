#pragma once
// The carcass classification of a weighing (PESEE.CLASSEMENT) split into its parts:
// category, colour, conformation and its sign, fat class and its sign.
#include <QString>

namespace varen {

struct PartiesClassement {
    QString FormatClass, Couleur, Conformation, T_Conformation, Gras, T_Gras;
};

// Parses s into p. The parse stops at the first failed check and leaves p as it is at
// that moment (the six parts are cleared first).
void analyseClassement(const QString& s, bool Typef, PartiesClassement& p);

}  // namespace varen
