// libFuzzer target: any bytes as a script, compiled and, when it compiles, run
// under step and time limits. Crashes, hangs and sanitizer reports are bugs.
#include "scripting/engine/call.h"
#include "scripting/engine/engine.h"

#include <cstddef>
#include <cstdint>

using namespace varen::script;

namespace {

// Host object behind the script class TBox: the constructor stores its argument in value, and Get
// and the property V read and write it.
struct Box : HostObject {
    qint64 value = 0;
};

// Builds a unit that exercises each kind of host binding the compiler must parse and call: a
// procedure, a function with default arguments, var parameters, a text variable the script may
// write, a read-only variable, an array type and a class with constructor, method, property and
// destructor.
std::shared_ptr<Unit> fuzzUnit()
{
    auto u = std::make_shared<Unit>(QStringLiteral("Fuzz"));
    u->addFunction(QStringLiteral("procedure Print(v: Variant)"), [](Call&) { return Value(); });
    u->addFunction(QStringLiteral("function Pad(s: String; n: Integer = 3; c: String = ' '): String"), [](Call& c) {
        // The width is clamped to 0..1000, so Pad('ab', 5000) gives a 1000-character string and a
        // negative width gives no padding. An empty fill string falls back to a space, because
        // at(0) on an empty string has no character to return.
        return Value(c.string(0).leftJustified(int(std::clamp<qint64>(c.integer(1), 0, 1000)),
                                               c.string(2).isEmpty() ? QChar(' ') : c.string(2).at(0)));
    });
    // Writes 1 and 2 back through the two var arguments, so the compiled call must pass them by
    // reference.
    u->addFunction(QStringLiteral("procedure Two(var a, b: Integer)"), [](Call& c) {
        c.setVar(0, Value(1));
        c.setVar(1, Value(2));
        return Value();
    });
    u->addVariable(QStringLiteral("Resultat: String"), VariableAccess::ReadWriteText);
    u->addVariable(QStringLiteral("NoBon: Integer"), VariableAccess::ReadOnly);
    u->addType(QStringLiteral("tableauOfInt = array[0..256] of Integer"));
    u->addClass(QStringLiteral("TBox"))
        .constructor(QStringLiteral("constructor Create(v: Integer = 0)"),
                     [](Call& c) {
                         auto b = std::make_unique<Box>();
                         b->value = c.integer(0);
                         return b;
                     })
        .method(QStringLiteral("function Get: Integer"),
                [](Call& c) { return Value(c.self<Box>() ? c.self<Box>()->value : 0); })
        .property(
            QStringLiteral("V: Integer"), [](Call& c) { return Value(c.self<Box>() ? c.self<Box>()->value : 0); },
            [](Call& c) {
                if (c.self<Box>())
                    c.self<Box>()->value = c.integer(0);
                return Value();
            })
        .destructor(QStringLiteral("destructor Free"));
    return u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The engine and its unit are built once, on the first input, and every later input compiles
    // against the same const engine.
    static const Engine engine = [] {
        Engine e;
        e.addUnit(fuzzUnit());
        return e;
    }();
    // Bytes that are not valid UTF-8 still become text, so every input reaches the compiler.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const CompileResult c = engine.compile(text);
    // A script that does not compile ends the input here; only a program is run.
    if (!c.program)
        return 0;
    Execution run(c.program);
    RunLimits limits;
    // A step cap and a 200 ms cap end runaway loops and recursion inside the script, so they come
    // back as a stopped run.
    limits.maxSteps = 20000;
    limits.timeLimitMs = 200;
    run.setLimits(limits);
    run.run();
    return 0;
}
