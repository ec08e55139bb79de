// The parameter model compiled into the library: its steps, the rows the product relies on,
// and what a malformed catalogue line does.
#include "infrastructure/Gest_CatalogueModele.h"
#include "infrastructure/Gest_UMajModele.h"
#include "platform/errors.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

using namespace varen;
using Genre = OperationModele::Genre;

namespace {

// Scans the compiled catalogue linearly and returns the first step carrying this number, or
// nullptr when none does, as for 126.
const EtapeModele* etape(int numero)
{
    for (const EtapeModele& e : catalogueModele()) {
        if (e.numero == numero)
            return &e;
    }
    return nullptr;
}

// Returns the first Definition operation whose file, section and key match exactly (QString
// comparison, so case counts), searching the steps in catalogue order. When a match is found and
// numero is given, the step number is written through it; otherwise numero is left as the caller
// set it.
const OperationModele* definition(const QString& fichier, const QString& section, const QString& champ,
                                  int* numero = nullptr)
{
    for (const EtapeModele& e : catalogueModele()) {
        for (const OperationModele& op : e.operations) {
            if (op.genre == Genre::Definition && op.fichier == fichier && op.section == section && op.champ == champ) {
                if (numero)
                    *numero = e.numero;
                return &op;
            }
        }
    }
    return nullptr;
}

// "kind file section key" for compact comparisons of whole steps.
QStringList resume(int numero)
{
    QStringList r;
    // A missing step comes back as the single entry "<absente>", so comparing it against an
    // expected list fails readably instead of dereferencing null.
    const EtapeModele* e = etape(numero);
    if (!e)
        return {QStringLiteral("<absente>")};
    for (const OperationModele& op : e->operations) {
        switch (op.genre) {
            case Genre::Definition:
                r << QStringLiteral("definition %1 %2 %3").arg(op.fichier, op.section, op.champ);
                break;
            case Genre::ModifChamp:
                // Renders the column assignment and the silence flag, e.g. "modifChamp VAREN
                // SELENTREE REPRECHFOURNI CHAMP=REPRECHFOURN silencieux".
                r << QStringLiteral("modifChamp %1 %2 %3 %4=%5 %6")
                         .arg(op.fichier, op.section, op.champ, op.colonne, op.valeur,
                              op.silence ? QStringLiteral("silencieux") : QStringLiteral("signale"));
                break;
            case Genre::Suppression:
                r << QStringLiteral("suppression %1 %2 %3").arg(op.fichier, op.section, op.champ);
                break;
            case Genre::Conversion:
                // Renders old value > new value, e.g. "TRUE>VRAI".
                r << QStringLiteral("conversion %1 %2 %3 %4>%5")
                         .arg(op.fichier, op.section, op.champ, op.ancienneValeur, op.valeur);
                break;
            case Genre::Migration:
                // Renders target <- source, with the default value in parentheses, e.g. "(0)" in
                // step 29.
                r << QStringLiteral("migration %1 %2 %3 <- %4 %5 %6 (%7)")
                         .arg(op.fichier, op.section, op.champ, op.fichierSource, op.sectionSource, op.champSource,
                              op.valeurDef);
                break;
            // A Vide operation names no key, so only the word is rendered.
            case Genre::Vide:
                r << QStringLiteral("vide");
                break;
        }
    }
    return r;
}

// The catalogue must list steps 1 to 136 in ascending order with exactly 126 absent, and no step
// may be empty. The model version is 135, which is the number of steps in that list (136 numbers
// less one).
TEST(CatalogueModele, StepsRunFromOneTo136WithoutStep126)
{
    std::vector<int> attendues;
    for (int k = 1; k <= 136; ++k) {
        if (k != 126)
            attendues.push_back(k);
    }
    std::vector<int> lues;
    for (const EtapeModele& e : catalogueModele()) {
        lues.push_back(e.numero);
        // Step 9 also passes this check, because its one operation is a Vide.
        EXPECT_FALSE(e.operations.empty()) << e.numero;
    }
    EXPECT_EQ(lues, attendues);
    EXPECT_EQ(TMajModele::kVersionModele, 135);
}

// One expected definition row. Strings are UTF-8 literals and are converted with fromUtf8 only
// when compared, so accented labels and the ¤ separator compare correctly.
struct LigneFixe {
    int etape;
    const char *section, *sectionLib;
    int sectionNiveau;
    const char *rubrique, *champ, *valeur;
    int champNiveau;
    const char *possibles, *defaut, *aide;
};

TEST(CatalogueModele, RowsTheProductReliesOn)
{
    // Every row expected here belongs to file VAREN, which is why the lookup below always passes
    // "VAREN".
    const LigneFixe lignes[] = {
        {1, "VAREN", "Paramétrage général", 2, "SECTION PRINCIPALE", "NOUVCCC", "FAUX", 2, "VRAI¤FAUX", "FAUX",
         "Gestion des cahiers des charges nouvelle version"},
        {1, "INIPESEE", "Paramétrage fenêtre pesée", 2, "PESEE", "CLAS_USAG", "FAUX", 2, "VRAI¤FAUX", "FAUX",
         "Gestion d'un classement spécifique pour usager(Table classement)"},
        {1, "INIPESEE", "Paramétrage fenêtre pesée", 2, "PESEE", "MACH_CLAS", "FAUX", 2, "VRAI¤FAUX", "FAUX",
         "Gestion machine à classer bovin"},
        {1, "BORDEREAUX", "Bordereaux", 2, "BORDEREAUX", "CLASTENG", "VRAI", 2, "VRAI¤FAUX", "VRAI",
         "Édition du tiers engraissement sur le justificatif 21(N'est utilisé que si MAC_CLAS=\u00a0VRAI dans "
         "INIPESEE)"},
        {3, "MDP", "Gestion mot de passe Gestion Ini", 3, "", "MDPADMIN", "4pexil", 3, "", "",
         "Mot de passe administrateur"},
    };
    for (const LigneFixe& l : lignes) {
        // Labels every failure of this iteration with the key name.
        SCOPED_TRACE(l.champ);
        int numero = 0;
        const OperationModele* op = definition("VAREN", QString::fromUtf8(l.section), l.champ, &numero);
        // A missing row ends the whole test here, not just this iteration, so the rows after it go
        // unchecked.
        ASSERT_NE(op, nullptr);
        // Checks the step that introduces the key, not merely that the key exists somewhere.
        EXPECT_EQ(numero, l.etape);
        EXPECT_EQ(op->sectionLib, QString::fromUtf8(l.sectionLib));
        EXPECT_EQ(op->sectionNiveau, l.sectionNiveau);
        EXPECT_EQ(op->sectionRubrique, QString::fromUtf8(l.rubrique));
        EXPECT_EQ(op->valeur, QString::fromUtf8(l.valeur));
        EXPECT_EQ(op->champNiveau, l.champNiveau);
        EXPECT_EQ(op->valeurPossible, QString::fromUtf8(l.possibles));
        EXPECT_EQ(op->valeurDef, QString::fromUtf8(l.defaut));
        EXPECT_EQ(op->aide, QString::fromUtf8(l.aide));
    }
    // The one non-breaking space of CLASTENG's help, right after the "=".
    const QString aide = definition("VAREN", "BORDEREAUX", "CLASTENG")->aide;
    // Exactly one U+00A0, and it sits immediately after the "=" of "MAC_CLAS=".
    EXPECT_EQ(aide.count(QChar(0x00A0)), 1);
    EXPECT_EQ(aide.indexOf(QChar(0x00A0)), aide.indexOf(QLatin1Char('=')) + 1);
    // The version row is the updater's own, not a catalogue row.
    EXPECT_EQ(definition("VAREN", "VERSION", "NUMERO"), nullptr);
}

TEST(CatalogueModele, NamedSteps)
{
    // Step 9 is a single Vide operation.
    EXPECT_EQ(resume(9), QStringList{"vide"});
    // Step 17 renames a key: it silently renames the CHAMP column, deletes the old key and defines
    // the new one. The list comparison also checks that the operations come in this order.
    EXPECT_EQ(resume(17),
              (QStringList{"modifChamp VAREN SELENTREE REPRECHFOURNI CHAMP=REPRECHFOURN silencieux",
                           "suppression VAREN SELENTREE REPRECHFOURNI", "definition VAREN SELENTREE REPRECHFOURN"}));
    // Step 23 sets the default and the allowed values of three keys, then converts TRUE/FALSE to
    // VRAI/FAUX for each of them.
    EXPECT_EQ(resume(23),
              (QStringList{"modifChamp BRAVIC GESTION_ACHAT NUMACHATAUTO CHAMP_VALEURDEF=VRAI signale",
                           "modifChamp BRAVIC GESTION_ACHAT NUMACHATAUTO CHAMP_VALEURPOSSIBLE=VRAI¤FAUX signale",
                           "modifChamp BRAVIC GESTION_ACHAT NUMACHATPARESPECE CHAMP_VALEURDEF=FAUX signale",
                           "modifChamp BRAVIC GESTION_ACHAT NUMACHATPARESPECE CHAMP_VALEURPOSSIBLE=VRAI¤FAUX signale",
                           "modifChamp BRAVIC GESTION_ACHAT NUMACHATANNUEL CHAMP_VALEURDEF=FAUX signale",
                           "modifChamp BRAVIC GESTION_ACHAT NUMACHATANNUEL CHAMP_VALEURPOSSIBLE=VRAI¤FAUX signale",
                           "conversion BRAVIC GESTION_ACHAT NUMACHATAUTO TRUE>VRAI",
                           "conversion BRAVIC GESTION_ACHAT NUMACHATAUTO FALSE>FAUX",
                           "conversion BRAVIC GESTION_ACHAT NUMACHATPARESPECE TRUE>VRAI",
                           "conversion BRAVIC GESTION_ACHAT NUMACHATPARESPECE FALSE>FAUX",
                           "conversion BRAVIC GESTION_ACHAT NUMACHATANNUEL TRUE>VRAI",
                           "conversion BRAVIC GESTION_ACHAT NUMACHATANNUEL FALSE>FAUX"}));
    // The migration into BOVINS TYPEPESEE comes before that key's definition in the same step.
    EXPECT_EQ(resume(29), (QStringList{"migration VAREN BOVINS TYPEPESEE <- VAREN INIPESEE TYPEPESEEDEFBOV (0)",
                                       "definition VAREN BOVINS TYPEPESEE"}));
    EXPECT_EQ(resume(136),
              (QStringList{"definition VAREN PLANNING RAPPELVEILLE", "definition VAREN PLANNING CRENEAUXFERMES"}));
    // Both definitions of step 136 share the heading "PLANNING D'ARRIVEE".
    for (const OperationModele& op : etape(136)->operations)
        EXPECT_EQ(op.sectionRubrique, "PLANNING D'ARRIVEE");

    // Step 13 brings the base definitions of VAREN_ZOD, and nothing else; no step before it
    // knows that file.
    for (const EtapeModele& e : catalogueModele()) {
        for (const OperationModele& op : e.operations) {
            // No step numbered below 13 may refer to VAREN_ZOD.
            if (e.numero < 13) {
                EXPECT_NE(op.fichier, "VAREN_ZOD") << "line " << op.ligne;
            }
            // Within step 13 every operation must be a Definition of VAREN_ZOD.
            if (e.numero == 13) {
                EXPECT_EQ(op.fichier, "VAREN_ZOD") << "line " << op.ligne;
                EXPECT_EQ(op.genre, Genre::Definition) << "line " << op.ligne;
            }
        }
    }
    // Step 13 carries more than 80 such definitions.
    EXPECT_GT(etape(13)->operations.size(), 80u);

    // Collects the numbers of the steps that contain at least one Suppression, so the expected set
    // below is compared exactly.
    std::set<int> suppressions;
    for (const EtapeModele& e : catalogueModele()) {
        for (const OperationModele& op : e.operations) {
            if (op.genre == Genre::Suppression)
                suppressions.insert(e.numero);
        }
    }
    EXPECT_EQ(suppressions, (std::set<int>{17, 49, 66, 76, 110}));
}

// What the parameter table can hold, and what the steps can rely on.
TEST(CatalogueModele, EveryOperationFitsTheTableAndNamesAKnownKey)
{
    using Cle = std::tuple<QString, QString, QString>;
    // Keys defined so far, filled in catalogue order, so a later operation only passes if its key
    // was defined on an earlier line.
    std::set<Cle> definies;
    // Maps (file, section) to the set of (label, heading) pairs seen; more than one pair means the
    // section is described inconsistently.
    std::map<std::pair<QString, QString>, std::set<std::pair<QString, QString>>> sections;
    // Names may contain only capital letters, digits and underscores; lower case or spaces fail.
    const QRegularExpression nom(QStringLiteral("^[A-Z0-9_]+$"));
    // The only columns a ModifChamp may target.
    const QStringList colonnes{"CHAMP",           "CHAMP_AIDE",  "CHAMP_VALEURPOSSIBLE",
                               "CHAMP_VALEURDEF", "SECTION_LIB", "SECTION_RUBRIQUE"};
    for (const EtapeModele& e : catalogueModele()) {
        for (const OperationModele& op : e.operations) {
            SCOPED_TRACE(QStringLiteral("line %1").arg(op.ligne).toStdString());
            // Vide carries no file or key, so there is nothing to check.
            if (op.genre == Genre::Vide)
                continue;
            EXPECT_TRUE(nom.match(op.fichier).hasMatch()) << op.fichier.toStdString();
            EXPECT_LE(op.section.size(), 50);
            EXPECT_LE(op.champ.size(), 50);
            // A ModifChamp may leave section and key empty, which widens its selection, so for it
            // only their lengths are checked.
            if (op.genre != Genre::ModifChamp) {
                EXPECT_TRUE(nom.match(op.section).hasMatch()) << op.section.toStdString();
                EXPECT_TRUE(nom.match(op.champ).hasMatch()) << op.champ.toStdString();
            }
            const Cle cle{op.fichier, op.section, op.champ};
            switch (op.genre) {
                case Genre::Definition:
                    EXPECT_LE(op.sectionLib.size(), 50);
                    EXPECT_LE(op.sectionRubrique.size(), 50);
                    EXPECT_LE(op.valeur.size(), 200);
                    EXPECT_LE(op.valeurPossible.size(), 200);
                    EXPECT_LE(op.valeurDef.size(), 200);
                    EXPECT_LE(op.aide.size(), 200);
                    EXPECT_FALSE(op.aide.isEmpty());
                    // Section level -1 is allowed; it means the row takes the level the section
                    // already has.
                    EXPECT_TRUE(op.sectionNiveau == 2 || op.sectionNiveau == 3 || op.sectionNiveau == -1);
                    EXPECT_TRUE(op.champNiveau == 2 || op.champNiveau == 3);
                    if (!op.valeurPossible.isEmpty()) {
                        // Allowed values are separated by U+00A4: "VRAI¤FAUX" gives {VRAI, FAUX},
                        // and both the value and the default must be among them.
                        const QStringList permises = op.valeurPossible.split(QChar(0x00A4));
                        EXPECT_TRUE(permises.contains(op.valeur)) << op.champ.toStdString();
                        EXPECT_TRUE(permises.contains(op.valeurDef)) << op.champ.toStdString();
                    }
                    definies.insert(cle);
                    sections[{op.fichier, op.section}].insert({op.sectionLib, op.sectionRubrique});
                    break;
                case Genre::ModifChamp:
                    EXPECT_TRUE(colonnes.contains(op.colonne)) << op.colonne.toStdString();
                    // The key of a ModifChamp must already have been defined, at an earlier line.
                    EXPECT_TRUE(definies.count(cle)) << op.champ.toStdString();
                    break;
                case Genre::Suppression:
                case Genre::Conversion:
                    EXPECT_TRUE(definies.count(cle)) << op.champ.toStdString();
                    break;
                case Genre::Migration:
                    // Only the source of a migration must already exist. The target may be defined
                    // afterwards, as in step 29.
                    EXPECT_TRUE(definies.count({op.fichierSource, op.sectionSource, op.champSource}));
                    break;
                case Genre::Vide:
                    break;
            }
        }
    }
    // Every key of a section is described with the same section label and heading.
    for (const auto& [section, descriptions] : sections)
        EXPECT_EQ(descriptions.size(), 1u) << section.first.toStdString() << " " << section.second.toStdString();
    // The files of the suite.
    std::set<QString> fichiers;
    // The files are taken from the defined keys only.
    for (const auto& [f, s, c] : definies)
        fichiers.insert(f);
    EXPECT_EQ(fichiers, (std::set<QString>{"VAREN", "BRAVIC", "VAREN_ZOD", "TOLSAN", "MERVEL", "PODRAC"}));
}

// The reader skips comment and blank lines and accepts both CRLF and LF. It groups operations by
// step and orders the steps by number: step 1 comes first although a step 2 line appears earlier.
// Within a step, operations keep their order in the file.
TEST(CatalogueModele, ReadsCommentsBlankLinesCrLfAndOmittedTrailingFields)
{
    // Fields are tab-separated. The definition line stops after the key level, leaving out the
    // allowed values, default and help. The modifChamp line has an empty section and key, and
    // silence O.
    const QString texte = QStringLiteral(
        "# comment\r\n"
        "\r\n"
        "2\tsuppression\tF\tS\tC\r\n"
        "1\tdefinition\tF\tS\tLib\t-1\t\tC\tv\t2\r\n"
        "1\tvide\n"
        "2\tmodifChamp\tF\t\t\tCHAMP_AIDE\t\tO\n");
    const std::vector<EtapeModele> etapes = lireCatalogueModele(texte);
    ASSERT_EQ(etapes.size(), 2u);
    EXPECT_EQ(etapes[0].numero, 1);
    ASSERT_EQ(etapes[0].operations.size(), 2u);
    const OperationModele& def = etapes[0].operations[0];
    EXPECT_EQ(def.ligne, 4);
    EXPECT_EQ(def.sectionNiveau, -1);
    EXPECT_EQ(def.valeur, "v");
    // A help field that is left out reads as empty.
    EXPECT_EQ(def.aide, "");
    EXPECT_EQ(etapes[0].operations[1].genre, Genre::Vide);
    ASSERT_EQ(etapes[1].operations.size(), 2u);
    EXPECT_EQ(etapes[1].operations[0].champ, "C");
    // Silence "O" reads as true.
    EXPECT_TRUE(etapes[1].operations[1].silence);
    EXPECT_EQ(etapes[1].operations[1].section, "");
}

// Each bad line must raise EConvertError, and the message must carry the prefix "Catalogue du
// modèle, ligne N : " with the reason.
TEST(CatalogueModele, MalformedLinesNameTheirLine)
{
    const struct {
        const char* ligne;
        const char* message;
    } cas[] = {
        {"x\tvide", "numéro d'étape invalide 'x'"},
        {"0\tvide", "numéro d'étape invalide '0'"},
        {"3", "étape et opération attendues"},
        {"3\teffacer\tF\tS\tC", "opération inconnue 'effacer'"},
        {"3\tsuppression\tF\tS\tC\tD", "1 champs en trop"},
        {"3\tsuppression\tF\tS", "fichier, section et champ sont obligatoires"},
        {"3\tconversion\tF\t\tC\ta\tb", "fichier, section et champ sont obligatoires"},
        {"3\tdefinition\tF\tS\tL\tdeux\tR\tC\tv\t2", "niveau de section invalide 'deux'"},
        {"3\tdefinition\tF\tS\tL\t2\tR\tC\tv\t", "niveau de champ invalide ''"},
        {"3\tmodifChamp\tF\tS\tC\tCHAMP_AIDE\tv\toui", "silence attendu O ou N, lu 'oui'"},
        {"3\tmodifChamp\tF\tS\tC\t\tv\tN", "colonne manquante"},
        {"3\tmodifChamp\t\tS\tC\tCHAMP_AIDE\tv\tN", "fichier obligatoire"},
        {"3\tmigration\tF\tS\tC\tF\tS", "fichier, section et champ source sont obligatoires"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ligne);
        try {
            lireCatalogueModele(QStringLiteral("# entête\n") + QString::fromUtf8(c.ligne));
            // Reached only when nothing was thrown. An exception of another type escapes the catch
            // and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message().toStdString(), "Catalogue du modèle, ligne 2 : " + std::string(c.message));
        }
    }
}

}  // namespace
