#pragma once
// The per-call database connection shared by both libraries: finds the database
// through the user's registry (or asks for its path), connects, starts the main
// transaction, and keeps the per-program version records of VERSCRIPT.
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "platform/database_location.h"

#include <QString>
#include <cstdint>

namespace varen {

// The registry key of the current user that locates the database.
inline const char* const kCleRegistreVaren = platform::kVarenRegistryKey;

class TFConnexion_mod {
public:
    TFConnexion_mod();
    ~TFConnexion_mod();
    TFConnexion_mod(const TFConnexion_mod&) = delete;
    TFConnexion_mod& operator=(const TFConnexion_mod&) = delete;

    // Creates the module the way an entry point does: the library-wide reference is
    // set first, then the module locates and opens the database.
    static TFConnexion_mod* Create();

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

private:
    bool ouvrir(const QString& path, const QString& user, const QString& password);
};

// The label of a program code of the product suite; empty when the code is unknown.
QString LibelleProgramme(const QString& Prog);

// The connection module of the current call, null between calls.
extern TFConnexion_mod* FConnexion_mod;
// True means "stop": the database could not be opened, or a start-up step failed.
extern bool ArretConnexion;
// True when there is no connection module or it runs without its database.
bool EstModeDegrade();
// What an entry point does at the end of its call: commit the main transaction if it is
// active, disconnect, free the module and clear the reference.
void LibereConnexion();

}  // namespace varen
