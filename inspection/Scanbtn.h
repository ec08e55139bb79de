#pragma once
// A small framed control holding one picture button, to be embedded at the edge of an edit:
// its click (or Space / Down on the control) raises OnDownClick with the control as sender;
// F1 released on the control raises it with no sender.
#include "platform/errors.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

class QToolButton;

namespace varen::insp {

// A picture asked for by a name the library does not carry.
VAREN_DECLARE_EXCEPTION(EResNotFound, Exception)

class TScanButton : public QWidget {
    Q_OBJECT

public:
    // Raised with the scan button, or with null for F1.
    using NotifyEvent = std::function<void(QObject* sender)>;

    explicit TScanButton(QWidget* parent = nullptr);
    ~TScanButton() override;

    // The narrowest the control gets, and its size when created.
    static constexpr int kLargeurMin = 25;

    // A picture strip for the inner button; a null picture takes the library's own
    // "GRID_GLYPH" with one picture per state.
    void SetButtonGlyph(const QPixmap& image = QPixmap());
    // Takes one of the library's pictures by name (EResNotFound when there is none).
    void LoadGlyph(const QString& nom);
    // How many pictures the strip holds, side by side: normal, disabled, pressed.
    void SetNumGlyph(int nombre);
    int NumGlyphs() const { return numGlyphs_; }
    void SetEnabled(bool actif);
    void SetWidth(int largeur, int hauteur);
    // The inner button was clicked.
    void BtnClick();

    QWidget* FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget* controle) { FFocusControl = controle; }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& texte);
    QToolButton* DownButton() const { return FDownButton; }

    NotifyEvent OnDownClick;

    // The pictures the library carries, by name; null when it has none of that name.
    static QPixmap glypheModule(const QString& nom);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void placer();
    void appliquerGlyphe();

    QToolButton* FDownButton = nullptr;
    QWidget* FFocusControl = nullptr;
    QString FHint;
    QPixmap glyphe_;
    int numGlyphs_ = 1;
};

}  // namespace varen::insp
