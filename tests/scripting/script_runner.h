#pragma once
// Runs a script with a Print procedure and reports what it printed, or its
// first compile message, or its run-time error, as one text.
#include "scripting/engine/engine.h"

#include <QString>

#include <memory>
#include <string>

namespace varen::script::testing {

// A unit with "procedure Print(v: Variant)" writing into the host context.
std::shared_ptr<Unit> printUnit();

struct Outcome {
    std::string output;  // what Print wrote, lines joined with "\n"
    std::string messages;  // compile messages (full text), joined with "\n"
    std::string error;  // run-time error (full text)
};

Outcome runScript(const QString& text, std::shared_ptr<const Unit> extra = nullptr, RunLimits limits = {});
// "output" when the run succeeds, "compile: <first message>" or "runtime: <error>".
std::string summary(const QString& text, std::shared_ptr<const Unit> extra = nullptr);

}  // namespace varen::script::testing
