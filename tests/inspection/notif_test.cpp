// The notifiable lesions form driven as the inspector drives it: touching a pair to add
// it, deleting a row of the grid, leaving by Esc or the close button.
#include "inspection/ISNotif.h"
#include "inspection/TitreModule.h"
#include "platform/db/sql_script.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/panel_grid.h"
#include "tests/inspection/inspection_fixture.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace varen;

namespace {

// 30 and 80 characters: the widest labels the host's tables hold.
const QString kOrganeLong = QStringLiteral("Œsophage, et cæcum à l'épreuve");
const QString kLesionLongue =
    QStringLiteral("Kystes hydatiques très étendus, dégénérés, calcifiés ou suppurés à l'intérieur ç");

class NotifTest : public test::InspectionTest {
protected:
    void SetUp() override
    {
        test::InspectionTest::SetUp();
        // VAREN_REQUIRE_DATABASE may have skipped the test. Returning avoids running the asserts
        // and the SQL without a database.
        if (IsSkipped())
            return;
        // QString::size counts UTF-16 units; every character here is a single unit.
        ASSERT_EQ(kOrganeLong.size(), 30);
        ASSERT_EQ(kLesionLongue.size(), 80);
        // One pair per family, each made inactive in its own way, and pairs outside the
        // families (no family, a family in lower case, another family).
        executer(
            "UPDATE LESION SET LESI_OF = 'DOUVE' WHERE LESICODE = 'DOU';"
            "INSERT INTO ORGANE (ORGACODE, ORGALIBE, ACTIF) VALUES ('PEAU', 'Peau', 'N');"
            "INSERT INTO ORGANE (ORGACODE, ORGALIBE) VALUES ('OESO', '"
            + QString(kOrganeLong).replace("'", "''")
            + "');"
              "INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF) VALUES ('PDO', 'Petite douve', 'PDOUVE');"
              "INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF) VALUES ('GDO', 'Grande douve', 'GDOUVE');"
              "INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF, ACTIF) VALUES ('VAR', 'Varon', 'VARON', 'N');"
              "INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF) VALUES ('LNG', '"
            + QString(kLesionLongue).replace("'", "''")
            + "', 'AUTRE');"
              "INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF) VALUES ('MIN', 'Douve minuscule', 'douve');"
              "INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF) VALUES ('TUB', 'Tuberculose', 'TUBER');"
              "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'ABC');"
              "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'DOU');"
              "INSERT INTO LESI_ORG (ORGANE, LESION, CONSIGNE) VALUES ('FOIE', 'PDO', 'O');"
              "INSERT INTO LESI_ORG (ORGANE, LESION, ACTIF) VALUES ('FOIE', 'GDO', 'N');"
              "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('PEAU', 'VAR');"
              "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('OESO', 'LNG');"
              "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'MIN');"
              "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('POUM', 'TUB');");
    }

    // Runs one multi-statement script through a connection of its own and commits it. Declaring
    // this overload hides the base class's executer taking a QStringList inside this fixture.
    void executer(const QString& script)
    {
        auto base = t->connectAgain();
        db::Transaction tr(base.get());
        db::SqlScript s(base.get(), &tr);
        s.setScript(script);
        s.execute();
        tr.commit();
    }

    // Shows the form modally, runs the test's steps inside it, then leaves it by Esc.
    void avecFormulaire(const std::function<void(insp::TFISNotif*)>& etapes)
    {
        // Uses the call opened by ouvrir, which must be called first.
        insp::TFISNotif f(*appel);
        // The steps run once the dialog is shown modally. Esc then ends exec, which the test
        // expects to return Rejected.
        test::whenModalShown<insp::TFISNotif>([&](insp::TFISNotif* g) {
            etapes(g);
            QTest::keyClick(g, Qt::Key_Escape);
        });
        EXPECT_EQ(f.exec(), QDialog::Rejected);
    }

    // Only enabled panels count; unfilled ones are left out.
    static QStringList panneaux(insp::TFISNotif* f)
    {
        QStringList r;
        for (int i = 0; i < f->grilleNotif->panelCount(); ++i)
            if (f->grilleNotif->panel(i)->isEnabled())
                r << f->grilleNotif->panel(i)->text();
        return r;
    }
    static widgets::TouchPanel* panneau(insp::TFISNotif* f, const QString& libelle)
    {
        // An absent label fails the expectation, and the click then falls back to panel 0.
        const int i = panneaux(f).indexOf(libelle);
        EXPECT_GE(i, 0) << libelle.toStdString();
        return f->grilleNotif->panel(std::max(i, 0));
    }
    static void toucher(insp::TFISNotif* f, const QString& libelle)
    {
        QTest::mouseClick(panneau(f, libelle), Qt::LeftButton);
    }
    // Makes the pair current without adding it (a touch on another pair only picks).
    static void choisir(insp::TFISNotif* f, const QString& libelle)
    {
        // Touching a pair that is already selected would add it, so the touch is made only when
        // the pair is not selected yet.
        if (!panneau(f, libelle)->isSelected())
            toucher(f, libelle);
        EXPECT_TRUE(panneau(f, libelle)->isSelected());
    }

    QStringList lesions()
    {
        return lignes(
            "SELECT CARLE_N_ORDRE, ANIM_NO_IDENT, ORGA_CODE, LESI_CODE, OPER_CODE, POSTE_NUMERO FROM CARCASSE_LESIONS "
            "ORDER BY CARLE_N_ORDRE");
    }
    // Another animal on the same carcass.
    void ajouteAutreAnimal(const char* organe, const char* lesion, int numero)
    {
        // Inserted directly, so OPER_CODE and POSTE_NUMERO stay NULL. The first arg call fills %1
        // and %2, the second fills %3.
        executer(QStringLiteral("INSERT INTO CARCASSE_LESIONS (ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE, ANIM_PAYS, "
                                "ANIM_NO_IDENT, ORGA_CODE, LESI_CODE, CARLE_N_ORDRE) VALUES ('B', 345, '2026-12-11', "
                                "'FR', 'FR0000000002', '%1', '%2', %3)")
                     .arg(QLatin1String(organe), QLatin1String(lesion))
                     .arg(numero));
    }
};

TEST_F(NotifTest, OffersThePairsOfTheFiveFamiliesActiveOrNot)
{
    ouvrir();
    avecFormulaire([](insp::TFISNotif* f) {
        EXPECT_EQ(f->objectName(), "FISNotif");
        // The title is this form's own text followed by the module title.
        EXPECT_EQ(f->windowTitle(), "Lesions à Notifier --- " + insp::TitreModule());
        EXPECT_EQ(f->size(), QSize(807, 740));  // five rows of the grid under the eight panels
        EXPECT_EQ(f->grilleNotif->gridColumns(), 1);
        // Eight panels, one per row, in a single column.
        EXPECT_EQ(f->grilleNotif->gridRows(), 8);
        EXPECT_EQ(f->grilleNotif->panel(0)->size(), QSize(790, 47));
        // Five families are expected: DOUVE, PDOUVE, GDOUVE, VARON and AUTRE. The pairs of these
        // families are offered even when the pair, organ or lesion is inactive. Abcès (no family),
        // lower-case douve and TUBER are not offered.
        QStringList offerts = panneaux(f);
        offerts.sort();
        // Labels whole, accents kept, trailing blanks of the fixed-length label gone.
        EXPECT_EQ(offerts, QStringList({"Foie Douve", "Foie Grande douve", "Foie Petite douve", "Peau Varon",
                                        kOrganeLong + " " + kLesionLongue}));
        EXPECT_TRUE(f->boutonAjout()->isEnabled());
        // Nothing is recorded yet, so delete is disabled.
        EXPECT_FALSE(f->BD_IAM->isEnabled());
        // The pair picked stands out in red.
        const QColor fond = f->grilleNotif->panel(0)->grab().toImage().pixelColor(400, 5);
        EXPECT_TRUE(f->grilleNotif->panel(0)->isSelected());
        EXPECT_GT(fond.red(), fond.green() + 80) << fond.name().toStdString();
    });
}

TEST_F(NotifTest, GridColumnsAndGroup)
{
    ouvrir();
    avecFormulaire([](insp::TFISNotif* f) {
        const QStringList attendus = {"N° IDENTIFICATION", "ORGANE",         "LESION",  "LIBELLE",
                                      "OPERATEUR",         "PAYS NAISSANCE", "N° ORDRE"};
        // Seven columns are expected, in this order.
        QAbstractItemModel* m = f->grilleCarcasse()->model();
        QStringList titres;
        for (int i = 0; i < m->columnCount(); ++i)
            titres << m->headerData(i, Qt::Horizontal).toString();
        EXPECT_EQ(titres, attendus);
        // Rows can be neither edited nor added through the grid.
        EXPECT_TRUE(f->grilleCarcasse()->isReadOnly());
        // Every title whole, every column in view.
        QHeaderView* h = f->grilleCarcasse()->horizontalHeader();
        for (int i = 0; i < h->count(); ++i)
            EXPECT_GT(h->sectionSize(i), h->fontMetrics().horizontalAdvance(attendus.value(i))) << i;
        EXPECT_FALSE(f->grilleCarcasse()->horizontalScrollBar()->isVisible());
        // The grid sits directly inside the group box.
        auto* groupe = qobject_cast<QGroupBox*>(f->grilleCarcasse()->parentWidget());
        ASSERT_TRUE(groupe);
        EXPECT_EQ(groupe->title(), "Lésions");
        // Picker at the top, buttons in the middle, the group at the bottom.
        EXPECT_LT(f->grilleNotif->geometry().bottom(), f->boutonAjout()->geometry().top());
        EXPECT_LT(f->boutonAjout()->geometry().bottom(), groupe->geometry().top());
        EXPECT_LE(groupe->geometry().bottom(), f->height());
        EXPECT_EQ(f->BD_IAM->toolTip(), "Supprimer");
        EXPECT_EQ(f->BD_IAM->size(), QSize(60, 60));
    });
}

// Touching a panel picks the pair; touching it again adds it. A pair the animal already
// has, whichever form recorded it, is refused; the same pair on another animal is not.
// Numbers follow every lesion of the carcass; a consigning pair consigns nothing here.
TEST_F(NotifTest, TouchingTheCurrentPairAddsItOnce)
{
    // Another animal already holds Foie - Petite douve as number 4.
    ajouteAutreAnimal("FOIE", "PDO", 4);
    ouvrir();
    // Added through the data module, it takes number 5, the next after the carcass's 4, with no
    // operator or post.
    ajouteLesion("FOIE", "DOU");
    // Committed so the dialog and the test's own connection both see it.
    tr().commitRetaining();
    avecFormulaire([this](insp::TFISNotif* f) {
        // Delete is enabled because the carcass already holds a row.
        EXPECT_TRUE(f->BD_IAM->isEnabled());
        choisir(f, "Foie Douve");
        // Douve was recorded through the data module, and it is refused all the same.
        toucher(f, "Foie Douve");
        EXPECT_EQ(session.dialogs->messages(), QStringList({"LESION DEJA ATTRIBUEE !!"}));

        toucher(f, "Foie Petite douve");
        EXPECT_TRUE(panneau(f, "Foie Petite douve")->isSelected());
        // The first touch only selected the pair; nothing was added.
        EXPECT_EQ(lesions().size(), 2);
        toucher(f, "Foie Petite douve");
        // Added as number 6, with operator and post from the context.
        EXPECT_EQ(lesions().last(), "6|FR1234567890|FOIE|PDO|VET1|P01");
        EXPECT_EQ(session.dialogs->messages().size(), 1);
        toucher(f, "Foie Petite douve");
        // A second identical refusal message.
        EXPECT_EQ(session.dialogs->messages(), QStringList(2, "LESION DEJA ATTRIBUEE !!"));

        choisir(f, "Peau Varon");
        QTest::mouseClick(f->boutonAjout(), Qt::LeftButton);
        // The grid lists every lesion of the carcass, the other animal's included: numbers 4 to 7.
        EXPECT_EQ(f->grilleCarcasse()->model()->rowCount(), 4);
        f->grab().save(test::screensDir() + "/notif.png");
    });
    EXPECT_EQ(lesions(), QStringList({"4|FR0000000002|FOIE|PDO|<null>|<null>", "5|FR1234567890|FOIE|DOU|<null>|<null>",
                                      "6|FR1234567890|FOIE|PDO|VET1|P01", "7|FR1234567890|PEAU|VAR|VET1|P01"}));
    // The two rows the dialog added carry a creation date within a day of today.
    EXPECT_EQ(lignes("SELECT COUNT(*) FROM CARCASSE_LESIONS WHERE CARLE_N_ORDRE >= 6 AND CARLE_DATE_CREATION "
                     "BETWEEN CAST('NOW' AS DATE) - 1 AND CAST('NOW' AS DATE) + 1"),
              QStringList({"2"}));
    // Petite douve's pair has CONSIGNE 'O', yet nothing is consigned.
    EXPECT_TRUE(lignes("SELECT * FROM CARCASSE_CONSIGNE").isEmpty());
}

// Any lesion of the carcass, notifiable or not, can be deleted; the rest is renumbered.
TEST_F(NotifTest, DeleteAsksThenRenumbers)
{
    ouvrir();
    ajouteLesion("FOIE", "ABC");
    ajouteLesion("FOIE", "DOU");
    ajouteLesion("PEAU", "VAR");
    tr().commitRetaining();
    avecFormulaire([this](insp::TFISNotif* f) {
        widgets::DataGrid* g = f->grilleCarcasse();
        ASSERT_EQ(g->model()->rowCount(), 3);
        g->setCurrentIndex(g->model()->index(0, 0));
        session.dialogs->answerMessage(platform::MsgResult::No);
        QTest::mouseClick(f->BD_IAM, Qt::LeftButton);
        EXPECT_EQ(lesions().size(), 3);
        session.dialogs->answerMessage(platform::MsgResult::Yes);
        QTest::mouseClick(f->BD_IAM, Qt::LeftButton);
        // Both clicks asked the question, the No answer included.
        ASSERT_EQ(session.dialogs->shown().size(), 2);
        for (const auto& s : session.dialogs->shown()) {
            EXPECT_EQ(s.text, "Voulez vous supprimer la lesion ?");
            EXPECT_EQ(s.buttons, platform::MsgButtons::YesNoDefaultNo);  // the safe answer by default
        }
        // ABC is deleted and the other two move up to numbers 1 and 2.
        EXPECT_EQ(lesions(),
                  QStringList({"1|FR1234567890|FOIE|DOU|<null>|<null>", "2|FR1234567890|PEAU|VAR|<null>|<null>"}));
        EXPECT_TRUE(f->BD_IAM->isEnabled());
        // Each click removes one of the two remaining rows.
        for (int i = 0; i < 2; ++i) {
            session.dialogs->answerMessage(platform::MsgResult::Yes);
            QTest::mouseClick(f->BD_IAM, Qt::LeftButton);
        }
        EXPECT_TRUE(lesions().isEmpty());
        EXPECT_FALSE(f->BD_IAM->isEnabled());
    });
}

TEST_F(NotifTest, ADatabaseErrorWhileAddingIsShownAndTheFormGoesOn)
{
    // A rule of the site's own refuses one lesion.
    test::creerRefus(*t, {.exception = "LESION_REFUSEE",
                          .declencheur = "REFUS_LESION",
                          .table = "CARCASSE_LESIONS",
                          .condition = "NEW.LESI_CODE = 'VAR'",
                          .message = "lesion refusee"});
    ouvrir();
    avecFormulaire([this](insp::TFISNotif* f) {
        choisir(f, "Peau Varon");
        QTest::mouseClick(f->boutonAjout(), Qt::LeftButton);
        ASSERT_EQ(session.dialogs->messages().size(), 1);
        EXPECT_TRUE(session.dialogs->messages().value(0).contains("lesion refusee"))
            << session.dialogs->messages().value(0).toStdString();
        // The refused row left nothing in the grid, and delete stays disabled.
        EXPECT_EQ(f->grilleCarcasse()->model()->rowCount(), 0);
        EXPECT_FALSE(f->BD_IAM->isEnabled());
        EXPECT_TRUE(f->boutonAjout()->isEnabled());

        choisir(f, "Foie Douve");
        QTest::mouseClick(f->boutonAjout(), Qt::LeftButton);
        // No new message: the next pair is accepted normally.
        EXPECT_EQ(session.dialogs->messages().size(), 1);
        EXPECT_EQ(f->grilleCarcasse()->model()->rowCount(), 1);
        EXPECT_TRUE(f->BD_IAM->isEnabled());
    });
    EXPECT_EQ(lesions(), QStringList({"1|FR1234567890|FOIE|DOU|VET1|P01"}));
}

TEST_F(NotifTest, EscOrCloseButtonCancels)
{
    ouvrir();
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "close button");
        // A new dialog for each way of leaving.
        insp::TFISNotif f(*appel);
        test::whenModalShown<insp::TFISNotif>([esc](insp::TFISNotif* g) {
            if (esc)
                QTest::keyClick(g, Qt::Key_Escape);
            else
                QTest::mouseClick(g->boutonFermer(), Qt::LeftButton);
        });
        EXPECT_EQ(f.exec(), QDialog::Rejected);
    }
}

// More pairs than panels: the panels keep their 790 pixels, and the paging buttons stand
// beside the add and close buttons, inside the window.
TEST_F(NotifTest, ManyPairsPageInsideTheWindow)
{
    // Four more pairs bring the count to nine, one more than the eight panels, so a second page
    // holds one pair.
    executer(
        "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('POUM', 'DOU');"
        "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('POUM', 'PDO');"
        "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('POUM', 'GDO');"
        "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('POUM', 'VAR');");
    ouvrir();
    avecFormulaire([](insp::TFISNotif* f) {
        QAbstractButton* suivante = f->grilleNotif->pageDownButton();
        ASSERT_TRUE(suivante->isVisible());
        // The page-down button's rectangle in the dialog's coordinates.
        const QRect r(suivante->mapTo(f, QPoint(0, 0)), suivante->size());
        EXPECT_TRUE(f->rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        const QWidget* p = f->grilleNotif->panel(0);
        EXPECT_EQ(p->width(), 790);
        EXPECT_TRUE(f->rect().contains(QRect(p->mapTo(f, QPoint(0, 0)), p->size())));
        // The button lies below the eight 47-pixel panels, 376 pixels under the first one's top.
        EXPECT_GE(r.top(), p->mapTo(f, QPoint(0, 0)).y() + 8 * 47);
        QTest::mouseClick(suivante, Qt::LeftButton);
        // The second page shows the one pair left.
        EXPECT_EQ(panneaux(f).size(), 1);
        f->grab().save(test::screensDir() + "/notif_pages.png");
    });
}

}  // namespace
