// varen eval: arguments as the editor's test fields read them, outputs and exit codes;
// without a registered database none is asked for unless the expression needs one, and
// the registered one is closed again at the end.
#include "host_support.h"

#include "app/eval_command.h"

#include <QTemporaryDir>

using namespace varen;
using namespace varen::test;

namespace {

struct Sortie {
    int code;
    QString out, err;
};

Sortie lancer(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = runEvalCommand(args, o, e);
    o.flush();
    e.flush();
    return {code, out, err};
}

class EvalCommand : public ScriptTest {};

TEST_F(EvalCommand, ArgumentsValueErrorAndExitCode)
{
    const struct {
        QStringList args;
        int code;
        const char* out;
        const char* err;
    } cas[] = {
        {{"-e", "Resultat := ValeurInit + '/' + IntToStr(NoBon) + '/' + IntToStr(NoTuerie) + '/' + NoPesee;", "--init",
          "v", "--bon", "12", "--tuerie", " 3", "--pesee", "P9"},
         0,
         "v/12/3/P9\n",
         ""},
        // Numbers that do not read as numbers are 0, as in the editor.
        {{"--bon", "douze", "--tuerie", "", "-e", "Resultat := IntToStr(NoBon + NoTuerie);"}, 0, "0\n", ""},
        {{"--init", "garde", "-e", ""}, 0, "garde\n", ""},
        // A run-time error: the library's text, then the engine's own message.
        {{"--init", "garde", "-e", "Resultat := 1 div 0;"},
         1,
         "garde\n",
         "Erreur Script : Erreur Execution Script \nRuntime Error: EDivByZero: Division by zero [line: 1, column: 15]\n"},
        {{"-e", "Resultat := 'a';\nResultat := IntToStr(StrToInt('abc'));"},
         1,
         "\n",
         "Erreur Script : Erreur Execution Script \nRuntime Error: EConvertError: 'abc' is not a valid integer value [line: 2, column: 22]\n"},
        {{"-e", "function F(n: Integer): Integer;\nbegin\n  Result := F(n + 1);\nend;\nResultat := IntToStr(F(0));"},
         1,
         "\n",
         "Erreur Script : Erreur Execution Script \nRuntime Error: Stack overflow: too many nested calls [line: 3, column: 13]\n"},
        {{"-e", "Resultat := FormatDateTime('dd/mm/yyyy', 1e10);"},
         1,
         "\n",
         "Erreur Script : Erreur Execution Script \nRuntime Error: EConvertError: Date-time out of range (10000000000) [line: 1, column: 13]\n"},
        {{"--init", "garde", "-e", "Resultat := ;"},
         1,
         "garde\n",
         "Erreur Script : Erreur Syntaxe Script : \n\rSyntax Error: Expression expected but \";\" found [line: 1, column: 13]\r\n"},
        {{"-e", "Resultat := 'x'; raiseErreur('r');"}, 0, "x\n", ""},
        {{"--init", "x"},
         2,
         "",
         "usage: varen eval [--init TEXT] [--bon N] [--tuerie N] [--pesee TEXT] (--file PATH | -e TEXT)\n"},
        {{"-e", "a", "-e", "b"},
         2,
         "",
         "usage: varen eval [--init TEXT] [--bon N] [--tuerie N] [--pesee TEXT] (--file PATH | -e TEXT)\n"},
        {{"-e"},
         2,
         "",
         "usage: varen eval [--init TEXT] [--bon N] [--tuerie N] [--pesee TEXT] (--file PATH | -e TEXT)\n"},
    };
    for (const auto& c : cas) {
        const Sortie s = lancer(c.args);
        EXPECT_EQ(s.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.out, QString::fromUtf8(c.out)) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.err, QString::fromUtf8(c.err)) << c.args.join(' ').toStdString();
    }
    // A pure computation never asked for a database.
    EXPECT_TRUE(session.dialogs->shown().empty());
    EXPECT_EQ(appel.FConnexion_mod.get(), nullptr);
}

TEST_F(EvalCommand, ProgramFromAFile)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("expr.pas"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("var s: String;\ns := cadre(ValeurInit, '0', 6);\nResultat := s + 'é';\n");
    f.close();
    const Sortie s = lancer({"--file", f.fileName(), "--init", "42"});
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.out, "000042é\n");
    EXPECT_EQ(lancer({"--file", dir.filePath("absent.pas")}).code, 2);
}

class EvalCommandDatabase : public ScriptDatabaseTest {};

TEST_F(EvalCommandDatabase, OpensTheRegisteredDatabaseWhenTheExpressionNeedsIt)
{
    executer({"INSERT INTO CORRESPONDANCE VALUES ('DETAIL', 'SEXERUB', 'M', '1')"});
    appel.libererConnexion();  // the command opens its own, as a library call does
    const Sortie s = lancer({"--init", "M", "-e", "Resultat := CORRESPONDANCE('DETAIL', 'SEXERUB', ValeurInit);"});
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.out, "1\n");
    EXPECT_EQ(appel.FConnexion_mod.get(), nullptr);  // closed again at the end
    // A write without commitBaseFirebird is gone; with it, it stays.
    lancer({"-e", "TQuery.Create('delete from CORRESPONDANCE').execSql;"});
    EXPECT_EQ(lancer({"--init", "M", "-e", "Resultat := CORRESPONDANCE('DETAIL', 'SEXERUB', ValeurInit);"}).out, "1\n");
    lancer({"-e", "TQuery.Create('delete from CORRESPONDANCE').execSql; commitBaseFirebird;"});
    EXPECT_EQ(lancer({"--init", "M", "-e", "Resultat := CORRESPONDANCE('DETAIL', 'SEXERUB', ValeurInit);"}).out, "\n");
    EXPECT_TRUE(session.dialogs->shown().empty());
}

}  // namespace
