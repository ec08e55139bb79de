/*
 * Splits a carcass classification into category, colour, conformation, fat class and the signs
 * after them. Small predicates classify single characters, formeValide checks the shape of what
 * follows the category and colour, and analyseClassement builds the parts from it.
 */
#include "export/ExpE_Classement.h"

namespace varen {

namespace {
bool estConformation(QChar c)
{
    return QStringLiteral("EUROP").contains(c);
}
bool estSigne(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-';
}
bool estGras(QChar c)
{
    return c >= u'1' && c <= u'5';
}
bool estChiffre(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Whether what follows the category and the colour reads as a conformation then a fat
// class with their signs: nothing else, no letter last, no character twice in a row, no
// two digits in a row.
bool formeValide(const QString& s)
{
    for (QChar c : s)
        if (!estConformation(c) && !(c >= u'0' && c <= u'5') && !estSigne(c))
            return false;
    if (s.size() < 2 || !estConformation(s[0]) || !((s[1] >= u'0' && s[1] <= u'5') || estSigne(s[1]))
        || s.back().isLetter())
        return false;
    for (int i = 1; i < s.size(); ++i)
        if (s[i] == s[i - 1] || (estChiffre(s[i]) && estChiffre(s[i - 1])))
            return false;
    return true;
}
}  // namespace

void analyseClassement(const QString& brut, bool Typef, PartiesClassement& p)
{
    p = PartiesClassement{};
    QString categorie;
    if (brut.isEmpty())
        return;
    QString s = brut.toUpper();
    if (s.size() > 5)
        return;

    const QChar c0 = s[0];
    // E is also a conformation letter, so it counts as the category only when a conformation
    // letter follows: "EU3" gives category E, while "E3" keeps E as the conformation.
    if (QStringLiteral("ABCDVZ").contains(c0) || (c0 == u'E' && s.size() > 1 && estConformation(s[1]))) {
        categorie = c0;
        s.remove(0, 1);
    }
    if (s.isEmpty())
        return;

    if (estChiffre(s[0])) {
        p.Couleur = s[0];
        // A colour above 4 stops the parse with only Couleur set.
        if (s[0] > u'4')
            return;
        s.remove(0, 1);
    }
    // A colour goes only with no category or with category Z or V.
    if (!p.Couleur.isEmpty() && !categorie.isEmpty() && categorie != u'Z' && categorie != u'V')
        return;

    if (!formeValide(s))
        return;

    // A sign seen before the fat class goes into Conformation, and a sign seen after it goes into
    // Gras. For "AU+3-" this gives Conformation "U+" and Gras "3-", then the signs "+" and "-",
    // and FormatClass "AU+3-".
    for (QChar c : s) {
        if (p.Conformation.isEmpty() && estConformation(c))
            p.Conformation += c;
        if (p.Gras.isEmpty() && estSigne(c))
            p.Conformation += c;
        if (p.Gras.isEmpty() && estGras(c))
            p.Gras += c;
        else if (!p.Gras.isEmpty() && estSigne(c))
            p.Gras += c;
    }
    if (p.Conformation.size() > 1)
        p.T_Conformation = p.Conformation[1];
    if (p.Gras.size() > 1)
        p.T_Gras = p.Gras[1];
    p.Conformation = p.Conformation.left(1);
    p.Gras = p.Gras.left(1);

    if (p.T_Conformation.isEmpty() && Typef)
        p.T_Conformation = QStringLiteral("=");
    // A colour or a missing fat class drops the fat sign.
    if (p.Gras.isEmpty() || !p.Couleur.isEmpty())
        p.T_Gras.clear();
    if (Typef)
        p.FormatClass = categorie + p.Couleur + p.Conformation + p.T_Conformation + p.Gras + p.T_Gras;
}

}  // namespace varen
