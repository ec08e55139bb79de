// The definition module: settings, look-ups, editor events and validation, the reference
// definition, and definition script files.
#include "platform/codepage.h"
#include "platform/errors.h"
#include "tests/export/export_fixture.h"

#include <QElapsedTimer>

using namespace varen;
using test::Ligne;

namespace {

class DefinitionTest : public test::ExportTest {
protected:
    // The dataset is closed before its parameter changes and reopened afterwards, so that it reads
    // the lines of the new code.
    void ouvreEditeur(const QString& nfic)
    {
        ed->nomFicCourant = nfic;
        ed->DSE_ExportDetail.close();
        ed->DSE_ExportDetail.paramByName("PNOMFIC").setAsString(nfic);
        ed->DSE_ExportDetail.open();
    }
    db::Field& champ(const char* nom) { return ed->DSE_ExportDetail.fieldByName(nom); }
    // Posts a new line; the text of the refusal, empty when accepted.
    QString poste(const std::function<void()>& remplir)
    {
        // append starts an Insert, remplir fills it, and post runs the editor's checks on the
        // line.
        ed->DSE_ExportDetail.append();
        remplir();
        try {
            // A refused line is thrown as ERefusLigne carrying its message; the line is still in
            // Insert state, and cancel discards it before the text is returned.
            ed->DSE_ExportDetail.post();
        } catch (const ERefusLigne& e) {
            EXPECT_EQ(ed->DSE_ExportDetail.state(), db::DataSetState::Insert);  // still being edited
            ed->DSE_ExportDetail.cancel();
            return e.message();
        }
        // An empty string means the line was posted.
        return {};
    }
};

TEST_F(DefinitionTest, SettingsFromTheParameterFile)
{
    struct Cas {
        QByteArray ini;
        // Values are read without regard to case, so "vrai", "Vrai" and "VRAI" all count as true,
        // while CLASTENG=oui reads as false just as FAUX does.
        bool nouvCCC, clasteng, machClas;
    } cas[] = {
        {"", false, true, false},
        {"[VAREN]\r\nNOUVCCC=vrai\r\n[BORDEREAUX]\r\nCLASTENG=FAUX\r\n", true, true, false},
        {"[BORDEREAUX]\r\nCLASTENG=FAUX\r\n[INIPESEE]\r\nMACH_CLAS=VRAI\r\n", false, false, true},
        {"[BORDEREAUX]\r\nCLASTENG=oui\r\n[INIPESEE]\r\nMACH_CLAS=Vrai\r\n", false, false, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.ini.toStdString());
        // Each case tears down and removes VAREN.INI, so the settings come from that case's file
        // alone.
        TearDown();
        QFile::remove(platform::iniFolder() + "/VAREN.INI");
        // The empty case opens with a file holding only an unrelated section; the defaults are
        // then NouvCCC false, Clasteng true and Mach_clas false.
        ouvrir(c.ini.isEmpty() ? QByteArray("[X]\r\n") : c.ini);
        EXPECT_EQ(dm->NouvCCC, c.nouvCCC);
        EXPECT_EQ(dm->Clasteng, c.clasteng);
        EXPECT_EQ(dm->Mach_clas, c.machClas);
    }
}

// A site whose scale must never freeze can bound every expression's run; by default an
// expression runs as long as it takes.
TEST_F(DefinitionTest, OptionalTimeLimitOfAnExpression)
{
    struct Cas {
        QByteArray ini;
        // The limit in milliseconds: a negative or non-numeric value gives 0, meaning no limit,
        // and spaces around the number are ignored.
        int duree;
    } cas[] = {
        {"[X]\r\n", 0},
        {"[VAREN]\r\nDUREE_MAX_EXPRESSION=-5\r\n", 0},
        {"[VAREN]\r\nDUREE_MAX_EXPRESSION=abc\r\n", 0},
        {"[VAREN]\r\nDUREE_MAX_EXPRESSION= 300 \r\n", 300},  // the last one stays for what follows
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.ini.toStdString());
        TearDown();
        QFile::remove(platform::iniFolder() + "/VAREN.INI");
        ouvrir(c.ini);
        EXPECT_EQ(dm->DureeMaxExpression, c.duree);
    }
    // 300 ms: an endless expression fails (its value empty in an export) and the next runs.
    QElapsedTimer montre;
    montre.start();
    QString erreur;
    // An endless loop: under the 300 ms limit it ends with an error text in erreur instead of
    // hanging, well inside the 5000 ms bound.
    dm->traitementDws("x", 0, 0, "", "while true do ;", erreur);
    EXPECT_TRUE(erreur.startsWith("Erreur Script : ")) << erreur.toStdString();
    EXPECT_LT(montre.elapsed(), 5000);
    // traitementDws returns the script's Resultat, here "x" + "y" giving "xy", and empties erreur
    // after the earlier failure.
    EXPECT_EQ(dm->traitementDws("x", 0, 0, "", "Resultat := ValeurInit + 'y';", erreur), "xy");
    EXPECT_EQ(erreur, "");
}

TEST_F(DefinitionTest, LookUpsInTheDefinition)
{
    ouvrir();
    // A mask and an expression with spaces around them; the look-ups below return them trimmed.
    ajoute({.nomFic = "E",
            .position = 5,
            .table = "PESEE",
            .champ = "NO_BON",
            .tri = 1,
            .format = "N",
            .masque = " cadreAvecZeros ",
            .longueur = 8,
            .expression = " Resultat := 'x'; "});
    // Marked "N", so it is not among the exported lines.
    ajoute({.nomFic = "E",
            .position = 10,
            .table = "PESEE",
            .champ = "TARE",
            .exporte = "N",
            .format = "F",
            .expression = "non exportee"});
    ajoute({.nomFic = "E",
            .position = 6000,
            .table = "PESEE",
            .champ = "SEXE",
            .tri = 1,
            .format = "A",
            .expression = "derniere"});
    // Position 0 and no format.
    ajoute({.nomFic = "E", .position = 0, .table = "PESEE", .champ = "CHEPTEL", .expression = "position 0"});
    ajoute({.nomFic = "F", .position = 1, .table = "PESEE", .champ = "NO_BON"});

    {
        EXPECT_TRUE(dm->RechercheFic("E"));
        // Codes are compared with case: "e" does not find "E".
        EXPECT_FALSE(dm->RechercheFic("e"));
        EXPECT_EQ(dm->RechFormat("E", "PESEE", "NO_BON"), "N");
        EXPECT_EQ(dm->RechFormat("E", "PESEE", "ABSENT"), "");
        QChar ft;
        QString ms;
        int lg = -1;
        ASSERT_TRUE(dm->RechMasque("E", "PESEE", "NO_BON", ft, ms, lg));
        EXPECT_EQ(ft, 'N');
        EXPECT_EQ(ms, "cadreAvecZeros");
        EXPECT_EQ(lg, 8);
        EXPECT_TRUE(dm->RechMasque("E", "PESEE", "TARE", ft, ms, lg));
        // A line stored with no length reads as 0.
        EXPECT_EQ(lg, 0);
        EXPECT_FALSE(dm->RechMasque("E", "PESEE", "CHEPTEL", ft, ms, lg));  // no format
        EXPECT_FALSE(dm->RechMasque("E", "PESEE", "ABSENT", ft, ms, lg));
        // The index counts exported lines only, in position order: 0 is position 5, trimmed, 1 is
        // position 6000, and past the end gives "".
        EXPECT_EQ(dm->RechExpression("E", 0), "Resultat := 'x';");
        EXPECT_EQ(dm->RechExpression("E", 1), "derniere");
        EXPECT_EQ(dm->RechExpression("E", 2), "");
        EXPECT_EQ(dm->RechFormat("F", "PESEE", "NO_BON"), "");
    }
    {
        // The lines read once for a run give the same answers.
        const ExpDefinition def = dm->lireDefinition("E");
        ASSERT_NE(def.parChamp("PESEE", "NO_BON"), nullptr);
        EXPECT_EQ(def.parChamp("PESEE", "NO_BON")->format, "N");
        EXPECT_EQ(def.parChamp("PESEE", "ABSENT"), nullptr);
        EXPECT_EQ(def.parChamp("PESEE", "NO_BON")->masque, "cadreAvecZeros");
        EXPECT_EQ(def.parChamp("PESEE", "NO_BON")->longueur, 8);
        EXPECT_EQ(def.parChamp("PESEE", "TARE")->longueur, 0);
        EXPECT_EQ(def.parChamp("PESEE", "CHEPTEL")->format, "");  // no format: no mask
        // exportees holds indices into lignes, here for the two exported lines.
        ASSERT_EQ(def.exportees.size(), 2u);
        EXPECT_EQ(def.lignes[size_t(def.exportees[0])].expression, "Resultat := 'x';");
        EXPECT_EQ(def.lignes[size_t(def.exportees[1])].expression, "derniere");
        EXPECT_EQ(dm->lireDefinition("F").parChamp("PESEE", "NO_BON")->format, "");
    }
    // E, whose lines sit at 0, 5, 10 and 6000, gives 15; a code with no lines gives 1.
    EXPECT_EQ(ed->RechPosition("E"), 15);
    EXPECT_EQ(ed->RechPosition("NOUVEAU"), 1);
    EXPECT_FALSE(ed->VerifExpOrdre("E"));
    EXPECT_TRUE(ed->VerifExpOrder("E"));
}

TEST_F(DefinitionTest, DescriptionTypeBecomesFloatOnFloatingColumnsOnly)
{
    ouvrir();
    // A description row: table, field, label with spaces around it, and type.
    exec("INSERT INTO DECRIT VALUES ('PESEE', 'POIDS_FROID', ' Poids froid ', 'N')");
    exec("INSERT INTO DECRIT VALUES ('PESEE', 'ORDRE', 'Ordre', 'N')");
    QString lib, type;
    // The label comes back trimmed; the type N from DECRIT becomes F because the column is DOUBLE,
    // while ORDRE's stays N.
    ed->RechercheLib("PESEE", "POIDS_FROID", lib, type);
    EXPECT_EQ(lib, "Poids froid");
    EXPECT_EQ(ed->RechTypeChamp("PESEE", "POIDS_FROID"), "DOUBLE");
    EXPECT_EQ(type, "F");
    ed->RechercheLib("PESEE", "ORDRE", lib, type);
    EXPECT_EQ(type, "N");
    // An unknown field empties both outputs.
    ed->RechercheLib("PESEE", "ABSENT", lib, type);
    EXPECT_EQ(lib, "");
    EXPECT_EQ(type, "");
}

TEST_F(DefinitionTest, FieldListsOfTheEditor)
{
    ouvrir();
    // For PESEE the list comes from IBQ_LstChampP, holding names such as CHAMP_VIDE, CHAMP_FIXE
    // and the classification parts along with NO_BON, sorted by name.
    ed->Charge_Champ("PESEE");
    ASSERT_EQ(ed->DSO_Champ.dataSet(), &ed->IBQ_LstChampP);
    QStringList noms;
    for (db::DataSet& d = *ed->DSO_Champ.dataSet(); !d.eof(); d.next())
        noms << d.field(0).asString().trimmed();
    for (const char* p : {"CHAMP_VIDE", "CHAMP_FIXE", "CLASSEMENT_FORMATE", "COULEUR", "CONFORMATION",
                          "TIERS_CONFORMATION", "ENGRAISSEMENT", "TIERS_ENGRAISSEMENT", "DSD", "NO_BON"})
        EXPECT_TRUE(noms.contains(p)) << p;
    QStringList triee = noms;
    triee.sort();
    EXPECT_EQ(noms, triee);

    // LOTENTRE's list comes from IBQ_LstChampA, which has CHAMP_FIXE and NO_LOT but no DSD.
    ed->Charge_Champ("LOTENTRE");
    ASSERT_EQ(ed->DSO_Champ.dataSet(), &ed->IBQ_LstChampA);
    noms.clear();
    for (db::DataSet& d = *ed->DSO_Champ.dataSet(); !d.eof(); d.next())
        noms << d.field(0).asString().trimmed();
    EXPECT_TRUE(noms.contains("CHAMP_FIXE"));
    EXPECT_TRUE(noms.contains("NO_LOT"));
    EXPECT_FALSE(noms.contains("DSD"));

    // EXPORTDETAIL is not among the tables offered.
    ed->IBQ_ListeTable.open();
    QStringList tables;
    for (; !ed->IBQ_ListeTable.eof(); ed->IBQ_ListeTable.next())
        tables << ed->IBQ_ListeTable.field(0).asString().trimmed();
    EXPECT_TRUE(tables.contains("PESEE"));
    EXPECT_TRUE(tables.contains("LISTE_LESION"));
    EXPECT_FALSE(tables.contains("EXPORTDETAIL"));
}

TEST_F(DefinitionTest, NewLineAndValidationBeforePost)
{
    ouvrir();
    exec("INSERT INTO DECRIT VALUES ('PESEE', 'POIDS_FROID', 'Poids froid', 'N')");
    ajoute({.nomFic = "E", .position = 5, .table = "PESEE", .champ = "NO_BON"});
    ouvreEditeur("E");

    // A new line takes the open code, position 10 after the line at 5, and export "N".
    ed->DSE_ExportDetail.append();
    EXPECT_EQ(champ("EXPD_NOMFIC").asString(), "E");
    EXPECT_EQ(champ("EXPD_POSITION").asInteger(), 10);
    EXPECT_EQ(champ("EXPD_EXPORT").asString(), "N");
    champ("EXPD_TABLE").setAsString("PESEE");
    champ("EXPD_CHAMP").setAsString("POIDS_FROID");
    champ("EXPD_FORMAT").setAsString("A");  // replaced by the description's type
    // On post the label comes from DECRIT and the typed A is replaced by F, since POIDS_FROID is
    // DOUBLE.
    ed->DSE_ExportDetail.post();
    EXPECT_EQ(champ("EXPD_LIBELLE").asString(), "Poids froid");
    EXPECT_EQ(champ("EXPD_FORMAT").asString(), "F");

    // Each case gives what is typed, then either the refusal text or the label and format after an
    // accepted post.
    struct Cas {
        QString table, champ, expression, masque;
        std::optional<int> debut, longueur;
        QString refus, libelle, format;
    } cas[] = {
        {"LISTE_LESION", "X", "", "", {}, {}, "", "LISTE_LESION", "A"},
        {"PESEE", "DSD", "", "", {}, {}, "", "", "A"},
        {"PESEE", "TARE", "CORRESPONDANCE('A','B',Valeur)", "", {}, {}, "", "", "A"},
        {"PESEE", "TARE", "correspondance('A','B',Valeur)", "", {}, {}, "", "", "F"},
        {"PESEE", "TARE", "", "partie", 3, {}, "Vous devez renseigner le début et la longueur de la chaine", "", ""},
        {"PESEE", "TARE", "", "partie", -1, 4, "Vous devez renseigner le début et la longueur de la chaine", "", ""},
        {"PESEE", "TARE", "", "partie", 3, 2, "Valeur de début et longueur incoherente ", "", ""},
        {"PESEE", "TARE", "", "cadre", 3, {}, "Valeur de début et longueur incoherente ", "", ""},
        {"PESEE", "TARE", "", "partie", 3, 4, "", "", "F"},
    };
    // TARE's description has an empty label, so the typed "tapé" stays; an upper-case
    // CORRESPONDANCE in the expression gives format A, a lower-case one leaves F.
    exec("INSERT INTO DECRIT VALUES ('PESEE', 'TARE', '', 'N')");
    for (const Cas& c : cas) {
        SCOPED_TRACE((c.champ + c.expression + c.masque).toStdString());
        // Each refusal also shows exactly one dialog with the same text; the count before is kept
        // to check that.
        const int avant = int(session.dialogs->shown().size());
        const QString refus = poste([&] {
            champ("EXPD_TABLE").setAsString(c.table);
            champ("EXPD_CHAMP").setAsString(c.champ);
            champ("EXPD_LIBELLE").setAsString("tapé");
            champ("EXPD_EXPRESSION").setAsString(c.expression);
            champ("EXPD_MASQUE").setAsString(c.masque);
            if (c.debut)
                champ("EXPD_DEBUT").setAsInteger(*c.debut);
            if (c.longueur)
                champ("EXPD_LONGUEUR").setAsInteger(*c.longueur);
        });
        EXPECT_EQ(refus, c.refus);
        // LISTE_LESION takes its table name as label; mask "partie" needs both start and length,
        // -1 counting as absent, start 3 with length 2 is refused and 3 with 4 passes; "cadre"
        // with only a start is refused.
        if (c.refus.isEmpty()) {
            EXPECT_EQ(champ("EXPD_FORMAT").asString(), c.format);
            EXPECT_EQ(champ("EXPD_LIBELLE").asString(), c.libelle.isEmpty() ? QString("tapé") : c.libelle);
        } else {
            ASSERT_EQ(int(session.dialogs->shown().size()), avant + 1);
            EXPECT_EQ(session.dialogs->shown().back().text, c.refus);
        }
    }
}

TEST_F(DefinitionTest, FormatLetterIsCheckedAsTyped)
{
    ouvrir();
    ajoute({.nomFic = "E", .position = 5, .table = "PESEE", .champ = "NO_BON"});
    ouvreEditeur("E");
    // The existing line is put in edit state for the letters below.
    ed->DSE_ExportDetail.edit();
    for (const char* refuse : {"X", "a", "M"}) {
        try {
            // The letter is checked as the field is set, not at post: a wrong one throws at once,
            // and lower case is refused.
            champ("EXPD_FORMAT").setAsString(refuse);
            ADD_FAILURE() << refuse;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "Format (A)lphabetique, (D)ate, (F)loat, (N)umerique ou ?");
        }
    }
    // The four letters, "?" and an empty value are all accepted.
    for (const char* accepte : {"A", "D", "F", "N", "?", ""})
        EXPECT_NO_THROW(champ("EXPD_FORMAT").setAsString(accepte)) << accepte;
    // cancel leaves the stored line as it was.
    ed->DSE_ExportDetail.cancel();
}

TEST_F(DefinitionTest, ReferenceAndMakerDefinitionsAreReadOnlyInTheGrid)
{
    ouvrir();
    ajoute({.nomFic = "DETAIL", .position = 1, .table = "PESEE", .champ = "NO_BON"});
    ajoute({.nomFic = "MCH_NORM_N", .position = 1, .table = "PESEE", .champ = "NO_BON"});
    ajoute({.nomFic = "E", .position = 1, .table = "PESEE", .champ = "NO_BON"});
    std::vector<bool> vus;
    // The callback records each state the editor sends to the grid.
    ed->onEtatGrille = [&](bool lectureSeule) { vus.push_back(lectureSeule); };
    struct Cas {
        const char* code;
        bool motPasse;
        bool lectureSeule;
    } cas[] = {{"DETAIL", true, true}, {"MCH_NORM_N", false, true}, {"MCH_NORM_N", true, false}, {"E", false, false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.code);
        ed->motPasseFabricant = c.motPasse;
        // Opening a definition sets the grid state, shows the delete button only when editable,
        // and passes the same state to onEtatGrille.
        ouvreEditeur(c.code);
        EXPECT_EQ(ed->grilleLectureSeule, c.lectureSeule);
        EXPECT_EQ(ed->boutonSupprimerVisible, !c.lectureSeule);
        ASSERT_FALSE(vus.empty());
        EXPECT_EQ(vus.back(), c.lectureSeule);
    }
}

TEST_F(DefinitionTest, ReferenceDefinitionFromTheDefaults)
{
    for (const bool nouvCCC : {false, true}) {
        SCOPED_TRACE(nouvCCC);
        // A fresh database for each NOUVCCC value, read from that case's file alone.
        TearDown();
        QFile::remove(platform::iniFolder() + "/VAREN.INI");
        ouvrir(nouvCCC ? "[VAREN]\r\nNOUVCCC=VRAI\r\n" : "[VAREN]\r\nNOUVCCC=FAUX\r\n");
        exec("INSERT INTO DECRIT VALUES ('PESEE', 'NO_BON', 'Bon', 'N')");
        // CreeTable for a code other than DETAIL writes no line.
        ed->CreeTable("AUTRE");
        EXPECT_FALSE(dm->RechercheFic("AUTRE"));
        ed->CreeTable("DETAIL");
        db::Query q(&base(), &tr());
        q.setSql("SELECT * FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'DETAIL' ORDER BY EXPD_POSITION");
        q.open();
        // The lines keyed by position, for the checks below.
        std::map<int, test::Ligne> lignes;
        QStringList vues;
        for (; !q.eof(); q.next()) {
            const int pos = int(q.fieldByName("EXPD_POSITION").asInteger());
            vues << q.fieldByName("EXPD_TABLE").asString() + "." + q.fieldByName("EXPD_CHAMP").asString();
            lignes[pos] = {.table = q.fieldByName("EXPD_TABLE").asString(),
                           .champ = q.fieldByName("EXPD_CHAMP").asString(),
                           .libelle = q.fieldByName("EXPD_LIBELLE").asString(),
                           .exporte = q.fieldByName("EXPD_EXPORT").asString(),
                           .tri = q.fieldByName("EXPD_TRI").isNull()
                                      ? std::nullopt
                                      : std::optional<int>(int(q.fieldByName("EXPD_TRI").asInteger())),
                           .format = q.fieldByName("EXPD_FORMAT").asString(),
                           .masque = q.fieldByName("EXPD_MASQUE").asString(),
                           .longueur = int(q.fieldByName("EXPD_LONGUEUR").asInteger())};
            // A reference line carries neither criterion nor expression.
            EXPECT_TRUE(q.fieldByName("EXPD_CRITERE").isNull());
            EXPECT_TRUE(q.fieldByName("EXPD_EXPRESSION").isNull());
        }
        // Position 88 exists only when NOUVCCC is true.
        EXPECT_EQ(lignes.count(88), nouvCCC ? 1u : 0u);
        ASSERT_EQ(lignes.count(2), 1u);
        EXPECT_EQ(lignes[2].table, "PESEE");
        EXPECT_EQ(lignes[2].champ, "NO_BON");
        // The label comes from the DECRIT row inserted before CreeTable.
        EXPECT_EQ(lignes[2].libelle, "Bon");
        EXPECT_EQ(lignes[2].format, "N");
        EXPECT_EQ(lignes[2].tri, 1);
        EXPECT_EQ(lignes[2].masque, "cadreAvecZeros");
        EXPECT_EQ(lignes[2].longueur, 10);
        EXPECT_EQ(lignes[2].exporte, "O");
        ASSERT_EQ(lignes.count(40), 1u);
        EXPECT_EQ(lignes[40].masque, "000.00");
        EXPECT_EQ(lignes[40].libelle, "");  // no description
        // No sort value stored.
        EXPECT_EQ(lignes[40].tri, std::nullopt);
        ASSERT_EQ(lignes.count(53), 1u);
        EXPECT_EQ(lignes[53].table, "MOTIFS");
        EXPECT_EQ(lignes[53].champ, "LIBELLE");
        ASSERT_EQ(lignes.count(89), 1u);  // DAB.MRS
        EXPECT_EQ(lignes.count(0), 0u);
        // At least 80 lines, none at position 0, and no dialog shown.
        EXPECT_GE(lignes.size(), 80u);
        EXPECT_TRUE(session.dialogs->shown().empty());
    }
}

TEST_F(DefinitionTest, AddingALineOutsideTheReferenceKeepsNonDefaults)
{
    ouvrir();
    // Accepted: the label passed is not stored, and the line has position 0, export "N" and no
    // length.
    EXPECT_TRUE(ed->AjoutExp("E", "PESEE", "AUTRE", "ignoré"));
    EXPECT_FALSE(ed->AjoutExp("E", "", "", "Libellé"));
    db::Query q(&base(), &tr());
    q.setSql(
        "SELECT EXPD_POSITION, EXPD_LIBELLE, EXPD_EXPORT, EXPD_LONGUEUR FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'E'");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).asInteger(), 0);
    EXPECT_EQ(q.field(1).asString(), "");
    EXPECT_EQ(q.field(2).asString(), "N");
    EXPECT_TRUE(q.field(3).isNull());
    // The second one has the same key: refused with the database's message.
    ASSERT_EQ(session.dialogs->shown().size(), 1u);
    EXPECT_TRUE(session.dialogs->shown()[0].text.endsWith("  Erreur insertion EXPORTDETAIL"));
}

TEST_F(DefinitionTest, ScriptFileRoundTrip)
{
    ouvrir();
    ajoute({.nomFic = "E",
            .position = 5,
            .table = "PESEE",
            .champ = "NO_BON",
            .libelle = "O'Neil",
            .tri = 1,
            .format = "N",
            .masque = "cadre",
            .longueur = 8,
            .expression = "Resultat := 'é';\r\nResultat := Resultat + '''';"});
    ajoute({.nomFic = "E", .position = 10, .table = "LISTE_LESION", .champ = "X", .exporte = "N"});
    ouvreEditeur("E");
    const QString chemin = dossier.path() + "/E.sql";
    // Writes the open definition as a script file.
    ed->ExportP(chemin);

    const QStringList lignes = platform::readAnsiTextLines(chemin);
    const QString colonnes =
        "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, "
        "EXPD_LIBELLE, EXPD_EXPORT, EXPD_TRI, EXPD_FORMAT, EXPD_MASQUE, EXPD_DEBUT, "
        "EXPD_LONGUEUR, EXPD_CRITERE, EXPD_EXPRESSION)";
    // Each row takes two lines, the column list and then VALUES indented; every value is quoted as
    // text, numbers included, and empty columns are NULL; a multi-line expression runs on, and
    // every quote is doubled, so '''' becomes ''''''''.
    EXPECT_EQ(lignes,
              (QStringList{colonnes,
                           "              VALUES ('E', '5', 'PESEE', 'NO_BON', 'O''Neil', 'O', '1', 'N', 'cadre', "
                           "NULL, '8', NULL, 'Resultat := ''é'';",
                           "Resultat := Resultat + '''''''';');", colonnes,
                           "              VALUES ('E', '10', 'LISTE_LESION', 'X', NULL, 'N', NULL, NULL, NULL, NULL, "
                           "NULL, NULL, NULL);",
                           "COMMIT ;"}));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray octets = f.readAll();
    EXPECT_TRUE(octets.contains("\xe9"));  // Windows-1252
    EXPECT_TRUE(octets.endsWith("COMMIT ;\r\n"));
    f.close();

    // Back under another name: the same rows.
    QByteArray autre = octets;
    // Every row's VALUES begins with the code, so this renames both rows to E2.
    autre.replace("VALUES ('E'", "VALUES ('E2'");
    const QString chemin2 = dossier.path() + "/E2.sql";
    QFile f2(chemin2);
    ASSERT_TRUE(f2.open(QIODevice::WriteOnly));
    f2.write(autre);
    f2.close();
    EXPECT_TRUE(ed->ImportP(chemin2));
    db::Query q(&base(), &tr());
    // The join counts rows alike in both codes, COALESCE making NULLs compare equal; 2 means both
    // rows came back unchanged.
    q.setSql(
        "SELECT a.EXPD_POSITION FROM EXPORTDETAIL a JOIN EXPORTDETAIL b ON b.EXPD_POSITION = a.EXPD_POSITION"
        " AND a.EXPD_NOMFIC = 'E' AND b.EXPD_NOMFIC = 'E2'"
        " AND a.EXPD_TABLE = b.EXPD_TABLE AND a.EXPD_CHAMP = b.EXPD_CHAMP"
        " AND COALESCE(a.EXPD_LIBELLE, '-') = COALESCE(b.EXPD_LIBELLE, '-')"
        " AND COALESCE(a.EXPD_TRI, -1) = COALESCE(b.EXPD_TRI, -1)"
        " AND COALESCE(a.EXPD_EXPRESSION, '-') = COALESCE(b.EXPD_EXPRESSION, '-')");
    q.open();
    int n = 0;
    for (; !q.eof(); q.next())
        ++n;
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(session.dialogs->shown().empty());
}

TEST_F(DefinitionTest, ScriptFileErrorsAreShownAndFailTheImport)
{
    ouvrir();
    const QString chemin = dossier.path() + "/faux.sql";
    struct Cas {
        // Two kinds of failure: a row the database refuses at run time, and text that cannot be
        // parsed, here an unterminated literal.
        QByteArray script;
        QString debut;
    } cas[] = {
        {"INSERT INTO EXPORTDETAIL (EXPD_NOMFIC) VALUES ('X');\r\nCOMMIT ;\r\n", "Erreur d'Execution Script N° "},
        {"INSERT INTO EXPORTDETAIL (EXPD_NOMFIC) VALUES ('X\r\n", "Erreur d'Analyse Script N° "},
    };
    for (const Cas& c : cas) {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.script);
        f.close();
        const int avant = int(session.dialogs->shown().size());
        EXPECT_FALSE(ed->ImportP(chemin));
        ASSERT_EQ(int(session.dialogs->shown().size()), avant + 1);
        const QString texte = session.dialogs->shown().back().text;
        EXPECT_TRUE(texte.startsWith(c.debut)) << texte.toStdString();
        EXPECT_TRUE(texte.contains("\nLigne : 1 INSERT INTO EXPORTDETAIL")) << texte.toStdString();
    }
}

}  // namespace
