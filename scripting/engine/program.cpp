/*
 * Maps a host variable handle or a global name to its slot and finds a class across the program's
 * units. A handle's slot is its unit's base slot plus its index within that unit. findClass
 * returns the first unit's match, so host units are searched before the standard unit.
 */
#include "scripting/engine/program.h"

namespace varen::script {

int Program::variableSlot(const VariableHandle& handle) const
{
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i].get() == handle.unit)
            return unitVariableBase[i] + handle.index;
    return -1;
}

bool Program::usesVariable(const VariableHandle& handle) const
{
    const int slot = variableSlot(handle);
    return slot >= 0 && size_t(slot) < variableUsed.size() && variableUsed[size_t(slot)];
}

int Program::globalSlot(const QString& name) const
{
    // Names are stored lower-cased, so lookup ignores case: "Count" and "COUNT" find the same
    // slot.
    return globalNames.value(name.toLower(), -1);
}

const ClassInfo* Program::findClass(const QString& name) const
{
    for (const auto& u : units)
        if (const ClassInfo* c = u->findClass(name))
            return c;
    return nullptr;
}

const ClassInfo* Program::exceptionClass() const
{
    return Unit::system()->findClass(QStringLiteral("Exception"));
}

}  // namespace varen::script
