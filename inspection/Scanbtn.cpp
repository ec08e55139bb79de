/*
 * Implements the scan button: one inner tool button always covers the whole widget, and its
 * picture comes from a horizontal strip cut into equal frames that become the icon's Normal,
 * Disabled, Active and Selected modes in that order. A click on the inner button, or Space or Down
 * on the widget, goes through BtnClick to OnDownClick with the widget as sender. Releasing F1
 * calls OnDownClick with no sender instead.
 */
#include "inspection/Scanbtn.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace varen::insp {

namespace {

// A bar code of eleven by eleven pixels, black then grey: what the button scans.
QPixmap codeBarres()
{
    constexpr int kCote = 11;
    QPixmap bande(2 * kCote, kCote);
    bande.fill(Qt::transparent);
    QPainter p(&bande);
    // Each pair is the bar's x offset and width within one frame, drawn once per frame.
    const int barres[][2] = {{0, 2}, {3, 1}, {5, 1}, {7, 2}, {10, 1}};
    const QColor couleurs[] = {QColor(0, 0, 0), QColor(150, 150, 150)};
    // Frame 0 (x 0 to 10) is black and frame 1 (x 11 to 21) grey, so the strip counts two
    // pictures.
    for (int etat = 0; etat < 2; ++etat)
        for (const auto& b : barres)
            p.fillRect(etat * kCote + b[0], 0, b[1], kCote, couleurs[etat]);
    return bande;
}

}  // namespace

QPixmap TScanButton::glypheModule(const QString& nom)
{
    if (nom == QLatin1String("GRID_GLYPH"))
        return codeBarres();
    return {};
}

TScanButton::TScanButton(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    // Not reached by Tab, but it takes the keys once it has the focus.
    setFocusPolicy(Qt::ClickFocus);
    FDownButton = new QToolButton(this);
    FDownButton->setFocusPolicy(Qt::NoFocus);
    FDownButton->setAutoRaise(false);
    connect(FDownButton, &QToolButton::clicked, this, [this] { BtnClick(); });
    // Never narrower, whether shown or not.
    setMinimumWidth(kLargeurMin);
    resize(kLargeurMin, kLargeurMin);
    placer();
}

TScanButton::~TScanButton() = default;

void TScanButton::SetButtonGlyph(const QPixmap& image)
{
    if (image.isNull()) {
        glyphe_ = glypheModule(QStringLiteral("GRID_GLYPH"));
        // The frame count comes from the strip's shape, one square frame per picture: 22 wide by
        // 11 high gives 2. A non-null image keeps the current count.
        numGlyphs_ = glyphe_.height() > 0 ? std::max(1, glyphe_.width() / glyphe_.height()) : 1;
    } else {
        glyphe_ = image;
    }
    appliquerGlyphe();
}

void TScanButton::LoadGlyph(const QString& nom)
{
    const QPixmap image = glypheModule(nom);
    if (image.isNull())
        throw EResNotFound(QStringLiteral("Ressource %1 introuvable").arg(nom));
    glyphe_ = image;
    appliquerGlyphe();
}

void TScanButton::SetNumGlyph(int nombre)
{
    // The clamp keeps the index into the four icon modes in range.
    numGlyphs_ = std::clamp(nombre, 1, 4);
    appliquerGlyphe();
}

void TScanButton::appliquerGlyphe()
{
    if (glyphe_.isNull()) {
        FDownButton->setIcon(QIcon());
        return;
    }
    // Frames are equal slices of the strip: a 22-pixel strip with two pictures gives slices at x 0
    // and 11, each 11 wide.
    const int largeur = glyphe_.width() / numGlyphs_;
    QIcon icone;
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    for (int i = 0; i < numGlyphs_; ++i)
        icone.addPixmap(glyphe_.copy(i * largeur, 0, largeur, glyphe_.height()), modes[i]);
    FDownButton->setIcon(icone);
    FDownButton->setIconSize(QSize(largeur, glyphe_.height()));
}

void TScanButton::SetEnabled(bool actif)
{
    setEnabled(actif);
    FDownButton->setEnabled(actif);
}

void TScanButton::SetWidth(int largeur, int hauteur)
{
    resize(largeur, hauteur);
    placer();
}

void TScanButton::SetHint(const QString& texte)
{
    FHint = texte;
    FDownButton->setToolTip(texte);
}

void TScanButton::BtnClick()
{
    if (OnDownClick)
        OnDownClick(this);
}

void TScanButton::placer()
{
    FDownButton->setGeometry(0, 0, width(), height());
}

void TScanButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placer();
}

void TScanButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Down) {
        // click() emits clicked, so the call reaches OnDownClick through BtnClick, like a mouse
        // click.
        FDownButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TScanButton::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeats are skipped, so holding F1 raises the event only once.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        if (OnDownClick)
            OnDownClick(nullptr);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

}  // namespace varen::insp
