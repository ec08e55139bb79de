// Compile messages: errors with their position and wording, and the hints and
// warnings the checker gives for suspect but valid programs.
#include "script_runner.h"

#include <gtest/gtest.h>

using namespace varen::script;
using namespace varen::script::testing;

namespace {
// Returns only the compile messages of a run, as one text.
std::string messagesOf(const char* program)
{
    return runScript(QString::fromUtf8(program)).messages;
}
}  // namespace

TEST(Messages, ErrorsCarryLineColumnAndText)
{
    const struct {
        const char* program;
        const char* message;
    } cases[] = {
        {"var x: Integer;\nbegin\n  x := 1;\n  if x > 0 then\n  begin\n    x := 2;\n\n",
         "Syntax Error: \"end\" expected (to close \"begin\" at line 5) but end of text found [line: 8, column: 1]"},
        {"x := 1;", "Syntax Error: Unknown name \"x\" [line: 1, column: 1]"},
        {"var s: String;\ns := 1;",
         "Syntax Error: Incompatible types: cannot assign, \"String\" expected, \"Integer\" found [line: 2, column: 6]"},
        {"Print('abc);", "Syntax Error: Unterminated string [line: 1, column: 7]"},
        {"{ never closed", "Syntax Error: Unterminated comment [line: 1, column: 1]"},
        {"Print(1 +);", "Syntax Error: Expression expected but \")\" found [line: 1, column: 10]"},
        {"var i: Integer; i := 'a' + 1;",
         "Syntax Error: Incompatible operand types for \"+\": \"String\" and \"Integer\" [line: 1, column: 26]"},
        {"break;", "Syntax Error: \"break\" outside a loop [line: 1, column: 1]"},
        {"if 1 then Print(1);", "Syntax Error: Boolean expression expected, \"Integer\" found [line: 1, column: 4]"},
        {"Print(1) Print(2);", "Syntax Error: \";\" expected but \"Print\" found [line: 1, column: 10]"},
        {"var a: Integer; var a: String;", "Syntax Error: Name \"a\" already declared [line: 1, column: 21]"},
        {"Print(Copy('a'));", "Syntax Error: Too few arguments in call to \"Copy\" [line: 1, column: 7]"},
        {"x", "Syntax Error: Unknown name \"x\" [line: 1, column: 1]"},
        {"Print(1) ?", "Syntax Error: Invalid character \"?\" [line: 1, column: 10]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messagesOf(c.program), c.message) << c.program;
}

TEST(Messages, ConstructsOutsideTheLanguageSayWhereAndWhat)
{
    // The column points at the word that cannot be handled: 'class' at column 12 after the
    // two-space indent, 'Move' after the class prefix, 'with' itself, and a procedure declared
    // after begin.
    const struct {
        const char* program;
        const char* message;
    } cases[] = {
        {"type\n  TPoint = class\n    X: Integer;\n  end;",
         "Syntax Error: Script classes are not supported [line: 2, column: 12]"},
        {"type TRef = class of TObject;", "Syntax Error: Script classes are not supported [line: 1, column: 13]"},
        {"procedure TPoint.Move;\nbegin\nend;",
         "Syntax Error: Methods of script classes are not supported [line: 1, column: 18]"},
        {"constructor Create;\nbegin\nend;",
         "Syntax Error: Constructors and destructors of script classes are not supported [line: 1, column: 13]"},
        {"var s: String;\nwith s do\n  Print(1);",
         "Syntax Error: \"with\" statements are not supported [line: 2, column: 1]"},
        {"procedure P;\nbegin\n  if True then begin\n    with x do ;\n  end;\nend;",
         "Syntax Error: \"with\" statements are not supported [line: 4, column: 5]"},
        {"procedure P;\nbegin\n  procedure Q; begin end;\nend;",
         "Syntax Error: Local procedures are declared before \"begin\" [line: 3, column: 3]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messagesOf(c.program), c.message) << c.program;
}

TEST(Messages, HintsAndWarningsForSuspectPrograms)
{
    // Hints point at the unused variable's name and warnings at the function's name.
    EXPECT_EQ(messagesOf("var unused: Integer;\nPrint(1);"),
              "Hint: Variable \"unused\" declared but never used [line: 1, column: 5]");
    EXPECT_EQ(messagesOf("function F: Integer;\nbegin\nend;\nPrint(F);"),
              "Warning: Result of function \"F\" is never assigned [line: 1, column: 10]");
    EXPECT_EQ(messagesOf("procedure P;\nvar local: String;\nbegin\nend;\nP;"),
              "Hint: Variable \"local\" declared but never used [line: 2, column: 5]");
    // Both, in text order.
    EXPECT_EQ(messagesOf("function F: Integer; var t: Integer; begin end; Print(F);"),
              "Warning: Result of function \"F\" is never assigned [line: 1, column: 10]\n"
              "Hint: Variable \"t\" declared but never used [line: 1, column: 26]");
}

TEST(Messages, CleanProgramsHaveNone)
{
    // Every variable here is used and every function result assigned. Exit('g') and passing Result
    // as a var argument both count as assignments.
    for (const char* program : {
             "var x: Integer; x := 1; Print(x);",
             "function F(a: Integer): Integer; begin F := a; end; Print(F(1));",
             "function G: String; begin Exit('g'); end; Print(G);",
             "procedure S(var r: Integer); begin r := 1; end; function H: Integer; begin S(Result); end; Print(H);",
             "try Print(1); except on E: Exception do Print(2); end;",
         })
        EXPECT_EQ(messagesOf(program), "") << program;
}
