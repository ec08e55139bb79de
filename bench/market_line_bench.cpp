// The market line the host asks for at the scale, once per weighing, while the line
// waits: a full ExportVAREN_ExpLigne call through dlopen (connect, two string-mode
// exports, teardown) next to the bare connect-start-commit-disconnect cycle of the
// connection module on the same 100,000-weighing database.
#include "bench/bench_database.h"
#include "export/include/ExportVAREN.h"
#include "infrastructure/Appel.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/database_location.h"
#include "platform/db/dataset.h"

#include <QFile>
#include <QDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

using FnLigne = VarenChar** (*)(VarenChar**, int32_t, int32_t, const VarenChar*);
using FnEntete = VarenChar** (*)(VarenChar**);

void libere(VarenChar* c)
{
    if (c)
        std::free(reinterpret_cast<char*>(c) - 8);  // the library's results carry one reference
}

// A private copy of the cached database registered as the one the libraries open, the
// built-in definition installed, and a weighing of yesterday to ask the line of.
struct Poste {
    QDir dir{varen::bench::processFolder()};
    void* bibliotheque = nullptr;
    FnLigne ligne = nullptr;
    int bon = 0, tuerie = 0;
    VarenChar* pesee = nullptr;
    QString entete;

    Poste()
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
        const auto cache = varen::bench::cachedDemoDatabase(100000);
        const QString base = dir.filePath("ligne.fdb");
        QFile::copy(cache.path, base);
        QFile(base).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // VAREN_BENCH_SERVER=localhost/PORT: the same file through a Firebird server, as a
        // site with several workstations opens it (VAREN_BENCH_SERVER_PASSWORD, default
        // masterkey).
        const QString serveur = qEnvironmentVariable("VAREN_BENCH_SERVER");
        const QString motDePasse = qEnvironmentVariable("VAREN_BENCH_SERVER_PASSWORD", QStringLiteral("masterkey"));
        if (!serveur.isEmpty())
            QFile(base).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        varen::platform::registerDatabase(serveur.isEmpty() ? base : serveur + u':' + base, QStringLiteral("SYSDBA"),
                                          serveur.isEmpty() ? QStringLiteral("masterkey") : motDePasse);

        bibliotheque = dlopen(VAREN_EXPORT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!bibliotheque)
            std::abort();
        ligne = reinterpret_cast<FnLigne>(dlsym(bibliotheque, "ExportVAREN_ExpLigne"));
        auto fnEntete = reinterpret_cast<FnEntete>(dlsym(bibliotheque, "ExportVAREN_ExpEntete"));
        VarenChar* r = nullptr;
        fnEntete(&r);
        entete = r ? QString::fromUtf16(r) : QString();
        libere(r);

        varen::Appel appel;
        varen::TFConnexion_mod& module = appel.connecter();
        varen::db::Query q(&module.IBDatabase1, &module.IBTransaction1);
        q.setSql(
            QStringLiteral("SELECT FIRST 1 NO_BON, NO_TUERIE, NO_PESEE FROM PESEE WHERE DATEPESEE < 'TODAY'"
                           " ORDER BY DATEPESEE DESC, NO_BON, NO_TUERIE, NO_PESEE"));
        q.open();
        bon = int(q.field(0).asInteger());
        tuerie = int(q.field(1).asInteger());
        const QString p = q.field(2).asString();
        q.close();
        appel.libererConnexion();
        // The host's string: reference count -1 (a constant nobody frees), length, text.
        auto* bloc = static_cast<char*>(std::malloc(8 + (size_t(p.size()) + 1) * 2));
        const int32_t e[2] = {-1, int32_t(p.size())};
        std::memcpy(bloc, e, 8);
        pesee = reinterpret_cast<VarenChar*>(bloc + 8);
        std::memcpy(pesee, p.utf16(), size_t(p.size()) * 2);
        pesee[p.size()] = 0;
    }
};

Poste& poste()
{
    static Poste* p = new Poste();
    return *p;
}

// The station with its built-in definition, or null after telling the benchmark why not.
Poste* posteInstalle(benchmark::State& state)
{
    Poste& p = poste();
    if (p.entete.isEmpty()) {
        state.SkipWithError("the built-in definition could not be installed");
        return nullptr;
    }
    return &p;
}

// The bare cycle: the connection module created (connect, start) and freed (commit,
// disconnect). False when the database could not be opened.
bool cycleNu()
{
    varen::Appel appel;
    const bool ouverte = appel.connecter().IBDatabase1.connected();
    appel.libererConnexion();
    return ouverte;
}

// One market-line call; the length of the line.
qsizetype appel(Poste& p)
{
    VarenChar* r = nullptr;
    p.ligne(&r, p.bon, p.tuerie, p.pesee);
    const qsizetype longueur = r ? reinterpret_cast<const int32_t*>(r)[-1] : 0;
    libere(r);
    return longueur;
}

void BM_MarketLine_BareConnectionCycle(benchmark::State& state)
{
    poste();
    for (auto _ : state) {
        if (!cycleNu()) {
            state.SkipWithError("database not opened");
            break;
        }
    }
}
BENCHMARK(BM_MarketLine_BareConnectionCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MarketLine_ExpLigne(benchmark::State& state)
{
    Poste* p = posteInstalle(state);
    if (!p)
        return;
    qsizetype longueur = 0;
    for (auto _ : state)
        longueur = appel(*p);
    if (longueur == 0)
        state.SkipWithError("the weighing gave no market line");
    state.counters["chars"] = double(longueur);
}
BENCHMARK(BM_MarketLine_ExpLigne)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two, one after the other in every iteration, so that both see the same state of a
// machine whose speed drifts: "ratio" is the calls' total time over the cycles'.
void BM_MarketLine_RatioSideBySide(benchmark::State& state)
{
    Poste* p = posteInstalle(state);
    if (!p)
        return;
    varen::bench::sideBySide(state, cycleNu, [p] { appel(*p); });
}
BENCHMARK(BM_MarketLine_RatioSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
