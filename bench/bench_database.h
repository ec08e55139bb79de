#pragma once
// A large demo database shared by the benchmarks: built the first time it is asked
// for on a given day, then reused (the file lives under the build directory).
#include <QDate>
#include <QString>
#include <benchmark/benchmark.h>
#include <functional>

namespace varen {
class Appel;
class TFConnexion_mod;
}  // namespace varen

namespace varen::bench {

struct BenchDatabase {
    QString path;  // local file, opened with the demo user and password
    QDate firstDay;  // the weighings lie on firstDay..lastDay
    QDate lastDay;
    int weighings = 0;
};

// The cached database of the given size (seed 1, over the last 60 days). Its dates end
// today, so a file made on an earlier day is replaced. Safe when several benchmark
// processes ask at once: each builds under a private name and the first rename wins.
BenchDatabase cachedDemoDatabase(int weighings = 100000);

// A private folder for the copies a benchmark works on that lives as long as the
// process: the objects using it are kept to the end, and the folder (a copy of the
// large database) is removed at exit instead of piling up in the temporary folder.
QString processFolder();

// The call's connection module opened on a database file with the demo user, its
// transaction started: how a benchmark prepares its data through the project's own layer.
TFConnexion_mod& connecterFichier(Appel& appel, const QString& chemin);

// The application object the windows of a benchmark need (offscreen unless a platform is named).
void ensureApplication();

// Runs reference then call, one after the other in every iteration, so that both see the
// same state of a machine whose speed drifts; sets the counters reference_ms, call_ms and
// ratio (the calls' total time over the references'). reference returns false when it failed.
void sideBySide(benchmark::State& state, const std::function<bool()>& reference, const std::function<void()>& call,
                const char* referenceName = "cycle_ms");

}  // namespace varen::bench
