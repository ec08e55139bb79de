// The incident form driven as the inspector drives it: which codes are offered (species,
// operator's level, mode "IP"), touching a code twice to add it, the duplicate refused,
// deleting with renumbering, the automatic consignment, a refused insert, paging.
#include "inspection/ISConsignes.h"
#include "inspection/ISIncidents.h"
#include "inspection/TitreModule.h"
#include "platform/db/field.h"
#include "platform/dialogs/scripted_dialogs.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/panel_grid.h"
#include "tests/inspection/inspection_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace varen;

namespace {

// Holds the CODIF_INCIDENT inserts a test declares in codesSql until ecrireCodes writes them.
// montrer then builds the form on the fixture's appel, opening a call first only if none is open.
// A test that must write other rows before the call, or work inside it before the form shows,
// writes the codes and opens the call itself.
class IncidentsTest : public test::InspectionTest {
protected:
    // One code: code, label, species, level, display priority, consigns, active.
    void code(const QString& c, const QString& libelle, const QString& espece, int niveau, int prio,
              const QString& consigne = "N", const QString& actif = "O")
    {
        // Null text becomes SQL NULL and any other text is quoted with its quotes doubled: "Patte
        // cassee a l'abattage" gives 'Patte cassee a l''abattage'. An empty but non-null QString
        // gives '' and not NULL.
        auto texte = [](const QString& s) {
            return s.isNull() ? QStringLiteral("NULL") : "'" + QString(s).replace("'", "''") + "'";
        };
        // The three texts fill %1 to %3, the two integers %4 and %5, and the last two texts %6 and
        // %7. Each arg call fills the lowest placeholders still left.
        codesSql << QStringLiteral(
                        "INSERT INTO CODIF_INCIDENT (INCID_CODE, INCID_LIBELLE, INCID_ESPECE, "
                        "INCID_NIVEAU, INCID_AFFPRIO, INCID_CONSIGNE, ACTIF) VALUES (%1, %2, %3, %4, "
                        "%5, %6, %7)")
                        .arg(texte(c), texte(libelle), texte(espece))
                        .arg(niveau)
                        .arg(prio)
                        .arg(texte(consigne), texte(actif));
    }
    // Writes the codes given so far (before ouvrir()).
    void ecrireCodes()
    {
        // Nothing is executed when no code was declared.
        if (!codesSql.isEmpty())
            executer(codesSql);
        // Cleared so that a second call does not insert the same rows again, for example montrer
        // after a test that already called ecrireCodes.
        codesSql.clear();
    }
    // The form shown (activated) on the call, as the library shows it, without its own loop.
    std::unique_ptr<insp::TFISIncidents> montrer()
    {
        // The codes must be in the database before the call opens and before the form reads them
        // when it is activated.
        ecrireCodes();
        // A call opened by the test itself is kept, with whatever it already recorded (see the
        // lesion consignment test).
        if (!appel)
            ouvrir();
        auto f = std::make_unique<insp::TFISIncidents>(*appel);
        // Shown and settled so that activation runs, as it does when the library shows the form,
        // before the test reads the picker.
        f->show();
        test::settle();
        return f;
    }
    static QStringList offerts(insp::TFISIncidents& f)
    {
        QStringList r;
        // Unused panels of a page have no text and are skipped, so the list holds only the codes
        // shown on the current page.
        for (int i = 0; i < f.grilleIncidents->panelCount(); ++i)
            if (!f.grilleIncidents->panel(i)->text().isEmpty())
                r << f.grilleIncidents->panel(i)->text();
        return r;
    }
    static void toucher(insp::TFISIncidents& f, int panneau)
    {
        // A real mouse click, then settle, so the add or pick and any message it raises are
        // finished before the test checks.
        QTest::mouseClick(f.grilleIncidents->panel(panneau), Qt::LeftButton);
        test::settle();
    }
    QStringList incidents()
    {
        // Ordered by the row's number, so renumbering after a delete shows in the expected lists.
        return lignes(
            "SELECT CINCID_N_ORDRE, INCID_CODE, ANIM_PAYS, ANIM_NO_IDENT, POSTE_NUMERO, OPER_CODE "
            "FROM CARCASSE_INCIDENTS ORDER BY CINCID_N_ORDRE");
    }
    QStringList consignes() { return lignes("SELECT CARCO_N_ORDRE, CARCO_COMMENTAIRE1 FROM CARCASSE_CONSIGNE"); }

    // Pending INSERT statements, in the order they were declared.
    QStringList codesSql;
};

// Species B, O and P share the codes below; the operator's level and the mode filter them.
TEST_F(IncidentsTest, CodesOfferedBySpeciesLevelAndMode)
{
    code("C1", "Zebre", "*", 3, 3);
    code("C2", "Abats", "BO", 1, 2);
    // Lower-case "o" as active still offers the code.
    code("C3", "bouillon", "B", 2, 1, "N", "o");
    // A null active flag also offers the code (it appears for species O below).
    code("C4", "Carton", "O", 1, 3, "N", QString());
    // Explicitly inactive, so it is never offered.
    code("C5", "Inactif", "*", 1, 1, "N", "N");
    code("C6", "abces", "PBC", 2, 3);
    // The species field is a set of letters: "OVI" holds O, so this code is offered to species O
    // only.
    code("C7", "Ovin seul", "OVI", 3, 4);
    codesSql << "INSERT INTO TECHNIC (CODE, NIVEAU) VALUES ('N0', 0)"
             << "INSERT INTO TECHNIC (CODE, NIVEAU) VALUES ('N1', 1)"
             << "INSERT INTO TECHNIC (CODE, NIVEAU) VALUES ('N2', 2)"
             << "INSERT INTO TECHNIC (CODE, NIVEAU) VALUES ('NNUL', NULL)";
    ecrireCodes();
    struct Cas {
        const char* espece;
        const char* operateur;
        const char* mode;
        QStringList attendus;
    };
    // Ordered by display priority, then by label without regard to case: bouillon (1), Abats (2),
    // then abces before Zebre (both 3).
    const QStringList tousB = {"bouillon", "Abats", "abces", "Zebre"};
    const Cas cas[] = {
        {"B", "VET1", "I", tousB},  // level 3: every level
        {"B", "N0", "I", tousB},
        {"B", "NNUL", "I", tousB},
        {"B", "INCONNU", "I", tousB},  // no TECHNIC row
        {"B", "N1", "I", {"Abats"}},
        {"B", "N2", "I", {"bouillon", "abces"}},
        {"O", "VET1", "I", {"Abats", "Carton", "Zebre", "Ovin seul"}},
        {"P", "VET1", "I", {"abces", "Zebre"}},
        {"X", "VET1", "I", {"Zebre"}},
        {"B", "VET1", "IP", {"abces", "Zebre"}},
        {"B", "N2", "IP", {"abces"}},
        {"B", "N1", "IP", {}},
        {"O", "N1", "L", {"Abats", "Carton"}},
    };
    // Levels 1 and 2 keep only codes of exactly that level: N1 keeps C2, N2 keeps C3 and C6. Level
    // 3, level 0, a NULL level or no TECHNIC row keep every level. Mode IP then drops priorities 1
    // and 2: B with VET1 keeps abces and Zebre, and B with N1 keeps nothing.
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.espece) + " " + c.operateur + " " + c.mode);
        contexte.EspeceCode = c.espece;
        contexte.OperCode = c.operateur;
        contexte.ModeInsp = c.mode;
        // Closed each time, so that montrer opens a new call with this case's species, operator
        // and mode.
        fermer();
        auto f = montrer();
        EXPECT_EQ(offerts(*f), c.attendus);
        EXPECT_EQ(f->boutonAjout()->isEnabled(), !c.attendus.isEmpty());
        // value(0) gives an empty text when nothing is offered, so the band must then be empty.
        EXPECT_EQ(f->bandeau->text(), c.attendus.value(0));
        // With nothing to pick, adding writes nothing.
        if (c.attendus.isEmpty()) {
            f->ajouter();
            EXPECT_TRUE(incidents().isEmpty());
        }
    }
}

// The filters are recomputed at each activation: a mode changed between two showings.
TEST_F(IncidentsTest, FiltersRecomputedAtEachActivation)
{
    code("C1", "Prioritaire", "*", 3, 1);
    code("C2", "Courant", "*", 3, 5);
    auto f = montrer();
    EXPECT_EQ(offerts(*f), QStringList({"Prioritaire", "Courant"}));
    for (const char* mode : {"IP", "I", "IP"}) {
        // The mode is changed on the open call and FormActivate is called directly, without
        // building another form.
        appel->contexte.ModeInsp = mode;
        f->FormActivate();
        EXPECT_EQ(offerts(*f),
                  QLatin1String(mode) == "IP" ? QStringList({"Courant"}) : QStringList({"Prioritaire", "Courant"}))
            << mode;
    }
}

TEST_F(IncidentsTest, TouchingTheCurrentCodeAddsItOnceAndNumbersTheRows)
{
    code("SOU", "Souillure fecale", "*", 3, 1);
    code("HEM", "Hematome", "*", 3, 2);
    auto f = montrer();
    // Nothing recorded yet, so there is nothing to delete.
    EXPECT_FALSE(f->BD_IAM->isEnabled());
    // The first touch on another code only picks it.
    toucher(*f, 1);
    EXPECT_EQ(f->bandeau->text(), "Hematome");
    EXPECT_TRUE(incidents().isEmpty());
    // The second touch on the now current code adds it, numbered 1, with the animal, post and
    // operator of the call.
    toucher(*f, 1);
    EXPECT_EQ(incidents(), QStringList({"1|HEM|FR|FR1234567890|P01|VET1"}));
    EXPECT_TRUE(f->BD_IAM->isEnabled());
    // Again: refused, nothing written.
    toucher(*f, 1);
    EXPECT_EQ(session.dialogs->messages(), QStringList({"INCIDENT DEJA ATTRIBUE !!"}));
    // Picks SOU without adding it. The + button below adds the current code as row 2.
    toucher(*f, 0);
    EXPECT_EQ(incidents().size(), 1);
    QTest::mouseClick(f->boutonAjout(), Qt::LeftButton);
    EXPECT_EQ(incidents(), QStringList({"1|HEM|FR|FR1234567890|P01|VET1", "2|SOU|FR|FR1234567890|P01|VET1"}));
    EXPECT_EQ(session.dialogs->messages().size(), 1);
    // Both times are the moment of the add, time of day included (within 90 seconds).
    EXPECT_EQ(lignes("SELECT COUNT(*) FROM CARCASSE_INCIDENTS WHERE ABS(CAST('NOW' AS DATE) - CINCID_DATE_HEURE) < "
                     "0.001 AND ABS(CAST('NOW' AS DATE) - CINCID_DATE_CREATION) < 0.001"),
              QStringList({"2"}));
    // The grid shows the rows with their labels.
    widgets::DataSetModel& grille = f->grilleCarcasse()->dataModel();
    ASSERT_EQ(grille.rowCount(), 2);
    // Column 1 holds the code and column 2 the label read for it, matching the column list checked
    // in the modal test.
    EXPECT_EQ(grille.cellText(1, 2), "Souillure fecale");
    EXPECT_EQ(grille.cellText(0, 1), "HEM");
}

// The duplicate check is per animal: the same code on another animal of the carcass is accepted.
TEST_F(IncidentsTest, SameCodeOnAnotherAnimalIsAcceptedAndNumberedAfter)
{
    code("SOU", "Souillure", "*", 3, 1);
    codesSql << "INSERT INTO CARCASSE_INCIDENTS (ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE, ANIM_PAYS, ANIM_NO_IDENT, "
                "CINCID_N_ORDRE, INCID_CODE) VALUES ('B', 345, '2026-12-11', 'FR', 'FR0000000001', 1, 'SOU')";
    auto f = montrer();
    // Enabled at once because the grid shows the carcass's rows and the other animal's row is one
    // of them.
    EXPECT_TRUE(f->BD_IAM->isEnabled());
    f->ajouter();
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
    // Numbering runs over the carcass: the other animal holds 1, so the new row takes 2.
    EXPECT_EQ(lignes("SELECT CINCID_N_ORDRE, ANIM_NO_IDENT FROM CARCASSE_INCIDENTS ORDER BY 1"),
              QStringList({"1|FR0000000001", "2|FR1234567890"}));
}

TEST_F(IncidentsTest, DeleteAsksThenRenumbers)
{
    code("A1", "Un", "*", 3, 1);
    code("A2", "Deux", "*", 3, 2);
    code("A3", "Trois", "*", 3, 3);
    auto f = montrer();
    for (int i = 1; i <= 3; ++i) {
        // Selects code i directly in the picker's dataset (records are counted from 1) and adds it
        // without a touch.
        f->IBQ_Incidents.setRecNo(i);
        f->ajouter();
    }
    ASSERT_EQ(incidents().size(), 3);
    db::EditDataSet& carcasse = dm().DSE_Carcasse_Incidents;
    // Selects the second row, A2.
    carcasse.setRecNo(2);
    session.dialogs->answerMessage(platform::MsgResult::No);
    QTest::mouseClick(f->BD_IAM, Qt::LeftButton);
    EXPECT_EQ(session.dialogs->messages(), QStringList({"Voulez vous supprimer l'incident ?"}));
    EXPECT_EQ(incidents().size(), 3);
    session.dialogs->answerMessage(platform::MsgResult::Yes);
    QTest::mouseClick(f->BD_IAM, Qt::LeftButton);
    // A2 is gone and A3 moved from 3 to 2.
    EXPECT_EQ(incidents(), QStringList({"1|A1|FR|FR1234567890|P01|VET1", "2|A3|FR|FR1234567890|P01|VET1"}));
    EXPECT_TRUE(f->BD_IAM->isEnabled());
    session.dialogs->answerMessage(platform::MsgResult::Yes);
    session.dialogs->answerMessage(platform::MsgResult::Yes);
    QTest::mouseClick(f->BD_IAM, Qt::LeftButton);
    QTest::mouseClick(f->BD_IAM, Qt::LeftButton);
    EXPECT_TRUE(incidents().isEmpty());
    // Disabled again once the carcass has no incident.
    EXPECT_FALSE(f->BD_IAM->isEnabled());
    // Each queued answer was used, so each click asked exactly once.
    EXPECT_TRUE(session.dialogs->allAnswersUsed());
}

TEST_F(IncidentsTest, ConsigningCodeConsignsOnce)
{
    code("CO1", "Contamination", "*", 3, 1, "O");
    code("CO2", "Abces multiples", "*", 3, 2, "O");
    code("MIN", "Consigne en minuscule", "*", 3, 3, "o");
    auto f = montrer();
    // Picks MIN. Its flag is a lower-case "o", and adding it below consigns nothing: only "O"
    // consigns.
    toucher(*f, 2);
    f->ajouter();
    EXPECT_TRUE(consignes().isEmpty());
    toucher(*f, 0);
    f->ajouter();
    // The first consigning code consigns, with its label as the comment and the number 1.
    EXPECT_EQ(consignes(), QStringList({"1|Contamination"}));
    toucher(*f, 1);
    f->ajouter();
    EXPECT_EQ(incidents().size(), 3);
    // CO2 also consigns, but a carcass already consigned gets no second consignment.
    EXPECT_EQ(consignes(), QStringList({"1|Contamination"}));
    // Deleting the incident that consigned keeps the consignment.
    dm().DSE_Carcasse_Incidents.setRecNo(2);
    session.dialogs->answerMessage(platform::MsgResult::Yes);
    f->supprimer();
    EXPECT_EQ(incidents().size(), 2);
    EXPECT_EQ(consignes(), QStringList({"1|Contamination"}));
    EXPECT_TRUE(session.dialogs->allAnswersUsed());
}

TEST_F(IncidentsTest, ConsigningIncidentAfterAConsigningLesionConsignsNoMore)
{
    code("CO1", "Contamination", "*", 3, 1, "O");
    ecrireCodes();
    ouvrir();
    ajouteLesion("FOIE", "ABC");
    // A consignment recorded by a lesion and committed before the form opens.
    ASSERT_TRUE(insp::ConsigneAnimal(*appel, "A", "Foie Abces"));
    tr().commitRetaining();
    auto f = montrer();
    // Adds CO1, the only code and so the current one.
    f->ajouter();
    EXPECT_EQ(incidents().size(), 1);
    EXPECT_EQ(consignes(), QStringList({"1|Foie Abces"}));
}

// A rule of the site's database refuses one code: the error is shown, nothing is left
// half-written, and the next code is added and numbered as if nothing happened.
TEST_F(IncidentsTest, RefusedInsertIsShownAndTheFormGoesOn)
{
    code("BAD", "Refuse", "*", 3, 1);
    code("BON", "Accepte", "*", 3, 2);
    ecrireCodes();
    test::creerRefus(*t, {.exception = "INCIDENT_REFUSE",
                          .declencheur = "REFUS_INCIDENT",
                          .table = "CARCASSE_INCIDENTS",
                          .condition = "NEW.INCID_CODE = 'BAD'",
                          .message = "incident refuse par le site"});
    auto f = montrer();
    // BAD is the current code, so this single touch tries to add it and the trigger refuses it.
    toucher(*f, 0);
    ASSERT_EQ(session.dialogs->messages().size(), 1);
    EXPECT_TRUE(session.dialogs->messages().value(0).contains("incident refuse par le site"))
        << session.dialogs->messages().value(0).toStdString();
    // The refused insert is undone: the dataset is back in Browse mode and empty.
    EXPECT_EQ(dm().DSE_Carcasse_Incidents.state(), db::DataSetState::Browse);
    EXPECT_TRUE(dm().DSE_Carcasse_Incidents.isEmpty());
    EXPECT_FALSE(f->BD_IAM->isEnabled());
    EXPECT_TRUE(f->boutonAjout()->isEnabled());
    toucher(*f, 1);
    toucher(*f, 1);
    // Numbered 1: the refused attempt took no number.
    EXPECT_EQ(incidents(), QStringList({"1|BON|FR|FR1234567890|P01|VET1"}));
    EXPECT_EQ(session.dialogs->messages().size(), 1);
}

TEST_F(IncidentsTest, TwoHundredCodesPageThroughThePicker)
{
    // Equal priorities and zero-padded labels make the label order match the number order.
    for (int i = 1; i <= 200; ++i)
        code(QStringLiteral("I%1").arg(i, 3, 10, QLatin1Char('0')),
             QStringLiteral("Incident %1").arg(i, 3, 10, QLatin1Char('0')), "*", 3, 1);
    auto f = montrer();
    widgets::PanelGrid& g = *f->grilleIncidents;
    // Eight panels on a page.
    EXPECT_EQ(g.panelCount(), 8);
    EXPECT_EQ(g.panel(7)->text(), "Incident 008");
    QAbstractButton* suivante = g.pageDownButton();
    ASSERT_TRUE(suivante && suivante->isVisible());
    // At least 44 pixels each way, a size a finger can hit.
    EXPECT_GE(suivante->height(), 44);
    EXPECT_GE(suivante->width(), 44);
    // The page buttons and the panels fit in the window.
    for (QWidget* w : {static_cast<QWidget*>(suivante), static_cast<QWidget*>(g.panel(7))})
        EXPECT_TRUE(f->rect().contains(QRect(w->mapTo(f.get(), QPoint(0, 0)), w->size())));
    // 24 pages of 8 move the first panel on by 192 codes, to code 193. Codes 193 to 200 fill the
    // last page, so the next-page button is disabled.
    for (int i = 0; i < 24; ++i)
        QTest::mouseClick(suivante, Qt::LeftButton);
    EXPECT_EQ(g.panel(0)->text(), "Incident 193");
    EXPECT_EQ(g.panel(7)->text(), "Incident 200");
    EXPECT_FALSE(suivante->isEnabled());
    // The band and "+" follow the page: the code they name is the first one shown, never
    // one of another page.
    EXPECT_EQ(f->bandeau->text(), "Incident 193");
    EXPECT_TRUE(g.panel(0)->isSelected());
    QTest::mouseClick(f->boutonAjout(), Qt::LeftButton);
    EXPECT_EQ(incidents(), QStringList({"1|I193|FR|FR1234567890|P01|VET1"}));
    // Panel 3 of this page is code 193 + 3 = 196. The first touch picks it and the second adds it.
    toucher(*f, 3);
    EXPECT_EQ(f->bandeau->text(), "Incident 196");
    toucher(*f, 3);
    EXPECT_EQ(incidents(), QStringList({"1|I193|FR|FR1234567890|P01|VET1", "2|I196|FR|FR1234567890|P01|VET1"}));
    // Back one page: the first code of that page.
    QTest::mouseClick(g.pageUpButton(), Qt::LeftButton);
    // One page back starts 8 codes earlier: 193 - 8 = 185.
    EXPECT_EQ(f->bandeau->text(), "Incident 185");
}

// Shown modally as the library shows it: the window, the picker, the grid, a picture,
// and Esc or the close button leave it.
TEST_F(IncidentsTest, ModalWindowAsLaidOut)
{
    code("SOU", "Souillure fecale", "*", 3, 1, "O");
    code("HEM", "Hematome de saignee", "*", 3, 2);
    code("LON", "Longe abimee a la fente", "*", 3, 3);
    code("CUI", "Cuir arrache sur le flanc", "*", 3, 4);
    code("PAT", "Patte cassee a l'abattage", "*", 3, 5);
    ecrireCodes();
    ouvrir();
    // The same checks run twice, once left with Esc and once with the close button.
    for (const char* sortie : {"Esc", "Fermer"}) {
        SCOPED_TRACE(sortie);
        insp::TFISIncidents f(*appel);
        EXPECT_EQ(f.objectName(), "FISIncidents");
        EXPECT_EQ(f.windowTitle(), "Incidents");
        EXPECT_EQ(f.grilleCarcasse()->dataModel().column(5).title, "N° IDENTIFICATION");
        // Runs once exec below has shown the form modally, since exec does not return until the
        // form closes.
        test::whenModalShown<insp::TFISIncidents>([sortie](insp::TFISIncidents* f) {
            EXPECT_EQ(f->windowTitle(), "Incidents --- " + insp::TitreModule());
            EXPECT_EQ(f->size(), QSize(834, 684));
            EXPECT_EQ(f->grilleIncidents->panel(0)->size(), QSize(433, 47));
            EXPECT_EQ(f->grilleIncidents->gridColumns(), 1);
            EXPECT_EQ(f->grilleIncidents->gridRows(), 8);
            EXPECT_EQ(f->bandeau->text(), "Souillure fecale");
            EXPECT_EQ(f->BD_IAM->size(), QSize(60, 60));
            EXPECT_EQ(f->BD_IAM->toolTip(), "Supprimer");
            auto* groupe = qobject_cast<QGroupBox*>(f->BD_IAM->parentWidget());
            ASSERT_TRUE(groupe);
            EXPECT_EQ(groupe->title(), " Incidents");
            QStringList titres;
            for (const widgets::Column& c : f->grilleCarcasse()->dataModel().columns())
                titres << c.field + "=" + c.title;
            EXPECT_EQ(titres, QStringList({"CINCID_N_ORDRE=N° ORDRE", "INCID_CODE=INCIDENT", "libelleincident=LIBELLE",
                                           "OPER_CODE=OPERATEUR", "ANIM_PAYS=PAYS NAISSANCE",
                                           "ANIM_NO_IDENT=N° Identification"}));
            if (QLatin1String(sortie) == "Esc") {
                // Each panel is touched twice, picking it then adding it, so all five codes are
                // added, SOU first.
                for (int i : {0, 2, 1, 4, 3}) {
                    QTest::mouseClick(f->grilleIncidents->panel(i), Qt::LeftButton);
                    QTest::mouseClick(f->grilleIncidents->panel(i), Qt::LeftButton);
                }
                test::settle();
                // Every column shows whole, the rows' scroll bar included.
                EXPECT_TRUE(f->grilleCarcasse()->verticalScrollBar()->isVisible());
                EXPECT_EQ(f->grilleCarcasse()->horizontalScrollBar()->maximum(), 0);
                // A picture of the filled form for the screens directory.
                f->grab().save(test::screensDir() + "/incidents.png");
                QTest::keyClick(f, Qt::Key_Escape);
            } else {
                QTest::mouseClick(f->boutonFermer(), Qt::LeftButton);
            }
        });
        // Both ways out give Rejected.
        EXPECT_EQ(f.exec(), QDialog::Rejected);
    }
    // What was added stays: every add was committed.
    EXPECT_EQ(incidents().size(), 5);
    // Only SOU has the consigning flag, so it alone consigns.
    EXPECT_EQ(consignes(), QStringList({"1|Souillure fecale"}));
}

}  // namespace
