#pragma once
// What makes the inspection windows usable with a gloved finger on the screens of the
// stations: bands that show a whole label, grids with finger-sized rows and scroll bars,
// message boxes with big buttons, and windows scaled down to fit a small screen.
#include <QLabel>
#include <QObject>
#include <QSize>

namespace varen::widgets {
class DataGrid;
}

namespace varen::insp {

// The white band of a form: the current choice's whole label, wrapped on two lines and in
// a smaller type when it must be, never cut; its height is fixed so the layout never moves.
class Bandeau : public QLabel {
public:
    explicit Bandeau(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Rows and scroll bars of a touch form's grid at least 40 pixels, the label column (the
// field named) taking the width the others leave.
constexpr int kHauteurLigneTactile = 40;
void grilleTactile(widgets::DataGrid& grille, const QString& champLibelle, int hauteur = kHauteurLigneTactile);

// While it lives, every message box the process shows gets buttons of at least 120 × 60
// and a text at least as big as the touch forms'.
class BoitesTactiles : public QObject {
public:
    BoitesTactiles();
    ~BoitesTactiles() override;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
};

// Fits a window designed at base (its client area) to the work area of the screen it
// opens on, as the keyboard does: the ratio is min(W / width, H / height, 1), less 0.02
// when below 1; the window, its controls, fonts, margins and pictures are scaled by it.
// Returns the ratio (1 when the window fits as designed).
double ajusterAEcran(QWidget& fenetre, QSize base);
// The same on a work area given (tests).
double ajusterAZone(QWidget& fenetre, QSize base, QSize zoneTravail);

}  // namespace varen::insp
