#pragma once
// The installer of the built-in market-line definition "MCH_NORM_N". Creating it brings
// the definition up to the current level, once per database: the version record
// "EXPORTVAREN" says what has been done. A failure shows its message, sets the stop flag
// ArretConnexion and rolls the main transaction back.
#include "platform/db/sql_script.h"

#include <QString>
#include <cstdint>

namespace varen {

class TFConnexion_mod;
class TDMB;

// The installation script: deletes the lines of "MCH_NORM_N" and inserts its fourteen.
extern const char* const kScriptMCH_NORM_N;

class TDM_Script {
public:
    // On a call's connection module (whose stop flag it sets) and utility module; runs the
    // update.
    TDM_Script(TFConnexion_mod* connexion, TDMB& dmb);
    TDM_Script(const TDM_Script&) = delete;
    TDM_Script& operator=(const TDM_Script&) = delete;

    void DataModuleCreate();

    // The built-in definitions' level read from the version record (0: not installed).
    std::int16_t EVersion = 0;
    db::SqlScript IBScript_MCH_NORM_N;

private:
    // Widens EXPD_EXPRESSION and runs the installation script, when EXPORTDETAIL exists.
    void etape1();

    TFConnexion_mod* connexion_;
    TDMB& dmb_;
};

// The program code of the built-in definitions' version record.
inline constexpr const char* kProgExportVaren = "EXPORTVAREN";

}  // namespace varen
