#pragma once
// varen inspect: one inspection of one carcass, as the host program asks for it, by
// loading libHalvane and calling Form_Insp_DLLXE (or Form_Insp_DLLXEH with --owner) on
// the registered database, the arguments converted as the host converts them.
//   varen inspect MODE BON TUERIE DATE PAYS IDENT ESPECE OPER POSTE [--owner WINID]
// DATE is dd/mm/yyyy or dd/mm/yyyy hh:nn:ss. Exit 0 once the call returned, 1 without a
// display (nothing opened), 2 for bad arguments or a library that cannot be loaded.
#include <QStringList>
#include <QTextStream>

int runInspectCommand(const QStringList& args, QTextStream& err, const QString& library = {});
int inspectCommand(const QStringList& args);
