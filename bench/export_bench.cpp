// The export run on the 100,000-weighing demo database, next to the raw fetch of the same
// SELECT written as text: the run's own cost (formatting, classification, scripts) is the
// difference. Each case also reports its resident-memory peak, measured from a reset of
// the high-water mark, so run the cases one per process or read them one by one.
#include "bench/bench_database.h"
#include "config_ui/ExpE_ModEdition.h"
#include "export/ContexteExport.h"
#include "export/ExpE_Demande.h"
#include "export/ExpE_Edit.h"
#include "export/ExpE_Mod.h"
#include "export/ExpE_Requete.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/ansi_text_file.h"
#include "platform/db/dataset.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/regional/date_text.h"
#include "platform/regional/date_time.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Scripts of the scripted definition, on its first ten columns.
const char* const kScripts[] = {
    "Resultat := cadre(ValeurInit, ' ', 12);",
    "Resultat := formatfloat('0.00', NoBon / 7);",
    "Resultat := cvF(formatfloat('0.000', NoBon / 3));",
    "Resultat := CORRESPONDANCE('DETAIL', 'SEXERUB', ValeurInit);",
    "Resultat := cadre(cvF(formatfloat('0.00', NoBon / 7)), '0', 10);",
    "Resultat := cadre(ValeurInit, '0', 8);",
    "Resultat := formatfloat('#,##0.0', NoBon);",
    "Resultat := cvF(ValeurInit);",
    "Resultat := CORRESPONDANCE('DETAIL', 'RACE', ValeurInit);",
    "Resultat := cadre(formatfloat('0', NoBon), ' ', 9);",
};

// kB of a line of /proc/self/status ("VmHWM:", "VmRSS:").
long statusKb(const char* cle)
{
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind(cle, 0) == 0)
            return std::atol(ligne.c_str() + std::strlen(cle));
    return 0;
}

// Resets the high-water mark to the current resident size (Linux 4.0 and later) and
// returns that size, so that VmHWM afterwards is the peak of what follows.
long debutMesure()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return statusKb("VmRSS:");
}

// A private copy of the cached database (the cache stays untouched), the connection
// module on it as an entry point opens it, and the two definitions: DETAIL as
// TDM_Edition::CreeTable makes it, and SCRIPTS, the same lines with scripts on ten of them.
struct Site {
    // The benchmark's call of the library, connected once for every measure.
    varen::ContexteExport appel;
    QDir dir{varen::bench::processFolder()};
    QString base, sortie, dateDeb, dateFin;

    Site()
    {
        const auto cache = varen::bench::cachedDemoDatabase(100000);
        base = dir.filePath("export.fdb");
        QFile::copy(cache.path, base);
        QFile(base).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        sortie = dir.filePath("export.txt");
        dateDeb = varen::platform::dateToStr(
            varen::platform::encodeDate(cache.firstDay.year(), cache.firstDay.month(), cache.firstDay.day()));
        dateFin = varen::platform::dateToStr(
            varen::platform::encodeDate(cache.lastDay.year(), cache.lastDay.month(), cache.lastDay.day()));

        varen::TFConnexion_mod* module = &varen::bench::connecterFichier(appel, base);
        {
            varen::exportation::TDM dm(appel);
            varen::TDM_Edition(dm).CreeTable(QStringLiteral("DETAIL"));
        }
        executer(
            "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE,"
            " EXPD_EXPORT, EXPD_TRI, EXPD_FORMAT, EXPD_MASQUE, EXPD_DEBUT, EXPD_LONGUEUR, EXPD_CRITERE)"
            " SELECT 'SCRIPTS', EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE, EXPD_EXPORT, EXPD_TRI,"
            " EXPD_FORMAT, EXPD_MASQUE, EXPD_DEBUT, EXPD_LONGUEUR, EXPD_CRITERE FROM EXPORTDETAIL"
            " WHERE EXPD_NOMFIC = 'DETAIL'");
        varen::db::Query positions(&module->IBDatabase1, &module->IBTransaction1);
        positions.setSql(
            "SELECT EXPD_POSITION FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'SCRIPTS' AND EXPD_EXPORT = 'O'"
            " ORDER BY EXPD_POSITION");
        positions.open();
        QList<qint64> liste;
        for (; !positions.eof() && liste.size() < 10; positions.next())
            liste << positions.field(0).asInteger();
        positions.close();
        varen::db::Query maj(&module->IBDatabase1, &module->IBTransaction1);
        maj.setSql(
            "UPDATE EXPORTDETAIL SET EXPD_EXPRESSION = :EX WHERE EXPD_NOMFIC = 'SCRIPTS' AND EXPD_POSITION = :P");
        for (int i = 0; i < liste.size(); ++i) {
            maj.paramByName("EX").setAsString(QString::fromLatin1(kScripts[i]));
            maj.paramByName("P").setAsInteger(int(liste[i]));
            maj.execSql();
        }
        module->IBTransaction1.commitRetaining();
    }
    void executer(const char* sql)
    {
        varen::db::Query q(&appel.FConnexion_mod->IBDatabase1, &appel.FConnexion_mod->IBTransaction1);
        q.setSql(QString::fromLatin1(sql));
        q.execSql();
    }
};

Site& site()
{
    static Site* s = new Site();  // lives as long as the process, like the host's connection
    return *s;
}

// VAREN_BENCH_COPIE=DIR keeps each case's file as DIR/<case>.txt, to compare two builds.
void garderSortie(const QString& cas)
{
    const QString dossier = qEnvironmentVariable("VAREN_BENCH_COPIE");
    if (dossier.isEmpty())
        return;
    const QString copie = dossier + QLatin1Char('/') + cas + QStringLiteral(".txt");
    QFile::remove(copie);
    QFile::copy(site().sortie, copie);
}

void compteurs(benchmark::State& state, const char* cas, long picKb, qint64 lignes)
{
    garderSortie(QString::fromLatin1(cas));
    state.counters["peak_MB"] = double(picKb) / 1024.0;
    state.counters["file_MB"] = double(QFileInfo(site().sortie).size()) / (1024.0 * 1024.0);
    state.counters["rows"] = double(lignes);
}

// (a) The SELECT the run builds for DETAIL, every value turned into text and written to
// the file through the data layer, one row kept at a time.
void BM_ExportRawFetch(benchmark::State& state)
{
    Site& s = site();
    varen::exportation::TDM dm(s.appel);
    varen::TRequeteExport requete(dm);
    requete.ConstruitRequete(QStringLiteral("DETAIL"), varen::FiltresExport{}.lignes());
    const QString sql = dm.IBQ_ExpReq.sql().join(QLatin1Char('\n'));
    long pic = 0;
    qint64 lignes = 0;
    for (auto _ : state) {
        const long avant = debutMesure();
        varen::db::Query q(dm.base, dm.transaction);
        q.setUnidirectional(true);
        q.setSql(sql);
        q.paramByName(QStringLiteral("PDATEDEB")).setAsDateTime(varen::platform::strToDateTime(s.dateDeb));
        q.paramByName(QStringLiteral("PDATEFIN")).setAsDateTime(varen::platform::strToDateTime(s.dateFin));
        varen::platform::AnsiTextFile fichier(s.sortie);
        q.open();
        lignes = 0;
        QString ligne;
        for (; !q.eof(); q.next()) {
            ligne.clear();
            for (int i = 0; i < q.fieldCount(); ++i) {
                ligne += q.field(i).asString();
                ligne += QLatin1Char(';');
            }
            fichier.writeLine(ligne);
            ++lignes;
        }
        q.close();
        fichier.close();
        pic = std::max(pic, statusKb("VmHWM:") - avant);
    }
    compteurs(state, "raw", pic, lignes);
}

// (b), (c) The run class itself (what ExportVAREN_Exp calls after connecting), without
// its progress window, on the whole period of the demo database.
void exporter(benchmark::State& state, const QString& code)
{
    Site& s = site();
    long pic = 0;
    qint64 lignes = 0;
    for (auto _ : state) {
        const long avant = debutMesure();
        varen::exportation::TDM dm(s.appel);
        varen::TFExpE_Edit run(dm);
        run.afficher = false;
        varen::DemandeExport d;
        d.code = code;
        d.fichier = s.sortie;
        d.dateDeb = s.dateDeb;
        d.dateFin = s.dateFin;
        d.debug = dm.Debug;
        run.Edition(d);
        lignes = run.lignesEcrites;
        pic = std::max(pic, statusKb("VmHWM:") - avant);
    }
    compteurs(state, code.toLatin1().constData(), pic, lignes);
}

void BM_ExportDetail(benchmark::State& state)
{
    exporter(state, QStringLiteral("DETAIL"));
}
void BM_ExportScripts(benchmark::State& state)
{
    exporter(state, QStringLiteral("SCRIPTS"));
}

BENCHMARK(BM_ExportRawFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportDetail)->Unit(benchmark::kMillisecond)->Iterations(3);
// One pass: each CORRESPONDANCE evaluation costs a database round trip.
BENCHMARK(BM_ExportScripts)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
