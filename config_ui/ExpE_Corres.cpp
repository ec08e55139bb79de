#include "config_ui/ExpE_Corres.h"

#include "infrastructure/Appel.h"
#include "scripting/host/Correspondances.h"

namespace varen {

TFExpE_Corres::TFExpE_Corres(Appel& appel) : appel_(appel) {}

TFExpE_Corres::~TFExpE_Corres() = default;

QString TFExpE_Corres::getCorrespondance(const QString& process, const QString& rubrique, const QString& valeurVaren)
{
    (void)appel_;
    return correspondancesAppel().getCorrespondance(process, rubrique, valeurVaren);
}

}  // namespace varen
