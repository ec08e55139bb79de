// The expression editor: its sample program, its controls, and the test band run on a
// real database through the definition module.
#include "tests/export/export_fixture.h"
#include "tests/support/qt_events.h"
#include "config_ui/editor/EditeurScript.h"
#include "config_ui/editor/UExpE_EditDws.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <Qsci/qscilexer.h>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>

using namespace varen;
using namespace varen::test;

namespace {

class ExpressionEditorTest : public ExportTest {
protected:
    // Only the application is ensured here; each test opens the database itself, through
    // ouvrirEditeur() or, when the editor needs a parent, through ouvrir() directly.
    void SetUp() override { ensureApplication(); }

    // Opens the database and the editor on it.
    void ouvrirEditeur()
    {
        ouvrir();
        // The editor is built on *dm, the definition module that ouvrir() has just opened, so
        // ouvrir() must come first.
        editeur = std::make_unique<TFUExpE_EditDws>(*dm);
    }
    void clic(QPushButton* b)
    {
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Clears a line edit or the script memo before typing, so the text replaces what was there.
    // Any other widget gets the keys on top of its current content.
    void saisir(QWidget* w, const QString& texte)
    {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        if (auto* m = qobject_cast<EditeurScript*>(w))
            m->clear();
        QTest::keyClicks(w, texte);
    }
    // One test with the given inputs; the editor's two outputs.
    std::pair<QString, QString> tester(const QString& valeur, const QString& script)
    {
        // Fills the initial value, then the script, then presses TESTER. Both outputs are read
        // only after the click has settled.
        saisir(editeur->EditValeurInitiale, valeur);
        saisir(editeur->memoScript, script);
        clic(editeur->BtnTester);
        return {editeur->EditResultat->text(), editeur->EditErreur->text()};
    }
    // Commits, so that the rollback which ends every evaluation keeps it.
    void correspondance(const char* valeur, const char* dest)
    {
        // Writes a correspondence under process DETAIL and rubric SEXERUB, the pair that the
        // sample's only statement looks up.
        exec(QStringLiteral("INSERT INTO CORRESPONDANCE VALUES ('DETAIL', 'SEXERUB', '%1', '%2')")
                 .arg(QString::fromUtf8(valeur), QString::fromUtf8(dest)));
        // commitRetaining leaves the transaction open, so the helper can be called again and the
        // tests' later queries still run in it.
        tr().commitRetaining();
    }

    std::unique_ptr<TFUExpE_EditDws> editeur;
};

QStringList lignesExemple()
{
    return TFUExpE_EditDws::scriptExemple().split(QLatin1Char('\n'));
}

}  // namespace

TEST(ExpressionEditorSample, FiftySixLinesOfWhichOnlyTheSeventhIsAStatement)
{
    const QStringList l = lignesExemple();
    ASSERT_EQ(l.size(), 56);
    // Index 6 is the seventh line, the only one that is neither blank nor a comment.
    EXPECT_EQ(l[6], "   resultat := correspondance('DETAIL','SEXERUB',valeurinit);");
    for (int i = 0; i < l.size(); ++i) {
        const QString t = l[i].trimmed();
        if (i != 6) {
            // The failure message gives i + 1, the 1-based line number a reader sees in the
            // script.
            EXPECT_TRUE(t.isEmpty() || t.startsWith("//")) << "line " << i + 1 << ": " << l[i].toStdString();
        }
    }
    // A few lines as they read, accents and trailing blanks included.
    EXPECT_EQ(l[1], "// var  i : integer;");
    EXPECT_EQ(l[23], "   // stringReplace('/VBF','/',',') // Remplace un caractére d'un chaine par un autre");
    EXPECT_EQ(l[28], "   // ibt := Tquery.create('select * from PESEE');  // Creation requête SQL");
    EXPECT_EQ(l[50], "   // resultat := correspondance('DETAIL','SEXERUB',ibt.getStringByName('SEXE'));\t");
    EXPECT_EQ(l[55], "//end;");
    for (int i : {0, 5, 51}) {
        EXPECT_FALSE(l[i].isEmpty()) << "line " << i + 1;
        EXPECT_TRUE(l[i].trimmed().isEmpty()) << "line " << i + 1;
    }
    // These lines must be truly empty, unlike the blank ones checked just above.
    for (int i : {7, 16, 26, 39, 49, 54})
        EXPECT_EQ(l[i], "") << "line " << i + 1;
}

TEST_F(ExpressionEditorTest, ItsControls)
{
    ouvrirEditeur();
    TFUExpE_EditDws& e = *editeur;
    EXPECT_EQ(e.windowTitle(), "Modification Expression");
    QStringList libelles;
    // The comparison below depends on the order findChildren returns, not only on which labels
    // exist.
    for (auto* l : e.findChildren<QLabel*>())
        libelles << l->text();
    EXPECT_EQ(libelles, QStringList({"Valeur initiale", "Bon", "Tuerie", "Pesee", "Résultat", "Erreur"}));
    EXPECT_EQ(e.EditValeurInitiale->text(), "");
    // Bon and Tuerie start at "0"; Pesee and the initial value start empty.
    EXPECT_EQ(e.EditBon->text(), "0");
    EXPECT_EQ(e.EditTuerie->text(), "0");
    EXPECT_EQ(e.EditPesee->text(), "");
    EXPECT_TRUE(e.EditResultat->isReadOnly());
    EXPECT_TRUE(e.EditErreur->isReadOnly());
    EXPECT_FALSE(e.EditValeurInitiale->isReadOnly());
    EXPECT_EQ(e.BtnTester->text(), "TESTER");
    EXPECT_TRUE(e.BtnTester->font().bold());
    EXPECT_EQ(e.BtnExemple->text(), "Charger Script exemple");
    EXPECT_EQ(e.BtnValider->text(), "Valider");
    EXPECT_TRUE(e.BtnValider->isDefault());
    EXPECT_FALSE(e.BtnAnnuler->isDefault());

    EditeurScript* m = e.memoScript;
    EXPECT_EQ(m->objectName(), "memoScript");
    EXPECT_EQ(m->toPlainText(), "");
    // The memo's tooltip is the whole sample program.
    EXPECT_EQ(m->toolTip(), TFUExpE_EditDws::scriptExemple());
    EXPECT_EQ(m->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The page of the memo it replaces, whatever the highlighting: every style of the
    // language on pale yellow in a proportional font of 15 pixels.
    ASSERT_NE(m->lexer(), nullptr);
    for (int style = 0; style <= 14; ++style) {
        EXPECT_EQ(m->lexer()->paper(style), QColor(255, 255, 225)) << style;
        EXPECT_EQ(QFontInfo(m->lexer()->font(style)).pixelSize(), 15) << style;
        EXPECT_FALSE(QFontInfo(m->lexer()->font(style)).fixedPitch()) << style;
    }
    // Keywords, strings, numbers and comments each in their own colour.
    QSet<QRgb> couleurs;
    for (int style : {9, 10, 7, 4})
        couleurs.insert(m->lexer()->color(style).rgb());
    // Four distinct colours prove the four styles differ; any two sharing a colour would leave the
    // set at three.
    EXPECT_EQ(couleurs.size(), 4);

    // The band's outputs span the width; the script takes the room left.
    e.show();
    settle();
    EXPECT_EQ(e.EditResultat->width(), e.EditErreur->width());
    // The output fields take more than half the dialog's width, and the memo more than half its
    // height.
    EXPECT_GT(e.EditResultat->width(), e.width() / 2);
    EXPECT_GT(m->height(), e.height() / 2);
    e.hide();
}

// What the test hands the evaluation, read from the band, and the placeholders it shows
// meanwhile (pushed to the screen before the evaluation runs).
TEST_F(ExpressionEditorTest, TheTestPassesTheBandsValuesAndShowsBothOutputs)
{
    ouvrirEditeur();
    // The -1 defaults show that the evaluator was never reached if the expectations fail on them.
    struct Appel {
        QString initiale;
        int bon = -1, tuerie = -1;
        QString pesee, script, resultatPendant, erreurPendant;
        int pompages = -1;
    } vu;
    // Replaces the real evaluation, so the test sees exactly what the editor hands over and can
    // choose what comes back.
    contexte.evaluateur = [&](const QString& initiale, int bon, int tuerie, const QString& pesee, const QString& script,
                              QString& erreur) {
        vu = {initiale,
              bon,
              tuerie,
              pesee,
              script,
              editeur->EditResultat->text(),
              editeur->EditErreur->text(),
              session.dialogs->processEventsCalls()};
        // The prefixes tie each output to its input: the result to the initial value, the error to
        // the weighing.
        erreur = QStringLiteral("e:") + pesee;
        return QStringLiteral("r:") + initiale;
    };
    const struct {
        const char* bon;
        const char* tuerie;
        int bonLu, tuerieLu;
    } cas[] = {
        {"12", "7", 12, 7}, {"-5", "0", -5, 0}, {"abc", "", 0, 0}, {"3.5", "2147483648", 0, 0}, {"", "1e3", 0, 0},
    };
    for (const auto& c : cas) {
        const int pompagesAvant = session.dialogs->processEventsCalls();
        saisir(editeur->EditBon, QString::fromUtf8(c.bon));
        saisir(editeur->EditTuerie, QString::fromUtf8(c.tuerie));
        saisir(editeur->EditPesee, "P 01");
        // The same initial value and script each time, so only Bon and Tuerie vary between cases.
        const auto [resultat, erreur] = tester("valeur 1", "Resultat := ValeurInit;");
        EXPECT_EQ(vu.bon, c.bonLu) << c.bon;
        EXPECT_EQ(vu.tuerie, c.tuerieLu) << c.tuerie;
        EXPECT_EQ(vu.initiale, "valeur 1");
        EXPECT_EQ(vu.pesee, "P 01");
        EXPECT_EQ(vu.script, "Resultat := ValeurInit;");
        EXPECT_EQ(vu.resultatPendant, "...");
        EXPECT_EQ(vu.erreurPendant, "...");
        EXPECT_GT(vu.pompages, pompagesAvant);
        EXPECT_EQ(resultat, "r:valeur 1");
        EXPECT_EQ(erreur, "e:P 01");
    }
}

TEST_F(ExpressionEditorTest, AnEmptyExpressionGivesTheInitialValueBack)
{
    ouvrirEditeur();
    // The leading and trailing blanks check that the value comes back untrimmed.
    const auto [resultat, erreur] = tester(" tel quel ", "");
    EXPECT_EQ(resultat, " tel quel ");
    EXPECT_EQ(erreur, "");
}

TEST_F(ExpressionEditorTest, TheSampleLooksTheValueUpInTheCorrespondences)
{
    ouvrirEditeur();
    correspondance("M", "1");
    correspondance("F", "2");
    clic(editeur->BtnExemple);
    const struct {
        const char* valeur;
        const char* attendu;
    } cas[] = {{"M", "1"}, {"F", "2"}, {"X", ""}, {"m", ""}};
    for (const auto& c : cas) {
        saisir(editeur->EditValeurInitiale, QString::fromUtf8(c.valeur));
        clic(editeur->BtnTester);
        EXPECT_EQ(editeur->EditResultat->text(), c.attendu) << c.valeur;
        EXPECT_EQ(editeur->EditErreur->text(), "") << c.valeur;
    }
    // Testing leaves the loaded script untouched in the memo.
    EXPECT_EQ(editeur->memoScript->toPlainText(), TFUExpE_EditDws::scriptExemple());
    editeur->grab().save(screensDir() + "/expression_editor.png");
}

// A failed test shows the initial value, and in "Erreur" the beginning of the message on
// one line, all of it on hover; a run-time error says what failed and where.
TEST_F(ExpressionEditorTest, AFailingExpressionShowsTheInitialValueAndTheError)
{
    ouvrirEditeur();
    struct Cas {
        const char* script;
        const char* debut;
        const char* ou;
    } cas[] = {
        {"Resultat := ;", "Erreur Script : Erreur Syntaxe Script : ", "[line: 1, column: "},
        {"Resultat := 'x'; Resultat := IntToStr(StrToInt('abc'));", "Erreur Script : Erreur Execution Script",
         "'abc' is not a valid integer value [line: 1, column: "},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.script);
        const auto [resultat, erreur] = tester("avant", QString::fromUtf8(c.script));
        QString attendue;
        // Runs the same evaluation directly on the module. Its full message, with its whitespace
        // collapsed, must be how the field's text begins.
        EXPECT_EQ(dm->traitementDws("avant", 0, 0, "", QString::fromUtf8(c.script), attendue), "avant");
        EXPECT_EQ(resultat, "avant");
        EXPECT_TRUE(erreur.startsWith(c.debut)) << erreur.toStdString();
        EXPECT_TRUE(erreur.startsWith(attendue.simplified())) << erreur.toStdString();
        EXPECT_TRUE(erreur.contains(c.ou)) << erreur.toStdString();
        // The field holds the message on a single line.
        EXPECT_FALSE(erreur.contains('\n'));
        // Shown from its beginning, whole on hover.
        EXPECT_EQ(editeur->EditErreur->cursorPosition(), 0);
        // The tooltip holds the whole message; simplified() lets it compare with the one-line
        // field text.
        EXPECT_EQ(editeur->EditErreur->toolTip().simplified(), erreur);
    }
}

// A test never undoes what the editor has pending in the transaction (a line typed and
// posted, not yet saved); what the expression itself wrote is undone, as after every
// evaluation, even when it fails.
TEST_F(ExpressionEditorTest, TestingKeepsThePendingWorkAndUndoesTheExpressions)
{
    ouvrirEditeur();
    // Left uncommitted in the shared transaction, standing for the editor's pending work.
    exec("INSERT INTO CORRESPONDANCE VALUES ('EN', 'COURS', 'V', 'D')");  // pending
    // The script writes a row of process SCRIPT through the script's own query.
    const QString ecrit =
        "var q := TQuery.Create('INSERT INTO CORRESPONDANCE VALUES (''SCRIPT'', ''R'', ''V'', ''D'')');"
        "q.execSql; Resultat := 'ok';";
    // Once where the script succeeds, once where it fails after its insert has already run.
    for (const QString& script : {ecrit, ecrit + " Resultat := IntToStr(StrToInt('abc'));"}) {
        SCOPED_TRACE(script.toStdString());
        tester("v", script);
        // Reads through the same transaction, so uncommitted rows are visible. Only "EN" may
        // remain: the pending row kept, the script's row undone.
        db::Query q(&base(), &tr());
        q.setSql("SELECT COR_PROCESS FROM CORRESPONDANCE ORDER BY 1");
        QStringList l;
        for (q.open(); !q.eof(); q.next())
            l << q.field(0).asString();
        EXPECT_EQ(l, QStringList{"EN"});
        // No savepoint is left open after either run.
        EXPECT_EQ(tr().openSavepoints(), 0);
    }
    // The last run failed, so the result field shows the initial value "v".
    EXPECT_EQ(editeur->EditResultat->text(), "v");
}

// The dialog's outcome, as its caller reads it after exec().
TEST_F(ExpressionEditorTest, ValiderKeepsTheSampleCancelRejects)
{
    ouvrirEditeur();
    // Starts from a previous script to show that Exemple replaces it.
    editeur->memoScript->setPlainText("Resultat := 'ancien';");
    // The handler runs from inside exec()'s own loop, once the dialog is shown.
    whenModalShown<TFUExpE_EditDws>([this](TFUExpE_EditDws* e) {
        // The text typed here is lost, because Exemple overwrites the whole memo.
        QTest::keyClicks(e->memoScript, "perdu");
        clic(e->BtnExemple);
        clic(e->BtnValider);
    });
    EXPECT_EQ(editeur->exec(), QDialog::Accepted);
    EXPECT_EQ(editeur->memoScript->toPlainText(), TFUExpE_EditDws::scriptExemple());

    // Three ways to reject: the Annuler button, Escape, and closing the window.
    for (int maniere = 0; maniere < 3; ++maniere) {
        TFUExpE_EditDws autre(*dm);
        autre.memoScript->setPlainText("Resultat := 'ancien';");
        whenModalShown<TFUExpE_EditDws>([this, maniere](TFUExpE_EditDws* e) {
            clic(e->BtnExemple);
            // A test run just before leaving does not change the outcome.
            clic(e->BtnTester);
            if (maniere == 0)
                clic(e->BtnAnnuler);
            else if (maniere == 1)
                QTest::keyClick(e, Qt::Key_Escape);
            else
                e->close();
        });
        EXPECT_EQ(autre.exec(), QDialog::Rejected) << maniere;
    }
}

TEST_F(ExpressionEditorTest, CentredOnTheWindowThatOpensIt)
{
    // Only the database is opened here, because this editor needs the parent created below.
    ouvrir();
    QWidget parent;
    parent.setGeometry(30, 20, 740, 560);
    parent.show();
    settle();
    TFUExpE_EditDws e(*dm, &parent);
    e.show();
    settle();
    // A Manhattan distance of at most 2 pixels between the two centres allows for rounding when
    // halving odd size differences.
    EXPECT_LE((e.frameGeometry().center() - parent.frameGeometry().center()).manhattanLength(), 2);
}

// A database failure during a test reaches the user as a message; the editor stays usable.
TEST_F(ExpressionEditorTest, AnEvaluationThatThrowsIsShownAndTheButtonComesBack)
{
    ouvrirEditeur();
    bool boutonPendant = true;
    // The evaluation throws instead of returning, as a lost connection would.
    contexte.evaluateur = [&](const QString&, int, int, const QString&, const QString&, QString&) -> QString {
        // Records whether TESTER stays clickable while the evaluation runs.
        boutonPendant = editeur->BtnTester->isEnabled();
        throw EDatabaseError(QStringLiteral("connexion perdue"));
    };
    const auto [resultat, erreur] = tester("v", "Resultat := 'x';");
    EXPECT_FALSE(boutonPendant);
    EXPECT_TRUE(editeur->BtnTester->isEnabled());
    // The exception's text reaches the user as one message.
    EXPECT_EQ(session.dialogs->messages(), QStringList{"connexion perdue"});
    // No result arrived, so both fields still show their "..." placeholders.
    EXPECT_EQ(resultat, "...");
    EXPECT_EQ(erreur, "...");
}
