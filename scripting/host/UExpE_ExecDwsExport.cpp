#include "scripting/host/UExpE_ExecDwsExport.h"

#include "infrastructure/Connexion_mod.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "scripting/engine/call.h"
#include "platform/odbc/connection.h"
#include "infrastructure/Gest_UGestionParam.h"
#include "scripting/host/SurveillanceDuree.h"
#include "scripting/host/UEtiquette.h"

#include <QHash>
#include <atomic>
#include <mutex>

namespace varen {

namespace {

const script::Engine& moteur()
{
    static const script::Engine engine = [] {
        script::Engine e;
        e.addUnit(script::uniteEtiquette().unite);
        return e;
    }();
    return engine;
}

// The compiled programs. An export evaluates the same few texts for every row and the
// market lines for every weighing; the bound only matters to an editor session or a
// host that tries many.
struct Cache {
    std::mutex garde;
    QHash<QString, std::shared_ptr<const script::CompileResult>> programmes;
    // The texts met last, recognised by their shared character data: an export passes
    // the same string for every row, so most look-ups need neither hash nor compare.
    // Holding the string keeps its data alive and unchanged, so the address cannot
    // stand for another text meanwhile.
    struct Recent {
        QString texte;
        std::shared_ptr<const script::CompileResult> compile;
    };
    static constexpr int kRecents = 8;
    Recent recents[kRecents];
    int prochain = 0;
    void oublier()
    {
        programmes.clear();
        for (Recent& r : recents)
            r = Recent{};
    }
};
constexpr qsizetype kProgrammesMax = 1024;

Cache& cache()
{
    static Cache c;
    return c;
}

// Counts the times the compiled programs were forgotten: a thread's kept states of an
// older count are of programs forgotten since.
std::atomic<quint64> generationCache{0};

// The run states of the programs evaluated last on this thread. An export evaluates the
// same few texts for every row; building a run's state (its variable slots, its frames)
// costs more than running a short expression, so each evaluation takes the state its text
// left, reset to new, instead. The texts are recognised by their shared character data
// (an export passes the same string for every row), as the compile cache's recent texts.
struct EtatRecent {
    QString texte;  // holds the text's data: its address cannot stand for another text
    std::shared_ptr<const script::CompileResult> compile;
    std::unique_ptr<script::Execution> run;  // null while an evaluation of the text runs
    quint64 generation = 0;
};
struct EtatsThread {
    static constexpr int kEtats = 16;  // more than the scripted columns of most definitions
    EtatRecent etats[kEtats];
    int prochain = 0;
};
thread_local EtatsThread etatsThread;

// What one evaluation runs: the compiled program and, when the program was accepted, an
// execution of it as new. An evaluation that starts while another of the same text runs
// (a script letting window messages run) gets an execution of its own.
class EtatEvaluation {
public:
    explicit EtatEvaluation(const QString& texte)
    {
        const quint64 generation = generationCache.load(std::memory_order_relaxed);
        EtatsThread& t = etatsThread;
        for (EtatRecent& e : t.etats) {
            if (!e.compile || e.texte.constData() != texte.constData() || e.texte.size() != texte.size())
                continue;
            if (e.generation != generation) {
                e = EtatRecent{};
                break;
            }
            compile = e.compile;
            run = std::move(e.run);
            origine_ = &e;
            break;
        }
        if (!compile) {
            compile = programmeCompile(texte);
            EtatRecent& e = t.etats[t.prochain];
            t.prochain = (t.prochain + 1) % EtatsThread::kEtats;
            e = EtatRecent{texte, compile, nullptr, generation};
            origine_ = &e;
        }
        if (!run && accepte())
            run = std::make_unique<script::Execution>(compile->program);
    }
    // The execution goes back to its text's state, reset; unless that state went to
    // another text meanwhile, or holds another execution already.
    ~EtatEvaluation()
    {
        if (!run)
            return;
        try {
            run->reset();
        } catch (...) {
            return;  // the execution goes with its memory
        }
        if (origine_->compile == compile && !origine_->run)
            origine_->run = std::move(run);
    }
    EtatEvaluation(const EtatEvaluation&) = delete;
    EtatEvaluation& operator=(const EtatEvaluation&) = delete;

    // Runs only a program the compiler had nothing to say about.
    bool accepte() const { return compile->program && compile->messages.empty(); }

    std::shared_ptr<const script::CompileResult> compile;
    std::unique_ptr<script::Execution> run;

private:
    EtatRecent* origine_ = nullptr;
};

}  // namespace

std::shared_ptr<const script::CompileResult> programmeCompile(const QString& texte)
{
    Cache& c = cache();
    std::unique_lock lock(c.garde);
    for (const Cache::Recent& r : c.recents)
        if (r.compile && r.texte.constData() == texte.constData() && r.texte.size() == texte.size())
            return r.compile;
    std::shared_ptr<const script::CompileResult> compile;
    if (auto it = c.programmes.constFind(texte); it != c.programmes.cend()) {
        compile = *it;
    } else {
        lock.unlock();
        compile = std::make_shared<const script::CompileResult>(moteur().compile(texte));
        lock.lock();
        if (c.programmes.size() >= kProgrammesMax)
            c.oublier();
        c.programmes.insert(texte, compile);
    }
    c.recents[c.prochain] = {texte, compile};
    c.prochain = (c.prochain + 1) % Cache::kRecents;
    return compile;
}

script::CompileResult compilerScript(const QString& texte)
{
    return moteur().compile(texte);
}

std::vector<std::shared_ptr<const script::Unit>> unitesScript()
{
    return {script::uniteEtiquette().unite, script::Unit::system()};
}

void viderCacheScripts()
{
    Cache& c = cache();
    std::lock_guard lock(c.garde);
    c.oublier();
    generationCache.fetch_add(1, std::memory_order_relaxed);
    // This thread's states go now; other threads' when they next look.
    for (EtatRecent& e : etatsThread.etats)
        if (e.run)
            e = EtatRecent{};
}

void finaliserScripts()
{
    viderCacheScripts();
}

TFP& hoteScript(script::Call& c)
{
    auto* h = c.host<TFP>();
    if (!h)
        throw Exception(QStringLiteral("No script host for this run"));
    return *h;
}

TFP::TFP(Appel& appel) : appel(appel)
{
    init();
}

TFP::TFP(Appel& appel, OracleALaDemande) : appel(appel) {}

TFP::~TFP()
{
    if (!libere_) {
        try {
            liberer();
        } catch (...) {
            // Already unwinding from the evaluation's own error: that one goes on.
        }
    }
}

void TFP::init()
{
    laBaseOracle = std::make_unique<ado::Connection>();
}

QString TFP::loadPrgManuel(const QString& contenuScript, db::Database* laBaseBDD)
{
    scriptManuel = contenuScript;
    laBase = laBaseBDD;
    return QString();
}

ado::Connection& TFP::baseOracle()
{
    if (!laBaseOracle)
        laBaseOracle = std::make_unique<ado::Connection>();
    return *laBaseOracle;
}

db::Database* TFP::baseFirebird()
{
    if (!laBase) {
        if (appel.connexionALaDemande) {
            laBase = &(appel.FConnexion_mod ? *appel.FConnexion_mod : appel.connecter()).IBDatabase1;
            if (surveillance_)
                surveillance_->surveiller(laBase);
        }
    }
    return laBase;
}

int dureeMaxExpression(TGestionParam& parametres)
{
    bool ok = false;
    const int duree =
        parametres.ReadString(QStringLiteral("VAREN"), QStringLiteral("DUREE_MAX_EXPRESSION"), QStringLiteral("0"))
            .trimmed()
            .toInt(&ok);
    return ok && duree > 0 ? duree : 0;
}

QString TFP::executionScript()
{
    errScript.clear();
    messagesExecution.clear();
    Memo8 = VScriptPrg;
    EtatEvaluation etat(VScriptPrg);
    if (!etat.accepte()) {
        QString texte = QStringLiteral("Erreur Syntaxe Script : \n\r");
        for (const script::Message& m : etat.compile->messages) {
            const QString ligne = m.fullText();
            Memo7 << ligne;
            texte += ligne + QStringLiteral("\r\n");
        }
        return texte;
    }
    const script::UniteEtiquette& u = script::uniteEtiquette();
    script::Execution& run = *etat.run;
    run.setHostContext(this);
    if (dureeMaxMs > 0) {
        script::RunLimits limites;
        limites.timeLimitMs = dureeMaxMs;
        run.setLimits(limites);
    }
    run.setVariable(u.NoBon, qint64(VNoBon));
    run.setVariable(u.NoTuerie, qint64(VNoTuerie));
    run.setVariable(u.NoPesee, VNoPesee);
    run.setVariable(u.ValeurInit, VChaineInitiale);
    run.setVariable(u.Resultat, VResultat);
    // The predeclared instance, for the programs that name it.
    if (etat.compile->program->usesVariable(u.ScriptCode))
        run.setVariable(u.ScriptCode, run.newObject(u.classeTString, script::nouveauTString()));
    // The engine counts the program's own steps against the limit; the call's watch
    // cancels what it asks of the database. Disarmed before anything else uses the
    // connection.
    if (dureeMaxMs > 0) {
        if (!appel.surveillanceDuree)
            appel.surveillanceDuree = std::make_shared<SurveillanceDuree>();
        surveillance_ = appel.surveillanceDuree.get();
        surveillance_->armer(std::chrono::steady_clock::now() + std::chrono::milliseconds(dureeMaxMs), laBase);
    }
    script::RunResult r = run.run();
    bool depasse = false;
    if (surveillance_) {
        depasse = surveillance_->desarmer();
        surveillance_ = nullptr;
    }
    VResultat = run.variable(u.Resultat).string();
    if (depasse) {
        // Past its time the evaluation fails, even when the script caught the cancelled
        // statement or a library function recorded its failure.
        r.ok = false;
        r.className.clear();
        r.message = QStringLiteral("Time limit exceeded");
    }
    messagesExecution = r.ok ? QString() : r.fullText() + QStringLiteral("\r\n");
    if (!messagesExecution.isEmpty() && (errScript.isEmpty() || depasse))
        return QStringLiteral("Erreur Execution Script ");
    return QString();
}

void TFP::liberer()
{
    if (libere_)
        return;
    libere_ = true;
    if (laBaseOracle) {
        if (laBaseOracle->inTransaction()) {
            try {
                laBaseOracle->rollbackTrans();
            } catch (const Exception& e) {
                // Disconnecting below ends the transaction anyway.
                platform::dialogs().message(e.message());
            }
        }
        try {
            laBaseOracle->close();
        } catch (const Exception& e) {
            platform::dialogs().message(e.message());
        }
        laBaseOracle.reset();
    }
    if (laBase && laBase->defaultTransaction() && laBase->defaultTransaction()->active())
        laBase->defaultTransaction()->rollbackRetaining();
}

QString traitementDws(Appel& appel, const QString& chaineInitale, int NoBon, int noTuerie, const QString& noPesee,
                      const QString& scriptPrg, QString& erreurRetour, QString* messagesExecution, int dureeMaxMs)
{
    QString resultat = chaineInitale;
    erreurRetour.clear();
    if (messagesExecution)
        messagesExecution->clear();
    if (scriptPrg.isEmpty())
        return resultat;
    // On the stack: destroyed on every way out.
    TFP objetHote{appel, TFP::OracleALaDemande{}};
    TFP* const hote = &objetHote;
    hote->VNoBon = NoBon;
    hote->VNoTuerie = noTuerie;
    hote->VNoPesee = noPesee;
    hote->VScriptPrg = scriptPrg;
    hote->VChaineInitiale = chaineInitale;
    hote->dureeMaxMs = dureeMaxMs;
    TFConnexion_mod* connexion = appel.FConnexion_mod.get();
    hote->loadPrgManuel(scriptPrg, connexion ? &connexion->IBDatabase1 : nullptr);
    const QString erreur = hote->executionScript();
    if (messagesExecution)
        *messagesExecution = hote->messagesExecution;
    if (!erreur.isEmpty())
        erreurRetour = QStringLiteral("Erreur Script : ") + erreur;
    else
        resultat = hote->VResultat;
    hote->liberer();
    return resultat;
}

}  // namespace varen
