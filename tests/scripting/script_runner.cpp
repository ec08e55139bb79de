/*
 * Wraps the script engine for tests. A single shared unit supplies Print, which appends each
 * value's text to a PrintSink reached through the run's host context. runScript compiles with that
 * unit plus an optional extra one and stops at the first sign of any compile message; otherwise it
 * runs the program and collects what was printed and the run-time error. summary folds an Outcome
 * into one string: compile messages first, then the run-time error, then the output.
 */
#include "script_runner.h"

#include "scripting/engine/call.h"
#include "scripting/engine/convert.h"

namespace varen::script::testing {

namespace {
struct PrintSink {
    QStringList lines;
};
}  // namespace

std::shared_ptr<Unit> printUnit()
{
    auto unit = std::make_shared<Unit>(QStringLiteral("TestOutput"));
    unit->addFunction(QStringLiteral("procedure Print(v: Variant)"), [](Call& c) {
        c.host<PrintSink>()->lines << toText(c[0]);
        return Value();
    });
    return unit;
}

Outcome runScript(const QString& text, std::shared_ptr<const Unit> extra, RunLimits limits)
{
    // Built on the first call and reused by every later run; the printed lines live in each run's
    // own sink, not in the unit.
    static const std::shared_ptr<Unit> print = printUnit();
    Engine engine;
    engine.addUnit(print);
    if (extra)
        engine.addUnit(extra);
    Outcome out;
    const CompileResult c = engine.compile(text);
    QStringList messages;
    for (const Message& m : c.messages)
        messages << m.fullText();
    out.messages = messages.join(QLatin1Char('\n')).toStdString();
    // Any compile message, even with a program produced, ends here with output and error left
    // empty.
    if (!c.program || !c.messages.empty())
        return out;
    PrintSink sink;
    Execution run(c.program);
    run.setHostContext(&sink);
    run.setLimits(limits);
    const RunResult r = run.run();
    out.output = sink.lines.join(QLatin1Char('\n')).toStdString();
    if (!r.ok)
        out.error = r.fullText().toStdString();
    return out;
}

std::string summary(const QString& text, std::shared_ptr<const Unit> extra)
{
    const Outcome o = runScript(text, std::move(extra));
    if (!o.messages.empty())
        return "compile: " + o.messages.substr(0, o.messages.find('\n'));
    if (!o.error.empty())
        return "runtime: " + o.error;
    return o.output;
}

}  // namespace varen::script::testing
