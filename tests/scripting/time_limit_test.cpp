// The time limit of an evaluation covers what the expression waits for and what it asks
// of the database, not only its own loops: a pause is cut short, a statement is cancelled,
// the expression fails as any failing one, and the connection serves the next value.
#include "host_support.h"

#include <QElapsedTimer>

using namespace varen;
using namespace varen::test;

namespace {

struct Limitee {
    QString valeur, erreur, moteur;
    qint64 ms;
};

Limitee evaluerAvecLimite(const QString& programme, int limiteMs)
{
    QElapsedTimer montre;
    montre.start();
    QString erreur, moteur;
    const QString valeur = traitementDws("init", 0, 0, {}, programme, erreur, &moteur, limiteMs);
    return {valeur, erreur, moteur, montre.elapsed()};
}

class TimeLimit : public ScriptTest {};

TEST_F(TimeLimit, APauseLongerThanTheLimitIsCutShortAndFails)
{
    const Limitee l =
        evaluerAvecLimite(QStringLiteral("Resultat := 'avant';\npause(3000);\nResultat := 'apres';"), 500);
    EXPECT_EQ(l.erreur, "Erreur Script : Erreur Execution Script ");
    EXPECT_EQ(l.valeur, "init");  // the initial value stays, as for any failing expression
    EXPECT_EQ(l.moteur, "Runtime Error: Time limit exceeded [line: 2, column: 1]\r\n");
    EXPECT_GE(l.ms, 450);
    EXPECT_LT(l.ms, 2000);
    // A pause within the limit runs to its end; without a limit, as long as it is.
    const Limitee courte = evaluerAvecLimite(QStringLiteral("pause(100); Resultat := 'fini';"), 2000);
    EXPECT_EQ(courte.erreur, "");
    EXPECT_EQ(courte.valeur, "fini");
    EXPECT_GE(courte.ms, 100);
    const Limitee libre = evaluerAvecLimite(QStringLiteral("pause(600); Resultat := 'fini';"), 0);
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
        const Limitee l = evaluerAvecLimite(programme, 500);
        EXPECT_EQ(l.erreur, "Erreur Script : Erreur Execution Script ");
        EXPECT_EQ(l.valeur, "init");
        EXPECT_TRUE(l.moteur.startsWith("Runtime Error: Time limit exceeded")) << l.moteur.toStdString();
        EXPECT_LT(l.ms, 5000);
        // The next value runs on the same connection, with or without a limit.
        for (const int limite : {0, 500}) {
            const Limitee suivante =
                evaluerAvecLimite(QStringLiteral("var q := TQuery.Create('SELECT COUNT(*) AS N FROM PESEE'); q.First;"
                                                 " Resultat := q.getStringByName('N');"),
                                  limite);
            EXPECT_EQ(suivante.erreur, "") << suivante.moteur.toStdString();
            EXPECT_EQ(suivante.valeur, "1");
        }
    }
    EXPECT_TRUE(connexionCourante()->IBDatabase1.connected());
    EXPECT_TRUE(connexionCourante()->IBTransaction1.active());
    EXPECT_EQ(lire("SELECT COUNT(*) FROM PESEE"), "1");
}

}  // namespace
