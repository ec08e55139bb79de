#pragma once
// varen ligne / varen entete: the normalised market line of one weighing and its header,
// as the host program asks for them, by loading libExportVAREN and calling
// ExportVAREN_ExpLigne or ExportVAREN_ExpEntete.
//   varen ligne NOBON NOTUERIE NOPESEE
//   varen entete
// The returned line (an error text included) is printed on standard output and the exit
// status is 0; an empty result prints an empty line. Exit 2 for bad arguments or a
// library that cannot be loaded.
#include <QStringList>
#include <QTextStream>

int runLigneCommand(const QStringList& args, QTextStream& out, QTextStream& err, const QString& library = {});
int runEnteteCommand(const QStringList& args, QTextStream& out, QTextStream& err, const QString& library = {});
int ligneCommand(const QStringList& args);
int enteteCommand(const QStringList& args);
