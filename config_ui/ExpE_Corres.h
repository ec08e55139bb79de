#pragma once
// The value correspondence window. A call of the export library creates it at its start;
// its look-up is the call's, the one scripts reach through CORRESPONDANCE. Its editing
// side comes with the definition editor.
#include <QString>

namespace varen {

class Appel;

class TFExpE_Corres {
public:
    explicit TFExpE_Corres(Appel& appel);
    ~TFExpE_Corres();
    TFExpE_Corres(const TFExpE_Corres&) = delete;
    TFExpE_Corres& operator=(const TFExpE_Corres&) = delete;

    // COR_VALEUR_DEST of the row (process, rubrique, valeurVaren) through the call's
    // look-up (scripting/host/Correspondances.h).
    QString getCorrespondance(const QString& process, const QString& rubrique, const QString& valeurVaren);

private:
    Appel& appel_;
};

}  // namespace varen
