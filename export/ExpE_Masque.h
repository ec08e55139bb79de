#pragma once
// The masks of a definition line (EXPD_MASQUE with the width EXPD_LONGUEUR): padding
// keywords, date and time patterns, and floating-point patterns for "F" lines.
#include <QChar>
#include <QString>

namespace varen {

// Applies a mask keyword to a value: cadre, cadreAGauche, cadreADroite, cadreAvecZeros,
// cadreAvecX (padding to L, and cut to L), hh:mm, dd/mm/yyyy. Any other text (partie
// included) leaves the value unchanged. dd/mm/yyyy raises EConvertError on a value that
// is not a date.
QString masqueMotCle(const QString& masque, int L, const QString& valeur);

// What AppliqueMasque does once the definition line is known: Ft its format letter,
// Ms its trimmed mask, Lg its width. Nothing when the mask is empty or the width is 0 or
// less; an "F" line reads the value as a number (EConvertError otherwise) and writes it
// through the floating-point pattern Ms.
QString appliqueMasqueLigne(QChar Ft, const QString& Ms, int Lg, const QString& valeur);

// The mask of one definition line, told apart once for a run that applies it to every
// row: applique(v) is appliqueMasqueLigne(Ft, Ms, Lg, v).
class MasqueLigne {
public:
    MasqueLigne() = default;
    MasqueLigne(QChar Ft, const QString& Ms, int Lg);
    QString applique(const QString& valeur) const;

    // The keyword masks (the cadre family, hh:mm, dd/mm/yyyy) on a width; any other text
    // is none and leaves the value as it is.
    enum class Genre { Rien, Flottant, Gauche, Droite, Zeros, X, HeureMinute, Date };
    static Genre genreDuMot(const QString& Ms);
    static QString appliqueMot(Genre genre, int L, const QString& valeur);

private:
    Genre genre_ = Genre::Rien;
    QString Ms_;
    int Lg_ = 0;
};

// The texts of platform::floatToStr(v), formatDateTime("dd/mm/yyyy", v) and
// formatDateTime("hh:nn:ss", v) in the settings in force, made without the general
// machinery: an export writes one for most of its values.
QString texteFlottant(double v);
QString texteDate(double v);
QString texteHeure(double v);

}  // namespace varen
