#include "infrastructure/Gest_UMajModele.h"

#include "infrastructure/Gest_CatalogueModele.h"
#include "infrastructure/Gest_GestionIniBdd.h"
#include "infrastructure/Gest_Wait.h"
#include "platform/db/edit_statements.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/regional/number_text.h"

#include <QRegularExpression>

#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace varen {

namespace {

const QString kVaren = QStringLiteral("VAREN");
const QString kTableVerrou = QStringLiteral("INI_CONFIG_LOCK");

// The table name is pasted into every statement.
void verifierNomTable(const QString& table)
{
    static const QRegularExpression identifiant(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identifiant.match(table).hasMatch())
        throw EDatabaseError(QStringLiteral("Mise a jour modele : nom de table invalide '%1'").arg(table));
}

bool tableVerrouExiste(db::Database& base, db::Transaction& tr)
{
    db::Query q(&base, &tr);
    q.sql() << QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :NameTable");
    q.paramByName(QStringLiteral("NameTable")).setAsString(kTableVerrou);
    q.open();
    const bool existe = !q.isEmpty();
    q.close();
    return existe;
}

struct Couple {
    QString poste, posteLib, session, sessionLib;
};

using Paire = std::pair<QString, QString>;  // POSTE, SESSION as stored

// A key of the parameter files, compared as the catalogue's steps may spell it.
struct CleModele {
    QString fichier, section, champ;

    static QString norme(const QString& v)
    {
        QString r = v.toUpper();
        while (r.endsWith(QLatin1Char(' ')))
            r.chop(1);
        return r;
    }
    bool operator==(const CleModele& autre) const
    {
        return norme(fichier) == norme(autre.fichier) && norme(section) == norme(autre.section)
               && norme(champ) == norme(autre.champ);
    }
};

// A stored row of the keys the pairs at the current version are checked on; null texts
// are none.
struct LigneLue {
    std::optional<QString> actif, valeur, posteLib, sessionLib, sectionLib, sectionRubrique, valeurPossible, valeurDef,
        aide;
    bool niveauSection = false, niveauChamp = false;  // not null
};

std::optional<QString> texteOuRien(const db::Field& f)
{
    if (f.isNull())
        return std::nullopt;
    return f.asString();
}

// What a write leaves in a text column: an empty text is null.
bool memeTexte(const std::optional<QString>& stocke, const QString& ecrit)
{
    return ecrit.isEmpty() ? !stocke.has_value() : stocke.has_value() && *stocke == ecrit;
}

// A pair whose names a write or a read takes as they are: upper case, not "DEFAUT" (which
// stands for this workstation or user), not "ALL" (which stands for every pair), no
// trailing blank (which the database ignores when comparing).
bool paireOrdinaire(const Couple& c)
{
    for (const QString& v : {c.poste, c.session}) {
        if (v.isEmpty() || v != v.toUpper() || v == QLatin1String("DEFAUT") || v.endsWith(QLatin1Char(' ')))
            return false;
    }
    return c.poste != QLatin1String("ALL");
}

// One row of the section list of rectifierSection.
struct LigneSection {
    db::Value poste, session, fichier, section, lib, niveau, rubrique;

    bool memeSection(const LigneSection& autre) const
    {
        return poste.toString() == autre.poste.toString() && session.toString() == autre.session.toString()
               && fichier.toString() == autre.fichier.toString() && section.toString() == autre.section.toString();
    }
    bool complete() const { return !lib.toString().isEmpty() && !rubrique.toString().isEmpty(); }
};

LigneSection lireLigne(db::DataSet& ds, int recNo)
{
    ds.setRecNo(recNo);
    auto v = [&](const char* nom) { return ds.fieldByName(QLatin1String(nom)).value(); };
    return {v("POSTE"),       v("SESSION"),        v("FICHIER"),         v("SECTION"),
            v("SECTION_LIB"), v("SECTION_NIVEAU"), v("SECTION_RUBRIQUE")};
}

// Copies the section attributes of a sibling into the current row and saves it: the update
// statement rewrites every key of that section.
void copierSection(db::DataSet& ds, const LigneSection& depuis)
{
    ds.edit();
    ds.fieldByName(QStringLiteral("SECTION")).setValue(depuis.section);
    ds.fieldByName(QStringLiteral("SECTION_LIB")).setValue(depuis.lib);
    ds.fieldByName(QStringLiteral("SECTION_NIVEAU")).setValue(depuis.niveau);
    ds.fieldByName(QStringLiteral("SECTION_RUBRIQUE")).setValue(depuis.rubrique);
    ds.post();
}

}  // namespace

// What a run taking the short way knows of the table.
struct SuiviMajModele {
    using Cle = std::tuple<QString, QString, QString, QString, QString>;  // POSTE, SESSION, FICHIER, SECTION, CHAMP

    // The version text of each pair (the value of its active version row), read at the start.
    std::map<Paire, QString> versions;
    // The rows of the keys the steps above the current version write, for every pair.
    std::map<Cle, LigneLue> lignes;
    // The pairs whose sections rectifierSection has to go over: those the run writes, and
    // those found with a section to set right.
    std::set<Paire> aRectifier;

    // Per value conversion: whether its next run must cover the whole table (its first in
    // this run, or another conversion of its key covered the whole table since), else the
    // pairs whose rows of its key were written since its last run: only there can its old
    // value have come back.
    struct Conversion {
        bool toutLaTable = true;
        std::set<Paire> paires;
    };
    std::map<const OperationModele*, Conversion> conversions;

    void ecrit(const Paire& paire, const CleModele& cle)
    {
        for (auto& [op, suivi] : conversions) {
            if (CleModele{op->fichier, op->section, op->champ} == cle)
                suivi.paires.insert(paire);
        }
    }
    // A key renamed, or a value set directly: any conversion may find its old value there.
    void ecritTout(const Paire& paire)
    {
        for (auto& [op, suivi] : conversions)
            suivi.paires.insert(paire);
    }
};

namespace {

const QString kSectionVersion = QStringLiteral("VERSION");
const QString kChampVersion = QStringLiteral("NUMERO");

// Whether a pair at a version at or above the current one holds already, in every key the
// steps above its version write, what those writes would leave: then they would change
// nothing. Only definitions are looked at; any other operation is work to do.
bool dejaEnPlace(const SuiviMajModele& suivi, const std::vector<EtapeModele>& etapes, const Couple& c, int version)
{
    for (const EtapeModele& etape : etapes) {
        if (version >= etape.numero)
            continue;
        for (const OperationModele& op : etape.operations) {
            if (op.genre == OperationModele::Genre::Vide)
                continue;
            if (op.genre != OperationModele::Genre::Definition)
                return false;
            const auto it =
                suivi.lignes.find({c.poste, c.session, op.fichier.toUpper(), op.section.toUpper(), op.champ.toUpper()});
            if (it == suivi.lignes.end())
                return false;  // a key to create
            const LigneLue& l = it->second;
            // What a definition sets on an existing key: the levels when they are empty, and
            // the descriptions.
            if (!l.niveauSection || !l.niveauChamp)
                return false;
            if (!memeTexte(l.posteLib, c.posteLib.left(50)) || !memeTexte(l.sessionLib, c.sessionLib.left(50))
                || !memeTexte(l.sectionLib, op.sectionLib.left(50))
                || !memeTexte(l.sectionRubrique, op.sectionRubrique.left(50))
                || !memeTexte(l.valeurPossible, op.valeurPossible) || !memeTexte(l.valeurDef, op.valeurDef)
                || !memeTexte(l.aide, op.aide.left(200)))
                return false;
        }
    }
    return true;
}

// The short way needs pairs that are written and read under their own names only, and the
// version rows of pairs out of any conversion's reach (a conversion changes every pair at
// once).
std::unique_ptr<SuiviMajModele> preparerSuivi(TDMGest_GestionIniBdd& IniBdd, const QString& table,
                                              const std::vector<Couple>& couples,
                                              const std::vector<EtapeModele>& etapes)
{
    for (const Couple& c : couples) {
        if (!paireOrdinaire(c))
            return nullptr;
    }
    const CleModele cleVersion{kVaren, kSectionVersion, kChampVersion};
    auto suivi = std::make_unique<SuiviMajModele>();
    std::vector<CleModele> cles{cleVersion};
    for (const EtapeModele& etape : etapes) {
        for (const OperationModele& op : etape.operations) {
            if (op.genre == OperationModele::Genre::Conversion) {
                if (CleModele{op.fichier, op.section, op.champ} == cleVersion)
                    return nullptr;
                suivi->conversions[&op];
            }
            if (etape.numero > TMajModele::kVersionModele && op.genre == OperationModele::Genre::Definition)
                cles.push_back({op.fichier.toUpper(), op.section.toUpper(), op.champ.toUpper()});
        }
    }

    // One pass over the table for all pairs. The version is read as a single read would:
    // file as given, section and key in upper case, active rows only. The same pass finds
    // the sections that rectifierSection may change among the pairs the run leaves alone:
    // a row without label or heading beside another key of its section (a key alone in its
    // section has nothing to take from).
    const QString incomplete =
        QStringLiteral("(COALESCE(T1.SECTION_LIB, '') = '' OR COALESCE(T1.SECTION_RUBRIQUE, '') = '')");
    const QString aRectifier =
        QStringLiteral(
            "EXISTS (SELECT 1 FROM %1 T2 WHERE T2.POSTE = T1.POSTE AND T2.SESSION = T1.SESSION AND "
            "T2.FICHIER = T1.FICHIER AND T2.SECTION = T1.SECTION AND T2.CHAMP <> T1.CHAMP)")
            .arg(table);
    db::Query q(&IniBdd.database(), &IniBdd.transaction());
    q.sql() << QStringLiteral(
                   "select T1.POSTE, T1.SESSION, T1.FICHIER, T1.SECTION, T1.CHAMP, T1.CHAMP_ACTIF, "
                   "T1.CHAMP_VALEUR, T1.SECTION_NIVEAU, T1.CHAMP_NIVEAU, T1.POSTE_LIB, T1.SESSION_LIB, "
                   "T1.SECTION_LIB, T1.SECTION_RUBRIQUE, T1.CHAMP_VALEURPOSSIBLE, T1.CHAMP_VALEURDEF, "
                   "T1.CHAMP_AIDE, CASE WHEN ")
                   + incomplete + QStringLiteral(" AND ") + aRectifier + QStringLiteral(" THEN 1 ELSE 0 END")
            << QStringLiteral("FROM ") + table + QStringLiteral(" T1");
    for (size_t i = 0; i < cles.size(); ++i)
        q.sql() << QStringLiteral("%1 (T1.CHAMP = :C%2 AND T1.SECTION = :S%2 AND T1.FICHIER = :F%2)")
                       .arg(i == 0 ? QStringLiteral("WHERE") : QStringLiteral("OR"))
                       .arg(i);
    q.sql() << QStringLiteral("OR ") + incomplete;
    for (size_t i = 0; i < cles.size(); ++i) {
        q.paramByName(QStringLiteral("F%1").arg(i)).setAsString(cles[i].fichier);
        q.paramByName(QStringLiteral("S%1").arg(i)).setAsString(cles[i].section);
        q.paramByName(QStringLiteral("C%1").arg(i)).setAsString(cles[i].champ);
    }
    std::set<std::tuple<QString, QString, QString>> clesLues;
    for (const CleModele& c : cles)
        clesLues.insert({c.fichier, c.section, c.champ});
    q.setUnidirectional(true);
    q.open();
    for (; !q.eof(); q.next()) {
        const QString poste = q.field(0).asString(), session = q.field(1).asString();
        const QString fichier = q.field(2).asString(), section = q.field(3).asString(), champ = q.field(4).asString();
        LigneLue l;
        l.actif = texteOuRien(q.field(5));
        l.valeur = texteOuRien(q.field(6));
        l.niveauSection = !q.field(7).isNull();
        l.niveauChamp = !q.field(8).isNull();
        l.posteLib = texteOuRien(q.field(9));
        l.sessionLib = texteOuRien(q.field(10));
        l.sectionLib = texteOuRien(q.field(11));
        l.sectionRubrique = texteOuRien(q.field(12));
        l.valeurPossible = texteOuRien(q.field(13));
        l.valeurDef = texteOuRien(q.field(14));
        l.aide = texteOuRien(q.field(15));
        // Compared as the database compares them: trailing blanks do not count.
        auto egal = [](QString v, const QString& attendu) {
            while (v.endsWith(QLatin1Char(' ')))
                v.chop(1);
            return v == attendu;
        };
        if (egal(fichier, kVaren) && egal(section, kSectionVersion) && egal(champ, kChampVersion) && l.actif
            && !egal(*l.actif, QStringLiteral("N")))
            suivi->versions[{poste, session}] = l.valeur.value_or(QString());
        if (q.field(16).asInteger() != 0)
            suivi->aRectifier.insert({poste, session});
        // The rows found for rectifierSection alone are not kept.
        if (clesLues.count({fichier, section, champ}))
            suivi->lignes.emplace(SuiviMajModele::Cle{poste, session, fichier, section, champ}, std::move(l));
    }
    q.close();
    return suivi;
}

}  // namespace

TMajModele::TMajModele() = default;

TMajModele::~TMajModele()
{
    try {
        deverrouillerModele();
    } catch (...) {
        // Nothing to report to at this point; the server ends the lock with the connection.
    }
}

void TMajModele::MajModele(TDMGest_GestionIniBdd& IniBdd)
{
    verifierNomTable(tableIniConfig);
    AfficherAttente(QStringLiteral("Initialisation configuration. Attente MAJ modele..."));
    try {
        verrouillerModele(IniBdd);
        mettreAJour(IniBdd);
    } catch (...) {
        // The store commits whatever is pending when it is freed: the pair in progress must
        // not be kept half updated. Earlier pairs are committed and complete.
        try {
            IniBdd.Rollback();
        } catch (...) {
        }
        try {
            deverrouillerModele();
        } catch (...) {
        }
        // A "please wait" left on screen after the failure would say the work goes on.
        try {
            FermerAttente();
        } catch (...) {
        }
        throw;
    }
    deverrouillerModele();
}

void TMajModele::mettreAJour(TDMGest_GestionIniBdd& IniBdd)
{
    // What the caller wrote before the run is its own and is kept whatever becomes of the
    // run: a failure then rolls back only the pair in progress.
    IniBdd.Commit();
    if (!IBQ_Temp) {
        IBQ_Temp = std::make_unique<db::Query>();
        IBQ_Temp->setName(QStringLiteral("IBQ_Temp"));
    }
    IBQ_Temp->close();
    IBQ_Temp->setDatabase(&IniBdd.database());
    IBQ_Temp->setTransaction(&IniBdd.transaction());
    IBQ_Temp->sql() = QStringList{QStringLiteral("select DISTINCT POSTE,POSTE_LIB,SESSION,SESSION_LIB"),
                                  QStringLiteral("FROM ") + tableIniConfig, QStringLiteral("order by POSTE,SESSION")};

    AfficherAttente(QStringLiteral("Initialisation configuration. Veuillez patienter..."));

    // The list is read whole first: the steps write into the same table.
    std::vector<Couple> couples;
    IBQ_Temp->open();
    for (IBQ_Temp->first(); !IBQ_Temp->eof(); IBQ_Temp->next())
        couples.push_back({IBQ_Temp->field(0).asString(), IBQ_Temp->field(1).asString(), IBQ_Temp->field(2).asString(),
                           IBQ_Temp->field(3).asString()});
    IBQ_Temp->close();

    const std::vector<EtapeModele>& etapes = catalogueModele();
    // Most pairs are at the current version already: their state is read in one pass
    // instead of pair by pair, so that the run costs what the pairs behind need.
    std::unique_ptr<SuiviMajModele> suivi;
    if (raccourcis) {
        try {
            suivi = preparerSuivi(IniBdd, tableIniConfig, couples, etapes);
        } catch (const Exception&) {
            suivi.reset();  // the long way, which says itself what is wrong, if anything is
        }
    }
    struct Suivi {
        SuiviMajModele*& cible;
        ~Suivi() { cible = nullptr; }
    } finDuSuivi{suivi_};
    suivi_ = suivi.get();

    bool auMoinsUnEnRetard = false;
    auto signaler = [&](const Couple& c, int version) {
        for (const EtapeModele& etape : etapes) {
            if (version < etape.numero && etapeAppliquee)
                etapeAppliquee(etape.numero, c.poste, c.session);
        }
    };
    for (size_t debut = 0; debut < couples.size();) {
        // A pair is listed once per label pair its rows carry (the version row has none),
        // one entry after the other.
        size_t fin = debut + 1;
        while (fin < couples.size() && couples[fin].poste == couples[debut].poste
               && couples[fin].session == couples[debut].session)
            ++fin;
        std::optional<int> versionLue;
        if (suivi) {
            const auto it = suivi->versions.find({couples[debut].poste, couples[debut].session});
            versionLue = platform::strToInt(it == suivi->versions.end() ? QStringLiteral("0") : it->second);
            // At the current version a pair gets only definitions, each entry's overwriting
            // the one before: together they leave what the last one alone leaves. When that
            // is what the rows hold already, there is nothing to write, nor to commit.
            if (*versionLue >= kVersionModele && dejaEnPlace(*suivi, etapes, couples[fin - 1], *versionLue)) {
                for (size_t i = debut; i < fin; ++i)
                    signaler(couples[i], *versionLue);
                debut = fin;
                continue;
            }
            suivi->aRectifier.insert({couples[debut].poste, couples[debut].session});
        }
        for (size_t i = debut; i < fin; ++i) {
            const Couple& c = couples[i];
            // The entries after the first read what the first wrote.
            const int version =
                i == debut && versionLue
                    ? *versionLue
                    : platform::strToInt(IniBdd.ReadStringAvance(kVaren, kSectionVersion, kChampVersion,
                                                                 QStringLiteral("0"), c.poste, c.session));
            for (const EtapeModele& etape : etapes) {
                if (version < etape.numero)
                    appliquerEtape(etape, IniBdd, c.poste, c.posteLib, c.session, c.sessionLib);
            }
            if (version < kVersionModele) {
                IniBdd.WriteStringAvance(ModeEcriture::Valeur, {.poste = c.poste,
                                                                .posteLib = c.posteLib,
                                                                .session = c.session,
                                                                .sessionLib = c.sessionLib,
                                                                .fichier = kVaren,
                                                                .section = kSectionVersion,
                                                                .sectionNiveau = 3,
                                                                .champ = kChampVersion,
                                                                .champValeur = QString::number(kVersionModele),
                                                                .champNiveau = 3});
                if (suivi)
                    suivi->ecrit({c.poste, c.session}, {kVaren, kSectionVersion, kChampVersion});
            }
            IniBdd.Commit();
            auMoinsUnEnRetard = auMoinsUnEnRetard || version < kVersionModele;
        }
        debut = fin;
    }
    if (auMoinsUnEnRetard) {
        if (suivi) {
            const std::vector<Paire> paires(suivi->aRectifier.begin(), suivi->aRectifier.end());
            rectifierSections(IniBdd, &paires);
        } else {
            rectifierSection(IniBdd);
        }
        IniBdd.Commit();
    }
    FermerAttente();
    IniBdd.Commit();
}

db::Query& TMajModele::requete(std::unique_ptr<db::Query>& q, TDMGest_GestionIniBdd& IniBdd, const QStringList& sql)
{
    if (!q)
        q = std::make_unique<db::Query>();
    q->setDatabase(&IniBdd.database());
    q->setTransaction(&IniBdd.transaction());
    if (q->sql() != sql)
        q->sql() = sql;
    return *q;
}

void TMajModele::appliquerEtape(const EtapeModele& etape, TDMGest_GestionIniBdd& IniBdd, const QString& poste,
                                const QString& posteLib, const QString& session, const QString& sessionLib)
{
    // The deletion and conversion statements name the table being updated: with the working
    // copy INI_CONFIG_TMP they must not reach the live parameters.
    const QString& t = tableIniConfig;
    for (const OperationModele& op : etape.operations) {
        switch (op.genre) {
            case OperationModele::Genre::Definition:
                IniBdd.WriteStringAvance(ModeEcriture::Definition, {.poste = poste,
                                                                    .posteLib = posteLib,
                                                                    .session = session,
                                                                    .sessionLib = sessionLib,
                                                                    .fichier = op.fichier,
                                                                    .section = op.section,
                                                                    .sectionLib = op.sectionLib,
                                                                    .sectionNiveau = op.sectionNiveau,
                                                                    .sectionRubrique = op.sectionRubrique,
                                                                    .champ = op.champ,
                                                                    .champValeur = op.valeur,
                                                                    .champNiveau = op.champNiveau,
                                                                    .champValeurPossible = op.valeurPossible,
                                                                    .champValeurDef = op.valeurDef,
                                                                    .champAide = op.aide});
                if (suivi_)
                    suivi_->ecrit({poste, session}, {op.fichier, op.section, op.champ});
                break;
            case OperationModele::Genre::ModifChamp:
                IniBdd.modifChamp(poste, session, op.fichier, op.section, op.champ, op.colonne, op.valeur, op.silence);
                if (suivi_
                    && (op.colonne.compare(QLatin1String("CHAMP"), Qt::CaseInsensitive) == 0
                        || op.colonne.compare(QLatin1String("CHAMP_VALEUR"), Qt::CaseInsensitive) == 0))
                    suivi_->ecritTout({poste, session});
                break;
            case OperationModele::Genre::Suppression: {
                db::Query& q = requete(
                    IBQ_Suppression, IniBdd,
                    {QStringLiteral("delete from ") + t, QStringLiteral("where %1.poste=:pp and %1.session=:pn").arg(t),
                     QStringLiteral("and %1.fichier=:pf and %1.section=:ps").arg(t),
                     QStringLiteral("and %1.champ=:pc").arg(t)});
                q.paramByName(QStringLiteral("pp")).setAsString(poste);
                q.paramByName(QStringLiteral("pn")).setAsString(session);
                q.paramByName(QStringLiteral("pf")).setAsString(op.fichier);
                q.paramByName(QStringLiteral("ps")).setAsString(op.section);
                q.paramByName(QStringLiteral("pc")).setAsString(op.champ);
                q.execSql();
                break;
            }
            case OperationModele::Genre::Conversion:
                convertir(op, IniBdd, poste, session);
                break;
            case OperationModele::Genre::Migration:
                if (!IniBdd.ValueExistsAvance(op.fichier, op.section, op.champ, poste, session)) {
                    const QString valeur = IniBdd.ReadStringAvance(op.fichierSource, op.sectionSource, op.champSource,
                                                                   op.valeurDef, poste, session);
                    IniBdd.WriteStringAvance(ModeEcriture::Valeur, {.poste = poste,
                                                                    .posteLib = posteLib,
                                                                    .session = session,
                                                                    .sessionLib = sessionLib,
                                                                    .fichier = op.fichier,
                                                                    .section = op.section,
                                                                    .sectionNiveau = -1,
                                                                    .champ = op.champ,
                                                                    .champValeur = valeur});
                    if (suivi_)
                        suivi_->ecrit({poste, session}, {op.fichier, op.section, op.champ});
                }
                break;
            case OperationModele::Genre::Vide:
                break;
        }
    }
    if (etapeAppliquee)
        etapeAppliquee(etape.numero, poste, session);
}

void TMajModele::convertir(const OperationModele& op, TDMGest_GestionIniBdd& IniBdd, const QString& poste,
                           const QString& session)
{
    // The conversion changes every workstation and user at once. Made once in a run over the
    // whole table, its old value can come back only where this run wrote the key since:
    // going over those pairs alone leaves the same rows as the whole table again (a table
    // without any index on the key, read whole for each pair that needs the step).
    const QString& t = tableIniConfig;
    SuiviMajModele::Conversion* suivi = nullptr;
    if (suivi_) {
        const auto it = suivi_->conversions.find(&op);
        if (it != suivi_->conversions.end())
            suivi = &it->second;
    }
    auto lier = [&](db::Query& q) {
        q.paramByName(QStringLiteral("newv")).setAsString(op.valeur);
        q.paramByName(QStringLiteral("pf")).setAsString(op.fichier);
        q.paramByName(QStringLiteral("ps")).setAsString(op.section);
        q.paramByName(QStringLiteral("pc")).setAsString(op.champ);
        q.paramByName(QStringLiteral("oldv")).setAsString(op.ancienneValeur);
    };
    const CleModele cle{op.fichier, op.section, op.champ};
    // Another conversion of the key whose old value this one's new value may be.
    auto alimente = [&](const OperationModele* autre) {
        return autre != &op && CleModele{autre->fichier, autre->section, autre->champ} == cle
               && CleModele::norme(autre->ancienneValeur) == CleModele::norme(op.valeur);
    };
    if (!suivi || suivi->toutLaTable) {
        db::Query& q = requete(IBQ_Conversion, IniBdd,
                               {QStringLiteral("update ") + t, QStringLiteral("set %1.champ_valeur=:newv").arg(t),
                                QStringLiteral("where %1.fichier=:pf and %1.section=:ps").arg(t),
                                QStringLiteral("and %1.champ=:pc and %1.champ_valeur=:oldv").arg(t)});
        lier(q);
        q.execSql();
        if (suivi) {
            suivi->toutLaTable = false;
            suivi->paires.clear();
            // Its new value may be another conversion's old one, anywhere.
            for (auto& [autre, s] : suivi_->conversions) {
                if (alimente(autre))
                    s.toutLaTable = true;
            }
        }
        return;
    }
    std::set<Paire> paires = std::move(suivi->paires);
    suivi->paires.clear();
    paires.insert({poste, session});
    db::Query& q = requete(IBQ_ConversionPaire, IniBdd,
                           {QStringLiteral("update ") + t, QStringLiteral("set %1.champ_valeur=:newv").arg(t),
                            QStringLiteral("where %1.poste=:pp and %1.session=:pn").arg(t),
                            QStringLiteral("and %1.fichier=:pf and %1.section=:ps").arg(t),
                            QStringLiteral("and %1.champ=:pc and %1.champ_valeur=:oldv").arg(t)});
    lier(q);
    for (const Paire& p : paires) {
        q.paramByName(QStringLiteral("pp")).setAsString(p.first);
        q.paramByName(QStringLiteral("pn")).setAsString(p.second);
        q.execSql();
        for (auto& [autre, s] : suivi_->conversions) {
            if (alimente(autre))
                s.paires.insert(p);
        }
    }
}

bool TMajModele::creerTableVerrou(TDMGest_GestionIniBdd& IniBdd)
{
    // In a transaction of its own that waits: when two updaters create the table at the same
    // moment, the second waits for the first's creation, then finds the table and takes
    // the lock, instead of failing at once and running unlocked.
    db::Database& base = IniBdd.database();
    auto nouvelle = [&] {
        auto tr = std::make_unique<db::Transaction>(&base);
        db::TransactionOptions attente;
        attente.wait = true;
        tr->setOptions(attente);
        tr->start();
        return tr;
    };
    try {
        std::unique_ptr<db::Transaction> tr = nouvelle();
        try {
            if (!tableVerrouExiste(base, *tr)) {
                db::Query q(&base, tr.get());
                q.sql() << QStringLiteral("CREATE TABLE INI_CONFIG_LOCK (ID INTEGER)");
                q.execSql();
            }
            tr->commit();
            return true;
        } catch (const Exception&) {
            if (tr->active())
                tr->rollback();
            std::unique_ptr<db::Transaction> verification = nouvelle();
            const bool existe = tableVerrouExiste(base, *verification);
            verification->commit();
            if (!existe)
                throw;
            return true;
        }
    } catch (const Exception& e) {
        platform::dialogs().message(QStringLiteral("Erreur creation INI_CONFIG_LOCK : ") + QStringLiteral("\n\r")
                                    + e.message());
        return false;
    }
}

void TMajModele::verrouillerModele(TDMGest_GestionIniBdd& IniBdd)
{
    if (IBT_mutexBddIni)
        return;  // already held by this updater
    if (!creerTableVerrou(IniBdd))
        return;  // the update runs without the lock
    try {
        IBD_mutexBddIni = std::make_unique<db::Database>(IniBdd.database().databaseName());
        IBD_mutexBddIni->params() = IniBdd.database().params();
        IBD_mutexBddIni->connect();
        IBT_mutexBddIni = std::make_unique<db::Transaction>(IBD_mutexBddIni.get());
        // The table name of a reservation is case-sensitive.
        db::TransactionOptions verrou;
        verrou.wait = true;
        verrou.protectedWrite = kTableVerrou;
        IBT_mutexBddIni->setOptions(verrou);
        // Blocks here while another updater, on any workstation, holds the reservation.
        IBT_mutexBddIni->start();
    } catch (...) {
        IBT_mutexBddIni.reset();
        IBD_mutexBddIni.reset();
        throw;
    }
}

void TMajModele::deverrouillerModele()
{
    if (!IBT_mutexBddIni && !IBD_mutexBddIni)
        return;
    std::exception_ptr erreur;
    try {
        if (IBT_mutexBddIni && IBT_mutexBddIni->active())
            IBT_mutexBddIni->commit();
    } catch (...) {
        erreur = std::current_exception();
    }
    try {
        if (IBD_mutexBddIni && IBD_mutexBddIni->connected())
            IBD_mutexBddIni->disconnect();
    } catch (...) {
        if (!erreur)
            erreur = std::current_exception();
    }
    IBT_mutexBddIni.reset();
    IBD_mutexBddIni.reset();
    if (erreur)
        std::rethrow_exception(erreur);
}

void TMajModele::rectifierSection(TDMGest_GestionIniBdd& IniBdd)
{
    rectifierSections(IniBdd, nullptr);
}

void TMajModele::rectifierSections(TDMGest_GestionIniBdd& IniBdd,
                                   const std::vector<std::pair<QString, QString>>* paires)
{
    verifierNomTable(tableIniConfig);
    if (!DS_Section) {
        DS_Section = std::make_unique<db::EditDataSet>();
        DS_Section->setName(QStringLiteral("DS_Section"));
    }
    db::EditDataSet& ds = *DS_Section;
    ds.close();
    ds.setDatabase(&IniBdd.database());
    ds.setTransaction(&IniBdd.transaction());
    ds.sql() = QStringList{
        QStringLiteral("select DISTINCT POSTE,SESSION,FICHIER,SECTION,SECTION_LIB,SECTION_NIVEAU,SECTION_RUBRIQUE"),
        QStringLiteral("FROM ") + tableIniConfig};
    // A pair's rows are contiguous in the list, and a row takes only from rows of its own
    // section: the walk over one pair's rows is the walk over the whole list there.
    if (paires)
        ds.sql() << QStringLiteral("WHERE POSTE = :P AND SESSION = :S");
    ds.sql() << QStringLiteral("order by  POSTE,SESSION,FICHIER,SECTION,SECTION_LIB");
    // A row of the list is a whole section: its update writes the section's columns of
    // every field of it.
    const QStringList section{QStringLiteral("FICHIER"), QStringLiteral("POSTE"), QStringLiteral("SECTION"),
                              QStringLiteral("SESSION")};
    ds.modifySql() =
        db::EditStatements(tableIniConfig, section,
                           section
                               + QStringList{QStringLiteral("SECTION_LIB"), QStringLiteral("SECTION_NIVEAU"),
                                             QStringLiteral("SECTION_RUBRIQUE")})
            .modifySql();
    auto parcourir = [&] {
        ds.open();
        ds.fetchAll();
        const int n = ds.recordCount();
        for (int i = 1; i <= n; ++i) {
            const LigneSection r = lireLigne(ds, i);
            if (r.complete())
                continue;
            if (i > 1) {
                const LigneSection avant = lireLigne(ds, i - 1);
                if (avant.memeSection(r)) {
                    ds.setRecNo(i);
                    copierSection(ds, avant);
                }
            }
            if (i < n) {
                const LigneSection apres = lireLigne(ds, i + 1);
                if (apres.memeSection(r)) {
                    ds.setRecNo(i);
                    copierSection(ds, apres);
                }
            }
        }
        ds.close();
    };
    try {
        if (!paires) {
            parcourir();
        } else {
            for (const auto& [poste, session] : *paires) {
                ds.paramByName(QStringLiteral("P")).setAsString(poste);
                ds.paramByName(QStringLiteral("S")).setAsString(session);
                parcourir();
            }
        }
        IniBdd.Commit();
    } catch (...) {
        ds.cancel();
        ds.close();
        throw;
    }
    ds.close();
}

}  // namespace varen
