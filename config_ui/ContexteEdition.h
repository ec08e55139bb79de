#pragma once
// The call of the definition editor (ExportVAREN_Maj and the tests that drive the
// editor): the export call's modules plus the editor's, created in the editor's order
// and torn down before the export call's own.
#include "config_ui/PASSWORD.h"
#include "export/ContexteExport.h"

#include <memory>

namespace varen {

class TDM_Edition;
class TDMGest_GestionIniBdd;
class TFExpE_Main;
class TFGest_Wait;

class ContexteEdition : public ContexteExport {
public:
    ContexteEdition();
    ~ContexteEdition() override;

    // The connection module, DM with its editor side, the editor window, the parameter
    // store, the wait window and the utility module, in this order. The expression
    // editor, the password dialog and the interface window are made by the editor for
    // each use, the correspondence window at its first. horloge dates the daily
    // password (the system clock when empty).
    void ouvrirEdition(TFPassword::Horloge horloge = {});
    // The editor window's modules go (rolling back what it left uncommitted), then the
    // export call's teardown (commit if active, disconnect, the other modules).
    QString terminer(bool valider = true);

    std::unique_ptr<TDM_Edition> DME;
    std::unique_ptr<TFExpE_Main> FExpE_Main;
    std::unique_ptr<TDMGest_GestionIniBdd> GestionIniBdd;
    std::unique_ptr<TFGest_Wait> FGest_Wait;
};

}  // namespace varen
