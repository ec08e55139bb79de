/*
 * Parses the tab-separated model catalogue into numbered steps. Each line that is not blank or a
 * comment gives a step number, then an operation kind whose entry in kGenres fixes how many
 * columns may follow; trailing columns that are left out are padded empty. Operations are grouped
 * by step number in a std::map, so steps come out in ascending number whatever the text order, and
 * the operations of one step keep their line order. A malformed line raises EConvertError through
 * erreur, naming its 1-based line. catalogueModele parses the compiled-in text once and returns
 * that same vector on every later call.
 */
#include "infrastructure/Gest_CatalogueModele.h"

#include "platform/errors.h"

#include <QStringList>
#include <map>

namespace varen {

namespace {

// One row of the kind table. nom must equal the second column exactly, case included. For example
// "suppression" has 3 fields (fichier, section, champ), so its line holds at most 5 tab-separated
// columns.
struct Genre {
    const char* nom;
    OperationModele::Genre genre;
    int champs;  // fields after the step number and the kind
};

const Genre kGenres[] = {
    {"definition", OperationModele::Genre::Definition, 11},  {"modifChamp", OperationModele::Genre::ModifChamp, 6},
    {"suppression", OperationModele::Genre::Suppression, 3}, {"conversion", OperationModele::Genre::Conversion, 5},
    {"migration", OperationModele::Genre::Migration, 7},     {"vide", OperationModele::Genre::Vide, 0},
};

[[noreturn]] void erreur(int ligne, const QString& message)
{
    throw EConvertError(QStringLiteral("Catalogue du modèle, ligne %1 : %2").arg(ligne).arg(message));
}

// QString::toInt fails on empty text, so a padded, left-out level column of a definition line
// raises here rather than reading as 0.
int entier(int ligne, const QString& texte, const char* quoi)
{
    bool ok = false;
    const int valeur = texte.toInt(&ok);
    if (!ok)
        erreur(ligne, QStringLiteral("%1 invalide '%2'").arg(QString::fromUtf8(quoi), texte));
    return valeur;
}

}  // namespace

std::vector<EtapeModele> lireCatalogueModele(const QString& texte)
{
    std::map<int, EtapeModele> etapes;
    // Splitting on '\n' and then dropping one trailing '\r' lets the catalogue have either LF or
    // CRLF line ends.
    const QStringList lignes = texte.split(QLatin1Char('\n'));
    for (int i = 0; i < lignes.size(); ++i) {
        const int numeroLigne = i + 1;
        QString ligne = lignes[i];
        if (ligne.endsWith(QLatin1Char('\r')))
            ligne.chop(1);
        // A line counts as a comment only when '#' is its first character; an indented "#" line
        // fails as a bad step number.
        if (ligne.trimmed().isEmpty() || ligne.startsWith(QLatin1Char('#')))
            continue;
        QStringList c = ligne.split(QLatin1Char('\t'));
        if (c.size() < 2)
            erreur(numeroLigne, QStringLiteral("étape et opération attendues"));
        const int numero = entier(numeroLigne, c[0], "numéro d'étape");
        if (numero < 1)
            erreur(numeroLigne, QStringLiteral("numéro d'étape invalide '%1'").arg(c[0]));
        const Genre* genre = nullptr;
        // The loop does not stop at a match, but the kind names are distinct, so at most one entry
        // matches.
        for (const Genre& g : kGenres) {
            if (c[1] == QLatin1String(g.nom))
                genre = &g;
        }
        if (!genre)
            erreur(numeroLigne, QStringLiteral("opération inconnue '%1'").arg(c[1]));
        // For example, "vide" allows no columns after the kind, so "4\tvide\tX" is refused with "1
        // champs en trop".
        if (c.size() - 2 > genre->champs)
            erreur(numeroLigne, QStringLiteral("%1 champs en trop").arg(c.size() - 2 - genre->champs));
        // For example, "3\tsuppression\tF\tS" has 4 columns and is padded to 5. c[4] is then empty
        // and is refused by the required-field check below.
        while (c.size() - 2 < genre->champs)
            c << QString();  // trailing empty fields may be left out

        OperationModele op;
        op.genre = genre->genre;
        op.ligne = numeroLigne;
        // Vide has no columns after the kind, so c[2] and c[3] exist only for the other kinds.
        if (op.genre != OperationModele::Genre::Vide) {
            op.fichier = c[2];
            op.section = c[3];
        }
        switch (op.genre) {
            case OperationModele::Genre::Definition:
                op.sectionLib = c[4];
                op.sectionNiveau = entier(numeroLigne, c[5], "niveau de section");
                op.sectionRubrique = c[6];
                op.champ = c[7];
                op.valeur = c[8];
                op.champNiveau = entier(numeroLigne, c[9], "niveau de champ");
                op.valeurPossible = c[10];
                op.valeurDef = c[11];
                op.aide = c[12];
                break;
            case OperationModele::Genre::ModifChamp:
                op.champ = c[4];
                op.colonne = c[5];
                op.valeur = c[6];
                // Only an upper-case "O" or "N" is accepted; an empty, left-out silence column is
                // refused.
                if (c[7] != QLatin1String("O") && c[7] != QLatin1String("N"))
                    erreur(numeroLigne, QStringLiteral("silence attendu O ou N, lu '%1'").arg(c[7]));
                op.silence = c[7] == QLatin1String("O");
                if (op.colonne.isEmpty())
                    erreur(numeroLigne, QStringLiteral("colonne manquante"));
                if (op.fichier.isEmpty())
                    erreur(numeroLigne, QStringLiteral("fichier obligatoire"));
                break;
            case OperationModele::Genre::Suppression:
                op.champ = c[4];
                break;
            case OperationModele::Genre::Conversion:
                op.champ = c[4];
                op.ancienneValeur = c[5];
                op.valeur = c[6];
                break;
            case OperationModele::Genre::Migration:
                op.champ = c[4];
                op.fichierSource = c[5];
                op.sectionSource = c[6];
                op.champSource = c[7];
                op.valeurDef = c[8];
                break;
            case OperationModele::Genre::Vide:
                break;
        }
        // Every kind but modifChamp names one whole key; a partial one would widen a
        // deletion or a conversion to a whole section.
        if (op.genre != OperationModele::Genre::Vide && op.genre != OperationModele::Genre::ModifChamp
            && (op.fichier.isEmpty() || op.section.isEmpty() || op.champ.isEmpty()))
            erreur(numeroLigne, QStringLiteral("fichier, section et champ sont obligatoires"));
        if (op.genre == OperationModele::Genre::Migration
            && (op.fichierSource.isEmpty() || op.sectionSource.isEmpty() || op.champSource.isEmpty()))
            erreur(numeroLigne, QStringLiteral("fichier, section et champ source sont obligatoires"));
        // operator[] creates the step the first time its number appears. Lines sharing a number
        // join one step even when they are apart in the text.
        EtapeModele& etape = etapes[numero];
        etape.numero = numero;
        etape.operations.push_back(std::move(op));
    }
    std::vector<EtapeModele> resultat;
    resultat.reserve(etapes.size());
    for (auto& [numero, etape] : etapes)
        resultat.push_back(std::move(etape));
    return resultat;
}

const std::vector<EtapeModele>& catalogueModele()
{
    // The function-local static is built on the first call only. If parsing throws, it stays
    // unbuilt and the next call parses again.
    static const std::vector<EtapeModele> catalogue = lireCatalogueModele(QString::fromUtf8(texteCatalogueModele()));
    return catalogue;
}

}  // namespace varen
