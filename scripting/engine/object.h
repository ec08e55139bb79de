#pragma once
// Objects of a run. Each class instance is a ScriptObject owned by the run that
// created it; the host's native side hangs on it as a HostObject. Free destroys
// the host object and marks the script object freed, so a second Free or a later
// use is an orderly error rather than a dangling pointer. The run destroys
// whatever is left when it ends.
#include "scripting/engine/value.h"

#include <QString>

#include <memory>
#include <vector>

namespace varen::script {

struct ClassInfo;

// Base of every native object a host class puts behind its script objects.
class HostObject {
public:
    virtual ~HostObject() = default;
};

// What stands behind an Exception object: its class name as raised (a native
// error keeps its own, e.g. EConvertError) and its message.
class ExceptionData final : public HostObject {
public:
    ExceptionData(QString className, QString message) : className(std::move(className)), message(std::move(message)) {}
    QString className;
    QString message;
};

class ScriptObject {
public:
    explicit ScriptObject(const ClassInfo* cls);
    const ClassInfo* cls;
    std::unique_ptr<HostObject> host;
    std::vector<Value> fields;
    bool freed = false;

    // The class name a script sees (an exception raised natively keeps its own).
    QString className() const;
};

}  // namespace varen::script
