// Values of the export query's columns for one weighing: format letters and masks,
// special columns, inspection lists, DSD numbers and the fixed formatting of DETAIL.
#include "export/ExpE_Requete.h"
#include "export/ExpE_Valeur.h"
#include "platform/regional/date_time.h"
#include "platform/regional/format_date_time.h"
#include "platform/regional/format_float.h"
#include "platform/regional/format_settings.h"
#include "tests/export/export_fixture.h"

#include <QSet>

using namespace varen;

namespace {

// Splits on '/' into a set, so that lists built from several rows compare without depending on row
// order; for example "D2/D1" gives {"D1", "D2"}, the same as "D1/D2".
QSet<QString> morceaux(const QString& s)
{
    const QStringList l = s.split('/');
    return QSet<QString>(l.begin(), l.end());
}

// Fixture for one weighing. SetUp gives it a known classification and consignment, exactly two DSD
// numbers and two lesions on one organ. Each test then adds definition lines and reads the
// computed row through valeurs().
class ValeurTest : public test::ExportTest {
protected:
    void SetUp() override
    {
        test::ExportTest::SetUp();
        // Turns MACH_CLAS on and CLASTENG off in the settings. ReferenceExportsFixedFormatting
        // later sets dm->Clasteng to see the other case.
        ouvrir("[INIPESEE]\r\nMACH_CLAS=VRAI\r\n[BORDEREAUX]\r\nCLASTENG=FAUX\r\n", 30);
        // One weighing the export query returns, with its inspection keys.
        db::Query q(&base(), &tr());
        q.sql() << "SELECT FIRST 1 P.NO_BON, P.NO_TUERIE, P.NO_PESEE, A.FAMILLE, B.DATEENTREE, L.PAYS_NAISSANCE,"
                << "P.NO_IDF, P.POIDS_FROID, P.DATEPESEE" << clauseFrom(true).join('\n').replace("PESEE", "PESEE P")
                << "";
        q.sql().clear();
        // Picks a weighing with an identification number and a positive cold weight, so that the
        // lesion rows keyed on NO_IDF and the weight column under mask "000.00" have real data.
        q.sql() << "SELECT FIRST 1 PESEE.NO_BON, PESEE.NO_TUERIE, PESEE.NO_PESEE, ARTICLES.FAMILLE,"
                << "BONENTRE.DATEENTREE, LOTENTRE.PAYS_NAISSANCE, PESEE.NO_IDF, PESEE.POIDS_FROID, PESEE.DATEPESEE"
                << clauseFrom(true) << "AND PESEE.NO_IDF IS NOT NULL AND PESEE.POIDS_FROID > 0";
        // From day 0 to tomorrow, so any weighing dated up to today falls inside the range.
        q.paramByName("PDATEDEB").setAsDateTime(0);
        q.paramByName("PDATEFIN").setAsDateTime(platform::date() + 1);
        q.open();
        // Stops the test here when the base has no such weighing; every later step needs its key.
        ASSERT_FALSE(q.eof());
        bon = int(q.field(0).asInteger());
        tuerie = int(q.field(1).asInteger());
        pesee = q.field(2).asString();
        famille = q.field(3).asString();
        entree = q.field(4).asDateTime();
        pays = q.field(5).asString();
        idf = q.field(6).asString();
        poids = q.field(7).asFloat();
        date = q.field(8).asDateTime();
        q.close();
        // Binds the weighing's three-part key (slip, slaughter, weighing) to a statement that uses
        // :BON, :TUERIE and :PESEE.
        auto cle = [&](db::Query& u) {
            u.paramByName("BON").setAsInteger(bon);
            u.paramByName("TUERIE").setAsInteger(tuerie);
            u.paramByName("PESEE").setAsString(pesee);
        };
        db::Query u(&base(), &tr());
        // The expected values below come from these two stored values: CLASSEMENT 'U3+=' and
        // CONSIGNE 'T'.
        u.setSql(
            "UPDATE PESEE SET CLASSEMENT = 'U3+=', CONSIGNE = 'T' WHERE NO_BON = :BON AND NO_TUERIE = :TUERIE"
            " AND NO_PESEE = :PESEE");
        cle(u);
        u.execSql();
        // Deletes first, so D1 and D2 are the weighing's only DSD numbers even when SetUp runs
        // again on the same base.
        exec("DELETE FROM DSD WHERE NO_PESEE = '" + pesee + "'");
        exec("INSERT INTO DSD (NO_DSD, NO_PESEE) VALUES ('D1', '" + pesee + "')");
        exec("INSERT INTO DSD (NO_DSD, NO_PESEE) VALUES ('D2', '" + pesee + "')");
        exec("DELETE FROM ORGANE WHERE ORGACODE = '10005'");
        exec("DELETE FROM LESION WHERE LESICODE IN ('41010', '41011')");
        // The organ label is stored with a trailing space; the lesion list reads "Foie-Abces"
        // without it.
        exec("INSERT INTO ORGANE (ORGACODE, ORGALIBE) VALUES ('10005', 'Foie ')");
        exec("INSERT INTO LESION (LESICODE, LESILIBE) VALUES ('41010', 'Abces')");
        exec("INSERT INTO LESION (LESICODE, LESILIBE) VALUES ('41011', 'Kyste')");
        db::Query l(&base(), &tr());
        // Lesions are keyed by slaughter number and animal identification, not by weighing number,
        // so old rows for that animal are cleared first.
        l.setSql("DELETE FROM CARCASSE_LESIONS WHERE ENTREE_TUERIE = :T AND ANIM_NO_IDENT = :I");
        l.paramByName("T").setAsInteger(tuerie);
        l.paramByName("I").setAsString(idf);
        l.execSql();
        // Two lesions on organ 10005 with order 1 and 2. They give the two organ-lesion pairs of
        // the LISTE_LESION column.
        for (int ordre = 1; ordre <= 2; ++ordre) {
            db::Query i(&base(), &tr());
            i.setSql(
                "INSERT INTO CARCASSE_LESIONS (ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE, ANIM_PAYS, ANIM_NO_IDENT,"
                " ORGA_CODE, LESI_CODE, CARLE_N_ORDRE) VALUES (:E, :T, :D, :P, :I, '10005', :L, :O)");
            i.paramByName("E").setAsString(famille);
            i.paramByName("T").setAsInteger(tuerie);
            i.paramByName("D").setAsDateTime(entree);
            i.paramByName("P").setAsString(pays);
            i.paramByName("I").setAsString(idf);
            i.paramByName("L").setAsString(ordre == 1 ? "41010" : "41011");
            i.paramByName("O").setAsInteger(ordre);
            i.execSql();
        }
    }

    // Builds the query of nfic for the weighing and computes every column of its row from
    // the definition's lines read once, as the run does.
    QStringList valeurs(const QString& nfic, const QString& sep = ";")
    {
        // Each call builds a new query and a new formatter, so no kept state crosses calls. The
        // tests rely on this when they compare two calls.
        TRequeteExport r(*dm);
        FiltresExport f;
        f.modeChaine = true;
        const ExpDefinition def = dm->lireDefinition(nfic);
        r.construire(def, f.lignes());
        db::Query& q = dm->IBQ_ExpReq;
        q.paramByName("PDATEDEB").setAsDateTime(0);
        q.paramByName("PDATEFIN").setAsDateTime(platform::date() + 1);
        // Narrows the export query to the fixture's weighing alone.
        q.paramByName("PBON").setAsInteger(bon);
        q.paramByName("PTUERIE").setAsInteger(tuerie);
        q.paramByName("PPESEE").setAsString(pesee);
        q.open();
        EXPECT_FALSE(q.eof());
        // Empty parts when the weighing has no classification, so the classification columns still
        // get a value.
        const PartiesClassement p = dm->VerifClassement(bon, tuerie, pesee, true).value_or(PartiesClassement{});
        FormateurValeur fv(*dm, def, sep);
        QStringList v;
        for (int passe = 0; passe < 2; ++passe) {  // the second pass answers from what the first kept
            v.clear();
            // The first three fields are not definition columns. For the twelve lines of the first
            // test, the loop yields exactly twelve values.
            for (int i = 3; i < q.fieldCount(); ++i) {
                bool speciale = false;
                v << fv.valeur(q.field(i), p, speciale);
                // The formatter's special flag must match the column's alias as estColonneSpeciale
                // judges it.
                EXPECT_EQ(speciale, estColonneSpeciale(q.field(i).aliasName()));
            }
        }
        q.close();
        return v;
    }

    // French settings for the fixture's lifetime. The formatFloat and formatDateTime calls in the
    // expectations then use the same settings as the code under test.
    platform::ScopedFormatSettings fr{platform::FormatSettings::french()};
    int bon = 0, tuerie = 0;
    QString pesee, famille, pays, idf;
    double entree = 0, poids = 0, date = 0;
};

TEST_F(ValeurTest, OrdinaryAndSpecialColumnsOfOneWeighing)
{
    int pos = 0;
    // Numbers the lines of definition "E" 1, 2, 3… in call order; the values come back in that
    // order.
    auto ligne = [&](test::Ligne l) {
        l.nomFic = "E";
        l.position = ++pos;
        ajoute(l);
    };
    // Zero-padded to width 8: slip 123 gives "00000123".
    ligne({.table = "PESEE", .champ = "NO_BON", .format = "N", .masque = "cadreAvecZeros", .longueur = 8});
    ligne({.table = "PESEE", .champ = "POIDS_FROID", .format = "F", .masque = "000.00", .longueur = 6});
    ligne({.table = "PESEE", .champ = "DATEPESEE", .format = "D", .masque = "cadre", .longueur = 20});
    ligne({.table = "PESEE", .champ = "CLASSEMENT", .format = "A", .masque = "cadre", .longueur = 6});
    ligne({.table = "PESEE", .champ = "NO_IDF", .format = "M", .masque = "cadre", .longueur = 30});
    ligne({.table = "LISTE_LESION", .champ = "X"});
    ligne({.table = "PESEE", .champ = "DSD"});
    ligne({.table = "PESEE", .champ = "CLASSEMENT_FORMATE"});
    ligne({.table = "PESEE", .champ = "TIERS_ENGRAISSEMENT"});
    ligne({.table = "PESEE", .champ = "CHAMP_VIDE"});
    ligne({.table = "LISTE_INCIDENT"});
    // Start 1, width 2: weighing "4711" gives "47".
    ligne({.table = "PESEE", .champ = "NO_PESEE", .masque = "partie", .debut = 1, .longueur = 2});

    const QStringList v = valeurs("E");
    ASSERT_EQ(v.size(), 12);
    EXPECT_EQ(v[0], QString::number(bon).rightJustified(8, '0'));
    EXPECT_EQ(v[1], platform::formatFloat("000.00", poids));
    EXPECT_EQ(v[2], platform::formatDateTime("dd/mm/yyyy", date));  // D: no mask
    // 'U3+=' padded with spaces to the width of 6.
    EXPECT_EQ(v[3], "U3+=  ");
    EXPECT_EQ(v[4], idf);  // M: as read, no mask
    // A lesion list holds two fields joined by the separator: organ-lesion codes, then labels.
    // Each field joins its pairs with '/'.
    const QStringList liste = v[5].split(';');
    ASSERT_EQ(liste.size(), 2);
    EXPECT_EQ(morceaux(liste[0]), (QSet<QString>{"10005-41010", "10005-41011"}));
    EXPECT_EQ(morceaux(liste[1]), (QSet<QString>{"Foie-Abces", "Foie-Kyste"}));
    EXPECT_EQ(morceaux(v[6]), (QSet<QString>{"D1", "D2"}));
    // The formatted classification comes from VerifClassement's parts, not from the stored text
    // 'U3+='.
    EXPECT_EQ(v[7], "U=3+");
    EXPECT_EQ(v[8], "+");
    EXPECT_EQ(v[9], "");
    EXPECT_EQ(v[10], ";");  // no incident: two empty fields
    EXPECT_EQ(v[11], pesee.left(2));
    EXPECT_EQ(valeurs("E", ";"), v);  // a new formatter gives the same values
    // With '|' as the separator, only the join between the list's two fields changes.
    EXPECT_EQ(valeurs("E", "|")[5], liste[0] + "|" + liste[1]);
}

TEST_F(ValeurTest, RepeatedSpecialColumnsKeepTheirKind)
{
    // The evaluator returns each script as it is, so a CHAMP_FIXE line yields its own expression
    // text.
    contexte.evaluateur =
        ([](const QString&, int, int, const QString&, const QString& script, QString&) { return script; });
    int pos = 0;
    auto ligne = [&](test::Ligne l) {
        l.nomFic = "E";
        l.position = ++pos;
        ajoute(l);
    };
    // Two lines on the same column must each keep their own expression and kind, even on the
    // formatter's second pass.
    ligne({.table = "PESEE", .champ = "CHAMP_FIXE", .expression = "A"});
    ligne({.table = "PESEE", .champ = "CHAMP_FIXE", .expression = "B"});
    ligne({.table = "LISTE_LESION"});
    ligne({.table = "LISTE_LESION"});
    ligne({.table = "PESEE", .champ = "CHAMP_VIDE"});
    ligne({.table = "PESEE", .champ = "CHAMP_VIDE"});
    const QStringList v = valeurs("E", "|");
    ASSERT_EQ(v.size(), 6);
    EXPECT_EQ(v[0], "A");
    EXPECT_EQ(v[1], "B");
    EXPECT_EQ(v[2], v[3]);
    // Exactly one separator: each LISTE_LESION value still holds two fields.
    EXPECT_EQ(v[2].count('|'), 1);
    EXPECT_EQ(v[4], "");
    EXPECT_EQ(v[5], "");
}

// DETAIL, DETAIL_COM and AUTRE share the same four lines. Only the definition's name changes the
// result.
TEST_F(ValeurTest, ReferenceExportsFixedFormatting)
{
    int pos = 0;
    for (const char* nfic : {"DETAIL", "DETAIL_COM", "AUTRE"}) {
        pos = 0;
        for (auto [table, champ] :
             {std::pair{"PESEE", "CLASSEMENT"}, {"PESEE", "CONSIGNE"}, {"DAB", "MRS"}, {"CONSIGNE", "DATE_SORTIE"}})
            ajoute({.nomFic = nfic,
                    .position = ++pos,
                    .table = table,
                    .champ = champ,
                    .format = "A",
                    .masque = "cadreAvecX",
                    .longueur = 8});
    }
    // MRS is read back because the weighing may have no DAB row. An empty read then gives "N"
    // under DETAIL and eight 'x' under AUTRE.
    exec(QString("UPDATE DAB SET MRS = 'O' WHERE NO_BON = %1 AND NO_TUERIE = %2").arg(bon).arg(tuerie));
    db::Query m(&base(), &tr());
    m.setSql(QString("SELECT MRS FROM DAB WHERE NO_BON = %1 AND NO_TUERIE = %2").arg(bon).arg(tuerie));
    m.open();
    const QString mrs = m.eof() ? QString() : m.field(0).asString();
    for (const char* nfic : {"DETAIL", "DETAIL_COM"}) {
        SCOPED_TRACE(nfic);
        // These two ignore the mask and width. The classification is cut to 'U3+' and padded to 5,
        // MRS is O or N, and DATE_SORTIE is ten spaces.
        EXPECT_EQ(valeurs(nfic), (QStringList{"U3+  ", "C", mrs == "O" ? "O" : "N", QString(10, ' ')}));
    }
    // Here cadreAvecX pads each value to 8 with 'x'; 'U3+=' gives "U3+=xxxx".
    EXPECT_EQ(valeurs("AUTRE"), (QStringList{"U3+=xxxx", "Txxxxxxx", mrs.leftJustified(8, 'x'), "xxxxxxxx"}));
    dm->Clasteng = true;
    // With Clasteng on, the '=' of 'U3+=' stays in the DETAIL classification.
    EXPECT_EQ(valeurs("DETAIL").first(), "U3+= ");
}

// A missing weighing gives no parts: the run then keeps the previous row's.
TEST_F(ValeurTest, ClassificationOfAMissingWeighingGivesNoParts)
{
    // An unknown key gives no value at all, not empty parts.
    EXPECT_FALSE(dm->VerifClassement(-1, -1, "ABSENTE", true).has_value());
    const std::optional<PartiesClassement> p = dm->VerifClassement(bon, tuerie, pesee, true);
    ASSERT_TRUE(p.has_value());
    // Stored 'U3+=' yields the formatted classification "U=3+" and no colour.
    EXPECT_EQ(p->FormatClass, "U=3+");
    EXPECT_EQ(p->Couleur, "");
}

// A text column left empty reads as a missing value under the date, time and number
// letters; a text that is no date or number still ends the run.
TEST_F(ValeurTest, EmptyTextUnderDateAndNumberLettersReadsAsMissing)
{
    // A format letter and what an empty text reads as under it.
    struct Cas {
        const char* lettre;
        const char* attendu;
    } cas[] = {{"D", "00/00/0000"}, {"?", "00:00:00"}, {"F", "0"}, {"N", "0"}};
    auto observation = [&](const QString& texte) {
        db::Query u(&base(), &tr());
        u.setSql("UPDATE LOTENTRE SET OBSERVATION = :O WHERE NO_BON = :B AND NO_TUERIE = :T");
        u.paramByName("O").setAsString(texte);
        u.paramByName("B").setAsInteger(bon);
        u.paramByName("T").setAsInteger(tuerie);
        u.execSql();
    };
    for (const Cas& c : cas) {
        // The letter '?' becomes H in the definition name, so "E_?" never appears.
        const QString code = QStringLiteral("E_%1").arg(c.lettre == QString("?") ? "H" : c.lettre);
        ajoute({.nomFic = code, .position = 1, .table = "LOTENTRE", .champ = "OBSERVATION", .format = c.lettre});
        // Both the empty and the blank text read as missing.
        for (const char* vide : {"", "   "}) {
            observation(vide);
            EXPECT_EQ(valeurs(code), QStringList{c.attendu}) << c.lettre << " on '" << vide << "'";
        }
        observation("abc");
        EXPECT_THROW(valeurs(code), EConvertError) << c.lettre;
        // The throw leaves the shared export query open. Closing it lets the next letter's run
        // open it again.
        dm->IBQ_ExpReq.close();
    }
}

// The last instant the database can store keeps its date under every date letter and the
// date mask, and so does the first one.
TEST_F(ValeurTest, TheFirstAndLastTimestampsKeepTheirDates)
{
    // One definition per letter and mask: the lines of a definition on one column share
    // the first one's format.
    const std::vector<std::pair<QString, QString>> lignes = {
        {"D", {}}, {"A", {}}, {"?", {}}, {"D", "dd/mm/yyyy"}, {"A", "dd/mm/yyyy"}};
    // Definitions E0 to E4, one line each. A width of 10 is set only when a mask is given.
    for (size_t i = 0; i < lignes.size(); ++i)
        ajoute({.nomFic = QStringLiteral("E%1").arg(i),
                .position = 1,
                .table = "PESEE",
                .champ = "HEURE",
                .format = lignes[i].first,
                .masque = lignes[i].second,
                .longueur = lignes[i].second.isEmpty() ? std::optional<int>() : 10});
    // A stored timestamp and the values of E0 to E4 in order.
    const struct {
        const char* stocke;
        QStringList attendu;
    } cas[] = {
        {"9999-12-31 23:59:59.9999", {"31/12/9999", "31/12/9999 23:59:59", "23:59:59", "31/12/9999", "31/12/9999"}},
        {"0001-01-01 23:59:59.9999", {"01/01/0001", "01/01/0001 23:59:59", "23:59:59", "01/01/0001", "01/01/0001"}},
        {"0001-01-01 00:00:00.0000", {"01/01/0001", "01/01/0001", "00:00:00", "01/01/0001", "01/01/0001"}},
        // Elsewhere the last tenth of a millisecond still rounds to the next day.
        {"2023-12-31 23:59:59.9999", {"01/01/2024", "01/01/2024", "00:00:00", "01/01/2024", "01/01/2024"}},
    };
    for (const auto& c : cas) {
        db::Query u(&base(), &tr());
        u.setSql(QStringLiteral("UPDATE PESEE SET HEURE = '%1' WHERE NO_BON = :B AND NO_TUERIE = :T AND NO_PESEE = :P")
                     .arg(c.stocke));
        u.paramByName("B").setAsInteger(bon);
        u.paramByName("T").setAsInteger(tuerie);
        u.paramByName("P").setAsString(pesee);
        u.execSql();
        QStringList vus;
        for (size_t i = 0; i < lignes.size(); ++i)
            vus << valeurs(QStringLiteral("E%1").arg(i));
        EXPECT_EQ(vus, c.attendu) << c.stocke << " -> " << vus.join('|').toStdString();
    }
}

// ValeurClassement puts the part named by the column into v. TIERS_ENGRAISSEMENT and CLASSEMENT
// leave v as it was.
TEST(ValeurClassementTest, PeseeColumnsNamedAfterParts)
{
    // One distinct text per part, so each expected value shows which part was chosen.
    const PartiesClassement p{"FC", "CO", "CF", "TC", "GR", "TG"};
    const std::pair<const char*, const char*> cas[] = {
        {"CLASSEMENT_FORMATE", "FC"}, {"COULEUR", "CO"},         {"CONFORMATION", "CF"},       {"T_CONFORMATION", "TC"},
        {"ENGRAISSEMENT", "GR"},      {"T_ENGRAISSEMENT", "TG"}, {"TIERS_ENGRAISSEMENT", "v"}, {"CLASSEMENT", "v"}};
    for (auto [colonne, attendu] : cas) {
        QString v = "v";
        ValeurClassement(colonne, v, p);
        EXPECT_EQ(v, attendu) << colonne;
    }
}

}  // namespace
