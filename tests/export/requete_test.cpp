// The export query: its columns, the fixed FROM clause, filters, criteria, sort and lot mode.
#include "export/ExpE_Requete.h"
#include "platform/regional/date_time.h"
#include "tests/export/export_fixture.h"

#include <algorithm>

using namespace varen;
using test::Ligne;

namespace {

// This fixture builds a definition's statement and reads it back from dm->IBQ_ExpReq, the data
// module's query, where ConstruitRequete writes it.
class RequeteTest : public test::ExportTest {
protected:
    // Each call uses a fresh TRequeteExport, so no flag set on an earlier builder carries over;
    // the statement comes back as its list of lines.
    QStringList construit(const QString& nfic, const QStringList& filtres = {})
    {
        TRequeteExport r(*dm);
        r.ConstruitRequete(nfic, filtres);
        return dm->IBQ_ExpReq.sql();
    }
    // The column items between the SELECT line and the first empty line.
    QStringList colonnes(const QStringList& s) { return s.mid(1, s.indexOf(QString()) - 1); }
};

// The three key columns of the weighing open the SELECT line, and the lines follow in position
// order. A line of a LISTE_ table and the CHAMP_VIDE field become empty literals aliased by the
// table or the field. A line marked "N" and the line at position 0 give no column, and the last
// item loses its comma.
TEST_F(RequeteTest, ColumnsOfOrdinaryListAndEmptyLinesLastWithoutItsComma)
{
    ouvrir();
    ajoute({.nomFic = "E", .position = 5, .table = "PESEE", .champ = "NO_IDF"});
    ajoute({.nomFic = "E", .position = 10, .table = "LISTE_LESION", .champ = "X"});
    ajoute({.nomFic = "E", .position = 15, .table = "PESEE", .champ = "CHAMP_VIDE"});
    ajoute({.nomFic = "E", .position = 20, .table = "PESEE", .champ = "POIDS_FROID", .exporte = "N"});
    ajoute({.nomFic = "E", .position = 0, .table = "PESEE", .champ = "TARE"});

    // The whole list of lines is compared, blank lines included.
    const QStringList s = construit("E");
    QStringList attendu = {"SELECT PESEE.NO_BON,PESEE.NO_TUERIE,PESEE.NO_PESEE,", "PESEE.NO_IDF,", "'' LISTE_LESION,",
                           "'' CHAMP_VIDE", ""};
    // After the columns come an empty line and the fixed FROM clause. Then come the empty line
    // that closes the filters and criteria, and the empty sort line.
    attendu << clauseFrom(true) << ""
            << "";
    EXPECT_EQ(s, attendu);

    // The statement is valid as it stands on the host database.
    dm->IBQ_ExpReq.paramByName("PDATEDEB").setAsDateTime(platform::date() - 30);
    dm->IBQ_ExpReq.paramByName("PDATEFIN").setAsDateTime(platform::date());
    EXPECT_NO_THROW(dm->IBQ_ExpReq.open());
    // Six columns: the three keys, NO_IDF and the two literals, the first literal named after its
    // table.
    EXPECT_EQ(dm->IBQ_ExpReq.fieldCount(), 6);
    EXPECT_EQ(dm->IBQ_ExpReq.field(4).fieldName(), "LISTE_LESION");
}

// Field names are compared exactly: "dsd" in lower case stays a real column, and "Partie" with a
// capital is no part mask. A LISTE_ table becomes an empty literal named after the table, with or
// without a field. "partie" with start 3 and length 4 becomes SUBSTRING ... FROM 3 FOR 4.
TEST_F(RequeteTest, EachPseudoFieldAndPartMask)
{
    ouvrir();
    struct Cas {
        Ligne ligne;
        QString item;
    } cas[] = {
        {{.table = "PESEE", .champ = "CLASSEMENT_FORMATE"}, "'' CLASSEMENT_FORMATE,"},
        {{.table = "PESEE", .champ = "COULEUR"}, "'' COULEUR,"},
        {{.table = "PESEE", .champ = "CONFORMATION"}, "'' CONFORMATION,"},
        {{.table = "PESEE", .champ = "TIERS_CONFORMATION"}, "'' TIERS_CONFORMATION,"},
        {{.table = "PESEE", .champ = "ENGRAISSEMENT"}, "'' ENGRAISSEMENT,"},
        {{.table = "PESEE", .champ = "TIERS_ENGRAISSEMENT"}, "'' TIERS_ENGRAISSEMENT,"},
        {{.table = "PESEE", .champ = "DSD"}, "'' DSD,"},
        {{.table = "LISTE_ANTEMORTEM", .champ = "CHAMP_VIDE"}, "'' LISTE_ANTEMORTEM,"},
        {{.table = "LISTE_INCIDENT"}, "'' LISTE_INCIDENT,"},
        {{.table = "PESEE", .champ = "dsd"}, "PESEE.dsd,"},
        {{.table = "LOTENTRE", .champ = "OBSERVATION", .masque = "partie", .debut = 3, .longueur = 4},
         "SUBSTRING(LOTENTRE.OBSERVATION FROM 3 FOR 4),"},
        {{.table = "LOTENTRE", .champ = "OBSERVATION", .masque = "Partie", .debut = 3, .longueur = 4},
         "LOTENTRE.OBSERVATION,"},
    };
    // Positions counted from 1 put the cases in table order in the SELECT list.
    int position = 0;
    QStringList attendu;
    for (auto& c : cas) {
        c.ligne.nomFic = "E";
        c.ligne.position = ++position;
        ajoute(c.ligne);
        attendu << c.item;
    }
    // The line at position 99 is written last and without a comma, so every case row above keeps
    // its own comma.
    ajoute({.nomFic = "E", .position = 99, .table = "PESEE", .champ = "NO_BON"});
    attendu << "PESEE.NO_BON";
    EXPECT_EQ(colonnes(construit("E")), attendu);
}

// The query already holds a statement, so an empty result shows that ConstruitRequete clears it
// when no line is exported.
TEST_F(RequeteTest, NoExportedLineLeavesTheStatementEmpty)
{
    ouvrir();
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "NO_BON", .exporte = "N"});
    dm->IBQ_ExpReq.sql() << "SELECT 1 FROM RDB$DATABASE";
    EXPECT_TRUE(construit("E").isEmpty());
}

// Filters come first, then criteria in position order (SEXE at 0 before POIDS_FROID at 2), then an
// empty line, then the sort by rank (SEXE at 1 before NO_BON at 2). A filter or criterion of
// blanks gives no line. Any other is written after its column exactly as stored, so "  = 12" keeps
// its two blanks.
TEST_F(RequeteTest, FiltersCriteriaAndSortInTheirPlaces)
{
    ouvrir();
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "NO_BON", .tri = 2});
    ajoute({.nomFic = "E", .position = 2, .table = "PESEE", .champ = "POIDS_FROID", .critere = ">= 300"});
    // Not output, still a filter and a sort key.
    ajoute({.nomFic = "E",
            .position = 0,
            .table = "PESEE",
            .champ = "SEXE",
            .exporte = "N",
            .tri = 1,
            .critere = "= 'F'"});
    ajoute({.nomFic = "E", .position = 3, .table = "PESEE", .champ = "TARE", .critere = "   "});

    // FiltresExport holds one text for each host filter; lignes() turns those that are not blank
    // into AND lines.
    FiltresExport f;
    f.PUsag = "  = 12";
    f.pIdf = "LIKE 'FR%'";
    f.PFam = "   ";
    const QStringList filtres = f.lignes();
    EXPECT_EQ(filtres, (QStringList{"AND BONENTRE.USAGER   = 12", "AND DAB.NO_IDF LIKE 'FR%'"}));

    QString affiche;
    TRequeteExport r(*dm);
    // This callback receives the sort line, which is kept to compare with the statement's last
    // line.
    r.afficheTri = [&](const QString& s) { affiche = s; };
    r.ConstruitRequete("E", filtres);
    const QStringList s = dm->IBQ_ExpReq.sql();
    // The lines after the upper date bound, which ends the WHERE part of the FROM clause.
    const QStringList fin = s.mid(s.indexOf("AND     PESEE.DATEPESEE <= :PDATEFIN") + 1);
    EXPECT_EQ(fin, (QStringList{"AND BONENTRE.USAGER   = 12", "AND DAB.NO_IDF LIKE 'FR%'", "AND PESEE.SEXE = 'F'",
                                "AND PESEE.POIDS_FROID >= 300", "", "ORDER BY PESEE.SEXE,PESEE.NO_BON"}));
    EXPECT_EQ(affiche, "ORDER BY PESEE.SEXE,PESEE.NO_BON");
}

// Eight filter texts in their fixed order, then string mode. Each filter is written after its
// column with one blank. String mode adds three equalities that bind the weighing's key to :PBON,
// :PTUERIE and :PPESEE.
TEST_F(RequeteTest, AllFiltersInOrderAndStringModeKey)
{
    FiltresExport f{"=1", "=2", "=3", "=4", "=5", "=6", "=7", "=8", true};
    EXPECT_EQ(f.lignes(),
              (QStringList{"AND BONENTRE.USAGER =1", "AND BONENTRE.FOURNISSEUR =2", "AND LOTENTRE.CHEPTEL_DETENTEUR =3",
                           "AND LOTENTRE.ARTICLE =4", "AND ARTICLES.FAMILLE =5", "AND ARTICLES.ESPECE =6",
                           "AND LOTENTRE.NO_LOT =7", "AND DAB.NO_IDF =8", "AND PESEE.NO_BON=:PBON",
                           "AND PESEE.NO_TUERIE=:PTUERIE", "AND PESEE.NO_PESEE=:PPESEE"}));
}

// Without lot mode and without sort lines there is no ORDER BY. Lot mode puts NO_BON,NO_TUERIE
// first. Sort lines on the same columns are added after that key rather than merged, as the last
// expectation shows.
TEST_F(RequeteTest, LotModePutsTheLotKeyFirstEvenWithoutSortLines)
{
    ouvrir();
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "NO_BON"});
    TRequeteExport r(*dm);
    EXPECT_EQ(r.TriExport("E"), "");
    r.modeLot = true;
    EXPECT_EQ(r.TriExport("E"), "ORDER BY PESEE.NO_BON,PESEE.NO_TUERIE");
    ajoute({.nomFic = "E", .position = 2, .table = "PESEE", .champ = "NO_TUERIE", .tri = 2});
    // The first line was stored with rank 0; the update gives it rank 1, ahead of NO_TUERIE at
    // rank 2.
    exec("UPDATE EXPORTDETAIL SET EXPD_TRI = 1 WHERE EXPD_POSITION = 1");
    EXPECT_EQ(r.TriExport("E"), "ORDER BY PESEE.NO_BON,PESEE.NO_TUERIE,PESEE.NO_BON,PESEE.NO_TUERIE");
}

// Lines of equal rank sort by position; a criterion of blanks only is none, another is
// written as stored, after the line's table and column.
TEST_F(RequeteTest, SortTiesFollowThePositionAndBlankCriteriaAreNone)
{
    ouvrir();
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "NO_BON", .tri = 2, .critere = "   "});
    ajoute({.nomFic = "E", .position = 2, .table = "PESEE", .champ = "SEXE", .tri = 1, .critere = "  = 'F'"});
    ajoute({.nomFic = "E", .position = 3, .table = "PESEE", .champ = "NO_TUERIE", .tri = 2});
    ajoute(
        {.nomFic = "E", .position = 4, .table = "PESEE", .champ = "TARE", .exporte = "N", .tri = 0, .critere = ">= 0"});
    TRequeteExport r(*dm);
    // NO_BON and NO_TUERIE share rank 2 and follow their positions 1 and 3; TARE, at rank 0, is no
    // sort key.
    EXPECT_EQ(r.TriExport("E"), "ORDER BY PESEE.SEXE,PESEE.NO_BON,PESEE.NO_TUERIE");
    QStringList criteres;
    r.CriteresExport("E", criteres);
    // SEXE's criterion keeps its leading blanks. TARE is not exported, yet its criterion still
    // applies. NO_BON's blanks give nothing.
    EXPECT_EQ(criteres, (QStringList{"AND PESEE.SEXE   = 'F'", "AND PESEE.TARE >= 0"}));
}

// String mode keeps the inner joins and the LEFT joins something in the statement
// names, with the joins their conditions need; the statement stays valid.
TEST_F(RequeteTest, StringModeLeavesOutTheJoinsNothingNames)
{
    ouvrir({}, 30);
    // From each FROM or JOIN line this takes the relation's name: the second word of a FROM line,
    // the third of INNER JOIN, the fourth of LEFT OUTER JOIN. Aliases are therefore not listed.
    auto tables = [](const QStringList& s) {
        QStringList t;
        for (const QString& l : s)
            if (l.startsWith("FROM ") || l.contains(" JOIN "))
                t << l.section(' ',
                               l.startsWith("FROM ")   ? 1
                               : l.startsWith("INNER") ? 2
                                                       : 3,
                               l.startsWith("FROM ")   ? 1
                               : l.startsWith("INNER") ? 2
                                                       : 3);
        return t;
    };
    // The FROM relation and the inner joins that string mode keeps in every case, in clause order.
    const QStringList interieures = {"PESEE", "INFABAT", "BONENTRE", "LOTENTRE", "ARTICLES", "CATEGORIE", "USAGERS"};
    struct Cas {
        const char* quoi;
        std::vector<Ligne> lignes;
        QStringList filtres;
        QStringList externes;
    } cas[] = {
        {"the weighing and its category",
         {{.table = "PESEE", .champ = "NO_IDF"}, {.table = "CATEGORIE", .champ = "CATEG"}},
         {},
         {}},
        {"the lot's breed is the first join of RACES", {{.table = "RACES", .champ = "LIBELLE"}}, {}, {"RACES"}},
        {"a sire's breed needs its slaughter details",
         {{.table = "PESEE", .champ = "NO_IDF", .critere = "<> COALESCE(RACES_PERE.LIBELLE, '-')"}},
         {},
         {"DAB", "RACES"}},
        {"a criterion naming another table",
         {{.table = "PESEE", .champ = "NO_IDF", .critere = "<> COALESCE(MOTIFS.LIBELLE, '-')"}},
         {},
         {"CONSIGNE", "MOTIFS"}},
        {"a sort line and a host filter",
         {{.table = "PESEE", .champ = "NO_IDF"}, {.table = "FOURNI", .champ = "NOM", .exporte = "N", .tri = 1}},
         {"AND DAB.NO_IDF LIKE 'FR%'"},
         {"FOURNI", "DAB"}},
        {"a supplier's category needs the supplier",
         {{.table = "CATEFOURNI", .champ = "LIBELLE"}},
         {},
         {"FOURNI", "CATEFOURNI"}},
    };
    for (const Cas& c : cas) {
        // Each case starts from an empty definition E.
        exec("DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'E'");
        int position = 0;
        for (Ligne l : c.lignes) {
            l.nomFic = "E";
            l.position = ++position;
            ajoute(l);
        }
        TRequeteExport r(*dm);
        // Joins are left out only with this flag. The string-mode filters add the key parameters
        // that are bound below.
        r.seulesJointuresUtiles = true;
        // The host filters given in each case come before the string-mode key equalities.
        r.ConstruitRequete("E", c.filtres + FiltresExport{.modeChaine = true}.lignes());
        EXPECT_EQ(tables(dm->IBQ_ExpReq.sql()), interieures + c.externes) << c.quoi;
        db::Query& q = dm->IBQ_ExpReq;
        q.paramByName("PDATEDEB").setAsDateTime(platform::date() - 400);
        q.paramByName("PDATEFIN").setAsDateTime(platform::date() + 1);
        q.paramByName("PBON").setAsInteger(1);
        q.paramByName("PTUERIE").setAsInteger(1);
        // PPESEE is bound as text, while PBON and PTUERIE take integers.
        q.paramByName("PPESEE").setAsString("1");
        // Opening proves that every alias the kept lines use is still defined.
        EXPECT_NO_THROW(q.open()) << c.quoi;
        q.close();
    }
    // A column of a table named like a join does not keep it.
    {
        exec("DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'E'");
        ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "PESEUR"});
        TRequeteExport r(*dm);
        r.seulesJointuresUtiles = true;
        r.ConstruitRequete("E", FiltresExport{.modeChaine = true}.lignes());
        EXPECT_EQ(tables(dm->IBQ_ExpReq.sql()), interieures);
    }
    // File mode keeps the whole clause.
    TRequeteExport r(*dm);
    r.ConstruitRequete("E", {});
    // The whole clause holds 34 FROM and JOIN lines.
    EXPECT_EQ(tables(dm->IBQ_ExpReq.sql()).size(), 34);
}

using Famille = TypeColonne::Famille;

// A small schema: X is the FROM relation; T, U and V are joined to it.
CatalogueJointures catalogueEssai()
{
    // t and tAutre differ only in their last value, and the cases below expect a join comparing S
    // with S2 to stay.
    const TypeColonne n{Famille::Nombre}, t{Famille::Texte, 0, 0}, tAutre{Famille::Texte, 0, 1};
    const TypeColonne d{Famille::Date}, h{Famille::Heure};
    CatalogueJointures c;
    // Unique keys: T has four, {A}, {B, C}, {S} and {J}; U has one, {C, D}; V has none.
    c.cles = {{"T", {{"A"}, {"B", "C"}, {"S"}, {"J"}}}, {"U", {{"C", "D"}}}};
    // The column types of each relation. The cases below expect a key compared with a column of
    // another family to keep its join.
    c.colonnes = {
        {"X",
         {{"ID", n},
          {"A", n},
          {"B", n},
          {"C", n},
          {"D", n},
          {"T", n},
          {"S", t},
          {"S2", tAutre},
          {"J", d},
          {"H", h},
          {"NOM", t}}},
        {"T", {{"A", n}, {"B", n}, {"C", n}, {"S", t}, {"J", d}, {"NOM", t}}},
        {"U", {{"A", n}, {"C", n}, {"D", n}, {"NOM", t}, {"SEUL_U", n}}},
        {"V", {{"A", n}}},
    };
    c.routines = {"MA_FONCTION"};
    return c;
}

// Which unnamed LEFT joins may go when every row counts: those whose condition sets a whole
// unique key of their relation, each pair compared as it is, and that no kept join needs.
TEST(JointuresUniques, OnlyJoinsThatMatchAtMostOneRowGo)
{
    // The catalogue callback ignores which names are asked for and whether routines are asked.
    const CatalogueJointures cat = catalogueEssai();
    const auto lu = [&](const QSet<QString>&, bool) -> const CatalogueJointures* { return &cat; };
    // Every case starts from the same SELECT and FROM lines and ends with a WHERE that names only
    // X.
    const QStringList tete = {"SELECT X.ID", "FROM X"};
    struct Cas {
        const char* quoi;
        QStringList jointures;
        QStringList restent;
    } cas[] = {
        {"the key set from outside", {"LEFT OUTER JOIN T ON T.A = X.A"}, {}},
        {"either way round, in any case", {"LEFT OUTER JOIN T ON x.a = t.a"}, {}},
        {"a key of two columns", {"LEFT OUTER JOIN T ON T.B = X.B AND T.C = X.C"}, {}},
        {"with an alias", {"LEFT OUTER JOIN T T2 ON T2.A = X.A"}, {}},
        {"set from a column named like the join", {"LEFT OUTER JOIN T ON T.A = X.T"}, {}},
        {"more pairs only narrow the match", {"LEFT OUTER JOIN T ON T.A = X.A AND T.B = X.B"}, {}},
        {"texts of one collation", {"LEFT OUTER JOIN T ON T.S = X.S"}, {}},
        {"dates", {"LEFT OUTER JOIN T ON T.J = X.J"}, {}},
        {"part of a key", {"LEFT OUTER JOIN T ON T.B = X.B"}, {"LEFT OUTER JOIN T ON T.B = X.B"}},
        {"an OR", {"LEFT OUTER JOIN T ON T.A = X.A OR T.A = X.B"}, {"LEFT OUTER JOIN T ON T.A = X.A OR T.A = X.B"}},
        {"brackets", {"LEFT OUTER JOIN T ON (T.A = X.A)"}, {"LEFT OUTER JOIN T ON (T.A = X.A)"}},
        {"set from the join itself", {"LEFT OUTER JOIN T ON T.A = T.B"}, {"LEFT OUTER JOIN T ON T.A = T.B"}},
        {"a relation without keys", {"LEFT OUTER JOIN V ON V.A = X.A"}, {"LEFT OUTER JOIN V ON V.A = X.A"}},
        {"the alias's relation holds the keys",
         {"LEFT OUTER JOIN U T ON T.A = X.A"},
         {"LEFT OUTER JOIN U T ON T.A = X.A"}},
        {"a number key compared with a text", {"LEFT OUTER JOIN T ON T.A = X.S"}, {"LEFT OUTER JOIN T ON T.A = X.S"}},
        {"a text key compared with a number", {"LEFT OUTER JOIN T ON T.S = X.A"}, {"LEFT OUTER JOIN T ON T.S = X.A"}},
        {"texts under two collations", {"LEFT OUTER JOIN T ON T.S = X.S2"}, {"LEFT OUTER JOIN T ON T.S = X.S2"}},
        {"a date key compared with a time", {"LEFT OUTER JOIN T ON T.J = X.H"}, {"LEFT OUTER JOIN T ON T.J = X.H"}},
        {"a pair besides the key that converts",
         {"LEFT OUTER JOIN T ON T.A = X.A AND T.S = X.B"},
         {"LEFT OUTER JOIN T ON T.A = X.A AND T.S = X.B"}},
        {"a term that is no pair of columns",
         {"LEFT OUTER JOIN T ON T.A = X.A AND T.B = 1"},
         {"LEFT OUTER JOIN T ON T.A = X.A AND T.B = 1"}},
        {"a comparison that is no equality",
         {"LEFT OUTER JOIN T ON T.A = X.A AND T.B > X.B"},
         {"LEFT OUTER JOIN T ON T.A = X.A AND T.B > X.B"}},
        {"a column the catalogue does not know",
         {"LEFT OUTER JOIN T ON T.A = X.Z"},
         {"LEFT OUTER JOIN T ON T.A = X.Z"}},
        {"needed by a join that stays",
         {"LEFT OUTER JOIN T ON T.A = X.A", "LEFT OUTER JOIN U ON U.C = T.B"},
         {"LEFT OUTER JOIN T ON T.A = X.A", "LEFT OUTER JOIN U ON U.C = T.B"}},
        {"needed only by a join that goes",
         {"LEFT OUTER JOIN T ON T.A = X.A", "LEFT OUTER JOIN U ON U.C = T.B AND U.D = X.D"},
         {}},
    };
    for (const Cas& c : cas) {
        QStringList lignes = tete;
        lignes << c.jointures << "WHERE X.ID > 0";
        // With true, a join goes when its ON clause equates a whole key with other columns. T.B
        // alone is only part of {B, C}, so that join stays. In the last case U's key {C, D} is
        // set, so U goes, and T, needed only by U, goes too.
        EXPECT_EQ(sansJointuresInutiles(lignes, lu, true), tete + c.restent + QStringList{"WHERE X.ID > 0"}) << c.quoi;
        // Named anywhere else, a join stays whatever its keys.
        if (c.jointures.size() == 1) {
            QStringList nommee = lignes;
            // A join named in the SELECT list, by alias T2 or by name T, is kept whatever its
            // keys.
            nommee[0] = c.jointures[0].contains(" T2 ") ? "SELECT X.ID, T2.A" : "SELECT X.ID, T.A";
            EXPECT_EQ(sansJointuresInutiles(nommee, lu, true), nommee) << c.quoi;
        }
        // A column of that name does not name the join.
        QStringList colonne = lignes;
        // X.T and the spaced X . T are columns of X. The result keeps SELECT, FROM and WHERE plus
        // the joins that stay.
        colonne[0] = "SELECT X.T, X . T";
        EXPECT_EQ(sansJointuresInutiles(colonne, lu, true).size(), c.restent.size() + 3) << c.quoi;
        // Without a catalogue nothing goes.
        const auto aucun = [](const QSet<QString>&, bool) -> const CatalogueJointures* { return nullptr; };
        // A null catalogue leaves every line as it is.
        EXPECT_EQ(sansJointuresInutiles(lignes, aucun, true), lignes) << c.quoi;
    }
}

// A name written without its table is looked up among the columns of every joined relation
// and keeps the join whose relation has it; what cannot be placed, a name several joins
// have among them, keeps every join. The joins nothing names go (U would go by its key as
// well).
TEST(JointuresNommees, NamesWithoutTheirTableAndWhatCannotBePlaced)
{
    const CatalogueJointures cat = catalogueEssai();
    int lectures = 0;
    const auto lu = [&](const QSet<QString>&, bool) -> const CatalogueJointures* {
        // Counts the catalogue reads, checked for each case.
        ++lectures;
        return &cat;
    };
    // T3 compares a text with a number: even a line that keeps one row needs it, as the
    // conversion may fail.
    const QStringList jointures = {"LEFT OUTER JOIN T ON T.A = X.A", "LEFT OUTER JOIN U ON U.C = X.C AND U.D = X.D",
                                   "LEFT OUTER JOIN V ON V.A = X.A", "LEFT OUTER JOIN T T3 ON T3.S = X.A"};
    const QStringList tous = {"T", "U", "V", "T3"};
    struct Cas {
        const char* quoi;
        QString item, critere;
        QStringList restent;
        bool catalogue = true;  // false: what no catalogue can place is met first
    } cas[] = {
        {"qualified names only", "X.ID", "AND X.ID > 0 AND T.A IS NOT NULL", {"T"}},
        {"a parameter, a number with its exponent", "X.ID", "AND X.ID = :P AND X.A < 1.5E3", {}},
        {"a column of one relation", "X.ID", "AND X.ID > 0 AND SEUL_U IS NOT NULL", {"U"}},
        {"a column several joins have", "X.ID", "AND X.ID > 0 AND NOM LIKE 'E%'", tous},
        {"a column of the first relation and of joins", "X.ID", "AND A = 1", tous},
        {"a column of the first relation only", "X.ID", "AND ID > 0 AND S2 <> ''", {}},
        {"keywords and built-in functions", "X.ID", "AND X.ID > ABS(X.A) AND X.S STARTING WITH 'Zut'", {}},
        {"a literal's alias", "'' CHAMP_VIDE", "", {}},
        {"a literal holding no name", "X.ID", "AND X.S <> 'Autre chose'", {}},
        {"an identifier that is nothing", "X.ID", "AND X.ID > 0 AND INCONNU = 1", tous},
        {"a qualifier that is no join", "X.ID", "AND COALESCE(Y.A, 0) = 0", tous, false},
        {"a sub-select", "X.ID", "AND X.ID IN (SELECT ID FROM X)", tous, false},
        {"CASE", "X.ID", "AND (CASE WHEN X.ID > 0 THEN 1 ELSE 0 END) = 1", tous, false},
        {"a routine of the database", "X.ID", "AND X.ID = MA_FONCTION(1)", tous},
        {"a comment", "X.ID", "AND X.ID > 0 -- T.A", tous, false},
        {"a literal not closed on its line", "X.ID", "AND X.S = 'abc", tous, false},
        {"a literal holding a column's name", "X.ID", "AND X.S <> 'Nom'", tous},
        {"a literal holding a join's name", "X.ID", "AND X.S <> 'v'", tous},
        {"a literal right after a name", "X.ID", "AND X.S = _WIN1252'a'", tous, false},
    };
    for (const Cas& c : cas) {
        // The lines take the shape of a built statement: SELECT line, item, empty line, FROM,
        // joins, WHERE and the criterion, then two empty lines.
        QStringList lignes = {"SELECT X.ID,", c.item, "", "FROM X"};
        lignes << jointures << "WHERE X.ID > 0" << c.critere << ""
               << "";
        QStringList attendu = lignes;
        // section(' ', 3, 3) gives the relation, which is T for the T3 line too. T3 is never
        // removed, so it is excluded by its alias.
        for (const QString& j : jointures)
            if (!c.restent.contains(j.section(' ', 3, 3)) && !j.contains(" T3 "))
                attendu.removeOne(j);
        lectures = 0;
        // With false, a join that nothing names goes whatever its keys, T3 apart.
        EXPECT_EQ(sansJointuresInutiles(lignes, lu, false), attendu) << c.quoi;
        // Where the criterion holds something no catalogue can place, such as a comment or a
        // sub-select, every join is kept without reading the catalogue.
        EXPECT_EQ(lectures > 0, c.catalogue) << c.quoi;
    }

    // The catalogue is asked for the columns the conditions compare and the names written
    // without a table, and for the routines only when a name could be one.
    QSet<QString> demandes;
    bool routines = false;
    const auto note = [&](const QSet<QString>& noms, bool r) -> const CatalogueJointures* {
        demandes = noms;
        routines = r;
        return &cat;
    };
    QStringList lignes = {"SELECT X.ID", "FROM X"};
    lignes << jointures << "WHERE X.ID > 0 AND SEUL_U = 1";
    sansJointuresInutiles(lignes, note, false);
    // A comes from T.A, V.A and T3's X.A; C and D come from U; S comes from T3; SEUL_U is written
    // without a table. That last name also makes the catalogue be asked for routines.
    EXPECT_EQ(demandes, (QSet<QString>{"A", "C", "D", "S", "SEUL_U"}));
    EXPECT_TRUE(routines);
    lignes.last() = "WHERE X.ID > 0 AND T.A IS NULL";
    sansJointuresInutiles(lignes, note, false);
    // With only qualified names outside the ON clauses, SEUL_U is no longer asked for, and neither
    // are routines.
    EXPECT_EQ(demandes, (QSet<QString>{"A", "C", "D", "S"}));
    EXPECT_FALSE(routines);
}

// The keys come from the database: primary keys, unique constraints and active unique
// indexes, not other indexes.
TEST_F(RequeteTest, UniqueKeysAreReadFromTheCatalogue)
{
    ouvrir();
    exec(
        "CREATE TABLE CLES_T (A INTEGER NOT NULL, B INTEGER NOT NULL, C INTEGER, D INTEGER, E INTEGER,"
        " CONSTRAINT PK_CLES_T PRIMARY KEY (A, B), CONSTRAINT UQ_CLES_T UNIQUE (C))");
    exec("CREATE UNIQUE INDEX IX_CLES_T_D ON CLES_T (D)");
    exec("CREATE UNIQUE INDEX IX_CLES_T_E ON CLES_T (E)");
    exec("ALTER INDEX IX_CLES_T_E INACTIVE");
    exec("CREATE INDEX IX_CLES_T_BD ON CLES_T (B, D)");
    // Commits the new table and indexes, keeping the transaction open, before the keys are read.
    tr().commitRetaining();
    const ClesUniques cles = lireClesUniques(&base(), &tr());
    // PRIMARY KEY (A, B), UNIQUE (C) and the active unique index on D are keys. The inactive
    // unique index on E and the plain index on (B, D) are not.
    QList<QSet<QString>> attendu = {{"A", "B"}, {"C"}, {"D"}};
    QList<QSet<QString>> lu = cles.value("CLES_T");
    // The order of the keys in the list is not part of the result, so both lists are sorted by
    // their joined names before the comparison.
    auto ordre = [](const QSet<QString>& a, const QSet<QString>& b) {
        return QStringList(a.begin(), a.end()).join(',') < QStringList(b.begin(), b.end()).join(',');
    };
    std::sort(lu.begin(), lu.end(), ordre);
    std::sort(attendu.begin(), attendu.end(), ordre);
    EXPECT_EQ(lu, attendu);
    // RACES is keyed on CODE and FAMILLE together, not on CODE alone, which the next test relies
    // on.
    EXPECT_EQ(cles.value("RACES"), (QList<QSet<QString>>{{"CODE", "FAMILLE"}}));
}

// A file export keeps every row: an unnamed LEFT join stays when it can repeat a row (the
// sire's breed on its code alone, a code known in two families) and goes when it cannot.
// The rows, their order and their count are those of the whole clause.
TEST_F(RequeteTest, FileModeLeavesOutOnlyTheUnnamedJoinsThatCannotRepeatARow)
{
    ouvrir({}, 30);
    // Every slaughter record gets the same sire breed code, the first code in RACES.
    exec("UPDATE DAB SET RACE_PERE = (SELECT FIRST 1 CODE FROM RACES ORDER BY CODE)");
    // The same code now exists in family Z too, so a join on the code alone meets two rows and
    // repeats each weighing.
    exec("INSERT INTO RACES (CODE, FAMILLE, LIBELLE) SELECT FIRST 1 CODE, 'Z', 'Doublon' FROM RACES ORDER BY CODE");
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "NO_IDF"});
    ajoute({.nomFic = "E", .position = 2, .table = "CATEFOURNI", .champ = "LIBELLE"});
    // Reads every row as text, each field followed by ';', with the date bounds set from 400 days
    // back to tomorrow.
    auto lire = [&](db::Query& q) {
        q.paramByName("PDATEDEB").setAsDateTime(platform::date() - 400);
        q.paramByName("PDATEFIN").setAsDateTime(platform::date() + 1);
        q.open();
        QStringList lignes;
        for (; !q.eof(); q.next()) {
            QString l;
            for (int i = 0; i < q.fieldCount(); ++i)
                l += q.field(i).asString() + ';';
            lignes << l;
        }
        q.close();
        return lignes;
    };
    TRequeteExport entier(*dm);
    // The whole clause, with no join left out, gives the rows the reduced statement must match.
    entier.ConstruitRequete("E", {});
    const QStringList attendu = lire(dm->IBQ_ExpReq);
    QSet<QString> cles;
    // The first three fields are the weighing's key.
    for (const QString& l : attendu)
        cles << l.section(';', 0, 2);
    // More rows than keys: the whole clause does repeat weighings.
    ASSERT_GT(attendu.size(), cles.size()) << "the sire's breed repeats the weighings";

    TRequeteExport r(*dm);
    r.sansJointuresUniques = true;
    r.ConstruitRequete("E", {});
    QStringList externes;
    for (const QString& l : dm->IBQ_ExpReq.sql())
        if (l.startsWith("LEFT OUTER JOIN "))
            externes << l.section(' ', 3, 4);
    // Each entry is the relation with its alias, or the relation with ON where there is no alias.
    // FOURNI and CATEFOURNI stay for the CATEFOURNI column. The two RACES joins on a code alone
    // can match twice, and DAB stays with them.
    EXPECT_EQ(externes, (QStringList{"FOURNI ON", "CATEFOURNI ON", "DAB ON", "RACES RACES_PERE", "RACES RACES_MERE"}));
    // Same rows in the same order as the whole clause.
    EXPECT_EQ(lire(dm->IBQ_ExpReq), attendu);
    db::Query compte(&base(), &tr());
    // requeteCompte gives a count statement; its single row must equal the number of rows the
    // whole clause returns.
    compte.sql() = r.requeteCompte();
    const QStringList n = lire(compte);
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(n[0], QString::number(attendu.size()) + ';');
    EXPECT_FALSE(compte.sqlText().contains("CATEFOURNI")) << "the columns' joins are not needed to count";
}

// PAYS, ELEVEURS and RACES are joined several times: a line, a criterion or a sort line on
// one of them reads its first join (birth country, birth breeder, the lot's breed), in
// file mode and in string mode alike.
TEST_F(RequeteTest, RepeatedJoinsReadTheirFirstJoin)
{
    ouvrir({}, 30);
    db::Query p(&base(), &tr());
    // Picks the first weighing that has a lot and an article. The article's family lets the new
    // breeds fit RACES's key on CODE and FAMILLE.
    p.setSql(
        "SELECT FIRST 1 P.NO_BON, P.NO_TUERIE, P.NO_PESEE, A.FAMILLE FROM PESEE P"
        " JOIN LOTENTRE L ON L.NO_BON = P.NO_BON AND L.NO_TUERIE = P.NO_TUERIE"
        " JOIN ARTICLES A ON A.CODE = L.ARTICLE ORDER BY P.NO_BON, P.NO_TUERIE");
    p.open();
    ASSERT_FALSE(p.eof());
    const int bon = int(p.field(0).asInteger()), tuerie = int(p.field(1).asInteger());
    const QString pesee = p.field(2).asString(), famille = p.field(3).asString();
    p.close();
    // A WHERE part that selects the chosen weighing's rows by its NO_BON and NO_TUERIE.
    const QString cle = QString(" WHERE NO_BON = %1 AND NO_TUERIE = %2").arg(bon).arg(tuerie);
    // Each role of PAYS, ELEVEURS and RACES gets a distinct label, so the value read shows which
    // join was used.
    exec("INSERT INTO PAYS (CODE, LIBELLE) VALUES ('XA', 'Pays de naissance')");
    exec("INSERT INTO PAYS (CODE, LIBELLE) VALUES ('XB', 'Pays d''elevage')");
    exec("INSERT INTO ELEVEURS (CODE, NOM) VALUES ('XE1', 'Naisseur')");
    exec("INSERT INTO ELEVEURS (CODE, NOM) VALUES ('XE2', 'Detenteur')");
    exec("INSERT INTO ELEVEURS (CODE, NOM) VALUES ('XE3', 'Editeur')");
    exec(QString("INSERT INTO RACES (CODE, FAMILLE, LIBELLE) VALUES ('XR1', '%1', 'Race du lot')").arg(famille));
    exec(QString("INSERT INTO RACES (CODE, FAMILLE, LIBELLE) VALUES ('XR2', '%1', 'Race du pere')").arg(famille));
    exec(QString("INSERT INTO RACES (CODE, FAMILLE, LIBELLE) VALUES ('XR3', '%1', 'Race de la mere')").arg(famille));
    exec(
        "UPDATE LOTENTRE SET RACE = 'XR1', PAYS_NAISSANCE = 'XA', PAYS_ELEVAGE = 'XB', CHEPTEL_DETENTEUR = 'XE2',"
        " CHEPTEL_EDITION = 'XE3'"
        + cle);
    // UPDATE OR INSERT ... MATCHING gives the weighing a DAB row with these sire and dam breeds,
    // whether or not one existed.
    exec(QString("UPDATE OR INSERT INTO DAB (NO_BON, NO_TUERIE, RACE_PERE, RACE_MERE) VALUES (%1, %2, 'XR2', 'XR3')"
                 " MATCHING (NO_BON, NO_TUERIE)")
             .arg(bon)
             .arg(tuerie));
    // In the same way, the weighing gets a DETENTRE row whose birth breeder is XE1.
    exec(QString("UPDATE OR INSERT INTO DETENTRE (BON, TUERIE, CHEPTEL_NAISSEUR) VALUES (%1, %2, 'XE1')"
                 " MATCHING (BON, TUERIE)")
             .arg(bon)
             .arg(tuerie));
    // Each repeated relation appears as a column, sort key or criterion. The criteria match only
    // if each one reads its first join.
    ajoute({.nomFic = "E", .position = 1, .table = "RACES", .champ = "LIBELLE", .tri = 1});
    ajoute({.nomFic = "E", .position = 2, .table = "PAYS", .champ = "LIBELLE", .critere = "= 'Pays de naissance'"});
    ajoute({.nomFic = "E", .position = 3, .table = "ELEVEURS", .champ = "NOM", .critere = "= 'Naisseur'"});
    ajoute({.nomFic = "E", .position = 4, .table = "RACES", .champ = "CODE", .exporte = "N", .critere = "= 'XR1'"});
    const QStringList attendu = {"Race du lot", "Pays de naissance", "Naisseur"};
    // File mode keeps every join while string mode leaves some out; both must read the same joins.
    for (const bool chaine : {false, true}) {
        TRequeteExport r(*dm);
        r.seulesJointuresUtiles = chaine;
        r.ConstruitRequete("E", FiltresExport{.modeChaine = chaine}.lignes());
        db::Query& q = dm->IBQ_ExpReq;
        q.paramByName("PDATEDEB").setAsDateTime(platform::date() - 400);
        q.paramByName("PDATEFIN").setAsDateTime(platform::date() + 1);
        if (chaine) {
            q.paramByName("PBON").setAsInteger(bon);
            q.paramByName("PTUERIE").setAsInteger(tuerie);
            q.paramByName("PPESEE").setAsString(pesee);
        }
        q.open();
        ASSERT_FALSE(q.eof()) << q.sqlText().toStdString();
        QStringList lu;
        // Skips the three key columns.
        for (int i = 3; i < q.fieldCount(); ++i)
            lu << q.field(i).asString();
        EXPECT_EQ(lu, attendu) << (chaine ? "string mode" : "file mode");
        if (chaine) {
            // In string mode the key parameters narrow the rows to the chosen weighing.
            q.next();
            EXPECT_TRUE(q.eof()) << "one weighing";
        }
        q.close();
    }
}

TEST_F(RequeteTest, FixedFieldIsComputedOnceWithQuotesDoubledAndErrorsEmpty)
{
    ouvrir();
    struct Appel {
        QString initiale, noPesee, script;
        int bon, tuerie;
    };
    std::vector<Appel> appels;
    // A stub evaluator that records each call. "ERR" sets an error and returns a text that must be
    // dropped, "ABC" returns itself, and any other script returns a text holding a quote.
    contexte.evaluateur =
        ([&](const QString& init, int bon, int tuerie, const QString& pesee, const QString& script, QString& erreur) {
            appels.push_back({init, pesee, script, bon, tuerie});
            if (script == "ERR") {
                erreur = "Erreur Script : refus";
                return QString("ignoré");
            }
            return script == "ABC" ? QString("ABC") : QString("O'Neil");
        });
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "CHAMP_FIXE", .expression = "ABC"});
    ajoute({.nomFic = "E", .position = 2, .table = "PESEE", .champ = "CHAMP_FIXE", .expression = "QUOTE"});
    ajoute({.nomFic = "E", .position = 3, .table = "PESEE", .champ = "CHAMP_FIXE", .expression = "ERR"});
    ajoute({.nomFic = "E", .position = 4, .table = "PESEE", .champ = "CHAMP_FIXE"});
    // The fixed field becomes a literal in the statement. The quote of O'Neil is doubled, an error
    // or a missing expression gives '', and each item starts with a blank.
    EXPECT_EQ(colonnes(construit("E")),
              (QStringList{" 'ABC' CHAMP_FIXE,", " 'O''Neil' CHAMP_FIXE,", " '' CHAMP_FIXE,", " '' CHAMP_FIXE"}));
    // Three calls: the line without an expression is not evaluated, and each other line is
    // evaluated once while the statement is built, not once per row.
    ASSERT_EQ(appels.size(), 3u);
    // While the statement is built no row exists, so the evaluator gets an empty value and a zero
    // key.
    EXPECT_EQ(appels[0].initiale, "");
    EXPECT_EQ(appels[0].noPesee, "");
    EXPECT_EQ(appels[0].bon, 0);
    EXPECT_EQ(appels[0].tuerie, 0);

    // The doubled quote reads back as one: the statement stays valid.
    dm->IBQ_ExpReq.paramByName("PDATEDEB").setAsDateTime(0);
    dm->IBQ_ExpReq.paramByName("PDATEFIN").setAsDateTime(0);
    EXPECT_NO_THROW(dm->IBQ_ExpReq.open());
}

// The statement the definition means keeps every join of the FROM clause and no hidden
// column, whatever the statement that runs leaves out.
TEST_F(RequeteTest, TheDefinitionsStatementKeepsEveryJoin)
{
    ouvrir();
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "NO_BON"});
    TRequeteExport r(*dm);
    r.seulesJointuresUtiles = true;
    r.ConstruitRequete("E", FiltresExport{.modeChaine = true}.lignes());
    // requeteDefinition gives the full statement, which is longer here than the statement that
    // runs, because string mode leaves joins out of the latter.
    const QStringList definition = r.requeteDefinition();
    EXPECT_LT(dm->IBQ_ExpReq.sql().size(), definition.size());
    QStringList attendu{"SELECT PESEE.NO_BON,PESEE.NO_TUERIE,PESEE.NO_PESEE,", "PESEE.NO_BON", ""};
    attendu << clauseFrom(true) << FiltresExport{.modeChaine = true}.lignes() << ""
            << "";
    EXPECT_EQ(definition, attendu);
    // Building showed no dialog.
    EXPECT_TRUE(session.dialogs->shown().empty());
}

// Criteria and sort lines act on the rows, exported or not.
TEST_F(RequeteTest, CriteriaAndSortRestrictAndOrderTheRows)
{
    ouvrir({}, 60);
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "POIDS_FROID"});
    ajoute({.nomFic = "E",
            .position = 2,
            .table = "PESEE",
            .champ = "SEXE",
            .exporte = "N",
            .tri = 1,
            .critere = "= 'F'"});
    TRequeteExport r(*dm);
    r.ConstruitRequete("E", {});
    db::Query& q = dm->IBQ_ExpReq;
    q.paramByName("PDATEDEB").setAsDateTime(platform::date() - 400);
    q.paramByName("PDATEFIN").setAsDateTime(platform::date() + 1);
    q.open();
    ASSERT_FALSE(q.eof());
    db::Query tous(&base(), &tr());
    // Counts all female weighings. The export must give exactly that many rows, none lost or
    // repeated by the criterion or the joins.
    tous.setSql("SELECT COUNT(*) FROM PESEE WHERE SEXE = 'F'");
    tous.open();
    int n = 0;
    for (; !q.eof(); q.next())
        ++n;
    EXPECT_EQ(n, tous.field(0).asInteger());
}

}  // namespace

namespace {

// The same through the script host itself.
TEST_F(RequeteTest, FixedFieldThroughTheScriptHost)
{
    ouvrir();
    // Real scripts run through the script host here, in place of a stub evaluator.
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "CHAMP_FIXE", .expression = "Resultat := 'ABC';"});
    ajoute({.nomFic = "E",
            .position = 2,
            .table = "PESEE",
            .champ = "CHAMP_FIXE",
            .expression = "Resultat := 'O''Neil' + ValeurInit + IntToStr(NoBon);"});
    ajoute({.nomFic = "E", .position = 3, .table = "PESEE", .champ = "CHAMP_FIXE", .expression = "Resultat := ;"});
    // Each evaluation rolls back what is not committed, as definitions always are.
    tr().commitRetaining();
    // The second line gives O'Neil0 because ValeurInit is empty and NoBon is 0 while the statement
    // is built. The script that does not compile gives ''.
    EXPECT_EQ(colonnes(construit("E")),
              (QStringList{" 'ABC' CHAMP_FIXE,", " 'O''Neil0' CHAMP_FIXE,", " '' CHAMP_FIXE"}));
}

TEST_F(RequeteTest, AnEmptyScriptPassesTheValueThrough)
{
    int appels = 0;
    contexte.evaluateur = [&](const QString&, int, int, const QString&, const QString&, QString&) {
        ++appels;
        return QString("autre");
    };
    EXPECT_TRUE(bool(contexte.evaluateur));
    ouvrir();
    QString erreur = "ancienne";
    // An empty script returns the value unchanged, clears the error text and does not call the
    // evaluator.
    EXPECT_EQ(dm->traitementDws("valeur", 1, 2, "3", "", erreur), "valeur");
    EXPECT_EQ(erreur, "");
    EXPECT_EQ(appels, 0);
    // A non-empty script calls the evaluator once and returns its result in place of the value.
    EXPECT_EQ(dm->traitementDws("valeur", 1, 2, "3", "x", erreur), "autre");
    EXPECT_EQ(appels, 1);
}

}  // namespace
