#pragma once
// The parameter model updater: brings the parameter definitions of every workstation/user
// pair of the parameter table up to the current model version, one numbered step at a time,
// serialised across processes and workstations by a protected write reservation on
// INI_CONFIG_LOCK.
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace varen {

class TDMGest_GestionIniBdd;
struct EtapeModele;
struct OperationModele;
struct SuiviMajModele;

class TMajModele {
public:
    // The model version a pair records once brought up to date. Steps above it (136) run on
    // every update.
    static constexpr int kVersionModele = 135;

    TMajModele();
    ~TMajModele();  // releases the lock if still held
    TMajModele(const TMajModele&) = delete;
    TMajModele& operator=(const TMajModele&) = delete;

    // Runs the update over all workstation/user pairs of the store's table. On an error the
    // lock is released, what the run has not committed is rolled back, and the error reaches
    // the caller.
    void MajModele(TDMGest_GestionIniBdd& IniBdd);
    // Gives every key of a section the section label, level and heading of its siblings.
    void rectifierSection(TDMGest_GestionIniBdd& IniBdd);

    // Fields, in the order the model update uses them.
    std::unique_ptr<db::EditDataSet> DS_Section;  // created on first use
    std::unique_ptr<db::Query> IBQ_Temp;  // the pairs; created on first use
    std::unique_ptr<db::Transaction> IBT_mutexBddIni;  // only while the lock is held
    std::unique_ptr<db::Database> IBD_mutexBddIni;  // only while the lock is held
    QString tableIniConfig;

    // Called after each step applied to a pair; lets tests follow a run. A pair found to
    // hold already everything a step would write counts as having received it.
    std::function<void(int etape, const QString& poste, const QString& session)> etapeAppliquee;

    // When on (the default), the run does only the work that changes something: the pairs
    // at the current version are read all at once and left alone when they hold already
    // what the steps above it write, and a value conversion already made in this run goes
    // again only over the pairs written since. Off, every pair is read and written one by
    // one and every conversion runs over the whole table: the same rows, the long way.
    bool raccourcis = true;

private:
    bool creerTableVerrou(TDMGest_GestionIniBdd& IniBdd);
    void verrouillerModele(TDMGest_GestionIniBdd& IniBdd);
    void deverrouillerModele();
    void mettreAJour(TDMGest_GestionIniBdd& IniBdd);
    void appliquerEtape(const EtapeModele& etape, TDMGest_GestionIniBdd& IniBdd, const QString& poste,
                        const QString& posteLib, const QString& session, const QString& sessionLib);
    db::Query& requete(std::unique_ptr<db::Query>& q, TDMGest_GestionIniBdd& IniBdd, const QStringList& sql);
    // The whole table, or the rows of these pairs only.
    void rectifierSections(TDMGest_GestionIniBdd& IniBdd, const std::vector<std::pair<QString, QString>>* paires);
    void convertir(const OperationModele& op, TDMGest_GestionIniBdd& IniBdd, const QString& poste,
                   const QString& session);

    // Deletion and value conversion statements, prepared once per run.
    std::unique_ptr<db::Query> IBQ_Suppression;
    std::unique_ptr<db::Query> IBQ_Conversion;
    std::unique_ptr<db::Query> IBQ_ConversionPaire;
    // What the run in progress knows of the table; none outside a run, or the long way.
    SuiviMajModele* suivi_ = nullptr;
};

}  // namespace varen
