// Journeys through the definition editor as an integrator makes them: clicks, keys and
// typed text on the real windows (the editor, its drop-downs, the expression editor, the
// correspondences, Qt's message boxes and file dialogs), modal windows answered from
// inside their own loop, on a demonstration database the test makes; the database and
// the exported file are checked afterwards. One table of journeys; the first one also
// runs on a real X display (ParcoursX11, ctest editeur_x11: tests/support/x11_journey.sh).
#include "config_ui/ExpE_Corres.h"
#include "config_ui/ExpE_Main.h"
#include "config_ui/PASSWORD.h"
#include "export/ExpE_Demande.h"
#include "export/ExpE_Edit.h"
#include "platform/dialogs/qt_dialogs.h"
#include "platform/regional/format_settings.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/navigator.h"
#include "config_ui/ExpE_ApercuFenetre.h"
#include "config_ui/editor/EditeurScript.h"
#include "config_ui/editor/UExpE_EditDws.h"
#include "tests/export/export_fixture.h"
#include "tests/support/qt_events.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>

using namespace varen;
using widgets::NavButton;

namespace {

// Columns of the editor's grid.
enum Col {
    cActif = 0,
    cLibelle = 3,
    cTable = 5,
    cChamp = 6,
    cTri = 7,
    cFormat = 9,
    cMasque = 10,
    cLongueur = 12,
    cExpression = 13
};

// How a journey reaches the windows: Qt's test events (offscreen), or the X server's
// pointer and keyboard (xdotool), as a person's hands do.
class Mains {
public:
    virtual ~Mains() = default;
    virtual void clic(QWidget* w, QPoint ou) = 0;
    virtual void doubleClic(QWidget* w, QPoint ou) = 0;
    // Keys go where the keyboard focus is.
    virtual void taper(const QString& texte) = 0;
    virtual void touche(Qt::Key k) = 0;
    // The person turns to a window: it has the keyboard.
    virtual void regarder(QWidget* fenetre) = 0;
};

class MainsQt : public Mains {
public:
    void clic(QWidget* w, QPoint ou) override
    {
        suivre(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, ou);
        test::settle();
    }
    void doubleClic(QWidget* w, QPoint ou) override
    {
        suivre(w);
        QTest::mouseDClick(w, Qt::LeftButton, {}, ou);
        test::settle();
    }
    void taper(const QString& texte) override
    {
        for (const QChar c : texte) {
            QWidget* cible = clavier();
            ASSERT_NE(cible, nullptr) << "no keyboard focus for " << texte.toStdString();
            QTest::keyClick(cible, c.toLatin1());
            QCoreApplication::processEvents();
        }
        test::settle();
    }
    void touche(Qt::Key k) override
    {
        QWidget* cible = clavier();
        ASSERT_NE(cible, nullptr);
        QTest::keyClick(cible, k);
        test::settle();
    }
    void regarder(QWidget* fenetre) override
    {
        suivre(fenetre);
        fenetre->window()->activateWindow();
        test::settle();
    }

private:
    // The window the person works in: the last one clicked or looked at.
    void suivre(QWidget* w)
    {
        if (w->window()->windowType() != Qt::Popup)
            fenetre_ = w->window();
    }
    // Where a key goes on a desktop: an open popup, else the focus of the window the
    // person works in (offscreen, a closed popup leaves the application's focus on its
    // hidden list).
    QWidget* clavier() const
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        QWidget* focus = QApplication::focusWidget();
        if (fenetre_ && fenetre_->isVisible() && (!focus || !focus->isVisible() || focus->window() != fenetre_))
            return fenetre_->focusWidget() ? fenetre_->focusWidget() : fenetre_.data();
        return focus;
    }

    QPointer<QWidget> fenetre_;
};

// The X server's own input (XTEST): focus, key routing and pointer as on a desktop.
// Without a window manager a window gets the keyboard only when given it (regarder).
class MainsX11 : public Mains {
public:
    void clic(QWidget* w, QPoint ou) override
    {
        const QPoint g = w->mapToGlobal(ou);
        xdotool({"mousemove", "--sync", QString::number(g.x()), QString::number(g.y()), "click", "1"});
    }
    void doubleClic(QWidget* w, QPoint ou) override
    {
        const QPoint g = w->mapToGlobal(ou);
        xdotool({"mousemove", "--sync", QString::number(g.x()), QString::number(g.y()), "click", "--repeat", "2",
                 "--delay", "60", "1"});
    }
    void taper(const QString& texte) override { xdotool({"type", "--delay", "40", texte}); }
    void touche(Qt::Key k) override
    {
        static const std::map<int, const char*> noms = {
            {Qt::Key_Return, "Return"}, {Qt::Key_End, "End"},   {Qt::Key_Escape, "Escape"},      {Qt::Key_Tab, "Tab"},
            {Qt::Key_Down, "Down"},     {Qt::Key_Home, "Home"}, {Qt::Key_Backspace, "BackSpace"}};
        xdotool({"key", QString::fromLatin1(noms.at(k))});
    }
    void regarder(QWidget* fenetre) override
    {
        QWidget* w = fenetre->window();
        xdotool({"windowfocus", "--sync", QString::number(w->winId())});
        for (int i = 0; i < 100 && QApplication::activeWindow() != w; ++i)
            QTest::qWait(20);
    }

private:
    // Runs xdotool while the program goes on handling its events; a connection the server
    // refuses (it does when another client connects at the same moment) is tried again.
    static void xdotool(const QStringList& arguments)
    {
        for (int essai = 0; essai < 5; ++essai) {
            QProcess p;
            p.start(QStringLiteral("xdotool"), arguments);
            if (!p.waitForStarted(5000)) {
                ADD_FAILURE() << "xdotool does not start";
                return;
            }
            while (p.state() != QProcess::NotRunning) {
                p.waitForFinished(10);
                QCoreApplication::processEvents();
            }
            if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                break;
            QTest::qWait(100);
        }
        // What the server sent reaches the windows: then a pass finds nothing more to do
        // (a loaded machine takes longer).
        QTest::qWait(120);
        auto* repartiteur = QAbstractEventDispatcher::instance();
        for (int calme = 0, i = 0; calme < 2 && i < 100; ++i) {
            calme = repartiteur->processEvents(QEventLoop::AllEvents) ? 0 : calme + 1;
            QTest::qWait(20);
        }
    }
};

class ParcoursTest;

// One journey: what the person does, then what must hold.
struct Parcours {
    const char* nom;
    std::function<void(ParcoursTest&)> faire;
};

class ParcoursTest : public test::ExportTest, public ::testing::WithParamInterface<Parcours> {
public:
    using ExportTest::dossier;
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override
    {
        ExportTest::SetUp();
        ouvrir({}, 12);
        // The demonstration's scripted definition, as the demo installs it.
        for (const char* f : {"/DEMO_EXPORT.sql", "/DEMO_EXPORT_LOT.sql"})
            ASSERT_TRUE(ed->ImportP(QStringLiteral(VAREN_DEMO_DIR) + QString::fromLatin1(f)));
        // Qt's own message boxes and file dialogs, as users see them.
        qt = std::make_unique<platform::ScopedDialogs>(std::make_unique<platform::QtDialogs>());
    }
    void TearDown() override
    {
        fenetre.reset();
        qt.reset();
        ExportTest::TearDown();
    }

    Mains& mains() { return *mains_; }
    void avecMains(std::unique_ptr<Mains> m) { mains_ = std::move(m); }

    // ---- the editor ----

    void ouvrirEditeur()
    {
        fenetre = std::make_unique<TFExpE_Main>(contexte, *dm, *ed, [] { return kJour; });
        fenetre->move(0, 0);
        fenetre->show();
        QTest::qWait(50);
        mains().regarder(fenetre.get());
        ASSERT_EQ(fenetre->SFic->currentText(), "DETAIL");
    }
    widgets::DataGrid* grille() { return fenetre->JvDBGrid1; }
    QModelIndex cellule(int ligne, int colonne) { return grille()->model()->index(ligne, colonne); }
    QPoint centre(int ligne, int colonne)
    {
        grille()->scrollTo(cellule(ligne, colonne));
        return grille()->visualRect(cellule(ligne, colonne)).center();
    }
    QString texte(int ligne, int colonne) { return grille()->dataModel().cellText(ligne, colonne).trimmed(); }
    int lignesAffichees() { return grille()->model()->rowCount(); }

    void clic(QAbstractButton* b) { mains().clic(b, b->rect().center()); }
    void clicCellule(int ligne, int colonne) { mains().clic(grille()->viewport(), centre(ligne, colonne)); }
    // Types into a cell as a person does: a click on it, the text, and no Enter.
    void taperCellule(int ligne, int colonne, const QString& t)
    {
        clicCellule(ligne, colonne);
        mains().taper(t);
    }
    void saisirCellule(int ligne, int colonne, const QString& t)
    {
        taperCellule(ligne, colonne, t);
        mains().touche(Qt::Key_Return);
    }
    // Opens a cell's drop-down by its button and clicks the entry.
    void choisirListe(int ligne, int colonne, const QString& entree)
    {
        clicCellule(ligne, colonne);
        mains().clic(grille()->viewport(), grille()->buttonRect(cellule(ligne, colonne)).center());
        auto* combo = qobject_cast<QComboBox*>(grille()->delegate().openEditor());
        ASSERT_NE(combo, nullptr) << "no drop-down in column " << colonne;
        const int i = combo->findText(entree);
        ASSERT_GE(i, 0) << entree.toStdString();
        ASSERT_TRUE(combo->view()->isVisible());
        const QModelIndex item = combo->model()->index(i, 0);
        combo->view()->scrollTo(item);
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        mains().clic(combo->view()->viewport(), combo->view()->visualRect(item).center());
    }
    void clicTitre(int colonne)
    {
        QHeaderView* titres = grille()->horizontalHeader();
        mains().clic(titres->viewport(), QPoint(titres->sectionViewportPosition(colonne) + 10, titres->height() / 2));
    }
    void navigateur(NavButton b) { clic(fenetre->navigateur->button(b)); }
    // Chooses a definition in the list at the top, by its popup.
    void choisirDefinition(const QString& nom)
    {
        QComboBox* liste = fenetre->SFic;
        mains().clic(liste, liste->rect().center());
        const int i = liste->findText(nom);
        ASSERT_GE(i, 0) << nom.toStdString();
        ASSERT_TRUE(liste->view()->isVisible());
        const QModelIndex item = liste->model()->index(i, 0);
        // A person's next click comes later than a double click would. The list ignores a
        // click that comes too soon after it opened; on a loaded machine the wait may not
        // be enough, and a person whose click did nothing clicks again.
        for (int essai = 0; essai < 3 && liste->view()->isVisible(); ++essai) {
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            mains().clic(liste->view()->viewport(), liste->view()->visualRect(item).center());
            (void)QTest::qWaitFor([&] { return !liste->view()->isVisible(); }, 1000);
        }
    }

    // ---- modal windows, answered from inside their own loop ----

    // Runs action on the first visible modal window of type T that choisi accepts, from
    // inside its own loop.
    template <typename T>
    static void quand(std::function<bool(T*)> choisi, std::function<void(T*)> action)
    {
        auto* minuterie = new QTimer;
        minuterie->setInterval(10);
        QObject::connect(minuterie, &QTimer::timeout, [minuterie, choisi, action] {
            auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || !choisi(w))
                return;
            minuterie->stop();
            minuterie->deleteLater();
            action(w);
        });
        minuterie->start();
    }

    // The message box that shows next: its text, then what the person does with it.
    void repondreMessage(std::function<void(QMessageBox*)> reponse, QString* texte = nullptr)
    {
        test::whenModalShown<QMessageBox>([this, reponse, texte](QMessageBox* b) {
            if (texte)
                *texte = b->text();
            mains().regarder(b);
            reponse(b);
        });
    }
    std::function<void(QMessageBox*)> bouton(const char* nom)
    {
        return [this, nom](QMessageBox* b) { clic(b->findChild<QPushButton*>(QString::fromLatin1(nom))); };
    }
    std::function<void(QMessageBox*)> entree()
    {
        return [this](QMessageBox*) { mains().touche(Qt::Key_Return); };
    }
    // The service password of the day, typed then Enter.
    void repondreMotDePasse()
    {
        test::whenModalShown<TFPassword>([this](TFPassword* d) {
            mains().regarder(d);
            mains().clic(d->Password, d->Password->rect().center());
            mains().taper(TFPassword::motDePasseDuJour(kJour));
            mains().touche(Qt::Key_Return);
        });
    }
    // "+": the password, then the name typed over the prompt's text.
    void nouvelleDefinition(const QString& nom)
    {
        repondreMotDePasse();
        quand<QDialog>([](QDialog* d) { return d->findChild<QLineEdit*>(QStringLiteral("value")) != nullptr; },
                       [this, nom](QDialog* d) {
                           auto* valeur = d->findChild<QLineEdit*>(QStringLiteral("value"));
                           ASSERT_NE(valeur, nullptr);
                           mains().regarder(d);
                           mains().taper(nom);  // the default text is selected: typing replaces it
                           mains().touche(Qt::Key_Return);
                       });
        clic(fenetre->btAjouter);
    }
    // The "..." of a line's expression: the text typed, tested on a value, then Valider.
    QString expression(int ligne, const QString& programme, const QString& valeurInitiale)
    {
        QString resultat = QStringLiteral("<pas de test>");
        test::whenModalShown<TFUExpE_EditDws>([&](TFUExpE_EditDws* e) {
            mains().regarder(e);
            mains().clic(e->memoScript, e->memoScript->rect().center());
            mains().taper(programme);
            mains().clic(e->EditValeurInitiale, e->EditValeurInitiale->rect().center());
            mains().taper(valeurInitiale);
            clic(e->BtnTester);
            resultat = e->EditResultat->text() + u'|' + e->EditErreur->text();
            clic(e->BtnValider);
        });
        clicCellule(ligne, cExpression);
        mains().clic(grille()->viewport(), grille()->buttonRect(cellule(ligne, cExpression)).center());
        test::settle();
        return resultat;
    }
    // "Aperçu": the period typed over the band's dates, "Actualiser", the grid's row count
    // and the "Texte" tab's lines, then "Fermer".
    std::pair<int, QStringList> apercu(const QString& du, const QString& au)
    {
        std::pair<int, QStringList> vu{-1, {}};
        quand<QDialog>([](QDialog* d) { return d->objectName() == QLatin1String("FExpE_Apercu"); },
                       [this, du, au, &vu](QDialog* d) {
                           auto* f = static_cast<TFExpE_Apercu*>(d);
                           mains().regarder(f);
                           for (const auto& [edit, texte] : {std::pair{f->EditDateDeb, du}, {f->EditDateFin, au}}) {
                               mains().clic(edit, edit->rect().center());
                               mains().touche(Qt::Key_End);
                               for (int i = int(edit->text().size()); i > 0; --i)
                                   mains().touche(Qt::Key_Backspace);
                               mains().taper(texte);
                           }
                           clic(f->BtnActualiser);
                           vu.first = f->grille->rowCount();
                           QTabBar* onglets = f->onglets->tabBar();
                           mains().clic(onglets, onglets->tabRect(1).center());
                           EXPECT_EQ(f->onglets->currentWidget(), f->texte);
                           vu.second = f->texte->toPlainText().split(u'\n');
                           clic(f->BtnFermer);
                       });
        clic(fenetre->btApercu);
        return vu;
    }
    // "Correspondance": rows typed through the navigator, then Valider.
    void correspondances(const QList<QStringList>& lignes)
    {
        quand<QDialog>([](QDialog* d) { return d->objectName() == QLatin1String("FExpE_Corres"); },
                       [this, lignes](QDialog* d) {
                           mains().regarder(d);
                           auto* g = d->findChild<widgets::DataGrid*>(QStringLiteral("grille"));
                           auto* nav = d->findChild<widgets::DbNavigator*>(QStringLiteral("navigateur"));
                           for (const QStringList& l : lignes) {
                               clic(nav->button(NavButton::Insert));
                               const int r = g->dataModel().currentRow();
                               for (int c = 0; c < 3; ++c) {
                                   mains().clic(g->viewport(), g->visualRect(g->model()->index(r, c)).center());
                                   mains().taper(l[c]);
                                   mains().touche(c == 2 ? Qt::Key_Return : Qt::Key_Tab);
                               }
                           }
                           clic(d->findChild<QPushButton*>(QStringLiteral("BtnValider")));
                       });
        clic(fenetre->btCorrespondance);
    }
    void enregistrer()
    {
        clic(fenetre->btEnregistrer);
        EXPECT_FALSE(fenetre->isVisible()) << "the editor did not close";
    }

    // ---- what the database and the files hold afterwards ----

    // Rows as another workstation sees them (committed only), fields joined by "|".
    QStringList lireBase(const QString& sql)
    {
        db::Database autre(chemin());
        autre.params() = {QStringLiteral("USER_NAME=SYSDBA"), QStringLiteral("PASSWORD=masterkey")};
        autre.connect();
        db::Transaction t(&autre);
        db::Query q(&autre, &t);
        q.setSql(sql);
        QStringList l;
        for (q.open(); !q.eof(); q.next()) {
            QStringList champs;
            for (int i = 0; i < q.fieldCount(); ++i)
                champs << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString().trimmed());
            l << champs.join(u'|');
        }
        q.close();
        t.commit();
        autre.disconnect();
        return l;
    }
    QStringList definition(const QString& nom, const QString& colonnes)
    {
        return lireBase(QStringLiteral("SELECT %1 FROM EXPORTDETAIL WHERE EXPD_NOMFIC = '%2' ORDER BY EXPD_POSITION")
                            .arg(colonnes, nom));
    }
    // Runs the export of a definition over every weighing; the file's lines.
    QStringList exporter(const QString& nom)
    {
        const platform::ScopedFormatSettings fr{platform::FormatSettings::french()};
        const QString fichier = dossier.path() + u'/' + nom + QStringLiteral(".csv");
        TFExpE_Edit e(*dm);
        e.afficher = false;
        DemandeExport d;
        d.code = nom;
        d.fichier = fichier;
        d.dateDeb = QStringLiteral("01/01/1990");
        d.dateFin = QStringLiteral("31/12/2099");
        d.debug = dm->Debug;
        EXPECT_EQ(e.Edition(d), QString());
        QFile f(fichier);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QString t = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(t.endsWith(QLatin1String("\r\n")));
        t.chop(2);
        return t.split(QStringLiteral("\r\n"));
    }
    QString chemin() const { return dossier.path() + QStringLiteral("/demo.fdb"); }

    static inline const QDate kJour = QDate(2026, 12, 13);
    std::unique_ptr<TFExpE_Main> fenetre;

private:
    std::unique_ptr<platform::ScopedDialogs> qt;
    std::unique_ptr<Mains> mains_ = std::make_unique<MainsQt>();
};

// A new definition made from nothing: lines typed and chosen in the grid, an expression
// tested, a correspondence, saved; then exported. The test run happens while the lines
// are posted but not saved: it must not take them away.
void creerDefinition(ParcoursTest& p)
{
    p.ouvrirEditeur();
    p.nouvelleDefinition(QStringLiteral("PARCOURS"));
    ASSERT_EQ(p.fenetre->SFic->currentText(), "PARCOURS");
    struct Ligne {
        const char* champ;
        const char* tri;
        const char* longueur;
        const char* masque;
    } lignes[] = {{"NO_BON", "1", "8", "cadreAvecZeros"}, {"NO_PESEE", "2", "", ""}, {"SEXE", "", "", ""}};
    int r = -1;
    for (int i = 0; i < 3; ++i) {
        const Ligne& l = lignes[i];
        p.navigateur(NavButton::Insert);
        r = p.grille()->dataModel().currentRow();  // inserted before the current line
        p.choisirListe(r, cTable, "PESEE");
        p.choisirListe(r, cChamp, l.champ);
        if (*l.tri)
            p.taperCellule(r, cTri, l.tri);
        if (*l.longueur)
            p.taperCellule(r, cLongueur, l.longueur);
        if (*l.masque)
            p.taperCellule(r, cMasque, l.masque);
        p.clicCellule(r, cActif);
        if (i < 2)
            p.mains().touche(Qt::Key_Return);
    }
    // The third line's expression, tried before any correspondence exists.
    const QString resultat =
        p.expression(r, QStringLiteral("Resultat := CORRESPONDANCE('PARCOURS', 'SEXE', ValeurInit);"), "M");
    EXPECT_EQ(resultat, "|");
    // The preview, on the lines posted and not saved: the file's first 50 lines, the sex
    // empty as no correspondence exists yet.
    QStringList debut;
    for (const QString& pesee : p.lireBase("SELECT FIRST 50 NO_BON, NO_PESEE FROM PESEE ORDER BY NO_BON, NO_PESEE")) {
        const QStringList c = pesee.split(u'|');
        debut << c[0].rightJustified(8, u'0') + u';' + c[1] + u';' + u';';
    }
    const auto [lignesApercu, texteApercu] = p.apercu(QStringLiteral("01/01/1990"), QStringLiteral("31/12/2099"));
    EXPECT_EQ(lignesApercu, debut.size());
    EXPECT_EQ(texteApercu.mid(0, debut.size()), debut);
    p.correspondances({{"SEXE", "M", "Male"}, {"SEXE", "F", "Femelle"}});
    p.enregistrer();

    EXPECT_EQ(p.definition("PARCOURS",
                           "EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_EXPORT, EXPD_TRI, EXPD_LONGUEUR, "
                           "EXPD_MASQUE, EXPD_EXPRESSION"),
              QStringList({"1|PESEE|NO_BON|O|1|8|cadreAvecZeros|<null>", "6|PESEE|NO_PESEE|O|2|<null>|<null>|<null>",
                           "11|PESEE|SEXE|O|<null>|<null>|<null>|Resultat := CORRESPONDANCE('PARCOURS', 'SEXE', "
                           "ValeurInit);"}));
    EXPECT_EQ(p.lireBase("SELECT COR_RUBRIQUE, COR_VALEUR_VAREN, COR_VALEUR_DEST FROM CORRESPONDANCE "
                         "WHERE COR_PROCESS = 'PARCOURS' ORDER BY 2"),
              QStringList({"SEXE|F|Femelle", "SEXE|M|Male"}));
    // The file: each weighing, by slip then weighing number, its sex through the
    // correspondence.
    QStringList attendu;
    for (const QString& pesee : p.lireBase("SELECT NO_BON, NO_PESEE, SEXE FROM PESEE ORDER BY NO_BON, NO_PESEE")) {
        const QStringList c = pesee.split(u'|');
        const QString sexe = c[2] == QLatin1String("M") ? "Male" : c[2] == QLatin1String("F") ? "Femelle" : "";
        attendu << c[0].rightJustified(8, u'0') + u';' + c[1] + u';' + sexe + u';';
    }
    EXPECT_EQ(p.exporter("PARCOURS"), attendu);
}

const Parcours kParcours[] = {
    {"CreateTestSaveAndExport", creerDefinition},

    // An existing line edited by typing: the first keystroke is kept, in a number, in a
    // label typed over, and after a double-click and End; a test on another line in
    // between takes none of it away.
    {"TypeIntoExistingLines",
     [](ParcoursTest& p) {
         p.ouvrirEditeur();
         p.choisirDefinition("DEMO_EXPORT");
         p.saisirCellule(1, cLongueur, "12");
         p.saisirCellule(2, cLibelle, "Date arrivee");
         p.clicCellule(3, cLibelle);
         p.mains().doubleClic(p.grille()->viewport(), p.centre(3, cLibelle));
         p.mains().touche(Qt::Key_End);
         p.mains().taper(" XY");
         p.mains().touche(Qt::Key_Return);
         EXPECT_EQ(p.texte(1, cLongueur), "12");
         p.expression(4, QString(), "M");  // TESTER on another line
         p.enregistrer();
         EXPECT_EQ(p.definition("DEMO_EXPORT", "EXPD_LIBELLE, EXPD_LONGUEUR").mid(1, 3),
                   QStringList({"N° tuerie|12", "Date arrivee|10", "Libellé article XY|20"}));
         for (const QString& l : p.exporter("DEMO_EXPORT"))
             EXPECT_EQ(l.section(u';', 1, 1).size(), 12) << l.toStdString();
     }},

    // Enter on the delete question keeps the definition; "Oui" deletes it.
    {"DeleteQuestionDefaultsToNo",
     [](ParcoursTest& p) {
         p.ouvrirEditeur();
         p.choisirDefinition("DEMO_EXPORT");
         QString question;
         p.repondreMessage(p.entree(), &question);
         p.clic(p.fenetre->btSupprimer);
         EXPECT_EQ(question, "Voulez vous supprimer le paramètrage : DEMO_EXPORT ?");
         EXPECT_EQ(p.definition("DEMO_EXPORT", "EXPD_POSITION").size(), 7);
         p.repondreMessage(p.bouton("first"));
         p.clic(p.fenetre->btSupprimer);
         EXPECT_TRUE(p.definition("DEMO_EXPORT", "EXPD_POSITION").isEmpty());
     }},

    // A new line nobody typed into goes when the user clicks elsewhere; one with a table
    // chosen is stored with its defaults.
    {"UntouchedNewLineIsDropped",
     [](ParcoursTest& p) {
         p.ouvrirEditeur();
         p.choisirDefinition("DEMO_EXPORT");
         p.clicCellule(3, cLibelle);
         p.navigateur(NavButton::Insert);
         EXPECT_EQ(p.lignesAffichees(), 8);
         EXPECT_EQ(p.grille()->dataModel().currentRow(), 3);
         p.clicCellule(0, cLibelle);
         EXPECT_EQ(p.lignesAffichees(), 7);
         p.navigateur(NavButton::Insert);
         p.choisirListe(0, cTable, "LOTENTRE");
         p.clicCellule(4, cLibelle);
         p.enregistrer();
         EXPECT_EQ(p.definition("DEMO_EXPORT", "EXPD_POSITION, EXPD_TABLE, EXPD_EXPORT").mid(7),
                   QStringList({"12|LOTENTRE|N"}));
     }},

    // The help balloon closes by Escape, a click elsewhere, a click on it, "?" again.
    {"HelpBalloonCloses",
     [](ParcoursTest& p) {
         p.ouvrirEditeur();
         QFrame* bulle = p.fenetre->bulleAide;
         const auto ouvrir = [&] {
             p.clic(p.fenetre->btAide);
             EXPECT_TRUE(bulle->isVisible());
         };
         ouvrir();
         p.mains().touche(Qt::Key_Escape);
         EXPECT_FALSE(bulle->isVisible());
         ouvrir();
         p.clicCellule(1, cLibelle);
         EXPECT_FALSE(bulle->isVisible());
         ouvrir();
         p.mains().clic(bulle, QPoint(20, bulle->height() / 2));
         EXPECT_FALSE(bulle->isVisible());
         ouvrir();
         p.clic(p.fenetre->btAide);
         EXPECT_FALSE(bulle->isVisible());
         ouvrir();
         EXPECT_TRUE(p.fenetre->isVisible());
     }},

    // A line being typed (the cell still open) is kept when the user sorts by a title
    // or switches to another definition.
    {"LineBeingTypedIsKept",
     [](ParcoursTest& p) {
         p.ouvrirEditeur();
         p.choisirDefinition("DEMO_EXPORT");
         p.taperCellule(0, cLibelle, "Par titre");
         p.clicTitre(cLibelle);
         p.taperCellule(0, cLibelle, "Par liste");
         p.choisirDefinition("DEMO_EXPORT_LOT");
         EXPECT_EQ(p.fenetre->SFic->currentText(), "DEMO_EXPORT_LOT");
         p.enregistrer();
         const QStringList libelles = p.definition("DEMO_EXPORT", "EXPD_LIBELLE");
         EXPECT_TRUE(libelles.contains("Par titre")) << libelles.join(',').toStdString();
         EXPECT_TRUE(libelles.contains("Par liste")) << libelles.join(',').toStdString();
     }},

    // Two workstations on one definition: the second save is refused with its message,
    // the line stays as typed, and the first workstation's work is kept.
    {"SecondWorkstationIsRefused",
     [](ParcoursTest& p) {
         p.ouvrirEditeur();
         p.choisirDefinition("DEMO_EXPORT");
         {
             db::Database autre(p.chemin());
             autre.params() = {QStringLiteral("USER_NAME=SYSDBA"), QStringLiteral("PASSWORD=masterkey")};
             autre.connect();
             db::Transaction t(&autre);
             db::Query q(&autre, &t);
             q.setSql(
                 "UPDATE EXPORTDETAIL SET EXPD_LONGUEUR = 9 WHERE EXPD_NOMFIC = 'DEMO_EXPORT' AND EXPD_POSITION = 1");
             q.execSql();
             t.commit();
             autre.disconnect();
         }
         QString message;
         p.repondreMessage(p.bouton("first"), &message);
         p.saisirCellule(0, cLibelle, "Second poste");
         EXPECT_EQ(message, "Cette ligne a été modifiée ou supprimée depuis sa lecture : rechargez la définition.");
         EXPECT_EQ(p.grille()->dataSet()->state(), db::DataSetState::Edit);
         EXPECT_EQ(p.texte(0, cLibelle), "Second poste");
         p.repondreMessage(p.bouton("first"));  // "Voulez vous quitter sans enregistrement?"
         p.clic(p.fenetre->btAnnuler);
         EXPECT_FALSE(p.fenetre->isVisible());
         EXPECT_EQ(p.definition("DEMO_EXPORT", "EXPD_LIBELLE, EXPD_LONGUEUR").value(0), "N° bon|9");
     }},

    // A definition file that holds another statement is refused whole, in one message,
    // through the real file dialog.
    {"ImportRefusesOtherStatements",
     [](ParcoursTest& p) {
         const QString fichier = p.dossier.path() + QStringLiteral("/piege.csv");
         QFile f(fichier);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(
             "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_EXPORT) VALUES ('PIEGE', '1', 'O');\r\n"
             "DELETE FROM PESEE;\r\nCOMMIT ;\r\n");
         f.close();
         const QStringList pesees = p.lireBase("SELECT COUNT(*) FROM PESEE");
         p.ouvrirEditeur();
         p.repondreMotDePasse();
         test::whenModalShown<QFileDialog>([&p](QFileDialog* d) {
             auto* nom = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             ASSERT_NE(nom, nullptr);
             p.mains().regarder(d);
             p.mains().taper(p.dossier.path() + QStringLiteral("/piege"));  // the extension comes by itself
             p.mains().touche(Qt::Key_Return);
         });
         QString message;
         p.repondreMessage(p.entree(), &message);
         p.clic(p.fenetre->btImporter);
         EXPECT_TRUE(message.startsWith("Erreur importation\n\nErreur d'Analyse Script N° Instruction refusée"))
             << message.toStdString();
         EXPECT_TRUE(message.contains("Ligne : 2 DELETE FROM PESEE")) << message.toStdString();
         EXPECT_EQ(p.lireBase("SELECT COUNT(*) FROM PESEE"), pesees);
         EXPECT_TRUE(p.definition("PIEGE", "EXPD_POSITION").isEmpty());
     }},
};

TEST_P(ParcoursTest, Offscreen)
{
    GetParam().faire(*this);
}

INSTANTIATE_TEST_SUITE_P(Editeur, ParcoursTest, ::testing::ValuesIn(kParcours),
                         [](const ::testing::TestParamInfo<Parcours>& i) { return std::string(i.param.nom); });

// The first journey on a real X display, driven through the X server by xdotool; run by
// tests/support/x11_journey.sh, which starts the display (skipped elsewhere).
class ParcoursX11 : public ParcoursTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("VAREN_TEST_X11"))
            GTEST_SKIP() << "needs the X display tests/support/x11_journey.sh starts";
        ParcoursTest::SetUp();
        avecMains(std::make_unique<MainsX11>());
    }
};

TEST_P(ParcoursX11, RealDisplay)
{
    GetParam().faire(*this);
}

INSTANTIATE_TEST_SUITE_P(Editeur, ParcoursX11, ::testing::Values(kParcours[0]),
                         [](const ::testing::TestParamInfo<Parcours>& i) { return std::string(i.param.nom); });

}  // namespace
