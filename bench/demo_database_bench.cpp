// How long a site's worth of data takes to build, and how fast its weighings can be
// read back through the export query's joins (the floor under any export's time).
#include "app/demo/demo_database.h"
#include "bench/bench_database.h"
#include "platform/db/dataset.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_BuildDemoDatabase(benchmark::State& state)
{
    // This is the value from Arg, here 100000.
    const int weighings = int(state.range(0));
    for (auto _ : state) {
        // Creating the temporary folder stays outside the measured time.
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        const auto counts = varen::demo::createDemoDatabase(dir.filePath("bench.fdb"), {weighings, 60, 1});
        benchmark::DoNotOptimize(counts.weighings);
        state.counters["lots"] = counts.lots;
    }
    // kIsRate divides by elapsed seconds: 100000 weighings built in 20 s reads 5000.
    state.counters["weighings_per_s"] = benchmark::Counter(weighings, benchmark::Counter::kIsRate);
}
// A single wall-clock iteration, since one build already takes seconds.
BENCHMARK(BM_BuildDemoDatabase)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ReadWeighingsThroughInnerJoins(benchmark::State& state)
{
    const auto cached = varen::bench::cachedDemoDatabase();
    varen::db::Database db(cached.path);
    db.params() = varen::demo::demoConnectionParams();
    db.connect();
    varen::db::Transaction tr(&db);
    db.setDefaultTransaction(&tr);
    tr.start();
    std::int64_t rows = 0;
    for (auto _ : state) {
        varen::db::Query q(&db, &tr);
        // Forward-only reading, as the loop below only moves with next.
        q.setUnidirectional(true);
        q.setSql(
            "SELECT PESEE.NO_BON, PESEE.NO_TUERIE, PESEE.NO_PESEE, PESEE.CLASSEMENT, PESEE.POIDS_FROID, "
            "ARTICLES.FAMILLE, USAGERS.NOM FROM PESEE "
            "INNER JOIN INFABAT ON INFABAT.CEE = PESEE.CODE_ABATTOIR "
            "INNER JOIN BONENTRE ON BONENTRE.NO_BON = PESEE.NO_BON "
            "INNER JOIN LOTENTRE ON LOTENTRE.NO_BON = PESEE.NO_BON AND LOTENTRE.NO_TUERIE = PESEE.NO_TUERIE "
            "INNER JOIN ARTICLES ON ARTICLES.CODE = LOTENTRE.ARTICLE "
            "INNER JOIN CATEGORIE ON CATEGORIE.CODE = ARTICLES.CATEGORIE AND CATEGORIE.ARTICLE = ARTICLES.CODE "
            "INNER JOIN USAGERS ON USAGERS.CODE = BONENTRE.USAGER "
            "WHERE PESEE.DATEPESEE >= :PDATEDEB AND PESEE.DATEPESEE <= :PDATEFIN "
            "ORDER BY PESEE.NO_BON, PESEE.NO_TUERIE, PESEE.NO_PESEE");
        q.paramByName("PDATEDEB").setAsDateTime(varen::demo::toDayCount(cached.firstDay));
        // Adding one day makes the bound the next midnight, so weighings timed during the last day
        // still pass.
        q.paramByName("PDATEFIN").setAsDateTime(varen::demo::toDayCount(cached.lastDay) + 1);
        // Reset each pass so the check after the loop sees only the last pass's count.
        rows = 0;
        for (q.open(); !q.eof(); q.next())
            ++rows;
    }
    // An inner join drops any weighing whose slaughterhouse, entry, lot, article, category or user
    // row is missing, so the count must match the weighings built.
    if (rows != cached.weighings)
        state.SkipWithError("the joins lost weighings");
    // With 100000 rows over 10 iterations in 2 s, this rate reads 500000 rows per second.
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadWeighingsThroughInnerJoins)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
