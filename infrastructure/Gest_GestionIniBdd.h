#pragma once
// The database parameter store: the contents of the product suite's INI files, per
// workstation ("poste") and user ("session"), in the table INI_CONFIG (or its working
// copy INI_CONFIG_TMP, or its archive INI_CONFIG_ARCH). Reached through the parameter
// facade; the write path of the parameter model updater.
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>

namespace varen {

class TFConnexion_mod;

// What a write puts in the setting's row (created when missing). The active flag goes
// with the value, when one is given.
enum class ModeEcriture {
    Definition,  // the descriptions; the value only in a new row
    Valeur,  // the value, not the descriptions
    Copie,  // the value and the descriptions
};

// One setting with its descriptions, as a write takes it; the defaults are the usual
// ones of a value written for this workstation and user. A poste or session "defaut"
// (any case) is this workstation's or user's; the poste "ALL" is every workstation and
// user the table knows. The names are written in upper case, the descriptions as given.
struct ParametreIni {
    QString poste = QStringLiteral("defaut");
    QString posteLib{};
    QString session = QStringLiteral("defaut");
    QString sessionLib{};
    QString fichier{};
    QString section{};
    QString sectionLib{};
    // Set only in a row without one; -1: the level of the section's other rows (2 when none).
    int sectionNiveau = 2;
    QString sectionRubrique{};
    QString champ{};
    QString champActif = QStringLiteral("O");  // empty: left as it is
    QString champValeur{};
    int champNiveau = 2;
    QString champValeurPossible{};
    QString champValeurDef{};
    QString champAide{};
};

// A branch of the settings tree: a level left empty, and those after it, take every value.
struct BrancheIni {
    QString poste{};
    QString session{};
    QString fichier{};
    QString section{};
    QString champ{};
};

class TDMGest_GestionIniBdd {
public:
    // On a call's connected connection module; binds the datasets to the store's own
    // transaction and starts it.
    explicit TDMGest_GestionIniBdd(TFConnexion_mod* connexion);
    // Commits the store's transaction if it is active.
    ~TDMGest_GestionIniBdd();
    TDMGest_GestionIniBdd(const TDMGest_GestionIniBdd&) = delete;
    TDMGest_GestionIniBdd& operator=(const TDMGest_GestionIniBdd&) = delete;

    void InitialisationIni(const QString& modeUtilisation, const QString& tableIniConfig);

    QString ReadStringAvance(const QString& Fichier, const QString& Section, const QString& Champ,
                             const QString& ValeurParDefaut, const QString& idPoste, const QString& session);
    int ReadIntegerAvance(const QString& Fichier, const QString& Section, const QString& Champ, int ValeurParDefaut,
                          const QString& idPoste, const QString& session);
    double ReadFloatAvance(const QString& Fichier, const QString& Section, const QString& Champ, double ValeurParDefaut,
                           const QString& idPoste, const QString& session);
    void ReadSectionsAvance(const QString& Fichier, QStringList& laListe, const QString& idPoste,
                            const QString& session);
    bool ValueExistsAvance(const QString& Fichier, const QString& Section, const QString& Ident, const QString& idPoste,
                           const QString& session);
    bool SectionExistsAvance(const QString& Fichier, const QString& section, const QString& idPoste,
                             const QString& session);

    // Writes one setting's row, created when missing.
    void WriteStringAvance(ModeEcriture mode, const ParametreIni& parametre);
    // The same with a number for the value (parametre.champValeur is not read).
    void WriteIntegeravance(ModeEcriture mode, const ParametreIni& parametre, int champValeur);

    void modifChamp(const QString& idPoste, const QString& session, const QString& fichier, const QString& section,
                    const QString& champ, const QString& aModifier, const QString& newValeur, bool echecSilence);
    void changerNiveau(const QString& d_poste, const QString& d_session, const QString& d_fichier,
                       const QString& d_section, const QString& d_champ, const QString& newNiveau,
                       const QString& porte);
    // Copies the rows of a branch to another of the same depth; source and destination
    // the same, adds the branch again with its deepest level renamed "NEWPOSTE",
    // "NEWSESSION", ... and returns that name.
    QString copier(const BrancheIni& source, const BrancheIni& destination);
    bool iniExiste(const QString& idPoste, const QString& session, const QString& fichier);
    void ImportationFichierIni(const QString& cheminFichierIni, bool forcage, const QString& idPoste,
                               const QString& session);

    // Brings the parameter catalogue of every workstation and user up to date.
    void majModele();

    QString getIdPc();
    QString getNomPc();
    QString getNomSession();
    QString getAdMac();
    QString GetAdapterInfo(unsigned char Lana);

    void setTransactionExterne(db::Transaction* newTransaction);
    void Commit();  // keeps the transaction open
    void Rollback();  // keeps the transaction open

    db::Database& database();
    db::Transaction& transaction();

    // Members, in the order of the data module.
    db::EditDataSet DS_INI;
    db::Query IB_INI;
    db::Query IB_temp;
    db::Transaction IB_TransactionIniInterne;
    int IB_TransactionIniInterneTag = 2;

    QString modeUtilisation;
    QString tableIniConfig;

private:
    int getNiveauSection(const QString& poste, const QString& session, const QString& fichier, const QString& section);
    // Steps 3 to 7 of a write, for a poste and session already resolved.
    void ecrireLigne(ModeEcriture mode, const ParametreIni& parametre);
    db::Transaction* transaction_ = nullptr;
};

}  // namespace varen
