#pragma once
// varen export: runs an export definition as the host program does, by loading
// libExportVAREN and calling ExportVAREN_Exp.
//   varen export CODE SUBPARAMS OUTFILE
// Exit code 0 with the number of lines written on standard output; 1 with the library's
// error text on standard error; 2 for bad arguments or a library that cannot be loaded.
#include <QStringList>
#include <QTextStream>

// library: the path of libExportVAREN; empty looks in the build's plug-in folder, then
// next to the executable.
int runExportCommand(const QStringList& args, QTextStream& out, QTextStream& err, const QString& library = {});
int exportCommand(const QStringList& args);
