#pragma once
// The code editor of an expression: the language highlighted on the pale yellow page, line
// numbers, the first fault marked while the user types (a red squiggle at the engine's
// line and column, the message under the line and on hover), completion and call tips
// from the script host's declarations (AideScript.h).
#include "config_ui/editor/AideScript.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qscistyle.h>

class QTimer;

namespace varen {

class EditeurScript : public QsciScintilla {
    Q_OBJECT

public:
    explicit EditeurScript(QWidget* parent = nullptr);
    ~EditeurScript() override;

    // The text, as the plain editor it replaces spoke of it.
    void setPlainText(const QString& texte);
    QString toPlainText() const;

    // The pause after the last key before the text is checked, in milliseconds.
    void setDelaiVerification(int ms);
    // Checks the text now (what the pause after typing does).
    void verifierMaintenant();
    const DiagnosticScript& diagnostic() const { return diagnostic_; }

    // Marks a fault at a 1-based line and column (the squiggle runs over the word there)
    // with its message; a line 0 marks nothing. effacerErreur takes it away.
    void marquerErreur(int ligne, int colonne, const QString& message);
    void effacerErreur();
    // Whether the squiggle covers this 1-based line and column.
    bool marqueA(int ligne, int colonne) const;
    // Puts the cursor at a 1-based line and column and shows it.
    void allerA(int ligne, int colonne);

    // Offers completion at the cursor (Ctrl+Space, or by itself after "." and after two
    // letters of a name).
    void proposerCompletion(bool explicite = true);
    // What the list last shown offered, and the call tip last shown.
    const QStringList& listeProposee() const { return listeProposee_; }
    const QString& bulleAffichee() const { return bulleAffichee_; }
    bool listeOuverte() const;
    bool bulleOuverte() const;

    // Inserts a name at the cursor (the list of functions' double-click).
    void insererNom(const QString& nom);

signals:
    // The live check's outcome, each time it changes.
    void diagnosticChange(const varen::DiagnosticScript& d);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void caractereAjoute(int c);
    void montrerSignatures();
    bool dansCommentaireOuChaine(int position) const;
    int positionCurseur() const;  // in characters of toPlainText()
    void survol(int position, int x, int y);

    QTimer* minuterie_;
    DiagnosticScript diagnostic_;
    QString messageMarque_;
    int indicateur_ = -1;
    QsciStyle styleErreur_;
    QStringList listeProposee_;
    QString bulleAffichee_;
};

}  // namespace varen
