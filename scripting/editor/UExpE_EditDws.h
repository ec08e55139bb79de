#pragma once
// The expression editor: the text of one definition line's expression, a band that tries
// it on sample values through the definition module's evaluation, and a sample program to
// start from. The caller sets memoScript's text, shows the dialog modally and, when it
// closes with Accepted ("Valider"), takes memoScript's text back.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace varen {

class TDM;

class TFUExpE_EditDws : public QDialog {
    Q_OBJECT

public:
    explicit TFUExpE_EditDws(TDM& dm, QWidget* parent = nullptr);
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
    QPlainTextEdit* memoScript;
    // The bottom band.
    QPushButton* BtnExemple;
    QPushButton* BtnAnnuler;
    QPushButton* BtnValider;

    // "TESTER": one evaluation of memoScript on the band's values.
    void BtnTesterClick();
    // "Charger Script exemple": the sample program replaces the text.
    void BtnExempleClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDM& dm_;
};

}  // namespace varen
