/*
 * Builds the scan edit. The constructor makes the button, routes its down-click to clicBouton and
 * sizes the edit. placer keeps the text margin and the button's geometry in step with the edit's
 * size. The minimum height follows the edit's font and the system font, and paste and cut are
 * refused while the edit is read-only, whether they come from the slots or from the keys.
 */
#include "inspection/Editscan.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

namespace varen::insp {

namespace {
// The thin border of the windowing system, one pixel high.
constexpr int kBordureSysteme = 1;
}  // namespace

TEditScan::TEditScan(QWidget* parent) : QLineEdit(parent)
{
    FButton = new TScanButton(this);
    FButton->SetButtonGlyph();
    FButton->SetWidth(17, 17);
    // The button's down-click raises OnBtnClick through clicBouton, which does nothing while
    // OnBtnClick is unset.
    FButton->OnDownClick = [this](QObject*) { clicBouton(); };
    FButton->setCursor(Qt::ArrowCursor);
    FButton->show();
    setMinimumHeight(hauteurMinimale());
    placer();
}

TEditScan::~TEditScan() = default;

int TEditScan::hauteurMinimale(int fontHeight, int systemFontHeight, int borderHeight)
{
    // Example: a 16-pixel font beside a 15-pixel system font and a 1-pixel border gives 16 + 15/4
    // (3, by integer division) + 4 + 2 = 25.
    return fontHeight + std::min(fontHeight, systemFontHeight) / 4 + 4 * borderHeight + 2;
}

int TEditScan::hauteurMinimale() const
{
    const QFontMetrics systeme(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    return hauteurMinimale(fontMetrics().height(), systeme.height(), kBordureSysteme);
}

void TEditScan::clicBouton()
{
    if (OnBtnClick)
        OnBtnClick(this);
}

void TEditScan::placer()
{
    // The text stops short of the button.
    setTextMargins(0, 0, FButton->width() + 2, 0);
    const int cadre = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // The button fills the height inside the frame, at least one pixel, flush with the right frame
    // edge.
    const int hauteur = std::max(1, height() - 2 * cadre);
    FButton->setGeometry(width() - cadre - FButton->width(), cadre, FButton->width(), hauteur);
}

void TEditScan::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    if (height() < hauteurMinimale()) {
        // The resize brings a further resize event, and that event places the button at the
        // corrected height.
        resize(width(), hauteurMinimale());
        return;
    }
    placer();
}

void TEditScan::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        setMinimumHeight(hauteurMinimale());
        if (height() < hauteurMinimale())
            resize(width(), hauteurMinimale());
    }
}

void TEditScan::paste()
{
    if (!isReadOnly())
        QLineEdit::paste();
}

void TEditScan::cut()
{
    if (!isReadOnly())
        QLineEdit::cut();
}

void TEditScan::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly() && (event == QKeySequence::Paste || event == QKeySequence::Cut)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEditScan::keyReleaseEvent(QKeyEvent* event)
{
    // The button is clicked on release and auto-repeat is ignored, so holding F1 clicks once.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        FButton->BtnClick();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void TEditScan::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason raison = event->reason();
    // Only keyboard focus changes the selection; a mouse click keeps the cursor where it landed.
    const bool auClavier =
        raison == Qt::TabFocusReason || raison == Qt::BacktabFocusReason || raison == Qt::ShortcutFocusReason;
    if (!auClavier)
        return;
    if (autoSelect_)
        selectAll();
    else
        deselect();
}

}  // namespace varen::insp
