/*
 * Adapts the inspection windows for touch use. Bandeau paints its label in a font fitted to its
 * box. grilleTactile gives a data grid touch-height rows and scroll bars and stretches its label
 * column. BoitesTactiles, as an application-wide event filter, enlarges each message box the first
 * time it is shown. ajusterAEcran takes the work area of the window's screen and hands it to
 * ajusterAZone, which gets a ratio and a scale from the keyboard module's AjusteFormeEcran; when
 * the window is too big it scales every widget's font, size, layout spacing and grid columns, then
 * fixes the window's size.
 */
#include "inspection/Tactile.h"

#include "inspection/Clavier.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/panel_grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace varen::insp {

Bandeau::Bandeau(QWidget* parent) : QLabel(parent)
{
    // A long label must not widen the window: the band takes the width it is given.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // An explicit minimum takes the place of the label's own minimum size hint, which a long text
    // would otherwise raise.
    setMinimumWidth(1);
}

void Bandeau::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The text is kept 4 pixels off each side and 1 pixel off the top and bottom, and the font is
    // fitted to this smaller box, not to the whole contents rectangle.
    const QRect boite = contentsRect().adjusted(4, 1, -4, -1);
    const int alignement = int(alignment());
    // The font is worked out again at every paint, so a resized band refits its text.
    p.setFont(widgets::fittedFont(font(), boite, text(), alignement));
    p.setPen(palette().color(QPalette::WindowText));
    // Word wrap is added to the label's own alignment, so the fitted font can spread the text over
    // several lines.
    p.drawText(boite, alignement | Qt::TextWordWrap, text());
}

// Row height, the rows' minimum height and the thickness of both scroll bars all take the same
// value; with hauteur 40 the vertical bar is 40 pixels wide and the horizontal bar 40 pixels high.
void grilleTactile(widgets::DataGrid& grille, const QString& champLibelle, int hauteur)
{
    grille.setRowHeight(hauteur);
    // Raising the header's minimum as well keeps every row from being made shorter than the touch
    // height.
    grille.verticalHeader()->setMinimumSectionSize(hauteur);
    // The style sheets are set on this grid's bars only, so other scroll bars in the window keep
    // their thickness.
    grille.verticalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(hauteur));
    grille.horizontalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:horizontal { height: %1px; }").arg(hauteur));
    // The grid takes the height the pickers leave: with its tall rows and bars its own
    // minimum would otherwise squeeze the pickers' fixed panels and cut the last one.
    grille.setMinimumSize(0, 0);
    grille.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    QHeaderView* titres = grille.horizontalHeader();
    const auto& colonnes = grille.dataModel().columns();
    // Each column whose field equals champLibelle stretches and the others keep their resize mode,
    // so with no match no column stretches.
    for (int i = 0; i < int(colonnes.size()); ++i)
        if (colonnes[size_t(i)].field == champLibelle)
            titres->setSectionResizeMode(i, QHeaderView::Stretch);
}

namespace {

// The touch forms' type: the size of their grids' and bands' texts.
constexpr int kPointsTactiles = 14;

}  // namespace

// Filters the events of every object in the process. Without an application object nothing is
// installed, and the destructor makes the same check before removing the filter.
BoitesTactiles::BoitesTactiles()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

BoitesTactiles::~BoitesTactiles()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool BoitesTactiles::eventFilter(QObject* objet, QEvent* evenement)
{
    // Returning false on every path lets each event go on to its target unchanged; the filter only
    // adjusts the box.
    if (evenement->type() != QEvent::Show)
        return false;
    auto* boite = qobject_cast<QMessageBox*>(objet);
    // The property marks a box that has already been enlarged, so a box shown again is not
    // processed twice.
    if (!boite || boite->property("varenTactile").toBool())
        return false;
    boite->setProperty("varenTactile", true);
    QFont f = boite->font();
    // A font with no point size (sized in pixels) is left alone, and so is one already at 14
    // points or more.
    if (f.pointSizeF() > 0 && f.pointSizeF() < kPointsTactiles) {
        f.setPointSize(kPointsTactiles);
        boite->setFont(f);
    }
    for (QAbstractButton* b : boite->buttons())
        b->setMinimumSize(120, 60);
    // The box is resized after its font and buttons change, so it appears at its new size.
    boite->adjustSize();
    return false;
}

namespace {

// What a widget looked like before the scaling, read before anything changes (a child's
// inherited font would otherwise be scaled twice).
struct Origine {
    // The font as read before any change; policePropre is true for the root and for widgets that
    // set their own font.
    QFont police;
    bool policePropre = false;
    QSize mini, maxi;
};

// Rounds to the nearest integer, halves away from zero: fois(40, 0.75) is 30 and fois(5, 0.5) is
// 3.
int fois(int valeur, double r)
{
    return int(std::lround(valeur * r));
}

QSize fois(QSize s, double r)
{
    return {fois(s.width(), r), fois(s.height(), r)};
}

// Scales the margins and spacing of a layout and of the layouts nested in it; the widgets inside
// are scaled by echelonner.
void echelonnerDisposition(QLayout* l, double r)
{
    if (!l)
        return;
    const QMargins m = l->contentsMargins();
    l->setContentsMargins(fois(m.left(), r), fois(m.top(), r), fois(m.right(), r), fois(m.bottom(), r));
    if (auto* g = qobject_cast<QGridLayout*>(l)) {
        // A negative grid spacing becomes 0 before scaling, so it ends up fixed at 0.
        g->setHorizontalSpacing(fois(std::max(0, g->horizontalSpacing()), r));
        g->setVerticalSpacing(fois(std::max(0, g->verticalSpacing()), r));
    } else if (l->spacing() > 0) {
        l->setSpacing(fois(l->spacing(), r));
    }
    for (int i = 0; i < l->count(); ++i)
        if (QLayout* enfant = l->itemAt(i)->layout())
            echelonnerDisposition(enfant, r);
}

void echelonner(QWidget& racine, double r)
{
    // The root is put first; findChildren searches the whole tree of descendants.
    QList<QWidget*> tous = racine.findChildren<QWidget*>();
    tous.prepend(&racine);
    std::unordered_map<QWidget*, Origine> origines;
    // Every widget is recorded before any font changes, because setting a parent's font passes
    // down to children that have no font of their own.
    for (QWidget* w : tous)
        origines[w] = {w->font(), w == &racine || w->testAttribute(Qt::WA_SetFont), w->minimumSize(), w->maximumSize()};
    for (QWidget* w : tous) {
        const Origine& o = origines[w];
        if (o.policePropre) {
            QFont f = o.police;
            // Point sizes scale as real numbers (10 pt at 0.8 gives 8 pt). Pixel sizes are rounded
            // and kept at 1 or more (11 px at 0.05 gives 1).
            if (f.pointSizeF() > 0)
                f.setPointSizeF(f.pointSizeF() * r);
            else if (f.pixelSize() > 0)
                f.setPixelSize(std::max(1, fois(f.pixelSize(), r)));
            w->setFont(f);
        }
        // The root's size is set by ajusterAZone, and its layout is scaled after the loop.
        if (w == &racine)
            continue;
        // Equal minimum and maximum mean a fixed size: 200 × 60 at 0.5 becomes a fixed 100 × 30.
        if (o.mini == o.maxi) {
            w->setFixedSize(fois(o.mini, r));
        } else {
            w->setMinimumSize(fois(o.mini, r));
            // An unlimited maximum stays unlimited instead of being scaled down to a finite limit.
            w->setMaximumSize(o.maxi.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : fois(o.maxi.width(), r),
                              o.maxi.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : fois(o.maxi.height(), r));
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setIconSize(fois(b->iconSize(), r));
        if (auto* g = qobject_cast<widgets::PanelGrid*>(w))
            g->setPanelSize(fois(g->panelSize(), r));
        // With several fields starting with "libelle", the last one is the one that stretches. The
        // row height scales too: 40 at 0.8 gives 32.
        if (auto* g = qobject_cast<widgets::DataGrid*>(w)) {
            // The columns' own widths (a form sets its columns again at activation), the
            // label column taking what is left.
            std::vector<widgets::Column> colonnes = g->dataModel().columns();
            QString libelle;
            for (widgets::Column& c : colonnes) {
                c.width = fois(c.width, r);
                if (c.field.startsWith(QLatin1String("libelle"), Qt::CaseInsensitive))
                    libelle = c.field;
            }
            g->setColumns(std::move(colonnes));
            // Setting every section back to Interactive clears earlier stretches, so only the
            // label column stretches after grilleTactile.
            for (int i = 0; i < g->horizontalHeader()->count(); ++i)
                g->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Interactive);
            grilleTactile(*g, libelle, fois(kHauteurLigneTactile, r));
        }
        echelonnerDisposition(w->layout(), r);
    }
    echelonnerDisposition(racine.layout(), r);
}

}  // namespace

// Returns 1 and changes nothing when the ratio is not positive or is 1 or more. Otherwise the
// contents are scaled by the echelle field, the window is fixed at the taille field, and the ratio
// is returned.
double ajusterAZone(QWidget& fenetre, QSize base, QSize zoneTravail)
{
    const clavier::Ajustement a = clavier::AjusteFormeEcran(zoneTravail, base);
    // Written as !(ratio > 0) so that a NaN ratio is also treated as a fit.
    if (!(a.ratio > 0) || a.ratio >= 1)
        return 1;
    echelonner(fenetre, a.echelle);
    fenetre.setFixedSize(a.taille);
    return a.ratio;
}

double ajusterAEcran(QWidget& fenetre, QSize base)
{
    // Falls back to the primary screen; with no screen at all, an empty work area is passed on.
    QScreen* ecran = fenetre.screen() ? fenetre.screen() : QGuiApplication::primaryScreen();
    return ajusterAZone(fenetre, base, ecran ? ecran->availableGeometry().size() : QSize());
}

}  // namespace varen::insp
