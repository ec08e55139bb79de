// One evaluation through traitementDws: what the caller gets back for each way a
// program can end, the variables a program sees, and the compiled-program cache.
#include "host_support.h"

#include "scripting/host/UEtiquette.h"

#include <atomic>
#include <thread>

using namespace varen;
using namespace varen::test;

namespace {

class HostEvaluation : public ScriptTest {};

const std::string kSyntaxe = "Erreur Script : Erreur Syntaxe Script : \n\r";

TEST_F(HostEvaluation, OutcomeOfEachWayAProgramEnds)
{
    const struct {
        const char* programme;
        const char* valeur;
        const char* erreur;
    } cas[] = {
        // An empty expression passes the initial value through.
        {"", "init", ""},
        {"Resultat := ValeurInit;", "init", ""},
        // Nothing assigned: empty, never the initial value.
        {"var s: String; s := ValeurInit;", "", ""},
        {"Resultat := 'a'; Resultat := Resultat + 'b';", "ab", ""},
        // A run-time error nobody recorded: the initial value and the fixed text.
        {"Resultat := 'partiel'; Resultat := IntToStr(StrToInt('x'));", "init",
         "Erreur Script : Erreur Execution Script "},
        {"Resultat := 'x'; raise Exception.Create('stop');", "init", "Erreur Script : Erreur Execution Script "},
        // A recorded error ends the program; the value is Resultat as it stood.
        {"Resultat := 'avant'; raiseErreur('stock', 'E12'); Resultat := 'apres';", "avant", ""},
        {"Resultat := 'x'; TQuery.Create('select 1 from rdb$database').First;", "x", ""},
        // A recorded error that the script caught and survived.
        {"try raiseErreur('a'); except Resultat := 'pris'; end;", "pris", ""},
    };
    for (const auto& c : cas) {
        const Evaluation e = evaluer(QString::fromUtf8(c.programme), QStringLiteral("init"));
        EXPECT_EQ(e.valeur, c.valeur) << c.programme;
        EXPECT_EQ(e.erreur, c.erreur) << c.programme;
    }
}

TEST_F(HostEvaluation, AnyCompilerMessageRefusesTheProgramWithEveryMessage)
{
    const struct {
        const char* programme;
        const char* messages;
    } cas[] = {
        {"Resultat := ;", "Syntax Error: Expression expected but \";\" found [line: 1, column: 13]\r\n"},
        // A hint alone refuses the program too: nothing runs.
        {"var inutile: Integer;\nResultat := 'couru';",
         "Hint: Variable \"inutile\" declared but never used [line: 1, column: 5]\r\n"},
    };
    for (const auto& c : cas) {
        const Evaluation e = evaluer(QString::fromUtf8(c.programme), QStringLiteral("init"));
        EXPECT_EQ(e.valeur, "init") << c.programme;
        EXPECT_EQ(e.erreur, kSyntaxe + c.messages) << c.programme;
    }
    const Evaluation deux =
        evaluer(QStringLiteral("function F: Integer; begin end;\nvar t: Integer;\nResultat := 'x';"));
    EXPECT_EQ(deux.erreur, kSyntaxe +
                               "Warning: Result of function \"F\" is never assigned [line: 1, column: 10]\r\n"
                               "Hint: Variable \"t\" declared but never used [line: 2, column: 5]\r\n");
}

TEST_F(HostEvaluation, VariablesCarryTheWeighingAndResultatStoresTextOfAnyValue)
{
    const struct {
        const char* programme;
        const char* valeur;
    } cas[] = {
        {"Resultat := IntToStr(NoBon) + '/' + IntToStr(NoTuerie) + '/' + NoPesee + '/' + ValeurInit;", "12/-3/P7/v"},
        {"Resultat := NoBon * 2;", "24"},
        {"Resultat := 2.5;", "2,5"},
        {"Resultat := NoBon > 10;", "True"},
    };
    for (const auto& c : cas) {
        const Evaluation e = evaluer(QString::fromUtf8(c.programme), QStringLiteral("v"), 12, -3, QStringLiteral("P7"));
        EXPECT_EQ(e.valeur, c.valeur) << c.programme;
        EXPECT_EQ(e.erreur, "") << c.programme;
    }
    // ScriptCode exists in every program and holds nothing.
    EXPECT_EQ(evaluer(QStringLiteral("Resultat := ScriptCode.GetString(0);")).erreur,
              "Erreur Script : Erreur Execution Script ");
    EXPECT_EQ(evaluer(QStringLiteral("NoBon := 1;")).erreur,
              kSyntaxe + "Syntax Error: Cannot assign to read-only \"NoBon\" [line: 1, column: 1]\r\n");
}

TEST_F(HostEvaluation, EachEvaluationStartsFresh)
{
    // What one run leaves in ScriptCode or in a global is gone for the next one.
    const QString programme = QStringLiteral(
        "var n: Integer; n := n + 1; ScriptCode.Add('x');"
        " Resultat := IntToStr(n) + ScriptCode.GetString(0);");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(evaluer(programme).valeur, "1x");
}

TEST_F(HostEvaluation, AProgramTextIsCompiledOnceUntilForgotten)
{
    const QString texte = QStringLiteral("Resultat := ValeurInit + '!';");
    const auto premier = programmeCompile(texte);
    EXPECT_EQ(evaluer(texte, QStringLiteral("a")).valeur, "a!");
    EXPECT_EQ(programmeCompile(texte), premier);
    viderCacheScripts();
    EXPECT_NE(programmeCompile(texte), premier);
    // Refused texts are remembered with their messages as well.
    const auto refuse = programmeCompile(QStringLiteral("Resultat := ;"));
    EXPECT_FALSE(refuse->messages.empty());
    EXPECT_EQ(programmeCompile(QStringLiteral("Resultat := ;")), refuse);
    finaliserScripts();
    finaliserScripts();  // a second call does nothing more
    EXPECT_NE(programmeCompile(QStringLiteral("Resultat := ;")), refuse);
}

// Calls on two threads, each its own: every evaluation under a time limit uses its own
// call's watch, and neither thread sees the other's values nor the test's call.
TEST_F(HostEvaluation, CallsOnTwoThreadsStayApart)
{
    const QString programme = QStringLiteral("Resultat := ValeurInit + IntToStr(NoBon);");
    std::atomic<int> fautes{0};
    const auto travail = [&](const QString& initiale) {
        Appel sienne;
        for (int i = 0; i < 200; ++i) {
            QString erreur;
            const QString v = traitementDws(sienne, initiale, i, 0, {}, programme, erreur, nullptr, 5000);
            if (v != initiale + QString::number(i) || !erreur.isEmpty())
                ++fautes;
        }
        if (!sienne.surveillanceDuree)
            ++fautes;
    };
    std::thread a(travail, QStringLiteral("a"));
    std::thread b(travail, QStringLiteral("b"));
    a.join();
    b.join();
    EXPECT_EQ(fautes, 0);
    EXPECT_EQ(appel.surveillanceDuree, nullptr);
}

TEST_F(HostEvaluation, HostRecordsAndMemos)
{
    TFP hote(appel);
    hote.VScriptPrg = QStringLiteral("setEtatScript(True); raiseErreur('v', 'c');");
    EXPECT_EQ(hote.loadPrgManuel(hote.VScriptPrg, nullptr), "");
    EXPECT_EQ(hote.scriptManuel, hote.VScriptPrg);
    EXPECT_EQ(hote.executionScript(), "");
    EXPECT_EQ(hote.errScript, "c>v");
    EXPECT_TRUE(hote.etatScript);
    EXPECT_EQ(hote.Memo8, hote.VScriptPrg);
    // errScript is cleared at the start of the next execution.
    hote.VScriptPrg = QStringLiteral("Resultat := ;");
    EXPECT_TRUE(hote.executionScript().startsWith("Erreur Syntaxe Script : \n\r"));
    EXPECT_EQ(hote.errScript, "");
    EXPECT_EQ(hote.Memo7, QStringList{"Syntax Error: Expression expected but \";\" found [line: 1, column: 13]"});
    hote.liberer();
}

}  // namespace

namespace {

// A message box during which the user starts a second evaluation (the editor's test
// button clicked again while the first one shows a message), within the same call.
class DialoguesImbriques : public platform::ScriptedDialogs {
public:
    explicit DialoguesImbriques(Appel& appel) : appel(appel) {}
    platform::MsgResult message(const QString& text, platform::MsgButtons b, platform::MsgKind k) override
    {
        interieur = evaluer(appel, QStringLiteral("Resultat := ValeurInit; raiseErreur('v', 'c'); Resultat := 'non';"),
                            QStringLiteral("dedans"));
        return ScriptedDialogs::message(text, b, k);
    }
    Appel& appel;
    Evaluation interieur;
};

TEST_F(HostEvaluation, AnEvaluationInsideAnotherLeavesTheOuterOneItsHost)
{
    auto dialogues = std::make_unique<DialoguesImbriques>(appel);
    DialoguesImbriques* d = dialogues.get();
    platform::ScopedDialogs installes(std::move(dialogues));
    // The inner one's recorded error is its own: the outer one goes on and its own
    // run-time error is still reported as nobody recorded one.
    const Evaluation e =
        evaluer(QStringLiteral("Resultat := 'a'; showmessage('x'); Resultat := Resultat + ValeurInit; StrToInt('x');"),
                QStringLiteral("dehors"));
    EXPECT_EQ(d->interieur.valeur, "dedans");
    EXPECT_EQ(d->interieur.erreur, "");
    EXPECT_EQ(e.valeur, "dehors");
    EXPECT_EQ(e.erreur, "Erreur Script : Erreur Execution Script ");
    const Evaluation sansErreur =
        evaluer(QStringLiteral("Resultat := 'a'; showmessage('x'); Resultat := Resultat + ValeurInit;"),
                QStringLiteral("dehors"));
    EXPECT_EQ(sansErreur.valeur, "adehors");
    EXPECT_EQ(sansErreur.erreur, "");
}

}  // namespace

namespace {

// The same program evaluated again from inside its own evaluation (a message box during
// which the user clicks the test button again): each run has variables of its own.
class MemeProgrammeImbrique : public platform::ScriptedDialogs {
public:
    MemeProgrammeImbrique(Appel& appel, const QString& programme) : appel(appel), programme(programme) {}
    platform::MsgResult message(const QString& text, platform::MsgButtons b, platform::MsgKind k) override
    {
        interieur = evaluer(appel, programme, QStringLiteral("dedans"));
        return ScriptedDialogs::message(text, b, k);
    }
    Appel& appel;
    QString programme;
    Evaluation interieur;
};

TEST_F(HostEvaluation, TheSameProgramInsideItselfHasItsOwnVariables)
{
    const QString programme = QStringLiteral(
        "var n: Integer; var s: String; n := n + 1; s := s + ValeurInit;"
        " if ValeurInit = 'dehors' then showmessage('x'); n := n + 1; s := s + '.';"
        " Resultat := IntToStr(n) + s;");
    auto dialogues = std::make_unique<MemeProgrammeImbrique>(appel, programme);
    MemeProgrammeImbrique* d = dialogues.get();
    platform::ScopedDialogs installes(std::move(dialogues));
    EXPECT_EQ(evaluer(programme, QStringLiteral("dehors")).valeur, "2dehors.");
    EXPECT_EQ(d->interieur.valeur, "2dedans.");
    // And both leave nothing behind for the next one.
    EXPECT_EQ(evaluer(programme, QStringLiteral("apres")).valeur, "2apres.");
}

}  // namespace
