#include "export/ExpE_Masque.h"

#include "platform/regional/date_text.h"
#include "platform/regional/date_time.h"
#include "platform/regional/format_date_time.h"
#include "platform/regional/format_float.h"
#include "platform/regional/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace varen {

namespace {
QString cadre(const QString& v, int L, QChar remplissage, bool devant)
{
    if (L <= 0)
        return {};
    if (v.size() >= L)
        return v.left(L);
    // One allocation: the padding and the value written in place.
    QString r(L, Qt::Uninitialized);
    QChar* o = r.data();
    const qsizetype n = L - v.size();
    if (devant) {
        std::fill_n(o, n, remplissage);
        std::copy(v.cbegin(), v.cend(), o + n);
    } else {
        std::copy(v.cbegin(), v.cend(), o);
        std::fill_n(o + v.size(), n, remplissage);
    }
    return r;
}

// Two (or four) digits of n into out, from the left.
void chiffres(QChar* out, int n, int combien)
{
    for (int i = combien - 1; i >= 0; --i) {
        out[i] = QLatin1Char(char('0' + n % 10));
        n /= 10;
    }
}

// Two two-digit numbers and a third of the given width, separated: the fixed layout of
// "dd/mm/yyyy" and "hh:nn:ss".
QString troisNombres(int a, int b, int c, int largeurC, QChar sep)
{
    QString out(6 + largeurC, Qt::Uninitialized);
    QChar* o = out.data();
    chiffres(o, a, 2);
    o[2] = sep;
    chiffres(o + 3, b, 2);
    o[5] = sep;
    chiffres(o + 6, c, largeurC);
    return out;
}

}  // namespace

QString masqueMotCle(const QString& masque, int L, const QString& valeur)
{
    return MasqueLigne::appliqueMot(MasqueLigne::genreDuMot(masque), L, valeur);
}

QString appliqueMasqueLigne(QChar Ft, const QString& Ms, int Lg, const QString& valeur)
{
    return MasqueLigne(Ft, Ms, Lg).applique(valeur);
}

MasqueLigne::MasqueLigne(QChar Ft, const QString& Ms, int Lg) : Ms_(Ms), Lg_(Lg)
{
    if (Ms.isEmpty() || Lg <= 0)
        genre_ = Genre::Rien;
    else if (Ft == u'F')
        genre_ = Genre::Flottant;
    else
        genre_ = genreDuMot(Ms);
}

MasqueLigne::Genre MasqueLigne::genreDuMot(const QString& Ms)
{
    if (Ms == QLatin1String("cadre") || Ms == QLatin1String("cadreAGauche"))
        return Genre::Gauche;
    if (Ms == QLatin1String("cadreADroite"))
        return Genre::Droite;
    if (Ms == QLatin1String("cadreAvecZeros"))
        return Genre::Zeros;
    if (Ms == QLatin1String("cadreAvecX"))
        return Genre::X;
    if (Ms == QLatin1String("hh:mm"))
        return Genre::HeureMinute;
    if (Ms == QLatin1String("dd/mm/yyyy"))
        return Genre::Date;
    return Genre::Rien;  // any other text leaves the value as it is
}

QString MasqueLigne::appliqueMot(Genre genre, int L, const QString& valeur)
{
    switch (genre) {
        case Genre::Gauche:
            return cadre(valeur, L, u' ', false);
        case Genre::Droite:
            return cadre(valeur, L, u' ', true);
        case Genre::Zeros:
            return cadre(valeur, L, u'0', true);
        case Genre::X:
            return cadre(valeur, L, u'x', false);
        case Genre::HeureMinute: {
            platform::DateTime dt = 0;
            if (!platform::tryStrToDateTime(valeur, dt))
                return {};
            return platform::formatDateTime(QStringLiteral("hh:nn"), dt);
        }
        case Genre::Date:
            return texteDate(platform::strToDateTime(valeur));
        case Genre::Rien:
        case Genre::Flottant:
            break;
    }
    return valeur;
}

QString MasqueLigne::applique(const QString& valeur) const
{
    if (genre_ == Genre::Flottant)
        return platform::formatFloat(Ms_, platform::strToFloat(valeur));
    return appliqueMot(genre_, Lg_, valeur);
}

QString texteFlottant(double v)
{
    // The shortest digits that read back as v: when there are 15 or fewer, they are the
    // digits floatToStr keeps (v lies within half a unit in its last binary place of
    // them, 2^-53 of v, far inside the rounding to 15 digits), so only its layout remains
    // to be done.
    if (!std::isnormal(v))  // zero, subnormal (fewer significant bits), infinite, NaN
        return platform::floatToStr(v);
    char texte[48];
    char* const fin = std::to_chars(texte, texte + sizeof texte - 1, std::fabs(v), std::chars_format::scientific).ptr;
    *fin = '\0';  // for atoi below
    char chiffres[24];
    int n = 0;
    const char* p = texte;
    for (; p < fin && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (n == 16)
            return platform::floatToStr(v);
        chiffres[n++] = *p;
    }
    if (n > 15 || p == fin)
        return platform::floatToStr(v);
    while (n > 1 && chiffres[n - 1] == '0')
        --n;
    const int exposant = std::atoi(p + 1) + 1;  // digits d1 d2 ... times 10^(exposant - 1)
    const QChar sep = platform::formatSettings().decimalSeparator;
    const QLatin1String d(chiffres, n);
    QString out;
    out.reserve(n + 24);
    if (v < 0)
        out += QLatin1Char('-');
    if (exposant > 15 || exposant < -3) {
        out += QLatin1Char(chiffres[0]);
        if (n > 1) {
            out += sep;
            out += d.sliced(1);
        }
        out += QLatin1Char('E');
        out += QString::number(exposant - 1);
    } else if (exposant <= 0) {
        out += QLatin1Char('0');
        out += sep;
        out += QString(-exposant, QLatin1Char('0'));
        out += d;
    } else {
        out += d.left(exposant);
        if (n < exposant) {
            out += QString(exposant - n, QLatin1Char('0'));
        } else if (n > exposant) {
            out += sep;
            out += d.sliced(exposant);
        }
    }
    return out;
}

QString texteDate(double v)
{
    int annee = 0, mois = 0, jour = 0;
    platform::decodeDate(v, annee, mois, jour);  // 0 outside years 1 to 9999
    if (annee < 0 || annee > 9999 || mois < 0 || mois > 99 || jour < 0 || jour > 99)
        return platform::formatDateTime(QStringLiteral("dd/mm/yyyy"), v);
    return troisNombres(jour, mois, annee, 4, platform::formatSettings().dateSeparator);
}

QString texteHeure(double v)
{
    int heure = 0, minute = 0, seconde = 0, ms = 0;
    platform::decodeTime(v, heure, minute, seconde, ms);
    if (heure < 0 || heure > 99 || minute < 0 || minute > 99 || seconde < 0 || seconde > 99)
        return platform::formatDateTime(QStringLiteral("hh:nn:ss"), v);
    return troisNombres(heure, minute, seconde, 2, platform::formatSettings().timeSeparator);
}

}  // namespace varen
