#include "scripting/host/UExpE_ExecDwsExport.h"

#include "infrastructure/Connexion_mod.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "scripting/engine/call.h"
#include "scripting/host/ConnexionADO.h"
#include "scripting/host/UEtiquette.h"

#include <QHash>
#include <mutex>

namespace varen {

TFP* FPCourant = nullptr;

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

// The compiled programs of the current library call. An export evaluates the same few
// texts for every row; the bound only matters to an editor session that tries many.
struct Cache {
    std::mutex garde;
    QHash<QString, std::shared_ptr<const script::CompileResult>> programmes;
};
constexpr qsizetype kProgrammesMax = 1024;

Cache& cache()
{
    static Cache c;
    return c;
}

std::function<db::Database*()>& fournisseur()
{
    static std::function<db::Database*()> f;
    return f;
}

}  // namespace

std::shared_ptr<const script::CompileResult> programmeCompile(const QString& texte)
{
    Cache& c = cache();
    {
        std::lock_guard lock(c.garde);
        auto it = c.programmes.constFind(texte);
        if (it != c.programmes.cend())
            return *it;
    }
    auto compile = std::make_shared<const script::CompileResult>(moteur().compile(texte));
    std::lock_guard lock(c.garde);
    if (c.programmes.size() >= kProgrammesMax)
        c.programmes.clear();
    c.programmes.insert(texte, compile);
    return compile;
}

void viderCacheScripts()
{
    Cache& c = cache();
    std::lock_guard lock(c.garde);
    c.programmes.clear();
}

void finaliserScripts() { viderCacheScripts(); }

void setFournisseurBase(std::function<db::Database*()> f) { fournisseur() = std::move(f); }

TFP& hoteScript(script::Call& c)
{
    auto* h = c.host<TFP>();
    if (!h)
        throw Exception(QStringLiteral("No script host for this run"));
    return *h;
}

TFP::TFP() : S_CCC(moteur()), dws2Unit(script::uniteEtiquette().unite) { init(); }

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

void TFP::init() { laBaseOracle = std::make_unique<ado::Connection>(); }

QString TFP::loadPrgManuel(const QString& contenuScript, db::Database* laBaseBDD)
{
    scriptManuel = contenuScript;
    laBase = laBaseBDD;
    return QString();
}

db::Database* TFP::baseFirebird()
{
    if (!laBase && fournisseur())
        laBase = fournisseur()();
    return laBase;
}

QString TFP::executionScript()
{
    errScript.clear();
    Memo8 = QStringList{VScriptPrg};
    const std::shared_ptr<const script::CompileResult> compile = programmeCompile(VScriptPrg);
    if (!compile->messages.empty()) {
        QString texte = QStringLiteral("Erreur Syntaxe Script : \n\r");
        for (const script::Message& m : compile->messages) {
            const QString ligne = m.fullText();
            Memo7 << ligne;
            texte += ligne + QStringLiteral("\r\n");
        }
        return texte;
    }
    const script::UniteEtiquette& u = script::uniteEtiquette();
    script::Execution run(compile->program);
    run.setHostContext(this);
    run.setVariable(u.NoBon, script::Value(qint64(VNoBon)));
    run.setVariable(u.NoTuerie, script::Value(qint64(VNoTuerie)));
    run.setVariable(u.NoPesee, script::Value(VNoPesee));
    run.setVariable(u.ValeurInit, script::Value(VChaineInitiale));
    run.setVariable(u.Resultat, script::Value(VResultat));
    run.setVariable(u.ScriptCode, run.newObject(u.classeTString, script::nouveauTString()));
    const script::RunResult r = run.run();
    VResultat = run.variable(u.Resultat).string();
    const QString messages = r.ok ? QString() : r.fullText() + QStringLiteral("\r\n");
    if (!messages.isEmpty() && errScript.isEmpty())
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

QString traitementDws(const QString& chaineInitale, int NoBon, int noTuerie, const QString& noPesee,
                      const QString& scriptPrg, QString& erreurRetour)
{
    QString resultat = chaineInitale;
    erreurRetour.clear();
    if (scriptPrg.isEmpty())
        return resultat;
    TFP* const precedent = FPCourant;
    auto hote = std::make_unique<TFP>();
    FPCourant = hote.get();
    // The outer evaluation's host comes back however this one ends.
    struct Retour {
        TFP* precedent;
        ~Retour() { FPCourant = precedent; }
    } retour{precedent};
    hote->VNoBon = NoBon;
    hote->VNoTuerie = noTuerie;
    hote->VNoPesee = noPesee;
    hote->VScriptPrg = scriptPrg;
    hote->VChaineInitiale = chaineInitale;
    QString erreur = hote->loadPrgManuel(scriptPrg, FConnexion_mod ? &FConnexion_mod->IBDatabase1 : nullptr);
    if (!erreur.isEmpty()) {
        erreurRetour = QStringLiteral("Erreur Script : ") + erreur;
    } else {
        erreur = FPCourant->executionScript();
        if (!erreur.isEmpty())
            erreurRetour = QStringLiteral("Erreur Script : ") + erreur;
        else
            resultat = FPCourant->VResultat;
    }
    FPCourant = precedent;
    hote->liberer();
    return resultat;
}

}  // namespace varen
