/*
 * Serves an export run through one set of queries on the call's connection. The constructor binds
 * every dataset to that connection's database and transaction, writes their statements and reads
 * the run's settings. Each look-up then closes its query, binds the parameters, opens it, reads
 * what it needs and closes it again, so the queries can be used in any order and any number of
 * times. The inspection look-ups share one helper. Definition scripts go either to the call's own
 * evaluator or to the script host.
 */
#include "export/ExpE_Mod.h"

#include "export/ExpE_Classement.h"
#include "export/ContexteExport.h"
#include "export/ExpE_Requete.h"
#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gest_UGestionParam.h"
#include "platform/codepage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/regional/date_time.h"
#include "scripting/host/UExpE_ExecDwsExport.h"

namespace varen {

namespace {

// The server's text without the script runner's "Statement at line" tail.
QString premiereLigne(const QString& message)
{
    const int i = message.indexOf(QStringLiteral("\nStatement at line"));
    return i < 0 ? message : message.left(i);
}

// The statement of an inspection list of one weighing: its codes and labels, each
// "/"-separated.
void sqlListe(db::Query& q, const QString& table, const QString& codes, const QString& libelles,
              const QStringList& jointures)
{
    // LIST is an aggregate, so the statement gives a single row: all matching codes in one
    // "/"-joined text and all labels in another.
    q.sql() << QStringLiteral("SELECT LIST(%1, '/') CODES, LIST(%2, '/') LIBELLES").arg(codes, libelles)
            << "FROM PESEE P"
            << "JOIN BONENTRE B ON B.NO_BON = P.NO_BON"
            << "JOIN LOTENTRE L ON L.NO_BON = P.NO_BON AND L.NO_TUERIE = P.NO_TUERIE"
            << "JOIN ARTICLES A ON A.CODE = L.ARTICLE"
            << QStringLiteral("JOIN %1 C ON C.ESPECE_CODE = A.FAMILLE AND C.ENTREE_DATE = B.DATEENTREE").arg(table)
            << "AND C.ENTREE_TUERIE = P.NO_TUERIE AND C.ANIM_PAYS = L.PAYS_NAISSANCE"
            << "AND (C.ANIM_NO_IDENT = P.NO_IDF OR (C.ESPECE_CODE = 'P' AND C.ANIM_NO_IDENT = P.ACHAT))";
    // The extra joins go after the fixed ones and before WHERE, so the codes and libelles
    // expressions can name their aliases (N, I, O, LE).
    q.sql() << jointures;
    q.sql() << "WHERE P.NO_BON = :PBON"
            << "AND P.NO_TUERIE = :PTUERIE"
            << "AND P.NO_PESEE = :PPESEE";
}

}  // namespace

using exportation::TDM;

// Without a connection module, base and transaction are null; the datasets are then given a null
// database and no transaction.
TDM::TDM(ContexteExport& appel)
    : base(appel.FConnexion_mod ? &appel.FConnexion_mod->IBDatabase1 : nullptr),
      transaction(appel.FConnexion_mod ? &appel.FConnexion_mod->IBTransaction1 : nullptr),
      appel_(appel)
{
    initDatasets();
    lireParametres();
}

TDM::~TDM() = default;

void TDM::lireParametres()
{
    TGestionParam p(QStringLiteral("Varen.ini"), QStringLiteral("INI_CONFIG"), appel_.FConnexion_mod.get());
    // The stored text is upper-cased before it is compared, so "vrai" and "Vrai" both count as
    // true, and any other text, such as "OUI", counts as false.
    auto vrai = [&](const char* section, const char* cle, const char* defaut) {
        return p.ReadString(QString::fromLatin1(section), QString::fromLatin1(cle), QString::fromLatin1(defaut))
                   .toUpper()
               == QLatin1String("VRAI");
    };
    NouvCCC = vrai("VAREN", "NOUVCCC", "FAUX");
    Clasteng = vrai("BORDEREAUX", "CLASTENG", "VRAI");
    Mach_clas = vrai("INIPESEE", "MACH_CLAS", "FAUX");
    // Without MACH_CLAS, CLASTENG is forced on, whatever the file says.
    if (!Mach_clas)
        Clasteng = true;
    // Off unless a site asks for it: an expression may legitimately take its time.
    DureeMaxExpression = dureeMaxExpression(p);
}

void TDM::initDatasets()
{
    // All eleven datasets share the one database; a transaction is set only when there is one.
    db::DataSet* tous[] = {&IBQ_RechFormat2, &IBQ_RechFormat, &IBQ_RechMasque,    &IBQ_RechFic,
                           &IBQ_ExpReq,      &IBQ_Pesee,      &IBQ_Ante,          &IBQ_Incident,
                           &IBQ_Lesion,      &IBQ_Dsd,        &IBQ_LireDefinition};
    for (db::DataSet* d : tous) {
        d->setDatabase(base);
        if (transaction)
            d->setTransaction(transaction);
    }

    // Lists the exported lines from position 1 upward, in order; RechExpression steps through
    // these rows by index.
    IBQ_RechFormat2.sql() << "SELECT EXPD_FORMAT, EXPD_EXPRESSION FROM EXPORTDETAIL"
                          << "WHERE EXPD_NOMFIC = :PNOMFIC"
                          << "AND EXPD_POSITION >= 1"
                          << "AND EXPD_EXPORT = 'O'"
                          << "ORDER BY EXPD_POSITION";
    IBQ_RechFormat.sql() << "SELECT EXPD_FORMAT, EXPD_EXPRESSION FROM EXPORTDETAIL"
                         << "WHERE EXPD_NOMFIC = :PNOMFIC"
                         << "AND EXPD_TABLE = :PTABLE"
                         << "AND EXPD_CHAMP = :PCHAMP";
    IBQ_RechMasque.sql() << "SELECT EXPD_FORMAT, EXPD_MASQUE, EXPD_LONGUEUR FROM EXPORTDETAIL"
                         << "WHERE EXPD_NOMFIC = :PNOMFIC"
                         << "AND EXPD_TABLE = :PTABLE"
                         << "AND EXPD_CHAMP = :PCHAMP";
    IBQ_RechFic.sql() << "SELECT Distinct(EXPD_NOMFIC) FROM EXPORTDETAIL"
                      << "WHERE EXPD_NOMFIC = :PFIC";
    // Only named here: construire writes its statement for each run.
    IBQ_ExpReq.setName(QStringLiteral("IBQ_ExpReq"));
    IBQ_Pesee.sql() << "SELECT * FROM PESEE"
                    << "WHERE NO_BON     = :PBON"
                    << "AND     NO_TUERIE = :PTUERIE"
                    << "AND     NO_PESEE   = :PPESEE";

    sqlListe(IBQ_Ante, QStringLiteral("INSPECTION_AM_NC"), QStringLiteral("C.NC_CODE"),
             QStringLiteral("COALESCE(TRIM(N.NC_LIBELLE), '')"),
             {QStringLiteral("LEFT OUTER JOIN CODIF_NON_CONFORMITE N ON N.NC_CODE = C.NC_CODE")});
    sqlListe(IBQ_Incident, QStringLiteral("CARCASSE_INCIDENTS"), QStringLiteral("C.INCID_CODE"),
             QStringLiteral("COALESCE(TRIM(I.INCID_LIBELLE), '')"),
             {QStringLiteral("LEFT OUTER JOIN CODIF_INCIDENT I ON I.INCID_CODE = C.INCID_CODE")});
    sqlListe(IBQ_Lesion, QStringLiteral("CARCASSE_LESIONS"), QStringLiteral("C.ORGA_CODE || '-' || C.LESI_CODE"),
             QStringLiteral("COALESCE(TRIM(O.ORGALIBE), '') || '-' || COALESCE(TRIM(LE.LESILIBE), '')"),
             {QStringLiteral("LEFT OUTER JOIN ORGANE O ON O.ORGACODE = C.ORGA_CODE"),
              QStringLiteral("LEFT OUTER JOIN LESION LE ON LE.LESICODE = C.LESI_CODE")});
    IBQ_Dsd.sql() << "SELECT LIST (NO_DSD,'/') CODEDSD"
                  << "FROM DSD"
                  << "WHERE DSD.NO_PESEE = :PPESEE";

    IBQ_LireDefinition.sql() << "SELECT * FROM EXPORTDETAIL"
                             << "WHERE EXPD_NOMFIC = :PNOMFIC"
                             << "ORDER BY EXPD_POSITION";
}

// ---- look-ups ----

bool TDM::RechercheFic(const QString& NFic)
{
    // Closing before binding resets a query an earlier call may have left open; closing afterwards
    // leaves it ready for the next call.
    IBQ_RechFic.close();
    IBQ_RechFic.paramByName(QStringLiteral("PFIC")).setAsString(NFic);
    IBQ_RechFic.open();
    const bool trouve = !IBQ_RechFic.eof();
    IBQ_RechFic.close();
    return trouve;
}

bool TDM::lignePourChamp(const QString& NFic, const QString& NTable, const QString& NChamp, ExpLigne& ligne,
                         bool avecMasque)
{
    // One helper for both look-ups: avecMasque picks the query and which columns are read, and the
    // other fields of ligne keep whatever they held.
    db::Query& q = avecMasque ? IBQ_RechMasque : IBQ_RechFormat;
    q.close();
    q.paramByName(QStringLiteral("PNOMFIC")).setAsString(NFic);
    q.paramByName(QStringLiteral("PTABLE")).setAsString(NTable);
    q.paramByName(QStringLiteral("PCHAMP")).setAsString(NChamp);
    q.open();
    const bool trouve = !q.eof();
    if (trouve) {
        // The format is trimmed; RechMasque takes its first character, so a blank format makes
        // RechMasque give false.
        ligne.format = q.fieldByName(QStringLiteral("EXPD_FORMAT")).asString().trimmed();
        if (avecMasque) {
            ligne.masque = q.fieldByName(QStringLiteral("EXPD_MASQUE")).asString().trimmed();
            ligne.longueur = int(q.fieldByName(QStringLiteral("EXPD_LONGUEUR")).asInteger());
        } else {
            ligne.expression = q.fieldByName(QStringLiteral("EXPD_EXPRESSION")).asString().trimmed();
        }
    }
    q.close();
    return trouve;
}

QString TDM::RechFormat(const QString& NFic, const QString& NTable, const QString& NChamp)
{
    ExpLigne l;
    // An empty result means either that there is no line or that its format is empty.
    return lignePourChamp(NFic, NTable, NChamp, l, false) ? l.format : QString();
}

bool TDM::RechMasque(const QString& NFic, const QString& NTable, const QString& NChamp, QChar& Ft, QString& Ms, int& Lg)
{
    ExpLigne l;
    if (!lignePourChamp(NFic, NTable, NChamp, l, true) || l.format.isEmpty())
        return false;
    Ft = l.format[0];
    Ms = l.masque;
    Lg = l.longueur;
    return true;
}

QString TDM::RechExpression(const QString& NFic, int positionListe)
{
    IBQ_RechFormat2.close();
    IBQ_RechFormat2.paramByName(QStringLiteral("PNOMFIC")).setAsString(NFic);
    IBQ_RechFormat2.open();
    QString resultat;
    // positionListe counts from 0 over the exported lines: with three lines, 2 gives the third
    // line's expression and 3 gives empty, because moveBy falls short or eof is reached. A
    // negative position also gives empty.
    if (positionListe >= 0 && IBQ_RechFormat2.moveBy(positionListe) == positionListe && !IBQ_RechFormat2.eof())
        resultat = IBQ_RechFormat2.fieldByName(QStringLiteral("EXPD_EXPRESSION")).asString().trimmed();
    IBQ_RechFormat2.close();
    return resultat;
}

QString TDM::aGauche(const QString& s, const QString& separateur)
{
    const int i = s.indexOf(separateur);
    return i < 0 ? s : s.left(i);
}

void TDM::decoupe_ligne(const QString& s, const QString& separateur, QStringList& r)
{
    r.clear();
    if (s.isEmpty())
        return;
    if (separateur.isEmpty()) {
        r << s;
        return;
    }
    // With a separator appended, every piece ends with one, so each step removes a piece plus its
    // separator and the loop ends on an empty remainder. "A;;B" becomes "A;;B;", giving A, "", B,
    // and "A;" gives A and an empty piece.
    QString reste = s + separateur;
    while (!reste.isEmpty()) {
        const QString morceau = aGauche(reste, separateur);
        r << morceau;
        reste.remove(0, morceau.size() + separateur.size());
    }
}

// Example: "=;K1=V1;K2=V2" has "=" as the key/value separator and ";" as the item separator, so it
// gives the items "K1=V1" and "K2=V2". Asking for K2 splits "K2=V2=" into K2, V2, "" and returns
// V2.
QString TDM::getSousParam(const QString& nomParam, const QString& chaineParam)
{
    if (chaineParam.size() < 2)
        return {};
    const QString chaine = chaineParam.trimmed();
    if (chaine.size() < 2)  // blanks around one character: no separators to read
        return {};
    const QString sepValeur = chaine.mid(0, 1);
    const QString sepItem = chaine.mid(1, 1);
    QStringList items;
    decoupe_ligne(chaine.mid(2), sepItem, items);
    for (const QString& item : items) {
        // An item without the key/value separator names no value: it is passed over.
        if (!item.contains(sepValeur))
            continue;
        QStringList morceaux;
        // The appended separator ensures a second piece exists: "K=" becomes "K==", whose value
        // piece is empty.
        decoupe_ligne(item + sepValeur, sepValeur, morceaux);
        if (morceaux.value(0) == nomParam)
            return morceaux.value(1);
    }
    return {};
}

void TDM::decoupe(const QString& origine, QString& table, QString& champ)
{
    // Only the first "." splits: "A.B.C" gives table A and champ "B.C". Without a dot the whole
    // trimmed text is the table and champ is cleared.
    const int i = origine.indexOf(u'.');
    if (i < 0) {
        table = origine.trimmed();
        champ.clear();
        return;
    }
    table = origine.left(i).trimmed();
    champ = origine.mid(i + 1).trimmed();
}

// ---- definition scripts ----

bool executerScriptAffiche(db::SqlScript& script)
{
    // The text shown is the kind, the message up to its "Statement at line" tail, "\nLigne : ",
    // the failing line number, a space and the failing statement.
    auto afficher = [&](const char* genre, const Exception& e) {
        platform::dialogs().message(QString::fromUtf8(genre) + premiereLigne(e.message()) + QStringLiteral("\nLigne : ")
                                        + QString::number(script.errorLine()) + u' ' + script.errorStatement(),
                                    platform::MsgButtons::Ok, platform::MsgKind::Error);
    };
    try {
        script.execute();
    } catch (const EIBInterBaseError& e) {
        afficher("Erreur d'Execution Script N° ", e);
        return false;
    } catch (const Exception& e) {
        afficher("Erreur d'Analyse Script N° ", e);
        return false;
    }
    return true;
}

// ---- script seam ----

QString TDM::traitementDws(const QString& chaineInitale, int NoBon, int noTuerie, const QString& noPesee,
                           const QString& scriptPrg, QString& erreurRetour, QString* messagesExecution)
{
    // Both outputs are cleared first, so the early return for an empty script carries no error
    // left over from a previous call.
    erreurRetour.clear();
    if (messagesExecution)
        messagesExecution->clear();
    if (scriptPrg.isEmpty())
        return chaineInitale;
    // The call's evaluator takes precedence; it receives neither messagesExecution nor
    // DureeMaxExpression.
    if (appel_.evaluateur)
        return appel_.evaluateur(chaineInitale, NoBon, noTuerie, noPesee, scriptPrg, erreurRetour);
    return varen::traitementDws(appel_, chaineInitale, NoBon, noTuerie, noPesee, scriptPrg, erreurRetour,
                                messagesExecution, DureeMaxExpression);
}

// ---- per-run definition ----

ExpDefinition TDM::lireDefinition(const QString& NFic)
{
    ExpDefinition def;
    def.nomFic = NFic;
    IBQ_LireDefinition.close();
    IBQ_LireDefinition.paramByName(QStringLiteral("PNOMFIC")).setAsString(NFic);
    IBQ_LireDefinition.open();
    // Each EXPORTDETAIL row of NFic becomes one line, in EXPD_POSITION order. Indexing runs only
    // once every line has been read.
    for (; !IBQ_LireDefinition.eof(); IBQ_LireDefinition.next())
        def.lignes.push_back(ExpLigne::lire(IBQ_LireDefinition));
    IBQ_LireDefinition.close();
    def.indexer();
    return def;
}

// ---- lists and classification ----

void TDM::listeInspection(db::Query& q, db::DataSet& Source, QString& codes, QString& libelles)
{
    codes.clear();
    libelles.clear();
    q.close();
    // The keys come from Source's current row; NO_PESEE is bound as text, like the weighing number
    // elsewhere in this module.
    q.paramByName(QStringLiteral("PBON")).setAsInteger(Source.fieldByName(QStringLiteral("NO_BON")).asInteger());
    q.paramByName(QStringLiteral("PTUERIE")).setAsInteger(Source.fieldByName(QStringLiteral("NO_TUERIE")).asInteger());
    q.paramByName(QStringLiteral("PPESEE")).setAsString(Source.fieldByName(QStringLiteral("NO_PESEE")).asString());
    q.open();
    // Both outputs are cleared at the start, so finding no row leaves them empty rather than
    // holding the previous row's lists.
    if (!q.eof()) {
        codes = q.field(0).asString();
        libelles = q.field(1).asString();
    }
    q.close();
}

void TDM::RechAnte(db::DataSet& Source, QString& CodeA, QString& LibA)
{
    listeInspection(IBQ_Ante, Source, CodeA, LibA);
}

void TDM::RechIncident(db::DataSet& Source, QString& CodeI, QString& LibI)
{
    listeInspection(IBQ_Incident, Source, CodeI, LibI);
}

void TDM::RechLesion(db::DataSet& Source, QString& CodeL, QString& LibL)
{
    listeInspection(IBQ_Lesion, Source, CodeL, LibL);
}

// Unlike the inspection lists, the DSD look-up is keyed on the weighing number alone.
void TDM::RechDsd(db::DataSet& Source, QString& CodeD)
{
    CodeD.clear();
    IBQ_Dsd.close();
    IBQ_Dsd.paramByName(QStringLiteral("PPESEE"))
        .setAsString(Source.fieldByName(QStringLiteral("NO_PESEE")).asString());
    IBQ_Dsd.open();
    if (!IBQ_Dsd.eof())
        CodeD = IBQ_Dsd.field(0).asString();
    IBQ_Dsd.close();
}

std::optional<PartiesClassement> TDM::VerifClassement(int NBon, int NTuerie, const QString& NPesee, bool Typef)
{
    IBQ_Pesee.close();
    IBQ_Pesee.paramByName(QStringLiteral("PBON")).setAsInteger(NBon);
    IBQ_Pesee.paramByName(QStringLiteral("PTUERIE")).setAsInteger(NTuerie);
    IBQ_Pesee.paramByName(QStringLiteral("PPESEE")).setAsString(NPesee);
    IBQ_Pesee.open();
    // An unknown weighing gives nothing and leaves the caller's parts unchanged.
    if (IBQ_Pesee.eof()) {
        IBQ_Pesee.close();
        return std::nullopt;
    }
    // CLASSEMENT is copied and the query closed before parsing, so IBQ_Pesee is free again
    // whatever analyseClassement does.
    const QString classement = IBQ_Pesee.fieldByName(QStringLiteral("CLASSEMENT")).asString();
    IBQ_Pesee.close();
    PartiesClassement p;
    analyseClassement(classement, Typef, p);
    return p;
}

}  // namespace varen
