/*
 * Compiles a script against the registered units. Each compile builds a fresh Program holding the
 * host units followed by the standard unit, and runs a Parser that feeds a Checker collecting
 * messages.
 */
#include "scripting/engine/engine.h"

#include "scripting/engine/checker.h"
#include "scripting/engine/parser.h"

namespace varen::script {

Engine::Engine() = default;

void Engine::addUnit(std::shared_ptr<const Unit> unit)
{
    units_.push_back(std::move(unit));
}

CompileResult Engine::compile(const QString& text) const
{
    CompileResult result;
    auto program = std::make_shared<Program>();
    program->units = units_;
    program->units.push_back(Unit::system());
    try {
        Checker checker(*program, result.messages);
        Parser parser(text, checker);
        Stmt* main = parser.parseProgram();
        checker.finish(main);
        result.program = std::move(program);
    } catch (const CompileError& e) {
        result.messages.push_back({Message::Kind::Error, e.message, e.pos.line, e.pos.column});
    }
    return result;
}

}  // namespace varen::script
