/*
 * Runs one compiled Program against its own Runtime. Globals start at each global type's default
 * value, and the setters write host values into them. run executes the main statement and turns
 * any unwinding error into a RunResult. Objects made during a run are released by freeObjects when
 * the run ends, and again on destruction.
 */
#include "scripting/engine/engine.h"

#include "scripting/engine/object.h"

namespace varen::script {

QString RunResult::fullText() const
{
    if (ok)
        return QString();
    QString text = QStringLiteral("Runtime Error: ");
    if (!className.isEmpty())
        text += className + QStringLiteral(": ");
    text += message;
    if (line > 0)
        text += QStringLiteral(" [line: %1, column: %2]").arg(line).arg(column);
    return text;
}

namespace {
// Holds one value per global in declaration order, so slot i matches globalTypes[i] in the
// setters.
std::vector<Value> freshGlobals(const Program& p)
{
    std::vector<Value> g;
    g.reserve(p.globalTypes.size());
    for (const Type* t : p.globalTypes)
        g.push_back(t->defaultValue());
    return g;
}
}  // namespace

// The rt_ initializer reads *program_, so program_ must be declared before rt_ in the class.
Execution::Execution(std::shared_ptr<const Program> program)
    : program_(std::move(program)), rt_(std::make_unique<Runtime>(*program_, freshGlobals(*program_)))
{
}

Execution::~Execution()
{
    rt_->freeObjects();
}

void Execution::setHostContext(void* context)
{
    rt_->hostContext = context;
}

void Execution::setLimits(const RunLimits& limits)
{
    rt_->limits = limits;
}

void Execution::setVariable(const VariableHandle& handle, Value value)
{
    // An unknown handle is ignored; otherwise the value is converted to the slot's declared type.
    const int slot = program_->variableSlot(handle);
    if (slot < 0)
        return;
    rt_->globals[size_t(slot)] = convertTo(value, program_->globalTypes[size_t(slot)]);
}

void Execution::setVariable(const VariableHandle& handle, qint64 value)
{
    const int slot = program_->variableSlot(handle);
    if (slot < 0)
        return;
    Value& v = rt_->globals[size_t(slot)];
    // An Integer slot takes the new payload in place, with no call to convertTo.
    if (v.isInteger())
        v.setInteger(value);
    else
        v = convertTo(Value(value), program_->globalTypes[size_t(slot)]);
}

void Execution::setVariable(const VariableHandle& handle, const QString& value)
{
    const int slot = program_->variableSlot(handle);
    if (slot < 0)
        return;
    Value& v = rt_->globals[size_t(slot)];
    if (v.isString())
        v.string() = value;
    else
        v = convertTo(Value(value), program_->globalTypes[size_t(slot)]);
}

Value Execution::variable(const VariableHandle& handle) const
{
    // A handle or name with no slot reads as an empty Value.
    const int slot = program_->variableSlot(handle);
    return slot < 0 ? Value() : rt_->globals[size_t(slot)];
}

Value Execution::variable(const QString& name) const
{
    const int slot = program_->globalSlot(name);
    return slot < 0 ? Value() : rt_->globals[size_t(slot)];
}

Value Execution::newObject(const ClassInfo* cls, std::unique_ptr<HostObject> host)
{
    ScriptObject* o = rt_->newObject(cls);
    o->host = std::move(host);
    return Value::object(o);
}

RunResult Execution::run()
{
    RunResult result;
    auto fail = [&](QString className, QString message, SourcePos pos) {
        result.ok = false;
        result.className = std::move(className);
        result.message = std::move(message);
        result.line = pos.line;
        result.column = pos.column;
    };
    rt_->startClock();
    // Both slot pointers of the frame address the globals, so the main block's storage is the
    // global slots.
    Frame frame{rt_->globals.data(), rt_->globals.data(), rt_.get()};
    try {
        if (program_->main)
            program_->main->exec(frame);
    } catch (const RuntimeError& e) {
        fail(e.className, e.message, e.pos);
    } catch (const ScriptRaise& r) {
        // The message is taken only from ExceptionData host data; for any other host data it is
        // empty.
        const auto* data = dynamic_cast<const ExceptionData*>(r.object->host.get());
        fail(r.object->className(), data ? data->message : QString(), r.pos);
    } catch (const FatalError& e) {
        fail(QString(), e.message, e.pos);
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"), {});
    } catch (...) {
        fail(QStringLiteral("Exception"), QStringLiteral("Unknown error"), {});
    }
    // Objects are released both on success and after each caught error.
    rt_->freeObjects();
    return result;
}

void Execution::reset()
{
    rt_->reset();
}

}  // namespace varen::script
