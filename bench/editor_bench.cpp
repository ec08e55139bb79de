// The definition editor on the 100,000-weighing database, offscreen: from the start of
// the call to the editor shown on DETAIL (connect, the modules, the window, the first
// display), a switch of definition, and a title-click sort of DETAIL. Its bare
// connect-start-commit-disconnect cycle is BM_MarketLine_BareConnectionCycle.
#include "bench/bench_database.h"
#include "config_ui/ContexteEdition.h"
#include "config_ui/ExpE_Main.h"
#include "config_ui/ExpE_ModEdition.h"
#include "export/ExpE_Mod.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/widgets/data_grid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

// A private copy of the cached database with DETAIL as its reference definition and a
// copy of it, AUTRE.
QString baseEditeur()
{
    static const QString base = [] {
        const QDir dir(varen::bench::processFolder());
        const QString chemin = dir.filePath("editeur.fdb");
        QFile::copy(varen::bench::cachedDemoDatabase(100000).path, chemin);
        QFile(chemin).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        varen::ContexteExport appel;
        auto& m = varen::bench::connecterFichier(appel, chemin);
        {
            varen::exportation::TDM dm(appel);
            varen::TDM_Edition(dm).CreeTable(QStringLiteral("DETAIL"));
        }
        varen::db::Query q(&m.IBDatabase1, &m.IBTransaction1);
        q.setSql(
            "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT,"
            " EXPD_TRI, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR) SELECT 'AUTRE', EXPD_POSITION, EXPD_TABLE,"
            " EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_TRI, EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR"
            " FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'DETAIL'");
        q.execSql();
        m.IBTransaction1.commit();
        m.IBDatabase1.disconnect();
        return chemin;
    }();
    return base;
}

// The editor's call up to the shown window: what ExportVAREN_Maj does before its modal loop.
struct Editeur {
    varen::ContexteEdition appel;
    Editeur()
    {
        varen::bench::connecterFichier(appel, baseEditeur());
        appel.DM = std::make_unique<varen::exportation::TDM>(appel);
        appel.DME = std::make_unique<varen::TDM_Edition>(*appel.DM);
        appel.FExpE_Main = std::make_unique<varen::TFExpE_Main>(appel, *appel.DM, *appel.DME);
        appel.FExpE_Main->show();
        QCoreApplication::processEvents();
    }
    varen::LogiqueEditeur& logique() { return appel.FExpE_Main->logique(); }
};

void BM_Editor_OpenOnDetail(benchmark::State& state)
{
    varen::bench::ensureApplication();
    baseEditeur();
    for (auto _ : state) {
        Editeur e;
        if (e.logique().SFic() != QLatin1String("DETAIL"))
            state.SkipWithError("the editor did not show DETAIL");
        state.PauseTiming();
        e.appel.terminer(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Editor_OpenOnDetail)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Editor_SwitchDefinition(benchmark::State& state)
{
    varen::bench::ensureApplication();
    Editeur e;
    bool autre = false;
    for (auto _ : state) {
        autre = !autre;
        e.logique().choisir(autre ? QStringLiteral("AUTRE") : QStringLiteral("DETAIL"));
        QCoreApplication::processEvents();
    }
    state.counters["lines"] = double(e.appel.FExpE_Main->JvDBGrid1->dataModel().rowCount());
}
BENCHMARK(BM_Editor_SwitchDefinition)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Editor_TitleSortDetail(benchmark::State& state)
{
    varen::bench::ensureApplication();
    Editeur e;
    for (auto _ : state) {
        e.logique().trierPar(QStringLiteral("EXPD_LIBELLE"));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_Editor_TitleSortDetail)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
