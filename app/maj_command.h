#pragma once
// varen maj: the editor of export definitions, opened as the host program opens it, by
// loading libExportVAREN and calling ExportVAREN_Maj on the registered database.
// Exit 0 when the editor closed (or the library said on standard error why it could not
// open it), 2 for arguments or a library that cannot be loaded.
#include <QStringList>
#include <QTextStream>

int runMajCommand(const QStringList& args, QTextStream& err, const QString& library = {});
int majCommand(const QStringList& args);
