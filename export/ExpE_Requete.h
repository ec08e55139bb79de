#pragma once
// The export query: one SELECT over the weighings and the tables joined to them, with one
// column per exported definition line, the period, the host's filters, the lines'
// criteria and their sort order. It goes into the definition module's IBQ_ExpReq.
#include "export/ExpE_Jointures.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace varen {

namespace exportation {
class TDM;
}
struct ExpDefinition;
namespace db {
class Database;
class Transaction;
}  // namespace db

// The statement's first columns are the weighing's key (NO_BON, NO_TUERIE, NO_PESEE); the
// column of the n-th exported line (from 0) comes at kColonnesCle + n.
inline constexpr int kColonnesCle = 3;

// The fixed FROM clause followed by the date condition (PDATEDEB, PDATEFIN); the
// reference definition's query leaves EXP_SPECIF out.
QStringList clauseFrom(bool avecExpSpecif);
// The host's filters, each a condition beginning with "AND "; values are SQL fragments
// taken as received. String mode adds the weighing's key (PBON, PTUERIE, PPESEE).
struct FiltresExport {
    QString PUsag, PFour, PElev, PArt, PFam, PEsp, pLot, pIdf;
    bool modeChaine = false;
    QStringList lignes() const;
};

class TRequeteExport {
public:
    explicit TRequeteExport(exportation::TDM& dm);

    // Builds the statement of NFic into IBQ_ExpReq; empty when NFic has no exported line.
    // (The run shows it when TDM::Debug is on.)
    void ConstruitRequete(const QString& NFic, const QStringList& filtres);
    // The same from a definition already read (the run's).
    void construire(const ExpDefinition& def, const QStringList& filtres);
    // One "AND TABLE.CHAMP criterion" per line of NFic that has a criterion.
    void CriteresExport(const QString& NFic, QStringList& liste);
    // The sort clause, possibly empty; shown through afficheTri when not empty.
    QString TriExport(const QString& NFic);

    // String mode: the statement serves the line of one weighing, of which the run keeps
    // the first row, so the LEFT joins that nothing in it refers to (they can only repeat
    // that row) are left out; preparing the whole FROM clause on each market-line call's
    // new connection costs more than the rest of the call.
    bool seulesJointuresUtiles = false;
    // File mode: every row is written, so only the unnamed LEFT joins that match at most
    // one row are left out (the engine spends much of a run on them); the keys, and the
    // joined relations' columns the statement needs, are read from the catalogue once per
    // object.
    bool sansJointuresUniques = false;
    // Lot mode: the sort clause begins with the lot's key.
    bool modeLot = false;
    // Adds PESEE.CLASSEMENT as a last column, which no definition line reads, when no
    // exported line gives it: the run parses the classification from the row it reads
    // instead of reading the weighing again.
    bool colonneClassement = false;

    // After construire: the columns at the end of the statement that belong to no line.
    int colonnesCachees() const { return colonnesCachees_; }
    // After construire with colonneClassement: whether the statement only reads tables (it
    // names no procedure or function of the database and takes no lock), so fetching its
    // rows changes nothing; false otherwise.
    bool lectureSeule() const { return lectureSeule_; }
    // After construire: "SELECT COUNT(*)" over the statement's rows (its FROM clause,
    // period, filters and criteria, without the joins that only the columns need), with
    // the same parameters; empty with the statement.
    const QStringList& requeteCompte() const { return compte_; }
    // After construire: the statement the definition means, with every join of the FROM
    // clause and without the hidden column, whatever runs in its place; empty with the
    // statement.
    const QStringList& requeteDefinition() const { return definition_; }

    // Where the sort clause is shown (the run window's third label).
    std::function<void(const QString&)> afficheTri;

private:
    QStringList criteres(const ExpDefinition& def);
    QString tri(const ExpDefinition& def);

    const CatalogueJointures* catalogue(const QStringList& corps, const QSet<QString>& noms, bool routines);
    const QSet<QString>& routines();

    exportation::TDM& dm_;
    std::optional<CatalogueJointures> catalogue_;
    QSet<QString> nomsLus_;  // the column names catalogue_ was read for
    std::optional<QSet<QString>> routines_;
    int colonnesCachees_ = 0;
    bool lectureSeule_ = false;
    QStringList compte_;
    QStringList definition_;
};

}  // namespace varen
