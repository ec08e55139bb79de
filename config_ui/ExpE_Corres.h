#pragma once
// The value correspondence window, the definition editor's. Its look-up is the call's,
// the one scripts reach through CORRESPONDANCE. It builds the window only when it is
// opened (configCorrespondance), so that tests can drive it without one.
#include "platform/db/dataset.h"

#include <QString>
#include <memory>

class QDialog;
class QLabel;

namespace varen {

class Appel;

// Refused before post: the row's three key values are those of another row.
inline const char* const kMessageCorrespondanceSaisie = "Correspondance déjà saisie";

class TFExpE_Corres {
public:
    explicit TFExpE_Corres(Appel& appel);
    ~TFExpE_Corres();
    TFExpE_Corres(const TFExpE_Corres&) = delete;
    TFExpE_Corres& operator=(const TFExpE_Corres&) = delete;

    // COR_VALEUR_DEST of the row (process, rubrique, valeurVaren) through the call's
    // look-up (scripting/host/Correspondances.h).
    QString getCorrespondance(const QString& process, const QString& rubrique, const QString& valeurVaren);

    // Opens the editor modally on the correspondences of one export definition.
    void configCorrespondance(const QString& process);
    // Reloads the rows of the process shown in cbprocess.
    void actualiserGrille();

    // What the window's buttons do, also without the window. "Valider" keeps the work of
    // the shared transaction, cancel undoes it; both close the dataset and the window.
    // A row still being typed is posted before "Valider" keeps it: false when that post
    // is refused (the error shown, the row left as it was, the window still open).
    bool BtnValiderClick();
    void BtnAnnulerClick();
    // Every way of closing the window ends here.
    void FormClose();

    // The dataset's events.
    void DSE_CorrespondanceNewRecord(db::DataSet& dataSet);
    // Throws "Correspondance déjà saisie" when another row holds the same three key
    // values (the row being modified does not count against itself).
    void DSE_CorrespondanceBeforePost(db::DataSet& dataSet);

    // The text of cbprocess: the export definition being edited.
    QString cbprocessTexte;

    db::Query IBQ_Correspondance;
    db::EditDataSet DSE_Correspondance;

    // The window, null until configCorrespondance builds it.
    QDialog* fenetre() const { return fenetre_.get(); }

private:
    // Binds the datasets to the call's connection module (throws when there is none).
    void lier();
    void construireFenetre();

    Appel& appel_;
    std::unique_ptr<QDialog> fenetre_;
    QLabel* cbprocess_ = nullptr;
};

}  // namespace varen
