// The reasons form driven as the inspector drives it: touching a reason, typing a comment
// on the on-screen keyboard, validating or cancelling.
#include "inspection/Clavier.h"
#include "inspection/ISConsignes.h"
#include "inspection/TitreModule.h"
#include "platform/widgets/panel_grid.h"
#include "platform/widgets/field_edits.h"
#include "tests/inspection/inspection_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace varen;

namespace {

class ConsignesTest : public test::InspectionTest {
protected:
    QStringList consignes()
    {
        return lignes(
            "SELECT CARCO_N_ORDRE, CARCO_MOTIFC, CARCO_COMMENTAIRE1, CARCO_COMMENTAIRE2 FROM CARCASSE_CONSIGNE");
    }
};

TEST_F(ConsignesTest, ReasonTouchedAndCommentTypedOnTheKeyboard)
{
    ouvrir();
    // The handler is registered before ConsigneAnimal opens the form, and it drives the form while
    // the form is modal; it must finish with Valider or the form would stay open.
    test::whenModalShown<insp::TFISConsignes>([](insp::TFISConsignes* f) {
        EXPECT_EQ(f->windowTitle(), "Motifs et Commentaires de Consigne --- " + insp::TitreModule());
        EXPECT_EQ(f->size(), QSize(834, 548));
        EXPECT_TRUE(f->labelDegrade->text().isEmpty());
        // Two active reasons, sorted by label; the inactive one is not offered.
        EXPECT_EQ(f->grilleMotifs->panel(0)->text(), "Abcès multiples");
        EXPECT_EQ(f->grilleMotifs->panel(1)->text(), "Cachexie");
        EXPECT_TRUE(f->grilleMotifs->panel(2)->text().isEmpty());
        EXPECT_EQ(f->grilleMotifs->panel(0)->size(), QSize(407, 47));
        // Before any touch, the band shows the reason "Valider" would record.
        EXPECT_EQ(f->bandeau->text(), "Abcès multiples");
        EXPECT_TRUE(f->grilleMotifs->panel(0)->isSelected());
        QTest::mouseClick(f->grilleMotifs->panel(1), Qt::LeftButton);
        EXPECT_EQ(f->bandeau->text(), "Cachexie");
        // The keyboard handler is registered before SpeedButton1 is clicked, since that click
        // opens the keyboard modally; the text typed on the keyboard ends up in DBEdit1.
        test::whenModalShown<insp::TFormClavier>([](insp::TFormClavier* k) {
            QTest::keyClicks(k->Ecran, "carcasse maigre");
            QTest::mouseClick(k->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(f->DBEdit1->text(), "carcasse maigre");
        QTest::keyClicks(f->DBEdit2, "a revoir");
        // The screenshot is taken before Valider closes the form.
        f->grab().save(test::screensDir() + "/consignes.png");
        QTest::mouseClick(f->Valider, Qt::LeftButton);
    });
    // Mode "C" shows the form, and the call returns true once the consignment is written.
    EXPECT_TRUE(insp::ConsigneAnimal(*appel, "C", QString()));
    tr().commit();
    // The expected row holds order number 1, the code recorded for the chosen reason, the keyboard
    // comment, and the second comment typed into DBEdit2.
    EXPECT_EQ(consignes(), QStringList({"1|M2|carcasse maigre|a revoir"}));
}

TEST_F(ConsignesTest, CancelWritesNothingEvenWithComments)
{
    ouvrir();
    // Both ways out run against one open call, and each still returns true. The table is read only
    // after the single commit, so an empty result shows that neither way wrote a row.
    for (const char* sortie : {"Annuler", "Esc"}) {
        SCOPED_TRACE(sortie);
        test::whenModalShown<insp::TFISConsignes>([sortie](insp::TFISConsignes* f) {
            QTest::keyClicks(f->DBEdit1, "tape pour rien");
            if (QLatin1String(sortie) == QLatin1String("Esc"))
                QTest::keyClick(f, Qt::Key_Escape);
            else
                QTest::mouseClick(f->Annuler, Qt::LeftButton);
        });
        EXPECT_TRUE(insp::ConsigneAnimal(*appel, "C", QString()));
    }
    tr().commit();
    EXPECT_TRUE(consignes().isEmpty());
}

// The automatic comment is the row's label, blanks removed at both ends, 80 characters at most.
TEST_F(ConsignesTest, AutomaticCommentIsTheLabel)
{
    ouvrir();
    // Mode "A" takes the label as the comment: 3 blanks, 80 x's and 3 blanks trim to the 80 x's,
    // and the reason and second comment stay null.
    EXPECT_TRUE(insp::ConsigneAnimal(*appel, "A", "   " + QString(80, u'x') + "   "));
    tr().commit();
    EXPECT_EQ(consignes(), QStringList({"1|<null>|" + QString(80, u'x') + "|<null>"}));
}

TEST(TitreModule, DescriptionThenVersion)
{
    // The title starts with the description and ends with the version, which is closed by two
    // parentheses.
    EXPECT_TRUE(insp::TitreModule().startsWith("Halvane - Inspection post-mortem  V("));
    EXPECT_TRUE(insp::TitreModule().endsWith("))"));
}

}  // namespace
