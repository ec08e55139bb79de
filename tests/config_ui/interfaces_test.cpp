// The catalogue of specific export interfaces: whether it can be offered, its window, and
// what its two buttons keep or undo.
#include "config_ui/ExpE_GestionInterfaces.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/navigator.h"
#include "tests/config_ui/config_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace varen;
using namespace varen::test;
using widgets::NavButton;

namespace {

// All four columns sorted by label, compared through lignes() against each expected text.
const QString kToutes = QStringLiteral(
    "SELECT EDI_LIB, EDI_NOMFIC, EDI_COMMENTAIRE, EDI_STANDARD FROM EXPORTDETAIL_INTERFACE ORDER BY EDI_LIB");

class InterfacesTest : public ConfigTest {
protected:
    // The connection module kept in the fixture's context; every window here is built on it.
    TFConnexion_mod& connexion() { return *contexte.FConnexion_mod; }
    void remplir()
    {
        // The rows go in opposite to label order, so the grid's sorting is visible. The comment
        // and status columns include a NULL each.
        exec("INSERT INTO EXPORTDETAIL_INTERFACE VALUES (\"Sigma abattoir\", \"SIGMA\", \"Envoi quotidien\", \"O\")");
        exec("INSERT INTO EXPORTDETAIL_INTERFACE VALUES (\"Interbev\", \"INTERBEV\", NULL, \"N\")");
        exec("INSERT INTO EXPORTDETAIL_INTERFACE VALUES (\"Coop de l'Ouest\", \"DETAIL\", \"Par lot\", NULL)");
        // Committed while keeping the transaction open, so the windows built afterwards read these
        // rows.
        tr().commitRetaining();
    }
    // The texts of one grid column, top to bottom.
    static QStringList colonne(widgets::DataGrid* grille, int c)
    {
        QStringList textes;
        for (int r = 0; r < grille->model()->rowCount(); ++r)
            textes << grille->dataModel().cellText(r, c);
        return textes;
    }
    // Types into a cell of the current row, as with a click and F2.
    static void taper(widgets::DataGrid* grille, int c, const QString& texte)
    {
        // The cell of the grid's current row; callers pick the row beforehand.
        const QModelIndex cellule = grille->model()->index(grille->dataModel().currentRow(), c);
        QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, grille->visualRect(cellule).center());
        QTest::keyClick(grille, Qt::Key_F2);
        // F2 must have opened a line editor. An ASSERT failure here ends only this helper, not the
        // test.
        auto* editeur = qobject_cast<QLineEdit*>(grille->delegate().openEditor());
        ASSERT_NE(editeur, nullptr) << "column " << c;
        // Ctrl+A selects the cell's old text, so the typed text replaces it.
        QTest::keyClick(editeur, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editeur, texte);
    }
};

TEST_F(InterfacesTest, OfferedWhenTheTableExistsEvenEmpty)
{
    // Asked without a window, then through one that is never shown.
    EXPECT_TRUE(TFExpE_GestionInterfaces::gestionInterPossible(connexion()));
    {
        TFExpE_GestionInterfaces fenetre(connexion());
        EXPECT_TRUE(fenetre.gestionInterPossible());
        // Building the window neither shows it nor opens its dataset.
        EXPECT_FALSE(fenetre.isVisible());
        EXPECT_FALSE(fenetre.DS_EXPORTDETAIL_INTERFACE.active());
    }
    // A table of another name does not count.
    exec("DROP TABLE EXPORTDETAIL_INTERFACE");
    exec("CREATE TABLE EXPORTDETAIL_INTERFACE2 (EDI_LIB VARCHAR(50))");
    tr().commitRetaining();
    EXPECT_FALSE(TFExpE_GestionInterfaces::gestionInterPossible(connexion()));
    TFExpE_GestionInterfaces fenetre(connexion());
    EXPECT_FALSE(fenetre.gestionInterPossible());
}

TEST_F(InterfacesTest, TheWindowListsTheRowsByLabel)
{
    remplir();
    TFExpE_GestionInterfaces fenetre(connexion());
    QStringList libelles, codes, entete;
    whenModalShown<TFExpE_GestionInterfaces>([&](TFExpE_GestionInterfaces* w) {
        settle();
        libelles = colonne(w->grille, 0);
        codes = colonne(w->grille, 1);
        // Each header title is marked "(hidden)" when its column is hidden, so one list captures
        // both titles and visibility.
        for (int c = 0; c < w->grille->model()->columnCount(); ++c)
            entete << w->grille->model()->headerData(c, Qt::Horizontal).toString()
                          + (w->grille->isColumnHidden(c) ? "(hidden)" : "");
        EXPECT_EQ(w->grille->columnWidth(0), 210);
        EXPECT_EQ(w->grille->columnWidth(1), 114);
        // The first column is painted yellow; the second has no background of its own.
        EXPECT_EQ(w->grille->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 128));
        EXPECT_FALSE(w->grille->model()->index(0, 1).data(Qt::BackgroundRole).isValid());
        EXPECT_EQ(enfant<QLabel>(w, "entete")->text(), "Gestion interface exportations spécifiques");
        w->grab().save(screensDir() + "/interfaces.png");
        // Annuler ends exec() with Rejected.
        cliquer(w->BtnAnnuler);
    });
    EXPECT_EQ(fenetre.exec(), QDialog::Rejected);
    EXPECT_EQ(fenetre.windowTitle(), "Gestion interface exportations spécifiques");
    EXPECT_EQ(libelles, (QStringList{"Coop de l'Ouest", "Interbev", "Sigma abattoir"}));
    EXPECT_EQ(codes, (QStringList{"DETAIL", "INTERBEV", "SIGMA"}));
    EXPECT_EQ(entete, (QStringList{"Libelle", "Code Exportation", "Commentaire", "Statut(hidden)"}));
    // The dataset is closed once the dialog has ended.
    EXPECT_FALSE(fenetre.DS_EXPORTDETAIL_INTERFACE.active());
}

TEST_F(InterfacesTest, EnregistrerCommitsAnnulerRollsBack)
{
    remplir();
    // Annuler runs first. After it the table must still hold only the three original rows, which
    // the Enregistrer run then starts from.
    for (bool enregistrer : {false, true}) {
        SCOPED_TRACE(enregistrer ? "Enregistrer" : "Annuler");
        TFExpE_GestionInterfaces fenetre(connexion());
        whenModalShown<TFExpE_GestionInterfaces>([&](TFExpE_GestionInterfaces* w) {
            settle();
            // A new row is inserted, given a label and a code, then posted.
            cliquer(w->navigateur->button(NavButton::Insert));
            taper(w->grille, 0, "Nouvelle");
            taper(w->grille, 1, "NOUV");
            cliquer(w->navigateur->button(NavButton::Post));
            // Another row is changed and left being typed when the button is pressed.
            w->grille->dataModel().setCurrentRow(int(colonne(w->grille, 0).indexOf("Sigma abattoir")));
            // This edit stays open in its cell, not posted, when the closing button is pressed.
            taper(w->grille, 2, "Envoi hebdomadaire");
            cliquer(enregistrer ? w->BtnEnregistrer : w->BtnAnnuler);
        });
        EXPECT_EQ(fenetre.exec(), enregistrer ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_FALSE(fenetre.DS_EXPORTDETAIL_INTERFACE.active());
        // Enregistrer keeps both the posted row and the open edit; Annuler keeps neither. Each
        // entry reads label/code/comment/status, with <null> for NULL.
        const QStringList attendu =
            enregistrer ? QStringList{"Coop de l'Ouest/DETAIL/Par lot/<null>", "Interbev/INTERBEV/<null>/N",
                                      "Nouvelle/NOUV/<null>/<null>", "Sigma abattoir/SIGMA/Envoi hebdomadaire/O"}
                        : QStringList{"Coop de l'Ouest/DETAIL/Par lot/<null>", "Interbev/INTERBEV/<null>/N",
                                      "Sigma abattoir/SIGMA/Envoi quotidien/O"};
        EXPECT_EQ(lignes(kToutes), attendu);
        EXPECT_EQ(lignes(kToutes, true), attendu);
    }
    // Neither button shows any message.
    EXPECT_EQ(session.dialogs->messages(), QStringList{});
}

TEST_F(InterfacesTest, BecomingActiveReloadsButKeepsARowBeingTyped)
{
    TFExpE_GestionInterfaces fenetre(connexion());
    fenetre.show();
    settle();
    // The table starts empty, so the first grid is empty.
    EXPECT_EQ(fenetre.grille->model()->rowCount(), 0);
    // Written after the window opened; the grid does not show them yet.
    remplir();  // written meanwhile in the shared transaction
    QEvent active(QEvent::WindowActivate);
    // Activating the window reloads the grid, which then lists the new rows by label.
    QApplication::sendEvent(&fenetre, &active);
    settle();
    EXPECT_EQ(colonne(fenetre.grille, 0), (QStringList{"Coop de l'Ouest", "Interbev", "Sigma abattoir"}));

    // A row is left being inserted, with its label set, before the next activation.
    fenetre.DS_EXPORTDETAIL_INTERFACE.insert();
    fenetre.DS_EXPORTDETAIL_INTERFACE.fieldByName("EDI_LIB").setAsString("En cours");
    QApplication::sendEvent(&fenetre, &active);
    // This activation keeps the row in insert state with its text, instead of reloading over it.
    EXPECT_EQ(fenetre.DS_EXPORTDETAIL_INTERFACE.state(), db::DataSetState::Insert);
    EXPECT_EQ(fenetre.DS_EXPORTDETAIL_INTERFACE.fieldByName("EDI_LIB").asString(), "En cours");
    fenetre.close();
    // Closing the window also closes its dataset.
    EXPECT_FALSE(fenetre.DS_EXPORTDETAIL_INTERFACE.active());
}

}  // namespace
