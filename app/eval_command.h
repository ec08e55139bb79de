#pragma once
// varen eval: one expression evaluated as the expression editor's test button does.
//   varen eval [--init TEXT] [--bon N] [--tuerie N] [--pesee TEXT] (--file PATH | -e TEXT)
// The value goes to standard output, the error text to standard error, followed for a
// run-time error by the engine's own report (class, message, line and column); the
// exit code is 1 when there is an error text, 2 for bad arguments, 0 otherwise.
#include <QStringList>
#include <QTextStream>

int runEvalCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int evalCommand(const QStringList& args);
