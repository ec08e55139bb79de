/*
 * Turns the fields of an export row into text. Free functions map a definition line's format
 * letter to a kind, render a value by that kind, and apply the fixed layouts of the detail columns
 * and the classification parts. FormateurValeur caches, for each field index, a Colonne resolved
 * on first sight: either a special column or an ordinary one with its line's kind, mask and detail
 * code. valeur then goes to valeurSpeciale or to valeurRetenue. valeurRetenue remembers the text
 * already produced for each non-text raw value of a column, within a size limit.
 */
#include "export/ExpE_Valeur.h"

#include "export/ExpE_Masque.h"
#include "export/ExpE_Mod.h"
#include "export/ExpE_Requete.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/regional/number_text.h"

#include <cstring>

namespace varen {

namespace {
// The special columns, in the order FormateurValeur::valeur tells them apart.
const QStringList& nomsSpeciaux()
{
    // The position in this list is the case number in valeurSpeciale (0 LISTE_ANTEMORTEM through
    // 11 TIERS_ENGRAISSEMENT), so reordering it changes which branch a column takes.
    static const QStringList noms = {QStringLiteral("LISTE_ANTEMORTEM"),   QStringLiteral("LISTE_INCIDENT"),
                                     QStringLiteral("LISTE_LESION"),       QStringLiteral("DSD"),
                                     QStringLiteral("CHAMP_VIDE"),         QStringLiteral("CHAMP_FIXE"),
                                     QStringLiteral("CLASSEMENT_FORMATE"), QStringLiteral("COULEUR"),
                                     QStringLiteral("CONFORMATION"),       QStringLiteral("TIERS_CONFORMATION"),
                                     QStringLiteral("ENGRAISSEMENT"),      QStringLiteral("TIERS_ENGRAISSEMENT")};
    return noms;
}
}  // namespace

bool estColonneSpeciale(const QString& nom)
{
    return nomsSpeciaux().contains(nom);
}

GenreFormat genreFormat(const QString& lettre)
{
    using G = GenreFormat;
    // Only the exact single letters match; an empty or longer format letter gives Autre.
    return lettre == QLatin1String("D")   ? G::Date
           : lettre == QLatin1String("?") ? G::Heure
           : lettre == QLatin1String("F") ? G::Flottant
           : lettre == QLatin1String("N") ? G::Entier
           : lettre == QLatin1String("M") ? G::Brut
                                          : G::Autre;
}

QString valeurSelonFormat(const QString& lettre, const db::Field& f, bool& masque)
{
    return valeurSelonGenre(genreFormat(lettre), f, masque);
}

namespace {
// A text column left empty (or blank, as a CHAR column pads it) holds no date and no
// number: it reads as a missing value does, the zero date or 0, instead of ending the run.
bool texteVide(const db::Value& v)
{
    // Null, numeric and date values are never "empty text"; an empty string passes the loop and
    // counts as empty.
    if (v.kind() != db::Value::Kind::Text && v.kind() != db::Value::Kind::Bytes)
        return false;
    const QString t = v.toString();
    for (QChar c : t)
        if (c != u' ')
            return false;
    return true;
}
}  // namespace

QString valeurSelonGenre(GenreFormat genre, const db::Field& f, bool& masque)
{
    return valeurSelonGenre(genre, f.value(), masque);
}

QString valeurSelonGenre(GenreFormat genre, const db::Value& v, bool& masque)
{
    // The caller may mask only Heure, Flottant, Entier and Autre results; Date and Brut text is
    // final.
    masque = genre != GenreFormat::Date && genre != GenreFormat::Brut;
    switch (genre) {
        case GenreFormat::Date: {
            const QString d = texteDate(texteVide(v) ? 0.0 : v.toDateTime());
            // A date that renders as 30/12/1899 is written as 00/00/0000, so it does not show as a
            // real day.
            return d == QLatin1String("30/12/1899") ? QStringLiteral("00/00/0000") : d;
        }
        case GenreFormat::Heure:
            return texteHeure(texteVide(v) ? 0.0 : v.toDateTime());
        case GenreFormat::Flottant:
            return texteFlottant(texteVide(v) ? 0.0 : v.toFloat());
        case GenreFormat::Entier:
            return platform::intToStr(texteVide(v) ? 0 : v.toInteger());
        case GenreFormat::Brut:
        case GenreFormat::Autre:
            break;
    }
    // Brut and Autre give the stored text unchanged.
    return v.toString();
}

void ValeurClassement(const QString& colonne, QString& valeur, const PartiesClassement& p)
{
    // Any other column name leaves valeur as it was.
    if (colonne == QLatin1String("CLASSEMENT_FORMATE"))
        valeur = p.FormatClass;
    else if (colonne == QLatin1String("COULEUR"))
        valeur = p.Couleur;
    else if (colonne == QLatin1String("CONFORMATION"))
        valeur = p.Conformation;
    else if (colonne == QLatin1String("T_CONFORMATION"))
        valeur = p.T_Conformation;
    else if (colonne == QLatin1String("ENGRAISSEMENT"))
        valeur = p.Gras;
    else if (colonne == QLatin1String("T_ENGRAISSEMENT"))
        valeur = p.T_Gras;
}

namespace {
bool litVrai(const db::Value& v)
{
    if (v.isNull())
        return false;
    if (v.kind() == db::Value::Kind::Text || v.kind() == db::Value::Kind::Bytes) {
        const QString t = v.toString();
        // Text counts as true when it starts with T, t, Y or y ("Yes" true, "N" false); a number
        // counts as true when it is nonzero.
        return !t.isEmpty() && QStringLiteral("TtYy").contains(t[0]);
    }
    return v.toFloat() != 0;
}
QString aGauche(const QString& s, int n)
{
    // Cuts or pads on the right to exactly n characters: aGauche("AB", 5) is "AB" followed by
    // three spaces.
    return s.size() >= n ? s.left(n) : s + QString(n - s.size(), u' ');
}

// The columns FormatDetail changes, by their name: 1 to 4, 0 for the others.
int colonneDetail(const QString& colonne)
{
    if (colonne == QLatin1String("CONSIGNE"))
        return 1;
    if (colonne == QLatin1String("MRS"))
        return 2;
    if (colonne == QLatin1String("CLASSEMENT"))
        return 3;
    if (colonne == QLatin1String("DATE_SORTIE"))
        return 4;
    return 0;
}

QString formatDetail(int detail, const db::Value& v, const QString& valeur, bool Clasteng)
{
    switch (detail) {
        case 1:
            // CONSIGNE becomes "C" when true, otherwise one space.
            return litVrai(v) ? QStringLiteral("C") : QStringLiteral(" ");
        case 2:
            return v.toString() == QLatin1String("O") ? QStringLiteral("O") : QStringLiteral("N");
        case 3: {
            QString c = v.toString().trimmed();
            // Without Clasteng, a four-character class ending in +, - or = loses that sign: "U23+"
            // becomes "U23", then padded to 5.
            if (!Clasteng && c.size() == 4 && QStringLiteral("+-=").contains(c[3]))
                c = c.left(3);
            return aGauche(c, 5);
        }
        case 4:
            // A missing or empty exit date becomes 10 spaces, keeping the field's width.
            if (v.isNull() || v.toString().isEmpty())
                return QString(10, u' ');
            return aGauche(texteDate(v.toDateTime()), 10);
        default:
            return valeur;
    }
}
}  // namespace

QString FormatDetail(const db::Field& f, const QString& valeur, bool Clasteng)
{
    return FormatDetail(f.originName(), f.value(), valeur, Clasteng);
}

QString FormatDetail(const QString& colonne, const db::Value& v, const QString& valeur, bool Clasteng)
{
    return formatDetail(colonneDetail(colonne), v, valeur, Clasteng);
}

// Only the definitions named DETAIL and DETAIL_COM get the detail layouts; every other definition
// leaves detail at 0.
FormateurValeur::FormateurValeur(exportation::TDM& dm, const ExpDefinition& definition, QString separateur)
    : dm_(dm),
      def_(definition),
      nomFic_(definition.nomFic),
      sep_(std::move(separateur)),
      detail_(nomFic_ == QLatin1String("DETAIL") || nomFic_ == QLatin1String("DETAIL_COM"))
{
}

QString FormateurValeur::AppliqueMasque(const QString& table, const QString& champ, const QString& valeur)
{
    // A column with no line, or whose line has no format, keeps its value; only the format's first
    // letter is used.
    const ExpLigne* l = def_.parChamp(table, champ);
    if (!l || l->format.isEmpty())
        return valeur;
    return appliqueMasqueLigne(l->format[0], l->masque, l->longueur, valeur);
}

const QString& FormateurValeur::expression(int colonne) const
{
    static const QString aucune;
    const int n = colonne - kColonnesCle;
    if (n < 0 || n >= int(def_.exportees.size()))
        return aucune;
    return def_.lignes[size_t(def_.exportees[size_t(n)])].expression;
}

FormateurValeur::Colonne& FormateurValeur::colonne(db::Field& f)
{
    // The cache is indexed by field position, so it assumes that each index keeps the same column
    // on every call.
    if (int(colonnes_.size()) <= f.index())
        colonnes_.resize(size_t(f.index()) + 1);
    Colonne* c = &colonnes_[size_t(f.index())];
    if (c->connue)
        return *c;
    *c = Colonne{};
    // The alias as the server gave it: a second CHAMP_FIXE or list column, which the
    // dataset renames CHAMP_FIXE_1, is still that special column.
    c->speciale = int(nomsSpeciaux().indexOf(f.aliasName()));
    if (c->speciale < 0) {
        // An ordinary column finds its line through its origin's table and field; with no line it
        // gets kind Autre and no mask.
        exportation::TDM::decoupe(f.origin(), c->table, c->champ);
        const ExpLigne* l = def_.parChamp(c->table, c->champ);
        c->genre = genreFormat(l ? l->format : QString());
        c->aMasque = l && !l->format.isEmpty();
        static const QStringList parties = {QStringLiteral("CLASSEMENT_FORMATE"), QStringLiteral("COULEUR"),
                                            QStringLiteral("CONFORMATION"),       QStringLiteral("T_CONFORMATION"),
                                            QStringLiteral("ENGRAISSEMENT"),      QStringLiteral("T_ENGRAISSEMENT")};
        // Classification parts are only recognised on PESEE columns whose format gives kind Autre.
        c->partieClassement =
            c->genre == GenreFormat::Autre && c->table == QLatin1String("PESEE") && parties.contains(c->champ);
        if (c->aMasque)
            c->masque = MasqueLigne(l->format[0], l->masque, l->longueur);
        c->detail = detail_ ? colonneDetail(f.originName()) : 0;
        // A classification part's text depends on p, not on the raw value alone, so it is never
        // memoised.
        c->textesPossibles = !c->partieClassement;
    }
    c->connue = true;
    return *c;
}

QString FormateurValeur::valeur(db::Field& f, const PartiesClassement& p, bool& speciale)
{
    Colonne& c = colonne(f);
    speciale = c.speciale >= 0;
    return speciale ? valeurSpeciale(c.speciale, f, p) : valeurRetenue(c, f, p);
}

QString FormateurValeur::valeurSpeciale(int speciale, db::Field& f, const PartiesClassement& p)
{
    QString codes, libelles;
    switch (speciale) {
        case 0:
            // The list columns join their codes and labels with the formatter's separator.
            dm_.RechAnte(f.dataSet(), codes, libelles);
            return codes + sep_ + libelles;
        case 1:
            dm_.RechIncident(f.dataSet(), codes, libelles);
            return codes + sep_ + libelles;
        case 2:
            dm_.RechLesion(f.dataSet(), codes, libelles);
            return codes + sep_ + libelles;
        case 3:
            dm_.RechDsd(f.dataSet(), codes);
            return codes;
        case 5:
            // CHAMP_FIXE returns the column's own text as the statement gave it.
            return f.asString();
        case 6:
            return p.FormatClass;
        case 7:
            return p.Couleur;
        case 8:
            return p.Conformation;
        case 9:
            return p.T_Conformation;
        case 10:
            return p.Gras;
        case 11:
            return p.T_Gras;
        case 4:  // CHAMP_VIDE
        default:
            return {};
    }
}

QString FormateurValeur::valeurRetenue(Colonne& c, db::Field& f, const PartiesClassement& p)
{
    const db::Value& brute = f.value();
    const auto genre = brute.kind();
    // Text values are never memoised and always go straight to formatting.
    if (!c.textesPossibles || genre == db::Value::Kind::Text || genre == db::Value::Kind::Bytes)
        return valeurOrdinaire(c, f, p);
    // The key is the value's kind plus its raw 64 bits (the integer, the double's bits, or the
    // date's days). A value of any other kind keys as 0, so such values share one entry per kind.
    std::uint64_t bits = 0;
    if (const std::int64_t* n = brute.integer())
        bits = std::uint64_t(*n);
    else if (const double* d = brute.floating())
        std::memcpy(&bits, d, sizeof bits);
    else if (const db::DateTime* t = brute.dateTime())
        std::memcpy(&bits, &t->days, sizeof bits);
    const std::pair<int, std::uint64_t> cle{int(genre), bits};
    if (const auto it = c.textes.constFind(cle); it != c.textes.cend()) {
        ++c.textesRetrouves;
        return *it;
    }
    QString v = valeurOrdinaire(c, f, p);
    // At most 8192 texts are kept. Once the cache is full, fewer than twice that many hits drops
    // it and stops caching for this column; otherwise it is kept and new values are simply
    // computed.
    if (c.textes.size() < 8192) {
        c.textes.insert(cle, v);
    } else if (c.textesRetrouves < 2 * c.textes.size()) {
        // Values that seldom come back (times of day, numbers): not worth their memory.
        c.textes = {};
        c.textesPossibles = false;
    }
    return v;
}

QString FormateurValeur::valeurOrdinaire(Colonne& c, db::Field& f, const PartiesClassement& p)
{
    bool masque = false;
    QString v = valeurSelonGenre(c.genre, f, masque);
    // The order matters: the kind's rendering comes first, then the classification part replaces
    // it, then the mask (only where the kind allows it), and the detail layout goes last,
    // overriding the rest.
    if (c.partieClassement)
        ValeurClassement(c.champ, v, p);
    if (masque && c.aMasque)
        v = c.masque.applique(v);
    if (c.detail)
        v = formatDetail(c.detail, f.value(), v, dm_.Clasteng);
    return v;
}

}  // namespace varen
