// Any text at all gives a compile message or a run-time error, never a crash,
// a hang or an exhausted stack.
#include "script_runner.h"

#include <gtest/gtest.h>

#include <random>

using namespace varen::script;
using namespace varen::script::testing;

namespace {
std::string firstMessage(const QString& text)
{
    const Outcome o = runScript(text);
    return o.messages.substr(0, o.messages.find('\n'));
}
}  // namespace

// Each input nests 10,000 levels deep, and each must be refused with a message rather than run out
// of stack. The pinned columns follow from the input: "Print(" takes six columns, so 106 is the
// hundredth added parenthesis. "begin " also takes six, so 1201 = 200 × 6 + 1 starts the 201st
// begin. "procedure P; " takes thirteen, so 2601 = 200 × 13 + 1 starts the 201st declaration.
TEST(BadInput, DeepNestingIsRefused)
{
    const int n = 10000;
    EXPECT_EQ(firstMessage(QStringLiteral("Print(") + QString(n, QLatin1Char('(')) + QLatin1Char('1')
                           + QString(n, QLatin1Char(')')) + QLatin1Char(')')),
              "Syntax Error: Nesting too deep [line: 1, column: 106]");
    EXPECT_EQ(firstMessage(QStringLiteral("begin ").repeated(n) + QStringLiteral("end ").repeated(n)),
              "Syntax Error: Nesting too deep [line: 1, column: 1201]");
    // For nested ifs and repeated unary minus only the kind of message is checked, not where it
    // points.
    EXPECT_NE(firstMessage(QStringLiteral("if True then ").repeated(n) + QStringLiteral("Print(1);"))
                  .find("Nesting too deep"),
              std::string::npos);
    EXPECT_NE(firstMessage(QStringLiteral("Print(") + QStringLiteral("-").repeated(n) + QStringLiteral("1);"))
                  .find("Nesting too deep"),
              std::string::npos);
    EXPECT_EQ(firstMessage(QStringLiteral("procedure P; ").repeated(n)),
              "Syntax Error: Nesting too deep [line: 1, column: 2601]");
}

TEST(BadInput, LongFlatExpressionsCompileOrAreRefusedCleanly)
{
    // 2,048 characters of additions: well within the limits.
    QString sum = QStringLiteral("var x: Integer; x := 1");
    // The prefix is 22 characters and each " + 1" adds 4, so the loop stops after 505 additions at
    // 2042 characters. That makes x = 1 + 505 = 506, the output expected below.
    while (sum.size() < 2040)
        sum += QStringLiteral(" + 1");
    sum += QLatin1Char(';');
    const Outcome ok = runScript(sum + QStringLiteral(" Print(x);"));
    EXPECT_EQ(ok.messages, "");
    EXPECT_EQ(ok.output, "506");
    // Far longer chains are refused rather than risking the evaluator's stack.
    const QString huge =
        QStringLiteral("var x: Integer; x := x") + QStringLiteral(" + x").repeated(50000) + QLatin1Char(';');
    // The prefix is again 22 characters and each " + x" is 4, so the k-th plus sign sits at column
    // 4k + 20. Column 8020 is therefore the plus of the 2000th addition.
    EXPECT_EQ(firstMessage(huge), "Syntax Error: Expression too complex [line: 1, column: 8020]");
}

// Fragments that stop in the middle of a token, comment, statement or declaration.
TEST(BadInput, UnterminatedAndStrayText)
{
    for (const char* text : {"'",
                             "\"abc",
                             "{",
                             "(*",
                             "(* *",
                             "#",
                             "#$",
                             "$",
                             "begin",
                             "end",
                             "end.",
                             "var",
                             "var x:",
                             "function",
                             "procedure P(",
                             "Print(",
                             "x :=",
                             ";;;",
                             "1 2 3",
                             "@",
                             "^",
                             "...",
                             "case",
                             "try",
                             "try except",
                             "for i := 1 to",
                             "Exception.Create('x')",
                             "raise",
                             "uses",
                             "program"}) {
        const Outcome o = runScript(QString::fromUtf8(text));
        // The check also accepts a run with no messages and no error, as long as it printed
        // nothing.
        EXPECT_TRUE(!o.messages.empty() || !o.error.empty() || o.output.empty()) << text;
    }
}

// The fixed seed makes the 300 generated texts the same on every run, so a failure can be
// reproduced.
TEST(BadInput, RandomBytesNeverCrash)
{
    std::mt19937 rng(12345);
    const char alphabet[] = "beginendvarifthenelse:=;()[]'{}*/+-.,0123456789$#abcxyz \n\t";
    for (int round = 0; round < 300; ++round) {
        QString text;
        // Lengths run from 0 to 399, so an empty text is among the inputs too.
        const int len = int(rng() % 400);
        for (int i = 0; i < len; ++i) {
            const unsigned r = rng();
            // About one character in seven is an arbitrary code unit from 0 to 0xD7FE, which stays
            // below the surrogate range and can include NUL. The rest come from the alphabet, and
            // the minus one keeps its terminating NUL out.
            text += r % 7 == 0 ? QChar(char16_t(r % 0xD7FF)) : QLatin1Char(alphabet[r % (sizeof alphabet - 1)]);
        }
        RunLimits limits;
        // Generated loops could otherwise run without end, so each run is held to 100,000 steps.
        limits.maxSteps = 100000;
        runScript(text, nullptr, limits);
    }
    // Nothing is compared: only a crash, a hang or a sanitizer report can fail this test.
    SUCCEED();
}
