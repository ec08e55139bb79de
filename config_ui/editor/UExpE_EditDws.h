#pragma once
// The expression editor: the text of one definition line's expression in a code editor
// that checks it as the user types, a band that tries it on sample values through the
// definition module's evaluation, a sample program to start from and the list of what
// scripts may use ("Fonctions"). The caller sets memoScript's text, shows the dialog
// modally and, when it closes with Accepted ("Valider"), takes memoScript's text back.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace varen {

namespace exportation {
class TDM;
}
class EditeurScript;
struct DiagnosticScript;

class TFUExpE_EditDws : public QDialog {
    Q_OBJECT

public:
    explicit TFUExpE_EditDws(exportation::TDM& dm, QWidget* parent = nullptr);
    ~TFUExpE_EditDws() override;

    // The sample program, also memoScript's hint: the resource text as stored, its last
    // line without a line break.
    static QString scriptExemple();

    // The test band, top to bottom.
    QLineEdit* EditValeurInitiale;
    QLineEdit* EditBon;
    QLineEdit* EditTuerie;
    QLineEdit* EditPesee;
    QPushButton* BtnTester;
    QLineEdit* EditResultat;
    QLineEdit* EditErreur;
    // The expression.
    EditeurScript* memoScript;
    // The list of functions, classes, methods and variables (hidden until "Fonctions"):
    // a search field over a list; a double-click inserts the name.
    QWidget* panneauFonctions;
    QLineEdit* RechercheFonction;
    QTreeWidget* ListeFonctions;
    // The bottom band.
    QPushButton* BtnExemple;
    QPushButton* BtnFonctions;
    QPushButton* BtnAnnuler;
    QPushButton* BtnValider;

    // "TESTER": one evaluation of memoScript on the band's values.
    void BtnTesterClick();
    // "Charger Script exemple": the sample program replaces the text.
    void BtnExempleClick();
    // "Fonctions": shows or hides the list.
    void BtnFonctionsClick();
    // Keeps in the list the entries whose name or declaration holds the text.
    void filtrerFonctions(const QString& texte);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void remplirFonctions();
    void fonctionChoisie(QTreeWidgetItem* item);
    void diagnosticChange(const DiagnosticScript& d);
    exportation::TDM& dm_;
    QSplitter* separation_;
    // "Erreur" shows the live check's message; TESTER's outcome replaces it.
    bool erreurDeVerification_ = false;
};

}  // namespace varen
