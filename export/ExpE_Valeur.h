#pragma once
// The value of one column of the export query for the current row: special columns
// (lists, DSD, classification parts, empty and fixed columns), the format letter of the
// definition line, its mask, and the fixed formatting of "DETAIL" and "DETAIL_COM".
#include "export/ExpE_Classement.h"
#include "export/ExpE_Definition.h"
#include "export/ExpE_Masque.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace varen {

namespace exportation {
class TDM;
}
namespace db {
class Field;
class Value;
}  // namespace db

// Whether a column name is one of the special columns, whose value is final.
bool estColonneSpeciale(const QString& nom);

// What a format letter makes of a column: D, ?, F, N, M, any other.
enum class GenreFormat { Date, Heure, Flottant, Entier, Brut, Autre };
GenreFormat genreFormat(const QString& lettre);

// The column converted by its format letter (D, ?, F, N, M, other); sets masque when
// the mask is to be applied afterwards.
QString valeurSelonFormat(const QString& lettre, const db::Field& f, bool& masque);
QString valeurSelonGenre(GenreFormat genre, const db::Field& f, bool& masque);
// The same from the value alone (what the column holds in the current row).
QString valeurSelonGenre(GenreFormat genre, const db::Value& v, bool& masque);

// CLASSEMENT_FORMATE, COULEUR, CONFORMATION, T_CONFORMATION, ENGRAISSEMENT and
// T_ENGRAISSEMENT of PESEE take the parsed parts; other columns keep their value.
void ValeurClassement(const QString& colonne, QString& valeur, const PartiesClassement& p);

// The fixed formatting of the reference exports, from the column itself.
QString FormatDetail(const db::Field& f, const QString& valeur, bool Clasteng);
// The same for the column named colonne holding v.
QString FormatDetail(const QString& colonne, const db::Value& v, const QString& valeur, bool Clasteng);

// Turns the columns of the export query into output values for one definition, read once
// for the run. A run builds the query from that definition (TRequeteExport), opens it,
// then for each row reads the classification parts and, for each column after the key,
// calls valeur(); an ordinary column's value then goes through TDM::traitementDws with
// its line's expression (expression()).
class FormateurValeur {
public:
    FormateurValeur(exportation::TDM& dm, const ExpDefinition& definition, QString separateur);

    // The value of a column of the query's current row, and whether it is special
    // (special values get no script). Special columns are told by their alias, so that
    // repeated ones (two CHAMP_FIXE lines, two lists) keep their own kind. A CHAMP_FIXE column holds the constant computed
    // when the query was built.
    QString valeur(db::Field& f, const PartiesClassement& p, bool& speciale);

    // Applies the mask of the definition line on table.champ; unchanged when the line is
    // missing or has no format.
    QString AppliqueMasque(const QString& table, const QString& champ, const QString& valeur);

    // The expression of the line a query column belongs to (column from kColonnesCle).
    const QString& expression(int colonne) const;

private:
    // What a column needs per value, worked out at its first value.
    struct Colonne {
        bool connue = false;
        int speciale = -1;  // index in the special names, -1 for an ordinary column
        QString table, champ;
        GenreFormat genre = GenreFormat::Autre;
        bool aMasque = false;
        bool partieClassement = false;  // a PESEE column named after a classification part
        int detail = 0;  // the column FormatDetail changes, 0 for none
        MasqueLigne masque;
        // The texts already made from the column's numbers and dates: for one column they
        // depend on nothing else (settings do not change during a run), and the same few
        // values come back row after row. Texts are not kept: they cost their own look-up.
        QHash<std::pair<int, std::uint64_t>, QString> textes;
        bool textesPossibles = false;
        qsizetype textesRetrouves = 0;
    };
    Colonne& colonne(db::Field& f);
    // The value of the special column of that index in the special names.
    QString valeurSpeciale(int speciale, db::Field& f, const PartiesClassement& p);
    // An ordinary column's value, from the texts already made when it can.
    QString valeurRetenue(Colonne& c, db::Field& f, const PartiesClassement& p);
    QString valeurOrdinaire(Colonne& c, db::Field& f, const PartiesClassement& p);

    exportation::TDM& dm_;
    const ExpDefinition& def_;
    QString nomFic_, sep_;
    bool detail_;
    std::vector<Colonne> colonnes_;
};

}  // namespace varen
