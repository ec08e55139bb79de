#pragma once
// varen param: the settings of the current workstation and user, as the libraries see
// them (INI files or the database parameter store, by the database's mode row).
//   varen param get FILE SECTION KEY [--default V]
//   varen param set FILE SECTION KEY VALUE
//   varen param import INIFILE [--force]
//   varen param update-model
#include <QStringList>
#include <QTextStream>

// Writes to the given streams and returns the exit code: 0 done, 1 failed (or, for get,
// the key is not set and no default was given), 2 bad arguments.
int runParamCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// The same on the process's standard output and error.
int paramCommand(const QStringList& args);
