// The on-screen keyboard, driven as the inspectors drive it: its keys clicked, keys of a
// physical keyboard typed into it, in every entry mode; and how it fits the screen.
#include "inspection/Clavier.h"
#include "inspection/Editscan.h"
#include "platform/regional/format_settings.h"
#include "platform/widgets/field_edits.h"
#include "tests/support/qt_events.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

// With this overload, gtest prints a QString in failure messages as its text in quotes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace varen;
using namespace varen::insp;

namespace {

// ---- fitting the screen ----

TEST(ClavierArrondi, HalvesGoToTheEvenNeighbour)
{
    // Exact halves go to the even neighbour: 0.5 gives 0, 2.5 gives 2, 83.5 gives 84 and -1.5
    // gives -2. Anything else goes to the nearest integer: 2.4999 gives 2, 2.5001 gives 3.
    const std::pair<double, long long> cas[] = {{0.5, 0},    {1.5, 2},       {2.5, 2},        {82.5, 82},
                                                {83.5, 84},  {-0.5, 0},      {-1.5, -2},      {2.4999, 2},
                                                {2.5001, 3}, {404.875, 405}, {509.1637, 509}, {7.0, 7}};
    for (const auto& [x, attendu] : cas)
        EXPECT_EQ(clavier::arrondi(x), attendu) << x;
}

// The ratio is the smaller of width/942 and height/614, lowered by 0.02 when below 1 and never
// above 1. For 800 x 560: 800/942 = 0.8493 is the smaller, and minus 0.02 gives 0.8293. That is 83
// %, with 942 and 614 scaled to 781 x 509.
TEST(ClavierAjusteFormeEcran, RatioPercentageAndSizeFromTheWorkArea)
{
    struct Cas {
        QSize zone;
        int pourcentage;
        QSize taille;
    };
    const Cas cas[] = {
        {{800, 560}, 83, {781, 509}},  // 800 x 600 less a 40-pixel task bar
        {{941, 614}, 98, {922, 601}},  // just under the design: 0.02 less still
        {{640, 440}, 66, {621, 405}},    {{1280, 500}, 79, {748, 488}},  // the height decides
        {{942, 614}, 100, {942, 614}},  // a ratio of 1 is not lowered
        {{1920, 1040}, 100, {942, 614}},  // never enlarged
    };
    for (const Cas& c : cas) {
        const clavier::Ajustement a = clavier::AjusteFormeEcran(c.zone);
        EXPECT_EQ(a.pourcentage, c.pourcentage) << c.zone.width() << "x" << c.zone.height();
        EXPECT_EQ(a.taille, c.taille) << c.zone.width() << "x" << c.zone.height();
        // echelle is the ratio rounded with arrondi to four decimals; it is 0.8293 for the 800 x
        // 560 area.
        EXPECT_EQ(a.echelle, double(clavier::arrondi(a.ratio * 10000)) / 10000);
    }
    const clavier::Ajustement ecran800 = clavier::AjusteFormeEcran({800, 560});
    EXPECT_NEAR(ecran800.ratio, 800.0 / 942 - 0.02, 1e-12);
    EXPECT_EQ(ecran800.suffixeTitre(), " ( 83% )");
    EXPECT_EQ(ecran800.echelle, 0.8293);
    // Another design size.
    EXPECT_EQ(clavier::AjusteFormeEcran({400, 300}, {500, 300}).taille, QSize(390, 234));
}

TEST(ClavierAjusteFormeEcran, NoUsableWorkAreaGivesZero)
{
    // The cases are an invalid size, zero, a 10 x 10 area and a zero height. Each gives ratio 0
    // and an invalid size.
    for (const QSize zone : {QSize(), QSize(0, 0), QSize(10, 10), QSize(942, 0)}) {
        const clavier::Ajustement a = clavier::AjusteFormeEcran(zone);
        EXPECT_EQ(a.ratio, 0) << zone.width() << "x" << zone.height();
        EXPECT_FALSE(a.taille.isValid());
    }
}

// ---- the keyboard ----

class ClavierTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    // The decimal separator of a French system: a comma.
    platform::ScopedFormatSettings regional{platform::FormatSettings::french()};
    // Members are built in declaration order, so the keyboard is created with the French settings
    // above already in force.
    TFormClavier k;

    // Runs action inside the keyboard's modal loop once it shows; the action closes it.
    void pendant(std::function<void(TFormClavier&)> action)
    {
        test::whenModalShown<TFormClavier>([action](TFormClavier* f) { action(*f); });
    }
};

void clic(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    // The widget's object name goes into the message, to tell which key was not shown.
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
}

void clics(TFormClavier& f, std::initializer_list<int> touches)
{
    for (int n : touches)
        clic(f.SpeedButton(n));
}

// The captions of the keys of the alphanumeric page, row by row as they stand on screen.
QStringList rangees(TFormClavier& f)
{
    // Keys on the "Normal" page are grouped by y, then by x. QMap's ordering yields rows top to
    // bottom and keys left to right. The space key is shown as "espace" and the shift key as
    // "shift".
    QMap<int, QMap<int, QString>> parRangee;
    for (int n = 1; n <= 55; ++n) {
        QToolButton* t = f.SpeedButton(n);
        if (t->parentWidget()->objectName() == "Normal")
            parRangee[t->y()][t->x()] = t->text() == " " ? QStringLiteral("espace") : t->text();
    }
    parRangee[f.Majuscule->y()][f.Majuscule->x()] = QStringLiteral("shift");
    QStringList lignes;
    for (const auto& rangee : parRangee)
        lignes << QStringList(rangee.values()).join(' ');
    return lignes;
}

// The letters 11 to 36 follow the AZERTY rows. Sizes are the design sizes times echelle, as 80 x
// 70 for a letter key. The keyboard starts in upper case, with the shift key captioned "ò".
TEST_F(ClavierTest, AlphanumericPageHasTheFrenchLayoutAndTheDesignSizes)
{
    EXPECT_EQ(rangees(k), (QStringList{"1 2 3 4 5 6 7 8 9 0 +", "A Z E R T Y U I O P -",
                                       "Q S D F G H J K L M =", "W X C V B N , . : / %", "shift espace"}));
    const QString lettres = "AZERTYUIOPQSDFGHJKLMWXCVBN";
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(k.SpeedButton(11 + i)->text(), lettres.mid(i, 1));
    EXPECT_EQ(k.SpeedButton(52)->text(), "%");

    const clavier::Ajustement a =
        clavier::AjusteFormeEcran(QGuiApplication::primaryScreen()->availableGeometry().size());
    ASSERT_GT(a.ratio, 0);
    EXPECT_EQ(k.r, a.ratio);
    EXPECT_EQ(k.windowTitle(), "Clavier" + a.suffixeTitre());
    EXPECT_EQ(k.size(), a.taille);
    auto echelle = [&](int v) { return int(clavier::arrondi(v * a.echelle)); };
    EXPECT_EQ(k.SpeedButton(11)->size(), QSize(echelle(80), echelle(70)));
    EXPECT_EQ(k.Majuscule->width(), echelle(162));
    EXPECT_EQ(k.SpeedButton(41)->width(), echelle(735));
    EXPECT_EQ(k.Majuscule->caption(), "ò");
    EXPECT_TRUE(k.EnMajuscule);
    EXPECT_EQ(k.Ecran->font().family(), "Arial");
    EXPECT_EQ(k.Ecran->x(), echelle(10));
    EXPECT_EQ(k.Ecran->y(), echelle(10));
}

TEST_F(ClavierTest, NumericPageIsAPadWithADoubleZeroThePointAndTheClearKeyLeft)
{
    // The numeric page is index 1 and narrows the window from 942 x r to 650 x r.
    k.ClavierNumerique();
    EXPECT_EQ(k.Notebook->currentIndex(), 1);
    EXPECT_EQ(k.width(), int(clavier::arrondi(k.r * 650)));
    const clavier::Ajustement a =
        clavier::AjusteFormeEcran(QGuiApplication::primaryScreen()->availableGeometry().size());
    auto echelle = [&](int v) { return int(clavier::arrondi(v * a.echelle)); };
    const int pave[4][3] = {{48, 49, 50}, {45, 46, 47}, {42, 43, 44}};
    const char* legendes[3][3] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            QToolButton* t = k.SpeedButton(pave[r][c]);
            EXPECT_EQ(t->text(), legendes[r][c]);
            EXPECT_EQ(t->size(), QSize(echelle(105), echelle(90)));
            if (c > 0) {
                EXPECT_GT(t->x(), k.SpeedButton(pave[r][c - 1])->x());
            }
            if (r > 0) {
                EXPECT_GT(t->y(), k.SpeedButton(pave[r - 1][c])->y());
            }
        }
    // Zero (51) sits under the 1 key and is at least two keys wide. The point key is to its right
    // on the same row, and RAZNum lies left of the pad.
    QToolButton* zero = k.SpeedButton(51);
    EXPECT_EQ(zero->text(), "0");
    EXPECT_EQ(zero->x(), k.SpeedButton(42)->x());
    EXPECT_GT(zero->y(), k.SpeedButton(42)->y());
    EXPECT_GE(zero->width(), 2 * echelle(105));
    EXPECT_EQ(k.ButtonPoint->text(), ".");
    EXPECT_EQ(k.ButtonPoint->y(), zero->y());
    EXPECT_GE(k.ButtonPoint->x(), zero->geometry().right());
    EXPECT_LT(k.RAZNum->geometry().right(), k.SpeedButton(48)->x());

    k.ClavierAlphaNum();
    EXPECT_EQ(k.Notebook->currentIndex(), 0);
    EXPECT_EQ(k.width(), int(clavier::arrondi(k.r * 942)));
}

TEST_F(ClavierTest, BottomBandButtonsAndCaption)
{
    EXPECT_EQ(k.CancelBtn->text(), "Annuler : ESC");
    EXPECT_EQ(k.OkBtn->text(), "Valider : F2");
    EXPECT_EQ(k.RAZ->text(), "Efface tout");
    EXPECT_EQ(k.DELETE->text(), "Efface");
    // The title bar shows no close, minimise or maximise button.
    EXPECT_FALSE(k.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(k.windowFlags() & Qt::WindowMinMaxButtonsHint);
}

// The shift key toggles the case letters type in. After one click, A and N type "a" and "n" and
// their captions turn lower case; 1 and + keep theirs, and the shift caption turns "ñ". A second
// click restores upper case, so 12 types "Z" and the text ends "Aan1+ .Z".
TEST_F(ClavierTest, ShiftTypesLowerCaseAndTheLetterKeysShowItDigitsAndSymbolsDoNot)
{
    QString vu;
    QStringList legendes;
    pendant([&](TFormClavier& f) {
        clics(f, {11});  // A
        clic(f.Majuscule);
        legendes << f.SpeedButton(11)->text() << f.SpeedButton(36)->text() << f.SpeedButton(1)->text()
                 << f.SpeedButton(40)->text() << f.Majuscule->caption();
        clics(f, {11, 36, 1, 40, 41, 54});  // a n 1 + space .
        clic(f.Majuscule);
        legendes << f.SpeedButton(11)->text() << f.Majuscule->caption();
        clics(f, {12});
        clic(f.OkBtn);
    });
    const QString texte = k.ExecuteSimple(QString(), 0, false);
    EXPECT_EQ(texte, "Aan1+ .Z");
    EXPECT_EQ(legendes, (QStringList{"a", "n", "1", "+", "ñ", "A", "ò"}));
    EXPECT_TRUE(k.EnMajuscule);
}

// With a limit of 3, keys 1 to 5 give "123" and typing "abcdef" gives "abc".
TEST_F(ClavierTest, OnScreenKeysStopAtTheLengthLimitAsDoesTypingOnAKeyboard)
{
    QString apresTouches, apresClavier;
    pendant([&](TFormClavier& f) {
        clics(f, {1, 2, 3, 4, 5});
        apresTouches = f.Ecran->text();
        f.Ecran->clear();
        QTest::keyClicks(f.Ecran, "abcdef");
        apresClavier = f.Ecran->text();
        QTest::keyClick(f.Ecran, Qt::Key_Return);
    });
    EXPECT_EQ(k.ExecuteSimple(QString(), 3, false), "abc");
    EXPECT_EQ(apresTouches, "123");
    EXPECT_EQ(apresClavier, "abc");
    EXPECT_EQ(k.LongueurMax, 3);

    // The keys read LongueurMax itself, whatever the entry line would still take.
    pendant([&](TFormClavier& f) {
        f.LongueurMax = 2;
        clics(f, {1, 2, 3});
        clic(f.OkBtn);
    });
    EXPECT_EQ(k.ExecuteSimple(QString(), 0, false), "12");
}

// Each DELETE removes one character, and on an empty line does nothing. RAZ empties the line and
// gives the focus back to Ecran. RAZNum then clears "77", and key 50 types "9".
TEST_F(ClavierTest, BackspaceAndClearKeys)
{
    QStringList etapes;
    pendant([&](TFormClavier& f) {
        clic(f.DELETE);
        etapes << f.Ecran->text();
        clic(f.DELETE);
        etapes << f.Ecran->text();
        clic(f.DELETE);  // nothing left to remove
        etapes << f.Ecran->text();
        clics(f, {3, 4});
        clic(f.RAZ);
        etapes << f.Ecran->text();
        etapes << (f.Ecran->hasFocus() ? "focus" : "pas de focus");
        clic(f.OkBtn);
    });
    EXPECT_EQ(k.ExecuteSimple("12", 0, false), "");
    EXPECT_EQ(etapes, (QStringList{"1", "", "", "", "focus"}));

    pendant([&](TFormClavier& f) {
        clic(f.RAZNum);
        clics(f, {50});
        clic(f.OkBtn);
    });
    EXPECT_EQ(k.ExecuteSimple("77", 0, true), "9");
}

// With the caret after "A" in "ABC", DELETE still removes the last character, "C", and leaves the
// caret at the end (2).
TEST_F(ClavierTest, BackspaceTakesTheLastCharacterWhereverTheCaretIs)
{
    QString vu;
    pendant([&](TFormClavier& f) {
        f.Ecran->setCursorPosition(1);
        clic(f.DELETE);
        vu = f.Ecran->text() + "|" + QString::number(f.Ecran->cursorPosition());
        clic(f.OkBtn);
    });
    k.ExecuteSimple("ABC", 0, false);
    EXPECT_EQ(vu, "AB|2");
}

// On the alphanumeric page, keys 54 and 55 type "." and ",", whatever the regional separator.
TEST_F(ClavierTest, TheAlphanumericFullStopIsAlwaysAFullStop)
{
    pendant([&](TFormClavier& f) {
        clics(f, {1, 54, 54, 55});
        clic(f.OkBtn);
    });
    EXPECT_EQ(k.ExecuteSimple(QString(), 0, false), "1..,");
}

// ExecVarEditNum opens the numeric page. The point key adds the regional separator once and the
// caret ends after it: "1,5" with the caret at 3. OK copies the text into the target.
TEST_F(ClavierTest, PointKeyAddsTheRegionalSeparatorOnce)
{
    QString vu;
    QLineEdit cible;
    pendant([&](TFormClavier& f) {
        EXPECT_EQ(f.Notebook->currentIndex(), 1);
        clics(f, {42});
        clic(f.ButtonPoint);
        clic(f.ButtonPoint);
        clics(f, {46});
        clic(f.ButtonPoint);
        vu = f.Ecran->text() + "|" + QString::number(f.Ecran->cursorPosition());
        clic(f.OkBtn);
    });
    EXPECT_TRUE(k.ExecVarEditNum(&cible));
    EXPECT_EQ(vu, "1,5|3");
    EXPECT_EQ(cible.text(), "1,5");

    platform::FormatSettings point = platform::FormatSettings::french();
    point.decimalSeparator = '.';
    // This scope replaces the French settings with a '.' separator until the test ends, so "0"
    // plus two point clicks gives "0.".
    platform::ScopedFormatSettings autre(point);
    pendant([&](TFormClavier& f) {
        clics(f, {51});
        clic(f.ButtonPoint);
        clic(f.ButtonPoint);
        clic(f.OkBtn);
    });
    EXPECT_TRUE(k.ExecVarEditNum(&cible));
    EXPECT_EQ(cible.text(), "0.");
}

// Return, Enter and F2 validate and Escape cancels, whether sent to the entry line or to the form.
// "x" typed after the initial "v" gives "vx" on validation.
TEST_F(ClavierTest, PhysicalKeysValidateOrCancel)
{
    struct Cas {
        Qt::Key touche;
        bool valide;
    };
    for (const Cas c :
         {Cas{Qt::Key_Return, true}, Cas{Qt::Key_Enter, true}, Cas{Qt::Key_F2, true}, Cas{Qt::Key_Escape, false}}) {
        for (const bool surLaFenetre : {false, true}) {
            pendant([&](TFormClavier& f) {
                QTest::keyClicks(f.Ecran, "x");
                QTest::keyClick(surLaFenetre ? static_cast<QWidget*>(&f) : f.Ecran, c.touche);
            });
            const QString texte = k.ExecuteSimple("v", 0, false);
            EXPECT_EQ(texte, c.valide ? "vx" : "v") << c.touche << " " << surLaFenetre;
        }
    }
}

// While CancelBtn is disabled, Escape on the line or on the form leaves the keyboard open. F2 then
// validates the unchanged "v".
TEST_F(ClavierTest, EscapeDoesNothingWhileCancelIsDisabled)
{
    bool ouvertApresEsc = false;
    k.CancelBtn->setEnabled(false);
    pendant([&](TFormClavier& f) {
        QTest::keyClick(f.Ecran, Qt::Key_Escape);
        QTest::keyClick(&f, Qt::Key_Escape);
        test::settle();
        ouvertApresEsc = f.isVisible();
        QTest::keyClick(f.Ecran, Qt::Key_F2);
    });
    EXPECT_EQ(k.ExecuteSimple("v", 0, false), "v");
    EXPECT_TRUE(ouvertApresEsc);
}

// A line edit of a class of its own: not one the keyboard copies into.
class EditDerive : public QLineEdit {};
class ScanDerive : public TEditScan {};

// ExecVar copies the text only into a QLineEdit, DbLineEdit or TEditScan of exactly that class.
// Subclasses and labels are left as they were, though ExecVar still returns true; a null target
// returns true as well.
TEST_F(ClavierTest, ExecVarCopiesOnlyIntoTheEditClassesItKnowsExactly)
{
    struct Cas {
        const char* nom;
        std::function<QWidget*()> creer;
        bool copie;
    };
    const Cas cas[] = {
        {"edit", [] { return new QLineEdit; }, true},
        {"edit de donnees", [] { return new widgets::DbLineEdit; }, true},
        {"edit de scan", [] { return new TEditScan; }, true},
        {"derive d'un edit", [] { return new EditDerive; }, false},
        {"derive d'un edit de scan", [] { return new ScanDerive; }, false},
        {"etiquette", [] { return new QLabel; }, false},
    };
    for (const Cas& c : cas) {
        // The unique_ptr deletes each target at the end of its pass.
        std::unique_ptr<QWidget> cible(c.creer());
        pendant([](TFormClavier& f) {
            f.Ecran->clear();
            clics(f, {31});
            clic(f.OkBtn);
        });
        EXPECT_TRUE(k.ExecVar(cible.get())) << c.nom;
        if (auto* edit = qobject_cast<QLineEdit*>(cible.get())) {
            EXPECT_EQ(edit->text(), c.copie ? "W" : "") << c.nom;
        } else if (auto* label = qobject_cast<QLabel*>(cible.get())) {
            EXPECT_EQ(label->text(), "") << c.nom;
        }
    }
    pendant([](TFormClavier& f) { clic(f.OkBtn); });
    EXPECT_TRUE(k.ExecVar(nullptr));
}

// What each entry mode sets, read inside the keyboard once it shows.
struct Vu {
    QString texte;
    int page = -1;
    int largeur = 0;
    int longueurMax = -1;
    int maxLength = -1;
    QString masque;
    int caret = -1;
    // The defaults are values no mode sets, so an observation that never ran fails the checks;
    // selection starts true for EXPECT_FALSE.
    bool selection = true;
    clavier::PointDecimal point{};
};

Vu observe(TFormClavier& f)
{
    return Vu{f.Ecran->text(),
              f.Notebook->currentIndex(),
              f.width(),
              f.LongueurMax,
              f.Ecran->maxLength(),
              f.Ecran->inputMask(),
              f.Ecran->cursorPosition(),
              f.Ecran->hasSelectedText(),
              f.pointDecimal()};
}

// Each mode is opened over a leftover text and mask, then cancelled. ExecVarEdit clears the text
// with a limit of 20. ExecVar keeps the text cut to 8, so "UNTEXTEDEPLUSDEVINGT" becomes
// "UNTEXTED". ExecVarEditNum uses the numeric page with 12. Execute without a field uses 255.
// ExecuteSimple shows its own text and limit. The mask ends empty, the caret at the end, nothing
// selected.
TEST_F(ClavierTest, EntryModesSetTextPageLimitAndPointKey)
{
    const int alpha = int(clavier::arrondi(k.r * 942));
    const int numerique = int(clavier::arrondi(k.r * 650));
    QLineEdit cible;
    struct Cas {
        const char* nom;
        std::function<void()> lancer;
        QString texte;
        int page, largeur, longueurMax;
        clavier::PointDecimal point;
        bool masqueEfface;
    };
    using P = clavier::PointDecimal;
    const Cas cas[] = {
        {"ExecVarEdit", [&] { k.ExecVarEdit(&cible); }, "", 0, alpha, 20, P::Separateur, true},
        // The text left from the previous use, within the limit of 8.
        {"ExecVar", [&] { k.ExecVar(&cible); }, "UNTEXTED", 0, alpha, 8, P::Separateur, true},
        {"ExecVarEditNum", [&] { k.ExecVarEditNum(&cible); }, "", 1, numerique, 12, P::Separateur, true},
        {"Execute sans champ", [&] { k.Execute(nullptr, "X"); }, "", 0, alpha, 255, P::Separateur, true},
        {"ExecuteSimple numerique", [&] { k.ExecuteSimple("12,5", 6, true); }, "12,5", 1, numerique, 6, P::Separateur,
         false},
        {"ExecuteSimple sans limite", [&] { k.ExecuteSimple("abc", 0, false); }, "abc", 0, alpha, 0, P::Separateur,
         false},
    };
    for (const Cas& c : cas) {
        // A mask on the entry line (letters and digits), for the modes that take it away.
        k.Ecran->setInputMask(c.masqueEfface ? QString(30, 'n') : QString());
        k.Ecran->setText("UNTEXTEDEPLUSDEVINGT");
        Vu vu;
        pendant([&](TFormClavier& f) {
            vu = observe(f);
            clic(f.CancelBtn);
        });
        c.lancer();
        EXPECT_EQ(vu.texte, c.texte) << c.nom;
        EXPECT_EQ(vu.page, c.page) << c.nom;
        EXPECT_EQ(vu.largeur, c.largeur) << c.nom;
        EXPECT_EQ(vu.longueurMax, c.longueurMax) << c.nom;
        EXPECT_EQ(vu.maxLength, c.longueurMax ? c.longueurMax : 32767) << c.nom;
        EXPECT_EQ(vu.masque, "") << c.nom;
        EXPECT_EQ(vu.caret, c.texte.size()) << c.nom;
        EXPECT_FALSE(vu.selection) << c.nom;
        EXPECT_EQ(vu.point, c.point) << c.nom;
    }
    // ExecuteSimple leaves a mask the caller gave.
    k.Ecran->setInputMask("9999;_");
    pendant([](TFormClavier& f) { clic(f.OkBtn); });
    k.ExecuteSimple("12", 0, true);
    EXPECT_EQ(k.Ecran->inputMask(), "9999;_");
    k.Ecran->setInputMask("");
}

// On OK, ExecuteSimple returns the typed text and ExecVarEdit writes the target. On Cancel, they
// return the original text and leave "avant" in place. Execute with no source returns true or
// false accordingly.
TEST_F(ClavierTest, ResultsOnOkAndOnCancel)
{
    QLineEdit cible;
    for (const bool ok : {true, false}) {
        cible.setText("avant");
        auto fermer = [ok](TFormClavier& f) {
            clics(f, {12});
            clic(ok ? static_cast<QWidget*>(f.OkBtn) : f.CancelBtn);
        };
        pendant(fermer);
        EXPECT_EQ(k.ExecuteSimple("v", 0, false), ok ? "vZ" : "v");
        pendant(fermer);
        EXPECT_EQ(k.ExecVarEdit(&cible), ok);
        EXPECT_EQ(cible.text(), ok ? "Z" : "avant");
        pendant(fermer);
        EXPECT_EQ(k.Execute(nullptr, QString()), ok);
    }
}

TEST_F(ClavierTest, PicturesOfBothPages)
{
    k.ClavierAlphaNum();
    k.Ecran->setText("FR 1234 consigne");
    // The window is shown and exposed before grab, so both pictures are of the painted window;
    // settle lets each text change draw first.
    k.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&k));
    test::settle();
    EXPECT_TRUE(k.grab().save(test::screensDir() + "/clavier_alpha.png"));
    k.ClavierNumerique();
    k.Ecran->setText("12,5");
    test::settle();
    EXPECT_TRUE(k.grab().save(test::screensDir() + "/clavier_numerique.png"));
    k.hide();
}

}  // namespace
