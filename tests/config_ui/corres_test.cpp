// The value correspondences: the look-up, the duplicate check, "Valider" and cancel, and
// the editor window driven as a user drives it.
#include "config_ui/ExpE_Corres.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/navigator.h"
#include "tests/config_ui/config_fixture.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

using namespace varen;
using namespace varen::test;
using widgets::NavButton;

namespace {

// Every row of every process, ordered by process, rubrique and value so that list comparisons are
// stable.
const QString kToutes = QStringLiteral(
    "SELECT COR_PROCESS, COR_RUBRIQUE, COR_VALEUR_VAREN, COR_VALEUR_DEST FROM CORRESPONDANCE ORDER BY 1, 2, 3");

// Three DETAIL rows, one with a null destination, and one AUTRE row that shares the rubrique
// SEXERUB. They are committed before the window object is built, so a second connection sees them
// too.
class CorresTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // Stops when the base fixture skipped the test for lack of a database, or when its setup
        // already failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("INSERT INTO CORRESPONDANCE VALUES (\"DETAIL\", \"SEXERUB\", \"M\", \"1\")");
        exec("INSERT INTO CORRESPONDANCE VALUES (\"DETAIL\", \"SEXERUB\", \"F\", \"2\")");
        exec("INSERT INTO CORRESPONDANCE VALUES (\"DETAIL\", \"RACE\", \"12\", NULL)");
        exec("INSERT INTO CORRESPONDANCE VALUES (\"AUTRE\", \"SEXERUB\", \"X\", \"9\")");
        tr().commitRetaining();
        corres = std::make_unique<TFExpE_Corres>(contexte);
    }
    void TearDown() override
    {
        // The correspondence object is destroyed before the base fixture's teardown, the reverse
        // of SetUp's order.
        corres.reset();
        ConfigTest::TearDown();
    }

    db::EditDataSet& ds() { return corres->DSE_Correspondance; }
    // Sets the process text and refreshes the grid. The dataset then holds only that process's
    // rows: for example, AUTRE gives one row.
    void ouvrirProcess(const QString& process)
    {
        corres->cbprocessTexte = process;
        corres->actualiserGrille();
    }
    // Puts the dataset on the row (rubrique, valeur) of the open process.
    void aller(const QString& rubrique, const QString& valeur)
    {
        // A linear scan that returns on the first match. With no match, FAIL() records a fatal
        // failure and returns from this helper only, so the caller continues.
        for (ds().first(); !ds().eof(); ds().next())
            if (ds().fieldByName("COR_RUBRIQUE").asString() == rubrique
                && ds().fieldByName("COR_VALEUR_VAREN").asString() == valeur)
                return;
        FAIL() << "no row " << rubrique.toStdString() << "/" << valeur.toStdString();
    }
    // Writes the three editable columns as strings. The dataset must already be in Edit or Insert.
    void saisir(const QString& rubrique, const QString& valeur, const QString& dest)
    {
        ds().fieldByName("COR_RUBRIQUE").setAsString(rubrique);
        ds().fieldByName("COR_VALEUR_VAREN").setAsString(valeur);
        ds().fieldByName("COR_VALEUR_DEST").setAsString(dest);
    }

    std::unique_ptr<TFExpE_Corres> corres;
};

// The look-up matches on process, rubrique and value exactly: any change in case or any added
// space finds nothing. No row and a null destination both give "", never the value asked about.
TEST_F(CorresTest, LookUpIsExactAndEmptyWithoutARow)
{
    struct Cas {
        const char *process, *rubrique, *valeur, *attendu;
    } cas[] = {
        {"DETAIL", "SEXERUB", "M", "1"}, {"DETAIL", "SEXERUB", "F", "2"}, {"AUTRE", "SEXERUB", "X", "9"},
        {"DETAIL", "SEXERUB", "X", ""},  // another process's value
        {"DETAIL", "SEXERUB", "Z", ""},  // no row: empty, not the value given
        {"DETAIL", "RACE", "12", ""},  // a null destination
        {"DETAIL", "SEXERUB", "m", ""},  {"detail", "SEXERUB", "M", ""},  {"DETAIL", "sexerub", "M", ""},
        {"DETAIL", "SEXERUB", "M ", ""}, {"DETAIL ", "SEXERUB", "M", ""}, {"DETAIL", "SEXERUB ", "M", ""},
        {"DETAIL", "SEXERUB", " M", ""},
    };
    // The value is quoted in the failure message so that leading or trailing spaces show.
    for (const Cas& c : cas)
        EXPECT_EQ(corres->getCorrespondance(c.process, c.rubrique, c.valeur), c.attendu)
            << c.process << "/" << c.rubrique << "/'" << c.valeur << "'";
    // A look-up builds no window.
    EXPECT_EQ(corres->fenetre(), nullptr);
}

// Each case modifies or inserts one row and posts it through the navigator. The post is refused
// only when the new key belongs to another row. For example, moving the F row to RACE/12 collides
// with the RACE row, while keeping M's key and changing its destination passes.
TEST_F(CorresTest, APostIsRefusedOnlyOnAnotherRowsKey)
{
    struct Cas {
        const char* nom;
        const char* ligne;  // the VALEUR VAREN of the SEXERUB row modified; null: an insert
        const char *rubrique, *valeur, *dest;
        bool refuse;
    } cas[] = {
        {"insert of an existing key", nullptr, "SEXERUB", "M", "7", true},
        {"insert of a key the database holds as the same", nullptr, "SEXERUB", "M  ", "7", true},
        {"insert of a new key", nullptr, "SEXERUB", "I", "3", false},
        {"insert of another process's key", nullptr, "SEXERUB", "X", "3", false},
        {"destination changed, key kept", "M", "SEXERUB", "M", "H", false},
        {"nothing changed", "M", "SEXERUB", "M", "1", false},
        {"key moved onto another row's", "M", "SEXERUB", "F", "1", true},
        {"key moved onto another row's, other rubrique", "F", "RACE", "12", "2", true},
        {"key moved to a free one", "M", "SEXERUB", "H", "1", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Ownership of the scripted dialogs passes to ScopedDialogs, which installs them for this
        // iteration only. The raw pointer is kept to read the messages they recorded.
        auto* vus = new platform::ScriptedDialogs;
        platform::ScopedDialogs installe{std::unique_ptr<platform::Dialogs>(vus)};
        // Reopened each time because the previous iteration's cancel closed the dataset.
        ouvrirProcess("DETAIL");
        // The navigator posts as the window's does, showing what the dataset refuses.
        widgets::NavigatorLogic navigateur;
        navigateur.setDataSet(&ds());
        if (c.ligne) {
            aller("SEXERUB", c.ligne);
            ds().edit();
        } else {
            // ASSERT inside the loop ends the whole test if the insert can't start.
            ASSERT_TRUE(navigateur.press(NavButton::Insert));
        }
        saisir(c.rubrique, c.valeur, c.dest);
        // The snapshot goes through the call's own connection, so rows posted but not yet
        // committed count too.
        const QStringList avant = lignes(kToutes);
        // press returns true when the post went through, so it must be the opposite of refuse.
        EXPECT_EQ(navigateur.press(NavButton::Post), !c.refuse);
        if (c.refuse) {
            EXPECT_EQ(vus->messages(), QStringList{"Correspondance déjà saisie"});
            // A refused post leaves the dataset where it was, in Edit for a modification and in
            // Insert for an insert, and changes no row.
            EXPECT_EQ(ds().state(), c.ligne ? db::DataSetState::Edit : db::DataSetState::Insert);
            EXPECT_EQ(lignes(kToutes), avant);
        } else {
            EXPECT_EQ(vus->messages(), QStringList{});
            EXPECT_EQ(ds().state(), db::DataSetState::Browse);
            EXPECT_TRUE(lignes(kToutes).contains(QString("DETAIL/%1/%2/%3").arg(c.rubrique, c.valeur, c.dest)))
                << lignes(kToutes).join(" ").toStdString();
        }
        // Cancel rolls the case back, so the next case starts from the four SetUp rows.
        corres->BtnAnnulerClick();
    }
    // Each case was undone by cancel.
    EXPECT_EQ(lignes(kToutes),
              (QStringList{"AUTRE/SEXERUB/X/9", "DETAIL/RACE/12/<null>", "DETAIL/SEXERUB/F/2", "DETAIL/SEXERUB/M/1"}));
}

// An insert takes its COR_PROCESS from the process shown, here AUTRE.
TEST_F(CorresTest, ANewRowBelongsToTheProcessShown)
{
    ouvrirProcess("AUTRE");
    EXPECT_EQ(ds().recordCount(), 1);
    ds().insert();
    EXPECT_EQ(ds().fieldByName("COR_PROCESS").asString(), "AUTRE");
    // The key columns are required.
    for (const char* cle : {"COR_PROCESS", "COR_RUBRIQUE", "COR_VALEUR_VAREN"})
        EXPECT_TRUE(ds().fieldByName(cle).required()) << cle;
    EXPECT_FALSE(ds().fieldByName("COR_VALEUR_DEST").required());
    ds().fieldByName("COR_VALEUR_VAREN").setAsString("Y");
    // Posting without a rubrique throws EDatabaseError and keeps the row in Insert.
    EXPECT_THROW(ds().post(), EDatabaseError);  // no rubrique
    EXPECT_EQ(ds().state(), db::DataSetState::Insert);
}

TEST_F(CorresTest, CancelUndoesEveryInsertValiderKeepsThem)
{
    // Cancel runs first, so the Valider pass starts from a table with no NOUV rows.
    for (bool valider : {false, true}) {
        SCOPED_TRACE(valider ? "Valider" : "cancel");
        ouvrirProcess("DETAIL");
        for (const char* v : {"A", "B", "C"}) {
            ds().insert();
            saisir("NOUV", v, QString(v).toLower());
            ds().post();
        }
        // The last one is still being typed when the button is pressed.
        ds().insert();
        saisir("NOUV", "D", "d");
        EXPECT_EQ(lignes("SELECT COUNT(*) FROM CORRESPONDANCE WHERE COR_RUBRIQUE = \"NOUV\"").at(0), "3");
        if (valider)
            EXPECT_TRUE(corres->BtnValiderClick());
        else
            corres->BtnAnnulerClick();
        // Both buttons close the dataset. Cancel removes all four rows, the pending one included.
        // Valider keeps all four, D too, and the second connection sees them, so they were
        // committed.
        EXPECT_FALSE(ds().active());
        const QStringList attendu =
            valider ? QStringList{"DETAIL/NOUV/A/a", "DETAIL/NOUV/B/b", "DETAIL/NOUV/C/c", "DETAIL/NOUV/D/d"}
                    : QStringList{};
        const QString nouv =
            "SELECT COR_PROCESS, COR_RUBRIQUE, COR_VALEUR_VAREN, COR_VALEUR_DEST FROM CORRESPONDANCE"
            " WHERE COR_RUBRIQUE = \"NOUV\" ORDER BY 3";
        EXPECT_EQ(lignes(nouv), attendu);
        EXPECT_EQ(lignes(nouv, true), attendu);  // committed
    }
}

// Valider with a duplicate pending row returns false, shows the message through the session's
// dialogs and stays in Insert. After the value is corrected to I, Valider commits the row.
TEST_F(CorresTest, ValiderWithARefusedRowKeepsItAndCommitsNothing)
{
    ouvrirProcess("DETAIL");
    ds().insert();
    saisir("SEXERUB", "F", "5");
    EXPECT_FALSE(corres->BtnValiderClick());
    EXPECT_EQ(session.dialogs->messages(), QStringList{"Correspondance déjà saisie"});
    EXPECT_EQ(ds().state(), db::DataSetState::Insert);
    ds().fieldByName("COR_VALEUR_VAREN").setAsString("I");
    EXPECT_TRUE(corres->BtnValiderClick());
    EXPECT_TRUE(lignes(kToutes, true).contains("DETAIL/SEXERUB/I/5"));
}

TEST_F(CorresTest, TheUserEntersRowsAndValidates)
{
    QString captionsVues;
    QStringList erreurs;
    // Runs once configCorrespondance shows its modal dialog. Problems are gathered in erreurs and
    // checked after the dialog has closed.
    whenModalShown<QDialog>([&](QDialog* w) {
        settle();
        auto* grille = enfant<widgets::DataGrid>(w, "grille");
        auto* navigateur = enfant<widgets::DbNavigator>(w, "navigateur");
        if (!grille || !navigateur) {
            // Rejects the dialog when the grid or navigator is missing, so the modal call returns.
            w->reject();
            return;
        }
        captionsVues =
            w->windowTitle() + "|" + enfant<QLabel>(w, "entete")->text() + "|" + enfant<QLabel>(w, "cbprocess")->text();
        // DETAIL has three rows from SetUp; AUTRE's row must not be listed.
        EXPECT_EQ(grille->model()->rowCount(), 3);  // DETAIL's rows only
        QStringList colonnes;
        for (int c = 0; c < grille->model()->columnCount(); ++c) {
            colonnes << grille->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_EQ(grille->columnWidth(c), 200) << c;
        }
        EXPECT_EQ(colonnes, (QStringList{"RUBRIQUE", "VALEUR VAREN", "VALEUR DESTINATION"}));
        QStringList boutons;
        // Collects the object names of the navigator buttons that are not hidden, in the order of
        // kAllNavButtons.
        for (NavButton b : widgets::kAllNavButtons)
            if (!navigateur->button(b)->isHidden())
                boutons << navigateur->button(b)->objectName();
        EXPECT_EQ(boutons.join(' '), "first prior next last insert delete post cancel");

        // Types into a cell of the current row, as with a click and F2.
        auto taper = [&](int colonne, const QString& texte) {
            const QModelIndex cellule = grille->model()->index(grille->dataModel().currentRow(), colonne);
            QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, grille->visualRect(cellule).center());
            QTest::keyClick(grille, Qt::Key_F2);
            auto* editeur = qobject_cast<QLineEdit*>(grille->delegate().openEditor());
            if (!editeur) {
                erreurs << "no editor in column " + QString::number(colonne);
                return;
            }
            QTest::keyClick(editeur, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editeur, texte);
        };
        auto saisirLigne = [&](const QString& rubrique, const QString& valeur, const QString& dest) {
            cliquer(navigateur->button(NavButton::Insert));
            taper(0, rubrique);
            taper(1, valeur);
            taper(2, dest);
            cliquer(navigateur->button(NavButton::Post));
        };
        // M already exists under SEXERUB, so this post must be refused and the row must stay in
        // Insert. Only the value is then retyped as I, which gives the row SEXERUB/I/H.
        saisirLigne("SEXERUB", "M", "H");  // already there
        if (session.dialogs->messages() != QStringList{"Correspondance déjà saisie"})
            erreurs << "duplicate not refused: " + session.dialogs->messages().join(", ");
        if (corres->DSE_Correspondance.state() != db::DataSetState::Insert)
            erreurs << "the refused row left Insert";
        taper(1, "I");  // the user corrects the value
        cliquer(navigateur->button(NavButton::Post));
        saisirLigne("RACE", "34", "L");
        if (corres->DSE_Correspondance.state() != db::DataSetState::Browse)
            erreurs << "a new row was not posted";
        // Pictures for the screens folder, taken before the window closes.
        grille->grab().save(screensDir() + "/correspondances-grille.png");
        w->grab().save(screensDir() + "/correspondances.png");
        // After BtnValider the window is expected hidden with an Accepted result, the dataset
        // closed, and both new rows committed.
        cliquer(enfant(w, "BtnValider"));
    });
    corres->configCorrespondance("DETAIL");
    EXPECT_EQ(erreurs, QStringList{});
    EXPECT_EQ(captionsVues, "Correspondances|Correspondances|DETAIL");
    ASSERT_NE(corres->fenetre(), nullptr);
    EXPECT_FALSE(corres->fenetre()->isVisible());
    EXPECT_EQ(corres->fenetre()->result(), QDialog::Accepted);
    EXPECT_FALSE(corres->DSE_Correspondance.active());
    EXPECT_EQ(lignes(kToutes, true), (QStringList{"AUTRE/SEXERUB/X/9", "DETAIL/RACE/12/<null>", "DETAIL/RACE/34/L",
                                                  "DETAIL/SEXERUB/F/2", "DETAIL/SEXERUB/I/H", "DETAIL/SEXERUB/M/1"}));
}

// Each pass inserts and posts one row, E for Escape and C for close. Escape must undo its row.
// After close, only C is still seen through the call's own connection, and the second connection
// sees no NOUV row.
TEST_F(CorresTest, ClosingTheWindowOtherwiseClosesTheDataSetOnly)
{
    // Escape is the cancel button; the title bar's close undoes nothing (the call's
    // final commit decides).
    for (bool echap : {true, false}) {
        SCOPED_TRACE(echap ? "Escape" : "close");
        whenModalShown<QDialog>([&](QDialog* w) {
            corres->DSE_Correspondance.insert();
            saisir("NOUV", echap ? "E" : "C", "x");
            corres->DSE_Correspondance.post();
            if (echap)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
        });
        corres->configCorrespondance("AUTRE");
        EXPECT_FALSE(corres->fenetre()->isVisible());
        EXPECT_FALSE(corres->DSE_Correspondance.active());
    }
    EXPECT_EQ(lignes("SELECT COR_VALEUR_VAREN FROM CORRESPONDANCE WHERE COR_RUBRIQUE = \"NOUV\""), QStringList{"C"});
    EXPECT_EQ(lignes("SELECT COR_VALEUR_VAREN FROM CORRESPONDANCE WHERE COR_RUBRIQUE = \"NOUV\"", true), QStringList{});
}

}  // namespace
