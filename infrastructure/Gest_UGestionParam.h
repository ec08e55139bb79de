#pragma once
// One INI-style way to read and write a setting of a named parameter file, whether the
// site keeps its settings in INI files or in the database parameter store. The choice is
// made once, at creation, from the database's mode row (LICENCE, LICECODE 1) and the
// state of the connection; a degraded connection always means INI files.
//
// In database mode every access is for this workstation (or all of them in mode "S")
// and the current user. In file mode the file is the parameter file name in upper case
// with ".INI" added, a bare name being looked for in the user's configuration folder
// (platform/ini_file.h).
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace varen {

class TDMGest_GestionIniBdd;
class TFConnexion_mod;
namespace db {
class Transaction;
}
namespace platform {
class IniFile;
}

class TGestionParam {
public:
    // nomFichier: "Varen.ini", "VAREN.INI" and "Varen" all name the parameter file VAREN.
    // Creates the missing parameter tables and the mode row first, committed at once in a
    // transaction of their own (the main transaction is left as it is); their failures are
    // shown, not raised. On the given call's connection module; without one, or degraded,
    // the settings are in files.
    TGestionParam(const QString& nomFichier, const QString& tableIniConfig, TFConnexion_mod* connexion);
    // Frees the store, which commits its transaction.
    ~TGestionParam();
    TGestionParam(const TGestionParam&) = delete;
    TGestionParam& operator=(const TGestionParam&) = delete;

    // The mode letter in force; "N" is file mode.
    QString getMode() const;

    QString ReadString(const QString& Section, const QString& Champ, const QString& ValeurParDefaut);
    int ReadInteger(const QString& Section, const QString& Champ, int ValeurParDefaut);
    double ReadFloat(const QString& Section, const QString& Champ, double ValeurParDefaut);
    // Database mode: written and committed at once.
    void WriteString(const QString& Section, const QString& Champ, const QString& champValeur);
    void WriteInteger(const QString& Section, const QString& Champ, int champValeur);
    // Database mode appends to the list; file mode replaces its contents.
    void ReadSections(QStringList& laListe);
    bool SectionExists(const QString& Section);
    bool ValueExists(const QString& Section, const QString& Ident);

    // Database mode: sets the version key if it is missing, then imports the suite's six
    // INI files that this workstation and user do not have yet. File mode: nothing.
    void chargerFichierIni();
    // Database mode: brings the parameter catalogue up to date. File mode: nothing.
    void majModele();

    // The parameter file name: upper case, without ".INI".
    const QString& fichier() const { return nomFichier; }

private:
    // The mode found in (or just written to) the mode row; none when a step failed.
    std::optional<QString> creerTablesIni();
    bool tableExiste(db::Transaction& tr, const QString& name);
    bool champExiste(db::Transaction& tr, const QString& table, const QString& column);

    std::unique_ptr<TDMGest_GestionIniBdd> IniBddG;
    std::unique_ptr<platform::IniFile> IniFileG;
    bool BDD = false;
    QString nomFichier;
    QString mode;
    QString tableIniConfig;
    TFConnexion_mod* connexion_;
};

}  // namespace varen
