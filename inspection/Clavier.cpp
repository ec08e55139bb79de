/*
 * An on-screen keyboard dialog. The free functions in namespace clavier fit a design size to the
 * screen, pick an entry mode for each caller, and turn one key press into a new text. TFormClavier
 * builds the keys, scales them, and sends clicks to those functions. Each Execute… entry point
 * builds a Mode, applies it through appliquer (text, length limit, decimal key, page), runs the
 * modal loop through montrer, and only on acceptance writes the line back to a dataset field or a
 * line edit. The ratio from construction serves every later relayout, and EnMajuscule and point_
 * carry over from one call to the next.
 */
#include "inspection/Clavier.h"

#include "inspection/Editscan.h"
#include "platform/db/dataset.h"
#include "platform/regional/format_settings.h"
#include "platform/widgets/field_edits.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace varen::insp {

namespace clavier {

// Rounds to nearest with ties to even: 2.5 gives 2, 3.5 gives 4, and -0.5 (floor -1, remainder
// 0.5, odd) gives 0.
long long arrondi(double x)
{
    const double bas = std::floor(x);
    const double reste = x - bas;
    if (reste < 0.5)
        return static_cast<long long>(bas);
    if (reste > 0.5)
        return static_cast<long long>(bas) + 1;
    // Exact half: keep the floor when it is even, else go up one.
    const auto pair = static_cast<long long>(bas);
    return pair % 2 == 0 ? pair : pair + 1;
}

QString Ajustement::suffixeTitre() const
{
    // With pourcentage 78 this gives " ( 78% )"; only %1 is replaced, so the trailing % stays as
    // written.
    return QStringLiteral(" ( %1% )").arg(pourcentage);
}

Ajustement AjusteFormeEcran(QSize zoneTravail, QSize base)
{
    Ajustement a;
    if (base.width() <= 0 || base.height() <= 0)
        return a;
    // A default QSize() is -1 x -1, so a missing screen gives a negative ratio and the early
    // return below.
    double ratio = std::min(std::min(double(zoneTravail.width()) / base.width(), 1.0),
                            std::min(double(zoneTravail.height()) / base.height(), 1.0));
    // A little under the work area, so that the frame fits too.
    if (ratio < 1)
        ratio -= 0.02;
    // No work area, or one too small to show anything: the window keeps its design.
    if (!(ratio > 0))
        return a;
    a.ratio = ratio;
    a.pourcentage = int(arrondi(ratio * 100));
    // echelle is the ratio rounded to four decimals, and it is what placer multiplies by.
    a.echelle = double(arrondi(ratio * 10000)) / 10000;
    a.taille = QSize(int(arrondi(base.width() * ratio)), int(arrondi(base.height() * ratio)));
    return a;
}

// A null field opens an empty line limited to 255 characters. A field shows its current value.
// Integer types open the numeric page with an inert decimal key, Float opens it with a working
// one, and every other type uses the alphanumeric page.
Mode modeExecute(const db::Field* champ)
{
    Mode m;
    if (!champ) {
        m.texte = QString();
        m.longueurMax = 255;
        return m;
    }
    m.texte = champ->asString();
    bool entier = false;
    switch (champ->dataType()) {
        case db::FieldType::SmallInt:
        case db::FieldType::Integer:
            entier = true;
            m.numerique = true;
            break;
        case db::FieldType::Float:
            m.numerique = true;
            break;
        default:
            break;
    }
    // Only Text fields are limited, to their size; 0 means no limit both in appliquer and in
    // toucheCaractere.
    m.longueurMax = champ->dataType() == db::FieldType::Text ? champ->size() : 0;
    m.point = entier ? PointDecimal::Inerte : PointDecimal::Separateur;
    return m;
}

Mode modeExecuteSimple(const QString& valeur, int tailleMax, bool numPad)
{
    // point is nullopt, so the previous decimal mode stays, and effaceMasque false keeps any input
    // mask.
    return Mode{valeur, numPad, tailleMax, std::nullopt, false};
}

Mode modeExecVar()
{
    // No text, so the line opens with whatever the previous call left in it.
    return Mode{std::nullopt, false, 8, PointDecimal::Separateur};
}

Mode modeExecVarEdit()
{
    return Mode{QString(), false, 20, PointDecimal::Separateur};
}

Mode modeExecVarEditNum()
{
    return Mode{QString(), true, 12, PointDecimal::Separateur};
}

// Appends one character, forcing ASCII letters to the current case; other characters pass as they
// are. Example: 'q' with enMajuscule true gives 'Q'.
QString toucheCaractere(const QString& ligne, QChar caractere, bool enMajuscule, int longueurMax)
{
    // At or beyond the limit: a longer text can only have come from outside the keys.
    if (longueurMax != 0 && ligne.size() >= longueurMax)
        return ligne;
    QChar c = caractere;
    if (enMajuscule && c >= u'a' && c <= u'z')
        c = QChar(c.unicode() - 'a' + 'A');
    else if (!enMajuscule && c >= u'A' && c <= u'Z')
        c = QChar(c.unicode() - 'A' + 'a');
    return ligne + c;
}

QString toucheDecimale(const QString& ligne, PointDecimal point, QChar separateur)
{
    // At most one separator per line, and none when the mode is inert.
    if (point == PointDecimal::Inerte || ligne.contains(separateur))
        return ligne;
    return ligne + separateur;
}

QString toucheEfface(const QString& ligne)
{
    // Removes the last character; an empty line stays empty.
    return ligne.isEmpty() ? ligne : ligne.left(ligne.size() - 1);
}

// The exact type is compared, so a class derived from one of these three is refused. copier casts
// to QLineEdit after this check, so any type added here must derive from QLineEdit.
bool editAccepte(const QWidget* controle)
{
    if (!controle)
        return false;
    const std::type_info& classe = typeid(*controle);
    return classe == typeid(QLineEdit) || classe == typeid(widgets::DbLineEdit) || classe == typeid(TEditScan);
}

}  // namespace clavier

// ---- the shift key ----

PanneauMajuscule::PanneauMajuscule(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    // Without focus, clicking the shift key leaves the typing focus on the entry line.
    setFocusPolicy(Qt::NoFocus);
}

void PanneauMajuscule::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void PanneauMajuscule::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    // The symbol font is not everywhere; the arrow it would show is drawn instead.
    const bool bas = caption_ == QStringLiteral("ò");
    const bool haut = caption_ == QStringLiteral("ñ");
    // Any caption other than these two draws only the frame.
    if (!bas && !haut)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF zone = contentsRect();
    // The arrow fills 60% of the height and is 0.8 times as wide as it is tall, with a stem 0.22
    // of that width on each side of the centre.
    const double h = zone.height() * 0.6;
    const double w = h * 0.8;
    const QPointF c = zone.center();
    const double tige = w * 0.22;
    QPainterPath fleche;
    // Drawn pointing up, turned over for down.
    fleche.moveTo(0, -h / 2);
    fleche.lineTo(w / 2, 0);
    fleche.lineTo(tige, 0);
    fleche.lineTo(tige, h / 2);
    fleche.lineTo(-tige, h / 2);
    fleche.lineTo(-tige, 0);
    fleche.lineTo(-w / 2, 0);
    fleche.closeSubpath();
    p.translate(c);
    if (bas)
        p.rotate(180);
    p.setPen(QPen(palette().color(QPalette::ButtonText), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(fleche);
}

void PanneauMajuscule::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        enfonce_ = true;
        setFrameShadow(QFrame::Sunken);
    }
}

void PanneauMajuscule::mouseReleaseEvent(QMouseEvent* event)
{
    // A release with no matching press, or from another button, changes nothing.
    if (event->button() != Qt::LeftButton || !enfonce_)
        return;
    enfonce_ = false;
    setFrameShadow(QFrame::Raised);
    // Releasing outside the panel restores the raised look without emitting clicked.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

// ---- the keyboard ----

namespace {

// Design of the window, in pixels at full scale.
constexpr int kMarge = 10;
constexpr int kHauteurEcran = 60;
// The pages start 12 below the entry line (10 + 60 = 70), end at 456, and the button band starts
// 10 lower.
constexpr int kHautPages = 82;
constexpr int kHauteurPages = 374;
constexpr int kHautBande = 466;
constexpr int kHauteurBoutons = 100;

// Alphanumeric page: keys 80 x 70, two pixels apart, six between rows.
constexpr int kToucheL = 80, kToucheH = 70, kPasX = 82, kPasY = 76, kGaucheAlpha = 21;
// The rows of the page as key numbers; 0 is the shift key.
constexpr int kRangees[4][11] = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 40},
    {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 39},
    {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 53},
    {31, 32, 33, 34, 35, 36, 55, 54, 37, 38, 52},
};
// Bottom row: shift from x 21, a 2-pixel gap, then the space bar from 185 to 920.
constexpr int kLargeurMajuscule = 162, kLargeurEspace = 735;

// Numeric page: keys 105 x 90, four pixels apart, the clear key to the left.
constexpr int kPaveL = 105, kPaveH = 90, kPavePasX = 109, kPavePasY = 94;
constexpr int kGaucheRazNum = 105, kGauchePave = 222;
// Keys 48–50 read 7, 8, 9 on top and 42–44 read 1, 2, 3 at the bottom, since their caption is the
// number minus 41.
constexpr int kPave[3][3] = {{48, 49, 50}, {45, 46, 47}, {42, 43, 44}};

// Caption of each key number: 1–9 and 10 are the top digits 1…9, 0; 11–36 take the letters in
// string order (11 gives 'A', 36 gives 'N'); 42–50 are the pad digits; 51 is the pad 0. Numbers
// without a caption give an empty string, which ToucheClavier ignores.
QString legende(int numero)
{
    static const QString lettres = QStringLiteral("AZERTYUIOPQSDFGHJKLMWXCVBN");
    if (numero >= 1 && numero <= 9)
        return QString::number(numero);
    if (numero == 10)
        return QStringLiteral("0");
    if (numero >= 11 && numero <= 36)
        return lettres.mid(numero - 11, 1);
    if (numero >= 42 && numero <= 50)
        return QString::number(numero - 41);
    switch (numero) {
        case 37:
            return QStringLiteral(":");
        case 38:
            return QStringLiteral("/");
        case 39:
            return QStringLiteral("-");
        case 40:
            return QStringLiteral("+");
        case 41:
            return QStringLiteral(" ");
        case 51:
            return QStringLiteral("0");
        case 52:
            return QStringLiteral("%");
        case 53:
            return QStringLiteral("=");
        case 54:
            return QStringLiteral(".");
        case 55:
            return QStringLiteral(",");
        default:
            return {};
    }
}

// The entry line: whatever gives it the focus (the window showing, Tab), the caret stays
// after the last character with nothing selected, so a typed key adds and replaces nothing.
class LigneSaisie : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        // QLineEdit selects all its text when Tab gives it focus; deselecting after the base call
        // undoes that.
        deselect();
        setCursorPosition(int(text().size()));
    }
};

QFont police(int pixels, bool gras)
{
    QFont f(QStringLiteral("Arial"));
    // px() can round a small size to 0, and a pixel size must be at least 1.
    f.setPixelSize(std::max(1, pixels));
    f.setBold(gras);
    return f;
}

// The design size of a caption, smaller when the font at hand would not fit it in width.
QFont policeAjustee(const QString& texte, int pixels, int largeur)
{
    QFont f = police(pixels, true);
    // Shrinks one pixel at a time and stops at 8, even if the text is still too wide there.
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(texte) > largeur)
        f.setPixelSize(f.pixelSize() - 1);
    return f;
}

}  // namespace

TFormClavier::TFormClavier(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormClavier"));
    setWindowTitle(QStringLiteral("Clavier"));
    // The widgets must exist before the fit below, because placer positions all of them.
    construire();

    // FormCreate: fit the screen once, upper case to start with.
    QScreen* ecran = QGuiApplication::primaryScreen();
    const clavier::Ajustement a =
        clavier::AjusteFormeEcran(ecran ? ecran->availableGeometry().size() : QSize(), clavier::kTailleBase);
    // r keeps the unrounded ratio for the width changes in ClavierNumerique and ClavierAlphaNum.
    // echelle_ holds the four-decimal scale used by placer.
    r = a.ratio;
    if (r > 0) {
        setWindowTitle(windowTitle() + a.suffixeTitre());
        echelle_ = a.echelle;
        setFixedSize(a.taille);
    } else {
        echelle_ = 1;
        setFixedSize(clavier::kTailleBase);
    }
    EnMajuscule = true;
    // The letter captions from legende are already upper case, matching EnMajuscule.
    Majuscule->setCaption(QStringLiteral("ò"));
    placer();
    centrer();
}

TFormClavier::~TFormClavier() = default;

void TFormClavier::construire()
{
    Ecran = new LigneSaisie(this);
    Ecran->setObjectName(QStringLiteral("Ecran"));
    // The filter lets Return, F2 and Escape typed in the line reach FormKeyDown before QLineEdit
    // handles them.
    Ecran->installEventFilter(this);

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    pageNormal_ = new QWidget;
    pageNormal_->setObjectName(QStringLiteral("Normal"));
    pageNumerique_ = new QWidget;
    pageNumerique_->setObjectName(QStringLiteral("Numerique"));
    // Index 0 is the alphanumeric page and 1 the numeric one; placer and the two page switches
    // rely on this order. addWidget takes ownership of the parentless pages.
    Notebook->addWidget(pageNormal_);
    Notebook->addWidget(pageNumerique_);

    for (int n = 1; n <= 55; ++n) {
        // Keys 42–51 go on the numeric page and the rest on the alphanumeric one. The shift key is
        // a separate widget, so index 0 of touches_ is not filled here.
        const bool pave = n >= 42 && n <= 51;
        auto* t = new QToolButton(pave ? pageNumerique_ : pageNormal_);
        t->setObjectName(QStringLiteral("SpeedButton%1").arg(n));
        t->setText(legende(n));
        t->setFocusPolicy(Qt::NoFocus);
        // One handler serves every key by reading the clicked button's caption.
        connect(t, &QToolButton::clicked, this, [this, t] { ToucheClavier(t); });
        touches_[n] = t;
    }
    Majuscule = new PanneauMajuscule(pageNormal_);
    Majuscule->setObjectName(QStringLiteral("Majuscule"));
    connect(Majuscule, &PanneauMajuscule::clicked, this, [this] { ToucheMajuscule(); });

    ButtonPoint = new QToolButton(pageNumerique_);
    ButtonPoint->setObjectName(QStringLiteral("ButtonPoint"));
    ButtonPoint->setText(QStringLiteral("."));
    ButtonPoint->setFocusPolicy(Qt::NoFocus);
    connect(ButtonPoint, &QToolButton::clicked, this, [this] { PointDecimal(); });
    RAZNum = new QToolButton(pageNumerique_);
    RAZNum->setObjectName(QStringLiteral("RAZNum"));
    RAZNum->setText(QStringLiteral("Efface\ntout"));
    RAZNum->setFocusPolicy(Qt::NoFocus);
    // DELETEClick tells the three delete buttons apart by the pointer passed here.
    connect(RAZNum, &QToolButton::clicked, this, [this] { DELETEClick(RAZNum); });

    bande_ = new QFrame(this);
    bande_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto bouton = [this](const QString& texte, const char* nom) {
        auto* b = new QPushButton(texte, bande_);
        b->setObjectName(QString::fromLatin1(nom));
        b->setFocusPolicy(Qt::NoFocus);
        // No button becomes the dialog default, so Return is left to FormKeyDown.
        b->setAutoDefault(false);
        return b;
    };
    CancelBtn = bouton(QStringLiteral("Annuler : ESC"), "CancelBtn");
    RAZ = bouton(QStringLiteral("Efface tout"), "RAZ");
    DELETE = bouton(QStringLiteral("Efface"), "DELETE");
    OkBtn = bouton(QStringLiteral("Valider : F2"), "OkBtn");
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(RAZ, &QPushButton::clicked, this, [this] { DELETEClick(RAZ); });
    connect(DELETE, &QPushButton::clicked, this, [this] { DELETEClick(DELETE); });
}

QToolButton* TFormClavier::SpeedButton(int numero) const
{
    // Outside 1–55 there is no key, and this returns null.
    return numero >= 1 && numero <= 55 ? touches_[numero] : nullptr;
}

void TFormClavier::placer()
{
    // Every control at its design place and size, times the scale of the screen.
    const double s = echelle_;
    // Design pixels to screen pixels, rounded ties-to-even. Example: at 0.78, the 82-pixel key
    // pitch becomes 63.96, which rounds to 64.
    auto px = [s](double v) { return int(clavier::arrondi(v * s)); };
    auto rect = [&](QWidget* w, int x, int y, int l, int h) { w->setGeometry(px(x), px(y), px(l), px(h)); };
    // Both pages are laid out every time; only the overall width follows the visible page.
    const bool numerique = Notebook->currentIndex() == 1;
    const int largeur = numerique ? clavier::kLargeurNumerique : clavier::kLargeurAlpha;
    const int hauteur = clavier::kTailleBase.height();

    rect(Ecran, kMarge, kMarge, largeur - 2 * kMarge, kHauteurEcran);
    Ecran->setFont(police(px(32), false));
    // Key coordinates below are relative to their page, which starts at y 82.
    rect(Notebook, 0, kHautPages, largeur, kHauteurPages);

    const QFont touche = police(px(28), true);
    for (int rangee = 0; rangee < 4; ++rangee)
        for (int col = 0; col < 11; ++col) {
            QToolButton* t = touches_[kRangees[rangee][col]];
            rect(t, kGaucheAlpha + col * kPasX, rangee * kPasY, kToucheL, kToucheH);
            t->setFont(touche);
        }
    rect(Majuscule, kGaucheAlpha, 4 * kPasY, kLargeurMajuscule, kToucheH);
    rect(touches_[41], kGaucheAlpha + kLargeurMajuscule + 2, 4 * kPasY, kLargeurEspace, kToucheH);

    const QFont pave = police(px(40), true);
    for (int rangee = 0; rangee < 3; ++rangee)
        for (int col = 0; col < 3; ++col) {
            QToolButton* t = touches_[kPave[rangee][col]];
            rect(t, kGauchePave + col * kPavePasX, rangee * kPavePasY, kPaveL, kPaveH);
            t->setFont(pave);
        }
    // The pad 0 spans two columns: 105 + 109 = 214.
    rect(touches_[51], kGauchePave, 3 * kPavePasY, kPaveL + kPavePasX, kPaveH);
    touches_[51]->setFont(pave);
    rect(ButtonPoint, kGauchePave + 2 * kPavePasX, 3 * kPavePasY, kPaveL, kPaveH);
    ButtonPoint->setFont(pave);
    // The clear-all key sits left of the pad and is two rows tall (90 + 94 = 184).
    rect(RAZNum, kGaucheRazNum, 0, kPaveL, kPaveH + kPavePasY);
    RAZNum->setFont(police(px(20), true));

    rect(bande_, 0, kHautBande, largeur, hauteur - kHautBande);
    // Four buttons share the width minus two outer margins and three gaps. Example: a width of 940
    // gives (940 − 20 − 30) / 4 = 222.
    const int l = (largeur - 2 * kMarge - 3 * kMarge) / 4;
    // Centres the buttons vertically in the band; y is relative to bande_, their parent.
    const int y = (hauteur - kHautBande - kHauteurBoutons) / 2;
    QPushButton* boutons[] = {CancelBtn, RAZ, DELETE, OkBtn};
    // One size for the four captions, the largest at which the longest fits.
    QFont legendes = police(px(20), true);
    for (QPushButton* b : boutons) {
        // Each caption must fit the scaled button width less 12 scaled pixels of padding.
        const QFont f = policeAjustee(b->text(), px(20), px(l) - px(12));
        if (f.pixelSize() < legendes.pixelSize())
            legendes = f;
    }
    for (int i = 0; i < 4; ++i) {
        rect(boutons[i], kMarge + i * (l + kMarge), y, l, kHauteurBoutons);
        boutons[i]->setFont(legendes);
    }
}

void TFormClavier::centrer()
{
    if (QScreen* ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFormClavier::ClavierNumerique()
{
    // When no fit was found the design width is used, matching the scale of 1 set in the
    // constructor.
    const double ratio = r > 0 ? r : 1;
    setFixedWidth(int(clavier::arrondi(ratio * clavier::kLargeurNumerique)));
    // The page is switched before placer, because placer reads the current index.
    Notebook->setCurrentIndex(1);
    placer();
}

void TFormClavier::ClavierAlphaNum()
{
    const double ratio = r > 0 ? r : 1;
    setFixedWidth(int(clavier::arrondi(ratio * clavier::kLargeurAlpha)));
    Notebook->setCurrentIndex(0);
    placer();
}

void TFormClavier::appliquer(const clavier::Mode& mode)
{
    // Taking the mask away would empty the line: the text left from before stays.
    if (mode.effaceMasque && !Ecran->inputMask().isEmpty()) {
        const QString avant = Ecran->text();
        Ecran->setInputMask(QString());
        Ecran->setText(avant);
    }
    if (mode.texte)
        Ecran->setText(*mode.texte);
    // 32767 is QLineEdit's own default, used when the mode sets no limit.
    Ecran->setMaxLength(mode.longueurMax > 0 ? mode.longueurMax : 32767);
    // Kept for toucheCaractere, where 0 means no limit.
    LongueurMax = mode.longueurMax;
    if (mode.point)
        point_ = *mode.point;
    if (mode.numerique)
        ClavierNumerique();
    else
        ClavierAlphaNum();
    // Done after the page switch, so the caret ends up after the text given by the mode.
    finLigne();
}

bool TFormClavier::montrer()
{
    // The width may have just changed with the page, so the window is centred again before it
    // opens.
    centrer();
    return exec() == QDialog::Accepted;
}

// The field is found by the name in Data in an active dataset. Without it the dialog still opens,
// with an empty line limited to 255 characters, and acceptance returns true without writing
// anything.
bool TFormClavier::Execute(db::DataSource* DataSource, const QString& Data)
{
    auto champ = [&]() -> db::Field* {
        if (!DataSource || !DataSource->dataSet() || !DataSource->dataSet()->active() || Data.isEmpty())
            return nullptr;
        return DataSource->dataSet()->findField(Data);
    };
    appliquer(clavier::modeExecute(champ()));
    if (!montrer())
        return false;
    // Looked up again: the dialog's loop may have let the dataset change.
    if (db::Field* f = champ()) {
        // Only a browsing dataset is put into edit; one already in another state is written as it
        // is.
        if (f->dataSet().state() == db::DataSetState::Browse)
            f->dataSet().edit();
        f->setAsString(Ecran->text());
    }
    return true;
}

QString TFormClavier::ExecuteSimple(const QString& valeur, int taileMax, bool NumPad)
{
    appliquer(clavier::modeExecuteSimple(valeur, taileMax, NumPad));
    // Cancelling returns the value as it was passed in.
    return montrer() ? Ecran->text() : valeur;
}

namespace {
// Returns true even when Sender is null or refused, so ExecVar's result reports only whether the
// dialog was accepted.
bool copier(QWidget* Sender, const QString& texte)
{
    if (clavier::editAccepte(Sender))
        static_cast<QLineEdit*>(Sender)->setText(texte);
    return true;
}
}  // namespace

bool TFormClavier::ExecVar(QWidget* Sender)
{
    appliquer(clavier::modeExecVar());
    // The && stops on cancel, so Sender is written only on acceptance.
    return montrer() && copier(Sender, Ecran->text());
}

bool TFormClavier::ExecVarEdit(QWidget* Sender)
{
    appliquer(clavier::modeExecVarEdit());
    return montrer() && copier(Sender, Ecran->text());
}

bool TFormClavier::ExecVarEditNum(QWidget* Sender)
{
    appliquer(clavier::modeExecVarEditNum());
    return montrer() && copier(Sender, Ecran->text());
}

void TFormClavier::finLigne()
{
    Ecran->deselect();
    Ecran->setCursorPosition(Ecran->text().size());
}

void TFormClavier::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormActivate: typing goes to the entry line.
    activateWindow();
    // Opening from showEvent makes typing go to the line on every showing, not only the first.
    Ecran->setFocus();
}

void TFormClavier::ToucheClavier(QToolButton* touche)
{
    const QString legende = touche->text();
    // Only the first character of the caption is typed; keys without a caption do nothing.
    if (legende.isEmpty())
        return;
    Ecran->setFocus();
    Ecran->setText(clavier::toucheCaractere(Ecran->text(), legende.at(0), EnMajuscule, LongueurMax));
    finLigne();
}

void TFormClavier::PointDecimal()
{
    // The separator comes from the format settings at the moment of the press.
    Ecran->setText(clavier::toucheDecimale(Ecran->text(), point_, platform::formatSettings().decimalSeparator));
    finLigne();
}

void TFormClavier::ToucheMajuscule()
{
    EnMajuscule = !EnMajuscule;
    Majuscule->setCaption(EnMajuscule ? QStringLiteral("ò") : QStringLiteral("ñ"));
    for (int n = 11; n <= 36; ++n)
        touches_[n]->setText(EnMajuscule ? touches_[n]->text().toUpper() : touches_[n]->text().toLower());
}

void TFormClavier::DELETEClick(QObject* sender)
{
    Ecran->setFocus();
    // Both clear-all buttons empty the line, DELETE removes one character, and any other sender
    // only moves focus to the line.
    if (sender == RAZ || sender == RAZNum) {
        Ecran->clear();
        return;
    }
    if (sender == DELETE) {
        Ecran->setText(clavier::toucheEfface(Ecran->text()));
        finLigne();
    }
}

// Returns true when the key was handled. Escape is consumed even while CancelBtn is disabled, so
// QDialog's own Escape handling never closes the window then.
bool TFormClavier::FormKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            accept();
            return true;
        case Qt::Key_Escape:
            if (CancelBtn->isEnabled())
                reject();
            return true;
        default:
            return false;
    }
}

void TFormClavier::keyPressEvent(QKeyEvent* event)
{
    // Keys not handled here keep QDialog's default behaviour.
    if (!FormKeyDown(event))
        QDialog::keyPressEvent(event);
}

bool TFormClavier::eventFilter(QObject* objet, QEvent* event)
{
    // Consuming the key keeps QLineEdit from also reacting to Return in the entry line.
    if (objet == Ecran && event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(objet, event);
}

}  // namespace varen::insp
