// ExportVAREN_Maj called through dlopen as a host calls it, the editor driven by the test:
// the call shows the editor on the registered database and leaves nothing open.
#include "tests/export/hote_fixture.h"
#include "tests/support/qt_events.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace varen;

namespace {

using FnMaj = void (*)();

class MajTest : public test::HoteExportTest {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
};

// The library's window classes are its own copies: the test finds the editor by name.
QWidget* editeurOuvert()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FExpE_Main") && w->isVisible())
            return w;
    return nullptr;
}

TEST_F(MajTest, EditorSavedThroughTheHostCallLeavesNothingOpen)
{
    auto maj = reinterpret_cast<FnMaj>(dlsym(bibliotheque, "ExportVAREN_Maj"));
    ASSERT_NE(maj, nullptr);
    QString vu;
    QTimer minuterie;
    minuterie.setInterval(20);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        QWidget* editeur = editeurOuvert();
        if (!editeur)
            return;
        minuterie.stop();
        auto* combo = editeur->findChild<QWidget*>("SFic");
        vu = combo ? combo->property("currentText").toString() : QString();
        editeur->findChild<QPushButton*>("btEnregistrer")->click();
    });
    minuterie.start();
    maj();
    EXPECT_EQ(vu, "DETAIL");
    EXPECT_EQ(editeurOuvert(), nullptr);
    verifieTeardown();
}

}  // namespace
