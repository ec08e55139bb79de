// The utility module's rights per menu item on a real embedded database: the rights
// created from a Qt menu, the menu and buttons enabled from them, the mail settings, the
// complementary messages of a carcass and the display of the ACTIF flags.
#include "infrastructure/utilb/Gen_UtilB.h"
#include "platform/regional/date_time.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/field_edits.h"
#include "tests/infrastructure/utilb/utilb_fixture.h"
#include "tests/support/qt_events.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace varen;

namespace {

// A main menu four levels deep, with what must be left out of the rights: an untagged
// item's children, a fifth level, a separator, a Tag that is not a number.
struct MenuEssai {
    // The bar owns every menu and action created from it. So the raw pointers below stay valid for
    // as long as the struct lives.
    QMenuBar barre;
    QAction* fichier;
    QAction* ouvrir;
    QAction* niveau2;
    QAction* niveau3;
    QAction* niveau4;
    QAction* niveau5;
    QAction* sousNonTague;
    QAction* nonTague;
    QAction* texteTag;
    QAction* aide;
    QAction* desactive;
    QAction* sousDesactive;

    // Stores the tag as an int in the dynamic "Tag" property and returns the same action, so
    // creation and tagging fit in one expression.
    static QAction* tague(QAction* a, int tag)
    {
        a->setProperty("Tag", tag);
        return a;
    }

    // Tags are written so that, once zero-padded to an even number of digits, they spell the
    // item's path. For example, Ouvrir, Fichier's second entry, has tag 102, which becomes "0102".
    // Niveau 3 has tag 10301, which has five digits and gets one leading zero to make "010301".
    MenuEssai()
    {
        QMenu* mFichier = barre.addMenu("&Fichier");
        fichier = tague(mFichier->menuAction(), 1);
        ouvrir = tague(mFichier->addAction("&Ouvrir"), 102);
        mFichier->addSeparator();
        // The untagged submenu is expected to be left out of the rights, together with its child
        // tagged 777.
        QMenu* mNonTague = mFichier->addMenu("Sans tag");
        nonTague = mNonTague->menuAction();
        sousNonTague = tague(mNonTague->addAction("Sous sans tag"), 777);
        QMenu* m2 = mFichier->addMenu("Niveau &2");
        niveau2 = tague(m2->menuAction(), 103);
        QMenu* m3 = m2->addMenu("Niveau 3");
        niveau3 = tague(m3->menuAction(), 10301);
        QMenu* m4 = m3->addMenu("Niveau 4");
        niveau4 = tague(m4->menuAction(), 1030101);
        // This item sits at a fifth level, below the four that CreDroitProg records, so it must
        // not appear in the list.
        niveau5 = tague(m4->addAction("Niveau 5"), 9);
        QMenu* mDesactive = mFichier->addMenu("Désactivé");
        desactive = tague(mDesactive->menuAction(), 104);
        // The item is disabled before any call. CreDroitProg still records it, but the menu walk
        // must not descend into it.
        desactive->setEnabled(false);
        sousDesactive = tague(mDesactive->addAction("Sous désactivé"), 10401);
        texteTag = mFichier->addAction("Tag texte");
        texteTag->setProperty("Tag", QStringLiteral("abc"));
        // The expected label is "Aide  infos". Every '&' is dropped, including both characters of
        // "&&", which leaves two spaces, and the outer spaces are trimmed.
        aide = tague(barre.addAction("  &Aide && infos  "), 5);
    }
};

class GenUtilBDroitsTest : public test::UtilBTest {
protected:
    // The application is ensured before the base fixture's SetUp runs, because these tests build
    // Qt menus and widgets.
    void SetUp() override
    {
        test::ensureApplication();
        test::UtilBTest::SetUp();
    }
    // Committed by another program.
    void ailleurs(const QString& script) { t->exec(script); }
    // ListeProg holds fixed slots, so wholly empty entries are skipped. Only the used entries come
    // back, each as "program|code|label".
    QStringList liste() const
    {
        QStringList l;
        for (const TDMB::RecordProg& e : DMB->ListeProg) {
            if (!e.NomProg.isEmpty() || !e.Numero.isEmpty() || !e.Libelle.isEmpty())
                l << e.NomProg + "|" + e.Numero + "|" + e.Libelle;
        }
        return l;
    }
    // Every DROIT_PROG row as seen by another connection: user|program|code|label|right.
    QStringList droits()
    {
        t->tr().commitRetaining();
        db::Query q(&t->db(), &t->tr());
        // The ORDER BY keeps the list stable, so it can be compared with a literal list.
        q.sql() << "SELECT * FROM DROIT_PROG ORDER BY DRPUTIL, DRPPROG, DRPCODE";
        q.open();
        QStringList l;
        for (; !q.eof(); q.next())
            l << QStringList{q.fieldByName("DRPUTIL").asString(), q.fieldByName("DRPPROG").asString(),
                             q.fieldByName("DRPCODE").asString(), q.fieldByName("DRPLIBE").asString(),
                             q.fieldByName("DRPDROIT").asString()}
                     .join('|');
        return l;
    }
};

// Rights come from the tagged items of the menu, at most four levels deep. Each item gets one
// DROIT_PROG row per user in UTILISER. A row already present is neither overwritten nor re-dated.
// Afterwards, a second connection can see every row written.
TEST_F(GenUtilBDroitsTest, CreDroitProgRecordsTaggedItemsToFourLevelsAndGivesEveryUserTheRight)
{
    // Two users receive the rights. BRUNO already has code 0102 with right N and label "Ancien",
    // which must survive unchanged.
    ailleurs(
        "INSERT INTO UTILISER (CODE, NOM) VALUES ('BRUNO', 'Bruno');"
        "INSERT INTO UTILISER (CODE, NOM) VALUES ('ALAIN', 'Alain');"
        // A right already there is kept as it is.
        "INSERT INTO DROIT_PROG (DRPUTIL, DRPPROG, DRPCODE, DRPLIBE, DRPDROIT, DRPDATEM)"
        " VALUES ('BRUNO', 'VAREN', '0102', 'Ancien', 'N', '2020-01-01');");
    MenuEssai menu;
    // Taken before the call, so it bounds the DRPDATEM that the call writes.
    const double avant = platform::now();

    DMB->CreDroitProg("VAREN.EXE", &menu.barre);

    // Enabled or not, every tagged item counts.
    EXPECT_EQ(liste(), (QStringList{"VAREN|01|Fichier", "VAREN|0102|Ouvrir", "VAREN|0103|Niveau 2",
                                    "VAREN|010301|Niveau 3", "VAREN|01030101|Niveau 4", "VAREN|0104|Désactivé",
                                    "VAREN|010401|Sous désactivé", "VAREN|05|Aide  infos"}));
    // Eight entries are used, but the list keeps its 200 slots. The unused slots stay empty and
    // liste() skips them.
    EXPECT_EQ(DMB->ListeProg.size(), 200u);

    // Committed: another connection sees them.
    EXPECT_EQ(droits(), (QStringList{
                            "ALAIN|VAREN|01|Fichier|O",
                            "ALAIN|VAREN|0102|Ouvrir|O",
                            "ALAIN|VAREN|0103|Niveau 2|O",
                            "ALAIN|VAREN|010301|Niveau 3|O",
                            "ALAIN|VAREN|01030101|Niveau 4|O",
                            "ALAIN|VAREN|0104|Désactivé|O",
                            "ALAIN|VAREN|010401|Sous désactivé|O",
                            "ALAIN|VAREN|05|Aide  infos|O",
                            "BRUNO|VAREN|01|Fichier|O",
                            "BRUNO|VAREN|0102|Ancien|N",
                            "BRUNO|VAREN|0103|Niveau 2|O",
                            "BRUNO|VAREN|010301|Niveau 3|O",
                            "BRUNO|VAREN|01030101|Niveau 4|O",
                            "BRUNO|VAREN|0104|Désactivé|O",
                            "BRUNO|VAREN|010401|Sous désactivé|O",
                            "BRUNO|VAREN|05|Aide  infos|O",
                        }));
    // The rows written carry the time they were written; the one kept keeps its own.
    db::Query q(&t->db(), &t->tr());
    q.sql() << "SELECT DRPUTIL, DRPCODE, DRPDATEM FROM DROIT_PROG";
    q.open();
    for (; !q.eof(); q.next()) {
        const double quand = q.fieldByName("DRPDATEM").asDateTime();
        if (q.fieldByName("DRPUTIL").asString() == "BRUNO" && q.fieldByName("DRPCODE").asString() == "0102")
            EXPECT_EQ(quand, platform::encodeDate(2020, 1, 1));
        else
            EXPECT_NEAR(quand, avant, 1.0 / 24 / 60);  // within a minute
    }
    EXPECT_TRUE(session.dialogs->messages().isEmpty());

    // A second run finds every row and writes nothing.
    DMB->CreDroitProg("VAREN.EXE", &menu.barre);
    // Two users times eight items gives 16 rows, with none added by the second call.
    EXPECT_EQ(droits().size(), 16);
}

TEST_F(GenUtilBDroitsTest, CreDroitProgProgramNames)
{
    ailleurs("INSERT INTO UTILISER (CODE) VALUES ('U1');");
    struct Cas {
        const char* prog;
        const char* enregistre;
    };
    // Only the upper-case ending is removed, wherever it stands.
    const Cas cas[] = {
        {"GESTION.EXE", "GESTION"}, {"A.EXEB.EXE", "AB"}, {"gestion.exe", "gestion.exe"}, {"PLAIN", "PLAIN"}};
    for (const Cas& c : cas) {
        QMenu menu;
        // Tag 7 has one digit and gets one zero, giving the code "07".
        MenuEssai::tague(menu.addAction("Un"), 7);
        DMB->CreDroitProg(c.prog, &menu);
        ASSERT_FALSE(DMB->ListeProg.empty());
        EXPECT_EQ(DMB->ListeProg[0].NomProg, c.enregistre) << c.prog;
        EXPECT_EQ(DMB->ListeProg[0].Numero, "07");
        EXPECT_EQ(
            main(QString("SELECT COUNT(*) FROM DROIT_PROG WHERE DRPPROG = '%1' AND DRPCODE = '07'").arg(c.enregistre)),
            "1")
            << c.prog;
    }
    // Nothing left of the name: the items are listed, no right is written for them.
    const QString avant = main("SELECT COUNT(*) FROM DROIT_PROG");
    QMenu menu;
    MenuEssai::tague(menu.addAction("Un"), 7);
    // ".EXE" leaves an empty program name. The menu is still listed, but the count of rights must
    // stay as it was.
    DMB->CreDroitProg(".EXE", &menu);
    EXPECT_EQ(DMB->ListeProg[0].Numero, "07");
    EXPECT_EQ(main("SELECT COUNT(*) FROM DROIT_PROG"), avant);
}

TEST_F(GenUtilBDroitsTest, CreDroitProgKeepsMoreThanTwoHundredItemsAndForgetsTheLastMenu)
{
    ailleurs("INSERT INTO UTILISER (CODE) VALUES ('U1');");
    QMenu grand;
    // 250 items, more than the 200 slots the list starts with. All of them must be kept.
    for (int i = 1; i <= 250; ++i)
        MenuEssai::tague(grand.addAction(QString("Article %1").arg(i)), i);
    DMB->CreDroitProg("GRAND", &grand);
    ASSERT_EQ(DMB->ListeProg.size(), 250u);
    // Tag 250 has three digits and is padded to four, giving "0250".
    EXPECT_EQ(DMB->ListeProg[249].Numero, "0250");
    EXPECT_EQ(DMB->ListeProg[249].Libelle, "Article 250");
    EXPECT_EQ(main("SELECT COUNT(*) FROM DROIT_PROG WHERE DRPPROG = 'GRAND'"), "250");
    EXPECT_EQ(main("SELECT DRPLIBE FROM DROIT_PROG WHERE DRPPROG = 'GRAND' AND DRPCODE = '0201'"), "Article 201");

    // A smaller menu afterwards: its items only, the rest of the list empty.
    QMenu petit;
    MenuEssai::tague(petit.addAction("Seul"), 3);
    // The second call must clear the 250 entries of the first one, not just overwrite the first
    // slot.
    DMB->CreDroitProg("PETIT", &petit);
    EXPECT_EQ(liste(), QStringList{"PETIT|03|Seul"});
    EXPECT_EQ(main("SELECT COUNT(*) FROM DROIT_PROG WHERE DRPPROG = 'PETIT'"), "1");

    // No menu at all: nothing listed.
    DMB->CreDroitProg("PETIT", nullptr);
    EXPECT_TRUE(liste().isEmpty());
}

TEST_F(GenUtilBDroitsTest, CreDroitProgReportsARowItCannotWriteAndWritesTheOthers)
{
    ailleurs("INSERT INTO UTILISER (CODE) VALUES ('U1');");
    QMenu menu;
    MenuEssai::tague(menu.addAction("Court"), 1);
    // This label is too long for the column, so its insert fails. That failure produces exactly
    // one message and does not stop the loop, so items 1 and 3 are still written.
    MenuEssai::tague(menu.addAction(QString(150, 'L')), 2);  // longer than DRPLIBE
    MenuEssai::tague(menu.addAction("Autre"), 3);
    DMB->CreDroitProg("PROG", &menu);

    const QStringList messages = session.dialogs->messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Erreur Maj DROIT_PROG : ")) << messages[0].toStdString();
    // The message must carry some detail after the fixed prefix.
    EXPECT_GT(messages[0].size(), QString("Erreur Maj DROIT_PROG : ").size());
    EXPECT_EQ(droits(), (QStringList{"U1|PROG|01|Court|O", "U1|PROG|03|Autre|O"}));
}

TEST_F(GenUtilBDroitsTest, RechDroitProgNeedsTheRowAndTheRightO)
{
    // Only row 01 holds exactly 'O'. 'N', NULL and lower-case 'o' must all count as no right.
    ailleurs(
        "INSERT INTO DROIT_PROG (DRPUTIL, DRPPROG, DRPCODE, DRPDROIT) VALUES ('U1', 'P', '01', 'O');"
        "INSERT INTO DROIT_PROG (DRPUTIL, DRPPROG, DRPCODE, DRPDROIT) VALUES ('U1', 'P', '02', 'N');"
        "INSERT INTO DROIT_PROG (DRPUTIL, DRPPROG, DRPCODE, DRPDROIT) VALUES ('U1', 'P', '03', NULL);"
        "INSERT INTO DROIT_PROG (DRPUTIL, DRPPROG, DRPCODE, DRPDROIT) VALUES ('U1', 'P', '04', 'o');");
    struct Cas {
        const char* util;
        const char* prog;
        const char* code;
        bool droit;
    };
    // Codes are compared as text, so "1" does not match "01". A quote in the user code is taken as
    // part of the value, so that case finds no row. Values longer than their columns give false
    // rather than an error.
    const Cas cas[] = {
        {"U1", "P", "01", true},
        {"U1", "P", "02", false},
        {"U1", "P", "03", false},
        {"U1", "P", "04", false},
        {"U1", "P", "05", false},
        {"U2", "P", "01", false},
        {"U1", "Q", "01", false},
        {"U1", "P", "1", false},
        {"U1' OR '1'='1", "P", "01", false},
        // Longer than their columns: no row can hold them.
        {"U1234567890", "P", "01", false},
        {"U1", "PROGRAMME_AU_NOM_BIEN_TROP_LONG_", "01", false},
        {"U1", "P", "01234567890", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(DMB->RechDroitProg(c.util, c.prog, c.code), c.droit) << c.util << " " << c.prog << " " << c.code;
}

TEST_F(GenUtilBDroitsTest, AffMenuDroitUtilDisablesWhatTheUserMayNotUse)
{
    // Rights are created from a first menu, which is destroyed at the end of the block. The menu
    // checked afterwards is a fresh one with the same tags.
    ailleurs("INSERT INTO UTILISER (CODE) VALUES ('ALAIN');");
    {
        MenuEssai menu;
        DMB->CreDroitProg("VAREN.EXE", &menu.barre);
    }
    ailleurs(
        // The child of the item disabled beforehand says no too, but is not reached.
        "UPDATE DROIT_PROG SET DRPDROIT = 'N' WHERE DRPUTIL = 'ALAIN'"
        " AND DRPCODE IN ('0102', '0103', '010301', '010401');");

    MenuEssai menu;
    // The walk only disables. It descends into an item only if that item was enabled when the walk
    // reached it. It goes no deeper than four levels and leaves untagged items and their children
    // alone.
    DMB->AffMenuDroitUtil("ALAIN", "VAREN.EXE", &menu.barre);
    struct Cas {
        const char* nom;
        QAction* action;
        bool actif;
    };
    // Desactive keeps its right O but stays disabled, because the walk never enables anything.
    // Niveau 4 stays enabled although its parent ends up disabled, because the parent was still
    // enabled when the walk went down into it.
    const Cas cas[] = {
        {"Fichier (right O)", menu.fichier, true},
        {"Ouvrir (right N)", menu.ouvrir, false},
        {"Niveau 2 (right N)", menu.niveau2, false},
        // Its parent was enabled when reached: its own right is looked at too.
        {"Niveau 3 (right N)", menu.niveau3, false},
        {"Niveau 4 (right O)", menu.niveau4, true},
        {"Niveau 5 (no row, too deep)", menu.niveau5, true},
        {"Sans tag", menu.nonTague, true},
        {"Under an untagged item (no row)", menu.sousNonTague, true},
        {"Tag texte", menu.texteTag, true},
        {"Disabled before", menu.desactive, false},
        {"Under a disabled item (right N)", menu.sousDesactive, true},
        {"Aide (right O)", menu.aide, true},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(c.action->isEnabled(), c.actif) << c.nom;

    // A user without any row loses every tagged item the walk reaches.
    MenuEssai autre;
    // With no row at all, every tagged item the walk reaches is disabled. The items outside the
    // walk stay enabled.
    DMB->AffMenuDroitUtil("INCONNU", "VAREN", &autre.barre);
    for (QAction* a : {autre.fichier, autre.ouvrir, autre.niveau2, autre.niveau3, autre.niveau4, autre.aide})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QAction* a : {autre.niveau5, autre.nonTague, autre.sousNonTague, autre.sousDesactive})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(GenUtilBDroitsTest, ButtonsFollowTheMenuItemTheyPerform)
{
    MenuEssai menu;
    QAction horsMenu("Hors menu");
    // Disabled here so that buttons linked to Aide are expected to end up disabled.
    menu.aide->setEnabled(false);

    QWidget panneau;
    auto* ouvrir = new QPushButton("Ouvrir", &panneau);
    auto* aide = new QPushButton("Aide", &panneau);
    auto* sansAction = new QPushButton("Rien", &panneau);
    auto* etrangere = new QPushButton("Hors menu", &panneau);
    auto* tropProfond = new QPushButton("Niveau 5", &panneau);
    auto* outil = new QToolButton(&panneau);  // not a push button: left alone
    auto* groupe = new QGroupBox(&panneau);
    auto* dansGroupe = new QPushButton("Dans un groupe", groupe);  // not on the panel itself
    // LierBouton ties the button's click to the action, and ClicBouton reads that link back. Tool
    // buttons and buttons inside a group box can be linked too.
    TDMB::LierBouton(ouvrir, menu.ouvrir);
    TDMB::LierBouton(aide, menu.aide);
    TDMB::LierBouton(etrangere, &horsMenu);
    TDMB::LierBouton(tropProfond, menu.niveau5);
    TDMB::LierBouton(outil, menu.aide);
    TDMB::LierBouton(dansGroupe, menu.aide);

    // The result is true only when the action is found in the menu and is enabled. Untagged
    // branches are searched, but nothing below four levels is. A null menu or a null action gives
    // false.
    EXPECT_TRUE(DMB->AffBoutonDroitUtil(&menu.barre, menu.ouvrir));
    EXPECT_FALSE(DMB->AffBoutonDroitUtil(&menu.barre, menu.aide));
    EXPECT_TRUE(DMB->AffBoutonDroitUtil(&menu.barre, menu.sousNonTague));  // every item is searched
    EXPECT_FALSE(DMB->AffBoutonDroitUtil(&menu.barre, &horsMenu));
    EXPECT_FALSE(DMB->AffBoutonDroitUtil(&menu.barre, menu.niveau5));
    EXPECT_FALSE(DMB->AffBoutonDroitUtil(&menu.barre, nullptr));
    EXPECT_FALSE(DMB->AffBoutonDroitUtil(nullptr, menu.ouvrir));

    // Each push button that is a direct child of the panel takes the result for its linked action.
    // An unlinked button is disabled. The button inside the group box and the tool button are not
    // touched.
    DMB->affDroitBouton(&menu.barre, &panneau);
    EXPECT_TRUE(ouvrir->isEnabled());
    EXPECT_FALSE(aide->isEnabled());
    EXPECT_FALSE(sansAction->isEnabled());
    EXPECT_FALSE(etrangere->isEnabled());
    EXPECT_FALSE(tropProfond->isEnabled());
    EXPECT_TRUE(dansGroupe->isEnabled());
    // The tool button keeps its link, even though affDroitBouton skipped it.
    EXPECT_EQ(TDMB::ClicBouton(outil), menu.aide);

    // The link is the button's click: clicking performs the item.
    int declenche = 0;
    QObject::connect(menu.ouvrir, &QAction::triggered, [&] { ++declenche; });
    ouvrir->click();
    EXPECT_EQ(declenche, 1);
    // Linked again to another item: the first one is no longer performed.
    TDMB::LierBouton(ouvrir, menu.fichier);
    EXPECT_EQ(TDMB::ClicBouton(ouvrir), menu.fichier);
    ouvrir->click();
    EXPECT_EQ(declenche, 1);
    // An item that is destroyed leaves the button without a handler.
    {
        auto* passagere = new QAction("Passagère");
        auto* bouton = new QPushButton("Passager", &panneau);
        TDMB::LierBouton(bouton, passagere);
        EXPECT_EQ(TDMB::ClicBouton(bouton), passagere);
        // After the action is deleted, ClicBouton must return null, not a dangling pointer.
        delete passagere;
        EXPECT_EQ(TDMB::ClicBouton(bouton), nullptr);
    }
}

TEST_F(GenUtilBDroitsTest, RechInfoMailWithoutRowKeepsTheSettings)
{
    // Non-default values, so the test can show that a failed read leaves them untouched.
    DMB->ParamMail.Hote = "garde";
    DMB->ParamMail.Port = 25;
    EXPECT_FALSE(DMB->RechInfoMail());
    EXPECT_EQ(DMB->ParamMail.Hote, "garde");
    EXPECT_EQ(DMB->ParamMail.Port, 25);
}

TEST_F(GenUtilBDroitsTest, RechInfoMailReadsTheRow)
{
    struct Cas {
        const char* port;
        const char* tls;
        int portLu;
        bool tlsLu;
    };
    // A NULL port reads as 0. Only an upper-case 'O' turns TLS on.
    const Cas cas[] = {
        {"587", "'O'", 587, true}, {"25", "'N'", 25, false}, {"NULL", "NULL", 0, false}, {"465", "'o'", 465, false}};
    for (const Cas& c : cas) {
        // The table is emptied first, so each round reads exactly the one row it inserts.
        ailleurs(QString("DELETE FROM MAIL_PARAM;"
                         "INSERT INTO MAIL_PARAM (MLP_SMTP, MLP_PORT, MLP_USER, MLP_PASSWD, MLP_TLS)"
                         " VALUES ('smtp.example.org', %1, 'abattoir', ' secret ', %2);")
                     .arg(c.port, c.tls));
        // Every field is reset to a different value, so each one must be read again from the row.
        DMB->ParamMail = TDMB::InfoMail{"ancien", 1, "ancien", "ancien", true};
        ASSERT_TRUE(DMB->RechInfoMail()) << c.port;
        EXPECT_EQ(DMB->ParamMail.Hote, "smtp.example.org");
        EXPECT_EQ(DMB->ParamMail.Port, c.portLu) << c.port;
        EXPECT_EQ(DMB->ParamMail.Utilisateur, "abattoir");
        // The spaces around the password are kept, not trimmed.
        EXPECT_EQ(DMB->ParamMail.MotDePasse, " secret ");
        EXPECT_EQ(DMB->ParamMail.TLS, c.tlsLu) << c.tls;
    }
}

TEST_F(GenUtilBDroitsTest, RechInfoMessCompJoinsPairsForBeAndLabelsOtherwise)
{
    // PA and PB are in mode BE, PC and PD in mode CL. The last three rows differ from the first
    // carcass only by date, bon or tuerie, so they must not leak into its result.
    ailleurs(
        "INSERT INTO SI_PARAM (SI_PARAM_PROCESS, SI_PARAM_MODE) VALUES ('PA', 'BE');"
        "INSERT INTO SI_PARAM (SI_PARAM_PROCESS, SI_PARAM_MODE) VALUES ('PB', 'BE');"
        "INSERT INTO SI_PARAM (SI_PARAM_PROCESS, SI_PARAM_MODE) VALUES ('PC', 'CL');"
        "INSERT INTO SI_PARAM (SI_PARAM_PROCESS, SI_PARAM_MODE) VALUES ('PD', 'CL');"
        "INSERT INTO SI_SPECIFE VALUES ('2024-02-05', 10, 3, 'PA', '  Message A  ');"
        "INSERT INTO SI_SPECIFE VALUES ('2024-02-05', 10, 3, 'PB', 'Message B');"
        "INSERT INTO SI_SPECIFE VALUES ('2024-02-05', 10, 3, 'PC', ' Message C ');"
        "INSERT INTO SI_SPECIFE VALUES ('2024-02-05', 10, 3, 'PD', 'Message D');"
        // Other carcasses.
        "INSERT INTO SI_SPECIFE VALUES ('2024-02-06', 10, 3, 'PA', 'Autre jour');"
        "INSERT INTO SI_SPECIFE VALUES ('2024-02-05', 11, 3, 'PA', 'Autre bon');"
        "INSERT INTO SI_SPECIFE VALUES ('2024-02-05', 10, 4, 'PC', 'Autre tuerie');");
    const double jour = platform::encodeDate(2024, 2, 5);
    struct Cas {
        double date;
        int bon;
        int tuerie;
        const char* mode;
        const char* attendu;
    };
    // In mode BE, each trimmed message is prefixed with "process : " and the messages are joined
    // with " / ". In other modes, the trimmed messages are joined with CRLF. An unknown mode, a
    // quote, a different time of day or an unknown bon gives an empty string.
    const Cas cas[] = {
        {jour, 10, 3, "BE", "PA : Message A / PB : Message B"},
        {jour, 10, 3, "CL", "Message C\r\nMessage D"},
        {jour, 10, 4, "CL", "Autre tuerie"},
        {jour, 11, 3, "BE", "PA : Autre bon"},
        {jour, 10, 3, "XX", ""},
        {jour, 10, 3, "'--", ""},
        {jour + 0.5, 10, 3, "BE", ""},  // the day and time must match
        {jour, 99, 3, "BE", ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(DMB->RechInfoMessComp(c.date, c.bon, c.tuerie, c.mode), c.attendu) << c.mode << " " << c.bon;
}

TEST_F(GenUtilBDroitsTest, AffichageActifOnAGridColumn)
{
    EXPECT_FALSE(DMB->ActifVisible);
    EXPECT_FALSE(DMB->ActifModifiable);
    ailleurs("INSERT INTO MOTIFS (CODE, LIBELLE, ACTIF) VALUES ('M1', 'Motif', 'O');");
    // The dataset is bound to the connection that DMB uses, and its update statement writes only
    // ACTIF.
    db::EditDataSet motifs(&appel.FConnexion_mod->IBDatabase1, &appel.FConnexion_mod->IBTransaction1);
    motifs.sql() << "SELECT * FROM MOTIFS";
    motifs.modifySql() << "UPDATE MOTIFS SET ACTIF = :ACTIF WHERE CODE = :OLD_CODE";
    motifs.open();

    // A new grid's text colour is the header colour expected when the column is not marked red.
    const QColor texte = widgets::DataGrid().palette().color(QPalette::WindowText);
    // The first five fields are inputs: the two flags, whether the grid is read-only, the column's
    // own read-only setting, and whether the column ends up hidden. The last two fields are
    // expected results.
    struct Cas {
        bool visible;
        bool modifiable;
        bool grilleLectureSeule;
        bool colonneLectureSeuleAvant;
        bool cachee;
        bool colonneLectureSeule;
        bool rouge;
    };
    // On an editable grid, modifiable false makes the column read-only and its header red, and
    // modifiable true makes it editable. On a read-only grid, the column keeps its own setting,
    // and red marks a read-only column. Visible false hides the column whatever the other settings
    // are.
    const Cas cas[] = {
        {false, false, false, false, true, true, true},
        {true, false, false, false, false, true, true},
        {true, true, false, true, false, false, false},
        {false, true, false, true, true, false, false},
        // A read-only grid keeps the column's own rule.
        {true, false, true, false, false, false, false},
        {true, true, true, true, false, true, true},
    };
    for (const Cas& c : cas) {
        widgets::DataGrid grille;
        grille.setDataSet(&motifs);
        auto actif = widgets::Column::checkBox("ACTIF", "Actif");
        actif.readOnly = c.colonneLectureSeuleAvant;
        grille.setColumns({widgets::Column::text("CODE", "Code"), actif});
        grille.setReadOnly(c.grilleLectureSeule);
        DMB->ActifVisible = c.visible;
        DMB->ActifModifiable = c.modifiable;

        DMB->AffichageActif(&grille);

        // Each case is named by its index in the table, so a failure points to its row.
        const std::string nom = std::to_string(&c - cas);
        EXPECT_EQ(grille.isColumnHidden(1), c.cachee) << nom;
        EXPECT_FALSE(grille.isColumnHidden(0)) << nom;
        EXPECT_EQ(grille.dataModel().column(1).readOnly, c.colonneLectureSeule) << nom;
        const QModelIndex cellule = grille.dataModel().index(0, 1);
        // A cell is editable only when neither the grid nor the column is read-only.
        EXPECT_EQ(grille.dataModel().isEditable(cellule), !c.grilleLectureSeule && !c.colonneLectureSeule) << nom;
        const QVariant titre = grille.dataModel().headerData(1, Qt::Horizontal, Qt::ForegroundRole);
        EXPECT_EQ(titre.value<QColor>(), c.rouge ? QColor(Qt::red) : texte) << nom;
        EXPECT_FALSE(grille.dataModel().headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid()) << nom;
        // Reopening the dataset does not bring the column back.
        motifs.close();
        // The hidden state must outlive a close and reopen of the dataset.
        motifs.open();
        EXPECT_EQ(grille.isColumnHidden(1), c.cachee) << nom;
    }

    // A grid without an ACTIF column, and anything else, are left alone.
    widgets::DataGrid sansActif;
    sansActif.setDataSet(&motifs);
    sansActif.setColumns({widgets::Column::text("CODE", "Code")});
    DMB->ActifVisible = false;
    DMB->AffichageActif(&sansActif);
    EXPECT_FALSE(sansActif.isColumnHidden(0));
    QPushButton bouton;
    DMB->AffichageActif(&bouton);
    EXPECT_TRUE(bouton.isEnabled());
    DMB->AffichageActif(nullptr);
}

TEST_F(GenUtilBDroitsTest, AffichageActifOnACheckBox)
{
    QWidget fiche;
    for (bool visible : {false, true}) {
        for (bool modifiable : {false, true}) {
            // A new box in each round, owned by the form, so no state is carried over from the
            // previous flags.
            auto* coche = new widgets::DbCheckBox("Actif", &fiche);
            DMB->ActifVisible = visible;
            DMB->ActifModifiable = modifiable;
            DMB->AffichageActif(coche);
            // isHidden is used because the form is never shown. Qt's isVisible would be false for
            // every child, whereas isHidden reports only an explicit hide.
            EXPECT_EQ(!coche->isHidden(), visible);
            EXPECT_EQ(coche->isEnabled(), modifiable);
        }
    }
}

}  // namespace
