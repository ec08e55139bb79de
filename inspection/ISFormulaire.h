#pragma once
// What the three entry forms of the inspection share (lesions, incidents, notifiable
// lesions): modal, left by Esc or the close button (everything was already committed);
// at each activation the codes offered are loaded and the carcass's rows reopened; the
// add button follows the list of codes, the delete button the carcass's rows; adding runs
// the form's duplicate check, numbers the new row after the carcass's last, posts it,
// consigns when the code asks for it and commits with retain; deleting asks first,
// renumbers (the data module does) and commits with retain. A database error in a handler
// is shown through platform::dialogs() and the form stays open and usable.
#include "platform/db/dataset.h"

#include <QDialog>
#include <QSize>
#include <functional>
#include <memory>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace varen::widgets {
class DataGrid;
class PanelGrid;
}  // namespace varen::widgets

namespace varen::insp {

class AppelInspection;
class BoitesTactiles;
class TDM;
struct ContexteInspection;

class FormulaireSaisie : public QDialog {
    Q_OBJECT
public:
    ~FormulaireSaisie() override;

    // The caption's text before " --- " and the module's title.
    const QString& titre() const { return titre_; }

    QPushButton* boutonAjout() const { return ajout_; }
    QPushButton* boutonFermer() const { return fermer_; }
    QToolButton* BD_IAM = nullptr;
    widgets::DataGrid* grilleCarcasse() const { return grille_; }

    // The handlers, also for tests that drive the form without clicking.
    void FormActivate();
    void ajouter();
    void supprimer();

protected:
    // titre: the caption; taille: the client area; carcasse: the data module's dataset of
    // the carcass's rows, shown read-only in the grid with these columns (field, title).
    FormulaireSaisie(AppelInspection& appel, const QString& titre, QSize taille, db::EditDataSet& carcasse,
                     QWidget* parent);

    // The form's own parts.
    // Loads the codes offered (filters recomputed).
    virtual void chargerCodes() = 0;
    // The list of codes (its rows enable the add button).
    virtual db::DataSet& codes() = 0;
    // True (the message shown) when the picked code is already recorded for the animal.
    virtual bool doublon() = 0;
    // The order-number query of the carcass's table.
    virtual db::Query& requeteNumero() = 0;
    // Fills the new row (the carcass's keys are already set) with the picked code and its number.
    virtual void remplir(db::DataSet& ligne, int numero) = 0;
    // After the post: the automatic consignment when the code asks for it.
    virtual void apresAjout(db::DataSet& ligne) {}
    virtual QString questionSuppression() const = 0;

    // Lays out: the widgets above the buttons (pickers, bands), the add and close buttons,
    // the group of the carcass's rows titled groupe with the columns given.
    void construire(QWidget* haut, const QString& groupe, const std::vector<std::pair<QString, QString>>& colonnes);
    // Runs a handler; a database error is shown and the form goes on.
    void action(const std::function<void()>& f);
    void majBoutons();
    const ContexteInspection& contexte() const;
    TDM& dm() const;
    AppelInspection& appel() const { return appel_; }

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void setVisible(bool visible) override;
    // The identification column's title, as the inspectors read it (lesions, incidents).
    void retitrerIdentification();

    // The row of the add and close buttons.
    QHBoxLayout* rangeeBoutons() const { return boutons_; }
    // Whether activation appends the module's title to the caption (the lesion form's
    // caption stays as it is).
    bool avecTitreModule_ = true;

private:
    QHBoxLayout* boutons_ = nullptr;
    std::unique_ptr<BoitesTactiles> boites_;
    bool ajuste_ = false;
    AppelInspection& appel_;
    QString titre_;
    db::EditDataSet& carcasse_;
    db::DataSource suiviCodes_;
    QPushButton* ajout_ = nullptr;
    QPushButton* fermer_ = nullptr;
    QGroupBox* groupe_ = nullptr;
    widgets::DataGrid* grille_ = nullptr;
};

// The duplicate check of the lesion and notifiable-lesion forms: its statement, and the
// check itself (true, "LESION DEJA ATTRIBUEE !!" shown, when the animal has the pair).
QStringList requeteVerifLesion();
bool lesionDejaAttribuee(db::Query& verification, const ContexteInspection& contexte, const QString& organe,
                         const QString& lesion);

// The filter line of the operator's level: debut followed by the level when the operator's
// TECHNIC row (read through technic, parameter PCODE) has level 1 or 2; empty (every
// level) otherwise.
QString ligneNiveau(db::Query& technic, const QString& operateur, const QString& debut);

// The white band at the top of a touch form: a label in large bold type, centred.
QLabel* bandeauBlanc(QWidget* parent, int hauteur, int taillePoints);

// A picker of codes: 8 rows of touch panels in the given number of columns, named nom, each
// showing the field champ of a row of codes.
widgets::PanelGrid* grilleCodes(QWidget* parent, int colonnes, const char* nom, QSize panneau, db::DataSet& codes,
                                const QString& champ);

// The picker's label: touching the current code's panel again runs the add (incidents,
// notifiable lesions).
void ajouterAuToucher(widgets::PanelGrid& grille, FormulaireSaisie& formulaire);

}  // namespace varen::insp
