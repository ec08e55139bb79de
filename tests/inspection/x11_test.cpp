// The lesion journey on a real X display, as a host calls the library (dlopen) and an
// inspector's finger drives the form through the X server (xdotool): touch an organ and a
// lesion, add, delete with the question answered, add again, leave with Escape. Run by
// tests/support/x11_journey.sh (ctest inspection_x11), which starts the display; skipped elsewhere.
#include "inspection/include/Halvane.h"
#include "platform/codepage.h"
#include "tests/inspection/inspection_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QTimer>
#include <QWindow>
#include <dlfcn.h>
#include <functional>
#include <memory>

using namespace varen;

namespace {

using FnInsp = void (*)(HalvaneShortString, int32_t, int32_t, double, HalvaneShortString, HalvaneShortString,
                        HalvaneShortString, HalvaneShortString, HalvaneShortString);

QByteArray court(const QString& texte)
{
    const QByteArray ansi = platform::toAnsi(texte);
    return char(ansi.size()) + ansi;
}

class HalvaneX11 : public test::InspectionTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("VAREN_TEST_X11"))
            GTEST_SKIP() << "needs the X display tests/support/x11_journey.sh starts";
        test::InspectionTest::SetUp();
    }

    // The journey's steps run one at a time from a timer, never blocking the event loop:
    // the library's modal windows and message boxes run their own loops meanwhile. A step
    // returns false to be tried again at the next tick (waiting for a window or a row).
    void etape(std::function<bool()> e) { etapes_.push_back(std::move(e)); }
    void tic()
    {
        if (xdotool_ && xdotool_->state() != QProcess::NotRunning)
            return;
        if (prochaine_ >= etapes_.size())
            return;
        if (++essais_ > 400) {
            ADD_FAILURE() << "step " << prochaine_ << " never happened";
            prochaine_ = etapes_.size();
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        if (etapes_[prochaine_]()) {
            ++prochaine_;
            essais_ = 0;
        }
    }
    // Starts xdotool; the next step waits until it ended.
    void xdotool(const QStringList& arguments)
    {
        xdotool_ = std::make_unique<QProcess>();
        xdotool_->start(QStringLiteral("xdotool"), arguments);
    }
    // A finger on the middle of a widget.
    void toucher(QWidget* w)
    {
        const QPoint g = w->mapToGlobal(w->rect().center());
        xdotool({"mousemove", "--sync", QString::number(g.x()), QString::number(g.y()), "click", "1"});
    }
    static QWidget* modal(const char* nom)
    {
        QWidget* w = QApplication::activeModalWidget();
        return w && w->isVisible() && w->objectName() == QLatin1String(nom) ? w : nullptr;
    }
    static QAbstractButton* panneau(QWidget* forme, const char* grille, const QString& texte)
    {
        for (auto* b : forme->findChild<QWidget*>(grille)->findChildren<QAbstractButton*>())
            if (b->text() == texte && b->isVisible())
                return b;
        return nullptr;
    }

    std::vector<std::function<bool()>> etapes_;
    size_t prochaine_ = 0;
    int essais_ = 0;
    std::unique_ptr<QProcess> xdotool_;
};

TEST_F(HalvaneX11, LesionJourneyOnARealDisplay)
{
    executer({"INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'ABC')",
              "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('POUM', 'DOU')"});
    void* bibliotheque = dlopen(VAREN_HALVANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(bibliotheque, nullptr) << dlerror();
    auto insp = reinterpret_cast<FnInsp>(dlsym(bibliotheque, "Form_Insp_DLLXE"));
    auto resultat = reinterpret_cast<int32_t (*)()>(dlsym(bibliotheque, "Form_Insp_Resultat"));
    ASSERT_TRUE(insp && resultat);
    auto lesions = [this] { return lignes("SELECT CARLE_N_ORDRE, ORGA_CODE, LESI_CODE FROM CARCASSE_LESIONS"); };

    QWidget* forme = nullptr;
    QMessageBox* question = nullptr;
    etape([&] {
        forme = modal("FISLesions");
        return forme && forme->windowHandle() && forme->windowHandle()->isExposed();
    });
    etape([&] {
        toucher(panneau(forme, "grilleOrganes", "Foie"));
        return true;
    });
    auto ajouterAbces = [&] {
        etape([&] {
            QAbstractButton* abces = panneau(forme, "grilleLesions", "Abcès");
            if (!abces)
                return false;
            toucher(abces);
            return true;
        });
        etape([&] { return forme->findChild<QWidget*>("libelleLesion")->property("text").toString() == "Abcès"; });
        etape([&] {
            toucher(forme->findChild<QWidget*>("BoutonAjout"));
            return true;
        });
        etape([&] { return lesions().size() == 1; });
    };
    ajouterAbces();
    etape([&] {
        toucher(forme->findChild<QWidget*>("BD_IAM"));
        return true;
    });
    // The question's safe answer is its default: the finger touches "Oui".
    etape([&] {
        question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return question && question->isVisible() && question->windowHandle()->isExposed();
    });
    etape([&] {
        EXPECT_EQ(question->text(), "Voulez vous supprimer la lésion ?");
        QAbstractButton* oui = nullptr;
        for (QAbstractButton* b : question->buttons())
            if (b->text() == "Oui")
                oui = b;
        if (!oui) {
            ADD_FAILURE() << "no Oui button";
            return true;
        }
        EXPECT_NE(static_cast<QAbstractButton*>(question->defaultButton()), oui);
        EXPECT_GE(oui->height(), 60);
        EXPECT_GE(oui->width(), 120);
        toucher(oui);
        return true;
    });
    etape([&] { return lesions().isEmpty(); });
    ajouterAbces();
    // Escape, where the keyboard is: the form's window is given it first (no window manager).
    etape([&] {
        xdotool({"windowfocus", "--sync", QString::number(forme->winId()), "key", "Escape"});
        return true;
    });

    QTimer minuterie;
    minuterie.setInterval(50);
    QObject::connect(&minuterie, &QTimer::timeout, [this] { tic(); });
    minuterie.start();
    const QByteArray m = court("L"), pays = court(contexte.AnimPays), ident = court(contexte.AnimNoIdent),
                     espece = court(contexte.EspeceCode), oper = court(contexte.OperCode),
                     poste = court(contexte.PosteNumero);
    auto p = [](const QByteArray& b) { return reinterpret_cast<HalvaneShortString>(b.constData()); };
    insp(p(m), contexte.EntreeBon, contexte.EntreeTuerie, contexte.EntreeDate, p(pays), p(ident), p(espece), p(oper),
         p(poste));
    minuterie.stop();
    EXPECT_EQ(prochaine_, etapes_.size()) << "the form closed before the journey's end";
    EXPECT_EQ(resultat(), 0);
    EXPECT_EQ(lesions(), QStringList({"1|FOIE|ABC"}));
    EXPECT_EQ(lignes("SELECT IPM, LESION, INCIDENT, CONSIGNE FROM CARCASSE_INSP"), QStringList({"T|T|F|F"}));
}

}  // namespace
