#pragma once
// The on-screen keyboard of the touch stations: an entry line over either a French
// alphanumeric page or a numeric pad, shown modally to edit a text that then goes into a
// field, back to the caller or into an edit. What the keys do and how the window fits the
// screen are decided by the plain functions below; the dialog only wires them to widgets.
#include <QChar>
#include <QDialog>
#include <QFrame>
#include <QSize>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace varen::db {
class DataSource;
class Field;
}  // namespace varen::db

namespace varen::insp {

namespace clavier {

// Nearest integer, a half going to the even neighbour.
long long arrondi(double x);

// The design size of the keyboard, and the widths of its two pages.
inline constexpr QSize kTailleBase{942, 614};
inline constexpr int kLargeurAlpha = 942;
inline constexpr int kLargeurNumerique = 650;

// A window designed at base fitted to a work area (the screen without its task bar).
struct Ajustement {
    double ratio = 0;  // 0: the window could not be fitted and keeps its design size
    double echelle = 0;  // what controls and fonts are multiplied by
    int pourcentage = 0;
    QSize taille;
    // What the caption gets: " ( 83% )".
    QString suffixeTitre() const;
};
Ajustement AjusteFormeEcran(QSize zoneTravail, QSize base = kTailleBase);

// What the decimal point key of the pad does.
enum class PointDecimal { Inerte, Separateur };

// What an entry mode sets before showing; an empty optional leaves the keyboard's own.
struct Mode {
    std::optional<QString> texte;  // the entry line's starting text
    bool numerique = false;
    int longueurMax = 0;  // 0: no limit
    std::optional<PointDecimal> point;
    bool effaceMasque = true;  // the entry line's edit mask goes
};
// Execute on a field (null when the data source or the field is missing).
Mode modeExecute(const db::Field* champ);
Mode modeExecuteSimple(const QString& valeur, int tailleMax, bool numPad);
Mode modeExecVar();
Mode modeExecVarEdit();
Mode modeExecVarEditNum();

// The entry line after a character key; the line as it was when the limit is reached.
QString toucheCaractere(const QString& ligne, QChar caractere, bool enMajuscule, int longueurMax);
// The entry line after the decimal point key.
QString toucheDecimale(const QString& ligne, PointDecimal point, QChar separateur);
// The entry line after the backspace key.
QString toucheEfface(const QString& ligne);
// Whether the text of an entry line can be copied into this control: only the edits the
// keyboard knows, exactly, not classes made from them.
bool editAccepte(const QWidget* controle);

}  // namespace clavier

// The shift key: a panel showing an arrow. Its caption stays the symbol-font character the
// arrow stands for ("ò" down while letters are upper case, "ñ" up while lower case).
class PanneauMajuscule : public QFrame {
    Q_OBJECT

public:
    explicit PanneauMajuscule(QWidget* parent = nullptr);
    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    bool enfonce_ = false;
};

class TFormClavier : public QDialog {
    Q_OBJECT

public:
    // Fits itself to the primary screen's work area.
    explicit TFormClavier(QWidget* parent = nullptr);
    ~TFormClavier() override;

    // Entry modes; each shows the keyboard modally.
    // Edits Data's text (Data a field of DataSource's dataset) and writes it back on OK,
    // putting the dataset in Edit when it browses; true when closed with OK. A value the
    // field refuses raises its conversion error and leaves the field as it was.
    bool Execute(db::DataSource* DataSource, const QString& Data);
    // The entry line on OK, valeur otherwise.
    QString ExecuteSimple(const QString& valeur, int taileMax, bool NumPad);
    // Copy the entry line into Sender on OK (see clavier::editAccepte); true when OK.
    bool ExecVar(QWidget* Sender);
    bool ExecVarEdit(QWidget* Sender);
    bool ExecVarEditNum(QWidget* Sender);

    void ClavierNumerique();
    void ClavierAlphaNum();

    // Key numbered as on the design: 1 to 55.
    QToolButton* SpeedButton(int numero) const;

    bool EnMajuscule = true;
    int LongueurMax = 0;
    double r = 0;

    QStackedWidget* Notebook = nullptr;
    QLineEdit* Ecran = nullptr;
    PanneauMajuscule* Majuscule = nullptr;
    QToolButton* ButtonPoint = nullptr;
    QToolButton* RAZNum = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* RAZ = nullptr;
    QPushButton* DELETE = nullptr;

    // How the point key of the pad behaves now.
    clavier::PointDecimal pointDecimal() const { return point_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    void construire();
    void placer();
    void appliquer(const clavier::Mode& mode);
    bool montrer();
    void centrer();
    bool FormKeyDown(QKeyEvent* event);
    void ToucheClavier(QToolButton* touche);
    void PointDecimal();
    void ToucheMajuscule();
    void DELETEClick(QObject* sender);
    void finLigne();

    QToolButton* touches_[56] = {};
    clavier::PointDecimal point_ = clavier::PointDecimal::Separateur;
    QWidget* pageNormal_ = nullptr;
    QWidget* pageNumerique_ = nullptr;
    QFrame* bande_ = nullptr;
    double echelle_ = 1;
};

}  // namespace varen::insp
