#pragma once
#include <QStringList>

// varen summary [DATABASE]: the tables and their row counts, the weighings and their
// period. args: what follows "summary". Returns the exit code.
int summaryCommand(const QStringList& args);
