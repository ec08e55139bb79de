// What a host registers: functions with defaults and var parameters, variables
// it sets and reads, classes whose objects the run owns.
#include "script_runner.h"

#include "scripting/engine/call.h"
#include "platform/errors.h"
#include "platform/regional/format_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace varen::script;
using namespace varen::script::testing;

namespace {

// A host object that counts how many of its kind are alive.
struct Counter : HostObject {
    // Every constructor run adds one and every destructor run takes one away, so zero after a run
    // means each Counter the script made was destroyed. The count is shared by all tests, so a
    // test that checks it resets it first.
    static inline int alive = 0;
    explicit Counter(qint64 start) : value(start) { ++alive; }
    ~Counter() override { --alive; }
    // Read and written only through the script bindings Add, GetValue, Step and Twin below.
    qint64 value;
};

// Target of the host-context pointer: Log and Note reach it through c.host<Host>() and append to
// log.
struct Host {
    QString log;
};

// What Step saw, in the order of its calls.
QString steps;

// Functions taking Call& read boxed arguments by position. The "+[]" lambdas are plain function
// pointers, and their C++ parameter and result types must agree with the declared signature, as
// the logic_error test shows.
std::shared_ptr<Unit> hostUnit()
{
    auto u = std::make_shared<Unit>(QStringLiteral("UTest"));
    u->addFunction(
        QStringLiteral(
            "function cadre(valeur: String; longueur: Integer; justification: String = 'G'; caractere: String = ' '): String"),
        [](Call& c) {
            QString s = c.string(0);
            const QString fill = c.string(3);
            // Pads with the fourth argument until the length reaches the second. 'G' appends on
            // the right and any other value prepends, so cadre('ab', 5) gives "ab   " and
            // cadre('ab', 5, 'D', '0') gives "000ab". When the script leaves out arguments 2 and
            // 3, their defaults fill them.
            while (s.size() < c.integer(1))
                s = c.string(2) == QLatin1String("G") ? s + fill : fill + s;
            return Value(s);
        });
    u->addFunction(QStringLiteral("procedure Split(s: String; var left, right: String)"), [](Call& c) {
        const QString s = c.string(0);
        // Without a slash, indexOf gives -1, and QString::left(-1) and mid(0) both return the
        // whole string, so both var parameters receive s.
        const qsizetype i = s.indexOf(QLatin1Char('/'));
        // setVar writes back to the script variables passed at positions 1 and 2. The compiler
        // rejects arguments there that are not variables (see the Split('a/b', 'x', 'y') case).
        c.setVar(1, Value(s.left(i)));
        c.setVar(2, Value(s.mid(i + 1)));
        return Value();
    });
    u->addFunction(QStringLiteral("procedure Log(s: String)"), [](Call& c) {
        c.host<Host>()->log += c.string(0);
        return Value();
    });
    u->addFunction(QStringLiteral("function Fails(s: String): Integer"),
                   [](Call& c) -> Value { throw varen::EConvertError(QStringLiteral("bad ") + c.string(0)); });
    // Has the same name as a standard function; a test below shows that this registration is the
    // one called.
    u->addFunction(QStringLiteral("function Now: Float"), [](Call&) { return Value(42.5); });
    // Functions registered with their C++ signature, called without boxed arguments.
    u->addFunction(
        QStringLiteral("function Glue(a: String; n: Integer; f: Float; b: Boolean = True): String"),
        +[](const QString& a, qint64 n, double f, bool b) {
            // QString::number ignores the regional settings, so 1.5 appears as "1.5" even where
            // Print shows "1,5".
            return a + QString::number(n) + QLatin1Char('/') + QString::number(f) + QLatin1Char(b ? 'T' : 'F');
        });
    u->addFunction(
        QStringLiteral("function Twice(n: Integer): Integer"), +[](qint64 n) { return 2 * n; });
    u->addFunction(
        QStringLiteral("function Half(x: Float): Float"), +[](double x) { return x / 2; });
    u->addFunction(
        QStringLiteral("function Step(s: String): String"), +[](const QString& s) {
            // Appends to the file-level steps so a test can see the order in which the engine
            // evaluated the arguments.
            steps += s;
            return s;
        });
    u->addFunction(
        QStringLiteral("procedure Note(s: String)"),
        +[](Call& c, const QString& s) { c.host<Host>()->log += QLatin1Char('<') + s; });
    u->addFunction(
        QStringLiteral("function FailsTyped(s: String): Boolean"),
        +[](const QString& s) -> bool { throw varen::EConvertError(QStringLiteral("bad ") + s); });
    // A host sets ReadOnly variables before a run, and a script assignment to one fails at compile
    // time. The tests below address NoBon as index 0 and ValeurInit as index 1.
    u->addVariable(QStringLiteral("NoBon: Integer"), VariableAccess::ReadOnly);
    u->addVariable(QStringLiteral("ValeurInit: String"), VariableAccess::ReadOnly);
    // Stores any assigned value as its text form, for example 2.5 as "2,5" under French settings
    // and 1 = 1 as "True".
    u->addVariable(QStringLiteral("Resultat: String"), VariableAccess::ReadWriteText);
    u->addConstant(QStringLiteral("Separateur = ';'"));
    // The bounds 0..256 give 257 elements, so t[256] is the last valid index.
    u->addType(QStringLiteral("tableauOfInt = array[0..256] of Integer"));
    u->addType(QStringLiteral("tableauOfInt0 = array of Integer"));
    u->addClass(QStringLiteral("TCounter"))
        .constructor(QStringLiteral("constructor Create(start: Integer = 0)"),
                     [](Call& c) { return std::make_unique<Counter>(c.integer(0)); })
        .method(QStringLiteral("procedure Add(n: Integer = 1)"),
                [](Call& c) {
                    c.self<Counter>()->value += c.integer(0);
                    return Value();
                })
        .method(QStringLiteral("function GetValue: Integer"), [](Call& c) { return Value(c.self<Counter>()->value); })
        .method(QStringLiteral("function Twin: TCounter"),
                [](Call& c) {
                    // Makes a second Counter holding the receiver's value, under the receiver's
                    // class, and hands it to the run through newObject.
                    return c.newObject(c.selfObject()->cls, std::make_unique<Counter>(c.self<Counter>()->value));
                })
        .property(QStringLiteral("property Value: Integer read GetValue"))
        .property(
            QStringLiteral("Step: Integer"), [](Call& c) { return Value(c.self<Counter>()->value * 10); },
            [](Call& c) {
                c.self<Counter>()->value = c.integer(0) / 10;
                return Value();
            })
        .field(QStringLiteral("Tag: String"))
        .method(QStringLiteral("procedure Nothing"), nullptr)
        .destructor(QStringLiteral("destructor Destroy"));
    return u;
}

const std::shared_ptr<Unit>& unit()
{
    // A function-local static, built on the first call and shared by every test afterwards, so the
    // registrations are made once.
    static const std::shared_ptr<Unit> u = hostUnit();
    return u;
}

std::string run(const char* program)
{
    // The tests compare against the returned text: the printed lines, or a single "compile:" or
    // "runtime:" message.
    return summary(QString::fromUtf8(program), unit());
}

}  // namespace

TEST(Host, FunctionsWithDefaultsAndVarParameters)
{
    EXPECT_EQ(run("Print(cadre('ab', 5) + '|');"), "ab   |");
    EXPECT_EQ(run("Print(cadre('ab', 5, 'D', '0'));"), "000ab");
    EXPECT_EQ(run("var l, r: String; Split('12/34', l, r); Print(r + l);"), "3412");
    // Packs day, month and the year's last two digits into one number, so one comparison checks
    // all three var parameters that DecodeDate fills.
    EXPECT_EQ(
        run("var y, m, d: Integer; DecodeDate(EncodeDate(2024, 2, 29), y, m, d); Print(d * 10000 + m * 100 + y mod 100);"),
        "290224");
    // Column 14 is the 'x' literal, the first argument that is not a variable.
    EXPECT_EQ(run("Split('a/b', 'x', 'y');"),
              "compile: Syntax Error: Argument 2 of \"Split\" must be a variable [line: 1, column: 14]");
    // Only the two parameters that have defaults may be left out; column 7 is the start of the
    // called name.
    EXPECT_EQ(run("Print(cadre('a'));"),
              "compile: Syntax Error: Too few arguments in call to \"cadre\" [line: 1, column: 7]");
}

TEST(Host, RegistrationWinsOverTheStandardFunction)
{
    EXPECT_EQ(run("Print(Now);"), "42,5");
}

TEST(Host, NativeErrorsBecomeScriptExceptions)
{
    EXPECT_EQ(run("try Fails('x'); except on E: Exception do Print(E.ClassName + ' ' + E.Message); end;"),
              "EConvertError bad x");
    EXPECT_EQ(run("try Fails('x'); except on E: EConvertError do Print('typed'); end;"), "typed");
    EXPECT_EQ(run("\nFails('y');"), "runtime: Runtime Error: EConvertError: bad y [line: 2, column: 1]");
}

TEST(Host, FunctionsRegisteredWithTheirCppSignature)
{
    // French settings make Print use a decimal comma: Half(3) prints "1,5", while Glue's
    // QString::number keeps the dot.
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    EXPECT_EQ(run("Print(Glue('a', 2, 1.5)); Print(Glue('b', Twice(3), 1, False));"), "a2/1.5T\nb6/1F");
    EXPECT_EQ(run("Print(Twice(Twice(5)) + 1); Print(Half(3)); Print(Half(Twice(2)) * 2);"), "21\n1,5\n4");
    // The arguments are evaluated in the order written.
    steps.clear();
    // Step('x') + Step('y') gives "xy", Length(Step('z')) gives 1 and 0 goes to f, so Glue returns
    // "xy1/0T" and steps must read "xyz".
    EXPECT_EQ(run("Print(Glue(Step('x') + Step('y'), Length(Step('z')), 0));"), "xy1/0T");
    EXPECT_EQ(steps, QStringLiteral("xyz"));
    // Their errors are the script's, at the call.
    EXPECT_EQ(run("try FailsTyped('x'); except on E: EConvertError do Print(E.Message); end;"), "bad x");
    // Column 7 is the FailsTyped call inside Print, not the start of the line.
    EXPECT_EQ(run("\nPrint(FailsTyped('y'));"), "runtime: Runtime Error: EConvertError: bad y [line: 2, column: 7]");
    // A text built from them grows as any other.
    EXPECT_EQ(run("var s: String; var i: Integer; for i := 1 to 3 do s := s + Step(IntToStr(Twice(i))); Print(s);"),
              "246");
    // A first Call& parameter reaches the run.
    Engine engine;
    engine.addUnit(unit());
    // Glue('b', 1, 2) returns "b1/2T", and Note adds it with a '<' prefix after the first note's
    // "<a".
    const auto c = engine.compile(QStringLiteral("Note('a'); Note(Glue('b', 1, 2));"));
    ASSERT_TRUE(c.ok());
    Host host;
    Execution e(c.program);
    // Must be set before run() so that Note can reach host through its Call& parameter.
    e.setHostContext(&host);
    ASSERT_TRUE(e.run().ok);
    EXPECT_EQ(host.log, QStringLiteral("<a<b1/2T"));
}

TEST(Host, ACppSignatureMustSayTheDeclaredTypes)
{
    Unit u(QStringLiteral("UFaux"));
    // Each of the four failing cases declares one signature and gives a native with another: a
    // String parameter for an Integer, a bool result for an Integer, a by-value parameter for a
    // var one, and one parameter where two are declared.
    EXPECT_THROW(u.addFunction(
                     QStringLiteral("function A(x: Integer): String"), +[](const QString& s) { return s; }),
                 std::logic_error);
    EXPECT_THROW(u.addFunction(
                     QStringLiteral("function B(x: Integer): Integer"), +[](qint64 x) { return x > 0; }),
                 std::logic_error);
    EXPECT_THROW(u.addFunction(
                     QStringLiteral("procedure C(var x: Integer)"), +[](qint64) {}),
                 std::logic_error);
    EXPECT_THROW(u.addFunction(
                     QStringLiteral("function D(x, y: Float): Float"), +[](double x) { return x; }),
                 std::logic_error);
    // A const String parameter matches const QString&, and a procedure matches a void result.
    EXPECT_NO_THROW(u.addFunction(
        QStringLiteral("procedure E(x: Float; const s: String)"), +[](double, const QString&) {}));
}

TEST(Host, VariablesSetBeforeAndReadAfterTheRun)
{
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    Engine engine;
    engine.addUnit(unit());
    const auto c =
        engine.compile(QStringLiteral("if NoBon > 10 then Resultat := ValeurInit + IntToStr(NoBon) + Separateur;"));
    ASSERT_TRUE(c.ok());
    for (int bon : {12, 5, 99}) {
        // A new Execution on each pass starts Resultat empty. With bon = 5 the condition fails and
        // Resultat stays the empty text, while 12 gives "v12;".
        Execution run(c.program);  // fresh variables each time
        // Index 0 is NoBon and index 1 is ValeurInit, following their registration order.
        run.setVariable({unit().get(), 0}, Value(bon));
        run.setVariable({unit().get(), 1}, Value(QStringLiteral("v")));
        ASSERT_TRUE(run.run().ok);
        EXPECT_EQ(run.variable(QStringLiteral("Resultat")).string(),
                  bon > 10 ? QStringLiteral("v%1;").arg(bon) : QString());
    }
}

TEST(Host, TextVariableStoresTheTextFormOfAnyValue)
{
    varen::platform::ScopedFormatSettings french(varen::platform::FormatSettings::french());
    const struct {
        const char* program;
        const char* stored;
    } cases[] = {
        {"Resultat := 42;", "42"},
        {"Resultat := 2.5;", "2,5"},
        {"Resultat := 1 = 1;", "True"},
        {"Resultat := False;", "False"},
        {"var v: Variant := 7; Resultat := v;", "7"},
        {"Resultat := 'x'; Resultat := Resultat + 'y';", "xy"},
    };
    Engine engine;
    engine.addUnit(unit());
    for (const auto& c : cases) {
        const auto compiled = engine.compile(QString::fromUtf8(c.program));
        ASSERT_TRUE(compiled.ok()) << c.program;
        Execution run(compiled.program);
        ASSERT_TRUE(run.run().ok);
        EXPECT_EQ(run.variable(QStringLiteral("Resultat")).string().toStdString(), c.stored) << c.program;
    }
    // Column 1 is the read-only name itself, the target of the assignment.
    EXPECT_EQ(run("NoBon := 3;"), "compile: Syntax Error: Cannot assign to read-only \"NoBon\" [line: 1, column: 1]");
}

TEST(Host, ClassesWithConstructorsMethodsPropertiesAndFields)
{
    // Create(5), then Add with its default of 1 gives 6, then Add(3) gives 9.
    EXPECT_EQ(run("var c := TCounter.Create(5); c.Add; c.Add(3); Print(c.Value); c.Free;"), "9");
    EXPECT_EQ(
        run("var c: TCounter; c := TCounter.Create; c.Step := 70; Print(c.GetValue()); Print(c.Step); c.Destroy;"),
        "7\n70");
    EXPECT_EQ(run("var c := TCounter.Create; c.Tag := 'tagged'; Print(c.Tag); c.Nothing; Print(c.ClassName);"),
              "tagged\nTCounter");
    // Twin copies 2 into a new object, d.Add makes that object 3, and c stays at 2, so the sum is
    // 5.
    EXPECT_EQ(run("var c := TCounter.Create(2); var d := c.Twin; d.Add; Print(c.Value + d.Value);"), "5");
    // An unassigned class variable reads as nil, and Assigned turns true only after Create.
    EXPECT_EQ(
        run("var c: TCounter; Print(Assigned(c)); c := TCounter.Create; Print(Assigned(c)); Print(c is TCounter);"),
        "False\nTrue\nTrue");
}

TEST(Host, ObjectsAreFreedAtTheEndOfTheRun)
{
    // alive is shared across tests, so it is reset before counting.
    Counter::alive = 0;
    // The script creates ten objects and never frees them; alive returning to 0 shows that the run
    // destroys them when it ends.
    EXPECT_EQ(run("var i: Integer; for i := 1 to 10 do TCounter.Create(i); Print('made');"), "made");
    EXPECT_EQ(Counter::alive, 0);
    // Column 35 is the start of the second statement after Free; the c.Add case below reports the
    // same position.
    EXPECT_EQ(run("var c := TCounter.Create; c.Free; c.Free;"),
              "runtime: Runtime Error: EScriptError: Object already freed [line: 1, column: 35]");
    EXPECT_EQ(run("var c := TCounter.Create; c.Free; c.Add;"),
              "runtime: Runtime Error: EScriptError: Object already freed [line: 1, column: 35]");
    // Column 18 is c in c.Add, the first use of the nil reference.
    EXPECT_EQ(run("var c: TCounter; c.Add;"),
              "runtime: Runtime Error: EScriptError: Object not instantiated [line: 1, column: 18]");
    // Free on nil does nothing, while any other method on nil raises "Object not instantiated".
    EXPECT_EQ(run("var c: TCounter; c.Free; Print('nil free is fine');"), "nil free is fine");
    EXPECT_EQ(Counter::alive, 0);
}

TEST(Host, ArrayTypesDeclaredByTheHost)
{
    EXPECT_EQ(run("var t: tableauOfInt; t[256] := 3; Print(Length(t)); Print(t[256]);"), "257\n3");
    EXPECT_EQ(run("var t: tableauOfInt0; SetLength(t, 3); t[2] := 1; Print(High(t));"), "2");
}

TEST(Host, ContextPointerReachesNatives)
{
    Engine engine;
    engine.addUnit(unit());
    // Uses the same host-pointer route as Note, through c.host<Host>() inside Log.
    const auto c = engine.compile(QStringLiteral("Log('a'); Log('b');"));
    ASSERT_TRUE(c.ok());
    Host host;
    Execution run(c.program);
    run.setHostContext(&host);
    ASSERT_TRUE(run.run().ok);
    EXPECT_EQ(host.log, QStringLiteral("ab"));
}
