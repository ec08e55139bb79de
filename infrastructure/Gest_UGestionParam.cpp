#include "infrastructure/Gest_UGestionParam.h"

#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gest_GestionIniBdd.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/ini_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <iterator>

namespace varen {

namespace {

// The columns shared by the three parameter tables.
const char* const kColonnesIni =
    "POSTE VARCHAR(50) NOT NULL, "
    "POSTE_LIB VARCHAR(50), "
    "SESSION VARCHAR(50) NOT NULL, "
    "SESSION_LIB VARCHAR(50), "
    "FICHIER VARCHAR(50) NOT NULL, "
    "SECTION VARCHAR(50) NOT NULL, "
    "SECTION_LIB VARCHAR(50), "
    "SECTION_NIVEAU INTEGER, "
    "SECTION_RUBRIQUE VARCHAR(50), "
    "CHAMP VARCHAR(50) NOT NULL, "
    "CHAMP_ACTIF CHAR(1), "
    "CHAMP_VALEUR VARCHAR(200), "
    "CHAMP_NIVEAU INTEGER, "
    "CHAMP_VALEURPOSSIBLE VARCHAR(200), "
    "CHAMP_VALEURDEF VARCHAR(200), "
    "CHAMP_AIDE VARCHAR(200), ";

QString creationTable(const QString& table, const QString& premieresColonnes, const QString& cle)
{
    return QStringLiteral("CREATE TABLE %1 (%2%3CONSTRAINT PK_%1 PRIMARY KEY (%4))")
        .arg(table, premieresColonnes, QLatin1String(kColonnesIni), cle);
}

const char* const kCle = "POSTE, SESSION, FICHIER, SECTION, CHAMP";
const char* const kLigneMode = "SELECT * FROM LICENCE WHERE LICECODE=1";

void executer(db::Transaction& tr, const QString& sql)
{
    db::Query q(tr.database(), &tr);
    q.sql() << sql;
    q.execSql();
}

// The mode of the mode row, none without the row.
std::optional<QString> lireLigneMode(db::Transaction& tr)
{
    db::Query q(tr.database(), &tr);
    q.sql() << QLatin1String(kLigneMode);
    q.open();
    std::optional<QString> mode;
    if (!q.isEmpty())
        mode = q.fieldByName(QStringLiteral("LICEENRG")).asString();
    q.close();
    return mode;
}

// "Varen.ini" -> "VAREN"; a folder given with the name stays as it is for the file.
QString nomParametre(const QString& nom)
{
    QString resultat = nom.toUpper();
    resultat.remove(QStringLiteral(".INI"));
    return resultat;
}

QString cheminFichier(const QString& nom)
{
    const qsizetype barre = nom.lastIndexOf(QLatin1Char('/'));
    return nom.left(barre + 1) + nomParametre(nom.mid(barre + 1)) + QStringLiteral(".INI");
}

}  // namespace

TGestionParam::TGestionParam(const QString& nomFichier_, const QString& tableIniConfig_, TFConnexion_mod* connexion)
    : tableIniConfig(tableIniConfig_), connexion_(connexion)
{
    const QString nom = nomParametre(nomFichier_);
    if (!connexion_ || connexion_->modeDegrade) {
        mode = QStringLiteral("N");
    } else {
        const std::optional<QString> ligneMode = creerTablesIni();
        try {
            if (ligneMode) {
                mode = *ligneMode;
            } else {
                db::Query q(&connexion_->IBDatabase1, &connexion_->IBTransaction1);
                q.sql() << QLatin1String(kLigneMode);
                q.open();
                if (q.isEmpty())
                    throw EDatabaseError(QStringLiteral("LICENCE : ligne 1 absente"));
                mode = q.fieldByName(QStringLiteral("LICEENRG")).asString();
                q.close();
            }
            if (mode.isEmpty())
                throw EDatabaseError(QStringLiteral("LICENCE : mode vide"));
        } catch (const Exception&) {
            mode = QStringLiteral("N");
        }
    }
    BDD = mode != QLatin1String("N");
    if (BDD) {
        IniBddG = std::make_unique<TDMGest_GestionIniBdd>(connexion_);
        IniBddG->InitialisationIni(mode, tableIniConfig);
    } else {
        IniFileG = std::make_unique<platform::IniFile>(cheminFichier(nomFichier_));
    }
    nomFichier = nom;
}

TGestionParam::~TGestionParam() = default;

QString TGestionParam::getMode() const
{
    return mode;
}

QString TGestionParam::ReadString(const QString& Section, const QString& Champ, const QString& ValeurParDefaut)
{
    if (BDD)
        return IniBddG->ReadStringAvance(nomFichier, Section, Champ, ValeurParDefaut, QStringLiteral("defaut"),
                                         QStringLiteral("defaut"));
    return IniFileG->ReadString(Section, Champ, ValeurParDefaut);
}

int TGestionParam::ReadInteger(const QString& Section, const QString& Champ, int ValeurParDefaut)
{
    if (BDD)
        return IniBddG->ReadIntegerAvance(nomFichier, Section, Champ, ValeurParDefaut, QStringLiteral("defaut"),
                                          QStringLiteral("defaut"));
    return IniFileG->ReadInteger(Section, Champ, ValeurParDefaut);
}

double TGestionParam::ReadFloat(const QString& Section, const QString& Champ, double ValeurParDefaut)
{
    if (BDD)
        return IniBddG->ReadFloatAvance(nomFichier, Section, Champ, ValeurParDefaut, QStringLiteral("defaut"),
                                        QStringLiteral("defaut"));
    return IniFileG->ReadFloat(Section, Champ, ValeurParDefaut);
}

void TGestionParam::WriteString(const QString& Section, const QString& Champ, const QString& champValeur)
{
    if (!BDD) {
        IniFileG->WriteString(Section, Champ, champValeur);
        return;
    }
    IniBddG->WriteStringAvance(ModeEcriture::Valeur,
                               {.fichier = nomFichier, .section = Section, .champ = Champ, .champValeur = champValeur});
    IniBddG->Commit();
}

void TGestionParam::WriteInteger(const QString& Section, const QString& Champ, int champValeur)
{
    if (!BDD) {
        IniFileG->WriteInteger(Section, Champ, champValeur);
        return;
    }
    IniBddG->WriteIntegeravance(ModeEcriture::Valeur, {.fichier = nomFichier, .section = Section, .champ = Champ},
                                champValeur);
    IniBddG->Commit();
}

void TGestionParam::ReadSections(QStringList& laListe)
{
    if (BDD)
        IniBddG->ReadSectionsAvance(nomFichier, laListe, QStringLiteral("defaut"), QStringLiteral("defaut"));
    else
        IniFileG->ReadSections(laListe);
}

bool TGestionParam::SectionExists(const QString& Section)
{
    if (BDD)
        return IniBddG->SectionExistsAvance(nomFichier, Section, QStringLiteral("defaut"), QStringLiteral("defaut"));
    return IniFileG->SectionExists(Section);
}

bool TGestionParam::ValueExists(const QString& Section, const QString& Ident)
{
    if (BDD)
        return IniBddG->ValueExistsAvance(nomFichier, Section, Ident, QStringLiteral("defaut"),
                                          QStringLiteral("defaut"));
    return IniFileG->ValueExists(Section, Ident);
}

void TGestionParam::chargerFichierIni()
{
    if (!BDD)
        return;
    if (ReadInteger(QStringLiteral("VERSION"), QStringLiteral("NUMERO"), 0) == 0) {
        IniBddG->WriteStringAvance(ModeEcriture::Valeur, {.fichier = nomFichier,
                                                          .section = QStringLiteral("VERSION"),
                                                          .sectionNiveau = 3,
                                                          .champ = QStringLiteral("NUMERO"),
                                                          .champValeur = QStringLiteral("0"),
                                                          .champNiveau = 3});
        IniBddG->Commit();
    }
    for (const char* fichier : {"VAREN.ini", "BRAVIC.ini", "TOLSAN.ini", "MERVEL.ini", "PODRAC.ini", "VAREN_ZOD.ini"}) {
        IniBddG->ImportationFichierIni(QLatin1String(fichier), false, QStringLiteral("defaut"),
                                       QStringLiteral("defaut"));
        IniBddG->Commit();
    }
}

void TGestionParam::majModele()
{
    if (BDD)
        IniBddG->majModele();
}

bool TGestionParam::tableExiste(db::Transaction& tr, const QString& name)
{
    db::Query q(tr.database(), &tr);
    q.sql() << QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :NameTable");
    q.paramByName(QStringLiteral("NameTable")).setAsString(name.toUpper());
    q.open();
    const bool existe = !q.isEmpty();
    q.close();
    return existe;
}

bool TGestionParam::champExiste(db::Transaction& tr, const QString& table, const QString& column)
{
    db::Query q(tr.database(), &tr);
    q.sql() << QStringLiteral(
        "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :NameTable "
        "AND UPPER(RDB$FIELD_NAME) = :FieldName");
    q.paramByName(QStringLiteral("NameTable")).setAsString(table.toUpper());
    q.paramByName(QStringLiteral("FieldName")).setAsString(column.toUpper());
    q.open();
    const bool existe = !q.isEmpty();
    q.close();
    return existe;
}

std::optional<QString> TGestionParam::creerTablesIni()
{
    // Everything here runs in a transaction of its own, each creation committed as soon as
    // it is made. The store that comes next reads through its own transaction, which sees
    // committed tables only, and the tables must outlast whatever becomes of the caller's
    // work. IBTransaction1 is not committed instead: when a facade is created it may hold
    // work its caller has not settled yet (a script's writes, which the evaluation rolls
    // back at its end; an editor's pending lines), which a commit here would keep by surprise.
    // The transaction waits, for a bounded time, on a creation another program has under
    // way: that one commits in a moment, and the loser then finds the object made.
    db::Transaction tr(&connexion_->IBDatabase1);
    db::TransactionOptions attente;
    attente.wait = true;
    attente.lockTimeoutSeconds = 10;
    tr.setOptions(attente);

    std::optional<QString> ligneMode;
    struct Etape {
        std::function<bool()> aFaire;
        std::function<void()> faire;
        const char* message;
    };
    const Etape etapes[] = {
        {[&] { return !tableExiste(tr, QStringLiteral("INI_CONFIG")); },
         [&] { executer(tr, creationTable(QStringLiteral("INI_CONFIG"), QString(), QLatin1String(kCle))); },
         "Erreur GestionIni, creation table INI_CONFIG : "},
        {[&] { return !tableExiste(tr, QStringLiteral("INI_CONFIG_TMP")); },
         [&] { executer(tr, creationTable(QStringLiteral("INI_CONFIG_TMP"), QString(), QLatin1String(kCle))); },
         "Erreur GestionIni, creation table INI_CONFIG_TMP : "},
        {[&] { return !tableExiste(tr, QStringLiteral("INI_CONFIG_ARCH")); },
         [&] {
             executer(tr, creationTable(QStringLiteral("INI_CONFIG_ARCH"), QStringLiteral("DATE_ARCH DATE NOT NULL, "),
                                        QStringLiteral("DATE_ARCH, ") + QLatin1String(kCle)));
         },
         "Erreur GestionIni, creation table INI_CONFIG_ARCH : "},
        {[&] { return !champExiste(tr, QStringLiteral("INI_CONFIG_TMP"), QStringLiteral("FLAG_MODIF")); },
         [&] {
             executer(tr, QStringLiteral("ALTER TABLE INI_CONFIG_TMP") + QStringLiteral(" ADD FLAG_MODIF VARCHAR(1);"));
         },
         "Erreur GestionIni, creation champs FLAG_MODIF dans table INI_CONFIG_TMP : "},
        {[&] {
             ligneMode = lireLigneMode(tr);
             return !ligneMode;
         },
         [&] {
             executer(tr, QStringLiteral("INSERT INTO LICENCE (LICECODE, LICELIBE, LICEENRG) "
                                         "VALUES (1,'MODE_GESTION_INI', 'N');"));
             ligneMode = QStringLiteral("N");
         },
         "Erreur GestionIni, activation dans table licence : "},
    };
    // The three tables and the column, once found on a connection, are not looked for
    // again while it lasts: every facade of a call checks them, and a market line
    // creates two. The mode row is always checked.
    const db::Database& base = connexion_->IBDatabase1;
    const bool dejaVues = base.connectionSerial() != 0 && base.connectionSerial() == connexion_->tablesIniVues;
    const size_t etapesDuSchema = 4;
    for (size_t i = 0; i < std::size(etapes); ++i) {
        if (i < etapesDuSchema && dejaVues)
            continue;
        try {
            if (!tr.active())
                tr.start();
            if (etapes[i].aFaire()) {
                etapes[i].faire();
                tr.commitRetaining();
            }
        } catch (const Exception& e) {
            // Undone whole, then looked at anew: when another program made the object
            // meanwhile (the two started at once), there is nothing left to do here.
            bool faitAilleurs = false;
            try {
                if (tr.active())
                    tr.rollback();
                tr.start();
                faitAilleurs = !etapes[i].aFaire();
            } catch (const Exception&) {
            }
            if (faitAilleurs)
                continue;
            platform::dialogs().message(QString::fromUtf8(etapes[i].message) + e.message());
            if (tr.active())
                tr.rollback();
            return std::nullopt;
        }
    }
    try {
        if (tr.active())
            tr.commit();
    } catch (const Exception&) {
        // Only reads are left to end: every creation is committed already.
    }
    // Everything is in place and committed: a rollback of the caller cannot take it back.
    connexion_->tablesIniVues = base.connectionSerial();
    return ligneMode;
}

}  // namespace varen
