#include "infrastructure/Gest_UMajModele.h"

#include "infrastructure/Gest_CatalogueModele.h"
#include "infrastructure/Gest_GestionIniBdd.h"
#include "infrastructure/Gest_Wait.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/regional/number_text.h"

#include <QRegularExpression>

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

// One row of the section list of rectifierSection.
struct LigneSection {
    db::Value poste, session, fichier, section, lib, niveau, rubrique;

    bool memeSection(const LigneSection& autre) const
    {
        return poste.toString() == autre.poste.toString() && session.toString() == autre.session.toString() &&
               fichier.toString() == autre.fichier.toString() && section.toString() == autre.section.toString();
    }
    bool complete() const { return !lib.toString().isEmpty() && !rubrique.toString().isEmpty(); }
};

LigneSection lireLigne(db::DataSet& ds, int recNo)
{
    ds.setRecNo(recNo);
    auto v = [&](const char* nom) { return ds.fieldByName(QLatin1String(nom)).value(); };
    return {v("POSTE"), v("SESSION"), v("FICHIER"), v("SECTION"), v("SECTION_LIB"), v("SECTION_NIVEAU"),
            v("SECTION_RUBRIQUE")};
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
        couples.push_back({IBQ_Temp->field(0).asString(), IBQ_Temp->field(1).asString(),
                           IBQ_Temp->field(2).asString(), IBQ_Temp->field(3).asString()});
    IBQ_Temp->close();

    const std::vector<EtapeModele>& etapes = catalogueModele();
    bool auMoinsUnEnRetard = false;
    for (const Couple& c : couples) {
        const int version = platform::strToInt(IniBdd.ReadStringAvance(kVaren, QStringLiteral("VERSION"),
                                                                        QStringLiteral("NUMERO"), QStringLiteral("0"),
                                                                        c.poste, c.session));
        for (const EtapeModele& etape : etapes) {
            if (version < etape.numero)
                appliquerEtape(etape, IniBdd, c.poste, c.posteLib, c.session, c.sessionLib);
        }
        if (version < kVersionModele)
            IniBdd.WriteStringAvance(2, c.poste, c.posteLib, c.session, c.sessionLib, kVaren, QStringLiteral("VERSION"),
                                     QString(), 3, QString(), QStringLiteral("NUMERO"), QStringLiteral("O"),
                                     QString::number(kVersionModele), 3, QString(), QString(), QString());
        IniBdd.Commit();
        auMoinsUnEnRetard = auMoinsUnEnRetard || version < kVersionModele;
    }
    if (auMoinsUnEnRetard) {
        rectifierSection(IniBdd);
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
            IniBdd.WriteStringAvance(1, poste, posteLib, session, sessionLib, op.fichier, op.section, op.sectionLib,
                                     op.sectionNiveau, op.sectionRubrique, op.champ, QStringLiteral("O"), op.valeur,
                                     op.champNiveau, op.valeurPossible, op.valeurDef, op.aide);
            break;
        case OperationModele::Genre::ModifChamp:
            IniBdd.modifChamp(poste, session, op.fichier, op.section, op.champ, op.colonne, op.valeur, op.silence);
            break;
        case OperationModele::Genre::Suppression: {
            db::Query& q = requete(IBQ_Suppression, IniBdd,
                                   {QStringLiteral("delete from ") + t,
                                    QStringLiteral("where %1.poste=:pp and %1.session=:pn").arg(t),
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
        case OperationModele::Genre::Conversion: {
            db::Query& q = requete(IBQ_Conversion, IniBdd,
                                   {QStringLiteral("update ") + t, QStringLiteral("set %1.champ_valeur=:newv").arg(t),
                                    QStringLiteral("where %1.fichier=:pf and %1.section=:ps").arg(t),
                                    QStringLiteral("and %1.champ=:pc and %1.champ_valeur=:oldv").arg(t)});
            q.paramByName(QStringLiteral("newv")).setAsString(op.valeur);
            q.paramByName(QStringLiteral("pf")).setAsString(op.fichier);
            q.paramByName(QStringLiteral("ps")).setAsString(op.section);
            q.paramByName(QStringLiteral("pc")).setAsString(op.champ);
            q.paramByName(QStringLiteral("oldv")).setAsString(op.ancienneValeur);
            q.execSql();
            break;
        }
        case OperationModele::Genre::Migration:
            if (!IniBdd.ValueExistsAvance(op.fichier, op.section, op.champ, poste, session)) {
                const QString valeur = IniBdd.ReadStringAvance(op.fichierSource, op.sectionSource, op.champSource,
                                                               op.valeurDef, poste, session);
                IniBdd.WriteStringAvance(2, poste, posteLib, session, sessionLib, op.fichier, op.section, QString(), -1,
                                         QString(), op.champ, QStringLiteral("O"), valeur, 2, QString(), QString(),
                                         QString());
            }
            break;
        case OperationModele::Genre::Vide:
            break;
        }
    }
    if (etapeAppliquee)
        etapeAppliquee(etape.numero, poste, session);
}

bool TMajModele::creerTableVerrou(TDMGest_GestionIniBdd& IniBdd)
{
    // In a transaction of its own that waits: when two updaters create the table at the same
    // moment, the second waits for the first's creation, then finds the table and takes
    // the lock, instead of failing at once and running unlocked.
    db::Database& base = IniBdd.database();
    auto nouvelle = [&] {
        auto tr = std::make_unique<db::Transaction>(&base);
        tr->params() << "isc_tpb_read_committed" << "isc_tpb_rec_version" << "isc_tpb_wait";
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
        platform::dialogs().message(QStringLiteral("Erreur creation INI_CONFIG_LOCK : ") + QStringLiteral("\n\r") +
                                    e.message());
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
        IBT_mutexBddIni->params() << "isc_tpb_read_committed" << "isc_tpb_wait" << "isc_tpb_rec_version"
                                  << "isc_tpb_lock_write=INI_CONFIG_LOCK" << "isc_tpb_protected";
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
        QStringLiteral("FROM ") + tableIniConfig, QStringLiteral("order by  POSTE,SESSION,FICHIER,SECTION,SECTION_LIB")};
    ds.modifySql() = QStringList{QStringLiteral("update ") + tableIniConfig,
                                 QStringLiteral("set"),
                                 QStringLiteral("  FICHIER = :FICHIER,"),
                                 QStringLiteral("  POSTE = :POSTE,"),
                                 QStringLiteral("  SECTION = :SECTION,"),
                                 QStringLiteral("  SECTION_LIB = :SECTION_LIB,"),
                                 QStringLiteral("  SECTION_NIVEAU = :SECTION_NIVEAU,"),
                                 QStringLiteral("  SECTION_RUBRIQUE = :SECTION_RUBRIQUE,"),
                                 QStringLiteral("  SESSION = :SESSION"),
                                 QStringLiteral("where"),
                                 QStringLiteral("  FICHIER = :OLD_FICHIER and"),
                                 QStringLiteral("  POSTE = :OLD_POSTE and"),
                                 QStringLiteral("  SECTION = :OLD_SECTION and"),
                                 QStringLiteral("  SESSION = :OLD_SESSION")};
    try {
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
        IniBdd.Commit();
    } catch (...) {
        ds.cancel();
        ds.close();
        throw;
    }
    ds.close();
}

}  // namespace varen
