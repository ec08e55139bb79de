#pragma once
// "Aperçu": the first lines of the definition shown in its editor, as the export would
// write them, for criteria typed in a band (the period, the host's filters, the header).
// A read-only grid with the definition's labels as titles, a value that failed in red
// with its message on hover; the file's exact text in a second tab, in a fixed-width
// font with its blanks shown. The run and its savepoint are apercuDefinition's.
#include "export/ExpE_Apercu.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace varen {

namespace exportation {
class TDM;
}

class TFExpE_Apercu : public QDialog {
    Q_OBJECT
public:
    TFExpE_Apercu(exportation::TDM& dm, const QString& code, QWidget* parent = nullptr);
    ~TFExpE_Apercu() override;

    // The band, left to right.
    QLineEdit* EditDateDeb;
    QLineEdit* EditDateFin;
    QLineEdit* EditUsager;
    QLineEdit* EditFournisseur;
    QLineEdit* EditEleveur;
    QLineEdit* EditArticle;
    QLineEdit* EditFamille;
    QLineEdit* EditEspece;
    QLineEdit* EditLot;
    QLineEdit* EditIdf;
    QCheckBox* CaseEntete;
    QPushButton* BtnActualiser;
    QTabWidget* onglets;
    QTableWidget* grille;
    QPlainTextEdit* texte;
    QLabel* etat;
    QPushButton* BtnFermer;

    // The criteria as the band says them.
    DemandeExport demande() const;
    // Runs the preview and shows it; an error that ends it is shown, the band stays.
    void actualiser();
    const ApercuExport& dernier() const { return apercu_; }

private:
    void afficher();
    exportation::TDM& dm_;
    QString code_;
    ApercuExport apercu_;
};

}  // namespace varen
