#pragma once
// Which LEFT joins of the export statement may be left out without changing what it
// returns: the catalogue facts that decide it (unique keys, the columns of the joined
// relations and their types, the database's own routines) and the reduction itself.
// Whatever the reduction cannot place keeps every join: leaving one out is only ever a
// matter of speed.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace varen {

namespace db {
class Database;
class Transaction;
}  // namespace db

// The unique keys of the database's tables (primary keys, unique constraints, active
// unique indexes on columns): per relation, upper-cased, the column set of each key.
using ClesUniques = QHash<QString, QList<QSet<QString>>>;
ClesUniques lireClesUniques(db::Database* base, db::Transaction* transaction);
// The names, upper-cased, of the database's own procedures and functions.
QSet<QString> lireRoutines(db::Database* base, db::Transaction* transaction);

// What an equality between two columns compares. Two columns of one family compare their
// values as they are (texts only under one character set and collation); across families
// the engine converts one side, and a text key compared with a number matches '101' and
// '0101' alike, or fails on 'X12'.
struct TypeColonne {
    enum class Famille { Autre, Texte, Nombre, Date, Heure, Booleen };
    Famille famille = Famille::Autre;
    int jeu = 0;  // texts: character set
    int collation = 0;  // texts: collation
    // Whether "this = autre" compares the values as they are; never for other kinds
    // (blobs, arrays, types not known here).
    bool comparableA(const TypeColonne& autre) const;
    // The family of a field type of the catalogue (RDB$FIELDS.RDB$FIELD_TYPE).
    static Famille familleDe(int typeCatalogue);
};

// Per relation, upper-cased: its columns and their types.
using ColonnesRelations = QHash<QString, QHash<QString, TypeColonne>>;
// The columns of those names of the relations named (plain identifiers; others are not
// read). Reading every column of the joined relations would cost a market line more than
// the rest of its statement's building.
ColonnesRelations lireColonnes(db::Database* base, db::Transaction* transaction, const QStringList& relations,
                               const QSet<QString>& noms);

// What the reduction reads from the catalogue.
struct CatalogueJointures {
    ClesUniques cles;  // with parCle
    ColonnesRelations colonnes;  // of the joined relations, at least those of the names asked
    QSet<QString> routines;  // when asked
};
// Gives the catalogue with the columns of those names (upper-cased) and, when routines is
// true, the routines; nullptr when there is none.
using LectureCatalogue = std::function<const CatalogueJointures*(const QSet<QString>& noms, bool routines)>;

// The relations of the statement's FROM clause (the "FROM" line and the join lines after
// it), upper-cased, each once, in their order.
QStringList relationsJointes(const QStringList& lignes);

// The statement's lines without the LEFT joins it can do without. The FROM clause is the
// first line beginning "FROM " and the "INNER JOIN " / "LEFT OUTER JOIN " lines right
// after it; every other line is read as SQL:
// - a join is named by its alias or, without one, by its relation ("NOM.COLONNE"); an
//   identifier without a table is looked up among the columns of every joined relation
//   and names the join whose relation has it;
// - what cannot be placed keeps every join: a name that the columns of several joins
//   share (dialect 1 picks one of them, and which one depends on every join of the
//   statement), an identifier that is no column, keyword or built-in function, a
//   qualifier that is no join, a routine of the database, a sub-select, CASE, a comment,
//   a literal not closed on its line or holding the name of a relation, join or column;
// - a kept join keeps the joins its condition names; inner joins always stay.
// A join that nothing names goes when its condition is a chain of ANDs of "JOIN.COLONNE =
// AUTRE.COLONNE" whose pairs are comparable (TypeColonne), so that evaluating it can neither
// fail nor match a text by its number; with parCle (every row counts) the pairs must also
// set every column of one unique key of its relation from outside the join, so that it
// cannot repeat a row. Without parCle (one weighing, its first row kept) repeated rows do
// not matter.
// catalogue is asked once when the statement has a FROM clause, for the names of the join
// conditions and the names the other lines use; nullptr keeps every join.
QStringList sansJointuresInutiles(const QStringList& lignes, const LectureCatalogue& catalogue, bool parCle);

}  // namespace varen
