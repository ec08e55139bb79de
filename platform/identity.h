#pragma once
// Who and where: the names the host records in its logs and locks.
#include <QString>
#include <QStringList>

namespace varen::platform {

// The host name without its domain, in upper case, as Windows reports the
// computer name.
QString computerName();

// The logged-on user in upper case: the account of the effective user id, else
// $USER, else $LOGNAME.
QString userName();

// The hardware addresses of the network adapters, in the system's order, as
// "02-FC-00-00-00-01"; loopback and all-zero addresses are left out. On Linux they
// come from sysClassNet (normally /sys/class/net), ordered by interface index.
QStringList adapterAddresses(const QString& sysClassNet = QStringLiteral("/sys/class/net"));

}  // namespace varen::platform
