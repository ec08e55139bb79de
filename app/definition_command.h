#pragma once
// varen definition: export definitions as script files, so that integrators can keep
// them under version control, through the same module calls as the editor's buttons.
//   varen definition export CODE FILE   writes the definition CODE as a script file
//   varen definition import FILE        runs a script file (its COMMIT keeps the rows)
//   varen definition create-detail      makes the reference definition "DETAIL"
//   varen definition delete CODE        removes a definition before its file is read again
// All on the registered database, opened as an entry point opens it.
#include <QStringList>
#include <QTextStream>

// Exit code: 0 done, 1 failed (the module has shown why), 2 bad arguments.
int runDefinitionCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int definitionCommand(const QStringList& args);
