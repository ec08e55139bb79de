// The inspection station's calls through dlopen, each next to the bare connect-start-
// commit-disconnect cycle on the same 100,000-weighing database, side by side in one run:
// a consignment (mode "C", the reasons form validated at once) and one lesion (mode "L",
// the lesion form: touch a lesion, add, close); each then refreshes the summary, commits
// and disconnects.
// VAREN_BENCH_SERVER=localhost/PORT runs both through a Firebird server.
#include "bench/bench_database.h"
#include "infrastructure/Appel.h"
#include "infrastructure/Connexion_mod.h"
#include "inspection/Halvane_Appel.h"
#include "inspection/include/Halvane.h"
#include "platform/database_location.h"
#include "platform/db/database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <dlfcn.h>

namespace {

using FnInsp = void (*)(HalvaneShortString, int32_t, int32_t, double, HalvaneShortString, HalvaneShortString,
                        HalvaneShortString, HalvaneShortString, HalvaneShortString);

QByteArray court(const char* texte)
{
    const QByteArray b(texte);
    return char(b.size()) + b;
}
const unsigned char* p(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// A copy of the cached database registered for the libraries, the library loaded, and a
// watcher that validates the reasons form as soon as it shows.
struct Station {
    QDir dir{varen::bench::processFolder()};
    FnInsp inspecter = nullptr;
    int animal = 0;
    QTimer valideur;

    Station()
    {
        varen::bench::ensureApplication();
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
        const QString base = dir.filePath("inspection.fdb");
        QFile::copy(varen::bench::cachedDemoDatabase(100000).path, base);
        const QString serveur = qEnvironmentVariable("VAREN_BENCH_SERVER");
        QFile(base).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        varen::platform::registerDatabase(
            serveur.isEmpty() ? base : serveur + u':' + base, QStringLiteral("SYSDBA"),
            qEnvironmentVariable("VAREN_BENCH_SERVER_PASSWORD", QStringLiteral("masterkey")));
        void* bibliotheque = dlopen(VAREN_HALVANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!bibliotheque)
            std::abort();
        inspecter = reinterpret_cast<FnInsp>(dlsym(bibliotheque, "Form_Insp_DLLXE"));
        valideur.setInterval(0);
        QObject::connect(&valideur, &QTimer::timeout, [] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            auto cliquer = [w](const char* nom) {
                if (auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(nom)))
                    b->click();
            };
            if (w->objectName() == QLatin1String("FISConsignes")) {
                cliquer("Valider");
            } else if (w->objectName() == QLatin1String("FISLesions")) {
                // A lesion of the first organ that does not consign (the demonstration's
                // "Arthrite"), added, then the form closed.
                if (auto* lesions = w->findChild<QWidget*>(QStringLiteral("grilleLesions")))
                    for (QAbstractButton* panneau : lesions->findChildren<QAbstractButton*>())
                        if (panneau->text() == QLatin1String("Arthrite"))
                            panneau->click();
                cliquer("BoutonAjout");
                cliquer("BoutonFermer");
            }
        });
        valideur.start();
    }

    // One call on a new carcass (so that nothing is recorded twice).
    void appeler(const char* m)
    {
        ++animal;
        const QByteArray mode = court(m), pays = court("FR"), ident = court("BENCH"), espece = court("B"),
                         oper = court("VET01"), poste = court("P01");
        inspecter(p(mode), 900000 + animal, animal, 46000.0, p(pays), p(ident), p(espece), p(oper), p(poste));
    }
};

Station& station()
{
    static Station* s = new Station();
    return *s;
}

bool cycleNu()
{
    varen::Appel appel;
    const bool ouverte = appel.connecter().IBDatabase1.connected();
    appel.libererConnexion();
    return ouverte;
}

void BM_Inspection_ConsignmentSideBySide(benchmark::State& state)
{
    Station& s = station();
    varen::bench::sideBySide(state, cycleNu, [&s] { s.appeler("C"); });
}
BENCHMARK(BM_Inspection_ConsignmentSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Inspection_LesionSideBySide(benchmark::State& state)
{
    Station& s = station();
    varen::bench::sideBySide(state, cycleNu, [&s] { s.appeler("L"); });
}
BENCHMARK(BM_Inspection_LesionSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a call checks of the host's values before any form opens (each string's bytes, the
// keys, the date, the widths), next to the bare cycle: the checks' share of a call.
void BM_Inspection_ValidationSideBySide(benchmark::State& state)
{
    station();
    const QByteArray mode = court("L"), pays = court("FR"), ident = court("FR1234567890"), espece = court("B"),
                     oper = court("VET01"), poste = court("P01");
    int refus = 0;
    varen::bench::sideBySide(state, cycleNu, [&] {
        QStringList illisibles;
        varen::insp::ContexteInspection c;
        c.ModeInsp = varen::insp::texteCourt(p(mode));
        c.EntreeBon = 1090;
        c.EntreeTuerie = 5;
        c.EntreeDate = 46367.0;
        for (const auto& [chaine, champ] :
             {std::pair{&pays, &c.AnimPays}, std::pair{&ident, &c.AnimNoIdent}, std::pair{&espece, &c.EspeceCode},
              std::pair{&oper, &c.OperCode}, std::pair{&poste, &c.PosteNumero}}) {
            if (!varen::insp::courtLisible(p(*chaine)))
                illisibles << QStringLiteral("?");
            *champ = varen::insp::texteCourt(p(*chaine));
        }
        refus += int(varen::insp::refusContexte(c, illisibles).size());
    });
    if (refus != 0)
        state.SkipWithError("valid keys refused");
}
BENCHMARK(BM_Inspection_ValidationSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
