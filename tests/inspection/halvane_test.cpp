// Form_Insp_DLLXE and Form_Insp_DLLXEH called through dlopen exactly as a host calls them:
// short strings of a length byte and Windows-1252 characters, the date as a double. Each
// call must leave no attachment behind.
#include "inspection/include/Halvane.h"
#include "platform/codepage.h"
#include "tests/inspection/inspection_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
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
    // Bytes as they come, even those no text would give.
    static Court brut(const QByteArray& octets)
    {
        Court c{QString()};
        c.octets = char(octets.size()) + octets;
        return c;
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
        resultat = reinterpret_cast<int32_t (*)()>(dlsym(bibliotheque, "Form_Insp_Resultat"));
        ASSERT_NE(insp, nullptr);
        ASSERT_NE(inspH, nullptr);
        ASSERT_NE(resultat, nullptr);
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
    // A call with these short strings as they are (null for a null pointer).
    void appelerBrut(const Court* m, int32_t bon, int32_t tuerie, double date, const Court* pays, const Court* ident,
                     const Court* espece, const Court* oper, const Court* poste)
    {
        QTimer minuterie;
        minuterie.setInterval(20);
        QObject::connect(&minuterie, &QTimer::timeout, [this] { surveiller(); });
        minuterie.start();
        auto p = [](const Court* c) { return c ? c->p() : nullptr; };
        insp(p(m), bon, tuerie, date, p(pays), p(ident), p(espece), p(oper), p(poste));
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
        if (!qobject_cast<QMessageBox*>(w))
            formulaires.insert(w->objectName());
        if (auto* boite = qobject_cast<QMessageBox*>(w)) {
            boites << boite->text();
            if (boite->buttons().size() > 1 && boite->defaultButton())
                defauts << boite->defaultButton()->text();
            for (QAbstractButton* b : boite->buttons())
                if (b->width() < 120 || b->height() < 60)
                    petitsBoutons << b->text();
            QAbstractButton* b = boite->defaultButton() ? boite->defaultButton() : boite->buttons().value(0);
            if (!reponses.empty()) {
                // The library's buttons are its own ("Oui", "Non"): found by their role.
                const QMessageBox::ButtonRole role =
                    reponses.front() == QMessageBox::Yes ? QMessageBox::YesRole : QMessageBox::NoRole;
                for (QAbstractButton* voulu : boite->buttons())
                    if (boite->buttonRole(voulu) == role)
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
    QSet<QString> formulaires;  // the forms shown
    QStringList petitsBoutons;
    QStringList defauts;  // the default answers of the questions  // buttons of message boxes smaller than a finger
    std::deque<QMessageBox::StandardButton> reponses;  // for the questions, in order
    void* bibliotheque = nullptr;
    int32_t (*resultat)() = nullptr;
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
    EXPECT_TRUE(petitsBoutons.isEmpty()) << petitsBoutons.join(", ").toStdString();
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
        vu << w->windowTitle();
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
    EXPECT_EQ(defauts, QStringList({"Non"}));  // the safe answer
    EXPECT_TRUE(petitsBoutons.isEmpty()) << petitsBoutons.join(", ").toStdString();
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
    // The pair shown first is the current one: touching it adds it.
    quandFormulaire("FISNotif", [](QWidget* w) {
        w->findChild<QWidget*>("grilleNotif")->findChild<QAbstractButton*>("panel0")->click();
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

// Values that cannot name a carcass are refused before any form opens, in one message
// that says why: nothing is written, and the host learns that nothing was done.
TEST_F(HalvaneTest, KeysThatNameNoCarcassAreRefusedBeforeAnyForm)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double jour = contexte.EntreeDate;
    const Court bon1("B"), fr("FR"), id("FR1234567890"), vet("VET1"), p01("P01"), vide{QString()};
    const Court idNul =
        Court::brut(QByteArray("FR12\0"
                               "4567890",
                               12));
    const Court paysIndefini = Court::brut(QByteArray("F\x81"));
    const Court idTropLong("FR12345678901"), posteLong("P001"), operLong("VETERINA1"), especeLongue("BOVIN");
    struct Cas {
        const char* nom;
        int32_t bon, tuerie;
        double date;
        const Court *pays, *ident, *espece, *oper, *poste;
        const char* motif;
    } cas[] = {
        {"chaînes nulles", 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "L'espèce est vide."},
        {"chaînes vides", 12, 345, jour, &vide, &vide, &vide, &vide, &vide, "L'identification est vide."},
        {"bon 0", 0, 345, jour, &fr, &id, &bon1, &vet, &p01, "Le numéro de bon 0 n'est pas valable."},
        {"tuerie négative", 12, -7, jour, &fr, &id, &bon1, &vet, &p01, "Le numéro de tuerie -7 n'est pas valable."},
        {"date zéro", 12, 345, 0, &fr, &id, &bon1, &vet, &p01,
         "La date d'entrée n'est pas une date entre 1900 et 2100."},
        {"date NaN", 12, 345, nan, &fr, &id, &bon1, &vet, &p01, "La date d'entrée"},
        {"date 1e300", 12, 345, 1e300, &fr, &id, &bon1, &vet, &p01, "La date d'entrée"},
        {"date infinie", 12, 345, std::numeric_limits<double>::infinity(), &fr, &id, &bon1, &vet, &p01,
         "La date d'entrée"},
        {"NUL dans l'identification", 12, 345, jour, &fr, &idNul, &bon1, &vet, &p01,
         "L'identification contient un caractère interdit."},
        {"octet hors Windows-1252", 12, 345, jour, &paysIndefini, &id, &bon1, &vet, &p01,
         "Le pays de naissance contient un caractère interdit."},
        {"identification de 13", 12, 345, jour, &fr, &idTropLong, &bon1, &vet, &p01,
         "L'identification « FR12345678901 » dépasse 12 caractères."},
        {"espèce de 5", 12, 345, jour, &fr, &id, &especeLongue, &vet, &p01, "L'espèce « BOVIN » dépasse 1 caractère."},
        {"poste de 4", 12, 345, jour, &fr, &id, &bon1, &vet, &posteLong, "Le poste « P001 » dépasse 3 caractères."},
        {"opérateur de 9", 12, 345, jour, &fr, &id, &bon1, &operLong, &p01,
         "L'opérateur « VETERINA1 » dépasse 8 caractères."},
    };
    for (const char* mode : {"L", "I", "IP", "C", "N"})
        for (const Cas& c : cas) {
            SCOPED_TRACE(std::string(mode) + " / " + c.nom);
            boites.clear();
            formulaires.clear();
            quandFormulaire("FISConsignes", [](QWidget* w) { cliquer(w, "Valider"); });
            const Court m(QString::fromLatin1(mode));
            appelerBrut(&m, c.bon, c.tuerie, c.date, c.pays, c.ident, c.espece, c.oper, c.poste);
            EXPECT_TRUE(formulaires.isEmpty());
            ASSERT_EQ(boites.size(), 1);
            EXPECT_TRUE(boites[0].startsWith("L'inspection ne peut pas s'ouvrir")) << boites[0].toStdString();
            EXPECT_TRUE(boites[0].contains(QString::fromUtf8(c.motif))) << boites[0].toStdString();
            EXPECT_EQ(resultat(), 1);
        }
    EXPECT_EQ(lignes("SELECT (SELECT COUNT(*) FROM CARCASSE_INSP) + (SELECT COUNT(*) FROM CARCASSE_CONSIGNE)"
                     " + (SELECT COUNT(*) FROM CARCASSE_LESIONS) + (SELECT COUNT(*) FROM CARCASSE_INCIDENTS)"
                     " FROM RDB$DATABASE"),
              QStringList({"0"}));
    // An unknown mode does nothing, whatever the values: no message.
    boites.clear();
    const Court x("X");
    appelerBrut(&x, 0, 0, nan, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(boites.isEmpty());
    EXPECT_EQ(resultat(), 0);
}

// A lesion label of 80 characters: the row's label and the consignment's comment are cut
// to their 80 characters, and the carcass is consigned.
TEST_F(HalvaneTest, ConsigningLesionWithALongLabelConsigns)
{
    const QString libelle = QStringLiteral("Tuberculose généralisée ") + QString(56, u'x');
    ASSERT_EQ(libelle.size(), 80);
    executer({QStringLiteral("UPDATE LESION SET LESILIBE = '%1' WHERE LESICODE = 'ABC'").arg(libelle),
              "INSERT INTO LESI_ORG (ORGANE, LESION, CONSIGNE) VALUES ('FOIE', 'ABC', 'O')"});
    // From a slot of its own: an error, if any, is answered by the watcher.
    quandFormulaire("FISLesions", [](QWidget* w) {
        QTimer::singleShot(0, w, [w] {
            w->findChild<QWidget*>("grilleLesions")->findChild<QAbstractButton*>("panel0")->click();
            cliquer(w, "BoutonAjout");
            cliquer(w, "BoutonFermer");
        });
    });
    appeler("L");
    EXPECT_TRUE(boites.isEmpty()) << boites.join(" / ").toStdString();
    EXPECT_EQ(lignes("SELECT LESI_CODE FROM CARCASSE_LESIONS"), QStringList({"ABC"}));
    EXPECT_EQ(lignes("SELECT CARCO_COMMENTAIRE1 FROM CARCASSE_CONSIGNE"),
              QStringList({(QStringLiteral("Foie ") + libelle).left(80).trimmed()}));
    EXPECT_EQ(lignes(sommaire), QStringList({"T|T|F|T"}));
    EXPECT_EQ(resultat(), 0);
}

// A finding whose automatic consignment the database refuses is not kept either: the error
// is shown, the form stays usable, and the host learns that the call did not do it all.
// In mode C the refusal ends the call, its work rolled back.
TEST_F(HalvaneTest, FindingWhoseConsignmentFailsIsNotKept)
{
    executer({"INSERT INTO LESI_ORG (ORGANE, LESION, CONSIGNE) VALUES ('FOIE', 'ABC', 'O')",
              "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'DOU')",
              "UPDATE CODIF_INCIDENT SET INCID_ESPECE = '*', INCID_CONSIGNE = 'O', INCID_AFFPRIO = 1",
              "INSERT INTO CODIF_INCIDENT (INCID_CODE, INCID_LIBELLE, INCID_ESPECE, INCID_AFFPRIO) VALUES"
              " ('HEM', 'Hématome', '*', 2)"});
    test::creerRefus(*t, {.exception = "E_CONSIGNE_REFUSEE",
                          .declencheur = "T_CONSIGNE_REFUSEE",
                          .table = "CARCASSE_CONSIGNE",
                          .message = "consignation refusée"});
    // Touch the consigning code, add; then the other one, add; close.
    // (Touching the incident picker's current code adds it, and the first code is current.)
    // From a slot of its own: the watcher must run while the error is shown.
    auto saisir = [](const char* grille, const char* consignant, const char* autre, bool toucherAjoute) {
        return [=](QWidget* w) {
            QTimer::singleShot(0, w, [=] {
                auto toucher = [w, grille](const char* texte) {
                    for (auto* panneau : w->findChild<QWidget*>(grille)->findChildren<QAbstractButton*>())
                        if (panneau->text() == QString::fromUtf8(texte))
                            return panneau->click();
                    ADD_FAILURE() << texte;
                };
                toucher(consignant);
                if (!toucherAjoute)
                    cliquer(w, "BoutonAjout");
                toucher(autre);
                cliquer(w, "BoutonAjout");
                cliquer(w, "BoutonFermer");
            });
        };
    };
    quandFormulaire("FISLesions", saisir("grilleLesions", "Abcès", "Douve", false));
    appeler("L");
    ASSERT_EQ(boites.size(), 1);
    EXPECT_TRUE(boites[0].contains("consignation refusée")) << boites[0].toStdString();
    EXPECT_EQ(lignes("SELECT CARLE_N_ORDRE, LESI_CODE FROM CARCASSE_LESIONS"), QStringList({"1|DOU"}));
    EXPECT_EQ(resultat(), 2);

    boites.clear();
    quandFormulaire("FISIncidents", saisir("grilleIncidents", "Souillure", "Hématome", true));
    appeler("I");
    ASSERT_EQ(boites.size(), 1);
    EXPECT_EQ(lignes("SELECT CINCID_N_ORDRE, INCID_CODE FROM CARCASSE_INCIDENTS"), QStringList({"1|HEM"}));
    EXPECT_EQ(resultat(), 2);
    EXPECT_TRUE(lignes("SELECT * FROM CARCASSE_CONSIGNE").isEmpty());
    EXPECT_EQ(lignes(sommaire), QStringList({"T|T|T|F"}));

    boites.clear();
    quandFormulaire("FISConsignes", [](QWidget* w) { cliquer(w, "Valider"); });
    const QStringList avant = lignes("SELECT IPM_DATEMOD FROM CARCASSE_INSP");
    appeler("C");
    ASSERT_EQ(boites.size(), 1);
    EXPECT_TRUE(boites[0].startsWith("Erreur pendant l'inspection : ")) << boites[0].toStdString();
    EXPECT_EQ(resultat(), 2);
    EXPECT_TRUE(lignes("SELECT * FROM CARCASSE_CONSIGNE").isEmpty());

    // Without the refusal, the same call consigns and says it did.
    executer({"DROP TRIGGER T_CONSIGNE_REFUSEE"});
    boites.clear();
    quandFormulaire("FISConsignes", [](QWidget* w) { cliquer(w, "Valider"); });
    appeler("C");
    EXPECT_TRUE(boites.isEmpty());
    EXPECT_EQ(resultat(), 0);
    EXPECT_EQ(lignes(sommaire), QStringList({"T|T|T|T"}));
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
