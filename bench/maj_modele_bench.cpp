// The parameter model update: a database whose workstations have never been updated (every
// step on every pair), the run that follows on each start once they are (step 136 only), and
// a large catalogue of which a few pairs are behind, against one reading of its pairs.
#include "bench/bench_database.h"
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gest_CatalogueModele.h"
#include "infrastructure/Gest_GestionIniBdd.h"
#include "infrastructure/Gest_UMajModele.h"
#include "infrastructure/Gest_Wait.h"
#include "platform/db/dataset.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <QElapsedTimer>
#include <QFile>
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
    q.setSql(
        "CREATE TABLE INI_CONFIG (POSTE VARCHAR(50) NOT NULL, POSTE_LIB VARCHAR(50), "
        "SESSION VARCHAR(50) NOT NULL, SESSION_LIB VARCHAR(50), FICHIER VARCHAR(50) NOT NULL, "
        "SECTION VARCHAR(50) NOT NULL, SECTION_LIB VARCHAR(50), SECTION_NIVEAU INTEGER, "
        "SECTION_RUBRIQUE VARCHAR(50), CHAMP VARCHAR(50) NOT NULL, CHAMP_ACTIF CHAR(1), "
        "CHAMP_VALEUR VARCHAR(200), CHAMP_NIVEAU INTEGER, CHAMP_VALEURPOSSIBLE VARCHAR(200), "
        "CHAMP_VALEURDEF VARCHAR(200), CHAMP_AIDE VARCHAR(200), "
        "CONSTRAINT PK_INI_CONFIG PRIMARY KEY (POSTE, SESSION, FICHIER, SECTION, CHAMP))");
    q.execSql();
    tr.commit();
    varen::db::Query ins(&d, &tr);
    ins.setSql(
        "INSERT INTO INI_CONFIG (POSTE, SESSION, FICHIER, SECTION, CHAMP, CHAMP_ACTIF, CHAMP_VALEUR) "
        "VALUES (:P, 'U', 'VAREN', 'INIPESEE', 'ARRONDI', 'O', '1')");
    for (int i = 0; i < paires; ++i) {
        ins.paramByName("P").setAsString(QStringLiteral("POSTE%1").arg(i));
        ins.execSql();
    }
    if (tr.active())  // nothing to insert: nothing started
        tr.commit();
    d.disconnect();
    return chemin;
}

// The benchmark's call of the library, for the whole process.
varen::Appel& appel = *new varen::Appel();

// What an entry point sets up before the store: the connection module on that database.
void ouvrirConnexion(const QString& chemin)
{
    varen::bench::connecterFichier(appel, chemin);
}

void majModele()
{
    varen::TDMGest_GestionIniBdd store(appel.FConnexion_mod.get());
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
        appel.libererConnexion();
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
    appel.libererConnexion();
    state.counters["paires_par_s"] = benchmark::Counter(paires, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MajModeleAJour)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A catalogue of `couples` pairs. The pairs at the current version hold what an update left
// for the first `cles` definitions of step 1 and for step 136, and their version row; the
// last `enRetard` pairs are behind, at version `version` (none for 0), with the same keys
// as values only.
QString baseCatalogue(const QTemporaryDir& dir, int couples, int enRetard, int version, int cles)
{
    const QString chemin = nouvelleBase(dir, 0);
    varen::db::Database d(chemin);
    d.params() = kParams;
    d.connect();
    varen::db::Transaction tr(&d);
    varen::db::Query ins(&d, &tr);
    ins.setSql(
        "INSERT INTO INI_CONFIG (POSTE, POSTE_LIB, SESSION, SESSION_LIB, FICHIER, SECTION, SECTION_LIB, "
        "SECTION_NIVEAU, SECTION_RUBRIQUE, CHAMP, CHAMP_ACTIF, CHAMP_VALEUR, CHAMP_NIVEAU, "
        "CHAMP_VALEURPOSSIBLE, CHAMP_VALEURDEF, CHAMP_AIDE) VALUES (:P, :PL, :S, :SL, :F, :SE, :SEL, :SEN, "
        ":SER, :C, 'O', :V, :CN, :VP, :VD, :A)");
    std::vector<const varen::OperationModele*> definitions;
    for (const varen::EtapeModele& e : varen::catalogueModele()) {
        for (const varen::OperationModele& op : e.operations) {
            if (op.genre == varen::OperationModele::Genre::Definition
                && ((e.numero == 1 && int(definitions.size()) < cles) || e.numero == 136))
                definitions.push_back(&op);
        }
    }
    auto texte = [&](const char* nom, const QString& v) {
        if (v.isEmpty())
            ins.paramByName(nom).clear();
        else
            ins.paramByName(nom).setAsString(v);
    };
    for (int i = 0; i < couples; ++i) {
        const bool aJour = i < couples - enRetard;
        const QString poste = QStringLiteral("POSTE%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString session = QStringLiteral("U%1").arg(i % 7);
        auto ligne = [&](bool libelles, const QString& fichier, const QString& section, const QString& sectionLib,
                         int niveau, const QString& rubrique, const QString& champ, const QString& valeur,
                         int champNiveau, const QString& possibles, const QString& defaut, const QString& aide) {
            texte("P", poste);
            texte("PL", libelles ? poste : QString());
            texte("S", session);
            texte("SL", libelles ? session : QString());
            texte("F", fichier);
            texte("SE", section);
            texte("SEL", sectionLib.left(50));
            ins.paramByName("SEN").setAsInteger(niveau);
            texte("SER", rubrique.left(50));
            texte("C", champ);
            texte("V", valeur);
            ins.paramByName("CN").setAsInteger(champNiveau);
            texte("VP", possibles);
            texte("VD", defaut);
            texte("A", aide.left(200));
            ins.execSql();
        };
        for (const varen::OperationModele* op : definitions) {
            if (aJour)
                ligne(true, op->fichier, op->section, op->sectionLib, op->sectionNiveau == -1 ? 2 : op->sectionNiveau,
                      op->sectionRubrique, op->champ, op->valeur, op->champNiveau, op->valeurPossible, op->valeurDef,
                      op->aide);
            else
                ligne(false, op->fichier, op->section, op->section, 2, QString(), op->champ, op->valeur, 2, QString(),
                      QString(), QString());
        }
        // A version is written as a value: without labels, so that the pair is listed
        // twice, as in a real table.
        if (aJour || version > 0)
            ligne(false, "VAREN", "VERSION", QString(), 3, QString(), "NUMERO",
                  QString::number(aJour ? varen::TMajModele::kVersionModele : version), 3, QString(), QString(),
                  QString());
    }
    tr.commit();
    // The definitions of step 136 carry the labels of the pair's last entry in the list of
    // pairs, as the update that wrote them left them.
    varen::db::Query liste(&d, &tr);
    liste.setSql("select DISTINCT POSTE,POSTE_LIB,SESSION,SESSION_LIB FROM INI_CONFIG order by POSTE,SESSION");
    QStringList sansLibelles;
    QString poste;
    bool libelleNul = false;
    for (liste.open(); !liste.eof(); liste.next()) {
        if (!poste.isEmpty() && liste.field(0).asString() != poste && libelleNul)
            sansLibelles << poste;
        poste = liste.field(0).asString();
        libelleNul = liste.field(1).isNull();
    }
    if (libelleNul)
        sansLibelles << poste;
    liste.close();
    varen::db::Query maj(&d, &tr);
    maj.setSql("UPDATE INI_CONFIG SET POSTE_LIB = NULL, SESSION_LIB = NULL WHERE POSTE = :P AND SECTION = 'PLANNING'");
    for (const QString& p : sansLibelles) {
        maj.paramByName("P").setAsString(p);
        maj.execSql();
    }
    if (tr.active())
        tr.commit();
    d.disconnect();
    return chemin;
}

// The time to read every row of the catalogue once.
double lectureLignes(const QString& chemin)
{
    varen::db::Database d(chemin);
    d.params() = kParams;
    d.connect();
    varen::db::Transaction tr(&d);
    QElapsedTimer montre;
    montre.start();
    varen::db::Query q(&d, &tr);
    q.setUnidirectional(true);
    q.setSql("select * FROM INI_CONFIG");
    for (q.open(); !q.eof(); q.next()) {
    }
    q.close();
    const double secondes = double(montre.nsecsElapsed()) / 1e9;
    if (tr.active())
        tr.commit();
    d.disconnect();
    return secondes;
}

// The time to read the pairs of the catalogue once, as the update lists them.
double lecturePaires(const QString& chemin, int& paires)
{
    varen::db::Database d(chemin);
    d.params() = kParams;
    d.connect();
    varen::db::Transaction tr(&d);
    QElapsedTimer montre;
    montre.start();
    varen::db::Query q(&d, &tr);
    q.setSql("select DISTINCT POSTE,POSTE_LIB,SESSION,SESSION_LIB FROM INI_CONFIG order by POSTE,SESSION");
    paires = 0;
    for (q.open(); !q.eof(); q.next())
        ++paires;
    q.close();
    const double secondes = double(montre.nsecsElapsed()) / 1e9;
    if (tr.active())
        tr.commit();
    d.disconnect();
    return secondes;
}

// Args: pairs, pairs behind, their version, step-1 keys per pair.
void BM_MajModeleGrandCatalogue(benchmark::State& state)
{
    const int couples = int(state.range(0)), enRetard = int(state.range(1));
    varen::ScopedWaitNotice silence(std::make_unique<varen::RecordingWaitNotice>());
    QTemporaryDir dir;
    const QString modele = baseCatalogue(dir, couples, enRetard, int(state.range(2)), int(state.range(3)));
    int paires = 0;
    double lecture = lecturePaires(modele, paires);
    lecture = std::min(lecture, lecturePaires(modele, paires));  // the better of two, warm
    if (paires != 2 * couples - enRetard)  // a pair at the current version is listed twice
        state.SkipWithError("the catalogue does not hold the pairs asked for");
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString chemin = dir.filePath("copie.fdb");
        QFile::remove(chemin);
        QFile::copy(modele, chemin);
        ouvrirConnexion(chemin);
        state.ResumeTiming();
        QElapsedTimer montre;
        montre.start();
        majModele();
        total += double(montre.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        appel.libererConnexion();
        state.ResumeTiming();
    }
    const double lignes = std::min(lectureLignes(modele), lectureLignes(modele));
    state.counters["lecture_paires_ms"] = lecture * 1000;
    state.counters["rapport"] = total / double(state.iterations()) / lecture;
    // Against reading every row of the pairs once instead of their list.
    state.counters["lecture_lignes_ms"] = lignes * 1000;
    state.counters["rapport_lignes"] = total / double(state.iterations()) / lignes;
}
BENCHMARK(BM_MajModeleGrandCatalogue)
    ->Args({5000, 60, 134, 20})
    ->Args({5000, 60, 125, 20})
    ->Args({5000, 60, 0, 20})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
