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

    // mode 1: definition (description only for an existing key), 2: value, 3: copy (all).
    void WriteStringAvance(int mode, const QString& idPoste, const QString& posteLib, const QString& session,
                           const QString& sessionLib, const QString& fichier, const QString& section,
                           const QString& sectionLib, int sectionNiveau, const QString& sectionRubrique,
                           const QString& champ, const QString& champActif, const QString& champValeur, int champNiveau,
                           const QString& champValeurPossible, const QString& champValeurDef, const QString& champAide);
    void WriteIntegeravance(int mode, const QString& idPoste, const QString& posteLib, const QString& session,
                            const QString& sessionLib, const QString& fichier, const QString& section,
                            const QString& sectionLib, int sectionNiveau, const QString& sectionRubrique,
                            const QString& champ, const QString& champActif, int champValeur, int champNiveau,
                            const QString& champValeurPossible, const QString& champValeurDef,
                            const QString& champAide);

    void modifChamp(const QString& idPoste, const QString& session, const QString& fichier, const QString& section,
                    const QString& champ, const QString& aModifier, const QString& newValeur, bool echecSilence);
    void changerNiveau(const QString& d_poste, const QString& d_session, const QString& d_fichier,
                       const QString& d_section, const QString& d_champ, const QString& newNiveau,
                       const QString& porte);
    QString copier(const QString& s_poste, const QString& s_Session, const QString& s_Fichier, const QString& s_Section,
                   const QString& s_Champ, const QString& d_poste, const QString& d_session, const QString& d_fichier,
                   const QString& d_section, const QString& d_champ);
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
    void ecrireLigne(int mode, const QString& poste, const QString& posteLib, const QString& session,
                     const QString& sessionLib, const QString& fichier, const QString& section,
                     const QString& sectionLib, int sectionNiveau, const QString& sectionRubrique, const QString& champ,
                     const QString& champActif, const QString& champValeur, int champNiveau,
                     const QString& champValeurPossible, const QString& champValeurDef, const QString& champAide);
    db::Transaction* transaction_ = nullptr;
};

}  // namespace varen
