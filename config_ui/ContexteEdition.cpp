/*
 * Builds the definition editor's call on top of the export call. ouvrirEdition connects first,
 * then creates the editor's modules, each given the ones made before it. terminer resets the
 * editor's own modules, window first, then runs ContexteExport::terminer.
 */
#include "config_ui/ContexteEdition.h"

#include "config_ui/ExpE_Main.h"
#include "config_ui/ExpE_ModEdition.h"
#include "export/ExpE_Mod.h"
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/utilb/Gen_UtilB.h"
#include "infrastructure/Gest_GestionIniBdd.h"
#include "infrastructure/Gest_WaitWindow.h"

namespace varen {

ContexteEdition::ContexteEdition() = default;

ContexteEdition::~ContexteEdition()
{
    terminer();
}

void ContexteEdition::ouvrirEdition(TFPassword::Horloge horloge)
{
    connecter();
    // When connecting sets ArretConnexion, no module is created, so every pointer stays null and
    // terminer's resets do nothing.
    if (ArretConnexion)
        return;
    DM = std::make_unique<exportation::TDM>(*this);
    DME = std::make_unique<TDM_Edition>(*DM);
    FExpE_Main = std::make_unique<TFExpE_Main>(*this, *DM, *DME, std::move(horloge));
    GestionIniBdd = std::make_unique<TDMGest_GestionIniBdd>(FConnexion_mod.get());
    FGest_Wait = std::make_unique<TFGest_Wait>();
    DMB = std::make_unique<TDMB>(FConnexion_mod.get());
}

QString ContexteEdition::terminer(bool valider)
{
    QString erreur;
    auto etape = [&](const std::function<void()>& f) { etapeFin(erreur, f); };
    etape([&] { FExpE_Main.reset(); });
    etape([&] { FGest_Wait.reset(); });
    etape([&] { GestionIniBdd.reset(); });
    etape([&] { DME.reset(); });
    // An error text from the editor's own steps is returned in place of the export call's result.
    const QString fin = ContexteExport::terminer(valider);
    return erreur.isEmpty() ? fin : erreur;
}

}  // namespace varen
