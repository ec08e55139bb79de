// The integrator's workbench: the check that runs after each pause in typing (compile
// only) on the 56-line sample program and on a 300-line expression, and the definition
// editor's preview of DETAIL on the 100,000-weighing database, from the click to the grid
// filled (the run stops at 50 lines: it must not read every row).
#include "bench/bench_database.h"
#include "config_ui/ExpE_ApercuFenetre.h"
#include "config_ui/ExpE_ModEdition.h"
#include "export/ContexteExport.h"
#include "export/ExpE_Mod.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/regional/regional.h"
#include "config_ui/editor/AideScript.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace {

QString exemple()
{
    QFile f(QStringLiteral(VAREN_EXEMPLE_SCRIPT));
    f.open(QIODevice::ReadOnly);
    QString texte = QString::fromUtf8(f.readAll());
    // As the editor loads it: the last line without its line break.
    if (texte.endsWith(QLatin1Char('\n')))
        texte.chop(1);
    return texte;
}

// 300 lines of what integrators write: declarations, tests, loops, the host's functions.
QString expression300()
{
    QStringList l{QStringLiteral("var i, n : Integer;"), QStringLiteral("var s, t : String;"),
                  QStringLiteral("var f : Float;"),      QStringLiteral("begin"),
                  QStringLiteral("  s := ValeurInit;"),  QStringLiteral("  n := 0;")};
    int k = 0;
    while (l.size() + 9 <= 296) {
        ++k;
        l << QStringLiteral("  // bloc %1").arg(k) << QStringLiteral("  if Copy(s, 1, 1) = '%1' then").arg(k % 10)
          << QStringLiteral("  begin") << QStringLiteral("    t := cadre(IntToStr(NoBon + %1), '0', 8);").arg(k)
          << QStringLiteral("    f := StrToFloatDef(stringReplace(s, '.', ','), 0) * %1.5;").arg(k)
          << QStringLiteral("    s := formatfloat('0.00', f) + ';' + UpperCase(Trim(t));")
          << QStringLiteral("  end else if Length(s) > %1 then").arg(k % 7)
          << QStringLiteral("    for i := 1 to %1 do n := n + Ord(s[i]) mod 7;").arg(k % 5 + 1)
          << QStringLiteral("  Resultat := correspondance('DETAIL', 'SEXERUB', s) + IntToStr(n);");
    }
    while (l.size() < 299)
        l << QStringLiteral("  n := n + 1;");
    l << QStringLiteral("end;");
    return l.join(QLatin1Char('\n'));
}

void verifier(benchmark::State& state, const QString& texte)
{
    if (!varen::verifierScript(texte).ok) {
        state.SkipWithError(varen::verifierScript(texte).message.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(varen::verifierScript(texte));
    state.counters["lines"] = double(texte.count(QLatin1Char('\n')) + 1);
}

void BM_LiveCheck_SampleProgram(benchmark::State& state)
{
    verifier(state, exemple());
}
BENCHMARK(BM_LiveCheck_SampleProgram)->Unit(benchmark::kMicrosecond);

void BM_LiveCheck_300LineExpression(benchmark::State& state)
{
    verifier(state, expression300());
}
BENCHMARK(BM_LiveCheck_300LineExpression)->Unit(benchmark::kMicrosecond);

// A private copy of the cached database with DETAIL installed.
QString baseApercu()
{
    static const QString base = [] {
        const QDir dir(varen::bench::processFolder());
        const QString chemin = dir.filePath("apercu.fdb");
        QFile::copy(varen::bench::cachedDemoDatabase(100000).path, chemin);
        QFile(chemin).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        varen::ContexteExport appel;
        auto& m = varen::bench::connecterFichier(appel, chemin);
        {
            varen::exportation::TDM dm(appel);
            varen::TDM_Edition(dm).CreeTable(QStringLiteral("DETAIL"));
        }
        m.IBTransaction1.commit();
        m.IBDatabase1.disconnect();
        return chemin;
    }();
    return base;
}

void BM_Preview_Detail(benchmark::State& state)
{
    varen::bench::ensureApplication();
    varen::ContexteExport appel;
    varen::bench::connecterFichier(appel, baseApercu());
    varen::exportation::TDM dm(appel);
    varen::TFExpE_Apercu fenetre(dm, QStringLiteral("DETAIL"));
    // The whole database's period: 100,000 rows the preview must not read.
    fenetre.EditDateDeb->setText(varen::platform::dateToStr(varen::platform::encodeDate(1980, 1, 1)));
    fenetre.EditDateFin->setText(varen::platform::dateToStr(varen::platform::encodeDate(2040, 12, 31)));
    fenetre.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        fenetre.actualiser();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(fenetre.grille->rowCount());
    if (fenetre.grille->rowCount() != 50)
        state.SkipWithError("the preview did not show 50 lines");
}
BENCHMARK(BM_Preview_Detail)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
