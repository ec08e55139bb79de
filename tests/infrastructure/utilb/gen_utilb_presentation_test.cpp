// The utility module's form and grid helpers and its presentation store, on real
// embedded databases: central fields locked on a small form, grid sorting with the
// integer cast and its fallback, the record filter and the highlighted drawing, the copy
// of the settings store into INI_PRESENTATION and the store that reads it back.
#include "infrastructure/utilb/Gen_UtilB.h"
#include "infrastructure/UTIL_API.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/widgets/data_grid.h"
#include "platform/widgets/field_edits.h"
#include "platform/widgets/lookup_list.h"
#include "platform/widgets/navigator.h"
#include "tests/infrastructure/utilb/utilb_fixture.h"
#include "tests/support/qt_events.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace varen;

namespace {

// Fixture for the tests that need the connection module and the session. Its base class supplies
// appel, session, DMB, nouvelleBase and the others and main helpers, which the tests below use to
// return one query result as text.
class PresentationTest : public test::UtilBTest {
protected:
    // The connection module held by appel. Its IBDatabase1 and IBTransaction1 are the database and
    // main transaction that the form and store tests open their datasets on.
    TFConnexion_mod& m() { return *appel.FConnexion_mod; }
    // A settings file of the registry stand-in, under the test's own config folder.
    void registre(const QString& fichier, const QByteArray& contenu)
    {
        // The path is rooted in the session's config folder, so each test writes only into its own
        // folder. The file name may carry a subfolder, as in "X/Presentation.conf", and mkpath
        // creates that subfolder before writeFile needs it.
        const QString chemin = session.config.dir().path() + QLatin1Char('/') + fichier;
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        test::writeFile(chemin, contenu);
    }
};

// --- tags -------------------------------------------------------------------------------

TEST(ExtraireBalise, EveryContentComesBackWhole)
{
    // The contents cover empty text, the characters &, < and >, text that already looks escaped,
    // and the tag markers themselves, including a lone closing key tag and a close before an open.
    // A round trip must return each of them unchanged.
    const QString contenus[] = {
        "",
        "simple",
        "120",
        "a & b < c > d",
        "&amp; &lt; déjà",
        "<$*BALISEVALEUR*$>x</$*BALISEVALEUR*$>",
        "</$*BALISECLEF*$>",
        "<$*BALISECHAMP*$>",
        "avant</$*BALISEVALEUR*$><$*BALISEVALEUR*$>après",
        "Software\\Tessamont\\Varen\\Grilles",
    };
    for (const QString& c : contenus) {
        // Each content in each place of the collected text, the others holding tags too.
        const QString autre = "<$*BALISECLEF*$>";
        // The field tag holds an opening key tag. The key and value tags hold c itself, which may
        // contain their own closing tag. Extraction must still find the pair that baliser wrote
        // and return c whole.
        const QString texte = TDMB::baliser(TDMB::kBaliseClef, c) + TDMB::baliser(TDMB::kBaliseChamp, autre)
                              + TDMB::baliser(TDMB::kBaliseValeur, c);
        EXPECT_EQ(TDMB::extraireBalise(texte, TDMB::kBaliseClef), c) << c.toStdString();
        EXPECT_EQ(TDMB::extraireBalise(texte, TDMB::kBaliseChamp), autre) << c.toStdString();
        EXPECT_EQ(TDMB::extraireBalise(texte, TDMB::kBaliseValeur), c) << c.toStdString();
    }
}

TEST(ExtraireBalise, TagTextsAndMissingTags)
{
    // The three tag names used by the collected settings text. baliser wraps a value between
    // <name> and </name>.
    EXPECT_EQ(TDMB::kBaliseClef, "$*BALISECLEF*$");
    EXPECT_EQ(TDMB::kBaliseChamp, "$*BALISECHAMP*$");
    EXPECT_EQ(TDMB::kBaliseValeur, "$*BALISEVALEUR*$");
    EXPECT_EQ(TDMB::baliser("T", "v"), "<T>v</T>");
    struct Cas {
        const char* texte;
        const char* attendu;
    };
    // When the tag appears twice, only the first pair counts. A missing close, a missing open, a
    // close before the open, empty text or another tag name all give an empty result.
    const Cas cas[] = {
        {"<T>v</T>", "v"}, {"x<T>v</T>y<T>w</T>", "v"}, {"<T>v", ""}, {"v</T>", ""}, {"</T>v<T>", ""}, {"", ""},
        {"<U>v</U>", ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TDMB::extraireBalise(c.texte, "T"), c.attendu) << c.texte;
}

// --- keys -------------------------------------------------------------------------------

TEST(BlocGrilleInsSup, CancelsInsertAndCtrlDelete)
{
    struct Cas {
        int touche;
        Qt::KeyboardModifiers mod;
        bool annulee;
    };
    // Insert is cancelled with any modifier, and Delete only when Control is held, with or without
    // Shift. Plain Delete, Shift+Delete, Ctrl+A and Down pass through.
    const Cas cas[] = {
        {Qt::Key_Insert, Qt::NoModifier, true},
        {Qt::Key_Insert, Qt::ShiftModifier, true},
        {Qt::Key_Insert, Qt::ControlModifier, true},
        {Qt::Key_Delete, Qt::ControlModifier, true},
        {Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_Delete, Qt::NoModifier, false},
        {Qt::Key_Delete, Qt::ShiftModifier, false},
        {Qt::Key_A, Qt::ControlModifier, false},
        {Qt::Key_Down, Qt::NoModifier, false},
    };
    for (const Cas& c : cas) {
        // The key is passed by reference and set to 0 when it is cancelled. The other keys must
        // come back unchanged.
        int key = c.touche;
        // No grid is given: in these cases the decision rests on the key and modifiers alone.
        TDMB::BlocGrilleInsSup(nullptr, key, c.mod);
        EXPECT_EQ(key, c.annulee ? 0 : c.touche) << c.touche << " " << int(c.mod);
    }
}

// Records the key presses that reach it.
class Temoin : public QObject {
public:
    // Key codes in the order they arrive, so the test can compare the exact sequence that got
    // through.
    QList<int> touches;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            touches << static_cast<QKeyEvent*>(e)->key();
        // Returning false lets every event continue, so the witness only watches and never changes
        // what the grid receives.
        return false;
    }
};

TEST(BlocGrilleInsSup, TheInstalledFilterSwallowsThoseKeysOnly)
{
    // Widgets cannot be built without an application object.
    test::ensureApplication();
    widgets::DataGrid grille;
    Temoin temoin;
    // The witness is installed first. Qt runs event filters in reverse order of installation, so
    // the filter installed below sees each key before the witness does, and a swallowed key never
    // reaches the witness.
    grille.installEventFilter(&temoin);
    // The helper reports whether the filter is already on a grid. The second install below must
    // not add another copy.
    EXPECT_FALSE(TDMB::BlocGrilleInsSupInstalle(&grille));
    TDMB::InstallerBlocGrilleInsSup(&grille);
    TDMB::InstallerBlocGrilleInsSup(&grille);  // once only
    EXPECT_TRUE(TDMB::BlocGrilleInsSupInstalle(&grille));
    for (auto [k, mod] : {std::pair{Qt::Key_Insert, Qt::NoModifier}, std::pair{Qt::Key_Delete, Qt::ControlModifier},
                          std::pair{Qt::Key_Delete, Qt::NoModifier}, std::pair{Qt::Key_B, Qt::NoModifier}}) {
        QKeyEvent e(QEvent::KeyPress, k, mod);
        QCoreApplication::sendEvent(&grille, &e);
    }
    // Insert and Ctrl+Delete are swallowed. Only plain Delete and B get through to the witness.
    EXPECT_EQ(temoin.touches, (QList<int>{Qt::Key_Delete, Qt::Key_B}));
}

// --- sorting ----------------------------------------------------------------------------

class TriTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before any temporary database is made, so nothing is created when the macro stops
        // the test.
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
        t->exec(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(12), NOM VARCHAR(20), NOTE BLOB SUB_TYPE "
            "TEXT)");
        // Codes as text sort 10, 100, 2, 9, but as integers they sort 2, 9, 10, 100. NOM sorts a,
        // b, c, d, which is codes 10, 9, 2, 100. Each order tells which kind of sort was applied.
        t->exec(
            "INSERT INTO T VALUES (1, '9', 'b', 'x');"
            "INSERT INTO T VALUES (2, '10', 'a', 'y');"
            "INSERT INTO T VALUES (3, '2', 'c', 'z');"
            "INSERT INTO T VALUES (4, '100', 'd', 'w')");
    }
    // Reads the field from the first record to eof, then goes back to the first record, so the
    // caller's checks on recNo and the next sort start from a known position.
    static QStringList colonne(db::DataSet& d, const char* champ)
    {
        QStringList v;
        for (d.first(); !d.eof(); d.next())
            v << d.fieldByName(champ).asString();
        d.first();
        return v;
    }
    std::unique_ptr<test::TempDatabase> t;
};

TEST_F(TriTest, IntegerTextsAreOrderedAsIntegersAndTheOrderLineIsReplaced)
{
    db::Query q(&t->db(), &t->tr());
    // Three SQL lines with the order on its own last line. The sort must replace that line and not
    // append a fourth.
    q.sql() << "SELECT * FROM T"
            << "WHERE ID >= :PMIN"
            << "order by ID";
    q.paramByName("PMIN").setAsInteger(2);  // leaves out row 1
    q.open();
    ASSERT_EQ(q.fieldByName("CODE").asString(), "10");

    struct Cas {
        const char* champ;
        bool dec;
        const char* ligne;
        const char* codes;
    };
    // Row 1 is excluded, leaving codes 10, 2 and 100 for IDs 2, 3 and 4. So ID DESC gives 100, 2,
    // 10, and NOM a, c, d gives 10, 2, 100.
    const Cas cas[] = {
        {"CODE", false, "ORDER BY CAST(CODE AS INTEGER) ASC", "2,10,100"},
        {"CODE", true, "ORDER BY CAST(CODE AS INTEGER) DESC", "100,10,2"},
        {"ID", true, "ORDER BY ID DESC", "100,2,10"},
        {"NOM", false, "ORDER BY NOM ASC", "10,2,100"},
    };
    for (const Cas& c : cas) {
        // The current record decides the cast: put it on a row whose code is an integer.
        q.first();
        // The last argument chooses the second dataset as the target. With false and no second
        // dataset, q itself is re-sorted.
        TDMB::prcTriGrille(&q, nullptr, widgets::Column::text(c.champ, c.champ), c.dec, false);
        ASSERT_TRUE(q.active());
        // The dataset is reopened with its order line replaced. It stands on the first record, and
        // the parameter keeps the value set before.
        EXPECT_EQ(q.sql().size(), 3) << c.champ;
        EXPECT_EQ(q.sql().last(), c.ligne);
        EXPECT_EQ(colonne(q, "CODE").join(','), c.codes) << c.ligne;
        EXPECT_EQ(q.recNo(), 1);
        EXPECT_EQ(q.paramByName("PMIN").asInteger(), 2);
    }
}

TEST_F(TriTest, WithoutAnOrderLineTheOrderIsAddedAndTheEditableDatasetKeepsItsParameters)
{
    db::EditDataSet d(&t->db(), &t->tr());
    // A single line with no ORDER BY, so the order clause is added as a new second line.
    d.sql() << "SELECT * FROM T WHERE ID <> :PSAUF";
    d.paramByName("PSAUF").setAsInteger(4);
    d.open();
    db::Query autre(&t->db(), &t->tr());  // the query is left alone when the dataset is sorted
    autre.sql() << "SELECT * FROM T";
    autre.open();
    // With the flag set, the edit dataset is sorted and the query passed first is left as it was.
    TDMB::prcTriGrille(&autre, &d, widgets::Column::text("CODE", "Code"), false, true);
    EXPECT_EQ(d.sql(), (QStringList{"SELECT * FROM T WHERE ID <> :PSAUF", "ORDER BY CAST(CODE AS INTEGER) ASC"}));
    // PSAUF excludes ID 4 (code 100). The rest sort as integers: 2, 9, 10.
    EXPECT_EQ(colonne(d, "CODE").join(','), "2,9,10");
    EXPECT_EQ(autre.sql(), QStringList{"SELECT * FROM T"});
}

TEST_F(TriTest, ATextThatIsNoIntegerFallsBackToThePlainOrder)
{
    // A code that is not an integer. Only the current record was checked, and it holds 9, so the
    // cast is tried first.
    t->exec("INSERT INTO T VALUES (5, 'A1', 'e', 'v')");
    db::Query q(&t->db(), &t->tr());
    q.sql() << "SELECT * FROM T ORDER BY ID";
    q.open();
    ASSERT_EQ(q.fieldByName("CODE").asString(), "9");  // the current value is an integer...
    TDMB::prcTriGrille(&q, nullptr, widgets::Column::text("CODE", "Code"), false, false);
    // ... but row 5 is not: the cast fails and the texts are ordered as they are.
    EXPECT_EQ(q.sql(), QStringList{"SELECT * FROM T ORDER BY CODE ASC"});
    // The fallback orders the codes as text: 10, 100, 2, 9, A1.
    EXPECT_EQ(colonne(q, "CODE").join(','), "10,100,2,9,A1");

    // A current value that is no integer, or 10 characters long, gives the plain order.
    t->exec("UPDATE T SET CODE = '1234567890' WHERE ID = 5");
    q.close();
    // Ordered by ID DESC, so the current record is row 5 with its ten-character code.
    q.sql() = QStringList{"SELECT * FROM T", "ORDER BY ID DESC"};
    q.open();
    ASSERT_EQ(q.fieldByName("CODE").asString(), "1234567890");
    // Descending is requested, and the plain-order fallback keeps DESC.
    TDMB::prcTriGrille(&q, nullptr, widgets::Column::text("CODE", "Code"), true, false);
    EXPECT_EQ(q.sql().last(), "ORDER BY CODE DESC");
}

TEST_F(TriTest, NothingHappensForBlobsCalculatedFieldsUnknownFieldsAndEmptyDatasets)
{
    db::Query q(&t->db(), &t->tr());
    q.sql() << "SELECT * FROM T ORDER BY ID";
    q.addCalculatedField("CALC");
    q.open();
    // A text blob, a calculated field and a name that is not in the dataset all leave the SQL
    // untouched.
    for (const char* champ : {"NOTE", "CALC", "AUCUN"}) {
        TDMB::prcTriGrille(&q, nullptr, widgets::Column::text(champ, champ), false, false);
        EXPECT_EQ(q.sql(), QStringList{"SELECT * FROM T ORDER BY ID"}) << champ;
    }
    db::Query vide(&t->db(), &t->tr());
    vide.sql() << "SELECT * FROM T WHERE ID < 0";
    vide.open();
    // An empty dataset has no current value to test for the cast, so nothing is changed.
    TDMB::prcTriGrille(&vide, nullptr, widgets::Column::text("CODE", "Code"), false, false);
    EXPECT_EQ(vide.sql(), QStringList{"SELECT * FROM T WHERE ID < 0"});
    // Both datasets are null. The call must simply return.
    TDMB::prcTriGrille(nullptr, nullptr, widgets::Column::text("CODE", "Code"), false, true);  // no dataset
}

// Only ID 2 is open, so the fields hold 2, "10" and "a".
TEST_F(TriTest, TheFilterAcceptsARecordWhenAFieldStartsWithTheSearch)
{
    db::Query q(&t->db(), &t->tr());
    q.sql() << "SELECT ID, CODE, NOM FROM T WHERE ID = 2";  // 2, "10", "a"
    q.open();
    struct Cas {
        const char* rech;
        bool accepte;
    };
    // A field must start with the search text, ignoring case ("A" matches "a"). A search longer
    // than the field ("100") or only found inside it ("0") is refused. "%" is taken literally, and
    // an empty search accepts.
    const Cas cas[] = {{"1", true},  {"10", true},   {"A", true},  {"a", true}, {"2", true},
                       {"0", false}, {"100", false}, {"b", false}, {"", true},  {"%", false}};
    for (const Cas& c : cas) {
        // Starts from the opposite of the expected result, which proves the call writes accept in
        // every case.
        bool accept = !c.accepte;
        TDMB::prcFiltreGrille(q, accept, c.rech);
        EXPECT_EQ(accept, c.accepte) << c.rech;
    }
    // On a closed dataset the record is refused even though "1" would match.
    q.close();
    bool accept = true;
    TDMB::prcFiltreGrille(q, accept, "1");
    EXPECT_FALSE(accept);
}

// --- drawing ----------------------------------------------------------------------------

struct Dessin {
    // The painted image and the value PrcDrawFiltreGrille returned, that is, whether it drew the
    // cell itself.
    QImage image;
    bool dessine = false;
};

Dessin dessiner(const QString& texte, const QString& rech, const QFont& police)
{
    // One cell of text in a 300×30 rectangle with a white base and black text. The image is filled
    // green first, so any pixel the call paints is visible.
    QStandardItemModel modele(1, 1);
    modele.setItem(0, 0, new QStandardItem(texte));
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 30);
    option.font = police;
    option.palette.setColor(QPalette::Base, Qt::white);
    option.palette.setColor(QPalette::Text, Qt::black);
    Dessin d;
    d.image = QImage(300, 30, QImage::Format_ARGB32);
    d.image.fill(Qt::green);
    QPainter p(&d.image);
    d.dessine = TDMB::PrcDrawFiltreGrille(&p, option, modele.index(0, 0), rech);
    p.end();
    return d;
}

// Leftmost and rightmost columns holding pixels that match the test.
std::pair<int, int> colonnes(const QImage& image, const std::function<bool(QColor)>& test)
{
    // gauche starts past the right edge and droite at -1. An image with no matching pixel gives
    // droite -1, which the tests check.
    int gauche = image.width(), droite = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (test(image.pixelColor(x, y))) {
                gauche = std::min(gauche, x);
                droite = std::max(droite, x);
            }
    return {gauche, droite};
}

bool rouge(QColor c)
{
    // Loose thresholds, so the anti-aliased edges of red glyphs still count as red.
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}
bool sombre(QColor c)
{
    // Dark pixels stand for text drawn in the palette's black text colour.
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

TEST(PrcDrawFiltreGrille, DrawsTheMatchingStartInBoldRedAndTheRestAfterIt)
{
    test::ensureApplication();
    QFont police = QApplication::font();
    police.setPointSize(12);
    // "aBa" matches the first three letters of "Abattage" ignoring case. The start is drawn as the
    // cell's own "Aba".
    const Dessin d = dessiner("Abattage", "aBa", police);
    ASSERT_TRUE(d.dessine);
    // No green pixel left means the whole cell was cleared with the background first.
    EXPECT_FALSE(colonnes(d.image, [](QColor c) { return c == QColor(Qt::green); }).second >= 0)
        << "the cell is cleared";
    const auto [rg, rd] = colonnes(d.image, rouge);
    const auto [ng, nd] = colonnes(d.image, sombre);
    ASSERT_GE(rd, 0) << "red start";
    ASSERT_GE(nd, 0) << "the rest in the text colour";
    EXPECT_LT(rd, ng) << "the rest comes after the red start";
    QFont gras = police;
    gras.setBold(true);
    const int largeur = QFontMetrics(gras).horizontalAdvance("Aba");
    // The rest begins about 2 px plus the bold width of "Aba" from the left edge, with a 4 px
    // tolerance for glyph bearings.
    EXPECT_NEAR(ng, 2 + largeur, 4) << "the rest starts where the bold start ends";
    EXPECT_LE(rd, 2 + largeur);

    // The same start drawn in the plain font would be narrower: it is bold.
    EXPECT_GT(largeur, QFontMetrics(police).horizontalAdvance("Aba"));
}

TEST(PrcDrawFiltreGrille, LeavesOtherCellsToTheDelegate)
{
    test::ensureApplication();
    // An empty search, a search found only inside the text, a search longer than the text and an
    // empty cell. Each returns false, and not one pixel is painted.
    for (const auto& [texte, rech] :
         {std::pair{"Abattage", ""}, std::pair{"Abattage", "bat"}, std::pair{"Ab", "Abattage"}, std::pair{"", "a"}}) {
        const Dessin d = dessiner(texte, rech, QApplication::font());
        EXPECT_FALSE(d.dessine) << texte << " / " << rech;
        EXPECT_EQ(colonnes(d.image, [](QColor c) { return c != QColor(Qt::green); }).second, -1);
    }
}

// --- central fields on a form -----------------------------------------------------------

TEST_F(PresentationTest, PropComposantLocksTheCentralFieldsOfTheTableOnly)
{
    test::ensureApplication();
    // NOM and ACTIF are central to ESSAI_C. PRIX is central only to AUTRE, so it stays editable.
    // The ARTICLES_OF and ORGANE entries feed the named look-ups.
    nouvelleBase(
        "CREATE TABLE ESSAI_C (ID INTEGER NOT NULL PRIMARY KEY, NOM VARCHAR(20), PRIX INTEGER, ACTIF VARCHAR(1), "
        "ARTOF VARCHAR(6), ORG VARCHAR(5))\n---\n"
        "INSERT INTO ESSAI_C VALUES (1, 'un', 10, 'O', 'A1', 'FOIE');"
        "INSERT INTO ARTICLES_OF (CODE, LIBELLE) VALUES ('A1', 'article');"
        "INSERT INTO ORGANE (ORGACODE, ORGALIBE) VALUES ('FOIE', 'Foie');"
        "INSERT INTO LESI_ORG (ORGANE, LESION) VALUES ('FOIE', 'L1');"
        "INSERT INTO CENTRAL_FIELDS VALUES ('ORGANE', 'ORGALIBE');"
        "INSERT INTO CENTRAL_FIELDS VALUES ('ESSAI_C', 'NOM');"
        "INSERT INTO CENTRAL_FIELDS VALUES ('ESSAI_C', 'ACTIF');"
        "INSERT INTO CENTRAL_FIELDS VALUES ('ARTICLES_OF', 'LIBELLE');"
        "INSERT INTO CENTRAL_FIELDS VALUES ('AUTRE', 'PRIX')");
    // The delete statement is split into lines, so the test can control how the table name is
    // spread over them.
    auto editable = [&](const char* suppression) {
        auto d = std::make_unique<db::EditDataSet>(&m().IBDatabase1, &m().IBTransaction1);
        d->sql() << "SELECT * FROM ESSAI_C";
        d->modifySql() << "UPDATE ESSAI_C SET NOM = :NOM, PRIX = :PRIX, ACTIF = :ACTIF WHERE ID = :OLD_ID";
        d->insertSql() << "INSERT INTO ESSAI_C (ID, NOM) VALUES (:ID, :NOM)";
        d->deleteSql() = QString(suppression).split('\n');
        d->open();
        return d;
    };
    // The table comes from the delete statement: comment lines left out, the name on the
    // line after FROM, any case.
    auto ds = editable("-- DELETE FROM AUTRE\nDELETE FROM\n  essai_c WHERE ID = :OLD_ID");
    // This delete names AUTRE, so the widgets bound to this dataset belong to another table and
    // stay as they are.
    auto dsAutre = editable("DELETE FROM AUTRE WHERE ID = :OLD_ID");
    db::Query articles(&m().IBDatabase1, &m().IBTransaction1);
    articles.sql() << "SELECT * FROM ARTICLES_OF";
    articles.open();
    // The organs a lesion may be found on: the list reads another table first.
    db::Query organes(&m().IBDatabase1, &m().IBTransaction1);
    organes.sql() << "SELECT DISTINCT O.ORGACODE, O.ORGALIBE FROM LESI_ORG L JOIN ORGANE O ON O.ORGACODE = L.ORGANE";
    organes.open();
    // A plain query carrying a delete statement on the same table. Its grid must still be left
    // untouched.
    db::Query lecture(&m().IBDatabase1, &m().IBTransaction1);
    lecture.sql() << "SELECT * FROM ESSAI_C";
    lecture.deleteSql() << "DELETE FROM ESSAI_C";
    lecture.open();

    QWidget fiche;
    auto* cadre = new QWidget(&fiche);  // widgets at any depth count
    // The look-ups named LIB_ARTOF and ORGANEREF are the article's and organ's, whatever
    // their list reads; another look-up is locked only on a central field of the table.
    auto colonnes = [&] {
        auto nommee = [](widgets::Column c, const char* nom) {
            c.lookupName = nom;
            return c;
        };
        // Columns 0 to 5 are NOM, PRIX, the ACTIF check box, the two named look-ups and an unnamed
        // ARTOF look-up. ARTOF is not central to ESSAI_C, so the unnamed look-up stays unlocked.
        return std::vector<widgets::Column>{
            widgets::Column::text("NOM", "Nom"),
            widgets::Column::text("PRIX", "Prix"),
            widgets::Column::checkBox("ACTIF", "Actif"),
            nommee(widgets::Column::lookupOf("ARTOF", "Article",
                                             std::make_shared<widgets::LookupList>(&articles, "CODE", "LIBELLE")),
                   "LIB_ARTOF"),
            nommee(widgets::Column::lookupOf("ORG", "Organe",
                                             std::make_shared<widgets::LookupList>(&organes, "ORGACODE", "ORGALIBE")),
                   "ORGANEREF"),
            widgets::Column::lookupOf("ARTOF", "Article",
                                      std::make_shared<widgets::LookupList>(&articles, "CODE", "LIBELLE"))};
    };
    auto grille = [&](QWidget* parent, db::DataSet* d) {
        auto* g = new widgets::DataGrid(parent);
        g->setDataSet(d);
        g->setColumns(colonnes());
        return g;
    };
    widgets::DataGrid* g = grille(cadre, ds.get());
    widgets::DataGrid* gAutre = grille(&fiche, dsAutre.get());
    // Bound to the locked dataset, but read-only. This grid stays uncoloured and gets no key
    // filter.
    widgets::DataGrid* gLecture = grille(&fiche, ds.get());
    gLecture->setReadOnly(true);
    widgets::DataGrid* gQuery = grille(&fiche, &lecture);
    auto* nav = new widgets::DbNavigator(cadre);
    nav->setDataSet(ds.get());
    auto* navAutre = new widgets::DbNavigator(&fiche);
    navAutre->setDataSet(dsAutre.get());
    auto* nom = new widgets::DbLineEdit(cadre);
    nom->setField(ds.get(), "NOM");
    auto* prix = new widgets::DbLineEdit(cadre);
    prix->setField(ds.get(), "PRIX");
    auto* nomAutre = new widgets::DbLineEdit(&fiche);
    nomAutre->setField(dsAutre.get(), "NOM");
    auto* actif = new widgets::DbCheckBox("Actif", cadre);
    actif->setField(ds.get(), "ACTIF");
    // Taken before the calls, so the navigators can be compared afterwards.
    const widgets::NavButtons visibles = nav->visibleButtons();

    // A table CENTRAL_FIELDS does not name: nothing changes.
    DMB->PropComposant(&fiche, "AUTRE_TABLE");
    EXPECT_FALSE(g->dataModel().column(0).readOnly);
    EXPECT_EQ(nav->visibleButtons(), visibles);

    // Given in mixed case, and it still matches ESSAI_C.
    DMB->PropComposant(&fiche, "Essai_C");
    // The silver background put on every locked column and field.
    const QColor argent(0xC0, 0xC0, 0xC0);
    struct Attendu {
        int colonne;
        bool verrouillee;
    };
    for (const Attendu a : {Attendu{0, true}, Attendu{1, false}, Attendu{2, true}, Attendu{3, true}, Attendu{4, true},
                            Attendu{5, false}}) {
        const widgets::Column& c = g->dataModel().column(a.colonne);
        EXPECT_EQ(c.readOnly, a.verrouillee) << a.colonne;
        // An unlocked column keeps an invalid QColor, and the model reports the same colour
        // through BackgroundRole.
        EXPECT_EQ(c.background, a.verrouillee ? argent : QColor()) << a.colonne;
        EXPECT_EQ(g->dataModel().data(g->dataModel().index(0, a.colonne), Qt::BackgroundRole).value<QColor>(),
                  a.verrouillee ? argent : QColor())
            << a.colonne;
    }
    EXPECT_FALSE(g->dataModel().isEditable(g->dataModel().index(0, 0)));
    EXPECT_TRUE(g->dataModel().isEditable(g->dataModel().index(0, 1)));
    // Locking the form also installs the Insert/Ctrl+Delete filter on the matching grid.
    EXPECT_TRUE(TDMB::BlocGrilleInsSupInstalle(g));
    // The grid of another table, the read-only grid and the query's grid get no colour and no key
    // filter.
    for (widgets::DataGrid* intacte : {gAutre, gLecture, gQuery}) {
        for (int c = 0; c < 6; ++c)
            EXPECT_FALSE(intacte->dataModel().column(c).background.isValid());
        EXPECT_FALSE(TDMB::BlocGrilleInsSupInstalle(intacte));
    }
    // Only Insert and Delete are hidden. Every other button that was visible stays visible.
    EXPECT_EQ(nav->visibleButtons(),
              visibles & ~widgets::NavButtons(widgets::NavButton::Insert | widgets::NavButton::Delete));
    EXPECT_EQ(navAutre->visibleButtons(), visibles);

    EXPECT_TRUE(nom->isReadOnly());
    EXPECT_EQ(nom->palette().color(QPalette::Base), argent);
    EXPECT_FALSE(prix->isReadOnly());
    EXPECT_NE(prix->palette().color(QPalette::Base), argent);
    EXPECT_FALSE(nomAutre->isReadOnly());

    // The check box is forced read-only. A click leaves it checked, the dataset stays in Browse
    // and the field keeps "O".
    EXPECT_TRUE(actif->isForcedReadOnly());
    EXPECT_EQ(actif->palette().color(QPalette::Window), argent);
    ASSERT_TRUE(actif->isChecked());
    actif->click();
    EXPECT_TRUE(actif->isChecked());
    EXPECT_EQ(ds->state(), db::DataSetState::Browse);
    EXPECT_EQ(ds->fieldByName("ACTIF").asString(), "O");
}

// --- settings store copy ----------------------------------------------------------------

TEST(ReadKeyTree, WalksFilesFoldersAndGroupsOnceEach)
{
    // Points the user settings at a temporary folder for the duration of the test.
    test::ScopedUserConfig config;
    const QString home = config.dir().path();
    auto ecrire = [&](const QString& f, const QByteArray& b) {
        QDir().mkpath(QFileInfo(home + "/" + f).absolutePath());
        test::writeFile(home + "/" + f, b);
    };
    // A file X.conf under a folder gives key X. A file X/Y.conf gives subkey Y of X, and a group
    // gives a further subkey. General holds a key's own values.
    ecrire("Software/Tessamont.conf", "[General]\nRacine=r\n");
    ecrire("Tessamont/Appli.conf", "[General]\nb=2\na=1\n[Fen]\nh=3\n");
    ecrire("Appli/Grilles.conf", "[General]\nc=4\n");
    // A folder that leads back to itself.
    ecrire("Boucle/Boucle.conf", "[General]\nz=9\n");
    ecrire("Tessamont/Boucle.conf", "[General]\ny=8\n");

    QStringList vus;
    for (const platform::RegistryValue& v : platform::readKeyTree("\\Software\\Tessamont"))
        vus << v.keyPath + "|" + v.name + "=" + v.data.toString();
    // Values come sorted by name within a key (a before b). The loop through Boucle is walked
    // once, giving Boucle\Boucle once.
    EXPECT_EQ(vus, (QStringList{"Software\\Tessamont|Racine=r", "Software\\Tessamont\\Appli|a=1",
                                "Software\\Tessamont\\Appli|b=2", "Software\\Tessamont\\Appli\\Fen|h=3",
                                "Software\\Tessamont\\Appli\\Grilles|c=4", "Software\\Tessamont\\Boucle|y=8",
                                "Software\\Tessamont\\Boucle\\Boucle|z=9"}));
    // An unknown root and an empty path both give no values.
    EXPECT_TRUE(platform::readKeyTree("Software\\Aucun").empty());
    EXPECT_TRUE(platform::readKeyTree("").empty());
}

TEST_F(PresentationTest, CretabPresentationCreatesTheTableAndCopiesTheSettingsStore)
{
    // A quoted title with tag markers and &, a binary value, a comma list that must stay one text,
    // and a second group.
    registre("Tessamont/Presentation.conf",
             "[General]\n"
             "Largeur=120\n"
             "Titre=\"<$*BALISEVALEUR*$>x</$*BALISEVALEUR*$> & </$*BALISECLEF*$>\"\n"
             "Binaire=@ByteArray(\\0\\x1\\x2)\n"
             "Liste=a, b\n"
             "[Fenetre]\n"
             "Haut=10\n");
    // A field name made of tag text must survive the tagged collection.
    registre("Presentation/Grilles.conf", "[General]\n<$*BALISECHAMP*$>=tag\n");
    ASSERT_FALSE(DMB->CHECKTABLE("INI_PRESENTATION"));

    ASSERT_TRUE(DMB->CretabPresentation());
    EXPECT_TRUE(session.dialogs->messages().isEmpty()) << session.dialogs->messages().join('\n').toStdString();
    EXPECT_TRUE(DMB->CHECKTABLE("INI_PRESENTATION"));
    EXPECT_EQ(DMB->CHECKPRIMARYKEY("INI_PRESENTATION"), "PK_INI_PRESENTATION");
    // The copy leaves the main transaction active for the callers that follow.
    EXPECT_TRUE(m().IBTransaction1.active());

    // Rows are keyed by this machine's name and the session user, which is how the store finds
    // them again.
    const QString poste = DMB->GetNomPc();
    const QString utilisateur = NomSessionWindows();
    auto valeur = [&](const QString& appli, const QString& section, const QString& champ) {
        return others(QString("SELECT IP_VALEUR FROM INI_PRESENTATION WHERE IP_POSTE = '%1' AND IP_SESSION = '%2' "
                              "AND IP_APPLICATION = '%3' AND IP_SECTION = '%4' AND IP_CHAMP = '%5'")
                          .arg(poste, utilisateur, appli, section, champ));
    };
    // The application is the file name. The General group uses the application name as its
    // section, another group uses its own name, and a nested file uses its file name.
    EXPECT_EQ(valeur("Presentation", "Presentation", "Largeur"), "120");
    EXPECT_EQ(valeur("Presentation", "Presentation", "Titre"),
              "<$*BALISEVALEUR*$>x</$*BALISEVALEUR*$> & </$*BALISECLEF*$>");
    EXPECT_EQ(valeur("Presentation", "Presentation", "Liste"), "a, b");
    EXPECT_EQ(valeur("Presentation", "Fenetre", "Haut"), "10");
    EXPECT_EQ(valeur("Presentation", "Grilles", "<$*BALISECHAMP*$>"), "tag");
    EXPECT_EQ(valeur("Varen Dizorira", "Varen Dizorira", "nom_user"), "SYSDBA");
    // Binary data is no text: left out.
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_PRESENTATION WHERE IP_CHAMP = 'Binaire'"), "0");
    // The database password is not copied where every user of the database reads it.
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_PRESENTATION WHERE IP_CHAMP = 'mot_passe'"), "0");
    // Two values of the database location, five of the presentation.
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_PRESENTATION"), "7");
}

TEST_F(PresentationTest, CretabPresentationLeavesAnExistingTableAlone)
{
    // A table that already exists, with one row, so any copy would change the count.
    nouvelleBase(
        "CREATE TABLE INI_PRESENTATION (IP_POSTE VARCHAR(50) NOT NULL, IP_SESSION VARCHAR(50) NOT NULL, "
        "IP_APPLICATION VARCHAR(100) NOT NULL, IP_SECTION VARCHAR(500) NOT NULL, IP_CHAMP VARCHAR(100) NOT NULL, "
        "IP_VALEUR VARCHAR(500))\n---\n"
        "INSERT INTO INI_PRESENTATION VALUES ('P', 'S', 'A', 'SE', 'C', 'V')");
    registre("Tessamont/Presentation.conf", "[General]\nLargeur=120\n");
    EXPECT_TRUE(DMB->CretabPresentation());
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
    // The row count is unchanged whichever connection counts it.
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_PRESENTATION"), "1");
    EXPECT_EQ(main("SELECT COUNT(*) FROM INI_PRESENTATION"), "1");
}

TEST_F(PresentationTest, AFailedInsertStopsTheCopyAndUndoesIt)
{
    // The long value sits in the last key walked: the others are inserted before it fails.
    registre("Tessamont/Presentation.conf", "[General]\nLargeur=120\nHaut=10\n");
    // 501 characters exceed IP_VALEUR's VARCHAR(500), so this insert fails.
    registre("Tessamont/Zzz.conf", "[General]\nLong=" + QByteArray(501, 'x') + "\n");
    EXPECT_FALSE(DMB->CretabPresentation());
    ASSERT_EQ(session.dialogs->messages().size(), 1);
    // The message carries a fixed prefix followed by the database's error text, which the next
    // check requires to be present.
    EXPECT_TRUE(session.dialogs->messages()[0].startsWith("Erreur Insertion INI_PRESENTATION : "))
        << session.dialogs->messages()[0].toStdString();
    EXPECT_GT(session.dialogs->messages()[0].size(), QString("Erreur Insertion INI_PRESENTATION : ").size());
    // The table stays created, but the rows copied before the failure are gone on both
    // connections.
    EXPECT_TRUE(DMB->CHECKTABLE("INI_PRESENTATION"));
    EXPECT_EQ(main("SELECT COUNT(*) FROM INI_PRESENTATION"), "0");
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_PRESENTATION"), "0");
    EXPECT_TRUE(m().IBTransaction1.active());
}

// A copy that failed leaves the table empty: the next call copies again, once the settings
// can be copied, and a failing copy undoes only its own rows.
TEST_F(PresentationTest, AnEmptyTableIsFilledByTheNextCall)
{
    registre("Tessamont/Presentation.conf", "[General]\nLargeur=120\nHaut=10\n");
    registre("Tessamont/Zzz.conf", "[General]\nLong=" + QByteArray(501, 'x') + "\n");
    ASSERT_FALSE(DMB->CretabPresentation());
    ASSERT_EQ(main("SELECT COUNT(*) FROM INI_PRESENTATION"), "0");

    // Still too long: the work the transaction holds stays.
    db::Query enCours(&m().IBDatabase1, &m().IBTransaction1);
    enCours.setSql("INSERT INTO CENTRAL_FIELDS VALUES ('T_EN_COURS', 'C')");
    enCours.execSql();
    EXPECT_FALSE(DMB->CretabPresentation());
    EXPECT_EQ(main("SELECT COUNT(*) FROM INI_PRESENTATION"), "0");
    EXPECT_EQ(main("SELECT COUNT(*) FROM CENTRAL_FIELDS WHERE TABLE_NAME = 'T_EN_COURS'"), "1");

    // Now within 500 characters, so the whole copy succeeds.
    registre("Tessamont/Zzz.conf", "[General]\nLong=court\n");
    EXPECT_TRUE(DMB->CretabPresentation());
    // Largeur and Haut from Presentation.conf.
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_PRESENTATION WHERE IP_APPLICATION = 'Presentation'"), "2");
    EXPECT_EQ(others("SELECT IP_VALEUR FROM INI_PRESENTATION WHERE IP_CHAMP = 'Long'"), "court");
    const QString lignes = others("SELECT COUNT(*) FROM INI_PRESENTATION");

    // Now the store is in use: the next call leaves it as it is.
    registre("Tessamont/Autre.conf", "[General]\nEncore=1\n");
    EXPECT_TRUE(DMB->CretabPresentation());
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_PRESENTATION"), lignes);
}

TEST_F(PresentationTest, ATableThatCannotBeCreatedIsReported)
{
    // The key's name is taken by another table's key.
    nouvelleBase("CREATE TABLE AUTRE (A INTEGER NOT NULL, CONSTRAINT PK_INI_PRESENTATION PRIMARY KEY (A))");
    EXPECT_FALSE(DMB->CretabPresentation());
    EXPECT_EQ(session.dialogs->messages(), QStringList{"Echec Creation Table INI_PRESENTATION"});
    EXPECT_FALSE(DMB->CHECKTABLE("INI_PRESENTATION"));
    // The main transaction can still be used.
    EXPECT_EQ(main("SELECT COUNT(*) FROM AUTRE"), "0");
}

// --- presentation store -----------------------------------------------------------------

TEST_F(PresentationTest, TheStoreReadsAndWritesPerPosteSessionAndApplication)
{
    // Before the table exists, a read raises EDatabaseError.
    EXPECT_THROW(DMB->JvAppDBStorage1.ReadString("S\\K"), EDatabaseError);
    registre("Tessamont/Varen.conf", "[Grilles]\nLargeur=120\n");
    ASSERT_TRUE(DMB->CretabPresentation());

    DMB->OuvrirPresentation("Varen");  // this poste and session, as the copy wrote them
    auto& s = DMB->JvAppDBStorage1;
    EXPECT_EQ(s.ReadInteger("Grilles\\Largeur", 5), 120);
    EXPECT_EQ(s.ReadString("Grilles\\Aucune", "def"), "def");
    EXPECT_FALSE(s.ValueStored("Grilles\\Aucune"));

    // Everything before the last backslash is the section and the last part is the field, so the
    // section saved is "Fiche\Sous".
    s.WriteString("Fiche\\Sous\\Titre", "Bonjour");
    s.WriteInteger("Grilles\\Largeur", 80);
    EXPECT_EQ(s.ReadString("Fiche\\Sous\\Titre"), "Bonjour");
    EXPECT_EQ(s.ReadInteger("Grilles\\Largeur"), 80);
    // Written for the others at once.
    EXPECT_EQ(others("SELECT IP_VALEUR FROM INI_PRESENTATION WHERE IP_SECTION = 'Fiche\\Sous' AND IP_CHAMP = "
                     "'Titre' AND IP_APPLICATION = 'Varen'"),
              "Bonjour");
    EXPECT_EQ(others("SELECT IP_VALEUR FROM INI_PRESENTATION WHERE IP_CHAMP = 'Largeur'"), "80");

    struct Cas {
        const char* texte;
        bool defaut;
        bool lu;
    };
    // TRUE, yes and Y read true, and false, NO and n read false, in any case. Any other text,
    // including empty, gives back the default.
    const Cas cas[] = {{"TRUE", false, true},     {"yes", false, true},        {"Y", false, true},
                       {"false", true, false},    {"NO", true, false},         {"n", true, false},
                       {"peut-être", true, true}, {"peut-être", false, false}, {"", true, true}};
    for (const Cas& c : cas) {
        s.WriteString("B\\V", c.texte);
        EXPECT_EQ(s.ReadBoolean("B\\V", c.defaut), c.lu) << c.texte;
    }
    // Booleans are stored as the texts TRUE and FALSE.
    s.WriteBoolean("B\\V", true);
    EXPECT_EQ(s.ReadString("B\\V"), "TRUE");
    s.WriteBoolean("B\\V", false);
    EXPECT_EQ(s.ReadString("B\\V"), "FALSE");

    // Another application, poste or session sees none of it.
    DMB->OuvrirPresentation("Autre");
    // After switching application the value is not seen. A value written there is kept apart from
    // the first application's.
    EXPECT_FALSE(s.ValueStored("Fiche\\Sous\\Titre"));
    s.WriteString("Fiche\\Sous\\Titre", "Autre");
    DMB->OuvrirPresentation("Varen", "POSTE2", "QUI");
    EXPECT_FALSE(s.ValueStored("Fiche\\Sous\\Titre"));
    DMB->OuvrirPresentation("Varen");
    EXPECT_EQ(s.ReadString("Fiche\\Sous\\Titre"), "Bonjour");

    // Deletes only the row of the open application, poste and session.
    s.DeleteValue("Fiche\\Sous\\Titre");
    EXPECT_FALSE(s.ValueStored("Fiche\\Sous\\Titre"));
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_PRESENTATION WHERE IP_CHAMP = 'Titre'"), "1");  // "Autre" stays

    // A value the column cannot hold is refused and nothing is left pending.
    EXPECT_THROW(s.WriteString("Fiche\\Long", QString(501, 'x')), std::exception);
    EXPECT_EQ(DMB->IBD_Storage.state(), db::DataSetState::Browse);
    EXPECT_FALSE(s.ValueStored("Fiche\\Long"));
}

}  // namespace
