// The parameter model update: a database whose workstations have never been updated (every
// step on every pair), and the run that follows on each start once they are (step 136 only).
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gest_GestionIniBdd.h"
#include "infrastructure/Gest_UMajModele.h"
#include "infrastructure/Gest_Wait.h"
#include "platform/db/dataset.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const QStringList kParams{"USER_NAME=SYSDBA", "PASSWORD=masterkey"};

// A fresh database with the parameter table and one key for each of `paires` pairs.
QString nouvelleBase(const QTemporaryDir& dir, int paires)
{
    const QString chemin = dir.filePath("modele.fdb");
    varen::db::Database::createDatabase(chemin, kParams);
    varen::db::Database d(chemin);
    d.params() = kParams;
    d.connect();
    varen::db::Transaction tr(&d);
    varen::db::Query q(&d, &tr);
    q.setSql("CREATE TABLE INI_CONFIG (POSTE VARCHAR(50) NOT NULL, POSTE_LIB VARCHAR(50), "
             "SESSION VARCHAR(50) NOT NULL, SESSION_LIB VARCHAR(50), FICHIER VARCHAR(50) NOT NULL, "
             "SECTION VARCHAR(50) NOT NULL, SECTION_LIB VARCHAR(50), SECTION_NIVEAU INTEGER, "
             "SECTION_RUBRIQUE VARCHAR(50), CHAMP VARCHAR(50) NOT NULL, CHAMP_ACTIF CHAR(1), "
             "CHAMP_VALEUR VARCHAR(200), CHAMP_NIVEAU INTEGER, CHAMP_VALEURPOSSIBLE VARCHAR(200), "
             "CHAMP_VALEURDEF VARCHAR(200), CHAMP_AIDE VARCHAR(200), "
             "CONSTRAINT PK_INI_CONFIG PRIMARY KEY (POSTE, SESSION, FICHIER, SECTION, CHAMP))");
    q.execSql();
    tr.commit();
    varen::db::Query ins(&d, &tr);
    ins.setSql("INSERT INTO INI_CONFIG (POSTE, SESSION, FICHIER, SECTION, CHAMP, CHAMP_ACTIF, CHAMP_VALEUR) "
               "VALUES (:P, 'U', 'VAREN', 'INIPESEE', 'ARRONDI', 'O', '1')");
    for (int i = 0; i < paires; ++i) {
        ins.paramByName("P").setAsString(QStringLiteral("POSTE%1").arg(i));
        ins.execSql();
    }
    tr.commit();
    d.disconnect();
    return chemin;
}

// What an entry point sets up before the store: the connection module on that database.
void ouvrirConnexion(const QString& chemin)
{
    // The benchmark's call of the library, for the whole process.
    static varen::Appel* appel = new varen::Appel();
    appel->FConnexion_mod = std::make_unique<varen::TFConnexion_mod>(*appel);
    varen::TFConnexion_mod* module = appel->FConnexion_mod.get();
    module->IBDatabase1.setDatabaseName(chemin);
    module->IBDatabase1.params() = kParams;
    module->IBDatabase1.connect();
    module->IBTransaction1.start();
}

void majModele()
{
    varen::TDMGest_GestionIniBdd store;
    store.InitialisationIni("O", "INI_CONFIG");
    store.majModele();
}

void BM_MajModeleDepuisZero(benchmark::State& state)
{
    const int paires = int(state.range(0));
    varen::ScopedWaitNotice silence(std::make_unique<varen::RecordingWaitNotice>());
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString chemin = nouvelleBase(dir, paires);
        ouvrirConnexion(chemin);
        state.ResumeTiming();
        majModele();
        state.PauseTiming();
        varen::LibereConnexion();
        state.ResumeTiming();
    }
    state.counters["paires_par_s"] = benchmark::Counter(paires, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MajModeleDepuisZero)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MajModeleAJour(benchmark::State& state)
{
    const int paires = int(state.range(0));
    varen::ScopedWaitNotice silence(std::make_unique<varen::RecordingWaitNotice>());
    QTemporaryDir dir;
    const QString chemin = nouvelleBase(dir, paires);
    ouvrirConnexion(chemin);
    majModele();  // every pair at the current version from here on
    for (auto _ : state)
        majModele();
    varen::LibereConnexion();
    state.counters["paires_par_s"] = benchmark::Counter(paires, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MajModeleAJour)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
