// Errors that stop a run: each ends it with a message and its position, none
// takes the process down.
#include "script_runner.h"

#include <gtest/gtest.h>

using namespace varen::script;
using namespace varen::script::testing;

TEST(RuntimeErrors, StopTheRunWithAMessage)
{
    // Every program compiles without messages and stops at run time. The text is "Runtime Error:",
    // then the exception class and message, then the position. In "Print(10 div z)" column 10 is
    // the operator. For recursion, the position is that of the inner call.
    const struct {
        const char* program;
        const char* error;
    } cases[] = {
        {"var z := 0;\nPrint(10 div z);", "Runtime Error: EDivByZero: Division by zero [line: 2, column: 10]"},
        {"var z := 0;\nPrint(10 mod z);", "Runtime Error: EDivByZero: Division by zero [line: 2, column: 10]"},
        {"var z := 0.0; Print(1 / z);",
         "Runtime Error: EZeroDivide: Floating point division by zero [line: 1, column: 23]"},
        {"Print(StrToInt('12x'));",
         "Runtime Error: EConvertError: '12x' is not a valid integer value [line: 1, column: 7]"},
        {"Print(StrToFloat('x'));",
         "Runtime Error: EConvertError: 'x' is not a valid floating point value [line: 1, column: 7]"},
        {"var a: array of Integer; SetLength(a, 2); Print(a[2]);",
         "Runtime Error: ERangeError: Index out of range (2) [line: 1, column: 50]"},
        {"var a: array[1..3] of Integer; var i := 0; a[i] := 1;",
         "Runtime Error: ERangeError: Index out of range (0) [line: 1, column: 45]"},
        {"var s := 'abc'; Print(s[4]);", "Runtime Error: ERangeError: Index out of range (4) [line: 1, column: 24]"},
        {"var v: Variant := 'abc'; var i: Integer; i := v;",
         "Runtime Error: EConvertError: 'abc' is not a valid integer value [line: 1, column: 47]"},
        {"raise Exception.Create('mine');", "Runtime Error: Exception: mine [line: 1, column: 1]"},
        {"procedure R(n: Integer); begin R(n + 1); end; R(0);",
         "Runtime Error: Stack overflow: too many nested calls [line: 1, column: 32]"},
        {"function F(n: Integer): Integer; begin Result := F(n + 1) + 1; end; Print(F(0));",
         "Runtime Error: Stack overflow: too many nested calls [line: 1, column: 50]"},
    };
    for (const auto& c : cases) {
        const Outcome o = runScript(QString::fromUtf8(c.program));
        EXPECT_EQ(o.messages, "") << c.program;
        EXPECT_EQ(o.error, c.error) << c.program;
    }
}

TEST(RuntimeErrors, StackOverflowIsNotCatchable)
{
    // The overflow passes through the try/except: 'caught' is never printed, yet the run ends with
    // the overflow error.
    const Outcome o = runScript(QStringLiteral("procedure R; begin R; end; try R; except Print('caught'); end;"));
    EXPECT_EQ(o.output, "");
    EXPECT_NE(o.error.find("Stack overflow"), std::string::npos);
}

TEST(RuntimeErrors, StepAndTimeLimitsEndRunawayLoops)
{
    RunLimits steps;
    // Ten thousand steps end the empty loop at its statement.
    steps.maxSteps = 10000;
    EXPECT_EQ(runScript(QStringLiteral("while True do ;"), nullptr, steps).error,
              "Runtime Error: Step limit exceeded [line: 1, column: 1]");
    RunLimits time;
    // Fifty milliseconds end a loop that raises and catches without end, so caught exceptions do
    // not escape the time limit.
    time.timeLimitMs = 50;
    EXPECT_EQ(
        runScript(QStringLiteral("while True do try raise Exception.Create('x'); except end;"), nullptr, time).error,
        "Runtime Error: Time limit exceeded [line: 1, column: 1]");
    // Doubling the string hits its length cap within the same limit, and the position points at
    // the '+' in column 37.
    EXPECT_EQ(runScript(QStringLiteral("var s := 'ab'; while True do s := s + s;"), nullptr, time).error,
              "Runtime Error: EOutOfMemory: String too long [line: 1, column: 37]");
}
