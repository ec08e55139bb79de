// The definition editor's window driven as a user drives it: the combo, title clicks,
// the lock and its password dialog, the expression editor from the ellipsis, the help
// balloon, and the ways out. Pictures of it go to the screens folder.
#include "config_ui/ExpE_Main.h"
#include "config_ui/editor/UExpE_EditDws.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/navigator.h"
#include "tests/config_ui/editeur_fixture.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace varen;
using platform::MsgResult;
using widgets::NavButton;

namespace {

// The window gets a function that returns jour, so a test can change the day while a dialog is
// open.
class EditeurFenetreTest : public test::EditeurTest {
protected:
    void ouvrirFenetre()
    {
        fenetre = std::make_unique<TFExpE_Main>(contexte, *dm, *ed, [this] { return jour; });
        fenetre->show();
        test::settle();
    }
    void TearDown() override
    {
        fenetre.reset();
        test::EditeurTest::TearDown();
    }
    // Settles first, so pending layout and painting appear in the picture.
    void photo(const QString& nom)
    {
        test::settle();
        fenetre->grab().save(test::screensDir() + "/" + nom + ".png");
    }
    bool visible(NavButton b) { return fenetre->navigateur->button(b)->isVisible(); }
    // Clicks 10 px into the column's title, at half its height.
    void cliquerTitre(int colonne)
    {
        QHeaderView* titres = fenetre->JvDBGrid1->horizontalHeader();
        QTest::mouseClick(titres->viewport(), Qt::LeftButton, {},
                          QPoint(titres->sectionViewportPosition(colonne) + 10, titres->height() / 2));
        test::settle();
    }
    // Fetches up to 1000 rows before reading, so rows not yet loaded are not missed. Cell texts
    // are trimmed.
    QStringList colonneAffichee(int colonne)
    {
        widgets::DataSetModel& m = fenetre->JvDBGrid1->dataModel();
        m.fetchUpTo(1000);
        QStringList l;
        for (int r = 0; r < m.rowCount(); ++r)
            l << m.cellText(r, colonne).trimmed();
        return l;
    }
    // Answers the password dialog once it shows.
    void repondreMotDePasse(const QString& texte, std::function<void()> avantEntree = {})
    {
        test::whenModalShown<TFPassword>([texte, avantEntree](TFPassword* d) {
            QTest::keyClicks(d->Password, texte);
            if (avantEntree)
                avantEntree();
            QTest::keyClick(d->Password, Qt::Key_Return);
        });
    }

    // A fixed day, so the expected password of the day is the same on every run.
    QDate jour = QDate(2026, 12, 13);
    std::unique_ptr<TFExpE_Main> fenetre;
};

TEST_F(EditeurFenetreTest, OpensOnDetailReadOnlyThenAnotherDefinitionIsEditable)
{
    ouvrirFenetre();
    EXPECT_EQ(fenetre->windowTitle(), "Choix des champs d'exportation");
    EXPECT_FALSE(fenetre->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(fenetre->SFic->currentText(), "DETAIL");
    EXPECT_TRUE(fenetre->JvDBGrid1->isReadOnly());
    EXPECT_FALSE(visible(NavButton::Insert));
    EXPECT_FALSE(visible(NavButton::Delete));
    EXPECT_TRUE(visible(NavButton::Refresh));
    EXPECT_FALSE(fenetre->panelBtModif->isVisible());
    EXPECT_FALSE(fenetre->btSupprimer->isVisible());
    EXPECT_TRUE(fenetre->btCadenas->isVisible());
    EXPECT_FALSE(fenetre->btInterface->isVisible());
    const auto& colonnes = fenetre->JvDBGrid1->dataModel().columns();
    QStringList titres;
    for (const auto& c : colonnes)
        titres << c.title;
    EXPECT_EQ(titres, QStringList({"Actif", "EXPD_NOMFIC", "ORDRE\nEXPORTATION", "LIBELLE", "EXPD_TABLE", "TABLE",
                                   "CHAMP", "ORDRE\nTRI", "CRITERES\nSELECTION", "FORMAT", "MASQUE", "DEBUT",
                                   "LONGUEUR", "EXPRESSION"}));
    // Columns 1 and 4, EXPD_NOMFIC and EXPD_TABLE, are hidden.
    EXPECT_TRUE(fenetre->JvDBGrid1->isColumnHidden(1));
    EXPECT_TRUE(fenetre->JvDBGrid1->isColumnHidden(4));
    photo("editeur_detail");

    fenetre->SFic->setFocus();
    // Up selects the item before DETAIL, which is expected to be AUTRE. The grid, Insert, Delete
    // and the edit panel become usable.
    QTest::keyClick(fenetre->SFic, Qt::Key_Up);  // DETAIL -> AUTRE
    test::settle();
    EXPECT_EQ(fenetre->logique().SFic(), "AUTRE");
    EXPECT_FALSE(fenetre->JvDBGrid1->isReadOnly());
    EXPECT_TRUE(visible(NavButton::Insert));
    EXPECT_TRUE(visible(NavButton::Delete));
    EXPECT_TRUE(fenetre->panelBtModif->isVisible());
    EXPECT_TRUE(fenetre->btSupprimer->isVisible());
    photo("editeur_autre");
}

// A built-in definition's tables and fields are not chosen again: once its grid becomes
// editable (DETAIL_COM, after a move), TABLE and CHAMP still offer no drop-down.
TEST_F(EditeurFenetreTest, BuiltInDefinitionsOfferNoTableOrFieldDropDown)
{
    ouvrirFenetre();
    widgets::DataSetModel& m = fenetre->JvDBGrid1->dataModel();
    // Columns 5 and 6 are TABLE and CHAMP: only AUTRE, an ordinary definition, offers drop-downs
    // there. Column 9, FORMAT, keeps its list for both.
    for (const char* nom : {"DETAIL_COM", "AUTRE"}) {
        SCOPED_TRACE(nom);
        fenetre->logique().choisir(nom);
        test::settle();
        ed->DSE_ExportDetail.next();  // the line rule makes DETAIL_COM's grid editable
        test::settle();
        const bool ordinaire = QByteArray(nom) == "AUTRE";
        EXPECT_FALSE(fenetre->JvDBGrid1->isReadOnly());
        EXPECT_EQ(m.hasDropDown(m.index(1, 5)), ordinaire);
        EXPECT_EQ(m.hasDropDown(m.index(1, 6)), ordinaire);
        EXPECT_TRUE(m.hasDropDown(m.index(1, 9)));  // the format's pick list stays
    }
}

TEST_F(EditeurFenetreTest, TitleClicksSortDescendingThenAscending)
{
    ouvrirFenetre();
    // The first click sorts LIBELLE descending, the second ascending.
    cliquerTitre(3);
    EXPECT_EQ(colonneAffichee(3), QStringList({"Lib NO_TUERIE", "Lib NO_PESEE", "Lib NO_BON"}));
    cliquerTitre(3);
    EXPECT_EQ(colonneAffichee(3), QStringList({"Lib NO_BON", "Lib NO_PESEE", "Lib NO_TUERIE"}));
}

TEST_F(EditeurFenetreTest, AcceptedPasswordUnlocksForTheWindowsLife)
{
    ouvrirFenetre();
    repondreMotDePasse(TFPassword::motDePasseDuJour(jour));
    QTest::mouseClick(fenetre->btCadenas, Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(fenetre->logique().mdpFormatOk());
    EXPECT_FALSE(fenetre->btCadenas->isVisible());
    EXPECT_TRUE(fenetre->btInterface->isVisible());  // the table is there, empty
    // "+" no longer asks: the prompt comes straight away.
    dialogs->answerPrompt(platform::PromptOutcome::Cancelled);
    QTest::mouseClick(fenetre->btAjouter, Qt::LeftButton);
    EXPECT_TRUE(dialogs->allAnswersUsed());
    EXPECT_FALSE(dialogs->messages().contains("Mot de passe incorrect."));
}

TEST_F(EditeurFenetreTest, InterfaceButtonNeedsTheTable)
{
    // Without EXPORTDETAIL_INTERFACE, btInterface stays hidden even after unlocking.
    exec("DROP TABLE EXPORTDETAIL_INTERFACE");
    tr().commitRetaining();
    ouvrirFenetre();
    repondreMotDePasse(TFPassword::motDePasseDuJour(jour));
    QTest::mouseClick(fenetre->btCadenas, Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(fenetre->logique().mdpFormatOk());
    EXPECT_FALSE(fenetre->btInterface->isVisible());
}

// A dialog opened before midnight and answered after it is checked against the new day.
TEST_F(EditeurFenetreTest, YesterdaysPasswordIsRefused)
{
    ouvrirFenetre();
    const QString hier = TFPassword::motDePasseDuJour(jour);
    // The day moves forward between typing and Return, so the check uses the new day and refuses
    // yesterday's password.
    repondreMotDePasse(hier, [this] { jour = jour.addDays(1); });
    QTest::mouseClick(fenetre->btAjouter, Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(fenetre->logique().mdpFormatOk());
    EXPECT_EQ(dialogs->messages().value(0), "Mot de passe incorrect.");
    EXPECT_TRUE(fenetre->btCadenas->isVisible());
}

TEST_F(EditeurFenetreTest, OnlyItsTwoButtonsCloseIt)
{
    ouvrirFenetre();
    // Neither Escape nor close hides the window.
    QTest::keyClick(fenetre.get(), Qt::Key_Escape);
    fenetre->close();
    test::settle();
    EXPECT_TRUE(fenetre->isVisible());

    // btAnnuler asks for a confirmation: Cancel keeps the window open, Yes closes it as Rejected.
    dialogs->answerMessage(MsgResult::Cancel);
    QTest::mouseClick(fenetre->btAnnuler, Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(fenetre->isVisible());
    dialogs->answerMessage(MsgResult::Yes);
    QTest::mouseClick(fenetre->btAnnuler, Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(fenetre->isVisible());
    EXPECT_EQ(fenetre->result(), QDialog::Rejected);
}

TEST_F(EditeurFenetreTest, ExpressionFromTheEllipsis)
{
    ouvrirFenetre();
    fenetre->logique().choisir("AUTRE");
    test::settle();
    widgets::DataGrid* grille = fenetre->JvDBGrid1;
    // Column 13 is EXPRESSION. Its ellipsis button, at buttonRect, opens the expression editor.
    const QModelIndex cellule = grille->model()->index(0, 13);
    grille->setCurrentIndex(cellule);
    test::settle();

    // Tests, then Cancel: the line keeps its expression.
    test::whenModalShown<TFUExpE_EditDws>([](TFUExpE_EditDws* d) {
        QTest::mouseClick(d->BtnExemple, Qt::LeftButton);
        QTest::mouseClick(d->BtnTester, Qt::LeftButton);
        QTest::mouseClick(d->BtnAnnuler, Qt::LeftButton);
    });
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, grille->buttonRect(cellule).center());
    test::settle();
    // Cancel after Exemple and Tester leaves the expression empty.
    EXPECT_TRUE(ed->DSE_ExportDetail.fieldByName("EXPD_EXPRESSION").asString().isEmpty());

    test::whenModalShown<TFUExpE_EditDws>([this](TFUExpE_EditDws* d) {
        QTest::mouseClick(d->BtnExemple, Qt::LeftButton);
        d->grab().save(test::screensDir() + "/editeur_expression.png");
        QTest::mouseClick(d->BtnValider, Qt::LeftButton);
    });
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, grille->buttonRect(cellule).center());
    test::settle();
    // Valider writes the sample script into the field and leaves the row in Edit, not posted.
    EXPECT_EQ(ed->DSE_ExportDetail.state(), db::DataSetState::Edit);
    EXPECT_EQ(ed->DSE_ExportDetail.fieldByName("EXPD_EXPRESSION").asString(), TFUExpE_EditDws::scriptExemple());
}

TEST_F(EditeurFenetreTest, HelpBalloon)
{
    ouvrirFenetre();
    QTest::mouseClick(fenetre->btAide, Qt::LeftButton);
    test::settle();
    ASSERT_TRUE(fenetre->bulleAide->isVisible());
    auto* texte = fenetre->bulleAide->findChild<QLabel*>("Aide1");
    ASSERT_NE(texte, nullptr);
    // The balloon's text must have 30 lines and end with the given sentence.
    EXPECT_EQ(texte->text().split('\n').size(), 30);
    EXPECT_TRUE(texte->text().endsWith("une seule ligne par tuerie"));
    fenetre->bulleAide->grab().save(test::screensDir() + "/editeur_aide.png");
}

// Fitting a window designed for 1280 x 1024.
TEST(AdapterEcran, DependsOnlyOnTheSizes)
{
    struct Cas {
        QSize ecran, fenetre;
        bool forcer;
        bool arret;
        QSize taille;
        double echelle;
    } cas[] = {
        {{1280, 1024}, {1240, 860}, false, true, {}, 1.0},
        {{1920, 1080}, {1240, 860}, false, true, {}, 1.0},
        {{1920, 1080}, {1240, 860}, true, false, {1240, 860}, 1080.0 / 1024},
        {{1024, 768}, {1240, 860}, false, false, {992, 645}, 0.75},
        {{1366, 768}, {1240, 860}, false, false, {1240, 645}, 0.75},
        {{800, 600}, {700, 500}, false, false, {700, 500}, 600.0 / 1024},
    };
    // The two screen sizes passed are equal and both flags false. For example, 1366 × 768 gives
    // scale 768/1024 = 0.75, height 860 × 0.75 = 645, and width 1240 kept. At 1280 × 1024, or at
    // 1920 × 1080 unforced, the result has arret set.
    for (const Cas& c : cas) {
        SCOPED_TRACE(QString("%1x%2").arg(c.ecran.width()).arg(c.ecran.height()).toStdString());
        const AjustementEcran a = calculerAjustement(c.ecran, c.ecran, c.fenetre, false, false, c.forcer);
        EXPECT_EQ(a.arret, c.arret);
        if (!c.arret) {
            EXPECT_EQ(a.taille, c.taille);
            EXPECT_DOUBLE_EQ(a.echelle, c.echelle);
        }
        EXPECT_FALSE(a.bornesMaximisee);
    }
    // With the fourth argument true and the fifth false, bornesMaximisee is set with bornes 1296 ×
    // 1000. Setting the fifth to true clears bornesMaximisee.
    const AjustementEcran m = calculerAjustement({1280, 1024}, {1280, 984}, {1240, 860}, true, false, false);
    EXPECT_TRUE(m.bornesMaximisee);
    EXPECT_EQ(m.bornes, QSize(1296, 1000));
    EXPECT_FALSE(calculerAjustement({1280, 1024}, {1280, 984}, {1240, 860}, true, true, false).bornesMaximisee);
}

}  // namespace
