// The inspection data module on a real database: numbering, labels, renumbering after a
// delete, the consignment check, and the summary row the call refreshes.
#include "inspection/Halvane_Appel.h"
#include "inspection/ISConsignes.h"
#include "platform/errors.h"
#include "tests/inspection/inspection_fixture.h"

using namespace varen;

namespace {

class DataModuleTest : public test::InspectionTest {
protected:
    QStringList ordres()
    {
        insp::TDM& d = dm();
        d.ouvrirCarcasse(d.DSE_Carcasse_lesions);
        QStringList l;
        for (d.DSE_Carcasse_lesions.first(); !d.DSE_Carcasse_lesions.eof(); d.DSE_Carcasse_lesions.next())
            l << d.DSE_Carcasse_lesions.fieldByName("CARLE_N_ORDRE").asString() + u':'
                     + d.DSE_Carcasse_lesions.fieldByName("LESI_CODE").asString();
        return l;
    }
    // Another workstation (of the context given) reads the carcass's lesions; then this one
    // deletes its first row and commits, which renumbers the rest under the other's list.
    std::unique_ptr<insp::AppelInspection> autreListeDevientAncienne(const insp::ContexteInspection& c)
    {
        auto autre = std::make_unique<insp::AppelInspection>(c);
        autre->connecter();
        autre->DM = std::make_unique<insp::TDM>(*autre);
        autre->DM->ouvrirCarcasse(autre->DM->DSE_Carcasse_lesions);
        dm().ouvrirCarcasse(dm().DSE_Carcasse_lesions);
        dm().DSE_Carcasse_lesions.setRecNo(1);
        dm().DSE_Carcasse_lesions.deleteRecord();
        tr().commit();
        fermer();
        return autre;
    }
    static void fermerAutre(insp::AppelInspection& autre)
    {
        autre.DM.reset();
        autre.FConnexion_mod->IBTransaction1.commit();
        autre.libererConnexion();
    }
};

TEST_F(DataModuleTest, FirstRowIsNumberedOneAndLabelsComeFromTheCodes)
{
    ouvrir();
    dm().ouvrirCarcasse(dm().DSE_Carcasse_lesions);
    EXPECT_TRUE(dm().DSE_Carcasse_lesions.isEmpty());
    EXPECT_EQ(dm().numeroSuivant(dm().IBQ_CARLE_N_ORDRE), 1);
    ajouteLesion("FOIE", "ABC");
    ajouteLesion("POUM", "XXX");  // a lesion code the table does not know
    ajouteLesion("YYY", "DOU");  // nor this organ
    EXPECT_EQ(dm().numeroSuivant(dm().IBQ_CARLE_N_ORDRE), 4);
    insp::TDM& d = dm();
    d.ouvrirCarcasse(d.DSE_Carcasse_lesions);
    QStringList libelles;
    for (d.DSE_Carcasse_lesions.first(); !d.DSE_Carcasse_lesions.eof(); d.DSE_Carcasse_lesions.next())
        libelles << d.DSE_Carcasse_lesions.fieldByName("libellelesion").asString();
    EXPECT_EQ(libelles, QStringList({"Foie Abcès", "Poumon ", " Douve"}));
}

TEST_F(DataModuleTest, DeleteKeepsOrderNumbersContiguous)
{
    struct Cas {
        int supprime;  // 1-based row of four, or 0 for the only row of one
        QStringList reste;
    } cas[] = {
        {2, {"1:A1", "2:A3", "3:A4"}},
        {4, {"1:A1", "2:A2", "3:A3"}},
        {1, {"1:A2", "2:A3", "3:A4"}},
        {0, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.supprime);
        ouvrir();
        const int n = c.supprime == 0 ? 1 : 4;
        for (int i = 1; i <= n; ++i)
            ajouteLesion("FOIE", QStringLiteral("A%1").arg(i));
        insp::TDM& d = dm();
        d.ouvrirCarcasse(d.DSE_Carcasse_lesions);
        d.DSE_Carcasse_lesions.setRecNo(c.supprime == 0 ? 1 : c.supprime);
        d.DSE_Carcasse_lesions.deleteRecord();
        EXPECT_EQ(ordres(), c.reste);
        fermer();  // rolled back: the next case starts from an empty carcass
    }
}

// Two workstations on one carcass: while one has deleted a row (renumbering the rest) or
// added one without committing, the other may neither number a new row nor delete one;
// it fails with a conflict, and the order numbers stay contiguous once the first commits.
// That holds for the first row of a carcass that has neither rows nor summary row yet, in
// a call that refreshes the summary (mode "L") as in one that must leave it alone ("N"),
// and when the two were given different slips for the carcass (the carcass's rows carry
// none: the lock is the carcass's).
TEST_F(DataModuleTest, AnotherCallCannotNumberOrRenumberUntilTheFirstCommits)
{
    enum Premier { Supprime, Ajoute };
    enum Second { Numerote, SupprimeAussi };
    struct Cas {
        Premier premier;
        Second second;
        int avant;  // committed rows before
        bool resume;  // whether the carcass has its summary row
        QStringList ordres;  // after the first call committed
    } cas[] = {
        {Supprime, Numerote, 3, false, {"1|A1", "2|A3"}},
        {Supprime, SupprimeAussi, 3, false, {"1|A1", "2|A3"}},
        {Ajoute, Numerote, 3, false, {"1|A1", "2|A2", "3|A3", "4|B"}},
        {Ajoute, SupprimeAussi, 3, false, {"1|A1", "2|A2", "3|A3", "4|B"}},
        {Ajoute, Numerote, 0, false, {"1|B"}},
        {Ajoute, Numerote, 0, true, {"1|B"}},
        {Supprime, Numerote, 3, true, {"1|A1", "2|A3"}},
    };
    for (const int bonAutre : {12, 99})
        for (const char* mode : {"L", "N"})
            for (const Cas& c : cas) {
                SCOPED_TRACE(QStringLiteral("bon %3 mode %1 case %2")
                                 .arg(QLatin1String(mode))
                                 .arg(int(c.premier) * 1000 + int(c.second) * 100 + c.avant * 10 + int(c.resume))
                                 .arg(bonAutre)
                                 .toStdString());
                contexte.ModeInsp = QLatin1String(mode);
                executer({"DELETE FROM CARCASSE_LESIONS", "DELETE FROM CARCASSE_INSP"});
                if (c.resume)
                    executer(
                        {"INSERT INTO CARCASSE_INSP (ESPECE_CODE, ENTREE_BON, ENTREE_TUERIE, ENTREE_DATE, IAM) "
                         "VALUES ('B', 12, 345, '2026-12-11', 'T')"});
                ouvrir();
                for (int i = 1; i <= c.avant; ++i)
                    ajouteLesion("FOIE", QStringLiteral("A%1").arg(i));
                tr().commitRetaining();
                insp::TDM& d = dm();
                if (c.premier == Supprime) {
                    d.ouvrirCarcasse(d.DSE_Carcasse_lesions);
                    d.DSE_Carcasse_lesions.setRecNo(2);
                    d.DSE_Carcasse_lesions.deleteRecord();
                } else {
                    ajouteLesion("FOIE", "B");
                }
                {
                    // The second call works as the forms do and commits what it could do.
                    insp::ContexteInspection contexteAutre = contexte;
                    contexteAutre.EntreeBon = bonAutre;
                    insp::AppelInspection autre(contexteAutre);
                    autre.connecter();
                    autre.DM = std::make_unique<insp::TDM>(autre);
                    insp::TDM& d2 = *autre.DM;
                    db::Transaction& tr2 = autre.FConnexion_mod->IBTransaction1;
                    QString refus;
                    try {
                        d2.ouvrirCarcasse(d2.DSE_Carcasse_lesions);
                        if (c.second == Numerote) {
                            const int n = d2.numeroSuivant(d2.IBQ_CARLE_N_ORDRE);
                            d2.ouvrirCarcasse(d2.DSE_Carcasse_lesions);
                            d2.DSE_Carcasse_lesions.append();
                            auto f = [&](const char* nom) -> db::Field& {
                                return d2.DSE_Carcasse_lesions.fieldByName(nom);
                            };
                            insp::remplirAnimal(d2.DSE_Carcasse_lesions, contexte);
                            f("ORGA_CODE").setAsString("POUM");
                            f("LESI_CODE").setAsString("C");
                            f("CARLE_N_ORDRE").setAsInteger(n);
                            d2.DSE_Carcasse_lesions.post();
                        } else {
                            d2.DSE_Carcasse_lesions.setRecNo(1);
                            d2.DSE_Carcasse_lesions.deleteRecord();
                        }
                        tr2.commitRetaining();
                    } catch (const Exception& e) {
                        refus = e.message();
                    }
                    EXPECT_EQ(refus,
                              "Cette carcasse est en cours de saisie sur un autre poste : réessayez dans un instant.");
                    autre.DM.reset();
                    if (tr2.active())
                        tr2.rollback();
                    autre.libererConnexion();
                }
                tr().commit();
                fermer();
                EXPECT_EQ(lignes("SELECT CARLE_N_ORDRE, LESI_CODE FROM CARCASSE_LESIONS ORDER BY CARLE_N_ORDRE"),
                          c.ordres);
                // A notifiable-lesion call leaves the summary row as it was, or absent; a lesion call
                // has written it (keeping the ante-mortem column), as its refresh at the end would.
                const QString iam = c.resume ? QStringLiteral("T") : QStringLiteral("<null>");
                EXPECT_EQ(lignes("SELECT IAM, IPM FROM CARCASSE_INSP"),
                          QLatin1String(mode) == QLatin1String("L") ? QStringList({iam + QStringLiteral("|T")})
                          : c.resume                                ? QStringList({QStringLiteral("T|<null>")})
                                                                    : QStringList());
            }
}

// A workstation whose list of the carcass's rows is older than another's renumbering may
// not delete from it: the row it shows has moved, and deleting by the old number would
// remove nothing and renumber the others wrongly.
TEST_F(DataModuleTest, DeleteFromARowListOlderThanAnotherRenumberingIsRefused)
{
    ouvrir();
    for (int i = 1; i <= 4; ++i)
        ajouteLesion("FOIE", QStringLiteral("A%1").arg(i));
    tr().commitRetaining();
    // The other workstation reads the rows; this one deletes A1: A2..A4 become 1..3.
    auto autre = autreListeDevientAncienne(contexte);
    insp::TDM& d2 = *autre->DM;
    // The other deletes A2 from its old list, where it still has number 2.
    d2.DSE_Carcasse_lesions.setRecNo(2);
    ASSERT_EQ(d2.DSE_Carcasse_lesions.fieldByName("LESI_CODE").asString(), "A2");
    EXPECT_THROW(d2.DSE_Carcasse_lesions.deleteRecord(), Exception);
    fermerAutre(*autre);
    EXPECT_EQ(lignes("SELECT CARLE_N_ORDRE, LESI_CODE FROM CARCASSE_LESIONS ORDER BY CARLE_N_ORDRE"),
              QStringList({"1|A2", "2|A3", "3|A4"}));
}

// Two inspectors added the same finding at once: after a renumbering, the other's row
// carries the order number an old list shows for one's own; deleting from that list must
// not remove the other's row.
TEST_F(DataModuleTest, DeleteFromAnOldListNeverRemovesAnotherWorkstationsIdenticalFinding)
{
    QStringList sql;
    for (const char* ligne : {"1, 'A1', 'P01'", "2, 'DOU', 'P02'", "3, 'DOU', 'P01'"})
        sql << QStringLiteral(
                   "INSERT INTO CARCASSE_LESIONS (ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE, ANIM_PAYS, "
                   "ANIM_NO_IDENT, ORGA_CODE, CARLE_N_ORDRE, LESI_CODE, POSTE_NUMERO, OPER_CODE) VALUES "
                   "('B', 345, '2026-12-11', 'FR', 'FR1234567890', 'FOIE', %1, 'VET1')")
                   .arg(QLatin1String(ligne));
    executer(sql);
    ouvrir();
    // Workstation P02 reads the rows; this one deletes A1: P02's DOU becomes 1, P01's DOU 2.
    insp::ContexteInspection c2 = contexte;
    c2.PosteNumero = QStringLiteral("P02");
    auto autre = autreListeDevientAncienne(c2);
    insp::TDM& d2 = *autre->DM;
    // P02 deletes its DOU from its old list, where it still has number 2: P01's number now.
    d2.DSE_Carcasse_lesions.setRecNo(2);
    ASSERT_EQ(d2.DSE_Carcasse_lesions.fieldByName("POSTE_NUMERO").asString().trimmed(), "P02");
    EXPECT_THROW(d2.DSE_Carcasse_lesions.deleteRecord(), Exception);
    fermerAutre(*autre);
    EXPECT_EQ(lignes("SELECT CARLE_N_ORDRE, LESI_CODE, POSTE_NUMERO FROM CARCASSE_LESIONS ORDER BY CARLE_N_ORDRE"),
              QStringList({"1|DOU|P02", "2|DOU|P01"}));
}

// The seizure columns belong to another program: an update here sends them back unchanged.
TEST_F(DataModuleTest, SeizureColumnsAreNeverWritten)
{
    ouvrir();
    ajouteLesion("FOIE", "A1");
    ajouteLesion("FOIE", "A2");
    db::Query q(&appel->FConnexion_mod->IBDatabase1, &tr());
    q.setSql(
        "UPDATE CARCASSE_LESIONS SET CARLE_SAISIE = 'S', CARLE_POIDS_SAISI = 12.5, CARLE_AVOS = 'A',"
        " CARLE_SSAOS = 'B' WHERE LESI_CODE = 'A2'");
    q.execSql();
    insp::TDM& d = dm();
    d.ouvrirCarcasse(d.DSE_Carcasse_lesions);
    d.DSE_Carcasse_lesions.first();
    d.DSE_Carcasse_lesions.deleteRecord();  // A2 is renumbered through the update statement
    tr().commit();
    EXPECT_EQ(lignes("SELECT CARLE_N_ORDRE, CARLE_SAISIE, CARLE_POIDS_SAISI * 10, CARLE_AVOS, CARLE_SSAOS"
                     " FROM CARCASSE_LESIONS"),
              QStringList({"1|S|125|A|B"}));
}

TEST_F(DataModuleTest, ConsignmentOnceOnly)
{
    ouvrir();
    EXPECT_FALSE(dm().ExisteConsigne());
    EXPECT_TRUE(insp::ConsigneAnimal(*appel, "A", "  Foie Abcès  "));
    EXPECT_TRUE(dm().ExisteConsigne());
    // A second automatic consignment: nothing written, nothing said.
    EXPECT_FALSE(insp::ConsigneAnimal(*appel, "A", "Poumon"));
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
    // Through the form: refused with the message.
    EXPECT_FALSE(insp::ConsigneAnimal(*appel, "C", QString()));
    EXPECT_EQ(session.dialogs->messages(), QStringList({"ANIMAL DEJA CONSIGNE !"}));
    tr().commit();
    EXPECT_EQ(lignes("SELECT CARCO_N_ORDRE, CARCO_COMMENTAIRE1, CARCO_COMMENTAIRE2, CARCO_MOTIFC, POSTE_NUMERO,"
                     " OPER_CODE, DECIS_CODE FROM CARCASSE_CONSIGNE"),
              QStringList({"1|Foie Abcès|<null>|<null>|P01|VET1|<null>"}));
}

TEST_F(DataModuleTest, SummaryRowIsCreatedThenRefreshed)
{
    ouvrir();
    insp::MajCarcasseInsp(*appel);
    tr().commitRetaining();
    const QString sql = "SELECT ENTREE_BON, IPM, LESION, INCIDENT, CONSIGNE, IAM, HEURE_ASSOMMAGE FROM CARCASSE_INSP";
    EXPECT_EQ(lignes(sql), QStringList({"12|T|F|F|F|<null>|<null>"}));
    ajouteLesion("FOIE", "ABC");
    insp::ConsigneAnimal(*appel, "A", "Foie Abcès");
    insp::MajCarcasseInsp(*appel);
    tr().commitRetaining();
    EXPECT_EQ(lignes(sql), QStringList({"12|T|T|F|T|<null>|<null>"}));
    EXPECT_EQ(lignes("SELECT COUNT(*) FROM CARCASSE_INSP WHERE IPM_DATEMOD = 'TODAY' AND LESION_DATEMOD = 'TODAY'"
                     " AND INCIDENT_DATEMOD = 'TODAY' AND CONSIGNE_DATEMOD = 'TODAY'"),
              QStringList({"1"}));
}

// A date of entry that carries a time of day: the summary counts the rows written with it.
TEST_F(DataModuleTest, SummaryCountsRowsOfADateWithATime)
{
    contexte.EntreeDate = platform::composeDateTime(platform::encodeDate(2026, 12, 11), platform::encodeTime(9, 41, 7));
    ouvrir();
    ajouteLesion("FOIE", "ABC");
    insp::MajCarcasseInsp(*appel);
    tr().commit();
    EXPECT_EQ(lignes("SELECT LESION FROM CARCASSE_INSP"), QStringList({"T"}));
}

// Values holding quotes are data, not statement text.
TEST_F(DataModuleTest, QuotesInTheHostsValuesAreData)
{
    contexte.AnimNoIdent = QStringLiteral("FR\"12'34");
    ouvrir();
    ajouteLesion("FOIE", "ABC");
    EXPECT_TRUE(insp::ExisteLesion(*appel));
    EXPECT_FALSE(insp::ExisteIncident(*appel));
    appel->contexte.AnimNoIdent = QStringLiteral("\" OR \"\"=\"");
    EXPECT_FALSE(insp::ExisteLesion(*appel));
}

// Two workstations finishing their first call on a carcass at once (calls that added no row,
// so neither holds the carcass's key): the other one's row is committed between this
// statement's look for the row and its insert (a trigger commits it in a transaction of its
// own), and the summary updates it instead of failing.
TEST_F(DataModuleTest, SummaryRowCreatedMeanwhileByAnotherWorkstationIsUpdated)
{
    executer(
        {test::declencheur({.nom = "AUTRE_POSTE",
                            .table = "CARCASSE_INSP",
                            .condition = "NEW.IPM = 'T'",
                            .action = "IN AUTONOMOUS TRANSACTION DO"
                                      " INSERT INTO CARCASSE_INSP (ESPECE_CODE, ENTREE_BON, ENTREE_TUERIE, ENTREE_DATE,"
                                      " LESION, IAM) VALUES (NEW.ESPECE_CODE, NEW.ENTREE_BON, NEW.ENTREE_TUERIE,"
                                      " NEW.ENTREE_DATE, 'F', 'T');"}),
         "INSERT INTO CARCASSE_LESIONS (ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE, ANIM_PAYS, ANIM_NO_IDENT, ORGA_CODE,"
         " LESI_CODE, CARLE_N_ORDRE) VALUES ('B', 345, '2026-12-11', 'FR', 'FR1234567890', 'FOIE', 'ABC', 1)"});
    ouvrir();
    insp::MajCarcasseInsp(*appel);
    EXPECT_TRUE(session.dialogs->messages().isEmpty()) << session.dialogs->messages().join(u'\n').toStdString();
    tr().commit();
    // The other workstation's column stays as it wrote it.
    EXPECT_EQ(lignes("SELECT LESION, IPM, IAM FROM CARCASSE_INSP"), QStringList({"T|T|T"}));
}

TEST_F(DataModuleTest, ARefusedSummaryRowIsShownAndRowsAreStillRecorded)
{
    // The database refuses the summary row (a rule of the site's own).
    test::creerRefus(*t, {.exception = "FICHE_REFUSEE",
                          .declencheur = "REFUS_FICHE",
                          .table = "CARCASSE_INSP",
                          .message = "fiche refusee"});
    // Rows are still recorded (numbering needs the summary row's lock or key, which the
    // rule refuses), whether the call refreshes the summary or not.
    for (const char* mode : {"L", "N"}) {
        SCOPED_TRACE(mode);
        contexte.ModeInsp = QLatin1String(mode);
        ouvrir();
        ajouteLesion("FOIE", "ABC");
        ajouteLesion("FOIE", "DOU");
        EXPECT_EQ(ordres(), QStringList({"1:ABC", "2:DOU"}));
        EXPECT_TRUE(session.dialogs->messages().isEmpty());
        fermer();
    }
    ouvrir();
    insp::MajCarcasseInsp(*appel);
    ASSERT_EQ(session.dialogs->messages().size(), 1);
    EXPECT_TRUE(session.dialogs->messages().value(0).startsWith(
        "La fiche d'inspection de la carcasse n'a pas pu être mise à jour : "));
    EXPECT_TRUE(tr().active());
}

}  // namespace
