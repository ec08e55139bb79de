/*
 * Builds a call around the host's context and, when destroyed, releases its data module
 * explicitly.
 */
#include "inspection/ContexteInspection.h"

#include "inspection/IS_post_mod.h"

namespace varen::insp {

AppelInspection::AppelInspection(ContexteInspection c) : contexte(std::move(c)) {}

AppelInspection::~AppelInspection()
{
    DM.reset();
}

}  // namespace varen::insp
