// The monkey: on a real embedded database, calls of each mode (L, I, IP, N, C) in which
// random touches on the panels and buttons, keys of the keyboard and Escapes follow each
// other until the form is left; after each call a checker reads what the database holds.
// Seeded and reproducible: VAREN_SINGE_GRAINE sets the seed, VAREN_SINGE_TOUCHES the
// number of actions per mode (300 by default; a few thousand for the long run).
#include "inspection/Clavier.h"
#include "inspection/Halvane_Appel.h"
#include "platform/widgets/panel_grid.h"
#include "tests/inspection/inspection_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <random>

using namespace varen;

namespace {

// Returns the variable only when it parses as an integer above zero; unset, zero, negative or
// non-numeric values fall back to defaut.
int parEnvironnement(const char* nom, int defaut)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(nom, &ok);
    return ok && v > 0 ? v : defaut;
}

// Parameterised by the mode string. enAttente_ is shared between agir and the slots it defers.
class SingeTest : public test::InspectionTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        test::InspectionTest::SetUp();
        // The LESI_ORG rows with CONSIGNE 'O' are the pairs that verifier later requires a
        // consignment for.
        QStringList sql = {
            "UPDATE LESION SET LESI_OF = 'DOUVE' WHERE LESICODE = 'DOU'",
            "INSERT INTO LESION (LESICODE, LESILIBE) VALUES ('TUB', 'Tuberculose')",
            "INSERT INTO LESION (LESICODE, LESILIBE, LESI_OF) VALUES ('VAR', 'Varon', 'VARON')",
            "INSERT INTO LESI_ORG (ORGANE, LESION, CONSIGNE) VALUES ('FOIE', 'ABC', 'O')",
            "INSERT INTO LESI_ORG (ORGANE, LESION, CONSIGNE) VALUES ('POUM', 'TUB', 'O')",
            "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'DOU')",
            "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('POUM', 'VAR')",
            "UPDATE CODIF_INCIDENT SET INCID_ESPECE = '*', INCID_AFFPRIO = 3",
        };
        // More organs, notifiable pairs and incident codes than panels: the pickers page.
        for (int i = 1; i <= 20; ++i) {
            // Twenty extra organs, each paired with DOU, give the pickers more entries than
            // panels.
            sql << QStringLiteral("INSERT INTO ORGANE (ORGACODE, ORGALIBE) VALUES ('O%1', 'Organe numéro %1')").arg(i);
            sql << QStringLiteral("INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('O%1', 'DOU')").arg(i);
        }
        // Twelve incident codes: priority i % 4 runs through 0 to 3, and only i = 5 and i = 10 get
        // INCID_CONSIGNE 'O'; the rest get NULL.
        for (int i = 1; i <= 12; ++i)
            sql << QStringLiteral(
                       "INSERT INTO CODIF_INCIDENT (INCID_CODE, INCID_LIBELLE, INCID_ESPECE, INCID_AFFPRIO, "
                       "INCID_CONSIGNE) VALUES ('I%1', 'Incident %1', '*', %2, %3)")
                       .arg(i)
                       .arg(i % 4)
                       .arg(i % 5 == 0 ? QStringLiteral("'O'") : QStringLiteral("NULL"));
        executer(sql);
    }

    // One random action in the modal window shown, run from a slot of its own (a touch that
    // opens the keyboard or a question runs its loop there while the monkey goes on); false
    // when there is no window or an action is still waiting to run.
    bool agir(std::mt19937& hasard, bool finir)
    {
        // Only the active modal window is acted on. With no window, a hidden one, or an action
        // still queued, it returns false, and the caller counts nothing.
        QWidget* fenetre = QApplication::activeModalWidget();
        if (!fenetre || !fenetre->isVisible() || enAttente_)
            return false;
        // Set before scheduling and cleared inside the deferred slot, or at the skip below, so at
        // most one action waits at a time.
        enAttente_ = true;
        QPointer<QWidget> w = fenetre;
        // A zero-delay single shot runs the action from the event loop rather than inside this
        // call. If the action opens a nested loop, the monkey's timer keeps firing in it. The
        // QPointer skips a window destroyed in the meantime.
        auto plusTard = [this, w](std::function<void(QWidget*)> geste) {
            QTimer::singleShot(0, [this, w, geste] {
                enAttente_ = false;
                if (w && w->isVisible())
                    geste(w);
            });
        };
        auto touche = [&](int k) { plusTard([k](QWidget* cible) { QTest::keyClick(cible, Qt::Key(k)); }); };
        auto tirage = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(hasard)); };
        // Out of 100 draws: 0 to 2 send Escape (3 %), 3 to 12 send a letter (10 %), and 13 to 99
        // go to a button (87 %).
        const int de = tirage(100);
        // Once the budget is spent, finir makes every action an Escape, which drives the call out
        // of its forms.
        if (finir || de < 3) {
            touche(Qt::Key_Escape);
            return true;
        }
        if (de < 13) {
            touche(Qt::Key_A + tirage(26));
            return true;
        }
        QList<QAbstractButton*> boutons;
        // Only visible, enabled buttons whose window is this modal window are kept; buttons of
        // other open windows are excluded.
        for (QAbstractButton* b : fenetre->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && b->window() == fenetre)
                boutons << b;
        if (boutons.isEmpty()) {
            touche(Qt::Key_Escape);
            return true;
        }
        // The form's own buttons that end it are touched less often than the panels.
        QAbstractButton* b = boutons.at(tirage(int(boutons.size())));
        const QString nom = b->objectName();
        // A button that ends the form is clicked only when tirage(4) is 0, one time in four.
        // Otherwise nothing is scheduled, the flag is cleared, and the turn still counts as an
        // action.
        if ((nom == "BoutonFermer" || nom == "Annuler" || nom == "Valider" || nom == "CancelBtn" || nom == "OkBtn")
            && tirage(4) != 0) {
            enAttente_ = false;
            return true;
        }
        // Sets the answer session.dialogs will give to the question this button raises, picked Yes
        // or No at random, before the click happens.
        if (nom == "BD_IAM")
            session.dialogs->answerMessage(tirage(2) ? platform::MsgResult::Yes : platform::MsgResult::No);
        // Guarded separately from the window, because a button can be deleted or hidden while its
        // window stays.
        QPointer<QAbstractButton> bouton = b;
        plusTard([bouton](QWidget*) {
            if (bouton && bouton->isVisible() && bouton->isEnabled())
                QTest::mouseClick(bouton, Qt::LeftButton);
        });
        return true;
    }
    // True while an action is scheduled but not yet run.
    bool enAttente_ = false;

    // What the database must hold after any call.
    void verifier(const insp::ContexteInspection& c, const QStringList& resumeAvant, bool resumeRafraichi)
    {
        // Each entry is "table|order column", split on '|'. Within each slaughter group the order
        // numbers must be exactly 1 to COUNT: {1,2,3} passes, {1,3} fails because MAX 3 differs
        // from COUNT 2, and {1,1} fails on DISTINCT.
        for (const char* table : {"CARCASSE_LESIONS|CARLE_N_ORDRE", "CARCASSE_INCIDENTS|CINCID_N_ORDRE",
                                  "CARCASSE_CONSIGNE|CARCO_N_ORDRE"}) {
            const QString t = QString::fromLatin1(table).section(u'|', 0, 0);
            const QString n = QString::fromLatin1(table).section(u'|', 1, 1);
            EXPECT_EQ(
                lignes(QStringLiteral("SELECT ENTREE_TUERIE, COUNT(*), MIN(%1), MAX(%1), COUNT(DISTINCT %1) FROM %2"
                                      " GROUP BY ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE"
                                      " HAVING MIN(%1) <> 1 OR MAX(%1) <> COUNT(*) OR COUNT(DISTINCT %1) <> COUNT(*)")
                           .arg(n, t)),
                QStringList())
                << "order numbers of " << t.toStdString() << " not contiguous from 1";
            // No row may have an empty species, country or identifier, or a non-positive slaughter
            // number.
            EXPECT_EQ(lignes(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ESPECE_CODE = '' OR ANIM_PAYS = ''"
                                            " OR ANIM_NO_IDENT = '' OR ENTREE_TUERIE <= 0")
                                 .arg(t)),
                      QStringList({"0"}));
        }
        // This suffix is appended to queries that alias the checked table as X. It keeps only rows
        // with no consignment for the same animal key.
        const QString sansConsigne = QStringLiteral(
            " AND NOT EXISTS (SELECT 1 FROM CARCASSE_CONSIGNE C WHERE C.ESPECE_CODE = X.ESPECE_CODE"
            " AND C.ENTREE_TUERIE = X.ENTREE_TUERIE AND C.ENTREE_DATE = X.ENTREE_DATE"
            " AND C.ANIM_PAYS = X.ANIM_PAYS AND C.ANIM_NO_IDENT = X.ANIM_NO_IDENT)");
        // A lesion on an organ whose LESI_ORG pair is flagged CONSIGNE 'O' must leave a
        // consignment on the same animal.
        EXPECT_EQ(lignes("SELECT X.ORGA_CODE, X.LESI_CODE FROM CARCASSE_LESIONS X JOIN LESI_ORG O"
                         " ON O.ORGANE = X.ORGA_CODE AND O.LESION = X.LESI_CODE WHERE O.CONSIGNE = 'O'"
                         + sansConsigne),
                  QStringList())
            << "consigning lesions without a consignment";
        EXPECT_EQ(lignes("SELECT X.INCID_CODE FROM CARCASSE_INCIDENTS X JOIN CODIF_INCIDENT O"
                         " ON O.INCID_CODE = X.INCID_CODE WHERE O.INCID_CONSIGNE = 'O'"
                         + sansConsigne),
                  QStringList())
            << "consigning incidents without a consignment";
        EXPECT_EQ(lignes("SELECT COUNT(*) FROM CARCASSE_INSP WHERE ESPECE_CODE = '' OR ENTREE_BON <= 0"
                         " OR ENTREE_TUERIE <= 0"),
                  QStringList({"0"}));
        // The key of the summary row for this context's species, slip, slaughter number and fixed
        // date.
        const QString cle = QStringLiteral(
                                " WHERE ESPECE_CODE = '%1' AND ENTREE_BON = %2 AND ENTREE_TUERIE = %3"
                                " AND ENTREE_DATE = '2026-12-11'")
                                .arg(c.EspeceCode)
                                .arg(c.EntreeBon)
                                .arg(c.EntreeTuerie);
        const QStringList resume = lignes("SELECT * FROM CARCASSE_INSP" + cle);
        // When the call is not expected to refresh the summary, the row must match the snapshot
        // taken before the call exactly.
        if (!resumeRafraichi) {
            EXPECT_EQ(resume, resumeAvant) << "summary row changed";
            return;
        }
        // What MajCarcasseInsp writes: the animal's rows, today.
        auto existe = [&](const char* table) {
            return lignes(
                       QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ESPECE_CODE = '%2' AND ENTREE_TUERIE = %3"
                                      " AND ENTREE_DATE = '2026-12-11' AND ANIM_PAYS = '%4' AND ANIM_NO_IDENT = '%5'")
                           .arg(QLatin1String(table), c.EspeceCode)
                           .arg(c.EntreeTuerie)
                           .arg(c.AnimPays, c.AnimNoIdent))
                               .value(0)
                               .toInt()
                           > 0
                       ? QStringLiteral("T")
                       : QStringLiteral("F");
        };
        // Exactly one summary row is expected. IPM is T, the other three flags match existe for
        // their tables, and all four date columns hold 'TODAY'.
        EXPECT_EQ(lignes("SELECT IPM, LESION, INCIDENT, CONSIGNE FROM CARCASSE_INSP" + cle
                         + " AND IPM_DATEMOD = 'TODAY' AND LESION_DATEMOD = 'TODAY' AND INCIDENT_DATEMOD = 'TODAY'"
                           " AND CONSIGNE_DATEMOD = 'TODAY'"),
                  QStringList({QStringLiteral("T|%1|%2|%3")
                                   .arg(existe("CARCASSE_LESIONS"), existe("CARCASSE_INCIDENTS"),
                                        existe("CARCASSE_CONSIGNE"))}))
            << "summary row not as MajCarcasseInsp writes it";
    }
};

TEST_P(SingeTest, RandomTouchesKeysAndEscapesLeaveTheCarcassesSound)
{
    const QString mode = QString::fromLatin1(GetParam());
    const int graine = parEnvironnement("VAREN_SINGE_GRAINE", 2512);
    const int total = parEnvironnement("VAREN_SINGE_TOUCHES", 300);
    SCOPED_TRACE(QStringLiteral("mode %1, graine %2 (VAREN_SINGE_GRAINE)").arg(mode).arg(graine).toStdString());
    // Mixing the seed with the mode's hash gives each mode its own sequence from one
    // VAREN_SINGE_GRAINE.
    std::mt19937 hasard(uint32_t(graine) * 31u + uint32_t(qHash(mode)));
    auto tirage = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(hasard)); };
    // Any message shown during a call must be one of these; any other message fails the call.
    const QStringList messagesPermis = {
        "LESION DEJA ATTRIBUEE !!",          "INCIDENT DEJA ATTRIBUE !!",         "ANIMAL DEJA CONSIGNE !",
        "Voulez vous supprimer la lésion ?", "Voulez vous supprimer la lesion ?", "Voulez vous supprimer l'incident ?"};
    int actions = 0;
    // Stops once enough actions have run, or after total calls, so a run whose calls use few
    // actions still ends.
    for (int appelNo = 0; actions < total && appelNo < total; ++appelNo) {
        insp::ContexteInspection c = contexte;
        c.ModeInsp = mode;
        // Two slaughter numbers, two slips and two identifiers make calls come back to carcasses
        // that earlier calls already wrote.
        c.EntreeTuerie = 345 + tirage(2);
        c.EntreeBon = 12 + tirage(2);  // two slips for one carcass: its rows are numbered alike
        c.AnimNoIdent = tirage(2) ? QStringLiteral("FR1234567890") : QStringLiteral("FR0000000002");
        // The reasons form shows only for an animal not yet consigned: some carcasses are
        // freed again (all their consignments, so that their numbers stay contiguous).
        if (mode == "C" && tirage(2))
            executer({QStringLiteral("DELETE FROM CARCASSE_CONSIGNE WHERE ENTREE_TUERIE = %1").arg(c.EntreeTuerie)});
        const QString cle = QStringLiteral(" WHERE ESPECE_CODE = 'B' AND ENTREE_BON = %1 AND ENTREE_TUERIE = %2")
                                .arg(c.EntreeBon)
                                .arg(c.EntreeTuerie);
        // The snapshot key has no date condition, unlike the one verifier uses.
        const QStringList resumeAvant = lignes("SELECT * FROM CARCASSE_INSP" + cle);
        // Read before the call because the call may consign; this decides whether mode C is
        // expected to refresh the summary.
        const bool dejaConsigne =
            !lignes(QStringLiteral("SELECT 1 FROM CARCASSE_CONSIGNE WHERE ENTREE_TUERIE = %1 AND ANIM_NO_IDENT = '%2'")
                        .arg(c.EntreeTuerie)
                        .arg(c.AnimNoIdent))
                 .isEmpty();
        // The budget is 5 to 64 random actions before finir forces Escapes.
        const int budget = 5 + tirage(60);
        int ici = 0;
        QElapsedTimer duree;
        duree.start();
        bool bloque = false;
        QTimer singe;
        singe.setInterval(0);
        // With interval 0 the timer fires on every pass of whatever loop inspecter runs. After 60
        // s in one call it flags bloque and rejects the active dialog, so a hung form cannot stall
        // the suite.
        QObject::connect(&singe, &QTimer::timeout, [&] {
            if (duree.elapsed() > 60000) {
                bloque = true;
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    d->reject();
                return;
            }
            if (agir(hasard, ici >= budget))
                ++ici;
        });
        enAttente_ = false;
        singe.start();
        // Only messages added after this count belong to this call.
        const int vus = session.dialogs->messages().size();
        // inspecter returns only when its forms are left; until then, every action comes from the
        // timer above.
        const insp::ResultatAppel r = insp::inspecter(c);
        singe.stop();
        // Only turns where agir returned true are counted.
        actions += ici;
        SCOPED_TRACE(QStringLiteral("appel %1, tuerie %2, bon %3, %4")
                         .arg(appelNo)
                         .arg(c.EntreeTuerie)
                         .arg(c.EntreeBon)
                         .arg(c.AnimNoIdent)
                         .toStdString());
        ASSERT_FALSE(bloque) << "the call did not end";
        for (const QString& m : session.dialogs->messages().mid(vus))
            EXPECT_TRUE(messagesPermis.contains(m)) << m.toStdString();
        EXPECT_EQ(r, insp::ResultatAppel::Fait);
        // The summary is refreshed in every mode except N, and except C on an animal that was
        // already consigned.
        verifier(c, resumeAvant, mode != "N" && !(mode == "C" && dejaConsigne));
        // Stops at the first failing call, so the scoped traces point to that call.
        if (HasFailure())
            return;
    }
    // Fails if the loop ran out of calls before reaching the wanted number of actions.
    EXPECT_GE(actions, total);
}

// The name generator turns each mode string into the instance's name suffix.
INSTANTIATE_TEST_SUITE_P(Modes, SingeTest, ::testing::Values("L", "I", "IP", "N", "C"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
