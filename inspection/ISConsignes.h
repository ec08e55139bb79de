#pragma once
// The consignment of an animal: ConsigneAnimal writes the row (automatically with a
// lesion's or incident's label, or through the reasons form), refusing a second
// consignment of the same animal; TFISConsignes is the touch form on which the inspector
// picks the reason and types two comment lines.
#include "platform/db/dataset.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;

namespace varen::widgets {
class DbLineEdit;
class PanelGrid;
}  // namespace varen::widgets

namespace varen::insp {

class AppelInspection;
class BoitesTactiles;
class TDM;
class TFormClavier;

// Kind "A": automatic, comment = the label of the row just added; kind "C": through the
// reasons form (comment unused). False when the animal was already consigned ("C" says
// "ANIMAL DEJA CONSIGNE !", "A" says nothing); true otherwise, also when the form was
// cancelled. Nothing is committed here.
bool ConsigneAnimal(AppelInspection& appel, const QString& genre, const QString& commentaire);

class TFISConsignes : public QDialog {
    Q_OBJECT
public:
    // On the call's data module: the comments are bound to the row being inserted in
    // DSE_Carcasse_Consigne.
    explicit TFISConsignes(TDM& dm, QWidget* parent = nullptr);
    ~TFISConsignes() override;

    db::Query IBQ_Motifs;
    db::DataSource DSO_Motifs;

    QLabel* bandeau;  // the current reason's label
    widgets::PanelGrid* grilleMotifs;
    QLabel* labelDegrade;  // the bottom band's own label, emptied at activation
    widgets::DbLineEdit* DBEdit1;
    widgets::DbLineEdit* DBEdit2;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QPushButton* Valider;
    QPushButton* Annuler;

    void FormActivate();
    void SpeedButton1Click();
    void SpeedButton2Click();

    // The keyboard, made at the first press and kept while the form lives.
    TFormClavier* clavier() const { return clavier_.get(); }

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<BoitesTactiles> boites_;
    bool ajuste_ = false;
    void clavierSur(const QString& champ);
    void afficherMotif();

    TDM& dm_;
    std::unique_ptr<TFormClavier> clavier_;
};

}  // namespace varen::insp
