/*
 * Asks for the database path through the platform prompt, with a browse button. Accepting stores
 * the edited text in NBASE and hands it to the connection module, cancelling sets the module's
 * stop flag, and closing changes neither.
 */
#include "infrastructure/SaisieBase.h"

#include "infrastructure/Connexion_mod.h"
#include "platform/dialogs/dialogs.h"

namespace varen {

void TFSaisieBase::ShowModal()
{
    platform::PromptRequest request;
    request.caption = QStringLiteral("Chemin de La Base Varen");
    request.acceptText = QStringLiteral("OK");
    request.cancelText = QStringLiteral("ARRETER");
    request.browse = true;
    request.clientSize = QSize(441, 258);
    NBASE.clear();  // empty each time it is shown
    QString value = NBASE;
    switch (platform::dialogs().prompt(request, value)) {
        case platform::PromptOutcome::Accepted:
            NBASE = value;
            OkClick();
            break;
        case platform::PromptOutcome::Cancelled:
            ArreterClick();
            break;
        case platform::PromptOutcome::Closed:
            // The title-bar button leaves the remembered path and the stop flag alone.
            break;
    }
}

void TFSaisieBase::SpeedButton1Click()
{
    // The browse starts from the current path; when openFile returns false, NBASE keeps its value.
    QString chosen = NBASE;
    if (platform::dialogs().openFile(QString(), QString(), chosen))
        NBASE = chosen;
}

void TFSaisieBase::OkClick()
{
    // Clearing the stop flag here undoes an earlier ARRETER on the same module.
    module_.Nombase = NBASE;
    module_.appel.ArretConnexion = false;
}

void TFSaisieBase::ArreterClick()
{
    module_.appel.ArretConnexion = true;
}

}  // namespace varen
