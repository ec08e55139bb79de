#pragma once
// The export definition editor, "Choix des champs d'exportation": the window over
// LogiqueEditeur, which decides. It holds the controls, their texts and the wiring, and
// applies the state the logic reports.
#include "config_ui/ExpE_MainLogique.h"
#include "config_ui/PASSWORD.h"

#include <QDialog>
#include <QSize>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace varen {

class ContexteExport;
namespace exportation {
class TDM;
}
class TDM_Edition;
class TFConnexion_mod;
class TFExpE_Corres;

namespace widgets {
class DataGrid;
class DbNavigator;
class LookupList;
}  // namespace widgets

// What fitting a window designed for a 1280 x 1024 screen decides.
struct AjustementEcran {
    bool arret = false;  // the window stays as it is
    // A maximised top-level window: its size is held at the work area plus 16 pixels.
    bool bornesMaximisee = false;
    QSize bornes;
    // Otherwise: the window becomes sizeable and centred, with this size, its contents
    // scaled by echelle.
    QSize taille;
    double echelle = 1.0;
};
// A pure function of the sizes, so that it can be checked for any screen.
AjustementEcran calculerAjustement(QSize ecran, QSize zoneTravail, QSize fenetre, bool maximisee, bool enfant,
                                   bool forcer);
// Fits the window to its screen; false (the error shown as "Erreur redimensionnement : "
// and its message) when it failed.
bool adapterEcran(QWidget& fenetre, bool forcer);

class TFExpE_Main : public QDialog {
    Q_OBJECT
public:
    // On the call's definition module (both sides) and connection. horloge gives the date
    // of the daily password.
    TFExpE_Main(ContexteExport& appel, exportation::TDM& dm, TDM_Edition& edition, TFPassword::Horloge horloge = {},
                QWidget* parent = nullptr);
    ~TFExpE_Main() override;

    LogiqueEditeur& logique() { return *logique_; }

    QComboBox* SFic;
    QToolButton* btAjouter;
    QToolButton* btSupprimer;
    QToolButton* btExporter;
    QToolButton* btImporter;
    QFrame* panelBtModif;
    QToolButton* btSelectionner;
    QToolButton* btDeselectionner;
    QToolButton* btAide;
    QToolButton* btCadenas;
    QPushButton* btInterface;
    widgets::DataGrid* JvDBGrid1;
    widgets::DbNavigator* navigateur;
    QPushButton* btCorrespondance;
    // "Aperçu": the first lines of the definition shown, as the export writes them.
    QPushButton* btApercu;
    QPushButton* btAnnuler;
    QPushButton* btEnregistrer;
    // The balloon of the help button (hidden until asked).
    QFrame* bulleAide;

    // The help text as the balloon shows it.
    QString Aide1() const;

    // The correspondence window, made when "Correspondances" first opens it; on the
    // call's connection.
    std::unique_ptr<TFExpE_Corres> FExpE_Corres;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // While the help balloon shows: any click (on it, elsewhere, on "?") or Escape closes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // The close box and Escape do nothing: the editor is left by its two buttons.
    void reject() override;

private:
    void construire();
    void colonnes();
    void appliquerEtat();
    void remplirSFic();
    // "?": shows the balloon, unless the press on "?" has just closed it.
    void montrerAide();
    void fermerAide();
    // Runs a button's action; an error the data layer raised is shown, not thrown.
    void action(const std::function<void()>& f);
    void terminer(int resultat);
    void apercu();

    ContexteExport& appel_;
    exportation::TDM& dm_;
    TDM_Edition& ed_;
    TFPassword::Horloge horloge_;
    std::unique_ptr<LogiqueEditeur> logique_;
    std::shared_ptr<widgets::LookupList> tables_;
    bool dejaMontre_ = false;
    bool sortieAutorisee_ = false;
    bool remplissage_ = false;
    bool aideFermeeSurBouton_ = false;
    quint64 dernierAppui_ = 0;
};

}  // namespace varen
