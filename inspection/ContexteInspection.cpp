#include "inspection/ContexteInspection.h"

#include "inspection/IS_post_mod.h"

namespace varen::insp {

AppelInspection::AppelInspection(ContexteInspection c) : contexte(std::move(c)) {}

AppelInspection::~AppelInspection()
{
    DM.reset();
}

AppelInspection* AppelInspection::courant()
{
    return dynamic_cast<AppelInspection*>(Appel::courant());
}

const ContexteInspection& contexteCourant()
{
    static const ContexteInspection vide;
    AppelInspection* appel = AppelInspection::courant();
    return appel ? appel->contexte : vide;
}

}  // namespace varen::insp
