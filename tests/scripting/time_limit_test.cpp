// The time limit of an evaluation covers what the expression waits for and what it asks
// of the database, not only its own loops: a pause is cut short, a statement is cancelled,
// the expression fails as any failing one, and the connection serves the next value.
#include "host_support.h"

#include "app/eval_command.h"
#include "infrastructure/Gest_UGestionParam.h"
#include "platform/ini_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace varen;
using namespace varen::test;

namespace {

struct Limitee {
    QString valeur, erreur, moteur;
    qint64 ms;
};

Limitee evaluerAvecLimite(Appel& appel, const QString& programme, int limiteMs)
{
    QElapsedTimer montre;
    montre.start();
    QString erreur, moteur;
    const QString valeur = traitementDws(appel, "init", 0, 0, {}, programme, erreur, &moteur, limiteMs);
    return {valeur, erreur, moteur, montre.elapsed()};
}

class TimeLimit : public ScriptTest {};

TEST_F(TimeLimit, APauseLongerThanTheLimitIsCutShortAndFails)
{
    const Limitee l =
        evaluerAvecLimite(appel, QStringLiteral("Resultat := 'avant';\npause(3000);\nResultat := 'apres';"), 500);
    EXPECT_EQ(l.erreur, "Erreur Script : Erreur Execution Script ");
    EXPECT_EQ(l.valeur, "init");  // the initial value stays, as for any failing expression
    EXPECT_EQ(l.moteur, "Runtime Error: Time limit exceeded [line: 2, column: 1]\r\n");
    EXPECT_GE(l.ms, 450);
    EXPECT_LT(l.ms, 2000);
    // A pause within the limit runs to its end; without a limit, as long as it is.
    const Limitee courte = evaluerAvecLimite(appel, QStringLiteral("pause(100); Resultat := 'fini';"), 2000);
    EXPECT_EQ(courte.erreur, "");
    EXPECT_EQ(courte.valeur, "fini");
    EXPECT_GE(courte.ms, 100);
    const Limitee libre = evaluerAvecLimite(appel, QStringLiteral("pause(600); Resultat := 'fini';"), 0);
    EXPECT_EQ(libre.valeur, "fini");
    EXPECT_GE(libre.ms, 600);
}

// A statement far longer than the limit (a cross join of the catalogue with itself) is
// cancelled; catching the cancellation does not save the evaluation; the connection and
// its transaction serve the next evaluation at once.
class TimeLimitDatabase : public ScriptDatabaseTest {};

TEST_F(TimeLimitDatabase, AStatementPastTheLimitIsCancelledAndTheConnectionStaysUsable)
{
    executer({"INSERT INTO PESEE (NO_BON, NO_TUERIE, NO_PESEE, ORDRE) VALUES (7, 1, 'P1', 1)"});
    const QString longue =
        QStringLiteral("SELECT COUNT(*) AS N FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D");
    const QString programmes[] = {
        "var q := TQuery.Create('" + longue + "'); q.First; Resultat := q.getStringByName('N');",
        // The script catches the failed statement and goes on: over its time all the same.
        "var q := TQuery.Create('" + longue + "'); try q.First; except Resultat := 'rattrape'; end;",
        "var q := TQuery.Create('" + longue + "'); q.First; Resultat := q.getStringByName('N');",
    };
    for (const QString& programme : programmes) {
        SCOPED_TRACE(programme.toStdString());
        const Limitee l = evaluerAvecLimite(appel, programme, 500);
        EXPECT_EQ(l.erreur, "Erreur Script : Erreur Execution Script ");
        EXPECT_EQ(l.valeur, "init");
        EXPECT_TRUE(l.moteur.startsWith("Runtime Error: Time limit exceeded")) << l.moteur.toStdString();
        EXPECT_LT(l.ms, 5000);
        // The next value runs on the same connection, with or without a limit.
        for (const int limite : {0, 500}) {
            const Limitee suivante =
                evaluerAvecLimite(appel,
                                  QStringLiteral("var q := TQuery.Create('SELECT COUNT(*) AS N FROM PESEE'); q.First;"
                                                 " Resultat := q.getStringByName('N');"),
                                  limite);
            EXPECT_EQ(suivante.erreur, "") << suivante.moteur.toStdString();
            EXPECT_EQ(suivante.valeur, "1");
        }
    }
    EXPECT_TRUE(appel.FConnexion_mod->IBDatabase1.connected());
    EXPECT_TRUE(appel.FConnexion_mod->IBTransaction1.active());
    EXPECT_EQ(lire("SELECT COUNT(*) FROM PESEE"), "1");
}

// varen eval takes the site's DUREE_MAX_EXPRESSION as every evaluation does: from the
// files without a registered database, from the database's settings with one.
TEST_F(TimeLimit, EvalHonoursTheSitesSetting)
{
    QDir().mkpath(platform::iniFolder());
    QFile ini(platform::iniFolder() + "/VAREN.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[VAREN]\r\nDUREE_MAX_EXPRESSION=300\r\n");
    ini.close();
    QString out, err;
    QTextStream o(&out), e(&err);
    QElapsedTimer montre;
    montre.start();
    EXPECT_EQ(runEvalCommand({"--init", "x", "-e", "pause(5000); Resultat := 'fini';"}, o, e), 1);
    o.flush();
    e.flush();
    EXPECT_LT(montre.elapsed(), 3000);
    EXPECT_EQ(out, "x\n");
    EXPECT_EQ(err,
              "Erreur Script : Erreur Execution Script \nRuntime Error: Time limit exceeded [line: 1, column: 1]\n");
    EXPECT_TRUE(session.dialogs->shown().empty());
}

class EvalTimeLimitDatabase : public ScriptDatabaseTest {};

TEST_F(EvalTimeLimitDatabase, EvalReadsTheSettingFromTheDatabaseInDatabaseMode)
{
    executer(
        {"UPDATE OR INSERT INTO LICENCE (LICECODE, LICELIBE, LICEENRG) VALUES (1, 'MODE_GESTION_INI', 'S')"
         " MATCHING (LICECODE)"});
    {
        TGestionParam p(QStringLiteral("Varen.ini"), QStringLiteral("INI_CONFIG"), appel.FConnexion_mod.get());
        ASSERT_NE(p.getMode(), "N");
        p.WriteString(QStringLiteral("VAREN"), QStringLiteral("DUREE_MAX_EXPRESSION"), QStringLiteral("300"));
    }
    appel.libererConnexion();  // the command opens its own, as a library call does
    QString out, err;
    QTextStream o(&out), e(&err);
    QElapsedTimer montre;
    montre.start();
    EXPECT_EQ(runEvalCommand({"-e", "pause(5000); Resultat := 'fini';"}, o, e), 1);
    e.flush();
    EXPECT_LT(montre.elapsed(), 3000);
    EXPECT_TRUE(err.contains("Time limit exceeded")) << err.toStdString();
    EXPECT_EQ(appel.FConnexion_mod.get(), nullptr);
    EXPECT_TRUE(session.dialogs->shown().empty());
}

}  // namespace
