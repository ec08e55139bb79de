#pragma once
// The embedded engine must share database files between the processes of a workstation
// (a host, a second host window, varen in a terminal). Its default server mode opens a
// file exclusively, so the libraries point the engine at a private configuration folder
// whose firebird.conf asks for SuperClassic. The folder is made once per user.
#include <QString>

namespace varen::db {

// Sets FIREBIRD to the private folder before the client library reads its configuration.
// Leaves a FIREBIRD that is already set alone. Returns the folder in use.
QString ensureEmbeddedConfiguration();

}  // namespace varen::db
