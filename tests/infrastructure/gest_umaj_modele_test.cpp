// The parameter model updater on real databases: which steps each workstation/user pair
// receives, what the table holds afterwards, user values, failures, the section labels, and
// the lock between two processes.
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gest_CatalogueModele.h"
#include "infrastructure/Gest_GestionIniBdd.h"
#include "infrastructure/Gest_UMajModele.h"
#include "infrastructure/Gest_Wait.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "tests/support/sql.h"
#include "tests/support/temp_database.h"
#include "tests/support/user_config.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <tuple>

using namespace varen;

namespace {

const QString kDebut = QStringLiteral("afficher:Initialisation configuration. Attente MAJ modele...");
const QString kPatienter = QStringLiteral("afficher:Initialisation configuration. Veuillez patienter...");

// Builds the DDL for one parameter table whose primary key is POSTE, SESSION, FICHIER, SECTION and
// CHAMP. enPlus is pasted verbatim just before the constraint, so it must end with ", ", as the
// FLAG_MODIF column does. The constraint name comes from the table name, so INI_CONFIG and
// INI_CONFIG_TMP get distinct keys.
QString creationTable(const QString& nom, const QString& enPlus = {})
{
    return QStringLiteral(
               "CREATE TABLE %1 (POSTE VARCHAR(50) NOT NULL, POSTE_LIB VARCHAR(50), SESSION VARCHAR(50) NOT NULL, "
               "SESSION_LIB VARCHAR(50), FICHIER VARCHAR(50) NOT NULL, SECTION VARCHAR(50) NOT NULL, "
               "SECTION_LIB VARCHAR(50), SECTION_NIVEAU INTEGER, SECTION_RUBRIQUE VARCHAR(50), "
               "CHAMP VARCHAR(50) NOT NULL, CHAMP_ACTIF CHAR(1), CHAMP_VALEUR VARCHAR(200), CHAMP_NIVEAU INTEGER, "
               "CHAMP_VALEURPOSSIBLE VARCHAR(200), CHAMP_VALEURDEF VARCHAR(200), CHAMP_AIDE VARCHAR(200), %2"
               "CONSTRAINT PK_%1 PRIMARY KEY (POSTE, SESSION, FICHIER, SECTION, CHAMP))")
        .arg(nom, enPlus);
}

void creerTables(test::TempDatabase& t)
{
    // Creates the live table and the working copy in one exec. Only the working copy gets the
    // extra FLAG_MODIF column.
    t.exec(creationTable("INI_CONFIG") + ";" + creationTable("INI_CONFIG_TMP", "FLAG_MODIF VARCHAR(1), ") + ";");
}

// Writes the database name, user and password under the registry key, and every test here calls it
// before connecter(). If the key cannot be opened, the ASSERT only returns from this void helper:
// the failure is recorded, but the caller goes on running.
void enregistrerBase(const QString& nom, const QString& motDePasse)
{
    platform::RegistryKey key;
    ASSERT_TRUE(key.openKey(kCleRegistreVaren, true));
    key.writeString("nom_base", nom);
    key.writeString("nom_user", "SYSDBA");
    key.writeString("mot_passe", motDePasse);
}

// Returns the text after the first "PASSWORD=" entry in the temporary database's connection
// parameters, or an empty string if there is none. mid(9) skips the nine characters of the prefix,
// so "PASSWORD=masterkey" gives "masterkey".
QString motDePasse(const test::TempDatabase& t)
{
    for (const QString& p : t.params()) {
        if (p.startsWith("PASSWORD="))
            return p.mid(9);
    }
    return {};
}

// Committed rows, as another transaction sees them: "POSTE|SESSION|FICHIER|SECTION|CHAMP" ->
// "SECTION_LIB|SECTION_NIVEAU|SECTION_RUBRIQUE|CHAMP_ACTIF|CHAMP_VALEUR|CHAMP_NIVEAU|
// CHAMP_VALEURPOSSIBLE|CHAMP_VALEURDEF|CHAMP_AIDE" (null as empty).
using Contenu = std::map<QString, QString>;

// Reads the table in its own short transaction, so it sees only rows other connections have
// committed, never the library's pending writes. Without poste, every row is read. With poste,
// only that workstation/session pair is read. Values are trimmed and nulls become empty. For
// example, a row P/U/VAREN/INIPESEE/ARRONDI with value 1 comes out as key
// "P|U|VAREN|INIPESEE|ARRONDI" and rest "|2||O|1|2|||".
Contenu contenu(db::Database& d, const QString& table = "INI_CONFIG", const QString& poste = {},
                const QString& session = {})
{
    db::Transaction tr(&d);
    // read_committed with rec_version reads the latest committed version of each row. nowait turns
    // a lock conflict into an immediate error instead of a wait.
    tr.params() << "read_committed"
                << "rec_version"
                << "nowait";
    db::Query q(&d, &tr);
    q.sql() << "SELECT POSTE, SESSION, FICHIER, SECTION, CHAMP, SECTION_LIB, SECTION_NIVEAU, SECTION_RUBRIQUE, "
               "CHAMP_ACTIF, CHAMP_VALEUR, CHAMP_NIVEAU, CHAMP_VALEURPOSSIBLE, CHAMP_VALEURDEF, CHAMP_AIDE FROM "
                   + table;
    // The filter and its two bindings are both conditioned on poste. The session argument is used
    // only when a workstation is given.
    if (!poste.isEmpty())
        q.sql() << "WHERE POSTE = :P AND SESSION = :S";
    if (!poste.isEmpty()) {
        q.paramByName("P").setAsString(poste);
        q.paramByName("S").setAsString(session);
    }
    Contenu c;
    for (q.open(); !q.eof(); q.next()) {
        QStringList cle, reste;
        for (int i = 0; i < q.fieldCount(); ++i)
            (i < 5 ? cle : reste) << (q.field(i).isNull() ? QString() : q.field(i).asString().trimmed());
        c[cle.join('|')] = reste.join('|');
    }
    q.close();
    // Ends the read transaction, so no snapshot stays open between calls.
    tr.commit();
    return c;
}

// The first differences between two table contents, readable in a failure message.
std::string differences(const Contenu& attendu, const Contenu& lu)
{
    // Entries are listed as missing or differing in the expected map's key order, then as
    // unexpected in the read map's order. The count is checked after each entry, so at most ten
    // entries are printed before "...".
    std::string r;
    int n = 0;
    for (const auto& [cle, valeur] : attendu) {
        auto it = lu.find(cle);
        if (it == lu.end())
            r += "missing " + cle.toStdString() + " = " + valeur.toStdString() + "\n", ++n;
        else if (it->second != valeur)
            r += "differs " + cle.toStdString() + "\n  expected " + valeur.toStdString() + "\n  found    "
                 + it->second.toStdString() + "\n",
                ++n;
        if (n >= 10)
            return r + "...";
    }
    for (const auto& [cle, valeur] : lu) {
        if (!attendu.count(cle))
            r += "unexpected " + cle.toStdString() + " = " + valeur.toStdString() + "\n", ++n;
        if (n >= 10)
            return r + "...";
    }
    return r;
}

// What the catalogue says a pair holds once updated, worked out from the catalogue alone.
struct Ligne {
    // Defaults for a key that the catalogue creates without saying otherwise: active "O", and
    // section and field levels of 2.
    QString lib, rubrique, actif = "O", valeur, possibles, defaut, aide;
    int niveauSection = 2, niveauChamp = 2;
};
using Modele = std::map<std::tuple<QString, QString, QString>, Ligne>;

// Gives the section level of the first key in the same file and section, in map order, or 2 if the
// section has no key yet. New keys use it to join their section at the level it already has.
int niveauSection(const Modele& m, const QString& fichier, const QString& section)
{
    for (const auto& [cle, l] : m) {
        if (std::get<0>(cle) == fichier && std::get<1>(cle) == section)
            return l.niveauSection;
    }
    return 2;
}

// rectifierSection as seen from the outside: a section whose complete keys (label and heading)
// agree gives their attributes to its incomplete keys.
void rectifier(Modele& m)
{
    using Section = std::pair<QString, QString>;
    // Per section, the distinct (label, level, heading) triples of its complete keys. Being a set,
    // two keys with ("Lib", 2, "RUB") count as one outcome.
    std::map<Section, std::set<std::tuple<QString, int, QString>>> completes;
    std::map<Section, bool> incompletes;
    for (const auto& [cle, l] : m) {
        const Section s{std::get<0>(cle), std::get<1>(cle)};
        // A key is complete only if it has both a label and a heading. A label without a heading
        // counts as incomplete.
        if (!l.lib.isEmpty() && !l.rubrique.isEmpty())
            completes[s].insert({l.lib, l.niveauSection, l.rubrique});
        else
            incompletes[s] = true;
    }
    for (auto& [cle, l] : m) {
        const Section s{std::get<0>(cle), std::get<1>(cle)};
        // Sections with no incomplete key, or with no complete key to copy from, are left as they
        // are. operator[] adds default entries here, which read as false or empty.
        if (!incompletes[s] || completes[s].empty())
            continue;
        // Several distinct complete triples in one section give this model no single answer. It
        // records a test failure and leaves the section unchanged.
        if (completes[s].size() > 1) {
            ADD_FAILURE() << "no single outcome for section " << s.second.toStdString();
            continue;
        }
        // The one triple is copied onto every key of the section. Complete keys already hold it,
        // so only incomplete keys change.
        std::tie(l.lib, l.niveauSection, l.rubrique) = *completes[s].begin();
    }
}

// Replays, on a copy of m, every catalogue step numbered above version, in catalogue order. If the
// pair is behind the current model, it then writes the version row and sets the section attributes
// right the way rectifier does. Steps at or below the version are skipped, so from version 16,
// step 16 is left out and every later step is applied.
Modele modeleAttendu(Modele m, int version)
{
    using G = OperationModele::Genre;
    for (const EtapeModele& e : catalogueModele()) {
        if (version >= e.numero)
            continue;
        for (const OperationModele& op : e.operations) {
            const auto cle = std::make_tuple(op.fichier, op.section, op.champ);
            switch (op.genre) {
                // A definition creates the key only if it is absent, with the catalogue's value
                // and levels. A section level of -1 means the key takes the level its section
                // already has. The descriptive columns are then overwritten whether or not the key
                // existed, while an existing value, active flag and levels are kept. This is why a
                // user's own value survives a rerun.
                case G::Definition: {
                    auto it = m.find(cle);
                    if (it == m.end()) {
                        Ligne l;
                        l.valeur = op.valeur;
                        l.niveauChamp = op.champNiveau;
                        l.niveauSection =
                            op.sectionNiveau == -1 ? niveauSection(m, op.fichier, op.section) : op.sectionNiveau;
                        it = m.emplace(cle, l).first;
                    }
                    it->second.lib = op.sectionLib;
                    it->second.rubrique = op.sectionRubrique;
                    it->second.possibles = op.valeurPossible;
                    it->second.defaut = op.valeurDef;
                    it->second.aide = op.aide;
                    break;
                }
                // A field change only touches a key that exists.
                case G::ModifChamp: {
                    auto it = m.find(cle);
                    if (it == m.end())
                        break;
                    // A CHAMP change is a rename that moves the row to the new field name. If a
                    // key with the new name already exists, this operation changes nothing and
                    // both keys stay.
                    if (op.colonne == "CHAMP") {
                        const auto nouvelle = std::make_tuple(op.fichier, op.section, op.valeur);
                        if (!m.count(nouvelle)) {
                            m[nouvelle] = it->second;
                            m.erase(it);
                        }
                    } else if (op.colonne == "CHAMP_AIDE") {
                        it->second.aide = op.valeur;
                    } else if (op.colonne == "CHAMP_VALEURPOSSIBLE") {
                        it->second.possibles = op.valeur;
                    } else if (op.colonne == "CHAMP_VALEURDEF") {
                        it->second.defaut = op.valeur;
                    } else {
                        // Any other column is outside what this model knows how to replay, so the
                        // test fails rather than guess.
                        ADD_FAILURE() << "column " << op.colonne.toStdString();
                    }
                    break;
                }
                case G::Suppression:
                    // Erasing a key that is absent does nothing.
                    m.erase(cle);
                    break;
                case G::Conversion: {
                    auto it = m.find(cle);
                    // The value is replaced only on an exact, case-sensitive match with the old
                    // value. With TRUE→VRAI, a stored "TRUE" becomes "VRAI", while "peut-etre" is
                    // left as it is.
                    if (it != m.end() && it->second.valeur == op.ancienneValeur)
                        it->second.valeur = op.valeur;
                    break;
                }
                case G::Migration:
                    // A migration never overwrites a destination that is already there. A new
                    // destination takes the source's value unless the source is missing or marked
                    // "N", and otherwise the step's default. The source itself is not removed
                    // here.
                    if (!m.count(cle)) {
                        auto source = m.find(std::make_tuple(op.fichierSource, op.sectionSource, op.champSource));
                        Ligne l;
                        l.valeur =
                            source != m.end() && source->second.actif != "N" ? source->second.valeur : op.valeurDef;
                        l.niveauSection = niveauSection(m, op.fichier, op.section);
                        m[cle] = l;
                    }
                    break;
                case G::Vide:
                    break;
            }
        }
    }
    // The version row is written only for a pair below the current model. A row that has to be
    // created gets levels 3. An existing row keeps its levels but takes the current number and is
    // made active. A pair at or above the model, such as one holding "0135", keeps its version
    // text, and rectifier is not run for it.
    if (version < TMajModele::kVersionModele) {
        auto [it, nouvelle] = m.try_emplace(std::make_tuple(QString("VAREN"), QString("VERSION"), QString("NUMERO")));
        if (nouvelle) {
            it->second.niveauSection = 3;
            it->second.niveauChamp = 3;
        }
        it->second.valeur = QString::number(TMajModele::kVersionModele);
        it->second.actif = "O";
        rectifier(m);
    }
    return m;
}

// Lays a model out in contenu's format for one workstation and session. Levels are written as
// decimal text, and the nine fields follow contenu's column order.
Contenu enContenu(const Modele& m, const QString& poste, const QString& session)
{
    Contenu c;
    for (const auto& [cle, l] : m) {
        const auto& [fichier, section, champ] = cle;
        c[QStringList{poste, session, fichier, section, champ}.join('|')] =
            QStringList{l.lib,    QString::number(l.niveauSection), l.rubrique,  l.actif,
                        l.valeur, QString::number(l.niveauChamp),   l.possibles, l.defaut,
                        l.aide}
                .join('|');
    }
    return c;
}

// A key written the way a user or an INI import leaves it: value only.
struct Graine {
    // Only the value is given, so depart leaves every other column at Ligne's defaults.
    QString fichier, section, champ, valeur;
};

Modele depart(const std::vector<Graine>& graines)
{
    // If two seeds name the same key, the later value wins.
    Modele m;
    for (const Graine& g : graines)
        m[{g.fichier, g.section, g.champ}].valeur = g.valeur;
    return m;
}

std::vector<int> toutesLesEtapes(int audessusDe)
{
    // Collects the step numbers strictly above audessusDe, in catalogue order. This is the exact
    // list etapeAppliquee is expected to report for a pair at that version.
    std::vector<int> r;
    for (const EtapeModele& e : catalogueModele()) {
        if (e.numero > audessusDe)
            r.push_back(e.numero);
    }
    return r;
}

class MajModeleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture cannot run without a database, and this macro is its gate.
        VAREN_REQUIRE_DATABASE();
        t = std::make_unique<test::TempDatabase>();
        creerTables(*t);
        // The tables must be committed before the library's own connection can see them.
        t->tr().commit();
        t->db().disconnect();  // the connection module makes its own
        enregistrerBase(t->name(), motDePasse(*t));
        appel.connecter();
        // Checks that the library did not fall back to degraded mode, which would mean it did not
        // reach the database.
        ASSERT_FALSE(EstModeDegrade(appel));
        // A recording notice replaces the wait notice for the whole test. `notice` keeps a
        // non-owning pointer, which stays valid while `installee` owns the object.
        auto r = std::make_unique<RecordingWaitNotice>();
        notice = r.get();
        installee = std::make_unique<ScopedWaitNotice>(std::move(r));
    }
    void TearDown() override
    {
        // The store uses the library connection, so it is freed first. Its destruction may write
        // to the database. Only then are the notice and the connection released.
        store.reset();
        installee.reset();
        if (appel.FConnexion_mod.get())
            appel.libererConnexion();
        appel.ArretConnexion = false;
    }

    TDMGest_GestionIniBdd& ouvrir(const QString& table = "INI_CONFIG")
    {
        // The old store is freed before the new one is built, so two stores never work on the same
        // connection at once.
        store.reset();
        store = std::make_unique<TDMGest_GestionIniBdd>(appel.FConnexion_mod.get());
        store->InitialisationIni("O", table);
        return *store;
    }
    void semer(const QString& poste, const QString& session, const std::vector<Graine>& graines)
    {
        // Each seed is written with the workstation and session labels derived from their codes,
        // such as "POSTE1 lib". All of a pair's seeds are committed once, after the loop.
        for (const Graine& g : graines)
            store->WriteStringAvance(ModeEcriture::Valeur, {.poste = poste,
                                                            .posteLib = poste + " lib",
                                                            .session = session,
                                                            .sessionLib = session + " lib",
                                                            .fichier = g.fichier,
                                                            .section = g.section,
                                                            .champ = g.champ,
                                                            .champValeur = g.valeur});
        store->Commit();
    }
    db::Database& base() { return appel.FConnexion_mod->IBDatabase1; }
    void executer(const QString& sql) { test::executerValide(base(), {sql}); }
    // Whether another connection can take the model lock right now.
    bool verrouLibre()
    {
        db::Database autre(t->name());
        autre.params() = t->params();
        autre.connect();
        db::Transaction tr(&autre);
        tr.params() << "read_committed"
                    << "rec_version"
                    << "nowait"
                    << "lock_write=INI_CONFIG_LOCK"
                    << "protected";
        try {
            tr.start();
        } catch (const EIBInterBaseError& e) {
            EXPECT_TRUE(e.message().contains("lock conflict")) << e.message().toStdString();
            return false;
        }
        tr.commit();
        return true;
    }

    // Records the dialogs the library would show. Several tests require that none appeared.
    test::ScriptedSession session;
    std::unique_ptr<test::TempDatabase> t;
    std::unique_ptr<TDMGest_GestionIniBdd> store;
    RecordingWaitNotice* notice = nullptr;
    std::unique_ptr<ScopedWaitNotice> installee;
    // The test's own call of the library.
    Appel appel;
};

TEST_F(MajModeleTest, PairsFromAnyFileReachTheCurrentModel)
{
    ouvrir();
    const std::vector<Graine> jean{{"VAREN", "INIPESEE", "ARRONDI", "1"}, {"VAREN", "SELENTREE", "REPRECHFOURNI", "2"}};
    // This pair exists only through other files: a sibling program's and one the model ignores.
    const std::vector<Graine> marie{{"BRAVIC", "GESTION_ACHAT", "NUMACHATAUTO", "TRUE"},
                                    {"PERSO", "DIVERS", "CLE", "x"}};
    semer("POSTE1", "JEAN", jean);
    semer("POSTE2", "MARIE", marie);
    // Stays empty unless the "please wait" text was shown, so "lock free" can be told apart from
    // "never probed".
    std::optional<bool> librePendant;
    // Runs inside majModele at the moment that text is shown, while the run holds the lock. A
    // probe from another connection must therefore fail.
    notice->onAfficher = [&](const QString& texte) {
        if (texte.endsWith("Veuillez patienter..."))
            librePendant = verrouLibre();
    };

    store->majModele();

    // Each pair is replayed from version 0 on its own seeds and then merged. Keys differ by
    // workstation, so merge loses nothing.
    Contenu attendu = enContenu(modeleAttendu(depart(jean), 0), "POSTE1", "JEAN");
    attendu.merge(enContenu(modeleAttendu(depart(marie), 0), "POSTE2", "MARIE"));
    const Contenu lu = contenu(base());  // committed
    EXPECT_TRUE(lu == attendu) << differences(attendu, lu);

    // The values the pairs brought are kept, converted or carried over as the model says.
    EXPECT_EQ(lu.at("POSTE1|JEAN|VAREN|INIPESEE|ARRONDI").section('|', 4, 4), "1");
    // The renamed key carries the value "2" that the old REPRECHFOURNI key held.
    EXPECT_EQ(lu.at("POSTE1|JEAN|VAREN|SELENTREE|REPRECHFOURN").section('|', 4, 4), "2");
    EXPECT_FALSE(lu.count("POSTE1|JEAN|VAREN|SELENTREE|REPRECHFOURNI"));
    // The seeded "TRUE" is converted.
    EXPECT_EQ(lu.at("POSTE2|MARIE|BRAVIC|GESTION_ACHAT|NUMACHATAUTO").section('|', 4, 4), "VRAI");
    // The version row was created at levels 3 with the current model number.
    EXPECT_EQ(lu.at("POSTE2|MARIE|VAREN|VERSION|NUMERO"), "|3||O|135|3|||");
    EXPECT_EQ(lu.at("POSTE1|JEAN|VAREN|MDP|MDPADMIN"),
              "Gestion mot de passe Gestion Ini|3||O|4pexil|3|||"
              "Mot de passe administrateur");

    EXPECT_EQ(librePendant, std::optional<bool>(false));  // held during the run
    EXPECT_TRUE(verrouLibre());  // and released
    EXPECT_EQ(notice->events(), (QStringList{kDebut, kPatienter, "fermer"}));
    EXPECT_TRUE(session.dialogs->messages().isEmpty()) << session.dialogs->messages().join('\n').toStdString();
}

TEST_F(MajModeleTest, EachPairGetsTheStepsAboveItsVersion)
{
    ouvrir();
    const struct {
        const char* poste;
        const char* version;  // null: no version row
        std::vector<int> etapes;
        const char* versionApres;
    } cas[] = {
        {"A_ZERO", "0", toutesLesEtapes(0), "135"},
        {"B_SANS", nullptr, toutesLesEtapes(0), "135"},
        {"C_125", "125", {127, 128, 129, 130, 131, 132, 133, 134, 135, 136}, "135"},
        {"D_126", "126", {127, 128, 129, 130, 131, 132, 133, 134, 135, 136}, "135"},
        {"E_135", "0135", {136}, "0135"},  // up to date: its version text stays as it is
        {"F_200", "200", {}, "200"},
    };
    std::map<QString, Contenu> avant;
    for (const auto& c : cas) {
        // A pair without a version row still needs one row to exist, so it gets an unrelated key.
        if (c.version)
            semer(c.poste, "U", {{"VAREN", "VERSION", "NUMERO", c.version}});
        else
            semer(c.poste, "U", {{"TOLSAN", "GENERAL", "LANGUE", "EN"}});
        // A snapshot of each pair before the run, for pairs that must come out untouched.
        avant[c.poste] = contenu(base(), "INI_CONFIG", c.poste, "U");
    }
    std::map<QString, std::vector<int>> appliquees;
    TMajModele maj;
    maj.tableIniConfig = "INI_CONFIG";
    // Records every step the updater reports for each workstation. Every pair here is in session
    // U.
    maj.etapeAppliquee = [&](int etape, const QString& poste, const QString& sessionPaire) {
        EXPECT_EQ(sessionPaire, "U");
        appliquees[poste].push_back(etape);
    };
    // The updater is driven directly, so its table and callback can be set.
    maj.MajModele(*store);

    for (const auto& c : cas) {
        SCOPED_TRACE(c.poste);
        EXPECT_EQ(appliquees[c.poste], c.etapes);
        const Contenu apres = contenu(base(), "INI_CONFIG", c.poste, "U");
        const QString version = QStringLiteral("%1|U|VAREN|VERSION|NUMERO").arg(c.poste);
        ASSERT_TRUE(apres.count(version));
        EXPECT_EQ(apres.at(version).section('|', 4, 4), c.versionApres);
        // RAPPELVEILLE exists afterwards exactly when some step ran for the pair. E_135 gets it
        // through step 136, while F_200 gets nothing.
        EXPECT_EQ(apres.count(QStringLiteral("%1|U|VAREN|PLANNING|RAPPELVEILLE").arg(c.poste)),
                  c.etapes.empty() ? 0u : 1u);
        if (c.etapes.empty()) {
            // A pair above the model must come out with every column unchanged.
            EXPECT_TRUE(apres == avant[c.poste]) << differences(avant[c.poste], apres);
        }
    }
    // The catalogue's own steps 127 and later, on a pair that had everything up to 125.
    const QString c125 = "C_125|U|";
    // Every row read for C_125 must carry its own workstation and session.
    for (const auto& [cle, valeur] : contenu(base(), "INI_CONFIG", "C_125", "U"))
        EXPECT_TRUE(cle.startsWith(c125));
}

TEST_F(MajModeleTest, UserValuesSurviveEveryRunAndDescriptionsComeBack)
{
    ouvrir();
    semer("P", "U", {{"VAREN", "INIPESEE", "ARRONDI", "1"}});
    // The first update brings the pair from nothing to the current model. The UPDATEs that follow
    // play the user's own changes.
    store->majModele();
    // The user's own choices after the first update.
    executer("UPDATE INI_CONFIG SET CHAMP_VALEUR = 'VRAI' WHERE CHAMP = 'NOUVCCC'");
    executer("UPDATE INI_CONFIG SET CHAMP_ACTIF = 'N' WHERE CHAMP = 'MACH_CLAS'");
    executer("UPDATE INI_CONFIG SET CHAMP_VALEUR = 'VRAI', CHAMP_AIDE = 'abimee' WHERE CHAMP = 'RAPPELVEILLE'");
    const Contenu apresPremiere = contenu(base());

    // Two more runs must find nothing to redo except what step 136 restores.
    store->majModele();
    store->majModele();

    Contenu attendu = apresPremiere;
    // Step 136 runs every time and puts its description back; nothing else moves.
    QString& rappel = attendu.at("P|U|VAREN|PLANNING|RAPPELVEILLE");
    // Fields 0 to 7 are kept and field 8, the description, is replaced by the catalogue's text.
    // The value 'VRAI' the user wrote in the same row stays.
    rappel = rappel.section('|', 0, 7) + "|Rappel par courriel aux apporteurs des arrivées prévues le lendemain";
    const Contenu lu = contenu(base());
    EXPECT_TRUE(lu == attendu) << differences(attendu, lu);
    EXPECT_EQ(lu.at("P|U|VAREN|INIPESEE|ARRONDI").section('|', 4, 4), "1");
    EXPECT_EQ(lu.at("P|U|VAREN|VAREN|NOUVCCC").section('|', 4, 4), "VRAI");
    // Field 3 is CHAMP_ACTIF, so a key the user deactivated stays deactivated.
    EXPECT_EQ(lu.at("P|U|VAREN|INIPESEE|MACH_CLAS").section('|', 3, 3), "N");
    EXPECT_EQ(lu.at("P|U|VAREN|PLANNING|RAPPELVEILLE").section('|', 4, 4), "VRAI");
}

TEST_F(MajModeleTest, AnEmptyTableGetsNothing)
{
    ouvrir();
    // With no pair in the table, no step has anything to apply, but the notice still goes through
    // its three events.
    store->majModele();
    EXPECT_TRUE(contenu(base()).empty());
    EXPECT_EQ(notice->events(), (QStringList{kDebut, kPatienter, "fermer"}));
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
    // The lock table is there for the next run.
    db::Transaction tr(&base());
    db::Query q(&base(), &tr);
    // RDB$RELATIONS lists the database's tables, so a count of 1 shows the run created
    // INI_CONFIG_LOCK.
    q.sql() << "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'INI_CONFIG_LOCK'";
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
}

TEST_F(MajModeleTest, RenameConversionMigrationAndDeletionOnTheirOwnSteps)
{
    ouvrir();
    const struct {
        const char* poste;
        const char* version;
        std::vector<Graine> graines;
        std::vector<std::pair<const char*, const char*>> attendus;  // key -> value, null: absent
    } cas[] = {
        {"R1",
         "16",
         {{"VAREN", "SELENTREE", "REPRECHFOURNI", "2"}},
         {{"VAREN|SELENTREE|REPRECHFOURN", "2"}, {"VAREN|SELENTREE|REPRECHFOURNI", nullptr}}},
        // Both names already there: the rename fails silently and the old key goes.
        {"R2",
         "16",
         {{"VAREN", "SELENTREE", "REPRECHFOURNI", "2"}, {"VAREN", "SELENTREE", "REPRECHFOURN", "0"}},
         {{"VAREN|SELENTREE|REPRECHFOURN", "0"}, {"VAREN|SELENTREE|REPRECHFOURNI", nullptr}}},
        {"C1",
         "22",
         {{"BRAVIC", "GESTION_ACHAT", "NUMACHATAUTO", "TRUE"},
          {"BRAVIC", "GESTION_ACHAT", "NUMACHATPARESPECE", "FALSE"},
          {"BRAVIC", "GESTION_ACHAT", "NUMACHATANNUEL", "peut-etre"}},
         {{"BRAVIC|GESTION_ACHAT|NUMACHATAUTO", "VRAI"},
          {"BRAVIC|GESTION_ACHAT|NUMACHATPARESPECE", "FAUX"},
          {"BRAVIC|GESTION_ACHAT|NUMACHATANNUEL", "peut-etre"}}},
        {"M1",
         "28",
         {{"VAREN", "INIPESEE", "TYPEPESEEDEFBOV", "2"}},
         {{"VAREN|BOVINS|TYPEPESEE", "2"}, {"VAREN|INIPESEE|TYPEPESEEDEFBOV", nullptr}}},
        {"M2", "28", {{"TOLSAN", "GENERAL", "LANGUE", "EN"}}, {{"VAREN|BOVINS|TYPEPESEE", "0"}}},
        {"M3",
         "28",
         {{"VAREN", "INIPESEE", "TYPEPESEEDEFBOV", "2"}, {"VAREN", "BOVINS", "TYPEPESEE", "1"}},
         {{"VAREN|BOVINS|TYPEPESEE", "1"}}},
        {"S1",
         "75",
         {{"VAREN", "ECRANS", "RESOLUTION800", "VRAI"}, {"VAREN", "ECRANS", "THEME", "SOMBRE"}},
         {{"VAREN|ECRANS|RESOLUTION800", nullptr}, {"VAREN|ECRANS|THEME", "SOMBRE"}}},
    };
    for (const auto& c : cas) {
        std::vector<Graine> g = c.graines;
        // Each pair's version row decides which steps it receives.
        g.push_back({"VAREN", "VERSION", "NUMERO", c.version});
        semer(c.poste, "U", g);
    }
    store->majModele();

    const Contenu lu = contenu(base());
    for (const auto& c : cas) {
        SCOPED_TRACE(c.poste);
        for (const auto& [cle, valeur] : c.attendus) {
            const QString k = QStringLiteral("%1|U|%2").arg(c.poste, cle);
            // A null expected value means the key must not exist after the run.
            if (!valeur) {
                EXPECT_FALSE(lu.count(k)) << k.toStdString();
            } else {
                ASSERT_TRUE(lu.count(k)) << k.toStdString();
                EXPECT_EQ(lu.at(k).section('|', 4, 4), valeur) << k.toStdString();
            }
        }
        // The rest of the pair is what the model says from that version on.
        std::vector<Graine> g = c.graines;
        g.push_back({"VAREN", "VERSION", "NUMERO", c.version});
        // The whole pair must also equal the model replayed from the same version. For example,
        // "16" becomes 16, so only the steps above 16 apply.
        const Contenu attendu = enContenu(modeleAttendu(depart(g), QString(c.version).toInt()), c.poste, "U");
        const Contenu paire = contenu(base(), "INI_CONFIG", c.poste, "U");
        EXPECT_TRUE(paire == attendu) << differences(attendu, paire);
    }
    // The converted keys now describe the values they hold.
    EXPECT_EQ(lu.at("C1|U|BRAVIC|GESTION_ACHAT|NUMACHATAUTO").section('|', 6, 7), "VRAI¤FAUX|VRAI");
    EXPECT_TRUE(session.dialogs->messages().isEmpty());
}

TEST_F(MajModeleTest, WorkingCopyIsUpdatedAndLiveParametersAreLeftAlone)
{
    const std::vector<Graine> graines{{"VAREN", "SELENTREE", "REPRECHFOURNI", "2"},
                                      {"BRAVIC", "GESTION_ACHAT", "NUMACHATAUTO", "TRUE"},
                                      {"VAREN", "VERSION", "NUMERO", "16"}};
    // The same seeds go into both tables. The store left open is the one on INI_CONFIG_TMP, so
    // majModele works on the copy.
    ouvrir("INI_CONFIG");
    semer("P", "U", graines);
    ouvrir("INI_CONFIG_TMP");
    semer("P", "U", graines);
    const Contenu live = contenu(base(), "INI_CONFIG");

    store->majModele();

    const Contenu copie = contenu(base(), "INI_CONFIG_TMP");
    const Contenu attendu = enContenu(modeleAttendu(depart(graines), 16), "P", "U");
    EXPECT_TRUE(copie == attendu) << differences(attendu, copie);
    EXPECT_EQ(copie.at("P|U|BRAVIC|GESTION_ACHAT|NUMACHATAUTO").section('|', 4, 4), "VRAI");
    EXPECT_FALSE(copie.count("P|U|VAREN|SELENTREE|REPRECHFOURNI"));
    const Contenu liveApres = contenu(base(), "INI_CONFIG");
    // The live table must not have changed at all.
    EXPECT_TRUE(liveApres == live) << differences(live, liveApres);
}

TEST_F(MajModeleTest, ErrorEndsTheRunReleasesTheLockAndKeepsNoHalfPair)
{
    const struct {
        const char* nom;
        const char* versionB;
        bool verrouLigneB;  // another connection holds an uncommitted change on a row of B
        const char* message;
    } cas[] = {
        {"version", "abc", false, "'abc' is not a valid integer value"},
        {"row held by another connection", "0", true, "update conflicts with concurrent update"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts from an empty table and a fresh store.
        executer("DELETE FROM INI_CONFIG");
        ouvrir();
        const std::vector<Graine> a{{"VAREN", "INIPESEE", "ARRONDI", "1"}};
        // B's version row decides how B fails: either its text is not a number, or its row is
        // locked by another connection.
        const std::vector<Graine> b{{"VAREN", "INIPESEE", "ARRONDI", "0.1"},
                                    {"VAREN", "VERSION", "NUMERO", c.versionB}};
        semer("A", "U", a);
        semer("B", "U", b);
        const Contenu bAvant = contenu(base(), "INI_CONFIG", "B", "U");

        db::Database autre(t->name());
        autre.params() = t->params();
        autre.connect();
        // A second connection whose pending change on B's ARRONDI row is not committed. The
        // updater's own write to that row then meets a concurrent update and fails.
        db::Transaction trAutre(&autre);
        trAutre.params() << "read_committed"
                         << "rec_version"
                         << "nowait";
        if (c.verrouLigneB) {
            db::Query q(&autre, &trAutre);
            q.sql() << "UPDATE INI_CONFIG SET CHAMP_VALEUR = '0.2' WHERE POSTE = 'B' AND CHAMP = 'ARRONDI'";
            q.execSql();
        }
        std::vector<int> etapesB;
        TMajModele maj;
        maj.tableIniConfig = "INI_CONFIG";
        // Only B's completed steps are recorded. A's steps are ignored.
        maj.etapeAppliquee = [&](int etape, const QString& poste, const QString&) {
            if (poste == "B")
                etapesB.push_back(etape);
        };
        try {
            maj.MajModele(*store);
            // Reaching this line means MajModele returned normally, which is itself a failure.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        EXPECT_TRUE(etapesB.empty());  // B failed before finishing its first step
        // After the exception, both members for the lock's transaction and database are null
        // again.
        EXPECT_EQ(maj.IBT_mutexBddIni, nullptr);
        EXPECT_EQ(maj.IBD_mutexBddIni, nullptr);
        EXPECT_TRUE(verrouLibre());
        // The wait notice was closed even though the run failed.
        EXPECT_FALSE(notice->visible());
        // The other connection's change is undone, so it cannot block the next case or the drop of
        // the database.
        if (trAutre.active())
            trAutre.rollback();

        // A is complete and committed; B has only what it had, even once the store, which
        // commits when freed, is gone.
        const Contenu aAttendu = enContenu(modeleAttendu(depart(a), 0), "A", "U");
        // The first pass reads while the store is still alive. The second reads after
        // store.reset(), which commits, so B must still hold exactly its original rows. Resetting
        // an already empty store the second time does nothing.
        for (int fois = 0; fois < 2; ++fois) {
            const Contenu aLu = contenu(base(), "INI_CONFIG", "A", "U");
            EXPECT_TRUE(aLu == aAttendu) << differences(aAttendu, aLu);
            const Contenu bLu = contenu(base(), "INI_CONFIG", "B", "U");
            EXPECT_TRUE(bLu == bAvant) << differences(bAvant, bLu);
            store.reset();
        }
    }
}

TEST_F(MajModeleTest, WhatTheCallerWroteBeforeAFailedRunIsKept)
{
    ouvrir();
    // The version text "abc" makes the update throw. The PERSO key written next is not committed
    // by the caller.
    semer("A", "U", {{"VAREN", "VERSION", "NUMERO", "abc"}});
    store->WriteStringAvance(
        ModeEcriture::Valeur,
        {.poste = "A", .session = "U", .fichier = "PERSO", .section = "S", .champ = "CLE", .champValeur = "v"});
    EXPECT_THROW(store->majModele(), EConvertError);
    const Contenu lu = contenu(base());  // committed, before the store goes
    // The caller's pending write was committed despite the failure. With the version row, the
    // table holds exactly two rows.
    EXPECT_EQ(lu.count("A|U|PERSO|S|CLE"), 1u);
    EXPECT_EQ(lu.size(), 2u);
}

struct LigneSection {
    // An empty label or heading stands for NULL in the inserted row.
    const char *poste, *champ, *lib;
    int niveau;
    const char* rubrique;
};

TEST_F(MajModeleTest, RectifierSectionGivesEveryKeyItsSiblingsSectionAttributes)
{
    ouvrir();
    const struct {
        const char* nom;
        std::vector<LigneSection> avant;
        std::vector<LigneSection> apres;  // same keys, in the same order
    } cas[] = {
        {"a key without label takes its sibling's",
         {{"P", "A", "Lib", 2, "RUB"}, {"P", "B", "", 2, ""}},
         {{"P", "A", "Lib", 2, "RUB"}, {"P", "B", "Lib", 2, "RUB"}}},
        {"a label without heading is incomplete too",
         {{"P", "A", "Lib", 3, "RUB"}, {"P", "B", "Lib", 2, ""}},
         {{"P", "A", "Lib", 3, "RUB"}, {"P", "B", "Lib", 3, "RUB"}}},
        {"between two siblings the following one wins",
         {{"P", "A", "Avant", 2, "R1"}, {"P", "B", "Milieu", 2, ""}, {"P", "C", "Zapres", 3, "R3"}},
         {{"P", "A", "Zapres", 3, "R3"}, {"P", "B", "Zapres", 3, "R3"}, {"P", "C", "Zapres", 3, "R3"}}},
        {"complete labels that differ are left alone",
         {{"P", "A", "Un", 2, "R"}, {"P", "B", "Deux", 2, "R"}},
         {{"P", "A", "Un", 2, "R"}, {"P", "B", "Deux", 2, "R"}}},
        {"no sibling, nothing to take", {{"P", "A", "", 2, ""}}, {{"P", "A", "", 2, ""}}},
        {"the same section of another workstation is no sibling",
         {{"P", "A", "Lib", 2, "RUB"}, {"Q", "A", "", 2, ""}},
         {{"P", "A", "Lib", 2, "RUB"}, {"Q", "A", "", 2, ""}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        executer("DELETE FROM INI_CONFIG");
        for (const LigneSection& l : c.avant)
            executer(QStringLiteral("INSERT INTO INI_CONFIG (POSTE, SESSION, FICHIER, SECTION, SECTION_LIB, "
                                    "SECTION_NIVEAU, SECTION_RUBRIQUE, CHAMP, CHAMP_ACTIF, CHAMP_VALEUR, "
                                    "CHAMP_NIVEAU) VALUES ('%1', 'U', 'F', 'S', %2, %3, %4, '%5', 'O', 'v', 2)")
                         .arg(l.poste, *l.lib ? QStringLiteral("'%1'").arg(l.lib) : QStringLiteral("NULL"))
                         .arg(l.niveau)
                         .arg(*l.rubrique ? QStringLiteral("'%1'").arg(l.rubrique) : QStringLiteral("NULL"), l.champ));
        // rectifierSection is called alone, with no catalogue step, so only the section attributes
        // can change.
        TMajModele maj;
        maj.tableIniConfig = "INI_CONFIG";
        maj.rectifierSection(*store);
        Contenu attendu;
        for (const LigneSection& l : c.apres)
            attendu[QStringLiteral("%1|U|F|S|%2").arg(l.poste, l.champ)] =
                QStringLiteral("%1|%2|%3|O|v|2|||").arg(l.lib).arg(l.niveau).arg(l.rubrique);
        const Contenu lu = contenu(base());  // committed by rectifierSection
        EXPECT_TRUE(lu == attendu) << differences(attendu, lu);
    }
}

// ---------------------------------------------------------------------------------------
// The short way (pairs at the current version read all at once and left alone when they hold
// already what the steps would write, conversions made again only where needed) against the
// long way, on one database copied twice: every column of every row must come out the same.

// Every column of every row, in key order; null and empty told apart.
QStringList toutLeContenu(const QString& chemin)
{
    // Uses its own connection with fixed credentials, because the copies are plain files. SELECT *
    // includes POSTE_LIB, SESSION_LIB and FLAG-less columns alike. Values are not trimmed, and the
    // brackets keep an empty string ("[]") distinct from "<null>".
    db::Database d(chemin);
    d.params() = QStringList{"USER_NAME=SYSDBA", "PASSWORD=masterkey"};
    d.connect();
    db::Transaction tr(&d);
    db::Query q(&d, &tr);
    q.sql() << "SELECT * FROM INI_CONFIG ORDER BY POSTE, SESSION, FICHIER, SECTION, CHAMP";
    QStringList lignes;
    for (q.open(); !q.eof(); q.next()) {
        QStringList l;
        for (int i = 0; i < q.fieldCount(); ++i)
            l << (q.field(i).isNull() ? QStringLiteral("<null>") : "[" + q.field(i).asString() + "]");
        lignes << l.join('|');
    }
    q.close();
    tr.commit();
    d.disconnect();
    return lignes;
}

struct Passage {
    // Counter differences taken around MajModele alone, so connecting and opening the store are
    // not counted.
    std::uint64_t instructions = 0, bornes = 0;  // statements and transaction boundaries
    std::map<QString, int> etapes;  // steps reported, by pair
};

Passage mettreAJourBase(const QString& chemin, bool raccourcis)
{
    // Points the registry at this file, so the new Appel connects to it.
    enregistrerBase(chemin, "masterkey");
    Appel appel;  // one call of the library per update
    appel.connecter();
    EXPECT_FALSE(EstModeDegrade(appel));
    Passage p;
    {
        // The store lives in this block and is gone before libererConnexion.
        TDMGest_GestionIniBdd store(appel.FConnexion_mod.get());
        store.InitialisationIni("O", "INI_CONFIG");
        TMajModele maj;
        maj.tableIniConfig = "INI_CONFIG";
        maj.raccourcis = raccourcis;
        maj.etapeAppliquee = [&](int, const QString& poste, const QString&) { ++p.etapes[poste]; };
        // The counters are read before and after the run, and their differences are what gets
        // compared.
        const std::uint64_t i0 = store.database().statementCount(), b0 = store.database().boundaryCount();
        maj.MajModele(store);
        p.instructions = store.database().statementCount() - i0;
        p.bornes = store.database().boundaryCount() - b0;
    }
    appel.libererConnexion();
    return p;
}

TEST(MajModeleRaccourcis, TheShortWayLeavesTheSameRowsAsTheLongWay)
{
    // The test copies the database file, which only works with a local file.
    if (test::TempDatabase::onServer())
        GTEST_SKIP() << "copies the database file";
    test::ScriptedSession session;
    // The notice only silences the run. Its events are not checked.
    ScopedWaitNotice silence(std::make_unique<RecordingWaitNotice>());
    const struct {
        const char* nom;
        const char* enPlus;
        bool longueVoie;  // a pair under another spelling: every pair goes the long way
    } cas[] = {
        {"ordinary pairs", nullptr, false},
        {"a pair under three labels",
         "UPDATE INI_CONFIG SET POSTE_LIB = 'autre' WHERE POSTE = 'D135' AND "
         "CHAMP = 'RAPPELVEILLE'",
         false},
        {"a pair in lower case",
         "INSERT INTO INI_CONFIG (POSTE, SESSION, FICHIER, SECTION, CHAMP, CHAMP_ACTIF, "
         "CHAMP_VALEUR) VALUES ('d135', 'U', 'VAREN', 'VAREN', 'NOUVCCC', 'O', 'x')",
         true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dossier;
        const QString modele = dossier.filePath("modele.fdb");
        db::Database::createDatabase(modele, {"USER_NAME=SYSDBA", "PASSWORD=masterkey"});
        // Runs each ";\n"-separated statement and commits after each while keeping the
        // transaction. The table created by the first statement is therefore committed before the
        // inserts that use it.
        auto executer = [&](const QString& script) {
            db::Database d(modele);
            d.params() = QStringList{"USER_NAME=SYSDBA", "PASSWORD=masterkey"};
            d.connect();
            db::Transaction tr(&d);
            for (const QString& sql : script.split(";\n", Qt::SkipEmptyParts)) {
                db::Query q(&d, &tr);
                q.sql() << sql;
                q.execSql();
                tr.commitRetaining();
            }
            tr.commit();
            d.disconnect();
        };
        // Builds one insert ending in ";\n", so it splits cleanly in executer. A null pointer
        // gives SQL NULL. The workstation code doubles as its label and U as the session label.
        // The args fill %1 to %4, then %5 the level, then %6 to %8.
        auto ligne = [](const char* poste, const char* fichier, const char* section, const char* champ,
                        const char* valeur, const char* lib = nullptr, const char* rubrique = nullptr, int niveau = 2) {
            auto texte = [](const char* v) { return v ? QStringLiteral("'%1'").arg(v) : QStringLiteral("NULL"); };
            return QStringLiteral(
                       "INSERT INTO INI_CONFIG (POSTE, POSTE_LIB, SESSION, SESSION_LIB, FICHIER, SECTION, "
                       "SECTION_LIB, SECTION_NIVEAU, SECTION_RUBRIQUE, CHAMP, CHAMP_ACTIF, CHAMP_VALEUR, "
                       "CHAMP_NIVEAU) VALUES ('%1', '%1', 'U', 'U', '%2', '%3', %4, %5, %6, '%7', 'O', "
                       "%8, 2);\n")
                .arg(poste, fichier, section, texte(lib))
                .arg(niveau)
                .arg(texte(rubrique), champ, texte(valeur));
        };
        // H135's row has no labels and no section level, unlike those built by ligne.
        executer(creationTable("INI_CONFIG") + ";\n" + ligne("C135", "VAREN", "INIPESEE", "ARRONDI", "1") +
                 ligne("D135", "TOLSAN", "GENERAL", "LANGUE", "EN") + ligne("G135", "PERSO", "DIVERS", "CLE", "x") +
                 "INSERT INTO INI_CONFIG (POSTE, SESSION, FICHIER, SECTION, CHAMP, CHAMP_ACTIF, CHAMP_VALEUR) "
                 "VALUES ('H135', 'U', 'VAREN', 'VAREN', 'NOUVCCC', 'O', 'VRAI');\n");
        // Three pairs brought to the current version, then used.
        mettreAJourBase(modele, true);
        executer(
            // A user's own value in a converted key, a description spoilt, a key gone, a
            // level emptied, a key with neither label nor heading beside complete ones.
            "UPDATE INI_CONFIG SET CHAMP_VALEUR = 'TRUE' WHERE POSTE = 'C135' AND CHAMP = 'NUMACHATAUTO';\n"
            "UPDATE INI_CONFIG SET CHAMP_AIDE = 'abimee' WHERE POSTE = 'C135' AND CHAMP = 'RAPPELVEILLE';\n"
            // A pair without labels, listed once, whose only change is one description.
            "UPDATE INI_CONFIG SET CHAMP_AIDE = 'abimee' WHERE POSTE = 'H135' AND CHAMP = 'CRENEAUXFERMES';\n"
            "DELETE FROM INI_CONFIG WHERE POSTE = 'C135' AND CHAMP = 'CRENEAUXFERMES';\n"
            "UPDATE INI_CONFIG SET SECTION_NIVEAU = NULL WHERE POSTE = 'C135' AND CHAMP = 'NOUVCCC';\n"
            + ligne("C135", "VAREN", "INIPESEE", "AJOUT", "v") +
            // A section whose labels tie, with keys to set right among them.
            ligne("G135", "PERSO", "EGAUX", "A", "1", "L", nullptr)
            + ligne("G135", "PERSO", "EGAUX", "B", "1", "L", "R2")
            + ligne("G135", "PERSO", "EGAUX", "C", "1", "L", "R1", 3) + ligne("G135", "PERSO", "EGAUX", "D", "1")
            + ligne("G135", "PERSO", "EGAUX", "E", "1", "", "") +
            // Pairs behind: from nothing before and after the others, at 22 with the old
            // values of the conversions, above the model.
            ligne("A0", "VAREN", "INIPESEE", "ARRONDI", "1") + ligne("A0", "PERSO", "DIVERS", "CLE", "y")
            + ligne("B22", "VAREN", "VERSION", "NUMERO", "22", nullptr, nullptr, 3)
            + ligne("B22", "BRAVIC", "GESTION_ACHAT", "NUMACHATAUTO", "FALSE")
            + ligne("B22", "BRAVIC", "GESTION_ACHAT", "NUMACHATANNUEL", "TRUE")
            + ligne("Z0", "VAREN", "SELENTREE", "REPRECHFOURNI", "2")
            + ligne("E200", "VAREN", "VERSION", "NUMERO", "200", nullptr, nullptr, 3)
            + ligne("E200", "BRAVIC", "GESTION_ACHAT", "NUMACHATAUTO", "TRUE")
            + ligne("E200", "PERSO", "DIVERS", "A", "1", "L", "R") + ligne("E200", "PERSO", "DIVERS", "B", "1")
            + (c.enPlus ? QString(c.enPlus) : QString()));

        // One database is copied twice, so the long and the short way start from identical rows.
        const QString longue = dossier.filePath("longue.fdb"), courte = dossier.filePath("courte.fdb");
        ASSERT_TRUE(QFile::copy(modele, longue));
        ASSERT_TRUE(QFile::copy(modele, courte));
        // In the first round there are pairs behind the model. In the second, every pair is
        // already at the current version.
        for (int fois = 1; fois <= 2; ++fois) {
            SCOPED_TRACE(fois);
            const Passage l = mettreAJourBase(longue, false);
            const Passage r = mettreAJourBase(courte, true);
            const QStringList attendu = toutLeContenu(longue), lu = toutLeContenu(courte);
            EXPECT_EQ(lu.size(), attendu.size());
            // Only the first differing row is shown, which keeps the message readable when
            // everything after it shifts.
            for (int i = 0; i < std::min(lu.size(), attendu.size()); ++i) {
                if (lu[i] != attendu[i]) {
                    ADD_FAILURE() << "first difference\n  long way  " << attendu[i].toStdString() << "\n  short way "
                                  << lu[i].toStdString();
                    break;
                }
            }
            // Both ways must report the same number of steps for each workstation.
            EXPECT_EQ(r.etapes, l.etapes);
            // The fixture does reach what it is about.
            EXPECT_TRUE(
                attendu.filter(QRegularExpression("^\\[C135\\].*\\[NUMACHATAUTO\\]\\|\\[O\\]\\|\\[VRAI\\]")).size()
                == 1);
            EXPECT_TRUE(
                attendu.filter(QRegularExpression("^\\[E200\\].*\\[NUMACHATAUTO\\]\\|\\[O\\]\\|\\[VRAI\\]")).size()
                == 1);
            // The key deleted under C135 was put back.
            EXPECT_TRUE(attendu.filter(QRegularExpression("^\\[C135\\].*\\[CRENEAUXFERMES\\]")).size() == 1);
            // Every spoilt description was restored.
            EXPECT_TRUE(attendu.filter("abimee").isEmpty());
            // SECTION, SECTION_LIB, SECTION_NIVEAU and SECTION_RUBRIQUE are adjacent columns. Both
            // E200 DIVERS keys must carry L, 2 and R, even though the pair is above the model.
            EXPECT_EQ(
                attendu.filter(QRegularExpression("^\\[E200\\].*\\[DIVERS\\]\\|\\[L\\]\\|\\[2\\]\\|\\[R\\]")).size(),
                2);
            // With a lower-case pair present, the short way must do exactly the long way's work.
            if (c.longueVoie) {
                EXPECT_EQ(r.instructions, l.instructions);
                EXPECT_EQ(r.bornes, l.bornes);
            } else if (fois == 2) {
                // Everything at the current version: no pair read, written or committed alone.
                EXPECT_LT(r.instructions * 3, l.instructions * 2) << r.instructions << " against " << l.instructions;
                EXPECT_LT(r.bornes + 10, l.bornes) << r.bornes << " against " << l.bornes;
            }
        }
        EXPECT_TRUE(session.dialogs->messages().isEmpty()) << session.dialogs->messages().join('\n').toStdString();
    }
}

// ---------------------------------------------------------------------------------------
// Two processes start the update on the same database at once.

// Writes when the lock was taken (the second wait text comes right after it) and when the
// work under it ended, then holds the lock a little so that the two runs surely meet.
class NoticeChronometree : public WaitNotice {
public:
    explicit NoticeChronometree(QFile& journal) : journal_(journal) {}
    // Only the "please wait" text is logged. Sleeping 400 ms while the lock is held gives the
    // other process time to reach the lock and be made to wait.
    void afficher(const QString& text) override
    {
        if (text.endsWith("Veuillez patienter...")) {
            ecrire("verrou");
            QThread::msleep(400);
        }
    }
    // Logs the end of the work, so the parent can check the other process took the lock only
    // afterwards.
    void fermer() override { ecrire("fin"); }
    void ecrire(const char* quoi)
    {
        // Each line is a word and a millisecond timestamp. It is flushed at once, so the parent
        // can read it after the process ends.
        journal_.write(QStringLiteral("%1 %2\n").arg(quoi).arg(QDateTime::currentMSecsSinceEpoch()).toUtf8());
        journal_.flush();
    }

private:
    // A reference, so the file must outlive the notice. In ChildSide it is declared first and
    // destroyed last.
    QFile& journal_;
};

// Runs in the child processes only.
TEST(MajModeleDeuxProcessus, ChildSide)
{
    const QString nom = qEnvironmentVariable("VAREN_MAJ_ENFANT_BASE");
    // Without the variable the parent sets, this is an ordinary run, and the test skips.
    if (nom.isEmpty())
        GTEST_SKIP() << "started by MajModeleDeuxProcessus.*";
    QFile journal(qEnvironmentVariable("VAREN_MAJ_ENFANT_JOURNAL"));
    // Truncated, so a log from an earlier run cannot be mistaken for this one.
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    test::ScriptedSession session;
    enregistrerBase(nom, qEnvironmentVariable("VAREN_MAJ_ENFANT_MDP"));
    ScopedWaitNotice notice(std::make_unique<NoticeChronometree>(journal));
    Appel appel;  // the test's call of the library
    appel.connecter();
    ASSERT_FALSE(EstModeDegrade(appel));
    int etapes = 0;
    {
        TDMGest_GestionIniBdd store(appel.FConnexion_mod.get());
        store.InitialisationIni("O", "INI_CONFIG");
        TMajModele maj;
        // The updater works on the table the store was opened on.
        maj.tableIniConfig = store.tableIniConfig;
        maj.etapeAppliquee = [&](int, const QString&, const QString&) { ++etapes; };
        maj.MajModele(store);
    }
    appel.libererConnexion();
    // The step count is written after the connection is released, as the last line the parent
    // reads.
    journal.write(QStringLiteral("etapes %1\n").arg(etapes).toUtf8());
    EXPECT_TRUE(session.dialogs->messages().isEmpty()) << session.dialogs->messages().join('\n').toStdString();
}

const std::vector<Graine> kGrainesP1{{"VAREN", "INIPESEE", "ARRONDI", "1"}};
const std::vector<Graine> kGrainesP2{{"BRAVIC", "GESTION_ACHAT", "NUMACHATAUTO", "TRUE"}};

void semerBase(db::Database& d)
{
    db::Transaction tr(&d);
    db::Query q(&d, &tr);
    q.sql() << "INSERT INTO INI_CONFIG (POSTE, SESSION, FICHIER, SECTION, SECTION_NIVEAU, CHAMP, CHAMP_ACTIF, "
               "CHAMP_VALEUR, CHAMP_NIVEAU) VALUES (:P, :S, :F, :SE, 2, :C, 'O', :V, 2)";
    // One prepared insert is reused. Its six parameters are bound again for each seed, and
    // everything is committed once.
    for (const auto& [poste, graines] : {std::pair{"P1", kGrainesP1}, std::pair{"P2", kGrainesP2}}) {
        for (const Graine& g : graines) {
            q.paramByName("P").setAsString(poste);
            q.paramByName("S").setAsString("U");
            q.paramByName("F").setAsString(g.fichier);
            q.paramByName("SE").setAsString(g.section);
            q.paramByName("C").setAsString(g.champ);
            q.paramByName("V").setAsString(g.valeur);
            q.execSql();
        }
    }
    tr.commit();
}

struct Journal {
    // -1 marks a line that was never written, which the parent's ASSERTs catch.
    qint64 verrou = -1, fin = -1;
    int etapes = -1;
};

Journal lireJournal(const QString& chemin)
{
    QFile f(chemin);
    Journal j;
    // A missing log leaves every field at -1.
    if (!f.open(QIODevice::ReadOnly))
        return j;
    for (const QByteArray& ligne : f.readAll().split('\n')) {
        const QList<QByteArray> mots = ligne.split(' ');
        // Lines that are not exactly two words are skipped, including the empty one after the
        // final newline.
        if (mots.size() != 2)
            continue;
        if (mots[0] == "verrou")
            j.verrou = mots[1].toLongLong();
        else if (mots[0] == "fin")
            j.fin = mots[1].toLongLong();
        else if (mots[0] == "etapes")
            j.etapes = mots[1].toInt();
    }
    return j;
}

void deuxProcessusEnMemeTemps(test::TempDatabase& t)
{
    creerTables(t);
    // The seeds and tables are committed, and this connection is dropped, so the two children meet
    // only each other.
    semerBase(t.db());
    t.tr().commit();
    t.db().disconnect();

    // The number of catalogue steps. A pair coming from nothing receives every one of them.
    const int parPaire = int(toutesLesEtapes(0).size());
    QProcess enfants[2];
    QString journaux[2];
    for (int i = 0; i < 2; ++i) {
        journaux[i] = t.path() + QStringLiteral(".journal%1").arg(i);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VAREN_MAJ_ENFANT_BASE", t.name());
        env.insert("VAREN_MAJ_ENFANT_MDP", motDePasse(t));
        env.insert("VAREN_MAJ_ENFANT_JOURNAL", journaux[i]);
        enfants[i].setProcessEnvironment(env);
        enfants[i].setProcessChannelMode(QProcess::MergedChannels);
    }
    for (QProcess& e : enfants)
        e.start("/proc/self/exe", {"--gtest_filter=MajModeleDeuxProcessus.ChildSide"});
    for (QProcess& e : enfants) {
        // Each child gets up to 120 seconds. Output is merged, so a failing child's log appears in
        // the message.
        ASSERT_TRUE(e.waitForFinished(120000));
        EXPECT_EQ(e.exitCode(), 0) << e.readAll().toStdString();
    }
    Journal j[2] = {lireJournal(journaux[0]), lireJournal(journaux[1])};
    for (const Journal& x : j) {
        ASSERT_GE(x.verrou, 0);
        ASSERT_GE(x.fin, x.verrou);
    }
    // One after the other: the second took the lock only once the first was done with it.
    const int premier = j[0].verrou <= j[1].verrou ? 0 : 1;
    // The second process's lock time is no earlier than the first's end.
    EXPECT_GE(j[1 - premier].verrou, j[premier].fin);
    // The first brought both pairs up to date; the second found them so and ran step 136 only.
    EXPECT_EQ(j[premier].etapes, 2 * parPaire);
    EXPECT_EQ(j[1 - premier].etapes, 2);

    // The table is exactly what one run leaves.
    db::Database d(t.name());
    d.params() = t.params();
    d.connect();
    // Both pairs are replayed from version 0 and must match the table exactly, so the second run
    // added nothing.
    Contenu attendu = enContenu(modeleAttendu(depart(kGrainesP1), 0), "P1", "U");
    attendu.merge(enContenu(modeleAttendu(depart(kGrainesP2), 0), "P2", "U"));
    const Contenu lu = contenu(d);
    EXPECT_TRUE(lu == attendu) << differences(attendu, lu);
    d.disconnect();
    t.db().connect();  // for the drop
}

TEST(MajModeleDeuxProcessus, EmbeddedFileSharedByTwoProcesses)
{
    // Two processes opening the same file is the embedded engine's case, which this test covers.
    if (test::TempDatabase::onServer())
        GTEST_SKIP() << "about the embedded engine";
    test::TempDatabase t;
    deuxProcessusEnMemeTemps(t);
}

TEST(MajModeleDeuxProcessus, FirebirdServer)
{
    if (qEnvironmentVariableIsEmpty("VAREN_TEST_SERVER"))
        GTEST_SKIP() << "no Firebird server (VAREN_TEST_SERVER)";
    // A database on the server, whatever run this is.
    const QByteArray avant = qgetenv("VAREN_TEST_ON_SERVER");
    // The variable is forced only while the database is created, and its previous value is
    // restored afterwards even if creation throws.
    qputenv("VAREN_TEST_ON_SERVER", "1");
    std::unique_ptr<test::TempDatabase> t;
    try {
        t = std::make_unique<test::TempDatabase>();
    } catch (...) {
        qputenv("VAREN_TEST_ON_SERVER", avant);
        throw;
    }
    qputenv("VAREN_TEST_ON_SERVER", avant);
    // The name and the path differ, which the test takes as showing the database was created on
    // the server.
    ASSERT_NE(t->name(), t->path());
    deuxProcessusEnMemeTemps(*t);
}

}  // namespace
