/*
 * Keeps settings as rows of a database table (INI_CONFIG unless InitialisationIni names another),
 * each keyed by poste, session, fichier, section and champ. The constructor binds DS_INI, IB_INI
 * and IB_temp to the connection's database and to an internal transaction, which it starts;
 * setTransactionExterne moves all three to another transaction. Reads go through lireCle, which
 * points DS_INI at one key and closes it again through a Fermeture guard. Writes go through
 * WriteStringAvance, which resolves "DEFAUT" and fans "ALL" out, and then ecrireLigne, which
 * inserts or edits the row. Nothing here commits except changerNiveau, the import and the
 * destructor.
 */
#include "infrastructure/Gest_GestionIniBdd.h"

#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gest_UMajModele.h"
#include "platform/db/edit_statements.h"
#include "platform/db/status.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/identity.h"
#include "platform/ini_file.h"
#include "platform/regional/format_settings.h"
#include "platform/regional/number_text.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace varen {

namespace {

// The columns the store writes, in the order of its statements.
const std::array<const char*, 16> kColonnes = {
    "CHAMP",   "CHAMP_ACTIF", "CHAMP_AIDE", "CHAMP_NIVEAU", "CHAMP_VALEUR", "CHAMP_VALEURDEF", "CHAMP_VALEURPOSSIBLE",
    "FICHIER", "POSTE",       "POSTE_LIB",  "SECTION",      "SECTION_LIB",  "SECTION_NIVEAU",  "SECTION_RUBRIQUE",
    "SESSION", "SESSION_LIB"};

// The five columns handed to db::EditStatements as the row key; together they name one setting.
const std::array<const char*, 5> kCle = {"CHAMP", "FICHIER", "POSTE", "SECTION", "SESSION"};

// The table names InitialisationIni looks for in the current statements. The temporary and archive
// tables also carry FLAG_MODIF or DATE_ARCH, which changerNiveau and copier handle.
const char* const kTableTmp = "INI_CONFIG_TMP";
const char* const kTableArch = "INI_CONFIG_ARCH";
const char* const kTable = "INI_CONFIG";

void afficher(const QString& text)
{
    platform::dialogs().message(text);
}

// For names pasted into statement text instead of bound as parameters: a letter, then letters,
// digits, '_' or '$'. "INI_CONFIG" matches; "INI CONFIG" or an empty name does not.
bool estIdentifiant(const QString& name)
{
    static const QRegularExpression identifiant(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    return identifiant.match(name).hasMatch();
}

// Any case of "defaut" matches. An empty poste or session does not match, so it is used as is
// (empty) and is not resolved to this workstation or user.
bool estDefaut(const QString& v)
{
    return v.toUpper() == QLatin1String("DEFAUT");
}

// Text columns as the platform's string fields store them: an empty text is null.
void ecrireTexte(db::DataSet& ds, const char* colonne, const QString& valeur)
{
    db::Field& f = ds.fieldByName(QLatin1String(colonne));
    if (valeur.isEmpty())
        f.clear();
    else
        f.setAsString(valeur);
}

// Closes the dataset however the block ends; an edit left half done is dropped.
class Fermeture {
public:
    // The destructor swallows every error because it can run while another exception unwinds.
    // cancel comes first so that a pending insert or edit is not posted by close.
    explicit Fermeture(db::DataSet& ds) : ds_(ds) {}
    ~Fermeture()
    {
        try {
            if (ds_.state() == db::DataSetState::Edit || ds_.state() == db::DataSetState::Insert)
                ds_.cancel();
            ds_.close();
        } catch (...) {
        }
    }
    Fermeture(const Fermeture&) = delete;
    Fermeture& operator=(const Fermeture&) = delete;

private:
    db::DataSet& ds_;
};

// Points DS_INI at one key of one pair; reads see active rows only.
void selectionnerCle(db::EditDataSet& ds, const QString& table, const QString& poste, const QString& session,
                     const QString& fichier, const QString& section, const QString& champ, bool actifsSeulement)
{
    // Only the select is replaced; the insert, modify and delete statements set up by the
    // constructor stay as they are. With actifsSeulement, the test CHAMP_ACTIF <> 'N' is unknown
    // for a null flag under SQL rules, so rows with a null CHAMP_ACTIF are not read either.
    ds.close();
    ds.sql() = QStringList{QStringLiteral("SELECT *"),
                           QStringLiteral("FROM ") + table,
                           QStringLiteral("WHERE POSTE = :pposte"),
                           QStringLiteral("AND SESSION = :psession"),
                           QStringLiteral("AND FICHIER = :pfichier"),
                           QStringLiteral("AND SECTION = :psection"),
                           QStringLiteral("AND CHAMP = :pchamp")};
    if (actifsSeulement)
        ds.sql() << QStringLiteral("AND CHAMP_ACTIF <> :pactif");
    ds.paramByName(QStringLiteral("pposte")).setAsString(poste);
    ds.paramByName(QStringLiteral("psession")).setAsString(session);
    ds.paramByName(QStringLiteral("pfichier")).setAsString(fichier);
    ds.paramByName(QStringLiteral("psection")).setAsString(section);
    ds.paramByName(QStringLiteral("pchamp")).setAsString(champ);
    if (actifsSeulement)
        ds.paramByName(QStringLiteral("pactif")).setAsString(QStringLiteral("N"));
}

// The value column of the one active row of a key, or nothing.
std::optional<db::Value> lireCle(TDMGest_GestionIniBdd& store, const QString& fichier, const QString& section,
                                 const QString& champ, const QString& poste, const QString& session)
{
    // The optional separates "no active row" (nullopt) from "a row whose value is null" (a null
    // Value). If several active rows match, the first one fetched is used.
    db::EditDataSet& ds = store.DS_INI;
    selectionnerCle(ds, store.tableIniConfig, poste, session, fichier, section, champ, true);
    Fermeture fermeture(ds);
    ds.open();
    if (ds.isEmpty())
        return std::nullopt;
    return ds.fieldByName(QStringLiteral("CHAMP_VALEUR")).value();
}

// The first column of the first row, such as a count(*), read as an integer; 0 when the query
// returns no row.
int compter(db::Query& q)
{
    Fermeture fermeture(q);
    q.open();
    return q.isEmpty() ? 0 : int(q.field(0).asInteger());
}

}  // namespace

// Raises without a connection. The internal transaction is not auto-started and rolls back by
// default, so it is started explicitly below once transaction_ is set.
TDMGest_GestionIniBdd::TDMGest_GestionIniBdd(TFConnexion_mod* connexion)
{
    if (!connexion)
        throw EDatabaseError(QStringLiteral("Gestion ini : aucune connexion à la base de données"));
    db::Database* base = &connexion->IBDatabase1;

    DS_INI.setName(QStringLiteral("DS_INI"));
    IB_INI.setName(QStringLiteral("IB_INI"));
    IB_temp.setName(QStringLiteral("IB_temp"));
    DS_INI.setDatabase(base);
    IB_INI.setDatabase(base);
    IB_temp.setDatabase(base);

    IB_TransactionIniInterne.setDatabase(base);
    IB_TransactionIniInterne.setAutoStart(false);
    IB_TransactionIniInterne.setDefaultAction(db::TransactionEnd::Rollback);
    IB_TransactionIniInterne.setOptions({});

    QStringList colonnes, cle;
    for (const char* c : kColonnes)
        colonnes << QLatin1String(c);
    for (const char* c : kCle)
        cle << QLatin1String(c);
    // Builds the insert, modify, delete and refresh statements on INI_CONFIG, with kCle as the key
    // and kColonnes as the written columns; InitialisationIni later renames the table inside all
    // of them.
    const db::EditStatements ecritures(QLatin1String(kTable), cle, colonnes);
    DS_INI.sql() << QStringLiteral("SELECT * FROM INI_CONFIG");
    ecritures.applyTo(DS_INI);
    DS_INI.refreshSql() = ecritures.refreshSql();

    tableIniConfig = QLatin1String(kTable);
    // This call sets transaction_, which must be set before it is tested below.
    setTransactionExterne(&IB_TransactionIniInterne);
    if (!transaction_->active())
        transaction_->start();
}

// A destructor must not throw, so a failed commit is shown rather than raised.
TDMGest_GestionIniBdd::~TDMGest_GestionIniBdd()
{
    try {
        if (transaction_ && transaction_->active())
            transaction_->commit();
    } catch (const Exception& e) {
        // Not silent: what the store wrote is lost.
        afficher(e.message());
    }
}

db::Database& TDMGest_GestionIniBdd::database()
{
    return *DS_INI.database();
}

db::Transaction& TDMGest_GestionIniBdd::transaction()
{
    return *transaction_;
}

// The datasets are closed before their transaction changes. The new transaction is not started
// here.
void TDMGest_GestionIniBdd::setTransactionExterne(db::Transaction* newTransaction)
{
    DS_INI.close();
    IB_INI.close();
    IB_temp.close();
    DS_INI.setTransaction(newTransaction);
    IB_INI.setTransaction(newTransaction);
    IB_temp.setTransaction(newTransaction);
    transaction_ = newTransaction;
}

// Commits but keeps the transaction open, so the datasets keep working; does nothing when the
// transaction is not active. Rollback below does the same with a rollback.
void TDMGest_GestionIniBdd::Commit()
{
    if (transaction_->active())
        transaction_->commitRetaining();
}

void TDMGest_GestionIniBdd::Rollback()
{
    if (transaction_->active())
        transaction_->rollbackRetaining();
}

// With an empty mode, the mode comes from LICENCE.LICEENRG of the row LICECODE=1, or "N" when that
// row is missing. Mode "S" makes getIdPc return "%".
void TDMGest_GestionIniBdd::InitialisationIni(const QString& modeUtilisation_, const QString& tableIniConfig_)
{
    // The name is pasted into every statement.
    if (!estIdentifiant(tableIniConfig_))
        throw EDatabaseError(QStringLiteral("Gestion ini : nom de table invalide '%1'").arg(tableIniConfig_));
    QString mode = modeUtilisation_;
    if (mode.isEmpty()) {
        db::Query q(&database(), transaction_);
        q.sql() << QStringLiteral("SELECT * FROM LICENCE WHERE LICECODE=1");
        Fermeture fermeture(q);
        q.open();
        mode = q.isEmpty() ? QStringLiteral("N") : q.fieldByName(QStringLiteral("LICEENRG")).asString();
    }
    modeUtilisation = mode;
    tableIniConfig = tableIniConfig_;

    // The name currently in the statements is taken from the select text. INI_CONFIG_TMP and
    // INI_CONFIG_ARCH are tested before plain INI_CONFIG, because both contain it. For example,
    // going from INI_CONFIG_TMP to INI_CONFIG_ARCH replaces the whole "INI_CONFIG_TMP" rather than
    // its "INI_CONFIG" part.
    const QString select = DS_INI.sqlText();
    QString actuelle = QLatin1String(kTable);
    if (select.contains(QLatin1String(kTableTmp), Qt::CaseInsensitive))
        actuelle = QLatin1String(kTableTmp);
    else if (select.contains(QLatin1String(kTableArch), Qt::CaseInsensitive))
        actuelle = QLatin1String(kTableArch);
    DS_INI.close();
    // The replacement ignores case and covers all five statement lists, so the select and every
    // generated write use the same table.
    for (QStringList* lignes :
         {&DS_INI.sql(), &DS_INI.refreshSql(), &DS_INI.insertSql(), &DS_INI.modifySql(), &DS_INI.deleteSql()}) {
        for (QString& ligne : *lignes)
            ligne.replace(actuelle, tableIniConfig, Qt::CaseInsensitive);
    }
}

QString TDMGest_GestionIniBdd::getNomPc()
{
    return platform::computerName().toUpper();
}

// In shared mode ("S"), settings are stored and read under the poste "%" instead of this
// computer's name.
QString TDMGest_GestionIniBdd::getIdPc()
{
    return modeUtilisation == QLatin1String("S") ? QStringLiteral("%") : getNomPc();
}

QString TDMGest_GestionIniBdd::getNomSession()
{
    return platform::userName().toUpper();
}

QString TDMGest_GestionIniBdd::getAdMac()
{
    if (platform::adapterAddresses().isEmpty())
        return QStringLiteral("mac not found");
    return GetAdapterInfo(0);
}

// Lana is the index into the platform's adapter list. For example, with two adapters, 0 and 1 give
// their addresses and 2 gives "mac not found".
QString TDMGest_GestionIniBdd::GetAdapterInfo(unsigned char Lana)
{
    const QStringList adresses = platform::adapterAddresses();
    if (Lana >= adresses.size())
        return QStringLiteral("mac not found");
    return adresses[Lana];
}

// Section and champ are upper-cased to match how they are written. A missing active row gives
// ValeurParDefaut, but a row whose value is null gives an empty string, not the default.
QString TDMGest_GestionIniBdd::ReadStringAvance(const QString& Fichier, const QString& Section, const QString& Champ,
                                                const QString& ValeurParDefaut, const QString& idPoste,
                                                const QString& session)
{
    const QString poste = (estDefaut(idPoste) ? getIdPc() : idPoste).toUpper();
    const QString sess = (estDefaut(session) ? getNomSession() : session).toUpper();
    const auto valeur = lireCle(*this, Fichier, Section.toUpper(), Champ.toUpper(), poste, sess);
    if (!valeur)
        return ValeurParDefaut;
    return valeur->isNull() ? QString() : valeur->toString();
}

int TDMGest_GestionIniBdd::ReadIntegerAvance(const QString& Fichier, const QString& Section, const QString& Champ,
                                             int ValeurParDefaut, const QString& idPoste, const QString& session)
{
    const QString poste = (estDefaut(idPoste) ? getIdPc() : idPoste).toUpper();
    const QString sess = (estDefaut(session) ? getNomSession() : session).toUpper();
    const auto valeur = lireCle(*this, Fichier, Section.toUpper(), Champ.toUpper(), poste, sess);
    int resultat = 0;
    // The default is also returned when the text is not an integer; for example, a stored "12a"
    // reads as ValeurParDefaut.
    if (!valeur || valeur->isNull() || !platform::tryStrToInt(valeur->toString(), resultat))
        return ValeurParDefaut;
    return resultat;
}

double TDMGest_GestionIniBdd::ReadFloatAvance(const QString& Fichier, const QString& Section, const QString& Champ,
                                              double ValeurParDefaut, const QString& idPoste, const QString& session)
{
    const QString poste = (estDefaut(idPoste) ? getIdPc() : idPoste).toUpper();
    const QString sess = (estDefaut(session) ? getNomSession() : session).toUpper();
    const auto valeur = lireCle(*this, Fichier, Section.toUpper(), Champ.toUpper(), poste, sess);
    if (!valeur || valeur->isNull())
        return ValeurParDefaut;
    // Stored by workstations with either separator.
    const QChar separateur = platform::formatSettings().decimalSeparator;
    QString texte = valeur->toString();
    // Both '.' and ',' become the local decimal separator, so "3.5" and "3,5" both read as 3.5
    // whatever the workstation's settings.
    texte.replace(QLatin1Char('.'), separateur).replace(QLatin1Char(','), separateur);
    double resultat = 0;
    return platform::tryStrToFloat(texte, resultat) ? resultat : ValeurParDefaut;
}

// Appends to laListe without clearing it. Inactive rows count too, since there is no CHAMP_ACTIF
// test, and sections come back as stored.
void TDMGest_GestionIniBdd::ReadSectionsAvance(const QString& Fichier, QStringList& laListe, const QString& idPoste,
                                               const QString& session)
{
    const QString poste = (estDefaut(idPoste) ? getIdPc() : idPoste).toUpper();
    const QString sess = (estDefaut(session) ? getNomSession() : session).toUpper();
    db::EditDataSet& ds = DS_INI;
    ds.close();
    ds.sql() = QStringList{QStringLiteral("SELECT distinct section"), QStringLiteral("FROM ") + tableIniConfig,
                           QStringLiteral("WHERE POSTE = :pposte"), QStringLiteral("AND SESSION = :psession"),
                           QStringLiteral("AND FICHIER = :pfichier")};
    ds.paramByName(QStringLiteral("pposte")).setAsString(poste);
    ds.paramByName(QStringLiteral("psession")).setAsString(sess);
    ds.paramByName(QStringLiteral("pfichier")).setAsString(Fichier);
    Fermeture fermeture(ds);
    ds.open();
    for (ds.first(); !ds.eof(); ds.next())
        laListe << ds.field(0).asString();
}

// Counts rows whatever their CHAMP_ACTIF, so a key whose only row has the flag 'N' exists here yet
// reads as the default in ReadStringAvance.
bool TDMGest_GestionIniBdd::ValueExistsAvance(const QString& Fichier, const QString& Section, const QString& Ident,
                                              const QString& idPoste, const QString& session)
{
    const QString poste = (estDefaut(idPoste) ? getIdPc() : idPoste).toUpper();
    const QString sess = (estDefaut(session) ? getNomSession() : session).toUpper();
    IB_temp.close();
    IB_temp.sql() = QStringList{QStringLiteral("SELECT count(*) nb"),      QStringLiteral("FROM ") + tableIniConfig,
                                QStringLiteral("WHERE POSTE = :pposte"),   QStringLiteral("AND SESSION = :psession"),
                                QStringLiteral("AND FICHIER = :pfichier"), QStringLiteral("AND SECTION = :psection"),
                                QStringLiteral("AND CHAMP = :pchamp")};
    IB_temp.paramByName(QStringLiteral("pposte")).setAsString(poste);
    IB_temp.paramByName(QStringLiteral("psession")).setAsString(sess);
    IB_temp.paramByName(QStringLiteral("pfichier")).setAsString(Fichier);
    IB_temp.paramByName(QStringLiteral("psection")).setAsString(Section.toUpper());
    IB_temp.paramByName(QStringLiteral("pchamp")).setAsString(Ident.toUpper());
    return compter(IB_temp) > 0;
}

bool TDMGest_GestionIniBdd::SectionExistsAvance(const QString& Fichier, const QString& section, const QString& idPoste,
                                                const QString& session)
{
    const QString poste = (estDefaut(idPoste) ? getIdPc() : idPoste).toUpper();
    const QString sess = (estDefaut(session) ? getNomSession() : session).toUpper();
    IB_temp.close();
    IB_temp.sql() = QStringList{QStringLiteral("SELECT count(*) nb"),      QStringLiteral("FROM ") + tableIniConfig,
                                QStringLiteral("WHERE POSTE = :pposte"),   QStringLiteral("AND SESSION = :psession"),
                                QStringLiteral("AND FICHIER = :pfichier"), QStringLiteral("AND SECTION = :psection")};
    IB_temp.paramByName(QStringLiteral("pposte")).setAsString(poste);
    IB_temp.paramByName(QStringLiteral("psession")).setAsString(sess);
    IB_temp.paramByName(QStringLiteral("pfichier")).setAsString(Fichier);
    IB_temp.paramByName(QStringLiteral("psection")).setAsString(section.toUpper());
    return compter(IB_temp) > 0;
}

// The key parts are used exactly as given, with no upper-casing and no "DEFAUT" resolution.
// Returns 2 when the section has no row or a null level. With several distinct levels, the first
// row returned is taken.
int TDMGest_GestionIniBdd::getNiveauSection(const QString& poste, const QString& session, const QString& fichier,
                                            const QString& section)
{
    IB_temp.close();
    IB_temp.sql() = QStringList{QStringLiteral("select distinct(SECTION_NIVEAU)"),
                                QStringLiteral("FROM ") + tableIniConfig,
                                QStringLiteral("where POSTE=:POSTE"),
                                QStringLiteral("and SESSION=:SESSION"),
                                QStringLiteral("and FICHIER=:FICHIER"),
                                QStringLiteral("and SECTION=:SECTION")};
    IB_temp.paramByName(QStringLiteral("POSTE")).setAsString(poste);
    IB_temp.paramByName(QStringLiteral("SESSION")).setAsString(session);
    IB_temp.paramByName(QStringLiteral("FICHIER")).setAsString(fichier);
    IB_temp.paramByName(QStringLiteral("SECTION")).setAsString(section);
    Fermeture fermeture(IB_temp);
    IB_temp.open();
    if (IB_temp.isEmpty() || IB_temp.field(0).isNull())
        return 2;
    return int(IB_temp.field(0).asInteger());
}

// All five key parts are upper-cased and "DEFAUT" is resolved before writing, so reads made
// through the same rules find the row.
void TDMGest_GestionIniBdd::WriteStringAvance(ModeEcriture mode, const ParametreIni& parametre)
{
    ParametreIni p = parametre;
    p.fichier = p.fichier.toUpper();
    p.section = p.section.toUpper();
    p.champ = p.champ.toUpper();
    p.poste = (estDefaut(p.poste) ? getIdPc() : p.poste).toUpper();
    p.session = (estDefaut(p.session) ? getNomSession() : p.session).toUpper();
    if (p.poste != QLatin1String("ALL")) {
        ecrireLigne(mode, p);
        return;
    }
    // Every workstation and user the table knows.
    struct Couple {
        QString poste, posteLib, session, sessionLib;
    };
    // The pairs come from the whole table, not only this fichier. With an empty table, "ALL"
    // writes nothing. DISTINCT covers the labels too, so one pair stored with two different labels
    // is written twice.
    std::vector<Couple> couples;
    {
        IB_INI.close();
        IB_INI.sql() = QStringList{QStringLiteral("SELECT DISTINCT POSTE, POSTE_LIB, SESSION, SESSION_LIB"),
                                   QStringLiteral("FROM ") + tableIniConfig};
        Fermeture fermeture(IB_INI);
        IB_INI.open();
        for (IB_INI.first(); !IB_INI.eof(); IB_INI.next())
            couples.push_back({IB_INI.field(0).asString(), IB_INI.field(1).asString(), IB_INI.field(2).asString(),
                               IB_INI.field(3).asString()});
    }
    // Written one by one, not re-resolved: a stored poste named ALL must not fan out again.
    for (const Couple& c : couples) {
        // The stored labels replace the ones the caller passed.
        p.poste = c.poste.toUpper();
        p.posteLib = c.posteLib;
        p.session = c.session.toUpper();
        p.sessionLib = c.sessionLib;
        ecrireLigne(mode, p);
    }
}

// Each pass selects the key with inactive rows included. fetchAll is needed so that recordCount
// counts every row and not only those fetched so far. Exactly one row is edited; zero rows (or
// several) lead to an insert. The Fermeture closes the dataset at the end of each pass, and
// cancels an insert or edit left pending when post throws.
void TDMGest_GestionIniBdd::ecrireLigne(ModeEcriture mode, const ParametreIni& p)
{
    db::EditDataSet& ds = DS_INI;
    for (int essai = 0;; ++essai) {
        selectionnerCle(ds, tableIniConfig, p.poste, p.session, p.fichier, p.section, p.champ, false);
        Fermeture fermeture(ds);
        ds.open();
        ds.fetchAll();
        const bool nouvelle = ds.recordCount() != 1;
        if (nouvelle) {
            ds.insert();
            ds.fieldByName(QStringLiteral("POSTE")).setAsString(p.poste);
            ds.fieldByName(QStringLiteral("SESSION")).setAsString(p.session);
            ds.fieldByName(QStringLiteral("FICHIER")).setAsString(p.fichier);
            ds.fieldByName(QStringLiteral("SECTION")).setAsString(p.section);
            ds.fieldByName(QStringLiteral("CHAMP")).setAsString(p.champ);
            ds.fieldByName(QStringLiteral("CHAMP_NIVEAU")).setAsInteger(p.champNiveau);
        } else {
            ds.edit();
        }

        // Definition mode sets the value and flag on a new row only, so an existing row keeps its
        // value. An empty champActif leaves the stored flag as it is.
        if (mode != ModeEcriture::Definition || nouvelle) {
            if (!p.champActif.isEmpty())
                ecrireTexte(ds, "CHAMP_ACTIF", p.champActif);
            ecrireTexte(ds, "CHAMP_VALEUR", p.champValeur);
        }
        db::Field& niveauSection = ds.fieldByName(QStringLiteral("SECTION_NIVEAU"));
        // Levels are filled only when null, so an existing row keeps its levels. A sectionNiveau
        // of -1 takes the level the section already has, through getNiveauSection, or 2 when it
        // has none.
        if (niveauSection.isNull()) {
            const int niveau =
                p.sectionNiveau == -1 ? getNiveauSection(p.poste, p.session, p.fichier, p.section) : p.sectionNiveau;
            niveauSection.setAsInteger(niveau);
        }
        db::Field& niveauChamp = ds.fieldByName(QStringLiteral("CHAMP_NIVEAU"));
        if (niveauChamp.isNull())
            niveauChamp.setAsInteger(p.champNiveau);
        // Valeur mode leaves the labels, the help text and the possible and default values
        // untouched. Labels are cut to 50 characters and help to 200.
        if (mode != ModeEcriture::Valeur) {
            ecrireTexte(ds, "POSTE_LIB", p.posteLib.left(50));
            ecrireTexte(ds, "SESSION_LIB", p.sessionLib.left(50));
            ecrireTexte(ds, "SECTION_LIB", p.sectionLib.left(50));
            ecrireTexte(ds, "SECTION_RUBRIQUE", p.sectionRubrique.left(50));
            ecrireTexte(ds, "CHAMP_VALEURPOSSIBLE", p.champValeurPossible);
            ecrireTexte(ds, "CHAMP_VALEURDEF", p.champValeurDef);
            ecrireTexte(ds, "CHAMP_AIDE", p.champAide.left(200));
        }
        try {
            ds.post();
            return;
        } catch (const std::exception& e) {
            // Another workstation added this setting since it was looked up: written over
            // it, once. Still refused, its row is not committed yet: that workstation is
            // writing this setting now, which is a conflict like a locked row's.
            if (!nouvelle || !db::cleEnDouble(e))
                throw;
            // A second duplicate on the retry becomes a message naming the section and champ.
            // After the first duplicate, cancel lets the next pass find the row and edit it.
            if (essai > 0)
                throw EDatabaseError(
                    QStringLiteral(
                        "Paramètre %1 %2 en cours d'écriture sur un autre poste : réessayez dans un instant.")
                        .arg(p.section, p.champ));
            ds.cancel();
        }
    }
}

void TDMGest_GestionIniBdd::WriteIntegeravance(ModeEcriture mode, const ParametreIni& parametre, int champValeur)
{
    ParametreIni p = parametre;
    p.champValeur = QString::number(champValeur);
    WriteStringAvance(mode, p);
}

// Each empty key part is left out of the WHERE clause, which widens the update. For example, only
// fichier and section given updates that section for every poste and session; all empty updates
// every row. Parts are used as given, without upper-casing. Errors are shown unless echecSilence
// and are never raised; nothing is committed.
void TDMGest_GestionIniBdd::modifChamp(const QString& idPoste, const QString& session, const QString& fichier,
                                       const QString& section, const QString& champ, const QString& aModifier,
                                       const QString& newValeur, bool echecSilence)
{
    try {
        // The column name is the one piece of the statement that cannot be a parameter.
        if (!estIdentifiant(aModifier))
            throw EDatabaseError(QStringLiteral("Colonne invalide : '%1'").arg(aModifier));
        IB_temp.close();
        QStringList lignes{QStringLiteral("UPDATE ") + tableIniConfig,
                           QStringLiteral("SET ") + aModifier + QStringLiteral("=:newValeur"),
                           QStringLiteral("WHERE 1=1")};
        const std::array<std::pair<const char*, QString>, 5> conditions = {
            {{"POSTE", idPoste}, {"SESSION", session}, {"FICHIER", fichier}, {"SECTION", section}, {"CHAMP", champ}}};
        for (const auto& [colonne, valeur] : conditions) {
            if (!valeur.isEmpty())
                lignes << QStringLiteral("AND %1=:W_%1").arg(QLatin1String(colonne));
        }
        IB_temp.sql() = lignes;
        IB_temp.paramByName(QStringLiteral("newValeur")).setAsString(newValeur);
        for (const auto& [colonne, valeur] : conditions) {
            if (!valeur.isEmpty())
                IB_temp.paramByName(QStringLiteral("W_") + QLatin1String(colonne)).setAsString(valeur);
        }
        IB_temp.execSql();
    } catch (const Exception& e) {
        if (!echecSilence)
            afficher(QStringLiteral("Erreur mise a jour modele : ") + e.message());
    }
}

// porte chooses the columns: "ALL" sets both levels, "SECTION_NIVEAU" or "CHAMP_NIVEAU" sets one.
// Only rows whose two levels are both below 3 change. On the temporary table, the change also sets
// FLAG_MODIF to 'O'. Section and champ are upper-cased; the other key parts are used as given.
void TDMGest_GestionIniBdd::changerNiveau(const QString& d_poste, const QString& d_session, const QString& d_fichier,
                                          const QString& d_section, const QString& d_champ, const QString& newNiveau,
                                          const QString& porte)
{
    const QString section = d_section.toUpper();
    const QString champ = d_champ.toUpper();
    const bool niveauSection = porte == QLatin1String("ALL") || porte == QLatin1String("SECTION_NIVEAU");
    const bool niveauChamp = porte == QLatin1String("ALL") || porte == QLatin1String("CHAMP_NIVEAU");
    QString ligne = QStringLiteral("UPDATE ") + tableIniConfig + QStringLiteral(" SET ");
    if (tableIniConfig.compare(QLatin1String(kTableTmp), Qt::CaseInsensitive) == 0)
        ligne += QStringLiteral(" FLAG_MODIF='O', ");
    if (niveauSection)
        ligne += QStringLiteral("SECTION_NIVEAU=:NIVEAU");
    if (niveauSection && niveauChamp)
        ligne += QStringLiteral(" , ");
    if (niveauChamp)
        ligne += QStringLiteral("CHAMP_NIVEAU=:NIVEAU");
    QStringList lignes{ligne, QStringLiteral("WHERE SECTION_NIVEAU<3 and CHAMP_NIVEAU<3")};
    const std::array<std::pair<const char*, QString>, 5> conditions = {
        {{"POSTE", d_poste}, {"SESSION", d_session}, {"FICHIER", d_fichier}, {"SECTION", section}, {"CHAMP", champ}}};
    for (const auto& [colonne, valeur] : conditions) {
        if (!valeur.isEmpty())
            lignes << QStringLiteral("AND %1 = :W_%1").arg(QLatin1String(colonne));
    }
    IB_temp.close();
    IB_temp.sql() = lignes;
    // NIVEAU is bound as an integer when newNiveau parses as one, else as text. The parameter may
    // be missing when porte chose no column.
    if (db::Param* p = IB_temp.params().find(QStringLiteral("NIVEAU"))) {
        int niveau = 0;
        if (platform::tryStrToInt(newNiveau, niveau))
            p->setAsInteger(niveau);
        else
            p->setAsString(newNiveau);  // the database says what is wrong with it
    }
    for (const auto& [colonne, valeur] : conditions) {
        if (!valeur.isEmpty())
            IB_temp.paramByName(QStringLiteral("W_") + QLatin1String(colonne)).setAsString(valeur);
    }
    IB_temp.execSql();
    // Commits and keeps the transaction open, so this change is committed before the section-wide
    // call below runs.
    Commit();
    // For example, changerNiveau(P, S, F, "gen", "cle", "3", "ALL") first sets both levels of
    // GEN/CLE to 3. The second call has an empty champ, so it does not recurse again; it sets
    // SECTION_NIVEAU to 3 on the other GEN rows still below 3.
    if (!champ.isEmpty())
        changerNiveau(d_poste, d_session, d_fichier, d_section, QString(), newNiveau, QStringLiteral("SECTION_NIVEAU"));
}

QString TDMGest_GestionIniBdd::copier(const BrancheIni& de, const BrancheIni& vers)
{
    const std::array<QString, 5> source = {de.poste, de.session, de.fichier, de.section, de.champ};
    const std::array<QString, 5> destination = {vers.poste, vers.session, vers.fichier, vers.section, vers.champ};
    const std::array<const char*, 5> colonnes = {"POSTE", "SESSION", "FICHIER", "SECTION", "CHAMP"};
    // The depth counts the non-empty parts among poste, session, fichier, section and champ;
    // source and destination must have the same count.
    auto profondeur = [](const std::array<QString, 5>& a) {
        return int(std::count_if(a.begin(), a.end(), [](const QString& v) { return !v.isEmpty(); }));
    };
    const int profondeurSource = profondeur(source);
    if (profondeurSource != profondeur(destination)) {
        afficher(QStringLiteral("Operation impossible : Grille source et destination differente."));
        return QString();
    }

    if (source != destination) {
        // A different branch is copied only when it differs above its last part. For example,
        // section GEN of poste A copies into section GEN of poste B (depth 4, same section), while
        // GEN into AUTRE is refused.
        const bool permis = profondeurSource <= 2 || (profondeurSource == 3 && de.fichier == vers.fichier)
                            || (profondeurSource == 4 && de.section == vers.section)
                            || (profondeurSource == 5 && de.champ == vers.champ);
        if (!permis) {
            afficher(QStringLiteral("Operation impossible : Arborescence source et destination différente."));
            return QString();
        }
        // Read first: the writes go to the same table.
        std::vector<std::vector<db::Value>> lignes;
        QStringList noms;
        {
            db::Query q(&database(), transaction_);
            q.sql() << QStringLiteral("select *") << QStringLiteral("from ") + tableIniConfig
                    << QStringLiteral("where 1=1");
            for (size_t i = 0; i < colonnes.size(); ++i) {
                if (!source[i].isEmpty())
                    q.sql() << QStringLiteral("and %1=:%1").arg(QLatin1String(colonnes[i]));
            }
            for (size_t i = 0; i < colonnes.size(); ++i) {
                if (!source[i].isEmpty())
                    q.paramByName(QLatin1String(colonnes[i])).setAsString(source[i]);
            }
            Fermeture fermeture(q);
            q.open();
            for (int i = 0; i < q.fieldCount(); ++i)
                noms << q.field(i).fieldName();
            for (q.first(); !q.eof(); q.next()) {
                std::vector<db::Value> ligne;
                for (int i = 0; i < q.fieldCount(); ++i)
                    ligne.push_back(q.field(i).value());
                lignes.push_back(std::move(ligne));
            }
        }
        for (const auto& ligne : lignes) {
            auto texte = [&](const char* nom) {
                const qsizetype i = noms.indexOf(QLatin1String(nom));
                return i < 0 || ligne[size_t(i)].isNull() ? QString() : ligne[size_t(i)].toString();
            };
            auto entier = [&](const char* nom) {
                const qsizetype i = noms.indexOf(QLatin1String(nom));
                return i < 0 || ligne[size_t(i)].isNull() ? 0 : int(ligne[size_t(i)].toInteger());
            };
            // An empty destination part keeps the row's own value. The write then goes through
            // WriteStringAvance in Copie mode, so labels and help are copied too, and "DEFAUT" or
            // "ALL" in the destination are resolved there. A null level becomes 0, not -1.
            auto choisir = [&](size_t i) { return destination[i].isEmpty() ? texte(colonnes[i]) : destination[i]; };
            WriteStringAvance(ModeEcriture::Copie, {.poste = choisir(0),
                                                    .posteLib = texte("POSTE_LIB"),
                                                    .session = choisir(1),
                                                    .sessionLib = texte("SESSION_LIB"),
                                                    .fichier = choisir(2),
                                                    .section = choisir(3),
                                                    .sectionLib = texte("SECTION_LIB"),
                                                    .sectionNiveau = entier("SECTION_NIVEAU"),
                                                    .sectionRubrique = texte("SECTION_RUBRIQUE"),
                                                    .champ = choisir(4),
                                                    .champActif = texte("CHAMP_ACTIF"),
                                                    .champValeur = texte("CHAMP_VALEUR"),
                                                    .champNiveau = entier("CHAMP_NIVEAU"),
                                                    .champValeurPossible = texte("CHAMP_VALEURPOSSIBLE"),
                                                    .champValeurDef = texte("CHAMP_VALEURDEF"),
                                                    .champAide = texte("CHAMP_AIDE")});
        }
        return QString();
    }

    // In place: the branch again under a new name.
    QString renomme, nouveauNom;
    int conditions = 0;
    bool activer = false;
    // Source equals destination: the first empty part chooses the renamed column. For example, {P,
    // S, F, "", ""} renames FICHIER and matches on poste, session and fichier only. With every
    // part set, CHAMP is renamed and the copy is made active.
    if (de.session.isEmpty()) {
        renomme = QStringLiteral("POSTE"), nouveauNom = QStringLiteral("NEWPOSTE"), conditions = 1;
    } else if (de.fichier.isEmpty()) {
        renomme = QStringLiteral("SESSION"), nouveauNom = QStringLiteral("NEWSESSION"), conditions = 2;
    } else if (de.section.isEmpty()) {
        renomme = QStringLiteral("FICHIER"), nouveauNom = QStringLiteral("NEWFICHIER"), conditions = 3;
    } else if (!de.champ.isEmpty()) {
        renomme = QStringLiteral("CHAMP"), nouveauNom = QStringLiteral("NEWCHAMP"), conditions = 5, activer = true;
    } else {
        renomme = QStringLiteral("SECTION"), nouveauNom = QStringLiteral("NEWSECTION"), conditions = 4;
    }
    QStringList cibles, valeurs;
    // The insert-select copies every written column unchanged, except that the renamed one takes
    // the literal new name, such as 'NEWSECTION'.
    for (const char* c : kColonnes) {
        const QString nom = QLatin1String(c);
        cibles << nom;
        if (nom == renomme)
            valeurs << QLatin1Char('\'') + nouveauNom + QLatin1Char('\'');
        else if (activer && nom == QLatin1String("CHAMP_ACTIF"))
            valeurs << QStringLiteral("'O'");
        else
            valeurs << nom;
    }
    if (tableIniConfig.compare(QLatin1String(kTableTmp), Qt::CaseInsensitive) == 0)
        cibles << QStringLiteral("FLAG_MODIF"), valeurs << QStringLiteral("FLAG_MODIF");
    if (tableIniConfig.compare(QLatin1String(kTableArch), Qt::CaseInsensitive) == 0)
        cibles << QStringLiteral("DATE_ARCH"), valeurs << QStringLiteral("DATE_ARCH");
    IB_temp.close();
    IB_temp.sql() =
        QStringList{QStringLiteral("INSERT INTO %1 (%2)").arg(tableIniConfig, cibles.join(QStringLiteral(", "))),
                    QStringLiteral("SELECT %1").arg(valeurs.join(QStringLiteral(", "))),
                    QStringLiteral("FROM ") + tableIniConfig, QStringLiteral("WHERE 1=1")};
    // The conditions are the first `conditions` entries of poste, session, fichier, section,
    // champ, bound with the source values as given. Returns the new name; nothing is committed.
    for (int i = 0; i < conditions; ++i)
        IB_temp.sql() << QStringLiteral("AND %1=:%1").arg(QLatin1String(colonnes[size_t(i)]));
    for (int i = 0; i < conditions; ++i)
        IB_temp.paramByName(QLatin1String(colonnes[size_t(i)])).setAsString(source[size_t(i)]);
    IB_temp.execSql();
    return nouveauNom;
}

// Counts the rows of the fichier other than VERSION/NUMERO, so a fichier holding only its version
// number counts as absent. fichier is compared as given.
bool TDMGest_GestionIniBdd::iniExiste(const QString& idPoste, const QString& session, const QString& fichier)
{
    const QString poste = (estDefaut(idPoste) ? getIdPc() : idPoste).toUpper();
    const QString sess = (estDefaut(session) ? getNomSession() : session).toUpper();
    IB_temp.close();
    IB_temp.sql() =
        QStringList{QStringLiteral("select count(*) nb"),   QStringLiteral("from ") + tableIniConfig,
                    QStringLiteral("where poste=:poste"),   QStringLiteral("and session=:session"),
                    QStringLiteral("and fichier=:fichier"), QStringLiteral("and not ((section=:si) and (champ=:ci))")};
    IB_temp.paramByName(QStringLiteral("poste")).setAsString(poste);
    IB_temp.paramByName(QStringLiteral("session")).setAsString(sess);
    IB_temp.paramByName(QStringLiteral("fichier")).setAsString(fichier);
    IB_temp.paramByName(QStringLiteral("si")).setAsString(QStringLiteral("VERSION"));
    IB_temp.paramByName(QStringLiteral("ci")).setAsString(QStringLiteral("NUMERO"));
    return compter(IB_temp) > 0;
}

void TDMGest_GestionIniBdd::ImportationFichierIni(const QString& cheminFichierIni, bool forcage, const QString& idPoste,
                                                  const QString& session)
{
    const QString poste = (estDefaut(idPoste) ? getIdPc() : idPoste).toUpper();
    const QString sess = (estDefaut(session) ? getNomSession() : session).toUpper();
    // The fichier is the file name without its last extension, upper-cased; for example
    // "C:/x/Config.ini" becomes "CONFIG".
    const QFileInfo info(cheminFichierIni);
    QString nom = info.fileName();
    if (!info.suffix().isEmpty())
        nom.remove(QLatin1Char('.') + info.suffix());
    const QString fichier = nom.toUpper();

    // Without forcage, a fichier that already has settings for this pair is not imported again.
    if (!forcage && iniExiste(poste, sess, fichier))
        return;

    // A fresh transaction for the import. What the caller wrote before is kept, not
    // thrown away: it was meant to be written.
    DS_INI.close();
    IB_INI.close();
    IB_temp.close();
    // Commits what is pending, then starts a fresh transaction. The imported rows are not
    // committed here; they wait for Commit or the destructor.
    if (transaction_->active())
        transaction_->commit();
    transaction_->start();

    const platform::IniFile ini(cheminFichierIni);
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString& section : sections) {
        QStringList cles;
        ini.ReadSectionValues(section, cles);
        for (const QString& ligne : cles) {
            const qsizetype egal = ligne.indexOf(QLatin1Char('='));
            const QString cle = ligne.left(egal);
            const QString valeur = ligne.mid(egal + 1);
            // A key that fails is shown and the import goes on with the next one; values are
            // written unchanged, in Valeur mode.
            try {
                WriteStringAvance(ModeEcriture::Valeur, {.poste = poste,
                                                         .posteLib = poste,
                                                         .session = sess,
                                                         .sessionLib = sess,
                                                         .fichier = fichier,
                                                         .section = section.toUpper(),
                                                         .sectionLib = section.toUpper(),
                                                         .champ = cle.toUpper(),
                                                         .champValeur = valeur});
            } catch (const Exception& e) {
                afficher(QStringLiteral("Erreur Intégration fichier INI : section (") + section
                         + QStringLiteral(") champ(") + cle + QStringLiteral(")") + QLatin1Char('\n') + e.message());
            }
        }
    }
}

void TDMGest_GestionIniBdd::majModele()
{
    // Applies the model catalogue's update steps to this store, on the table it currently uses.
    TMajModele maj;
    maj.tableIniConfig = tableIniConfig;
    maj.MajModele(*this);
}

}  // namespace varen
