// Expressions as the export evaluates them (one traitementDws per field and row), next
// to the same work in Lua 5.4, in the same process and run: each benchmark of the
// Versus family times both and reports script_ns, lua_ns and their ratio. Then the
// compilation of a 2,048-character expression, the longest a definition can store, and
// of the expression editor's sample program.
#include "infrastructure/Appel.h"
#include "scripting/host/Correspondances.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "platform/regional/format_settings.h"
#include "scripting/host/FonctionsScript.h"
#include "scripting/host/UEtiquette.h"
#include "scripting/host/UExpE_ExecDwsExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>

#ifdef VAREN_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

using Horloge = std::chrono::steady_clock;

double cpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

struct Expression {
    const char* nom;
    const char* script;
    const char* lua;
    bool base;  // needs the database
    // Both sides call the project's own C++ functions (cadre, formatfloat, cvF,
    // CORRESPONDANCE): the case measures that shared code and the calls into it, not the
    // two languages.
    bool partage = false;
};

const Expression kExpressions[] = {
    {"passthrough", "Resultat := ValeurInit;", "Resultat = ValeurInit", false},
    {"cadre_formatfloat_cvF", "Resultat := cadre(cvF(formatfloat('0.00', NoBon / 7)), '0', 10);",
     "Resultat = cadre(cvF(formatfloat('0.00', NoBon / 7)), '0', 10)", false, true},
    {"loop20_string", "var i: Integer; var s: String; for i := 1 to 20 do s := s + IntToStr(i) + ';'; Resultat := s;",
     "local s = '' for i = 1, 20 do s = s .. tostring(i) .. ';' end Resultat = s", false},
    {"correspondance", "Resultat := CORRESPONDANCE('DETAIL', 'SEXERUB', ValeurInit);",
     "Resultat = CORRESPONDANCE('DETAIL', 'SEXERUB', ValeurInit)", true, true},
    // Each language doing the work in itself, function calls above all.
    {"fib_recursive",
     "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;"
     " Resultat := IntToStr(Fib(NoTuerie + 15));",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end"
     " Resultat = tostring(fib(NoTuerie + 15))",
     false},
};

// The call the evaluations belong to: the database's once it is made (as an export call
// with its connection), else one without a database.
varen::Appel* appelAvecBase = nullptr;
varen::Appel& appelEvaluation()
{
    static varen::Appel sansBase;
    return appelAvecBase ? *appelAvecBase : sansBase;
}

// A connection module on a small database holding the correspondence table, as an
// export call has one.
class BaseCorrespondance {
public:
    BaseCorrespondance()
    {
        const QStringList params{"USER_NAME=SYSDBA", "PASSWORD=masterkey"};
        const QString chemin = dir_.filePath("corres.fdb");
        varen::db::Database::createDatabase(chemin, params);
        appel_.FConnexion_mod = std::make_unique<varen::TFConnexion_mod>(appel_);
        module_ = appel_.FConnexion_mod.get();
        auto& base = module_->IBDatabase1;
        base.setDatabaseName(chemin);
        base.params() = params;
        base.connect();
        module_->IBTransaction1.start();
        executer(
            "CREATE TABLE CORRESPONDANCE (COR_PROCESS VARCHAR(10) NOT NULL, COR_RUBRIQUE VARCHAR(10) NOT NULL,"
            " COR_VALEUR_VAREN VARCHAR(100) NOT NULL, COR_VALEUR_DEST VARCHAR(100),"
            " CONSTRAINT PK_CORRESPONDANCE PRIMARY KEY (COR_PROCESS, COR_RUBRIQUE, COR_VALEUR_VAREN))");
        module_->IBTransaction1.commitRetaining();
        for (const char* v :
             {"('DETAIL', 'SEXERUB', 'M', '1')", "('DETAIL', 'SEXERUB', 'F', '2')", "('DETAIL', 'RACE', 'CH', 'C')"})
            executer(QStringLiteral("INSERT INTO CORRESPONDANCE VALUES %1").arg(QLatin1String(v)));
        module_->IBTransaction1.commitRetaining();
        appelAvecBase = &appel_;
    }
    ~BaseCorrespondance()
    {
        appelAvecBase = nullptr;
        appel_.correspondances.reset();
        module_->IBTransaction1.commit();
        module_->IBDatabase1.dropDatabase();
    }

    varen::TFConnexion_mod& module() { return *module_; }

private:
    void executer(const QString& sql)
    {
        varen::db::Query q(&module_->IBDatabase1);
        q.setSql(sql);
        q.execSql();
    }
    QTemporaryDir dir_;
    // An export call's: its connection module and its correspondences.
    varen::Appel appel_;
    varen::TFConnexion_mod* module_ = nullptr;
};

BaseCorrespondance& base()
{
    static BaseCorrespondance b;
    return b;
}

// The export passes the definition line's stored text, the same string for every row.
QString evaluerScript(const QString& script)
{
    QString erreur;
    const QString r =
        varen::traitementDws(appelEvaluation(), QStringLiteral("M"), 1234, 5, QStringLiteral("P001"), script, erreur);
    if (!erreur.isEmpty())
        throw std::runtime_error(erreur.toStdString());
    return r;
}

#ifdef VAREN_BENCH_LUA
QString texte(lua_State* L, int i)
{
    size_t n = 0;
    const char* s = luaL_checklstring(L, i, &n);
    return QString::fromUtf8(s, qsizetype(n));
}

int pousser(lua_State* L, const QString& s)
{
    const QByteArray b = s.toUtf8();
    lua_pushlstring(L, b.constData(), size_t(b.size()));
    return 1;
}

// The same library functions, called from Lua.
class Lua {
public:
    Lua() : L_(luaL_newstate())
    {
        luaL_openlibs(L_);
        lua_register(L_, "cadre", [](lua_State* L) {
            return pousser(L, varen::script::cadre(texte(L, 1), texte(L, 2), luaL_checkinteger(L, 3)));
        });
        lua_register(L_, "cvF", [](lua_State* L) { return pousser(L, varen::script::cvF(texte(L, 1))); });
        lua_register(L_, "formatfloat", [](lua_State* L) {
            return pousser(L, varen::script::formatfloatScript(texte(L, 1), luaL_checknumber(L, 2)));
        });
        lua_register(L_, "CORRESPONDANCE", [](lua_State* L) {
            return pousser(L, varen::getCorrespondance(appelEvaluation(), texte(L, 1), texte(L, 2), texte(L, 3)));
        });
    }
    ~Lua() { lua_close(L_); }
    int compiler(const char* source)
    {
        if (luaL_loadstring(L_, source) != LUA_OK)
            throw std::runtime_error(lua_tostring(L_, -1));
        return luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    // One evaluation: fresh variables, the chunk, the result as text.
    QString evaluer(int chunk)
    {
        lua_pushinteger(L_, 1234);
        lua_setglobal(L_, "NoBon");
        lua_pushinteger(L_, 5);
        lua_setglobal(L_, "NoTuerie");
        lua_pushliteral(L_, "P001");
        lua_setglobal(L_, "NoPesee");
        lua_pushliteral(L_, "M");
        lua_setglobal(L_, "ValeurInit");
        lua_pushliteral(L_, "");
        lua_setglobal(L_, "Resultat");
        lua_rawgeti(L_, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L_, 0, 0, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L_, -1));
        lua_getglobal(L_, "Resultat");
        size_t n = 0;
        const char* s = lua_tolstring(L_, -1, &n);
        QString r = QString::fromUtf8(s, qsizetype(n));
        lua_pop(L_, 1);
        return r;
    }

private:
    lua_State* L_;
};
#endif

void BM_ScriptVersusLua(benchmark::State& state, const Expression& e)
{
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    if (e.base)
        base();
    const QString script = QString::fromUtf8(e.script);
    const QString attendu = evaluerScript(script);
    if (e.partage)
        state.SetLabel("shared C++ code on both sides");
#ifdef VAREN_BENCH_LUA
    Lua lua;
    const int chunk = lua.compiler(e.lua);
    if (lua.evaluer(chunk) != attendu)
        state.SkipWithError("Lua and the script disagree");
#endif
    // Batches of each in turn, timed on the wall clock and on this thread's CPU clock
    // (the second is steadier on a loaded machine, the first counts disk waits).
    constexpr int kLot = 32;
    double murScript = 0, murLua = 0, cpuScript = 0, cpuLua = 0;
    for (auto _ : state) {
        const auto t0 = Horloge::now();
        const double c0 = cpuNs();
        for (int i = 0; i < kLot; ++i)
            benchmark::DoNotOptimize(evaluerScript(script));
        const auto t1 = Horloge::now();
        const double c1 = cpuNs();
#ifdef VAREN_BENCH_LUA
        for (int i = 0; i < kLot; ++i)
            benchmark::DoNotOptimize(lua.evaluer(chunk));
#endif
        murLua += std::chrono::duration<double, std::nano>(Horloge::now() - t1).count();
        cpuLua += cpuNs() - c1;
        murScript += std::chrono::duration<double, std::nano>(t1 - t0).count();
        cpuScript += c1 - c0;
    }
    const double n = double(state.iterations()) * kLot;
    state.counters["script_ns"] = murScript / n;
    state.counters["script_cpu_ns"] = cpuScript / n;
#ifdef VAREN_BENCH_LUA
    state.counters["lua_ns"] = murLua / n;
    state.counters["lua_cpu_ns"] = cpuLua / n;
    state.counters["ratio"] = murScript / murLua;
    state.counters["ratio_cpu"] = cpuScript / cpuLua;
#endif
    varen::viderCacheScripts();
}

// A stored expression of exactly 2,048 characters: declarations, conditions, calls,
// a loop and string building, as long definitions write them.
QString expression2048()
{
    QString t = QStringLiteral(
        "var i, n: Integer;\nvar s: String;\nvar poids: Float;\n"
        "poids := StrToFloatDef(cvF(ValeurInit, ','), 0);\n");
    int k = 0;
    while (t.size() < 1750) {
        t += QStringLiteral(
                 "if (NoBon mod %1 = %2) and (Copy(NoPesee, 1, 1) = 'P') then\n"
                 "  s := s + cadre(IntToStr(NoTuerie + %1), '0', 6) + ';'\n"
                 "else if poids > %3.5 then\n"
                 "  s := s + formatfloat('0.00', poids / %1) + ';';\n"
                 "for i := 1 to %2 do n := n + i * %1;\n")
                 .arg(k % 7 + 2)
                 .arg(k % 3)
                 .arg(k * 10);
        ++k;
    }
    const QString fin = QStringLiteral("Resultat := s + IntToStr(n);\n");
    while (t.size() + 14 + fin.size() + 2 < 2048)
        t += QStringLiteral("n := n + %1;\n").arg(t.size() % 10);
    t += fin;
    t += QStringLiteral("//");
    while (t.size() < 2048)
        t += QLatin1Char('-');
    return t.left(2048);
}

void BM_Compile2048(benchmark::State& state)
{
    const QString texte = expression2048();
    varen::script::Engine engine;
    engine.addUnit(varen::script::uniteEtiquette().unite);
    const auto premier = engine.compile(texte);
    if (!premier.ok())
        state.SkipWithError(premier.messages.front().fullText().toStdString().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.compile(texte));
    state.counters["chars"] = double(texte.size());
}

// The sample program the expression editor offers (56 lines, most of them comments), as
// the editor's live check and the compile cache compile it: the first time, uncached.
void BM_CompileExemple(benchmark::State& state)
{
    QFile f(QStringLiteral(VAREN_EXEMPLE_SCRIPT));
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the sample program cannot be read");
        return;
    }
    QString texte = QString::fromUtf8(f.readAll());
    if (texte.endsWith(QLatin1Char('\n')))
        texte.chop(1);
    varen::script::Engine engine;
    engine.addUnit(varen::script::uniteEtiquette().unite);
    const auto premier = engine.compile(texte);
    if (!premier.ok())
        state.SkipWithError(premier.messages.front().fullText().toStdString().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.compile(texte));
    state.counters["lines"] = double(texte.count(QLatin1Char('\n')) + 1);
}

// The first evaluation of a text within a call: compile, run, release.
void BM_FirstEvaluation2048(benchmark::State& state)
{
    const QString texte = expression2048();
    for (auto _ : state) {
        varen::viderCacheScripts();
        QString erreur;
        benchmark::DoNotOptimize(varen::traitementDws(appelEvaluation(), QStringLiteral("12,5"), 14, 3,
                                                      QStringLiteral("P1"), texte, erreur));
    }
}

// The same pass-through with the connection module open: every evaluation ends by
// rolling the shared transaction back with retain, and that is where its time goes.
void BM_PassthroughWithDatabase(benchmark::State& state)
{
    base();
    const QString script = QStringLiteral("Resultat := ValeurInit;");
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluerScript(script));
    varen::viderCacheScripts();
}

void BM_RollbackRetaining(benchmark::State& state)
{
    varen::TFConnexion_mod& module = base().module();
    for (auto _ : state)
        module.IBTransaction1.rollbackRetaining();
}

const bool kEnregistres = [] {
    for (const Expression& e : kExpressions)
        benchmark::RegisterBenchmark((std::string("BM_ScriptVersusLua/") + e.nom).c_str(), [&e](benchmark::State& s) {
            BM_ScriptVersusLua(s, e);
        })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Compile2048", BM_Compile2048)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_CompileExemple", BM_CompileExemple)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FirstEvaluation2048", BM_FirstEvaluation2048)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PassthroughWithDatabase", BM_PassthroughWithDatabase)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RollbackRetaining", BM_RollbackRetaining)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
