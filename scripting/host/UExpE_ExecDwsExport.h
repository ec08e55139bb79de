#pragma once
// The script host: one TFP per evaluation of a field expression. It carries the
// inputs of the evaluation (the weighing's numbers, the field's initial value, the
// program), the result, the error text that library functions record, the outside
// (ODBC) connection of the scripts and the Firebird database they use. traitementDws
// is the one routine through which the rest of the system runs an expression. The host
// carries the library call the evaluation belongs to: the engine hands the host to each
// library function, which finds there the call's connection, look-ups and time watch.
//
// The compiled form of each program text is kept until FinalizeDws (at most 1,024 texts):
// the host asks for a market line per weighing all day with the same few programs, and
// a compiled program depends on its text alone. Each evaluation still gets fresh
// variables, a fresh host and the final rollback; the memory its variables live in is
// that of the program's previous evaluation on the same thread, reset.
#include "scripting/engine/engine.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace varen {

namespace db {
class Database;
}
class Appel;
class SurveillanceDuree;
namespace ado {
class Connection;
}

class TFP {
public:
    // Creation for the given call, then init: the outside connection exists, not connected.
    explicit TFP(Appel& appel);
    // A host whose outside connection is made only when a script reaches it (baseOracle):
    // an evaluation that never does then costs no connection object.
    struct OracleALaDemande {};
    TFP(Appel& appel, OracleALaDemande);
    // Runs liberer if the caller has not; its errors are then dropped.
    ~TFP();
    TFP(const TFP&) = delete;
    TFP& operator=(const TFP&) = delete;

    void init();
    // Keeps the program text and the database; always an empty error text.
    QString loadPrgManuel(const QString& contenuScript, db::Database* laBaseBDD);
    // Compiles (or finds compiled) and runs VScriptPrg; empty on success, else the
    // error text. VResultat holds what the program left in Resultat.
    QString executionScript();
    // Rolls back and disconnects the outside connection (a disconnection error is
    // shown and passed over), then rolls the database's default transaction back with
    // retain when it is active; an error of that last step reaches the caller.
    void liberer();

    // The outside connection, made (not connected) if this host has none yet.
    ado::Connection& baseOracle();

    // The database for the functions that need one: laBase, or the one the call opens on
    // first need when it allows it (Appel::connexionALaDemande); null when there is none.
    db::Database* baseFirebird();

    // The library call the evaluation belongs to.
    Appel& appel;
    QStringList Memo7;  // compiler messages of a refused program
    QString Memo8;  // the program about to be compiled
    db::Database* laBase = nullptr;
    QString errScript;
    std::unique_ptr<ado::Connection> laBaseOracle;
    QString scriptManuel;
    bool etatScript = false;
    // memoShowmessage and panelBloq: no display target is ever given in this system.
    QString VResultat;
    qint32 VNoBon = 0;
    qint32 VNoTuerie = 0;
    QString VNoPesee;
    QString VScriptPrg;
    QString VChaineInitiale;
    // Longest run of the program in milliseconds; 0 for no limit. Past it the program
    // stops with a run-time error, as any that fails: in its loops and calls, in pause,
    // and in a statement on the Firebird database, which is cancelled (the call's
    // SurveillanceDuree). An evaluation that went past it fails whatever happened after.
    int dureeMaxMs = 0;
    // The engine's run-time error reports of the last execution, each followed by CR LF;
    // the returned error text does not carry them.
    QString messagesExecution;

private:
    bool libere_ = false;
    // The watch of the running limited execution, told about a database opened late.
    SurveillanceDuree* surveillance_ = nullptr;
};

class TGestionParam;
// The site's time limit of an evaluation, as every evaluation takes it: [VAREN]
// DUREE_MAX_EXPRESSION of the parameter file, in milliseconds; 0 (none) when it is
// missing, not a number or not positive.
int dureeMaxExpression(TGestionParam& parametres);

// One evaluation within the given call: the value to use, and in erreurRetour an error
// text or nothing. An empty program passes the initial value through without creating a
// host. An evaluation started while another one lets window messages run gets its own
// host; the outer one goes on with its own when the inner one ends.
// messagesExecution, when given, receives the engine's own run-time error reports
// (position, class and message), which erreurRetour leaves out.
// dureeMaxMs: the program's time limit in milliseconds, 0 for none (the default).
QString traitementDws(Appel& appel, const QString& chaineInitale, int NoBon, int noTuerie, const QString& noPesee,
                      const QString& scriptPrg, QString& erreurRetour, QString* messagesExecution = nullptr,
                      int dureeMaxMs = 0);

// Forgets the compiled programs.
void viderCacheScripts();
// What FinalizeDws does for the scripts: the engine keeps no thread, so only the
// compiled programs go. A second call does nothing more.
void finaliserScripts();

// The compiler's answer for a program text, compiled once until the programs are forgotten.
std::shared_ptr<const script::CompileResult> programmeCompile(const QString& texte);
// The same answer, not kept: the editor checks every text the user pauses on, and those
// are not worth keeping.
script::CompileResult compilerScript(const QString& texte);
// The units every program sees, in the order names are looked up: the host's own, then the
// engine's standard unit (the editor lists them, their declarations as written).
std::vector<std::shared_ptr<const script::Unit>> unitesScript();

// The host of the run that is calling a library function; a run without one is an
// error of the caller (EScriptError).
TFP& hoteScript(script::Call& c);

}  // namespace varen
