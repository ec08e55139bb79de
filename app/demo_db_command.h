#pragma once
#include <QStringList>

// varen demo-db PATH [--weighings N] [--days D] [--seed S] [--register]
// args: what follows "demo-db". Returns the exit code.
int demoDbCommand(const QStringList& args);
