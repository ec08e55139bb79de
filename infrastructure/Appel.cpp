#include "infrastructure/Appel.h"

#include "infrastructure/Connexion_mod.h"

namespace varen {

Appel::Appel() = default;

Appel::~Appel()
{
    surveillanceDuree.reset();
    correspondances.reset();
    try {
        libererConnexion();
    } catch (...) {
    }
}

TFConnexion_mod& Appel::connecter()
{
    FConnexion_mod = std::make_unique<TFConnexion_mod>(*this);
    FConnexion_mod->DataModuleCreate();
    return *FConnexion_mod;
}

void Appel::libererConnexion()
{
    if (!FConnexion_mod)
        return;
    // Freed whatever happens: a module that failed to end its work is of no further use.
    const std::unique_ptr<TFConnexion_mod> module = std::move(FConnexion_mod);
    if (module->IBTransaction1.active())
        module->IBTransaction1.commit();
    if (module->IBDatabase1.connected())
        module->IBDatabase1.disconnect();
}

}  // namespace varen
