/*
 * Gives the benchmarks a common setup. A demo database is built once per day and size under a
 * cache folder, then copied or opened by each benchmark. connecterFichier puts a connection module
 * with a started transaction on the caller's Appel, replacing any module it held.
 * ensureApplication must run before any window is made. sideBySide times a reference and a call in
 * turn within each iteration and turns the totals into per-iteration counters.
 */
#include "bench/bench_database.h"

#include <QApplication>
#include <chrono>

#include "app/demo/demo_database.h"
#include "infrastructure/Appel.h"
#include "infrastructure/Connexion_mod.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#ifndef VAREN_BENCH_CACHE_DIR
// A relative folder resolves against the process's working directory unless the build defines
// another.
#define VAREN_BENCH_CACHE_DIR "bench-cache"
#endif

namespace varen::bench {

BenchDatabase cachedDemoDatabase(int weighings)
{
    // The fields map to weighings, 60 days and seed 1, as options.days and options.seed are read
    // below.
    const demo::DemoOptions options{weighings, 60, 1};
    const QDate today = QDate::currentDate();
    QDir dir(QString::fromUtf8(VAREN_BENCH_CACHE_DIR));
    dir.mkpath(QStringLiteral("."));
    // For 100000 weighings and seed 1 the stem is "demo-100000-seed1-", followed by today's date
    // as yyyyMMdd and ".fdb".
    const QString stem = QStringLiteral("demo-%1-seed%2-").arg(weighings).arg(options.seed);
    const QString path = dir.absoluteFilePath(stem + today.toString(QStringLiteral("yyyyMMdd")) + ".fdb");

    if (!QFileInfo::exists(path)) {
        // Files of earlier days hold another period: drop them.
        for (const QString& old : dir.entryList({stem + "*.fdb"}, QDir::Files))
            if (dir.absoluteFilePath(old) != path)
                dir.remove(old);
        // Building under a unique name keeps concurrent processes from writing the same file;
        // QFile::rename does not overwrite, so only the first finished copy becomes path.
        const QString building = path + ".building-" + QUuid::createUuid().toString(QUuid::Id128);
        demo::createDemoDatabase(building, options, today);
        if (!QFile::rename(building, path))
            QFile::remove(building);  // another process finished first
    }
    // With 60 days, firstDay is today minus 59 days, so firstDay..today spans 60 days inclusive.
    return {path, today.addDays(1 - options.days), today, weighings};
}

TFConnexion_mod& connecterFichier(Appel& appel, const QString& chemin)
{
    // The returned reference stays valid only while appel keeps this module.
    appel.FConnexion_mod = std::make_unique<TFConnexion_mod>(appel);
    TFConnexion_mod& module = *appel.FConnexion_mod;
    module.IBDatabase1.setDatabaseName(chemin);
    module.IBDatabase1.params() = QStringList{QStringLiteral("USER_NAME=SYSDBA"), QStringLiteral("PASSWORD=masterkey")};
    // The transaction can only start once the database is connected.
    module.IBDatabase1.connect();
    module.IBTransaction1.start();
    return module;
}

QString processFolder()
{
    // Static, so every call returns the same folder; its destructor removes it at process exit.
    static QTemporaryDir dir;
    return dir.path();
}

void ensureApplication()
{
    // Any existing application object, even a non-GUI one, is kept.
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps argc and argv by reference, so they must outlive it; the object is never
    // deleted.
    static int argc = 1;
    static char name[] = "varen_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void sideBySide(benchmark::State& state, const std::function<bool()>& reference, const std::function<void()>& call,
                const char* referenceName)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration references{}, calls{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // A failing reference stops the loop before the call runs, so no half-timed iteration is
        // counted.
        if (!reference()) {
            state.SkipWithError("the reference failed (database not opened?)");
            break;
        }
        const auto t1 = Clock::now();
        call();
        const auto t2 = Clock::now();
        references += t1 - t0;
        calls += t2 - t1;
    }
    // The floor of 1 avoids dividing by zero when the first iteration was skipped.
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters[referenceName] = std::chrono::duration<double, std::milli>(references).count() / n;
    state.counters["call_ms"] = std::chrono::duration<double, std::milli>(calls).count() / n;
    // With references totalling 200 ms and calls 50 ms, the ratio is 0.25; it is 0 when no
    // reference time was recorded.
    state.counters["ratio"] = references.count() ? double(calls.count()) / double(references.count()) : 0.0;
}

}  // namespace varen::bench
