/*
 * Runs demo-db with standard output and error as streams, returning its exit code.
 */
#include "app/demo_db_command.h"

#include "app/demo/demo_commands.h"

#include <QTextStream>
#include <cstdio>

int demoDbCommand(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return varen::demo::runDemoDb(args, out, err);
}
