// What the definition editor decides, driven without its window: modes of the built-in
// definitions and the current-row rule, sorting by title, the password, and the buttons'
// actions with their questions, messages and effect on the database.
#include "config_ui/ExpE_MainLogique.h"
#include "tests/config_ui/editeur_fixture.h"

#include <QFile>
#include <functional>

using namespace varen;
using platform::MsgResult;
using platform::PromptOutcome;
using widgets::NavButton;

namespace {

// Drives LogiqueEditeur on the host database, where each of the four definitions holds the same
// three lines. Its password question and gestionInterPossible are replaced by stubs that the tests
// control, and no editor window is ever shown.
class EditeurLogiqueTest : public test::EditeurTest {
protected:
    void SetUp() override
    {
        test::EditeurTest::SetUp();
        // Built after the base SetUp, so the four definitions are already committed and the
        // scripted dialogs are installed before the logic exists.
        logique = std::make_unique<LogiqueEditeur>(*dm, *ed, tr());
        // Counts every password question and answers with motDePasseAccepte, so a test can refuse
        // the password and check how often it was asked.
        logique->demanderMotDePasse = [this] {
            ++questionsMotDePasse;
            return motDePasseAccepte;
        };
        logique->gestionInterPossible = [] { return true; };
    }
    void TearDown() override
    {
        // Released before the base TearDown, because that TearDown removes the dialogs scope and
        // the database that the logic was built from.
        logique.reset();
        test::EditeurTest::TearDown();
    }
    // The lines of the displayed definition, which the tests move through and edit directly, as
    // the grid would.
    db::EditDataSet& lignes() { return ed->DSE_ExportDetail; }
    // Collects the trimmed titles from first to eof, then returns to the first line, so later
    // moves such as next() start from a known row.
    QStringList libellesAffiches()
    {
        QStringList l;
        for (lignes().first(); !lignes().eof(); lignes().next())
            l << lignes().fieldByName("EXPD_LIBELLE").asString().trimmed();
        lignes().first();
        return l;
    }

    std::unique_ptr<LogiqueEditeur> logique;
    bool motDePasseAccepte = true;
    int questionsMotDePasse = 0;
};

TEST_F(EditeurLogiqueTest, ModeOfEachDefinitionAtDisplay)
{
    // An editable definition gets all nine navigator buttons. The built-in definitions lose Insert
    // and Delete.
    const auto complet = NavButton::First | NavButton::Prior | NavButton::Next | NavButton::Last | NavButton::Insert
                         | NavButton::Delete | NavButton::Post | NavButton::Cancel | NavButton::Refresh;
    const auto reduit = complet & ~(NavButton::Insert | NavButton::Delete);
    // Among the built-ins, only DETAIL_COM shows the minus button.
    struct Cas {
        const char* nom;
        bool modifiable, moinsVisible;
    } cas[] = {
        {"DETAIL", false, false},
        {"DETAIL_COM", false, true},
        {"MCH_NORM_N", false, false},
        {"AUTRE", true, true},
    };
    // montrer opens on DETAIL, even though noms() lists AUTRE first in sorted order.
    logique->montrer();
    EXPECT_EQ(logique->SFic(), "DETAIL");
    EXPECT_EQ(logique->noms(), QStringList({"AUTRE", "DETAIL", "DETAIL_COM", "MCH_NORM_N"}));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        logique->choisir(c.nom);
        const EtatEditeur& e = logique->etat();
        EXPECT_EQ(e.definitionModifiable, c.modifiable);
        EXPECT_EQ(e.boutonsNavigateur, c.modifiable ? complet : reduit);
        EXPECT_EQ(e.grilleLectureSeule, !c.modifiable);
        EXPECT_EQ(e.boutonMoinsVisible, c.moinsVisible);
        EXPECT_TRUE(e.boutonCadenasVisible);
        EXPECT_FALSE(e.boutonInterfaceVisible);
        // SetUp gave every definition the same fields at positions 1 to 3, so all four display the
        // same titles in position order.
        EXPECT_EQ(libellesAffiches(), QStringList({"Lib NO_BON", "Lib NO_TUERIE", "Lib NO_PESEE"}));
    }
}

// The display sets read-only; the line rule takes over once the current line moves.
TEST_F(EditeurLogiqueTest, CurrentRowRuleAfterAMove)
{
    // DETAIL_COM becomes editable once the current line moves. DETAIL and MCH_NORM_N stay
    // read-only after a move until the lock has been opened.
    logique->montrer();
    logique->choisir("DETAIL_COM");
    EXPECT_TRUE(logique->etat().grilleLectureSeule);
    lignes().next();
    EXPECT_FALSE(logique->etat().grilleLectureSeule);
    EXPECT_FALSE(logique->etat().definitionModifiable);  // the reduced navigator stays

    logique->choisir("DETAIL");
    lignes().next();
    EXPECT_TRUE(logique->etat().grilleLectureSeule);

    logique->choisir("MCH_NORM_N");
    lignes().next();
    EXPECT_TRUE(logique->etat().grilleLectureSeule);
    EXPECT_FALSE(logique->etat().boutonMoinsVisible);
    // The stub accepts the password, so after the next move MCH_NORM_N's lines become editable and
    // its minus button appears.
    logique->cadenas();
    EXPECT_TRUE(logique->mdpFormatOk());
    lignes().next();
    EXPECT_FALSE(logique->etat().grilleLectureSeule);
    EXPECT_TRUE(logique->etat().boutonMoinsVisible);
}

TEST_F(EditeurLogiqueTest, TitleClickSortsDescendingThenAscending)
{
    logique->montrer();
    logique->choisir("AUTRE");
    // Clicking the same title twice flips the order: DESC first, then ascending. Entry 2 of the
    // query text holds the ORDER BY clause, with two spaces before DESC.
    ASSERT_TRUE(logique->trierPar("EXPD_LIBELLE"));
    EXPECT_EQ(lignes().sql().value(2), "ORDER BY EXPD_LIBELLE  DESC");
    // Descending by text: "Lib NO_TUERIE" > "Lib NO_PESEE" > "Lib NO_BON".
    EXPECT_EQ(libellesAffiches(), QStringList({"Lib NO_TUERIE", "Lib NO_PESEE", "Lib NO_BON"}));
    ASSERT_TRUE(logique->trierPar("EXPD_LIBELLE"));
    EXPECT_EQ(libellesAffiches(), QStringList({"Lib NO_BON", "Lib NO_PESEE", "Lib NO_TUERIE"}));
    // The table look-up sorts by the stored code; the order stays for later displays.
    ASSERT_TRUE(logique->trierPar("NTABLE"));
    // Clicking the table column sorts by EXPD_TABLE.
    EXPECT_EQ(lignes().sql().value(2), "ORDER BY EXPD_TABLE  DESC");
    logique->choisir("DETAIL");
    EXPECT_EQ(lignes().sql().value(2), "ORDER BY EXPD_TABLE  DESC");
    // A column the dataset does not know leaves the order unchanged and returns false.
    EXPECT_FALSE(logique->trierPar("PAS_UN_CHAMP"));
}

TEST_F(EditeurLogiqueTest, NewDefinitionIsNamedByTenCharactersAndExistsOnceALineIsPosted)
{
    logique->montrer();
    // Cancelled: nothing happens, the password was asked once.
    dialogs->answerPrompt(PromptOutcome::Cancelled);
    // Cancelling the name prompt keeps DETAIL selected, but the password has already been asked
    // for.
    logique->ajouter();
    EXPECT_EQ(logique->SFic(), "DETAIL");
    EXPECT_EQ(questionsMotDePasse, 1);

    dialogs->answerPrompt(PromptOutcome::Accepted, "NOUVEAU_FORMAT1");
    logique->ajouter();
    EXPECT_EQ(questionsMotDePasse, 1);  // accepted once, for the window's life
    // "NOUVEAU_FORMAT1" is cut to its first ten characters, which gives "NOUVEAU_FO".
    EXPECT_EQ(logique->SFic(), "NOUVEAU_FO");
    EXPECT_TRUE(logique->etat().definitionModifiable);
    EXPECT_TRUE(lignes().isEmpty());
    // Until it has a line, the new definition is not found in the database.
    EXPECT_FALSE(dm->RechercheFic("NOUVEAU_FO"));

    lignes().append();
    lignes().fieldByName("EXPD_LIBELLE").setAsString("Premiere");
    lignes().post();
    EXPECT_TRUE(dm->RechercheFic("NOUVEAU_FO"));
    EXPECT_EQ(stocke("NOUVEAU_FO"), QStringList({"Premiere"}));

    dialogs->answerPrompt(PromptOutcome::Accepted, "AUTRE");
    // The name already exists, so a message is shown and the editor switches to that definition
    // instead.
    logique->ajouter();
    EXPECT_EQ(dialogs->messages().last(), "Le format existe déja.");
    EXPECT_EQ(logique->SFic(), "AUTRE");
}

TEST_F(EditeurLogiqueTest, RefusedPasswordCostsOnlyTheAction)
{
    motDePasseAccepte = false;
    logique->montrer();
    // Each action asks the password again while it is refused, and each refusal shows its own
    // message.
    for (auto action : {&LogiqueEditeur::ajouter, &LogiqueEditeur::exporter, &LogiqueEditeur::importer}) {
        (logique.get()->*action)();
        EXPECT_EQ(dialogs->messages().last(), "Mot de passe incorrect.");
    }
    EXPECT_EQ(questionsMotDePasse, 3);
    // No scripted prompt or file answer was used, so no refused action went past the password.
    EXPECT_TRUE(dialogs->allAnswersUsed());
    // The lock asks without a message on refusal.
    const int avant = int(dialogs->messages().size());
    logique->cadenas();
    EXPECT_EQ(int(dialogs->messages().size()), avant);
    EXPECT_TRUE(logique->etat().boutonCadenasVisible);
    motDePasseAccepte = true;
    // Once accepted, the lock button hides and the interface button takes its place.
    logique->cadenas();
    EXPECT_FALSE(logique->etat().boutonCadenasVisible);
    EXPECT_TRUE(logique->etat().boutonInterfaceVisible);
}

TEST_F(EditeurLogiqueTest, NamesOfAnyText)
{
    logique->montrer();
    struct Cas {
        // Cases: an empty or blank name is refused. Characters the base cannot hold are refused
        // and quoted in the message. Quotes are kept. 1000 characters are cut to 10.
        QString saisi, attendu, message;
    } cas[] = {
        {"", "DETAIL", "Le nom du format est vide."},
        {"   ", "DETAIL", "Le nom du format est vide."},
        {QString::fromUtf8("名前"), "DETAIL",
         QString::fromUtf8("Le nom du format contient des caractères que la base ne peut pas garder : 名前")},
        {"D'O \"X\"", "D'O \"X\"", ""},
        {QString(1000, u'Z'), QString(10, u'Z'), ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.saisi.left(20).toStdString());
        // Returning to DETAIL each time makes an accepted name visible as a switch away from it.
        logique->choisir("DETAIL");
        const int avant = int(dialogs->messages().size());
        dialogs->answerPrompt(PromptOutcome::Accepted, c.saisi);
        logique->ajouter();
        EXPECT_EQ(logique->SFic(), c.attendu);
        // An accepted name shows no message. A refused one is checked by the first message it
        // added.
        if (c.message.isEmpty())
            EXPECT_EQ(int(dialogs->messages().size()), avant);
        else
            EXPECT_EQ(dialogs->messages().value(avant), c.message);
    }
    // A name with quotes holds its lines like any other.
    logique->choisir("D'O \"X\"");
    lignes().append();
    lignes().fieldByName("EXPD_LIBELLE").setAsString("Q");
    lignes().post();
    EXPECT_EQ(stocke("D'O \"X\""), QStringList({"Q"}));
}

TEST_F(EditeurLogiqueTest, DeleteAsksThenRemovesTheDefinition)
{
    logique->montrer();
    logique->choisir("DETAIL_COM");
    // Answering No deletes nothing; the three lines below are still stored.
    dialogs->answerMessage(MsgResult::No);
    logique->supprimer();
    EXPECT_EQ(dialogs->messages().last(), "Voulez vous supprimer le paramètrage : DETAIL_COM ?");
    // The deletion is committed at once: Enter answers No.
    EXPECT_EQ(dialogs->shown().back().buttons, platform::MsgButtons::YesNoDefaultNo);
    EXPECT_EQ(stocke("DETAIL_COM").size(), 3);
    dialogs->answerMessage(MsgResult::Yes);
    // Answering Yes removes every stored line of DETAIL_COM and drops the name from the list.
    logique->supprimer();
    EXPECT_TRUE(stocke("DETAIL_COM").isEmpty());
    EXPECT_FALSE(logique->noms().contains("DETAIL_COM"));
    EXPECT_EQ(logique->SFic(), "AUTRE");
}

TEST_F(EditeurLogiqueTest, CancelAnsweredWithCancelKeepsTheEdits)
{
    logique->montrer();
    logique->choisir("AUTRE");
    lignes().edit();
    lignes().fieldByName("EXPD_LIBELLE").setAsString("Modifie");
    lignes().post();
    // Cancel keeps the pending edit. stocke reads through the same transaction, so it still sees
    // "Modifie" until Yes rolls it back.
    dialogs->answerMessage(MsgResult::Cancel);
    EXPECT_FALSE(logique->annuler());
    EXPECT_EQ(dialogs->messages().last(), "Voulez vous quitter sans enregistrement?");
    EXPECT_EQ(dialogs->shown().back().buttons, platform::MsgButtons::YesCancelDefaultCancel);
    EXPECT_EQ(stocke("AUTRE").value(0), "Modifie");
    dialogs->answerMessage(MsgResult::Yes);
    EXPECT_TRUE(logique->annuler());
    EXPECT_EQ(stocke("AUTRE").value(0), "Lib NO_BON");
}

// Switching definitions commits: what was edited before the switch survives "Annuler".
TEST_F(EditeurLogiqueTest, SwitchCommitsTheEditsBeforeIt)
{
    // choisir commits AUTRE's edit before switching. The DETAIL_COM edit made after the switch is
    // the only one that annuler rolls back.
    logique->montrer();
    logique->choisir("AUTRE");
    lignes().edit();
    lignes().fieldByName("EXPD_LIBELLE").setAsString("Avant bascule");
    lignes().post();
    logique->choisir("DETAIL_COM");
    lignes().next();  // editable once moved
    lignes().edit();
    lignes().fieldByName("EXPD_LIBELLE").setAsString("Apres bascule");
    lignes().post();
    dialogs->answerMessage(MsgResult::Yes);
    ASSERT_TRUE(logique->annuler());
    EXPECT_EQ(stocke("AUTRE").value(0), "Avant bascule");
    EXPECT_EQ(stocke("DETAIL_COM").value(1), "Lib NO_TUERIE");
}

TEST_F(EditeurLogiqueTest, SaveRefusesDuplicateSortOrders)
{
    logique->montrer();
    logique->choisir("AUTRE");
    // SetUp gave sort ranks 1, 2 and 3. Setting the last line to 1 duplicates the first line's
    // rank.
    lignes().last();
    lignes().edit();
    lignes().fieldByName("EXPD_TRI").setAsInteger(1);
    // The line being edited is saved with the rest, and found to duplicate rank 1.
    EXPECT_FALSE(logique->enregistrer());
    EXPECT_EQ(dialogs->messages().last(), "Ordre de tri en double");
    // The refused save leaves the transaction open, so the user can correct the line.
    EXPECT_TRUE(tr().active());
    lignes().edit();
    // Rank 9 is unique. The save commits, ends the transaction, and the stored ranks become 1, 2,
    // 9.
    lignes().fieldByName("EXPD_TRI").setAsInteger(9);
    EXPECT_TRUE(logique->enregistrer());
    EXPECT_FALSE(tr().active());
    EXPECT_EQ(stocke("AUTRE", "EXPD_TRI"), QStringList({"1", "2", "9"}));
}

TEST_F(EditeurLogiqueTest, SelectAllAndNone)
{
    logique->montrer();
    logique->choisir("AUTRE");
    // toutSelectionner(false) sets EXPD_EXPORT to "N" on every line of the definition; true sets
    // it back to "O".
    logique->toutSelectionner(false);
    EXPECT_EQ(stocke("AUTRE", "EXPD_EXPORT"), QStringList({"N", "N", "N"}));
    logique->toutSelectionner(true);
    EXPECT_EQ(stocke("AUTRE", "EXPD_EXPORT"), QStringList({"O", "O", "O"}));
}

TEST_F(EditeurLogiqueTest, ExportThenImportAFile)
{
    logique->montrer();
    logique->choisir("AUTRE");
    const QString fichier = dossier.path() + "/autre.csv";
    // One scripted answer for the question and one for the save-file dialog, both queued before
    // exporter runs.
    dialogs->answerMessage(MsgResult::Yes);
    dialogs->answerSaveFile(fichier);
    logique->exporter();
    EXPECT_EQ(dialogs->messages().last(), "Exportation paramètrage terminée");
    ASSERT_TRUE(QFile::exists(fichier));

    dialogs->answerMessage(MsgResult::Yes);
    // AUTRE is deleted, so the import alone has to restore its three lines.
    logique->supprimer();
    dialogs->answerOpenFile(fichier);
    logique->importer();
    EXPECT_EQ(dialogs->messages().last(), "Importation paramètrage terminée");
    EXPECT_EQ(stocke("AUTRE"), QStringList({"Lib NO_BON", "Lib NO_TUERIE", "Lib NO_PESEE"}));
}

// A file that is not a definition, or is cut before its end, is refused and leaves no
// line behind; an edit made before the import is kept.
TEST_F(EditeurLogiqueTest, BadImportFilesCommitNothing)
{
    // A well-formed script of two inserts and a commit. The "coupe" case cuts it before 'Deux', so
    // even its complete first insert must not be kept.
    const QString complet =
        "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_LIBELLE)\r\n"
        "              VALUES ('IMPORT', '1', 'Un');\r\n"
        "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_LIBELLE)\r\n"
        "              VALUES ('IMPORT', '2', 'Deux');\r\n"
        "COMMIT ;\r\n";
    struct Cas {
        const char* nom;
        QByteArray contenu;
    } cas[] = {
        {"coupe", complet.left(complet.indexOf("'Deux'")).toLatin1()},
        {"texte", "Ceci n'est pas un paramétrage\r\n"},
        {"binaire", QByteArray("\x00\x01\x02\xff", 4)},
    };
    logique->montrer();
    logique->choisir("AUTRE");
    // An edit made before the imports. The last check shows that failed imports leave it in place.
    lignes().edit();
    lignes().fieldByName("EXPD_LIBELLE").setAsString("Garde");
    lignes().post();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString fichier = dossier.path() + "/" + c.nom + ".csv";
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.contenu);
        f.close();
        dialogs->answerOpenFile(fichier);
        const int avant = int(dialogs->messages().size());
        logique->importer();
        // One message: the outcome and the reason.
        ASSERT_EQ(int(dialogs->messages().size()), avant + 1);
        EXPECT_TRUE(dialogs->messages().last().startsWith("Erreur importation\n\nErreur d'Analyse Script N° "))
            << dialogs->messages().last().toStdString();
        EXPECT_TRUE(stocke("IMPORT").isEmpty());
    }
    // A folder path given as the file to open also ends in an import error.
    dialogs->answerOpenFile(dossier.path());  // a folder
    logique->importer();
    EXPECT_TRUE(dialogs->messages().last().startsWith("Erreur importation"));
    EXPECT_EQ(stocke("AUTRE").value(0), "Garde");
}

TEST_F(EditeurLogiqueTest, ExportToAPlaceThatCannotBeWritten)
{
    logique->montrer();
    logique->choisir("AUTRE");
    // Neither a folder nor a file under /proc can be written. Each export must end in an "Erreur
    // exportation : " message.
    for (const QString& cible : {dossier.path(), QStringLiteral("/proc/varen_interdit.csv")}) {
        SCOPED_TRACE(cible.toStdString());
        dialogs->answerMessage(MsgResult::Yes);
        dialogs->answerSaveFile(cible);
        logique->exporter();
        EXPECT_TRUE(dialogs->messages().last().startsWith("Erreur exportation : "))
            << dialogs->messages().last().toStdString();
    }
}

TEST_F(EditeurLogiqueTest, ExpressionEditedThroughTheEllipsis)
{
    logique->montrer();
    logique->choisir("AUTRE");
    // The stub receives the line's current expression, which is empty on AUTRE's first line. It
    // returns true with new text, which leaves the line in Edit for the caller to post.
    logique->editerExpression = [](QString& texte) {
        EXPECT_TRUE(texte.isEmpty());
        texte = "Resultat := 'X';";
        return true;
    };
    logique->modifierExpression();
    EXPECT_EQ(lignes().state(), db::DataSetState::Edit);
    lignes().post();
    EXPECT_EQ(stocke("AUTRE", "EXPD_EXPRESSION").value(0), "Resultat := 'X';");
    // Cancelled: the line stays as it was; on a built-in definition the button does nothing.
    logique->editerExpression = [](QString& texte) {
        texte = "autre";
        return false;
    };
    logique->modifierExpression();
    EXPECT_EQ(lignes().state(), db::DataSetState::Browse);
    logique->choisir("DETAIL");
    bool appele = false;
    // On a built-in definition the expression editor is never called.
    logique->editerExpression = [&](QString&) { return appele = true; };
    logique->modifierExpression();
    EXPECT_FALSE(appele);
}

TEST_F(EditeurLogiqueTest, FieldListOfTheLinesTable)
{
    logique->montrer();
    logique->choisir("AUTRE");
    const QStringList champs = logique->champsDeLaLigne();
    EXPECT_TRUE(champs.contains("NO_PESEE"));
    EXPECT_TRUE(champs.contains("CLASSEMENT_FORMATE"));  // PESEE offers the pseudo-fields
}

// A line being typed is never dropped by what moves away from it: switching definition,
// sorting, saving post it with its checks; a refused post keeps the user where they are.
TEST_F(EditeurLogiqueTest, TheLineBeingTypedIsPostedBeforeAnythingMovesAway)
{
    struct Cas {
        const char* nom;
        std::function<void()> action;
    } cas[] = {
        {"switch", [this] { logique->choisir("DETAIL"); }},
        {"sort", [this] { logique->trierPar("EXPD_LIBELLE"); }},
        {"correspondences", [this] { logique->correspondance(); }},
    };
    // The stub does nothing, so correspondance can run without opening a window.
    logique->ouvrirCorrespondances = [](const QString&) {};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts from AUTRE's first line, typed into but not posted, before its action
        // runs.
        logique->choisir("AUTRE");
        lignes().first();
        lignes().edit();
        lignes().fieldByName("EXPD_LIBELLE").setAsString(QString("Tape ") + c.nom);
        c.action();
        EXPECT_TRUE(stocke("AUTRE").contains(QString("Tape ") + c.nom)) << stocke("AUTRE").join(',').toStdString();
    }
    // Refused by the line's checks: the line, its definition and its text stay.
    logique->choisir("AUTRE");
    lignes().first();
    lignes().edit();
    // A start of 9 with a length of 2 fails the line's checks. choisir and trierPar then both
    // throw ERefusLigne and leave the line in Edit with its values.
    lignes().fieldByName("EXPD_DEBUT").setAsInteger(9);
    lignes().fieldByName("EXPD_LONGUEUR").setAsInteger(2);
    EXPECT_THROW(logique->choisir("DETAIL"), ERefusLigne);
    EXPECT_EQ(logique->SFic(), "AUTRE");
    EXPECT_EQ(lignes().state(), db::DataSetState::Edit);
    EXPECT_THROW(logique->trierPar("EXPD_TRI"), ERefusLigne);
    EXPECT_EQ(lignes().state(), db::DataSetState::Edit);
    EXPECT_EQ(lignes().fieldByName("EXPD_DEBUT").asInteger(), 9);
    EXPECT_EQ(dialogs->messages().last(), "Valeur de début et longueur incoherente ");
}

// A new line nobody typed into is dropped, by a move or by "Enregistrer": it would be a
// line without table or field that breaks the export once ticked.
TEST_F(EditeurLogiqueTest, AnUntouchedNewLineIsNotStored)
{
    logique->montrer();
    logique->choisir("AUTRE");
    // An appended line left untouched is dropped when the cursor moves to first. A second one is
    // dropped by enregistrer, which still succeeds.
    lignes().append();
    lignes().first();
    EXPECT_EQ(stocke("AUTRE").size(), 3);
    lignes().append();
    EXPECT_TRUE(logique->enregistrer());
    EXPECT_EQ(stocke("AUTRE").size(), 3);
}

}  // namespace
