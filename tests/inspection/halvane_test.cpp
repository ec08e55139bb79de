// Form_Insp_DLLXE and Form_Insp_DLLXEH called through dlopen exactly as a host calls them:
// short strings of a length byte and Windows-1252 characters, the date as a double. Each
// call must leave no attachment behind.
#include "inspection/include/Halvane.h"
#include "platform/codepage.h"
#include "tests/inspection/inspection_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <deque>
#include <dlfcn.h>
#include <limits>

using namespace varen;

namespace {

using FnInsp = void (*)(HalvaneShortString, int32_t, int32_t, double, HalvaneShortString, HalvaneShortString,
                        HalvaneShortString, HalvaneShortString, HalvaneShortString);
using FnInspH = void (*)(uint32_t, HalvaneShortString, int32_t, int32_t, double, HalvaneShortString, HalvaneShortString,
                         HalvaneShortString, HalvaneShortString, HalvaneShortString);

// A short string as the host builds it.
struct Court {
    explicit Court(const QString& texte)
    {
        const QByteArray ansi = platform::toAnsi(texte);
        octets.append(char(std::min<qsizetype>(ansi.size(), 255)));
        octets.append(ansi.left(255));
    }
    HalvaneShortString p() const { return reinterpret_cast<const unsigned char*>(octets.constData()); }
    QByteArray octets;
};

class HalvaneTest : public test::InspectionTest {
protected:
    void SetUp() override
    {
        test::InspectionTest::SetUp();
        bibliotheque = dlopen(VAREN_HALVANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(bibliotheque, nullptr) << dlerror();
        insp = reinterpret_cast<FnInsp>(dlsym(bibliotheque, "Form_Insp_DLLXE"));
        inspH = reinterpret_cast<FnInspH>(dlsym(bibliotheque, "Form_Insp_DLLXEH"));
        ASSERT_NE(insp, nullptr);
        ASSERT_NE(inspH, nullptr);
    }

    // One call with the fixture's carcass and this mode; checks that it left nothing open.
    void appeler(const QString& mode, double date = std::numeric_limits<double>::quiet_NaN())
    {
        const Court m(mode), pays(contexte.AnimPays), ident(contexte.AnimNoIdent), espece(contexte.EspeceCode),
            oper(contexte.OperCode), poste(contexte.PosteNumero);
        QTimer minuterie;
        minuterie.setInterval(20);
        QObject::connect(&minuterie, &QTimer::timeout, [this] { surveiller(); });
        minuterie.start();
        insp(m.p(), contexte.EntreeBon, contexte.EntreeTuerie, std::isnan(date) ? contexte.EntreeDate : date, pays.p(),
             ident.p(), espece.p(), oper.p(), poste.p());
        verifieFin();
    }
    void verifieFin()
    {
        const QStringList restes = lignes(
            "SELECT (SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
            " AND MON$SYSTEM_FLAG = 0) FROM RDB$DATABASE");
        EXPECT_EQ(restes, QStringList({"0"})) << "attachments left open";
    }
    // Acts in the library's modal form once it shows (its classes are the library's own:
    // found by name). The library's messages are its own message boxes: each is noted in
    // boites and answered with its default button.
    void quandFormulaire(const char* nom, std::function<void(QWidget*)> action)
    {
        nomAttendu = QString::fromLatin1(nom);
        actionAttendue = std::move(action);
    }
    void surveiller()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (auto* boite = qobject_cast<QMessageBox*>(w)) {
            boites << boite->text();
            QAbstractButton* b = boite->defaultButton() ? boite->defaultButton() : boite->buttons().value(0);
            if (!reponses.empty()) {
                if (QAbstractButton* voulu = boite->button(reponses.front()))
                    b = voulu;
                reponses.pop_front();
            }
            if (b)
                b->click();
            return;
        }
        if (actionAttendue && w->objectName() == nomAttendu) {
            auto action = std::move(actionAttendue);
            actionAttendue = {};
            action(w);
            return;
        }
        // An entry form nobody asked to drive: closed as the inspector closes it.
        if (auto* fermer = w->findChild<QPushButton*>(QStringLiteral("BoutonFermer")))
            fermer->click();
    }
    static void cliquer(QWidget* fenetre, const char* bouton)
    {
        auto* b = fenetre->findChild<QPushButton*>(QString::fromLatin1(bouton));
        ASSERT_NE(b, nullptr) << bouton;
        b->click();
    }

    const QString sommaire = "SELECT IPM, LESION, INCIDENT, CONSIGNE FROM CARCASSE_INSP";
    QString nomAttendu;
    std::function<void(QWidget*)> actionAttendue;
    QStringList boites;
    std::deque<QMessageBox::StandardButton> reponses;  // for the questions, in order
    void* bibliotheque = nullptr;
    FnInsp insp = nullptr;
    FnInspH inspH = nullptr;
};

TEST_F(HalvaneTest, LowerCaseAndUnknownModesOnlyConnect)
{
    for (const char* mode : {"l", "i", "ip", "c", "n", "X", ""}) {
        SCOPED_TRACE(mode);
        appeler(mode);
    }
    EXPECT_TRUE(lignes(sommaire).isEmpty());
    EXPECT_TRUE(boites.isEmpty());
}

TEST_F(HalvaneTest, ConsignmentValidatedThenRefusedTheSecondTime)
{
    quandFormulaire("FISConsignes", [](QWidget* w) { cliquer(w, "Valider"); });
    appeler("C");
    EXPECT_EQ(lignes("SELECT CARCO_N_ORDRE, CARCO_MOTIFC, ANIM_NO_IDENT FROM CARCASSE_CONSIGNE"),
              QStringList({"1|M1|FR1234567890"}));
    EXPECT_EQ(lignes(sommaire), QStringList({"T|F|F|T"}));
    const QStringList avant = lignes("SELECT IPM_DATEMOD, CONSIGNE_DATEMOD FROM CARCASSE_INSP");

    appeler("C");  // no form: the message, then rollback
    EXPECT_EQ(boites, QStringList({"ANIMAL DEJA CONSIGNE !"}));
    EXPECT_EQ(lignes("SELECT COUNT(*) FROM CARCASSE_CONSIGNE"), QStringList({"1"}));
    EXPECT_EQ(lignes("SELECT IPM_DATEMOD, CONSIGNE_DATEMOD FROM CARCASSE_INSP"), avant);
}

TEST_F(HalvaneTest, ConsignmentCancelledStillRefreshesTheSummary)
{
    quandFormulaire("FISConsignes", [](QWidget* w) { cliquer(w, "Annuler"); });
    appeler("C");
    EXPECT_TRUE(lignes("SELECT * FROM CARCASSE_CONSIGNE").isEmpty());
    EXPECT_EQ(lignes(sommaire), QStringList({"T|F|F|F"}));
}

TEST_F(HalvaneTest, SecondCallEditsTheSummaryRow)
{
    appeler("L");
    EXPECT_EQ(lignes(sommaire), QStringList({"T|F|F|F"}));
    // Rows recorded elsewhere since: the next call's refresh sees them.
    auto base = t->connectAgain();
    {
        db::Transaction tr(base.get());
        db::Query q(base.get(), &tr);
        q.setSql(
            "INSERT INTO CARCASSE_INCIDENTS (ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE, ANIM_PAYS, ANIM_NO_IDENT,"
            " CINCID_N_ORDRE, INCID_CODE) VALUES ('B', 345, '2026-12-11', 'FR', 'FR1234567890', 1, 'SAL')");
        q.execSql();
        q.setSql(
            "UPDATE CARCASSE_INSP SET IPM_DATEMOD = '2000-01-01', LESION_DATEMOD = '2000-01-01',"
            " INCIDENT_DATEMOD = '2000-01-01', CONSIGNE_DATEMOD = '2000-01-01'");
        q.execSql();
        tr.commit();
    }
    base.reset();
    appeler("IP");
    EXPECT_EQ(lignes(sommaire), QStringList({"T|F|T|F"}));
    EXPECT_EQ(lignes("SELECT COUNT(*) FROM CARCASSE_INSP WHERE IPM_DATEMOD = 'TODAY' AND LESION_DATEMOD = 'TODAY'"
                     " AND INCIDENT_DATEMOD = 'TODAY' AND CONSIGNE_DATEMOD = 'TODAY'"),
              QStringList({"1"}));
}

// Mode L driven: a lesion added then deleted leaves the summary at LESION "F", IPM "T".
TEST_F(HalvaneTest, LesionFormAddsAndDeletesThenTheSummaryFollows)
{
    executer({"INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'ABC')"});
    QStringList vu;
    quandFormulaire("FISLesions", [this, &vu](QWidget* w) {
        vu << w->windowTitle().section(" --- ", 0, 0);
        w->findChild<QWidget*>("grilleLesions")->findChild<QAbstractButton*>()->click();
        cliquer(w, "BoutonAjout");
        vu << lignes("SELECT LESI_CODE FROM CARCASSE_LESIONS");
        reponses.push_back(QMessageBox::Yes);
        // From a slot of its own: the watcher must run while the question is shown.
        QTimer::singleShot(0, w, [w] {
            w->findChild<QAbstractButton*>("BD_IAM")->click();
            cliquer(w, "BoutonFermer");
        });
    });
    appeler("L");
    EXPECT_EQ(vu, QStringList({"Lésions", "ABC"}));
    EXPECT_EQ(boites, QStringList({"Voulez vous supprimer la lésion ?"}));
    EXPECT_TRUE(lignes("SELECT * FROM CARCASSE_LESIONS").isEmpty());
    EXPECT_EQ(lignes(sommaire), QStringList({"T|F|F|F"}));
}

// Modes I and IP show the incident form; IP leaves out the codes of priority 1 and 2.
TEST_F(HalvaneTest, IncidentFormOfModesIAndIP)
{
    executer({"UPDATE CODIF_INCIDENT SET INCID_ESPECE = '*', INCID_AFFPRIO = 3",
              "INSERT INTO CODIF_INCIDENT (INCID_CODE, INCID_LIBELLE, INCID_ESPECE, INCID_AFFPRIO) VALUES"
              " ('PRI', 'Prioritaire', '*', 1)"});
    auto codes = [this](const char* mode) {
        QStringList vu;
        quandFormulaire("FISIncidents", [&vu](QWidget* w) {
            for (QAbstractButton* panneau : w->findChild<QWidget*>("grilleIncidents")->findChildren<QAbstractButton*>())
                if (!panneau->text().isEmpty() && panneau->isVisible())
                    vu << panneau->text();
            cliquer(w, "BoutonFermer");
        });
        appeler(mode);
        return vu;
    };
    EXPECT_EQ(codes("I"), QStringList({"Prioritaire", "Souillure"}));
    EXPECT_EQ(codes("IP"), QStringList({"Souillure"}));
    EXPECT_EQ(lignes(sommaire), QStringList({"T|F|F|F"}));
}

// Mode N: a notifiable pair recorded, the summary left as it is.
TEST_F(HalvaneTest, NotifiableFormLeavesTheSummary)
{
    executer({"UPDATE LESION SET LESI_OF = 'DOUVE' WHERE LESICODE = 'DOU'",
              "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'DOU')"});
    quandFormulaire("FISNotif", [](QWidget* w) {
        w->findChild<QWidget*>("grilleNotif")->findChild<QAbstractButton*>()->click();
        cliquer(w, "BoutonAjout");
        cliquer(w, "BoutonFermer");
    });
    appeler("N");
    EXPECT_EQ(lignes("SELECT ORGA_CODE, LESI_CODE FROM CARCASSE_LESIONS"), QStringList({"FOIE|DOU"}));
    EXPECT_TRUE(lignes(sommaire).isEmpty());
}

TEST_F(HalvaneTest, ModeNCommitsWithoutTouchingTheSummary)
{
    appeler("N");
    EXPECT_TRUE(lignes(sommaire).isEmpty());
}

// Short strings at their limits, and a text in the sites' code page.
TEST_F(HalvaneTest, ShortStringsAsTheHostBuildsThem)
{
    contexte.AnimNoIdent = QString::fromUtf8("ÉÈ€Ü12345678");  // 12 characters, one byte each
    quandFormulaire("FISConsignes", [](QWidget* w) { cliquer(w, "Valider"); });
    appeler("C");
    EXPECT_EQ(lignes("SELECT ANIM_NO_IDENT FROM CARCASSE_CONSIGNE"), QStringList({QString::fromUtf8("ÉÈ€Ü12345678")}));
    // An empty mode (length byte 0) and a mode of 255 characters open nothing.
    appeler(QString());
    appeler(QString(255, u'L'));
    EXPECT_TRUE(boites.isEmpty());
}

// What the columns cannot hold is refused with a message, and nothing of the call stays.
TEST_F(HalvaneTest, BadValuesEndTheCallCleanly)
{
    struct Cas {
        const char* nom;
        std::function<void(insp::ContexteInspection&)> abimer;
    } cas[] = {
        {"identification de 40 caractères", [](auto& c) { c.AnimNoIdent = QString(40, u'9'); }},
        {"espèce de 5 caractères", [](auto& c) { c.EspeceCode = QStringLiteral("BOVIN"); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const insp::ContexteInspection garde = contexte;
        c.abimer(contexte);
        boites.clear();
        quandFormulaire("FISConsignes", [](QWidget* w) { cliquer(w, "Valider"); });
        appeler("C");
        ASSERT_FALSE(boites.isEmpty());
        EXPECT_TRUE(boites.last().startsWith("Erreur pendant l'inspection : ")) << boites.last().toStdString();
        EXPECT_TRUE(lignes("SELECT * FROM CARCASSE_CONSIGNE").isEmpty());
        EXPECT_TRUE(lignes(sommaire).isEmpty());
        contexte = garde;
        QCoreApplication::processEvents();
    }
    // Odd numbers and dates are values like others: the call works on them.
    contexte.EntreeBon = -1;
    contexte.EntreeTuerie = -7;
    appeler("L", 1e300);
    appeler("L", std::numeric_limits<double>::quiet_NaN());
}

TEST_F(HalvaneTest, UnreachableDatabaseOpensNoForm)
{
    platform::registerDatabase(t->path() + ".absente", QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    // The connection module says so and asks for another path: the user gives up.
    appeler("C");
    EXPECT_FALSE(boites.isEmpty());
    EXPECT_TRUE(lignes("SELECT * FROM CARCASSE_CONSIGNE").isEmpty());
}

TEST_F(HalvaneTest, OwnerWindowIsKeptAndIgnoredOffscreen)
{
    quandFormulaire("FISConsignes", [](QWidget* w) { cliquer(w, "Annuler"); });
    const Court m("C"), pays(contexte.AnimPays), ident(contexte.AnimNoIdent), espece(contexte.EspeceCode),
        oper(contexte.OperCode), poste(contexte.PosteNumero);
    QTimer minuterie;
    minuterie.setInterval(20);
    QObject::connect(&minuterie, &QTimer::timeout, [this] { surveiller(); });
    minuterie.start();
    inspH(0x4400007u, m.p(), contexte.EntreeBon, contexte.EntreeTuerie, contexte.EntreeDate, pays.p(), ident.p(),
          espece.p(), oper.p(), poste.p());
    verifieFin();
    EXPECT_EQ(lignes(sommaire), QStringList({"T|F|F|F"}));
}

}  // namespace
