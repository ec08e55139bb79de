#pragma once
// The installer of the built-in market-line definition "MCH_NORM_N". Creating it brings
// the definition up to the current level, once per database: the version record
// "EXPORTVAREN" says what has been done. A failure shows its message, sets the stop flag
// ArretConnexion and rolls the main transaction back.
#include "platform/db/sql_script.h"

#include <QString>
#include <cstdint>

namespace varen {

// The installation script: deletes the lines of "MCH_NORM_N" and inserts its fourteen.
extern const char* const kScriptMCH_NORM_N;

class TDM_Script {
public:
    // On the connection module of the current call; runs the update.
    TDM_Script();
    TDM_Script(const TDM_Script&) = delete;
    TDM_Script& operator=(const TDM_Script&) = delete;

    void DataModuleCreate();

    // The built-in definitions' level read from the version record (0: not installed).
    std::int16_t EVersion = 0;
    db::SqlScript IBScript_MCH_NORM_N;

private:
    // Widens EXPD_EXPRESSION and runs the installation script, when EXPORTDETAIL exists.
    void etape1();
};

// The program code of the built-in definitions' version record.
inline constexpr const char* kProgExportVaren = "EXPORTVAREN";

// The installer of the current call, null between calls.
extern TDM_Script* DM_Script;

}  // namespace varen
