#pragma once
// The per-call database connection shared by both libraries: finds the database
// through the user's registry (or asks for its path), connects, starts the main
// transaction, and keeps the per-program version records of VERSCRIPT.
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "platform/database_location.h"
#include "infrastructure/Appel.h"

#include <QString>
#include <cstdint>

namespace varen {

// The registry key of the current user that locates the database.
inline const char* const kCleRegistreVaren = platform::kVarenRegistryKey;

class Appel;

class TFConnexion_mod {
public:
    // The module of a call, whose stop flag it sets (see Appel::connecter).
    explicit TFConnexion_mod(Appel& appel);
    ~TFConnexion_mod();
    TFConnexion_mod(const TFConnexion_mod&) = delete;
    TFConnexion_mod& operator=(const TFConnexion_mod&) = delete;

    void DataModuleCreate();

    // The version number stored for a program code, 0 when it has no row. Database
    // errors reach the caller.
    int LectVersion(const QString& Prog);
    // Increments Eversion, then stores it for Prog with the current date and time;
    // false (after a message) when the row cannot be written. Posts, does not commit.
    bool EcritVersion(const QString& Prog, std::int16_t& Eversion);

    // Declared in this order so that the database outlives what uses it.
    db::Database IBDatabase1;
    db::Transaction IBTransaction1;
    db::EditDataSet IBD_Verscript;
    db::Transaction IB_TransactionIniParam;
    int IB_TransactionIniParamTag = 1;

    QString Nombase;
    bool modeDegrade = false;
    // The connection (db::Database::connectionSerial) on which the parameter facade found
    // its tables, 0 for none yet.
    std::uint64_t tablesIniVues = 0;

    Appel& appel;

private:
    bool ouvrir(const QString& path, const QString& user, const QString& password);
};

// The label of a program code of the product suite; empty when the code is unknown.
QString LibelleProgramme(const QString& Prog);

// True when the call has no connection module or it runs without its database.
bool EstModeDegrade(const Appel& appel);

}  // namespace varen
