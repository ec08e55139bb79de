/*
 * Binds standard output and error to text streams, then returns the demo summary's exit code.
 */
#include "app/summary_command.h"

#include "app/demo/demo_commands.h"

#include <QTextStream>
#include <cstdio>

int summaryCommand(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return varen::demo::runSummary(args, out, err);
}
