/*
 * Builds script objects and reports the class name a script sees.
 */
#include "scripting/engine/object.h"

#include "scripting/engine/types.h"

namespace varen::script {

ScriptObject::ScriptObject(const ClassInfo* cls) : cls(cls)
{
    // Gives the object one field per class field type, each starting at that type's default.
    fields.reserve(cls->fieldTypes.size());
    for (const Type* t : cls->fieldTypes)
        fields.push_back(t->defaultValue());
}

QString ScriptObject::className() const
{
    if (auto* e = dynamic_cast<const ExceptionData*>(host.get()); e && !e->className.isEmpty())
        return e->className;
    return cls->name;
}

}  // namespace varen::script
