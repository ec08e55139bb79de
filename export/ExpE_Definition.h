#pragma once
// The lines of one export definition read once for a run, so that the look-ups made per
// value (format, mask, expression) cost no query.
#include <QHash>
#include <QString>
#include <vector>

namespace varen {

namespace db {
class DataSet;
}

// One row of EXPORTDETAIL; texts trimmed but the criterion (it goes into the statement as
// written), empty numbers read as 0 (with their null flag).
struct ExpLigne {
    int position = 0;
    QString table, champ, libelle, exporte, format, masque, critere, expression;
    int tri = 0, debut = 0, longueur = 0;
    bool debutNul = true, longueurNul = true;

    // Reads the current row of a dataset over EXPORTDETAIL's columns.
    static ExpLigne lire(db::DataSet& d);
};

struct ExpDefinition {
    QString nomFic;
    std::vector<ExpLigne> lignes;  // every line, by position
    std::vector<int> exportees;  // indexes of the output lines (position >= 1, "O"), in order
    std::vector<int> criteres;  // indexes of the lines with a criterion, by position
    std::vector<int> tris;  // indexes of the sort lines (rank >= 1), by rank then position

    // The first line (by position) on table.champ, null when there is none.
    const ExpLigne* parChamp(const QString& table, const QString& champ) const;
    void indexer();

private:
    QHash<QString, int> parChamp_;
};

}  // namespace varen
