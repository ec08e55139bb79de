/*
 * Looks parameters up by name regardless of case, returning the first match, and rebuilds the list
 * when a statement's parameter names change.
 */
#include "platform/db/param.h"

#include "platform/errors.h"

#include <QStringList>

namespace varen::db {

Param* Params::find(const QString& name)
{
    for (Param& p : items_) {
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

Param& Params::byName(const QString& name)
{
    if (Param* p = find(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Params::reset(const QStringList& names)
{
    std::deque<Param> next;
    for (const QString& name : names) {
        next.emplace_back(name);
        // find still searches the old items_ while next is being built, so a name kept from the
        // previous list carries its value over.
        if (Param* old = find(name))
            next.back().setValue(old->value());
    }
    items_ = std::move(next);
}

}  // namespace varen::db
