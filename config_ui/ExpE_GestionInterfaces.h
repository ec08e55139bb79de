#pragma once
// The catalogue of specific export interfaces (table EXPORTDETAIL_INTERFACE): label,
// export code, comment and status of each, edited in the connection module's shared
// transaction. The definition editor offers it only when the table exists
// (gestionInterPossible, which needs no window).
#include "platform/db/dataset.h"

#include <QDialog>

class QPushButton;

namespace varen {

class TFConnexion_mod;

namespace widgets {
class DataGrid;
class DbNavigator;
}  // namespace widgets

class TFExpE_GestionInterfaces : public QDialog {
    Q_OBJECT
public:
    explicit TFExpE_GestionInterfaces(TFConnexion_mod& connexion, QWidget* parent = nullptr);
    ~TFExpE_GestionInterfaces() override;

    // Whether the table EXPORTDETAIL_INTERFACE exists (it has columns), rows or none.
    bool gestionInterPossible();
    static bool gestionInterPossible(TFConnexion_mod& connexion);

    // "Enregistrer": keeps the shared transaction's work, closes with OK. A row still
    // being typed is posted first: false when that post is refused (the error shown,
    // the window still open).
    bool BtnEnregistrerClick();
    // "Annuler": undoes the shared transaction's work, closes with Cancel.
    void BtnAnnulerClick();
    // Each time the window becomes active.
    void FormActivate();

    db::EditDataSet DS_EXPORTDETAIL_INTERFACE;

    widgets::DataGrid* grille = nullptr;
    widgets::DbNavigator* navigateur = nullptr;
    QPushButton* BtnAnnuler = nullptr;
    QPushButton* BtnEnregistrer = nullptr;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    TFConnexion_mod& connexion_;
};

}  // namespace varen
