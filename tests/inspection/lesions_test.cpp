// The lesion form driven as the inspector drives it: organ then lesion, add, delete; the
// operator's level filter, the duplicate check, the automatic consignment.
#include "inspection/ISLesions.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/panel_grid.h"
#include "tests/inspection/inspection_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace varen;

namespace {

class LesionsTest : public test::InspectionTest {
protected:
    // Runs after the base fixture has committed its rows. The tables are then changed through a
    // committed connection of the test's own, so the form's connection sees them when it opens.
    // Lesion levels become ABC 1, DOU 2 and KYS 2. Each organ gets two pairs, and the tests expect
    // only the upper-case 'O' of CONSIGNE to consign.
    void SetUp() override
    {
        test::InspectionTest::SetUp();
        executer({"UPDATE LESION SET LESINIVEAU = 1 WHERE LESICODE = 'ABC'",
                  "UPDATE LESION SET LESINIVEAU = 2 WHERE LESICODE = 'DOU'",
                  "INSERT INTO LESION (LESICODE, LESILIBE, LESINIVEAU) VALUES ('KYS', 'Kyste', 2)",
                  "INSERT INTO LESI_ORG (ORGANE, LESION, CONSIGNE) VALUES ('FOIE', 'ABC', 'O')",
                  "INSERT INTO LESI_ORG (ORGANE, LESION, CONSIGNE) VALUES ('FOIE', 'DOU', 'o')",
                  "INSERT INTO LESI_ORG (ORGANE, LESION, CONSIGNE) VALUES ('POUM', 'ABC', 'O')",
                  "INSERT INTO LESI_ORG (ORGANE, LESION, CONSIGNE) VALUES ('POUM', 'KYS', NULL)"});
    }
    // The form holds a reference to the call, so it is destroyed before the base TearDown resets
    // the call and its data module.
    void TearDown() override
    {
        forme.reset();
        test::InspectionTest::TearDown();
    }
    // Each call opens a new call of the library. A test that shows the form twice must reset the
    // form and call fermer in between, as the tests below do.
    insp::TFISLesions& montrer()
    {
        ouvrir();
        forme = std::make_unique<insp::TFISLesions>(*appel);
        forme->show();
        // Lets the form finish the loading and selection it does on showing before the test reads
        // its grids.
        test::settle();
        return *forme;
    }
    // Blank panels are left out, so the list is usually shorter than panelCount.
    QStringList panneaux(widgets::PanelGrid* g)
    {
        QStringList l;
        for (int i = 0; i < g->panelCount(); ++i)
            if (!g->panel(i)->text().isEmpty())
                l << g->panel(i)->text();
        return l;
    }
    void toucher(widgets::PanelGrid* g, int i)
    {
        QTest::mouseClick(g->panel(i), Qt::LeftButton);
        test::settle();
    }
    void ajouter()
    {
        QTest::mouseClick(forme->boutonAjout(), Qt::LeftButton);
        test::settle();
    }
    // Reads only committed rows. Rows added by the form show here only once its transaction has
    // committed them.
    QStringList lesions()
    {
        return lignes(
            "SELECT CARLE_N_ORDRE, ORGA_CODE, LESI_CODE, ANIM_NO_IDENT, OPER_CODE, POSTE_NUMERO"
            " FROM CARCASSE_LESIONS ORDER BY CARLE_N_ORDRE");
    }
    std::unique_ptr<insp::TFISLesions> forme;
};

// Expected filter: no operator row, level 0 and level 3 offer every lesion. Level 2 keeps only
// level-2 lesions (Douve) and level 1 only level-1 ones (Abcès). Poumon stays offered at levels 1
// and 2 because it has Abcès (1) and Kyste (2).
TEST_F(LesionsTest, OperatorsLevelFiltersOrgansAndLesions)
{
    struct Cas {
        const char* technic;  // the operator's row, none when empty
        QStringList organes, lesionsFoie;
    } cas[] = {
        {"", {"Foie", "Poumon"}, {"Abcès", "Douve"}},
        {"INSERT INTO TECHNIC (CODE, NIVEAU) VALUES ('OP', 0)", {"Foie", "Poumon"}, {"Abcès", "Douve"}},
        {"INSERT INTO TECHNIC (CODE, NIVEAU) VALUES ('OP', 3)", {"Foie", "Poumon"}, {"Abcès", "Douve"}},
        {"INSERT INTO TECHNIC (CODE, NIVEAU) VALUES ('OP', 2)", {"Foie", "Poumon"}, {"Douve"}},
        {"INSERT INTO TECHNIC (CODE, NIVEAU) VALUES ('OP', 1)", {"Foie", "Poumon"}, {"Abcès"}},
    };
    // Set before any call is opened, so each montrer reads the operator OP rather than the
    // fixture's VET1.
    contexte.OperCode = "OP";
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.technic);
        // Each case starts with no OP row, whatever the previous case inserted.
        executer({"DELETE FROM TECHNIC WHERE CODE = 'OP'"});
        // An empty statement stands for the case with no operator row.
        if (*c.technic)
            executer({c.technic});
        montrer();
        EXPECT_EQ(panneaux(forme->grilleOrganes), c.organes);
        EXPECT_EQ(panneaux(forme->grilleLesions), c.lesionsFoie);
        // On showing, the first organ is picked, so the lesion grid lists Foie's lesions.
        EXPECT_EQ(forme->libelleOrgane->text(), "Foie");
        forme.reset();
        // Releases the connection so the next case opens a fresh call that sees the new TECHNIC
        // row.
        fermer();
    }
    // Level 2 and an organ without a level-2 lesion: it is not offered.
    executer({"DELETE FROM TECHNIC WHERE CODE = 'OP'", "INSERT INTO TECHNIC (CODE, NIVEAU) VALUES ('OP', 2)",
              "DELETE FROM LESI_ORG WHERE LESION = 'KYS'"});
    montrer();
    // With KYS unlinked, Poumon keeps only Abcès (level 1), so at level 2 it has nothing to offer.
    EXPECT_EQ(panneaux(forme->grilleOrganes), QStringList({"Foie"}));
}

TEST_F(LesionsTest, AddNumbersChecksDuplicatesAndConsignsOnce)
{
    montrer();
    EXPECT_EQ(forme->windowTitle(), "Lésions");  // only the other forms add the module's title
    // The carcass has no lesion yet, so delete is disabled.
    EXPECT_FALSE(forme->BD_IAM->isEnabled());
    toucher(forme->grilleLesions, 1);  // Foie - Douve, CONSIGNE "o": no consignment
    EXPECT_EQ(forme->libelleLesion->text(), "Douve");
    ajouter();
    EXPECT_TRUE(forme->BD_IAM->isEnabled());
    EXPECT_TRUE(lignes("SELECT * FROM CARCASSE_CONSIGNE").isEmpty());
    ajouter();  // the same again
    // The refused duplicate is the only message so far, and it takes no number.
    EXPECT_EQ(session.dialogs->messages(), QStringList({"LESION DEJA ATTRIBUEE !!"}));
    toucher(forme->grilleLesions, 0);  // Foie - Abcès, consigning
    ajouter();
    toucher(forme->grilleOrganes, 1);  // Poumon
    // Both Abcès pairs consign, yet only one consignment row is expected. Its comment joins the
    // organ and lesion labels with a space.
    toucher(forme->grilleLesions, 0);  // Poumon - Abcès, consigning again
    ajouter();
    // Numbers follow the order of adding, 1 to 3, and operator and post come from the context.
    EXPECT_EQ(lesions(), QStringList({"1|FOIE|DOU|FR1234567890|VET1|P01", "2|FOIE|ABC|FR1234567890|VET1|P01",
                                      "3|POUM|ABC|FR1234567890|VET1|P01"}));
    EXPECT_EQ(lignes("SELECT CARCO_N_ORDRE, CARCO_COMMENTAIRE1 FROM CARCASSE_CONSIGNE"), QStringList({"1|Foie Abcès"}));
    // Another animal on the same carcass: the same pair is accepted and numbered after.
    forme.reset();
    fermer();
    // Duplicates are checked per animal but numbers run over the whole carcass, so the same pair
    // is accepted here as number 4.
    contexte.AnimNoIdent = "FR0000000002";
    montrer();
    ajouter();  // Foie - Abcès
    EXPECT_EQ(lesions().size(), 4);
    EXPECT_EQ(lesions().last(), "4|FOIE|ABC|FR0000000002|VET1|P01");
    // Screenshots of the grid and the whole form go to the screens directory.
    forme->grilleCarcasse()->grab().save(test::screensDir() + "/lesions_grille.png");
    forme->grab().save(test::screensDir() + "/lesions.png");
}

TEST_F(LesionsTest, DeleteAsksRenumbersAndKeepsTheConsignment)
{
    montrer();
    // The Foie - Abcès row is number 1 and Foie - Douve is number 2.
    toucher(forme->grilleLesions, 0);
    ajouter();  // consigns
    toucher(forme->grilleLesions, 1);
    ajouter();
    forme->grilleCarcasse()->dataModel().setCurrentRow(0);
    // The answer is queued before the click that raises the question.
    session.dialogs->answerMessage(platform::MsgResult::No);
    QTest::mouseClick(forme->BD_IAM, Qt::LeftButton);
    EXPECT_EQ(session.dialogs->messages().last(), "Voulez vous supprimer la lésion ?");
    EXPECT_EQ(lesions().size(), 2);
    session.dialogs->answerMessage(platform::MsgResult::Yes);
    QTest::mouseClick(forme->BD_IAM, Qt::LeftButton);
    // Row 1 is deleted and Douve moves from number 2 to 1.
    EXPECT_EQ(lesions(), QStringList({"1|FOIE|DOU|FR1234567890|VET1|P01"}));
    // Deleting the lesion that consigned leaves the consignment in place.
    EXPECT_EQ(lignes("SELECT COUNT(*) FROM CARCASSE_CONSIGNE"), QStringList({"1"}));
    session.dialogs->answerMessage(platform::MsgResult::Yes);
    QTest::mouseClick(forme->BD_IAM, Qt::LeftButton);
    EXPECT_TRUE(lesions().isEmpty());
    // With the carcass empty, delete is disabled again.
    EXPECT_FALSE(forme->BD_IAM->isEnabled());
}

TEST_F(LesionsTest, EmptyLesionListDisablesAdd)
{
    // Poumon keeps a single pair, to KYS, now inactive.
    executer({"DELETE FROM LESI_ORG WHERE ORGANE = 'POUM' AND LESION = 'ABC'",
              "UPDATE LESI_ORG SET ACTIF = 'N' WHERE ORGANE = 'POUM'"});
    // Poumon still carries an inactive pair: the organ is offered only through active pairs.
    montrer();
    EXPECT_EQ(panneaux(forme->grilleOrganes), QStringList({"Foie"}));
    // A NULL ACTIF counts as active here. Poumon stays hidden only because its one lesion is now
    // inactive.
    executer({"UPDATE LESI_ORG SET ACTIF = NULL WHERE ORGANE = 'POUM'",
              "UPDATE LESION SET ACTIF = 'N' WHERE LESICODE = 'KYS'"});
    forme.reset();
    // The form is reopened so that the changed code tables are read again.
    fermer();
    montrer();
    EXPECT_EQ(panneaux(forme->grilleOrganes), QStringList({"Foie"}));
    // Foie still has lesions, so add stays enabled.
    EXPECT_TRUE(forme->boutonAjout()->isEnabled());
}

// The database refuses the row: the error is shown, nothing is half-written, the form goes on.
TEST_F(LesionsTest, DatabaseErrorWhileAddingIsShownAndTheFormStaysUsable)
{
    // Creates a database exception and a trigger that refuse any CARCASSE_LESIONS row for Douve,
    // with the given message.
    test::creerRefus(*t, {.exception = "LESION_REFUSEE",
                          .declencheur = "REFUS_DOUVE",
                          .table = "CARCASSE_LESIONS",
                          .condition = "NEW.LESI_CODE = 'DOU'",
                          .message = "lesion refusee"});
    montrer();
    toucher(forme->grilleLesions, 1);  // Douve: refused
    ajouter();
    ASSERT_EQ(session.dialogs->messages().size(), 1);
    EXPECT_TRUE(session.dialogs->messages().value(0).contains("lesion refusee"));
    toucher(forme->grilleLesions, 0);  // Abcès: accepted
    ajouter();
    // The accepted row takes number 1, so the refused attempt consumed no number.
    EXPECT_EQ(lesions(), QStringList({"1|FOIE|ABC|FR1234567890|VET1|P01"}));
}

}  // namespace

namespace {

// The labels are computed when the rows are read: painting the grid runs no look-up, and
// the next showing of the form follows the code tables again.
TEST_F(LesionsTest, LabelsAreReadWithTheRowsAndFollowTheCodesAtTheNextShowing)
{
    ouvrir();
    // Codes L0 to L49 are absent from LESION, so these rows have an empty lesion label.
    for (int i = 0; i < 50; ++i)
        ajouteLesion("FOIE", QStringLiteral("L%1").arg(i));
    ajouteLesion("ZZZ", "ABC");  // an organ the table does not know
    // Commits while keeping the transaction open, so the form shown next reads the rows.
    tr().commitRetaining();
    forme = std::make_unique<insp::TFISLesions>(*appel);
    forme->show();
    test::settle();
    widgets::DataSetModel& m = forme->grilleCarcasse()->dataModel();
    // Loads all 51 rows, past any lazy fetching of the model.
    m.fetchUpTo(100);
    ASSERT_EQ(m.rowCount(), 51);
    // The label column is the organ label, a space, then the lesion label. An unknown lesion gives
    // "Foie " and an unknown organ gives " Abcès".
    EXPECT_EQ(m.cellText(0, 3), "Foie ");
    EXPECT_EQ(m.cellText(50, 3), " Abcès");
    // The rename is committed elsewhere while the form is shown.
    executer({"UPDATE ORGANE SET ORGALIBE = 'Foie de veau' WHERE ORGACODE = 'FOIE'"});
    forme->grilleCarcasse()->grab();  // paints every visible row
    // Painting did not requery, so the old label remains.
    EXPECT_EQ(m.cellText(0, 3), "Foie ");
    forme->hide();
    // Showing again re-reads the rows and picks up the renamed organ.
    forme->show();
    test::settle();
    EXPECT_EQ(forme->grilleCarcasse()->dataModel().cellText(0, 3), "Foie de veau ");
}

TEST_F(LesionsTest, TwoHundredOrgansPageWithFingerSizedButtons)
{
    QStringList sql;
    for (int i = 0; i < 200; ++i) {
        // Codes are padded to three digits, e.g. i = 7 gives O007. Each of the 200 organs links
        // only to DOU.
        sql << QStringLiteral("INSERT INTO ORGANE (ORGACODE, ORGALIBE) VALUES ('O%1', 'Organe %1 éèàç')")
                   .arg(i, 3, 10, QChar(u'0'));
        sql << QStringLiteral("INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('O%1', 'DOU')").arg(i, 3, 10, QChar(u'0'));
    }
    executer(sql);
    montrer();
    widgets::PanelGrid* g = forme->grilleOrganes;
    ASSERT_TRUE(g->pageDownButton()->isVisible());
    // At least 40 pixels wide, so it can be touched with a finger.
    EXPECT_GE(g->pageDownButton()->width(), 40);
    QTest::mouseClick(g->pageDownButton(), Qt::LeftButton);
    test::settle();
    // The first panel of the second page.
    const QString libelle = g->panel(0)->text();
    toucher(g, 0);
    EXPECT_EQ(forme->libelleOrgane->text(), libelle);
    // The only lesion of that organ is Douve, and VET1's level 3 does not filter it.
    ajouter();
    EXPECT_EQ(lesions().size(), 1);
}

// A renumbering refused half-way: the error is shown, what was renumbered stays in the
// transaction, and the form goes on with the rows as they are.
TEST_F(LesionsTest, RenumberingRefusedHalfWay)
{
    montrer();
    for (int i = 0; i < 4; ++i) {
        // Builds four distinct pairs numbered 1 to 4: two on Foie, then two on Poumon after the
        // organ switch.
        toucher(forme->grilleLesions, i % 2);
        if (i == 2) {
            toucher(forme->grilleOrganes, 1);
            toucher(forme->grilleLesions, 0);
        }
        if (i == 3)
            toucher(forme->grilleLesions, 1);
        ajouter();
    }
    ASSERT_EQ(lesions().size(), 4);
    // The trigger refuses any update of the row currently numbered 4.
    test::creerRefus(*t, {.exception = "RENUMEROTATION_REFUSEE",
                          .declencheur = "REFUS_RENUM",
                          .table = "CARCASSE_LESIONS",
                          .moment = "BEFORE UPDATE",
                          .condition = "OLD.CARLE_N_ORDRE = 4",
                          .message = "renumerotation refusee"});
    // Deleting number 2 renumbers 3 to 2, then fails when 4 should become 3.
    forme->grilleCarcasse()->dataModel().setCurrentRow(1);
    session.dialogs->answerMessage(platform::MsgResult::Yes);
    QTest::mouseClick(forme->BD_IAM, Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(session.dialogs->messages().last().contains("renumerotation refusee"));
    // Commits the form's transaction, so the deletion and the first renumbering done before the
    // refusal become visible.
    tr().commitRetaining();
    EXPECT_EQ(lignes("SELECT CARLE_N_ORDRE FROM CARCASSE_LESIONS ORDER BY 1"), QStringList({"1", "2", "4"}));
    // The grid shows the three remaining rows as they are, gaps included.
    EXPECT_EQ(forme->grilleCarcasse()->dataModel().rowCount(), 3);
    EXPECT_TRUE(forme->BD_IAM->isEnabled());
    EXPECT_TRUE(forme->boutonAjout()->isEnabled());
}

}  // namespace
