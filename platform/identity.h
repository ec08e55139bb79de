#pragma once
// Who and where: the names the host records in its logs and locks.
#include <QString>

namespace varen::platform {

// The host name without its domain, in upper case, as Windows reports the
// computer name.
QString computerName();

// The logged-on user in upper case: the account of the effective user id, else
// $USER, else $LOGNAME.
QString userName();

}  // namespace varen::platform
