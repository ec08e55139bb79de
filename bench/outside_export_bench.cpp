// What a user could do instead of an export: `isql-fb` dumping the definition's SELECT to a
// file. Whole processes side by side in one run, on a copy of the demo database: `varen
// export` of a definition, then isql-fb on the statement the definition means (the whole
// fixed FROM clause), then isql-fb on the statement the export runs (what DEBUG shows),
// with isql's default client character set and with UTF8, the libraries' one.
// Each process's CPU time (user + system) and peak resident memory come from wait4; the
// counters give the ratios of the export's CPU to each isql-fb's.
#include "bench/bench_database.h"
#include "config_ui/ExpE_ModEdition.h"
#include "export/ContexteExport.h"
#include "export/ExpE_Definition.h"
#include "export/ExpE_Mod.h"
#include "export/ExpE_Requete.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/embedded_config.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Processus {
    double cpu = 0;  // seconds, user + system
    double picMo = 0;  // peak resident set, MB
    bool ok = false;
};

// Runs a program to its end with its standard output and error sent to files; environment
// entries "NAME=VALUE" are added to this process's.
Processus lancer(const QStringList& arguments, const QStringList& ajouts, const QString& sortie)
{
    std::vector<std::string> args, env;
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const QString& a : ajouts) {
        const std::string nom = a.section(u'=', 0, 0).toStdString() + '=';
        std::erase_if(env, [&](const std::string& e) { return e.rfind(nom, 0) == 0; });
        env.push_back(a.toStdString());
    }
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = sortie.toStdString(), err = (sortie + QStringLiteral(".err")).toStdString();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Processus p;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return p;
    int statut = 0;
    rusage u{};
    if (wait4(pid, &statut, 0, &u) != pid)
        return p;
    p.cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    p.picMo = double(u.ru_maxrss) / 1024.0;
    p.ok = WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
    return p;
}

QString texteDate(const QDate& d, const char* heure)
{
    return d.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1String(heure);
}

// A copy of the cached database of that size, registered for `varen` in a settings folder
// of its own, with DETAIL and the demonstration's scripted definitions, and the two
// statements of each definition written as isql-fb scripts.
struct Site {
    QDir dir;
    QString base, config, moteur, varen = QStringLiteral(VAREN_EXECUTABLE);
    QString dateDeb, dateFin;
    // Per definition: isql scripts of the statement it means and of the one it runs.
    std::map<QString, std::pair<QString, QString>> scripts;
    QString erreur;

    // Sizes above 100,000 repeat each weighing of the 100,000-weighing database under new
    // weighing numbers (same lots, same days): a few minutes, where generating a
    // million-weighing database takes an hour on a busy machine.
    explicit Site(int pesees)
    {
        dir.setPath(varen::bench::processFolder() + QStringLiteral("/outside-%1").arg(pesees));
        dir.mkpath(QStringLiteral("."));
        const auto cache = varen::bench::cachedDemoDatabase(std::min(pesees, 100000));
        base = dir.filePath(QStringLiteral("export.fdb"));
        QFile::remove(base);
        QFile::copy(cache.path, base);
        QFile(base).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (pesees > cache.weighings)
            multiplier(pesees / cache.weighings);
        config = dir.filePath(QStringLiteral("config"));
        moteur = varen::db::ensureEmbeddedConfiguration();
        dateDeb = texteDate(cache.firstDay, "");
        dateFin = texteDate(cache.lastDay, " 23:59:59");
        if (!varen_(QStringList{QStringLiteral("register"), base})
            || !varen_(QStringList{QStringLiteral("definition"), QStringLiteral("create-detail")})) {
            erreur = QStringLiteral("varen register / definition create-detail failed");
            return;
        }
        for (const char* code : {"DEMO_EXPORT", "DEMO_EXPORT_LOT"}) {
            varen_(QStringList{QStringLiteral("definition"), QStringLiteral("delete"), QLatin1String(code)});
            if (!varen_(QStringList{QStringLiteral("definition"), QStringLiteral("import"),
                                    QStringLiteral(VAREN_DEMO_DIR "/%1.sql").arg(QLatin1String(code))})) {
                erreur = QStringLiteral("varen definition import failed");
                return;
            }
        }
        ecrireScripts(cache.firstDay, cache.lastDay);
    }

    void multiplier(int facteur)
    {
        varen::ContexteExport appel;
        auto& module = varen::bench::connecterFichier(appel, base);
        varen::db::Query champs(&module.IBDatabase1, &module.IBTransaction1);
        champs.setSql(
            QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'PESEE'"
                           " AND RDB$FIELD_NAME <> 'NO_PESEE' ORDER BY RDB$FIELD_POSITION"));
        QStringList colonnes;
        for (champs.open(); !champs.eof(); champs.next())
            colonnes << champs.field(0).asString();
        champs.close();
        const QString liste = colonnes.join(QStringLiteral(", "));
        for (int k = 1; k < facteur; ++k) {
            varen::db::Query q(&module.IBDatabase1, &module.IBTransaction1);
            q.setSql(QStringLiteral("INSERT INTO PESEE (NO_PESEE, %1) SELECT NO_PESEE || 'X%2', %1 FROM PESEE"
                                    " WHERE NO_PESEE NOT LIKE '%X%'")
                         .arg(liste)
                         .arg(k));
            q.execSql();
            module.IBTransaction1.commitRetaining();
        }
        module.IBTransaction1.commit();
        module.IBDatabase1.disconnect();
    }

    bool varen_(const QStringList& args)
    {
        return lancer(QStringList{varen} + args, environnement(), dir.filePath(QStringLiteral("varen.log"))).ok;
    }
    QStringList environnement() const
    {
        return {QStringLiteral("XDG_CONFIG_HOME=") + config, QStringLiteral("FIREBIRD=") + moteur,
                QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("VAREN_QUIET=1")};
    }

    // The statements as the export builds them, the period written in as literals.
    void ecrireScripts(const QDate& premier, const QDate& dernier)
    {
        varen::ContexteExport appel;
        auto& module = varen::bench::connecterFichier(appel, base);
        {
            varen::exportation::TDM dm(appel);
            for (const char* code : {"DETAIL", "DEMO_EXPORT"}) {
                const varen::ExpDefinition def = dm.lireDefinition(QLatin1String(code));
                QStringList sql[2];
                for (int execute = 0; execute < 2; ++execute) {
                    varen::TRequeteExport r(dm);
                    r.sansJointuresUniques = execute;
                    r.colonneClassement = execute;
                    r.construire(def, {});
                    sql[execute] = dm.IBQ_ExpReq.sql();
                }
                auto ecrire = [&](const QStringList& lignes, const char* genre) {
                    QString texte = lignes.join(u'\n');
                    texte.replace(QLatin1String(":PDATEDEB"), premier.toString(QStringLiteral("''yyyy-MM-dd''")));
                    texte.replace(QLatin1String(":PDATEFIN"),
                                  dernier.toString(QStringLiteral("''yyyy-MM-dd 23:59:59''")));
                    const QString chemin =
                        dir.filePath(QStringLiteral("%1-%2.sql").arg(QLatin1String(code), QLatin1String(genre)));
                    QFile f(chemin);
                    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                    f.write("SET HEADING OFF;\n");
                    f.write(texte.toUtf8());
                    f.write(";\n");
                    return chemin;
                };
                scripts[QLatin1String(code)] = {ecrire(sql[0], "entier"), ecrire(sql[1], "execute")};
            }
        }
        module.IBTransaction1.commit();
        module.IBDatabase1.disconnect();
    }

    Processus exporter(const QString& code)
    {
        return lancer(QStringList{varen, QStringLiteral("export"), QStringLiteral("--quiet"), code,
                                  QStringLiteral("=;DATEDEB=%1;DATEFIN=%2;ENTETE=O").arg(dateDeb, dateFin),
                                  dir.filePath(code + QStringLiteral(".csv"))},
                      environnement(), dir.filePath(code + QStringLiteral(".log")));
    }
    // utf8: with the client character set the libraries use (isql's default is NONE, which
    // spares the engine the conversion of every text to UTF-8).
    Processus isql(const QString& script, const QString& sortie, bool utf8 = false)
    {
        QStringList args{QStringLiteral("isql-fb"), QStringLiteral("-q"),        QStringLiteral("-user"),
                         QStringLiteral("SYSDBA"),  QStringLiteral("-password"), QStringLiteral("masterkey")};
        if (utf8)
            args << QStringLiteral("-ch") << QStringLiteral("UTF8");
        return lancer(args + QStringList{QStringLiteral("-i"), script, base}, environnement(), sortie);
    }
};

Site& site(int pesees)
{
    static std::map<int, std::unique_ptr<Site>> sites;  // kept to the end, as the folder is
    auto& s = sites[pesees];
    if (!s)
        s = std::make_unique<Site>(pesees);
    return *s;
}

void comparer(benchmark::State& state, const QString& code)
{
    Site& s = site(100000);
    if (!s.erreur.isEmpty()) {
        state.SkipWithError(s.erreur.toStdString().c_str());
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty()) {
        state.SkipWithError("isql-fb is not installed (Debian package firebird3.0-utils)");
        return;
    }
    const auto& [entier, execute] = s.scripts.at(code);
    double export_ = 0, isqlEntier = 0, isqlExecute = 0, isqlUtf8 = 0, pic = 0;
    for (auto _ : state) {
        const Processus e = s.exporter(code);
        const Processus a = s.isql(entier, s.dir.filePath(code + QStringLiteral("-entier.txt")));
        const Processus b = s.isql(execute, s.dir.filePath(code + QStringLiteral("-execute.txt")));
        const Processus c = s.isql(execute, s.dir.filePath(code + QStringLiteral("-execute-utf8.txt")), true);
        if (!e.ok || !a.ok || !b.ok || !c.ok) {
            state.SkipWithError("a process failed (see the .log and .err files of the bench's folder)");
            return;
        }
        export_ += e.cpu;
        isqlEntier += a.cpu;
        isqlExecute += b.cpu;
        isqlUtf8 += c.cpu;
        pic = std::max(pic, e.picMo);
    }
    const double n = double(state.iterations());
    state.counters["export_cpu_s"] = export_ / n;
    state.counters["isql_meant_cpu_s"] = isqlEntier / n;
    state.counters["isql_run_cpu_s"] = isqlExecute / n;
    state.counters["ratio_meant"] = export_ / isqlEntier;
    state.counters["ratio_run"] = export_ / isqlExecute;
    state.counters["isql_run_utf8_cpu_s"] = isqlUtf8 / n;
    state.counters["ratio_run_utf8"] = export_ / isqlUtf8;
    state.counters["export_peak_MB"] = pic;
}

void BM_OutsideDetail(benchmark::State& state)
{
    comparer(state, QStringLiteral("DETAIL"));
}
void BM_OutsideDemoExport(benchmark::State& state)
{
    comparer(state, QStringLiteral("DEMO_EXPORT"));
}

// The peak memory of the whole `varen export` process for DETAIL at a given size (the
// million-weighing case takes some minutes to prepare and a few to run).
void BM_OutsidePeakMemory(benchmark::State& state)
{
    Site& s = site(int(state.range(0)));
    if (!s.erreur.isEmpty()) {
        state.SkipWithError(s.erreur.toStdString().c_str());
        return;
    }
    double pic = 0, cpu = 0;
    for (auto _ : state) {
        const Processus e = s.exporter(QStringLiteral("DETAIL"));
        if (!e.ok) {
            state.SkipWithError("varen export failed");
            return;
        }
        pic = std::max(pic, e.picMo);
        cpu += e.cpu;
    }
    state.counters["export_peak_MB"] = pic;
    state.counters["export_cpu_s"] = cpu / double(state.iterations());
    state.counters["file_MB"] =
        double(QFileInfo(s.dir.filePath(QStringLiteral("DETAIL.csv"))).size()) / (1024.0 * 1024.0);
}

// CPU time of the calling thread (the embedded engine works in it), as the machine's load
// makes wall times swing.
struct TempsCpu {
    static double maintenant()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    double debut = maintenant();
    void restart() { debut = maintenant(); }
    double ms() const { return maintenant() - debut; }
};

// What leaving joins out costs a run before its first row: building and preparing the
// statement on a new connection (as each `varen export` process makes one), with the
// catalogue reads (unique keys, the joined relations' columns, the database's routines)
// and the reading of the statement, against building and preparing it whole (range 1:
// DEMO_EXPORT, else DETAIL); CPU time. The parts are timed apart: the catalogue on a
// connection of its own, the reading on a catalogue already read.
void BM_OutsideStatementBuild(benchmark::State& state)
{
    Site& s = site(100000);
    if (!s.erreur.isEmpty()) {
        state.SkipWithError(s.erreur.toStdString().c_str());
        return;
    }
    const QString code = state.range(1) ? QStringLiteral("DEMO_EXPORT") : QStringLiteral("DETAIL");
    const bool reduire = state.range(0) != 0;
    double construction = 0, catalogue = 0, lecture = 0;
    for (auto _ : state) {
        state.PauseTiming();
        varen::ContexteExport appel;
        auto& module = varen::bench::connecterFichier(appel, s.base);
        {
            varen::exportation::TDM dm(appel);
            const varen::ExpDefinition def = dm.lireDefinition(code);
            state.ResumeTiming();
            varen::TRequeteExport r(dm);
            r.sansJointuresUniques = reduire;
            r.colonneClassement = true;
            TempsCpu t;
            r.construire(def, {});
            dm.IBQ_ExpReq.prepare();
            construction += t.ms();
            state.PauseTiming();
            if (reduire) {
                varen::ContexteExport autre;
                auto& m2 = varen::bench::connecterFichier(autre, s.base);
                varen::TRequeteExport e(dm);
                e.colonneClassement = true;
                e.construire(def, {});
                const QStringList entier = dm.IBQ_ExpReq.sql();
                varen::CatalogueJointures c;
                bool lu = false;
                const auto lecture1 = [&](const QSet<QString>& noms,
                                          bool routines) -> const varen::CatalogueJointures* {
                    if (!lu) {
                        t.restart();
                        c.cles = varen::lireClesUniques(&m2.IBDatabase1, &m2.IBTransaction1);
                        c.colonnes = varen::lireColonnes(&m2.IBDatabase1, &m2.IBTransaction1,
                                                         varen::relationsJointes(entier), noms);
                        if (routines)
                            c.routines = varen::lireRoutines(&m2.IBDatabase1, &m2.IBTransaction1);
                        catalogue += t.ms();
                        lu = true;
                    }
                    return &c;
                };
                varen::sansJointuresInutiles(entier, lecture1, true);
                m2.IBTransaction1.commit();
                m2.IBDatabase1.disconnect();
                t.restart();
                for (int i = 0; i < 100; ++i)
                    varen::sansJointuresInutiles(entier, lecture1, true);
                lecture += t.ms() / 100;
            }
        }
        module.IBTransaction1.commit();
        module.IBDatabase1.disconnect();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ready_ms"] = construction / n;
    if (reduire) {
        state.counters["catalogue_ms"] = catalogue / n;
        state.counters["reading_ms"] = lecture / n;
    }
}

BENCHMARK(BM_OutsideDetail)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OutsideDemoExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OutsideStatementBuild)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"reduce", "demo"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_OutsidePeakMemory)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
