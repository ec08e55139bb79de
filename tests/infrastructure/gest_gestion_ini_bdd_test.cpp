// The database parameter store on a real embedded database: identity resolution, the
// three write modes, levels, cut lengths, reading numbers, imports, level changes,
// copies and its own transaction.
#include "infrastructure/Gest_GestionIniBdd.h"
#include "infrastructure/Gest_UGestionParam.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "platform/errors.h"
#include "platform/identity.h"
#include "platform/ini_file.h"
#include "platform/regional/format_settings.h"
#include "tests/infrastructure/ini_test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>

using namespace varen;
using test::Row;

namespace {

// A write with this file's usual setting (VAREN, SEC, CLE = V) and the facade's values.
struct Ecriture {
    // Value mode by default, so a plain write changes only the value and the flag of an existing
    // row.
    ModeEcriture mode = ModeEcriture::Valeur;
    // "defaut" resolves to this workstation and user, or to "%" for the workstation in shared
    // mode, as the tests below show.
    QString poste = "defaut";
    QString posteLib{};
    QString session = "defaut";
    QString sessionLib{};
    QString fichier = "VAREN";
    QString section = "SEC";
    QString sectionLib{};
    int sectionNiveau = 2;
    QString rubrique{};
    QString champ = "CLE";
    QString actif = "O";
    QString valeur = "V";
    int champNiveau = 2;
    QString possible{};
    QString defaut{};
    QString aide{};
};

// Each test runs on a fresh parameter database provided by the base fixture, plus a store opened
// by open().
class IniBddTest : public test::ParamDatabaseTest {
protected:
    void SetUp() override
    {
        test::ParamDatabaseTest::SetUp();
        // The base SetUp may have skipped the test or failed fatally; nothing below can work
        // without the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            // Building a TGestionParam on INI_CONFIG creates the tables; the scope destroys it at
            // once.
            TGestionParam creation("Varen.ini", "INI_CONFIG", appel.FConnexion_mod.get());
        }  // makes the tables
        // commitRetaining makes the new tables visible to the store while the main transaction
        // stays open.
        appel.FConnexion_mod->IBTransaction1.commitRetaining();
        // The machine and user names, used to predict the POSTE and SESSION that "defaut" resolves
        // to.
        poste = platform::computerName();
        user = platform::userName();
        ASSERT_FALSE(poste.isEmpty());
        ASSERT_FALSE(user.isEmpty());
    }
    void TearDown() override
    {
        // The store is destroyed first; destruction commits its own transaction, which must happen
        // while the database still exists.
        store.reset();
        test::ParamDatabaseTest::TearDown();
    }

    TDMGest_GestionIniBdd& open(const QString& mode, const QString& table = "INI_CONFIG")
    {
        // Any previous store is destroyed, and so committed, when it is replaced here.
        store = std::make_unique<TDMGest_GestionIniBdd>(appel.FConnexion_mod.get());
        store->InitialisationIni(mode, table);
        return *store;
    }
    void write(const Ecriture& e)
    {
        // Maps every Ecriture field onto the parameters of WriteStringAvance.
        store->WriteStringAvance(e.mode, {.poste = e.poste,
                                          .posteLib = e.posteLib,
                                          .session = e.session,
                                          .sessionLib = e.sessionLib,
                                          .fichier = e.fichier,
                                          .section = e.section,
                                          .sectionLib = e.sectionLib,
                                          .sectionNiveau = e.sectionNiveau,
                                          .sectionRubrique = e.rubrique,
                                          .champ = e.champ,
                                          .champActif = e.actif,
                                          .champValeur = e.valeur,
                                          .champNiveau = e.champNiveau,
                                          .champValeurPossible = e.possible,
                                          .champValeurDef = e.defaut,
                                          .champAide = e.aide});
    }
    // The row as the store's own transaction sees it.
    std::optional<Row> row(const QString& p, const QString& s, const QString& champ, const QString& section = "SEC",
                           const QString& fichier = "VAREN", const QString& table = "INI_CONFIG")
    {
        // Read through the store's own database and transaction, so its uncommitted writes are
        // visible; an absent row gives an empty optional.
        return test::readRow(store->database(), store->transaction(), table, p, s, fichier, section, champ);
    }
    QString read(const QString& champ, const QString& p = "defaut", const QString& s = "defaut",
                 const QString& section = "SEC")
    {
        // "<default>" comes back whenever the store falls back, which makes a fallback
        // distinguishable from an empty value.
        return store->ReadStringAvance("VAREN", section, champ, "<default>", p, s);
    }
    // Returns a single value read in the store's transaction.
    QString inStore(const QString& sql) { return test::scalar(store->database(), store->transaction(), sql); }

    std::unique_ptr<TDMGest_GestionIniBdd> store;
    QString poste, user;
};

// Shared mode stores every workstation under POSTE "%", while getNomPc still reports the machine
// and the session is the user.
TEST_F(IniBddTest, SharedModeUsesOnePosteForAllWorkstations)
{
    open("S");
    EXPECT_EQ(store->getIdPc(), "%");
    EXPECT_EQ(store->getNomPc(), poste);
    EXPECT_EQ(store->getNomSession(), user);
    // The key is written as "cle" and stored upper case as CLE.
    write({.champ = "cle", .valeur = "partagée"});
    ASSERT_TRUE(row("%", user, "CLE"));
    EXPECT_EQ(row("%", user, "CLE")->at("CHAMP_VALEUR"), "partagée");
    EXPECT_FALSE(row(poste, user, "CLE"));
    // Any spelling of the default word, and the explicit "%", reach the same row.
    EXPECT_EQ(read("CLE", "DeFaUt", "DEFAUT"), "partagée");
    EXPECT_EQ(read("cle", "%", user.toLower()), "partagée");
    // Users are still apart.
    EXPECT_EQ(read("CLE", "defaut", "AUTRE_USAGER"), "<default>");
}

// In mode O the workstation is the machine name. A read only finds rows of the exact workstation,
// user and file, with no fallback to "%" or to another user.
TEST_F(IniBddTest, OtherModesKeepEachWorkstationApartWithoutInheritance)
{
    open("O");
    EXPECT_EQ(store->getIdPc(), poste);
    write({.champ = "MIEN", .valeur = "ici"});
    write({.poste = "AUTREPOSTE", .champ = "AILLEURS", .valeur = "là-bas"});
    write({.poste = "%", .champ = "TOUS", .valeur = "partout"});
    write({.session = "AUTRE_USAGER", .champ = "SIEN", .valeur = "lui"});
    write({.fichier = "BRAVIC", .champ = "BRAVIC_SEUL", .valeur = "b"});
    EXPECT_TRUE(row(poste, user, "MIEN"));

    struct Case {
        const char* champ;
        const char* poste;
        const char* session;
        const char* expected;
    };
    const Case cases[] = {
        {"MIEN", "defaut", "defaut", "ici"},
        {"AILLEURS", "defaut", "defaut", "<default>"},  // another workstation's row
        {"AILLEURS", "autreposte", "defaut", "là-bas"},
        {"TOUS", "defaut", "defaut", "<default>"},  // "%" is not a fallback
        {"SIEN", "defaut", "defaut", "<default>"},  // another user's row
        {"SIEN", "defaut", "autre_usager", "lui"},
        {"BRAVIC_SEUL", "defaut", "defaut", "<default>"},  // another file
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.champ, c.poste, c.session), c.expected) << c.champ << " " << c.poste << " " << c.session;
}

// A read falls back only when the row is missing, inactive or has a null flag. A null value is not
// a fallback and gives empty text.
TEST_F(IniBddTest, ReadingFallsBackOnlyForMissingInactiveOrUnreadable)
{
    open("O");
    write({.champ = "NUL", .valeur = ""});
    write({.champ = "INACTIF", .actif = "N", .valeur = "7"});
    write({.champ = "TEXTE", .valeur = "douze"});
    write({.champ = "ENTIER", .valeur = "42"});
    write({.champ = "VIRGULE", .valeur = "12,5"});
    write({.champ = "POINT", .valeur = "12.5"});
    write({.champ = "SANSFLAG", .valeur = "3"});
    // The null flag is set with raw SQL through the store's own query, which must be closed before
    // its SQL is replaced.
    store->IB_temp.close();
    store->IB_temp.sql() = QStringList{"UPDATE INI_CONFIG SET CHAMP_ACTIF = NULL WHERE CHAMP = 'SANSFLAG'"};
    store->IB_temp.execSql();

    EXPECT_EQ(read("NUL"), "");  // null value: empty text, not the default
    EXPECT_EQ(read("INACTIF"), "<default>");
    EXPECT_EQ(read("SANSFLAG"), "<default>");  // a null flag is never read
    EXPECT_EQ(read("ABSENT"), "<default>");

    struct IntCase {
        const char* champ;
        int expected;
    };
    // The integer read gives the default -1 for text, a null value, an inactive row and a missing
    // key alike.
    for (const IntCase& c : {IntCase{"ENTIER", 42}, IntCase{"TEXTE", -1}, IntCase{"NUL", -1}, IntCase{"INACTIF", -1},
                             IntCase{"ABSENT", -1}})
        EXPECT_EQ(store->ReadIntegerAvance("VAREN", "SEC", c.champ, -1, "defaut", "defaut"), c.expected) << c.champ;

    // Both separators read the same, whatever the regional one.
    platform::FormatSettings point = platform::FormatSettings::french();
    point.decimalSeparator = '.';
    for (const auto& settings : {platform::FormatSettings::french(), point}) {
        // Applies the settings for this iteration's body. Under either separator, "12,5" and
        // "12.5" both read as 12.5.
        platform::ScopedFormatSettings scope(settings);
        for (const char* champ : {"VIRGULE", "POINT"})
            EXPECT_DOUBLE_EQ(store->ReadFloatAvance("VAREN", "SEC", champ, -1, "defaut", "defaut"), 12.5) << champ;
        EXPECT_DOUBLE_EQ(store->ReadFloatAvance("VAREN", "SEC", "ENTIER", -1, "defaut", "defaut"), 42);
        for (const char* champ : {"TEXTE", "NUL", "ABSENT"})
            EXPECT_DOUBLE_EQ(store->ReadFloatAvance("VAREN", "SEC", champ, -1, "defaut", "defaut"), -1) << champ;
    }
}

// Definition mode sets the description, Valeur mode sets value and flag, and Copie mode sets
// everything except the levels of an existing row.
TEST_F(IniBddTest, WriteModes)
{
    open("O");
    const Ecriture definition{.mode = ModeEcriture::Definition,
                              .sectionLib = "Section",
                              .sectionNiveau = 2,
                              .rubrique = "RUB",
                              .champ = "K",
                              .valeur = "initiale",
                              .possible = "VRAI¤FAUX",
                              .defaut = "VRAI",
                              .aide = "Aide"};
    write(definition);
    Row r = *row(poste, user, "K");
    // A new key takes the given value even in Definition mode.
    EXPECT_EQ(r["CHAMP_VALEUR"], "initiale");  // a new key takes its value even in mode 1
    EXPECT_EQ(r["CHAMP_ACTIF"], "O");
    EXPECT_EQ(r["CHAMP_VALEURPOSSIBLE"], "VRAI¤FAUX");
    EXPECT_EQ(r["SECTION_RUBRIQUE"], "RUB");

    // Mode 2 changes value and flag only.
    write({.mode = ModeEcriture::Valeur,
           .sectionLib = "ignoré",
           .champ = "K",
           .actif = "N",
           .valeur = "choisie",
           .defaut = "x"});
    r = *row(poste, user, "K");
    EXPECT_EQ(r["CHAMP_VALEUR"], "choisie");
    EXPECT_EQ(r["CHAMP_ACTIF"], "N");
    EXPECT_EQ(r["SECTION_LIB"], "Section");
    EXPECT_EQ(r["CHAMP_VALEURDEF"], "VRAI");

    // Mode 1 over it refreshes the description and leaves the user's value and flag.
    Ecriture nouvelleDefinition = definition;
    nouvelleDefinition.defaut = "FAUX";
    nouvelleDefinition.aide = "Nouvelle aide";
    nouvelleDefinition.actif = "O";
    write(nouvelleDefinition);
    r = *row(poste, user, "K");
    EXPECT_EQ(r["CHAMP_VALEUR"], "choisie");
    EXPECT_EQ(r["CHAMP_ACTIF"], "N");
    EXPECT_EQ(r["CHAMP_VALEURDEF"], "FAUX");
    EXPECT_EQ(r["CHAMP_AIDE"], "Nouvelle aide");

    // Mode 2 on a missing key: value and levels, no description.
    write({.mode = ModeEcriture::Valeur,
           .posteLib = "P",
           .sectionLib = "S",
           .sectionNiveau = 2,
           .rubrique = "R",
           .champ = "NEUF",
           .valeur = "v",
           .champNiveau = 2,
           .possible = "a¤b",
           .defaut = "d",
           .aide = "h"});
    r = *row(poste, user, "NEUF");
    EXPECT_EQ(r["CHAMP_VALEUR"], "v");
    EXPECT_EQ(r["SECTION_NIVEAU"], "2");
    EXPECT_EQ(r["CHAMP_NIVEAU"], "2");
    for (const char* column :
         {"POSTE_LIB", "SECTION_LIB", "SECTION_RUBRIQUE", "CHAMP_VALEURPOSSIBLE", "CHAMP_VALEURDEF", "CHAMP_AIDE"})
        EXPECT_EQ(r[column], "<null>") << column;

    // Mode 3 writes everything; the levels of an existing row never change.
    write({.mode = ModeEcriture::Copie,
           .posteLib = "Poste",
           .sessionLib = "Usager",
           .sectionLib = "S3",
           .sectionNiveau = 3,
           .rubrique = "R3",
           .champ = "NEUF",
           .actif = "N",
           .valeur = "w",
           .champNiveau = 3,
           .possible = "p",
           .defaut = "d3",
           .aide = "h3"});
    r = *row(poste, user, "NEUF");
    const Row expected3{{"POSTE", poste},          {"POSTE_LIB", "Poste"},        {"SESSION", user},
                        {"SESSION_LIB", "Usager"}, {"FICHIER", "VAREN"},          {"SECTION", "SEC"},
                        {"SECTION_LIB", "S3"},     {"SECTION_NIVEAU", "2"},       {"SECTION_RUBRIQUE", "R3"},
                        {"CHAMP", "NEUF"},         {"CHAMP_ACTIF", "N"},          {"CHAMP_VALEUR", "w"},
                        {"CHAMP_NIVEAU", "2"},     {"CHAMP_VALEURPOSSIBLE", "p"}, {"CHAMP_VALEURDEF", "d3"},
                        {"CHAMP_AIDE", "h3"}};
    EXPECT_EQ(r, expected3);

    // Names are stored in upper case; an empty flag leaves the flag alone.
    write({.mode = ModeEcriture::Valeur,
           .fichier = "varen",
           .section = "sec",
           .champ = "neuf",
           .actif = "",
           .valeur = "x"});
    EXPECT_EQ(row(poste, user, "NEUF")->at("CHAMP_ACTIF"), "N");
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG"), "2");
    // The integer is stored as the text "-12".
    store->WriteIntegeravance(ModeEcriture::Valeur, {.fichier = "VAREN", .section = "SEC", .champ = "NOMBRE"}, -12);
    EXPECT_EQ(read("NOMBRE"), "-12");
}

// Level -1 takes the level the section already has in the table (3 for ADMIN). A section that does
// not exist yet gets 2. The key level is unaffected.
TEST_F(IniBddTest, SectionLevelMinusOneTakesTheSectionsLevel)
{
    open("O");
    write({.section = "ADMIN", .sectionNiveau = 3, .champ = "EXISTANT", .champNiveau = 3});
    write({.section = "ADMIN", .sectionNiveau = -1, .champ = "AJOUT"});
    write({.section = "NOUVELLE", .sectionNiveau = -1, .champ = "PREMIER"});
    EXPECT_EQ(row(poste, user, "AJOUT", "ADMIN")->at("SECTION_NIVEAU"), "3");
    EXPECT_EQ(row(poste, user, "AJOUT", "ADMIN")->at("CHAMP_NIVEAU"), "2");
    EXPECT_EQ(row(poste, user, "PREMIER", "NOUVELLE")->at("SECTION_NIVEAU"), "2");
}

// Labels are cut to 50 characters and help to 200. Values and defaults over 200 raise
// EIBInterBaseError instead of being cut.
TEST_F(IniBddTest, DescriptionsAreCutAndValuesOverTheColumnAreRefused)
{
    open("O");
    const QString help250 = QString(250, 'h');
    const QString label60 = QString(60, 'l');
    write({.mode = ModeEcriture::Definition,
           .posteLib = label60,
           .sessionLib = label60,
           .sectionLib = label60,
           .rubrique = label60,
           .champ = "LONG",
           .aide = help250});
    const Row r = *row(poste, user, "LONG");
    EXPECT_EQ(r.at("CHAMP_AIDE"), QString(200, 'h'));
    for (const char* column : {"POSTE_LIB", "SESSION_LIB", "SECTION_LIB", "SECTION_RUBRIQUE"})
        EXPECT_EQ(r.at(column), QString(50, 'l')) << column;

    // Values are not cut: the database refuses them, and the store stays usable.
    EXPECT_THROW(write({.champ = "TROP", .valeur = QString(201, 'v')}), EIBInterBaseError);
    EXPECT_THROW(write({.mode = ModeEcriture::Definition, .champ = "TROP", .defaut = QString(201, 'd')}),
                 EIBInterBaseError);
    // Neither refused write left a row behind.
    EXPECT_FALSE(row(poste, user, "TROP"));
    // A value of exactly 200 characters still goes through, so the store is usable after the
    // failures.
    write({.champ = "JUSTE", .valeur = QString(200, 'v')});
    EXPECT_EQ(read("JUSTE"), QString(200, 'v'));
}

// Workstation "ALL" writes one row for each workstation and user pair already in the table: P1/U1
// and P2/U2, the latter known only from a BRAVIC row. That gives 2 rows for Z and none under
// "ALL".
TEST_F(IniBddTest, WritingForAllFansOutToEveryWorkstationAndUser)
{
    open("O");
    write({.mode = ModeEcriture::Copie,
           .poste = "P1",
           .posteLib = "Poste 1",
           .session = "U1",
           .sessionLib = "Usager 1",
           .champ = "X"});
    write({.poste = "P2", .session = "U2", .fichier = "BRAVIC", .champ = "Y"});
    write({.mode = ModeEcriture::Copie, .poste = "ALL", .posteLib = "ignored", .champ = "Z", .valeur = "partout"});
    EXPECT_EQ(row("P1", "U1", "Z")->at("CHAMP_VALEUR"), "partout");
    // The pair's existing workstation label is kept; "ignored" is not written.
    EXPECT_EQ(row("P1", "U1", "Z")->at("POSTE_LIB"), "Poste 1");
    EXPECT_EQ(row("P2", "U2", "Z")->at("CHAMP_VALEUR"), "partout");
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG WHERE CHAMP = 'Z'"), "2");
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG WHERE POSTE = 'ALL'"), "0");
}

// Section listing and the existence checks see the given user only, count inactive keys, and match
// names case-insensitively.
TEST_F(IniBddTest, SectionsAndExistence)
{
    open("O");
    write({.section = "B", .champ = "K1"});
    write({.section = "A", .champ = "K2", .actif = "N"});
    write({.section = "A", .champ = "K3"});
    write({.session = "AUTRE", .section = "C", .champ = "K4"});
    QStringList sections{"déjà là"};
    store->ReadSectionsAvance("VAREN", sections, "defaut", "defaut");
    // Sections are appended after what the list held, each listed once and sorted, and C is left
    // out because it belongs to another user.
    EXPECT_EQ(sections, (QStringList{"déjà là", "A", "B"}));  // appended, inactive keys count

    EXPECT_TRUE(store->SectionExistsAvance("VAREN", "a", "defaut", "defaut"));
    EXPECT_FALSE(store->SectionExistsAvance("VAREN", "C", "defaut", "defaut"));
    EXPECT_TRUE(store->SectionExistsAvance("VAREN", "C", "defaut", "autre"));
    EXPECT_TRUE(store->ValueExistsAvance("VAREN", "a", "k2", "defaut", "defaut"));  // inactive counts
    EXPECT_FALSE(store->ValueExistsAvance("VAREN", "B", "K2", "defaut", "defaut"));
}

// The store commits only on Commit or when it is destroyed; Commit keeps its transaction active,
// and Rollback drops only the work since then.
TEST_F(IniBddTest, OwnTransactionCommitsOnRequestAndAtTheEnd)
{
    open("O");
    const QString count = "SELECT COUNT(*) FROM INI_CONFIG";
    write({.champ = "A"});
    // What is not committed is not visible outside the store, as the counts before and after
    // Commit show.
    EXPECT_EQ(others(count), "0");
    store->Commit();
    EXPECT_EQ(others(count), "1");
    EXPECT_TRUE(store->transaction().active());
    write({.champ = "B"});
    store->Rollback();
    EXPECT_EQ(inStore(count), "1");
    write({.champ = "C"});
    EXPECT_EQ(main(count), "1");  // C is not the main transaction's work
    store.reset();
    // Destroying the store committed C, so A and C are visible: 2.
    EXPECT_EQ(others(count), "2");
}

// An uncommitted update holding the row makes the store's write fail at once with
// EIBInterBaseError rather than wait. Once that update is rolled back, the same write goes
// through.
TEST_F(IniBddTest, ARowAnotherConnectionHoldsFailsAtOnce)
{
    open("O");
    write({.champ = "DISPUTE", .valeur = "1"});
    store->Commit();
    db::Query q(&t->db(), &t->tr());
    q.sql() << "UPDATE INI_CONFIG SET CHAMP_VALEUR = '2' WHERE CHAMP = 'DISPUTE'";
    q.execSql();  // not committed
    EXPECT_THROW(write({.champ = "DISPUTE", .valeur = "3"}), EIBInterBaseError);
    t->tr().rollbackRetaining();
    write({.champ = "DISPUTE", .valeur = "3"});
    EXPECT_EQ(read("DISPUTE"), "3");
}

// An empty mode is read from LICENCE.LICEENRG of LICECODE 1, and "N" is used when that row is
// missing. A table name is substituted into all five DS_INI statements.
TEST_F(IniBddTest, InitialisationReadsTheModeRowAndRetargetsTheStatements)
{
    t->exec("UPDATE LICENCE SET LICEENRG = 'S' WHERE LICECODE = 1");
    open("");
    EXPECT_EQ(store->modeUtilisation, "S");
    t->exec("DELETE FROM LICENCE WHERE LICECODE = 1");
    open("");
    EXPECT_EQ(store->modeUtilisation, "N");

    open("O", "INI_CONFIG_TMP");
    EXPECT_EQ(store->tableIniConfig, "INI_CONFIG_TMP");
    for (const QStringList* statement : {&store->DS_INI.sql(), &store->DS_INI.insertSql(), &store->DS_INI.modifySql(),
                                         &store->DS_INI.deleteSql(), &store->DS_INI.refreshSql()}) {
        const QString text = statement->join('\n');
        EXPECT_TRUE(text.contains("INI_CONFIG_TMP")) << text.toStdString();
        // The lookahead rejects any INI_CONFIG not followed by _TMP, so no statement keeps the
        // original table.
        EXPECT_FALSE(text.contains(QRegularExpression("INI_CONFIG(?!_TMP)"))) << text.toStdString();
    }
    write({.champ = "TEMPORAIRE"});
    EXPECT_TRUE(row(poste, user, "TEMPORAIRE", "SEC", "VAREN", "INI_CONFIG_TMP"));
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG"), "0");

    // And back again.
    store->InitialisationIni("O", "INI_CONFIG");
    EXPECT_FALSE(store->DS_INI.insertSql().join(' ').contains("INI_CONFIG_TMP"));
    write({.champ = "VIVANT"});
    EXPECT_TRUE(row(poste, user, "VIVANT"));

    // A table name that is not a plain name is refused with EDatabaseError.
    EXPECT_THROW(store->InitialisationIni("O", "INI_CONFIG; DROP TABLE X"), EDatabaseError);
}

// changerNiveau sets both levels of the key, then sets only the section level of the other keys of
// its section. Rows whose key level is 3 are left alone, and changed rows get FLAG_MODIF O.
TEST_F(IniBddTest, ChangingLevelsSparesLevelThreeAndMarksTheWorkingCopy)
{
    open("O", "INI_CONFIG_TMP");
    write({.section = "GEN", .champ = "A"});
    write({.section = "GEN", .champ = "B"});
    write({.section = "GEN", .champ = "VERROU", .champNiveau = 3});
    write({.section = "MDP", .sectionNiveau = 3, .champ = "MDPADMIN", .champNiveau = 3});
    write({.poste = "O'BRIEN", .section = "GEN", .champ = "A"});  // a quote in a value
    store->Commit();

    // Section and key are given in lower case and still match the stored names.
    store->changerNiveau(poste, user, "VAREN", "gen", "a", "1", "CHAMP_NIVEAU");
    auto levels = [&](const QString& p, const char* section, const char* champ) {
        const Row r = *row(p, user, champ, section, "VAREN", "INI_CONFIG_TMP");
        return r.at("SECTION_NIVEAU") + "/" + r.at("CHAMP_NIVEAU") + "/" + r.at("FLAG_MODIF");
    };
    // The key, then its whole section (section level only), level-3 keys untouched.
    EXPECT_EQ(levels(poste, "GEN", "A"), "1/1/O");
    EXPECT_EQ(levels(poste, "GEN", "B"), "1/2/O");
    EXPECT_EQ(levels(poste, "GEN", "VERROU"), "2/3/<null>");
    EXPECT_EQ(levels(poste, "MDP", "MDPADMIN"), "3/3/<null>");
    EXPECT_EQ(levels("O'BRIEN", "GEN", "A"), "2/2/<null>");
    // changerNiveau commits its work, so the change is visible outside the store.
    EXPECT_EQ(others("SELECT SECTION_NIVEAU FROM INI_CONFIG_TMP WHERE POSTE <> 'O''BRIEN' AND CHAMP = 'A'"),
              "1");  // committed

    // With target "ALL" and only a workstation given, every row of that workstation takes 0/0.
    store->changerNiveau("O'BRIEN", "", "", "", "", "0", "ALL");
    EXPECT_EQ(levels("O'BRIEN", "GEN", "A"), "0/0/O");
    // Even with every filter empty, level-3 keys keep 3/3 and VERROU keeps 2/3.
    store->changerNiveau("", "", "", "", "", "5", "ALL");
    EXPECT_EQ(levels(poste, "MDP", "MDPADMIN"), "3/3/<null>");
    EXPECT_EQ(levels(poste, "GEN", "VERROU"), "2/3/<null>");
    // An unknown target "RIEN" is refused with EIBInterBaseError.
    EXPECT_THROW(store->changerNiveau("", "", "", "", "", "2", "RIEN"), EIBInterBaseError);
}

// modifChamp binds the new value, so quotes in it or in the workstation are stored as given. Empty
// filters widen the selection, and filter values are compared without changing their case.
TEST_F(IniBddTest, ModifyingAColumnBindsTheValues)
{
    open("O");
    write({.poste = "L'ATELIER", .champ = "K", .aide = ""});
    write({.poste = "AUTRE", .champ = "K"});
    store->modifChamp("L'ATELIER", user, "VAREN", "SEC", "K", "CHAMP_AIDE", "l'aide d'un \"outil\"", false);
    EXPECT_EQ(row("L'ATELIER", user, "K")->at("CHAMP_AIDE"), "l'aide d'un \"outil\"");
    EXPECT_EQ(row("AUTRE", user, "K")->at("CHAMP_AIDE"), "<null>");
    // Empty arguments widen the selection; values are compared as given.
    store->modifChamp("", "", "VAREN", "", "K", "CHAMP_VALEURDEF", "D", false);
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG WHERE CHAMP_VALEURDEF = 'D'"), "2");
    // "varen" in lower case matches no row, so nothing becomes E.
    store->modifChamp("", "", "varen", "", "", "CHAMP_VALEURDEF", "E", false);
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG WHERE CHAMP_VALEURDEF = 'E'"), "0");
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_CONFIG"), "0");  // not committed
    EXPECT_TRUE(session.dialogs->messages().isEmpty());

    // An unknown column and a column carrying SQL both raise a message when the last argument is
    // false. With true the failure stays silent, which gives 2 messages for 3 calls.
    store->modifChamp("", "", "", "", "", "PAS_UNE_COLONNE", "x", false);
    store->modifChamp("", "", "", "", "", "CHAMP_AIDE = 'x' --", "x", false);
    store->modifChamp("", "", "", "", "", "PAS_UNE_COLONNE", "x", true);
    const QStringList messages = session.dialogs->messages();
    ASSERT_EQ(messages.size(), 2);
    for (const QString& m : messages)
        EXPECT_TRUE(m.startsWith("Erreur mise a jour modele : ")) << m.toStdString();
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG WHERE CHAMP_AIDE = 'x'"), "0");
}

// A copy whose source and destination differ in depth, or differ at more than the last level
// given, is refused. It returns "" and shows a message.
TEST_F(IniBddTest, CopyingBranches)
{
    open("O");
    write({.mode = ModeEcriture::Copie,
           .poste = "SRC",
           .posteLib = "Source",
           .session = "U",
           .sectionLib = "Lib",
           .champ = "A",
           .valeur = "1",
           .aide = "aide A"});
    write({.poste = "SRC", .session = "U", .champ = "B", .valeur = "2"});
    write({.poste = "SRC", .session = "U", .fichier = "BRAVIC", .champ = "C", .valeur = "3"});

    struct Refusal {
        std::array<const char*, 10> args;
        const char* message;
    };
    const Refusal refusals[] = {
        {{"SRC", "U", "", "", "", "DST", "", "", "", ""},
         "Operation impossible : Grille source et destination differente."},
        {{"SRC", "U", "VAREN", "", "", "DST", "U", "BRAVIC", "", ""},
         "Operation impossible : Arborescence source et destination différente."},
        {{"SRC", "U", "VAREN", "SEC", "", "SRC", "U", "VAREN", "AUTRE", ""},
         "Operation impossible : Arborescence source et destination différente."},
        {{"SRC", "U", "VAREN", "SEC", "A", "SRC", "U", "VAREN", "SEC", "B"},
         "Operation impossible : Arborescence source et destination différente."},
    };
    for (const Refusal& r : refusals) {
        const auto& a = r.args;
        // Each refused copy returns "" and leaves the table at 3 rows.
        EXPECT_EQ(store->copier({a[0], a[1], a[2], a[3], a[4]}, {a[5], a[6], a[7], a[8], a[9]}), "");
        EXPECT_EQ(session.dialogs->messages().last(), r.message);
    }
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG"), "3");

    // A whole workstation to another one: every column comes along.
    EXPECT_EQ(store->copier({.poste = "SRC"}, {.poste = "DST"}), "");
    Row copied = *row("DST", "U", "A");
    Row original = *row("SRC", "U", "A");
    original["POSTE"] = "DST";
    EXPECT_EQ(copied, original);
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG WHERE POSTE = 'DST'"), "3");

    // A file to another user of the same file name, resolved like any write.
    EXPECT_EQ(store->copier({"SRC", "U", "VAREN"}, {"defaut", "defaut", "VAREN"}), "");
    EXPECT_EQ(read("B"), "2");
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG WHERE POSTE = '" + poste + "'"), "2");

    // In place: the branch again under a new name.
    struct InPlace {
        std::array<const char*, 5> args;
        const char* name;
        const char* check;
    };
    write({.poste = "SRC", .session = "U", .champ = "OFF", .actif = "N"});
    // Copying a branch onto itself returns the new name and duplicates the branch under it.
    const InPlace inPlace[] = {
        {{"SRC", "U", "VAREN", "SEC", "OFF"},
         "NEWCHAMP",
         "SELECT CHAMP_ACTIF FROM INI_CONFIG WHERE POSTE = 'SRC' AND CHAMP = 'NEWCHAMP'"},
        {{"SRC", "U", "VAREN", "SEC", ""},
         "NEWSECTION",
         "SELECT COUNT(*) FROM INI_CONFIG WHERE POSTE = 'SRC' AND SECTION = 'NEWSECTION'"},
        {{"SRC", "U", "BRAVIC", "", ""},
         "NEWFICHIER",
         "SELECT COUNT(*) FROM INI_CONFIG WHERE POSTE = 'SRC' AND FICHIER = 'NEWFICHIER'"},
        {{"DST", "U", "", "", ""}, "NEWSESSION", "SELECT COUNT(*) FROM INI_CONFIG WHERE SESSION = 'NEWSESSION'"},
        {{"DST", "", "", "", ""}, "NEWPOSTE", "SELECT COUNT(*) FROM INI_CONFIG WHERE POSTE = 'NEWPOSTE'"},
    };
    // Expected results: NEWCHAMP active; SEC of SRC then holds A, B, OFF and NEWCHAMP (4);
    // BRAVIC's C (1); DST's 3 rows under NEWSESSION; DST's 3 + 3 rows under NEWPOSTE.
    const char* expected[] = {"O", "4", "1", "3", "6"};
    for (size_t i = 0; i < std::size(inPlace); ++i) {
        const auto& a = inPlace[i].args;
        const BrancheIni branche{a[0], a[1], a[2], a[3], a[4]};
        // The same branch as source and destination selects the in-place copy.
        EXPECT_EQ(store->copier(branche, branche), inPlace[i].name);
        EXPECT_EQ(inStore(inPlace[i].check), expected[i]) << inPlace[i].name;
    }
}

// A file counts as imported once any key besides the version key exists. A second import of the
// same file, named in any case, is skipped unless forced.
TEST_F(IniBddTest, ImportTakesAFileOnceUnlessForced)
{
    open("O");
    const QString folder = platform::iniFolder();
    QDir().mkpath(folder);
    // The file has a repeated key in two spellings, a line without "=", and a key and value padded
    // with spaces.
    test::writeFile(folder + "/Varen.ini",
                    "; réglages\r\n[Varen]\r\nNouvCCC=VRAI\r\nnouvccc=FAUX\r\nligne sans égal\r\n"
                    "[IniPesee]\r\nMACH_CLAS = FAUX \r\n");

    // Only the version key: the file does not count as present.
    write({.section = "VERSION", .champ = "NUMERO", .valeur = "0", .champNiveau = 3});
    EXPECT_FALSE(store->iniExiste("defaut", "defaut", "VAREN"));
    store->ImportationFichierIni("Varen.ini", false, "defaut", "defaut");
    EXPECT_TRUE(store->iniExiste("defaut", "defaut", "VAREN"));
    EXPECT_FALSE(store->iniExiste("defaut", "AUTRE", "VAREN"));
    const Row r = *row(poste, user, "NOUVCCC", "VAREN");
    EXPECT_EQ(r.at("CHAMP_VALEUR"), "VRAI");  // the first of a repeated key
    EXPECT_EQ(r.at("SECTION_NIVEAU") + r.at("CHAMP_NIVEAU") + r.at("CHAMP_ACTIF"), "22O");
    EXPECT_EQ(r.at("SECTION_LIB"), "<null>");  // mode 2: no labels
    // The spaces around the key and the value are trimmed, and the section is stored upper case.
    EXPECT_EQ(read("MACH_CLAS", "defaut", "defaut", "INIPESEE"), "FAUX");
    // Version key, NOUVCCC and MACH_CLAS: the line without "=" adds nothing.
    EXPECT_EQ(inStore("SELECT COUNT(*) FROM INI_CONFIG"), "3");
    EXPECT_EQ(others("SELECT COUNT(*) FROM INI_CONFIG"), "1");  // the import is the caller's to commit:
        // only the earlier write went with it

    test::writeFile(folder + "/Varen.ini", "[Varen]\r\nNouvCCC=CHANGE\r\n");
    // A path in another case names the same file, already present, so nothing changes.
    store->ImportationFichierIni(folder + "/VAREN.INI", false, "defaut", "defaut");
    EXPECT_EQ(read("NOUVCCC", "defaut", "defaut", "VAREN"), "VRAI");
    // With force true the file is read again and overrides the value.
    store->ImportationFichierIni(folder + "/Varen.ini", true, "defaut", "defaut");
    EXPECT_EQ(read("NOUVCCC", "defaut", "defaut", "VAREN"), "CHANGE");
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
}

// A key the database refuses is reported in one message naming section and key, and the import
// goes on with the rest. The file name without extension, in upper case, becomes the file.
TEST_F(IniBddTest, ImportReportsARefusedKeyAndGoesOn)
{
    open("O");
    QTemporaryDir dir;
    const QString path = dir.filePath("Bravic.INI");
    test::writeFile(path, "[Gestion_Achat]\r\nAvant=1\r\nTropLong=" + QByteArray(250, 'x')
                              + "\r\nApres=2\r\n[Suite]\r\nEncore=3\r\n");
    // The user "u9" is stored upper case as U9.
    store->ImportationFichierIni(path, false, "P9", "u9");
    const QStringList messages = session.dialogs->messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Erreur Intégration fichier INI : section (Gestion_Achat) champ(TropLong)\n"))
        << messages[0].toStdString();
    EXPECT_GT(messages[0].size(), 70);  // the database's reason follows
    for (const char* champ : {"AVANT", "APRES"})
        EXPECT_TRUE(row("P9", "U9", champ, "GESTION_ACHAT", "BRAVIC")) << champ;
    EXPECT_TRUE(row("P9", "U9", "ENCORE", "SUITE", "BRAVIC"));
    EXPECT_FALSE(row("P9", "U9", "TROPLONG", "GESTION_ACHAT", "BRAVIC"));
}

// An import does not undo the caller's earlier, uncommitted write, and a lower-case file name
// still gives file PODRAC.
TEST_F(IniBddTest, ImportKeepsWhatTheCallerWroteBefore)
{
    open("O");
    write({.champ = "AVANT_IMPORT"});
    QTemporaryDir dir;
    test::writeFile(dir.filePath("podrac.ini"), "[Imprimante]\r\nNom=x\r\n");
    store->ImportationFichierIni(dir.filePath("podrac.ini"), false, "defaut", "defaut");
    EXPECT_EQ(read("AVANT_IMPORT"), "V");
    EXPECT_EQ(store->ReadStringAvance("PODRAC", "IMPRIMANTE", "NOM", "", "defaut", "defaut"), "x");
}

// Two workstations writing a new setting at once: the other's row is committed between
// this write's look for the row and its insert (a trigger commits it in a transaction of
// its own), and the write goes over it instead of failing.
TEST_F(IniBddTest, SettingAddedMeanwhileByAnotherWorkstationIsWrittenOver)
{
    open("P");
    // The trigger fires on the store's insert of value V. In its own transaction it commits a
    // competing row with the same key.
    test::executerValide(store->database(),
                         {test::declencheur({.nom = "AUTRE_POSTE",
                                             .table = "INI_CONFIG",
                                             .condition = "NEW.CHAMP_VALEUR = 'V'",
                                             .action = "IN AUTONOMOUS TRANSACTION DO"
                                                       " INSERT INTO INI_CONFIG (POSTE, SESSION, FICHIER, SECTION,"
                                                       " CHAMP, CHAMP_VALEUR) VALUES (NEW.POSTE, NEW.SESSION,"
                                                       " NEW.FICHIER, NEW.SECTION, NEW.CHAMP, 'AUTRE');"})});
    // The default Ecriture writes VAREN SEC CLE = V; the write ends on V despite the competing
    // row.
    write({});
    EXPECT_EQ(read("CLE"), "V");
}

// Two workstations writing a new setting at once, the other's row not yet committed: this
// write is told that another workstation is writing it, and goes through once it committed.
TEST_F(IniBddTest, SettingBeingAddedByAnotherWorkstationIsAConflict)
{
    // The other row is inserted and not committed, so this write must fail with the conflict
    // message rather than wait or overwrite.
    open("P");
    db::Query autre(&t->db(), &t->tr());
    autre.setSql(QStringLiteral("INSERT INTO INI_CONFIG (POSTE, SESSION, FICHIER, SECTION, CHAMP, CHAMP_VALEUR)"
                                " VALUES ('%1', '%2', 'VAREN', 'SEC', 'CLE', 'AUTRE')")
                     .arg(poste.toUpper(), user.toUpper()));
    autre.execSql();
    try {
        write({});
        FAIL() << "written over a row another workstation has not committed";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Paramètre SEC CLE en cours d'écriture sur un autre poste : réessayez dans un instant.");
    }
    // Both transactions are cleared: the store's failed work is rolled back and the other row is
    // committed, after which the same write goes through.
    store->transaction().rollbackRetaining();
    t->tr().commitRetaining();
    write({});
    EXPECT_EQ(read("CLE"), "V");
}

// The store returns the first adapter address or "mac not found" when there is none. Index 255
// also gives that text.
TEST_F(IniBddTest, AdapterAddress)
{
    open("O");
    const QString mac = store->getAdMac();
    const QStringList all = platform::adapterAddresses();
    EXPECT_EQ(mac, all.isEmpty() ? QString("mac not found") : all.first());
    EXPECT_EQ(store->GetAdapterInfo(255), "mac not found");
}

// A store needs a connected call; without one, construction throws EDatabaseError.
TEST(IniBddWithoutConnection, CannotBeCreated)
{
    Appel appel;  // a call that has not connected
    EXPECT_THROW({ TDMGest_GestionIniBdd store(appel.FConnexion_mod.get()); }, EDatabaseError);
}

}  // namespace
