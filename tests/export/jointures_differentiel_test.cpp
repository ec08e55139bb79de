// Leaving joins out never changes an export. Definitions, criteria, host filters, sort lines,
// lot and string mode are generated from a seed; each case runs once with every join of the
// FROM clause and once with the joins the run leaves out, and the two must give the same
// bytes in the file, the same string, the same messages and the same error. The database's
// schema changes on the way: keys of another type of the same family, then a supplier key
// that is text while the slips compare it with a number (two texts for one number, then a
// text that is no number). VAREN_JOINTURES_CAS sets the number of generated cases (300 by
// default), VAREN_JOINTURES_GRAINE the seed.
#include "export/ExpE_Demande.h"
#include "export/ExpE_Edit.h"
#include "export/ExpE_Jointures.h"
#include "export/ExpE_Mod.h"
#include "export/ExpE_Requete.h"
#include "platform/errors.h"
#include "platform/regional/date_time.h"
#include "platform/regional/format_settings.h"
#include "tests/export/export_fixture.h"

#include <QDate>
#include <QFile>

#include <iostream>
#include <random>
#include <sstream>

using namespace varen;
using test::Ligne;

namespace {

using Famille = TypeColonne::Famille;

struct Colonne {
    QString nom;
    Famille famille = Famille::Autre;
};

// A join of the FROM clause: the name statements use (its alias, else its relation).
struct Jointure {
    QString nom, relation;
    bool externe = false;
};

// One export: the definition's lines and the run's request.
struct Cas {
    QString quoi;
    QString code = QStringLiteral("G");  // G: written from lignes before the runs
    std::vector<Ligne> lignes;
    FiltresExport filtres;
    QString deb, fin;
    bool lot = false, entete = false;
    QString noPesee;  // string mode when set
    int bon = 0, tuerie = 0;

    std::string decrire() const
    {
        std::ostringstream o;
        o << quoi.toStdString() << "\n";
        for (const Ligne& l : lignes)
            o << "  line " << l.position << " " << l.table.toStdString() << "." << l.champ.toStdString()
              << " export=" << l.exporte.toStdString() << " tri=" << (l.tri ? *l.tri : 0) << " masque='"
              << l.masque.toStdString() << "' critere='" << l.critere.toStdString() << "' expression='"
              << l.expression.toStdString() << "'\n";
        const FiltresExport& f = filtres;
        for (const QString& filtre : f.lignes())
            o << "  filter " << filtre.toStdString() << "\n";
        o << "  period " << deb.toStdString() << " - " << fin.toStdString() << (lot ? " lot" : "")
          << (entete ? " header" : "");
        if (!noPesee.isEmpty())
            o << " weighing " << bon << "/" << tuerie << "/" << noPesee.toStdString();
        return o.str();
    }
};

// What one run gave.
struct Issue {
    QByteArray fichier;
    QString resultat, erreur;
    QStringList messages;
    int lignes = 0;
    QString requete;  // the statement run, to show when the two differ
};

class JointuresDifferentiel : public test::ExportTest {
protected:
    void SetUp() override
    {
        test::ExportTest::SetUp();
        ouvrir({}, 300);
        fichier = dossier.path() + "/sortie.txt";
        lireSchema();
        db::Query q(&base(), &tr());
        q.setSql("SELECT NO_BON, NO_TUERIE, NO_PESEE FROM PESEE ORDER BY 1, 2, 3");
        for (q.open(); !q.eof(); q.next())
            pesees.push_back({int(q.field(0).asInteger()), int(q.field(1).asInteger()), q.field(2).asString()});
        q.close();
        q.setSql("SELECT MIN(DATEPESEE), MAX(DATEPESEE) FROM PESEE");
        q.open();
        premier = platform::toQDate(q.field(0).asDateTime());
        dernier = platform::toQDate(q.field(1).asDateTime());
        q.close();
        ASSERT_FALSE(pesees.empty());
    }

    // The joins of the FROM clause and the columns of their relations, as the catalogue has
    // them now.
    void lireSchema()
    {
        jointures.clear();
        colonnes.clear();
        for (const QString& l : clauseFrom(true)) {
            Jointure j;
            QString reste;
            if (l.startsWith("FROM "))
                reste = l.mid(5);
            else if (l.startsWith("INNER JOIN "))
                reste = l.mid(11);
            else if (l.startsWith("LEFT OUTER JOIN ")) {
                reste = l.mid(16);
                j.externe = true;
            } else
                continue;
            const QStringList mots = reste.section(" ON ", 0, 0).split(' ', Qt::SkipEmptyParts);
            j.relation = mots[0];
            j.nom = mots.size() > 1 ? mots[1] : mots[0];
            jointures.push_back(j);
        }
        db::Query q(&base(), &tr());
        q.setSql(
            "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF"
            " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE ORDER BY 1, RF.RDB$FIELD_POSITION");
        for (q.open(); !q.eof(); q.next()) {
            const int type = int(q.field(2).asInteger());
            if (type == 261)  // blobs are no concern of the joins
                continue;
            colonnes[q.field(0).asString()].push_back({q.field(1).asString(), TypeColonne::familleDe(type)});
        }
        q.close();
        tousLesNoms.clear();
        for (const Jointure& j : jointures)
            for (const Colonne& c : colonnes.value(j.relation))
                if (!tousLesNoms.contains(c.nom))
                    tousLesNoms << c.nom;
    }

    // Statements run between two calls of the library, on the call's connection once the
    // definition module has let go of its statements.
    void modifierSchema(const QStringList& instructions)
    {
        ed.reset();
        dm.reset();
        for (const QString& i : instructions) {
            exec(i);
            tr().commit();
            tr().start();
        }
        dm = std::make_unique<exportation::TDM>(contexte);
        ed = std::make_unique<TDM_Edition>(*dm);
        lireSchema();
    }

    Issue executer(const Cas& c, bool entieres)
    {
        QFile::remove(fichier);
        const int avant = int(session.dialogs->messages().size());
        Issue r;
        TFExpE_Edit e(*dm);
        e.jointuresEntieres = entieres;
        DemandeExport d;
        d.code = c.code;
        d.fichier = fichier;
        d.filtres = c.filtres;
        d.dateDeb = c.deb;
        d.dateFin = c.fin;
        d.entete = c.entete;
        d.debug = dm->Debug;
        d.modeLot = c.lot;
        d.noBon = c.bon;
        d.noTuerie = c.tuerie;
        d.noPesee = c.noPesee;
        try {
            r.resultat = e.Edition(d);
        } catch (const Exception& x) {
            r.erreur = QString::fromLatin1(x.className()) + " -- " + x.message();
        }
        r.messages = session.dialogs->messages().mid(avant);
        QFile lu(fichier);
        if (lu.open(QIODevice::ReadOnly))
            r.fichier = lu.readAll();
        r.lignes = e.lignesEcrites;
        r.requete = dm->IBQ_ExpReq.sqlText();
        return r;
    }

    // Runs the case both ways; false when they differ (the difference is reported). The
    // run that leaves joins out goes into *reduitLu.
    bool comparer(const Cas& c, Issue* reduitLu = nullptr)
    {
        if (c.code == "G") {
            exec("DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = 'G'");
            int position = 0;
            for (Ligne l : c.lignes) {
                l.nomFic = "G";
                l.position = ++position;
                ajoute(l);
            }
        }
        // The fixed fields' scripts roll back what is not committed.
        tr().commitRetaining();
        const Issue entier = executer(c, true);
        const Issue reduit = executer(c, false);
        if (reduitLu)
            *reduitLu = reduit;
        ++faits;
        if (!entier.erreur.isEmpty() || !entier.messages.isEmpty())
            ++enErreur;
        else if (!entier.fichier.isEmpty() || !entier.resultat.isEmpty())
            ++avecDonnees;
        if (reduit.requete.size() < entier.requete.size())
            ++reduits;
        const bool pareil = entier.fichier == reduit.fichier && entier.resultat == reduit.resultat
                            && entier.erreur == reduit.erreur && entier.messages == reduit.messages
                            && entier.lignes == reduit.lignes;
        EXPECT_TRUE(pareil) << c.decrire() << "\n-- every join: " << entier.lignes << " lines, error '"
                            << entier.erreur.toStdString() << "', messages '"
                            << entier.messages.join(" / ").toStdString() << "'\n-- joins left out: " << reduit.lignes
                            << " lines, error '" << reduit.erreur.toStdString() << "', messages '"
                            << reduit.messages.join(" / ").toStdString() << "'\n-- statement run:\n"
                            << reduit.requete.toStdString();
        return pareil;
    }

    QString date(const QDate& d) const { return d.toString("dd/MM/yyyy"); }
    QString periodeEntiere() const { return date(premier); }
    QString finEntiere() const { return date(dernier) + " 23:59:59"; }

    Cas casFixe(const QString& quoi, std::vector<Ligne> lignes, FiltresExport filtres = {})
    {
        Cas c;
        c.quoi = quoi;
        c.lignes = std::move(lignes);
        c.filtres = filtres;
        c.deb = periodeEntiere();
        c.fin = finEntiere();
        return c;
    }

    platform::ScopedFormatSettings fr{platform::FormatSettings::french()};
    QString fichier;
    struct Pesee {
        int bon, tuerie;
        QString pesee;
    };
    std::vector<Pesee> pesees;
    QDate premier, dernier;
    std::vector<Jointure> jointures;
    QHash<QString, std::vector<Colonne>> colonnes;
    QStringList tousLesNoms;  // every column name of the joined relations, once
    int faits = 0, enErreur = 0, avecDonnees = 0, reduits = 0;
};

// The definitions the demonstration installs, as it exports them (header on, the whole
// period), and with a host filter naming a column without its table.
TEST_F(JointuresDifferentiel, TheDemonstrationDefinitions)
{
    ed->CreeTable("DETAIL");
    ASSERT_TRUE(ed->ImportP(VAREN_DEMO_DIR "/DEMO_EXPORT.sql"));
    ASSERT_TRUE(ed->ImportP(VAREN_DEMO_DIR "/DEMO_EXPORT_LOT.sql"));
    tr().commitRetaining();
    for (const char* code : {"DETAIL", "DEMO_EXPORT", "DEMO_EXPORT_LOT"}) {
        Cas c = casFixe(code, {});
        c.code = code;
        c.lot = c.code.endsWith("_LOT");
        c.entete = true;
        Issue r;
        comparer(c, &r);
        EXPECT_TRUE(r.erreur.isEmpty() && r.lignes > 1) << code << ": " << r.erreur.toStdString();
        if (!c.lot) {
            EXPECT_FALSE(r.requete.contains("LEFT OUTER JOIN EXP_SPECIF")) << code << ": no join left out";
        }
        c.filtres.PFour = "> 0 AND CODE_OF IS NOT NULL";
        comparer(c);
    }
}

// The schema changes the generated cases run on, in turn.
const QStringList kMemeFamille = {
    // A key of another text type and one of another number type: still one row each.
    "CREATE TABLE CAMIONS_V (CODECAMION CHAR(12) NOT NULL, IMMATRICULATION VARCHAR(15), LIBELLE VARCHAR(30))",
    "INSERT INTO CAMIONS_V SELECT CODECAMION, IMMATRICULATION, LIBELLE FROM CAMIONS",
    "DROP TABLE CAMIONS",
    "CREATE TABLE CAMIONS (CODECAMION CHAR(12) NOT NULL, IMMATRICULATION VARCHAR(15), LIBELLE VARCHAR(30),"
    " CONSTRAINT PK_CAMIONS PRIMARY KEY (CODECAMION))",
    "INSERT INTO CAMIONS SELECT * FROM CAMIONS_V",
    "DROP TABLE CAMIONS_V",
    "CREATE TABLE BON_ABAT_V (NO_BON DOUBLE PRECISION NOT NULL, NOM VARCHAR(30), ADR1 VARCHAR(30), ADR2 VARCHAR(30),"
    " CPOST VARCHAR(5), VILLE VARCHAR(30))",
    "INSERT INTO BON_ABAT_V SELECT * FROM BON_ABAT",
    "DROP TABLE BON_ABAT",
    "CREATE TABLE BON_ABAT (NO_BON DOUBLE PRECISION NOT NULL, NOM VARCHAR(30), ADR1 VARCHAR(30), ADR2 VARCHAR(30),"
    " CPOST VARCHAR(5), VILLE VARCHAR(30), CONSTRAINT PK_BON_ABAT PRIMARY KEY (NO_BON))",
    "INSERT INTO BON_ABAT SELECT * FROM BON_ABAT_V",
    "DROP TABLE BON_ABAT_V",
};
// The supplier's key as text, compared by the slips with their number: '101' and '0101'
// both match supplier 101.
const QStringList kFournisseurTexte = {
    "CREATE TABLE FOURNI_V (CODE VARCHAR(11) NOT NULL, NOM VARCHAR(30), CATEG VARCHAR(5), ADR1 VARCHAR(30),"
    " CPOST VARCHAR(5), VILLE VARCHAR(30), ACTIF VARCHAR(1))",
    "INSERT INTO FOURNI_V SELECT CODE, NOM, CATEG, ADR1, CPOST, VILLE, ACTIF FROM FOURNI",
    "DROP TABLE FOURNI",
    "CREATE TABLE FOURNI (CODE VARCHAR(11) NOT NULL, NOM VARCHAR(30), CATEG VARCHAR(5), ADR1 VARCHAR(30),"
    " CPOST VARCHAR(5), VILLE VARCHAR(30), ACTIF VARCHAR(1), CONSTRAINT PK_FOURNI PRIMARY KEY (CODE))",
    "INSERT INTO FOURNI SELECT * FROM FOURNI_V",
    "INSERT INTO FOURNI SELECT '0' || CODE, 'Bis', CATEG, ADR1, CPOST, VILLE, ACTIF FROM FOURNI_V"
    " WHERE MOD(CAST(CODE AS INTEGER), 2) = 1",
    "DROP TABLE FOURNI_V",
};
const QStringList kFournisseurNonNumerique = {"INSERT INTO FOURNI (CODE, NOM) VALUES ('X12', 'Sans numero')"};

// The faults found from outside, each a case of its own: a column named without its table
// (in a criterion, in a host filter), a name several joined relations share, a text key
// compared with a number.
TEST_F(JointuresDifferentiel, TheCasesFoundFromOutside)
{
    const std::vector<Ligne> colonnesDef = {{.table = "PESEE", .champ = "NO_BON"},
                                            {.table = "PESEE", .champ = "NO_PESEE"},
                                            {.table = "ARTICLES", .champ = "LIBELLE"}};
    auto avec = [&](std::vector<Ligne> plus) {
        std::vector<Ligne> l = colonnesDef;
        l.insert(l.end(), plus.begin(), plus.end());
        return l;
    };
    const Cas immatriculation = casFixe(
        "a criterion naming a column without its table",
        avec({{.table = "PESEE", .champ = "NO_BON", .exporte = "N", .critere = "> 0 AND IMMATRICULATION LIKE 'F%'"}}));
    FiltresExport codeOf;
    codeOf.PUsag = "> 0 AND CODE_OF IS NOT NULL";
    const Cas filtre = casFixe("a host filter naming a column without its table", colonnesDef, codeOf);
    const Cas ambigu =
        casFixe("a name several joined relations share",
                avec({{.table = "PESEE", .champ = "NO_BON", .exporte = "N", .critere = "> 0 AND NOM LIKE 'E%'"}}));
    Issue a, b, n;
    comparer(immatriculation, &a);
    comparer(filtre, &b);
    comparer(ambigu, &n);
    // The first two keep rows; the engine takes NOM for one of the tables that have it,
    // and which one depends on every join: the statement stays whole.
    EXPECT_TRUE(a.erreur.isEmpty() && a.lignes > 0) << a.erreur.toStdString();
    EXPECT_TRUE(b.erreur.isEmpty() && b.lignes > 0) << b.erreur.toStdString();
    EXPECT_TRUE(n.erreur.isEmpty());
    EXPECT_TRUE(n.requete.contains("LEFT OUTER JOIN EXP_SPECIF")) << n.requete.toStdString();

    // The supplier's key is text: the slips of odd suppliers find two rows, so their
    // weighings come twice.
    modifierSchema(kFournisseurTexte);
    const Cas doubles = casFixe("a text key compared with a number", colonnesDef);
    Issue d;
    comparer(doubles, &d);
    db::Query q(&base(), &tr());
    q.setSql("SELECT COUNT(*) FROM PESEE");
    q.open();
    EXPECT_GT(d.lignes, int(q.field(0).asInteger()));
    q.close();
    // and one key that is no number: the whole statement fails, and so does the run.
    modifierSchema(kFournisseurNonNumerique);
    comparer(doubles, &d);
    EXPECT_TRUE(d.erreur.contains("X12")) << d.erreur.toStdString();
}

// Draws definitions and runs from a seed.
class Generateur {
public:
    Generateur(quint32 graine, const std::vector<Jointure>& jointures,
               const QHash<QString, std::vector<Colonne>>& colonnes, const QStringList& noms)
        : alea_(graine), jointures_(jointures), colonnes_(colonnes), noms_(noms)
    {
        for (const QString& n : noms) {
            int joints = 0;
            for (const Jointure& j : jointures)
                for (const Colonne& c : colonnes.value(j.relation))
                    joints += c.nom == n ? 1 : 0;
            if (joints == 1)
                uniques_ << n;
        }
    }

    int entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(alea_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(alea_); }
    template <typename T>
    const T& un(const std::vector<T>& v)
    {
        return v[size_t(entre(0, int(v.size()) - 1))];
    }
    QString un(const QStringList& v) { return v[entre(0, int(v.size()) - 1)]; }

    // A join and one of its relation's columns; the LEFT joins more often, as they are
    // what may go.
    std::pair<Jointure, Colonne> colonne()
    {
        for (;;) {
            const Jointure& j = un(jointures_);
            if (!j.externe && chance(0.5))
                continue;
            const auto it = colonnes_.constFind(j.relation);
            if (it == colonnes_.constEnd() || it->empty())
                continue;
            return {j, un(*it)};
        }
    }

    // A condition on a value of the family, without its column.
    QString base(Famille f)
    {
        switch (f) {
            case Famille::Nombre:
                return un(QStringList{"> 0", ">= 1", "<> 0", "IS NOT NULL", "IS NULL", "BETWEEN 0 AND 100000"});
            case Famille::Texte:
                return un(QStringList{"IS NOT NULL", "<> ''", "LIKE '%'", "STARTING WITH 'B'", ">= 'C'", "IS NULL",
                                      "NOT LIKE 'Z%'"});
            case Famille::Date:
                return un(QStringList{"IS NOT NULL", ">= '2000-01-01'", "IS NULL"});
            default:
                return un(QStringList{"IS NOT NULL", "IS NULL"});
        }
    }
    // A name without its table: mostly one that a single join has, else any (often one
    // several joins have).
    QString nu() { return chance(0.7) && !uniques_.isEmpty() ? un(uniques_) : un(noms_); }
    QString qualifie()
    {
        const auto [j, c] = colonne();
        return j.nom + '.' + c.nom;
    }
    // What a criterion or filter may add after its condition.
    QString suite()
    {
        switch (entre(0, 11)) {
            case 0:
            case 1:
                return " AND " + nu() + " IS NOT NULL";
            case 2:
                return " OR " + nu() + " IS NULL";
            case 3:
                return " AND " + qualifie() + " IS NOT NULL";
            case 4:
                return " AND " + qualifie() + " IS NULL";
            case 5: {
                const QString n = nu();
                return " AND (" + n + " = " + n + " OR " + n + " IS NULL)";
            }
            case 6:
                return " AND EXISTS (SELECT 1 FROM RDB$DATABASE)";
            case 7:
                return " AND (CASE WHEN " + nu() + " IS NULL THEN 0 ELSE 1 END) >= 0";
            case 8:
                return " AND '" + nu() + "' <> ''";
            case 9:
                return " AND UPPER(" + qualifie() + ") IS NOT NULL";
            case 10:
                return chance(0.3) ? " AND PAS_DE_COLONNE IS NULL"
                                   : " AND COALESCE(" + nu() + ", " + nu() + ") IS NULL";
            default:
                return QString();
        }
    }
    QString critere(Famille f) { return base(f) + (chance(0.35) ? suite() : QString()); }

    Ligne ligne(bool exportee)
    {
        Ligne l;
        l.exporte = exportee ? "O" : "N";
        const int genre = entre(0, 99);
        const auto [j, c] = colonne();
        l.table = j.nom;
        l.champ = c.nom;
        if (exportee && genre < 4) {
            l.table = "PESEE";
            l.champ = "CHAMP_VIDE";
        } else if (exportee && genre < 8) {
            l.table = "PESEE";
            l.champ = "CHAMP_FIXE";
            l.expression = chance(0.5) ? "Resultat := 'abc';" : "Resultat := '" + nu() + "';";
        } else if (exportee && genre < 12 && c.famille == Famille::Texte) {
            l.masque = "partie";
            l.debut = 1;
            l.longueur = 3;
        }
        if (l.champ != "CHAMP_VIDE" && l.champ != "CHAMP_FIXE") {
            if (chance(exportee ? 0.2 : 0.8))
                l.critere = critere(c.famille);
            if (chance(exportee ? 0.08 : 0.25))
                l.tri = entre(1, 3);
        }
        return l;
    }

    FiltresExport filtres()
    {
        FiltresExport f;
        const std::pair<QString*, Famille> cles[] = {{&f.PUsag, Famille::Nombre}, {&f.PFour, Famille::Nombre},
                                                     {&f.PElev, Famille::Texte},  {&f.PArt, Famille::Texte},
                                                     {&f.PFam, Famille::Texte},   {&f.PEsp, Famille::Texte},
                                                     {&f.pLot, Famille::Nombre},  {&f.pIdf, Famille::Texte}};
        for (const auto& [valeur, famille] : cles) {
            if (!chance(0.1))
                continue;
            if (chance(0.1))
                *valeur =
                    famille == Famille::Nombre ? "IN (SELECT X.CODE FROM USAGERS X)" : "IN (SELECT X.CODE FROM PAYS X)";
            else
                *valeur = critere(famille);
        }
        return f;
    }

private:
    std::mt19937 alea_;
    const std::vector<Jointure>& jointures_;
    const QHash<QString, std::vector<Colonne>>& colonnes_;
    QStringList noms_, uniques_;
};

// The generated cases, on the demonstration schema and then on the modified ones.
TEST_F(JointuresDifferentiel, GeneratedCasesGiveTheSameFiles)
{
    const int nombre =
        qEnvironmentVariableIsSet("VAREN_JOINTURES_CAS") ? qEnvironmentVariableIntValue("VAREN_JOINTURES_CAS") : 300;
    const quint32 graine = qEnvironmentVariableIsSet("VAREN_JOINTURES_GRAINE")
                               ? quint32(qEnvironmentVariableIntValue("VAREN_JOINTURES_GRAINE"))
                               : 27;
    const struct {
        double part;  // of the cases
        const QStringList* schema;
    } etapes[] = {{0.45, nullptr}, {0.2, &kMemeFamille}, {0.2, &kFournisseurTexte}, {0.15, &kFournisseurNonNumerique}};
    int echecs = 0, numero = 0;
    for (const auto& etape : etapes) {
        if (etape.schema)
            modifierSchema(*etape.schema);
        Generateur g(graine + quint32(numero), jointures, colonnes, tousLesNoms);
        const int n = std::max(1, int(nombre * etape.part + 0.5));
        for (int k = 0; k < n && echecs < 5; ++k, ++numero) {
            Cas c;
            c.quoi = QString("case %1 of seed %2").arg(numero).arg(graine);
            for (int i = g.entre(1, 5); i > 0; --i)
                c.lignes.push_back(g.ligne(true));
            for (int i = g.entre(0, 2); i > 0; --i)
                c.lignes.push_back(g.ligne(false));
            c.filtres = g.filtres();
            if (g.chance(0.12)) {
                const Pesee& p = g.un(pesees);
                c.noPesee = p.pesee;
                c.bon = p.bon;
                c.tuerie = p.tuerie;
                c.deb = periodeEntiere();
                c.fin = finEntiere();
            } else {
                c.lot = g.chance(0.2);
                const int jours = int(premier.daysTo(dernier));
                const int d = g.chance(0.6) ? 0 : g.entre(0, jours);
                c.deb = date(premier.addDays(d));
                c.fin = date(premier.addDays(g.entre(d, jours))) + " 23:59:59";
            }
            c.entete = g.chance(0.2);
            if (!comparer(c))
                ++echecs;
        }
    }
    // The cases must reach what they test: joins left out, rows written, errors.
    std::cout << faits << " cases: " << reduits << " with joins left out, " << avecDonnees << " with data, " << enErreur
              << " refused\n";
    EXPECT_GT(reduits, faits / 3);
    EXPECT_GT(avecDonnees, faits / 4);
    EXPECT_GT(enErreur, 0);
}

}  // namespace
