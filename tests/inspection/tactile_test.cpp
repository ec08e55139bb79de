// What an inspector with gloves needs of the touch windows: labels never cut, grid rows and
// scroll bars a finger can hit, and every window inside the screen it opens on, down to
// 800 x 600, its buttons included.
#include "inspection/ISConsignes.h"
#include "inspection/ISIncidents.h"
#include "inspection/ISLesions.h"
#include "inspection/ISNotif.h"
#include "inspection/Tactile.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/panel_grid.h"
#include "tests/inspection/inspection_fixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace varen;

namespace {

class TactileTest : public test::InspectionTest {
protected:
    void SetUp() override
    {
        test::InspectionTest::SetUp();
        executer(
            {"UPDATE LESION SET LESILIBE = 'Petite douve (dicrocoeliose) avec cholangite chronique',"
             " LESI_OF = 'DOUVE' WHERE LESICODE = 'DOU'",
             "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'DOU')",
             "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'ABC')",
             "UPDATE CODIF_INCIDENT SET INCID_ESPECE = '*'"});
        ouvrir();
    }
    // Every touch window of the library, made on the fixture's call.
    std::vector<std::unique_ptr<QWidget>> fenetres()
    {
        std::vector<std::unique_ptr<QWidget>> f;
        f.push_back(std::make_unique<insp::TFISLesions>(*appel));
        f.push_back(std::make_unique<insp::TFISIncidents>(*appel));
        f.push_back(std::make_unique<insp::TFISNotif>(*appel));
        f.push_back(std::make_unique<insp::TFISConsignes>(dm()));
        return f;
    }
};

// A label too long for its panel wraps on two lines, in a smaller type only as far as it
// must, instead of losing its end.
TEST_F(TactileTest, LongLabelsWrapInsteadOfBeingCut)
{
    QFont base;
    base.setPointSize(12);
    base.setBold(true);
    const QRect panneau(0, 0, 244 - 16, 38 - 2);
    const QString court = QStringLiteral("Foie");
    const QString longue = QStringLiteral("Petite douve (dicrocoeliose) avec cholangite");
    EXPECT_EQ(widgets::fittedFont(base, panneau, court, Qt::AlignLeft).pointSizeF(), 12);
    const QFont f = widgets::fittedFont(base, panneau, longue, Qt::AlignLeft);
    EXPECT_LT(f.pointSizeF(), 12);
    EXPECT_GE(f.pointSizeF(), 12 * 0.6);
    const QRect besoin = QFontMetrics(f).boundingRect(panneau, Qt::AlignLeft | Qt::TextWordWrap, longue);
    EXPECT_LE(besoin.height(), panneau.height());
    EXPECT_LE(besoin.width(), panneau.width());
    EXPECT_GT(QFontMetrics(f).horizontalAdvance(longue), panneau.width());  // on two lines, then

    // The band shows the whole current label and keeps its place in the layout.
    insp::TFISLesions forme(*appel);
    forme.show();
    test::settle();
    for (int i = 0; i < forme.grilleLesions->panelCount(); ++i)
        if (forme.grilleLesions->panel(i)->text().startsWith("Petite"))
            QTest::mouseClick(forme.grilleLesions->panel(i), Qt::LeftButton);
    test::settle();
    const QRect avant = forme.grilleLesions->geometry();
    EXPECT_EQ(forme.libelleLesion->text(), "Petite douve (dicrocoeliose) avec cholangite chronique");
    EXPECT_EQ(forme.grilleLesions->geometry(), avant);
    EXPECT_EQ(forme.libelleLesion->width(), forme.libelleOrgane->width());
    forme.grab().save(test::screensDir() + "/lesions_libelle_long.png");
}

// The grids of the entry forms: rows and scroll bars of 40 pixels, the label taking the
// free width; the notifiable lesions' grid shows five rows without scrolling.
TEST_F(TactileTest, GridsFitAFinger)
{
    for (int i = 1; i <= 7; ++i)
        executer({QStringLiteral("INSERT INTO CARCASSE_LESIONS (ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE, ANIM_PAYS,"
                                 " ANIM_NO_IDENT, ORGA_CODE, LESI_CODE, CARLE_N_ORDRE) VALUES ('B', 345, '2026-12-11',"
                                 " 'FR', 'FR1234567890', 'O%1', 'L', %1)")
                      .arg(i)});
    auto liste = fenetres();
    for (size_t n = 0; n < 3; ++n) {
        auto* f = static_cast<insp::FormulaireSaisie*>(liste[n].get());
        SCOPED_TRACE(f->objectName().toStdString());
        f->show();
        test::settle();
        widgets::DataGrid& g = *f->grilleCarcasse();
        EXPECT_GE(g.verticalHeader()->defaultSectionSize(), 40);
        EXPECT_GE(g.verticalScrollBar()->sizeHint().width(), 40);
        int libelle = -1;
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (g.model()->headerData(c, Qt::Horizontal).toString() == "LIBELLE")
                libelle = c;
        ASSERT_GE(libelle, 0);
        EXPECT_EQ(g.horizontalHeader()->sectionResizeMode(libelle), QHeaderView::Stretch);
        if (f->objectName() == "FISNotif")
            EXPECT_GE(g.viewport()->height(), 5 * 40);
        f->grab().save(test::screensDir() + "/tactile_" + f->objectName() + ".png");
        f->hide();
    }
}

// Every touch window fits a screen of 800 x 600 (and one of 1024 x 768, and its design size
// on a large one), scaled as the keyboard is, its buttons inside it and no picker's panel
// cut by the grid below it.
TEST_F(TactileTest, EveryWindowFitsSmallScreens)
{
    for (const QSize ecran : {QSize(800, 600), QSize(1024, 768), QSize(1280, 1024)}) {
        auto liste = fenetres();
        for (auto& w : liste) {
            SCOPED_TRACE(w->objectName().toStdString() + " " + std::to_string(ecran.width()));
            const QSize base = w->size();
            const double r = insp::ajusterAZone(*w, base, ecran);
            EXPECT_LE(r, 1);
            EXPECT_LE(w->width(), ecran.width());
            EXPECT_LE(w->height(), ecran.height());
            w->show();
            test::settle();
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                if (!b->isVisible() || qobject_cast<widgets::TouchPanel*>(b))
                    continue;
                const QRect r(b->mapTo(w.get(), QPoint(0, 0)), b->size());
                EXPECT_TRUE(w->rect().contains(r)) << b->objectName().toStdString();
            }
            for (widgets::PanelGrid* g : w->findChildren<widgets::PanelGrid*>()) {
                const QWidget* dernier = g->panel(g->panelCount() - 1);
                EXPECT_TRUE(w->rect().contains(QRect(dernier->mapTo(w.get(), QPoint(0, 0)), dernier->size())));
                EXPECT_TRUE(g->rect().contains(QRect(dernier->mapTo(g, QPoint(0, 0)), dernier->size())))
                    << g->objectName().toStdString() << " is " << g->height() << " high";
            }
            w->grab().save(test::screensDir()
                           + QStringLiteral("/ecran_%1_%2.png").arg(ecran.width()).arg(w->objectName()));
            w->hide();
        }
    }
}

}  // namespace
