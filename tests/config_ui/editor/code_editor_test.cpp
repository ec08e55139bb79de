// The expression editor as a code editor: the check while typing (where it marks, what
// "Erreur" says, and that it clears), TESTER's position of a run-time error, completion
// and call tips from the units' declarations, and the list of functions.
#include "tests/export/export_fixture.h"
#include "tests/support/qt_events.h"
#include "config_ui/editor/AideScript.h"
#include "config_ui/editor/EditeurScript.h"
#include "config_ui/editor/UExpE_EditDws.h"
#include "scripting/engine/call.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

using namespace varen;
using namespace varen::test;

namespace {

class CodeEditorTest : public ExportTest {
protected:
    void SetUp() override { ensureApplication(); }
    void ouvrirEditeur()
    {
        ouvrir();
        editeur = std::make_unique<TFUExpE_EditDws>(*dm);
        editeur->memoScript->setDelaiVerification(5);
        editeur->show();
        settle();
    }
    // Types the text as a person would, then lets the pause after typing pass.
    void taper(const QString& texte)
    {
        editeur->memoScript->setFocus();
        const QStringList lignes = texte.split('\n');
        for (int i = 0; i < lignes.size(); ++i) {
            if (i > 0)
                QTest::keyClick(editeur->memoScript, Qt::Key_Return);
            QTest::keyClicks(editeur->memoScript, lignes[i]);
        }
        attendreVerification();
    }
    void attendreVerification()
    {
        QTest::qWait(30);
        settle();
    }
    void clic(QPushButton* b)
    {
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    std::unique_ptr<TFUExpE_EditDws> editeur;
};

}  // namespace

// The first fault, at the engine's line and column: a syntax error, an unknown name, a
// wrong type; nothing for a correct text, the empty one included.
TEST(ScriptCheck, TheFirstFaultAtItsLineAndColumn)
{
    const struct {
        const char* texte;
        bool ok;
        int ligne, colonne;
        const char* dit;
    } cas[] = {
        {"Resultat := ValeurInit;", true, 0, 0, ""},
        {"", true, 0, 0, ""},
        {"Resultat := ;", false, 1, 13, "Syntax Error"},
        {"var i : integer;\nResultat := inconnu;", false, 2, 13, "inconnu"},
        {"Resultat := 'a';\n   Resultat := cadre('x', 'y');", false, 2, 16, "cadre"},
        {"var n : Integer;\nbegin\n  n := 'texte';\nend;", false, 3, 8, "String"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        const DiagnosticScript d = verifierScript(QString::fromUtf8(c.texte));
        EXPECT_EQ(d.ok, c.ok) << d.message.toStdString();
        EXPECT_EQ(d.ligne, c.ligne);
        EXPECT_EQ(d.colonne, c.colonne);
        EXPECT_TRUE(d.message.contains(QString::fromUtf8(c.dit))) << d.message.toStdString();
    }
    // The sample program is correct as it stands.
    EXPECT_TRUE(verifierScript(TFUExpE_EditDws::scriptExemple()).ok);
}

TEST_F(CodeEditorTest, TheCheckMarksTheFaultAsTheUserTypesAndClearsWhenFixed)
{
    ouvrirEditeur();
    EditeurScript* m = editeur->memoScript;
    taper("Resultat := 'a';\nResultat := inconnu;");
    EXPECT_FALSE(m->diagnostic().ok);
    EXPECT_TRUE(m->marqueA(2, 13));
    EXPECT_TRUE(m->marqueA(2, 19));  // the whole name
    EXPECT_FALSE(m->marqueA(2, 12));
    EXPECT_FALSE(m->marqueA(1, 1));
    EXPECT_FALSE(m->marqueA(2, 20));
    EXPECT_TRUE(editeur->EditErreur->text().contains("inconnu")) << editeur->EditErreur->text().toStdString();
    EXPECT_TRUE(editeur->EditErreur->text().contains("[line: 2, column: 13]"));
    EXPECT_EQ(editeur->EditResultat->text(), "");  // nothing ran

    // Fixed: the name replaced by a known one.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(m, Qt::Key_Backspace);
    taper("ValeurInit;");
    EXPECT_TRUE(m->diagnostic().ok) << m->diagnostic().message.toStdString();
    EXPECT_FALSE(m->marqueA(2, 13));
    EXPECT_EQ(editeur->EditErreur->text(), "");

    // A syntax error on the first line, then TESTER's outcome stays over the check's silence.
    m->clear();
    taper("Resultat := ;");
    EXPECT_TRUE(m->marqueA(1, 13));
    EXPECT_TRUE(editeur->EditErreur->text().startsWith("Syntax Error"));
    editeur->grab().save(screensDir() + "/expression_editor_check.png");
}

// TESTER's run-time error says where, marks it and takes the cursor there.
TEST_F(CodeEditorTest, TesterTakesTheCursorToTheRunTimeError)
{
    ouvrirEditeur();
    EditeurScript* m = editeur->memoScript;
    m->setPlainText("Resultat := 'x';\nResultat := 'y';\n  Resultat := IntToStr(StrToInt(ValeurInit));");
    attendreVerification();
    EXPECT_TRUE(m->diagnostic().ok);
    editeur->EditValeurInitiale->setText("abc");
    clic(editeur->BtnTester);
    int ligne = 0, colonne = 0;
    ASSERT_TRUE(positionDansMessage(editeur->EditErreur->toolTip(), ligne, colonne))
        << editeur->EditErreur->toolTip().toStdString();
    EXPECT_EQ(ligne, 3);
    EXPECT_GE(colonne, 15);
    EXPECT_TRUE(m->marqueA(ligne, colonne));
    int l = -1, i = -1;
    m->getCursorPosition(&l, &i);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(i, colonne - 1);
    EXPECT_EQ(editeur->EditResultat->text(), "abc");

    // A compilation error found by TESTER is placed the same way.
    m->setPlainText("Resultat := 'x';\nResultat := ;");
    clic(editeur->BtnTester);
    m->getCursorPosition(&l, &i);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(m->marqueA(2, 13));
}

// The catalogue reads the units: a function, a variable and a class added to a unit are
// offered without anything listed by hand.
TEST(ScriptCatalogue, AFunctionAddedToAUnitIsOffered)
{
    auto unite = std::make_shared<script::Unit>(QStringLiteral("UEssai"));
    unite->addFunction(QStringLiteral("function maFonctionEssai(a: Integer; b: String = 'x'): String"),
                       [](script::Call&) { return script::Value(QStringLiteral("")); });
    unite->addVariable(QStringLiteral("maVariableEssai: Integer"));
    unite->addClass(QStringLiteral("TEssai"))
        .constructor(QStringLiteral("constructor Create"), [](script::Call&) { return nullptr; })
        .method(QStringLiteral("function mesure(n: Integer = 2): Float"),
                [](script::Call&) { return script::Value(0.0); });
    // Hides the standard Now, as a host unit does.
    unite->addFunction(QStringLiteral("function now: Float"), [](script::Call&) { return script::Value(0.0); });
    const CatalogueScript c({unite, script::Unit::system()});

    CatalogueScript::Propositions p = c.completer("Resultat := maF", 15);
    EXPECT_EQ(p.prefixe, "maF");
    EXPECT_EQ(p.debut, 12);
    EXPECT_EQ(p.noms, QStringList{"maFonctionEssai"});
    EXPECT_EQ(c.completer("x := mav", 8).noms, QStringList{"maVariableEssai"});
    EXPECT_EQ(c.signatures("x := maFonctionEssai(", 21),
              QStringList{"function maFonctionEssai(a: Integer; b: String = 'x'): String"});
    // The standard unit comes after, keywords too, one name once.
    EXPECT_TRUE(c.completer("x := IntTo", 10).noms.contains("IntToStr"));
    EXPECT_TRUE(c.completer("x := IncM", 9).noms.contains("IncMonth"));
    EXPECT_TRUE(c.completer("whi", 3).noms.contains("while"));
    const QStringList no = c.completer("x := no", 7).noms;
    EXPECT_EQ(std::count_if(no.begin(), no.end(),
                            [](const QString& n) { return n.compare("now", Qt::CaseInsensitive) == 0; }),
              1);
    EXPECT_EQ(c.signatures("x := now(", 9), QStringList{"function now: Float"});
    // Members after a variable of the class, declared or created.
    for (const char* texte : {"var e : TEssai;\ne.", "var e := TEssai.Create;\ne.", "var a, e: TEssai; e.me"}) {
        const QString t = QString::fromUtf8(texte);
        p = c.completer(t, int(t.size()));
        EXPECT_TRUE(p.membres) << texte;
        EXPECT_TRUE(p.noms.contains("mesure")) << texte;
        EXPECT_FALSE(p.noms.contains("maFonctionEssai")) << texte;
    }
    EXPECT_EQ(c.signatures("var e : TEssai; x := e.mesure(", 30),
              QStringList{"function mesure(n: Integer = 2): Float"});
    // An unknown object has no members to offer.
    EXPECT_TRUE(c.completer("inconnu.", 8).noms.isEmpty());
}

// The host's own units: its functions, variables, and the members of its classes.
TEST(ScriptCatalogue, TheHostsDeclarationsAreOffered)
{
    const CatalogueScript& c = CatalogueScript::hote();
    auto noms = [&](const QString& t) { return c.completer(t, int(t.size())).noms; };
    EXPECT_TRUE(noms("Resultat := cad").contains("cadre"));
    EXPECT_TRUE(noms("Resultat := corr").contains("CORRESPONDANCE"));
    EXPECT_TRUE(noms("Resultat := formatf").contains("formatfloat"));
    EXPECT_TRUE(noms("Resultat := Valeur").contains("ValeurInit"));
    EXPECT_TRUE(noms("Resu").contains("Resultat"));
    EXPECT_TRUE(noms("x := NoB").contains("NoBon"));
    EXPECT_TRUE(noms("var q : TQ").contains("TQuery"));
    const QStringList requete = noms("var ibt : TQuery;\n ibt.");
    for (const char* m : {"setSql", "getSql", "getStringByName", "First", "Next", "eof", "execSql", "sql", "free"})
        EXPECT_TRUE(requete.contains(m)) << m;
    EXPECT_TRUE(noms("ScriptCode.").contains("Add"));
    EXPECT_EQ(c.signatures("Resultat := cadre(", 18),
              QStringList{"function cadre(source, aAjouter: String; nombre: Integer): String"});
    EXPECT_EQ(c.signatures("showmessage(", 12),
              QStringList{"procedure showmessage(laChaine: String; bloquant: Boolean = false)"});
    EXPECT_TRUE(c.signatures("var q := TQuery.Create('x'); q.setParam(", 40).join("").contains("valeurParam"));
}

// Typing in the editor opens the list after "ibt." and the call tip after "cadre(".
TEST_F(CodeEditorTest, TypingOpensTheCompletionListAndTheCallTip)
{
    ouvrirEditeur();
    EditeurScript* m = editeur->memoScript;
    taper("var ibt : TQuery;\nibt.");
    EXPECT_TRUE(m->listeOuverte());
    EXPECT_TRUE(m->listeProposee().contains("getStringByName"));
    QTest::keyClick(m, Qt::Key_Escape);
    m->clear();
    taper("Resultat := cadre(");
    EXPECT_TRUE(m->bulleOuverte());
    EXPECT_EQ(m->bulleAffichee(), "function cadre(source, aAjouter: String; nombre: Integer): String");
    QTest::keyClick(m, Qt::Key_Escape);

    // Two letters offer the names; Enter takes the chosen one.
    m->clear();
    taper("Resultat := Valeu");
    ASSERT_TRUE(m->listeOuverte());
    EXPECT_TRUE(m->listeProposee().contains("ValeurInit"));
    QTest::keyClick(m, Qt::Key_Return);
    settle();
    EXPECT_EQ(m->toPlainText(), "Resultat := ValeurInit");
    // A name typed whole leaves Enter its line break; nothing opens inside a comment.
    m->clear();
    taper("// Valeur\nResultat := NoBon");
    EXPECT_FALSE(m->listeOuverte());
    QTest::keyClick(m, Qt::Key_Return);
    EXPECT_EQ(m->toPlainText(), "// Valeur\nResultat := NoBon\n");
    // Ctrl+Space asks for it anywhere.
    m->clear();
    taper("Resultat := cor");
    QTest::keyClick(m, Qt::Key_Escape);
    QTest::keyClick(m, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(m->listeOuverte());
    EXPECT_TRUE(m->listeProposee().contains("CORRESPONDANCE"));
}

// "Fonctions": every declaration, searchable; a double-click inserts the name.
TEST_F(CodeEditorTest, TheListOfFunctionsIsSearchableAndInserts)
{
    ouvrirEditeur();
    EXPECT_FALSE(editeur->panneauFonctions->isVisible());
    clic(editeur->BtnFonctions);
    ASSERT_TRUE(editeur->panneauFonctions->isVisible());
    QTreeWidget* l = editeur->ListeFonctions;
    EXPECT_EQ(size_t(l->topLevelItemCount()), CatalogueScript::hote().entrees().size());
    QTest::keyClicks(editeur->RechercheFonction, "correspondance");
    QStringList visibles;
    QTreeWidgetItem* cible = nullptr;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = l->topLevelItem(i);
        if (item->isHidden())
            continue;
        visibles << item->text(0);
        if (item->text(0) == "CORRESPONDANCE")
            cible = item;
    }
    EXPECT_EQ(visibles, QStringList{"CORRESPONDANCE"});
    ASSERT_NE(cible, nullptr);
    EXPECT_EQ(cible->text(2), "function CORRESPONDANCE(process, rubrique, valeurVaren: String): String");
    // Methods are listed under their class.
    editeur->RechercheFonction->setText("getStringByName");
    settle();
    int methodes = 0;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        if (!l->topLevelItem(i)->isHidden() && l->topLevelItem(i)->text(0).startsWith("TQuery."))
            ++methodes;
    EXPECT_EQ(methodes, 1);

    editeur->RechercheFonction->setText("correspondance");
    settle();
    editeur->memoScript->setPlainText("Resultat := ");
    editeur->memoScript->setCursorPosition(0, 12);
    l->scrollToItem(cible);
    settle();
    const QRect r = l->visualItemRect(cible);
    ASSERT_TRUE(l->viewport()->rect().contains(r.center())) << r.x() << "," << r.y();
    // A person's double-click: a click, then the second press that makes it double.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
    settle();
    EXPECT_EQ(editeur->memoScript->toPlainText(), "Resultat := CORRESPONDANCE");
    // Hidden again by the same button.
    clic(editeur->BtnFonctions);
    EXPECT_FALSE(editeur->panneauFonctions->isVisible());
}
