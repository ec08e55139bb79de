#pragma once
// The varen commands that make and describe a host database: "demo-db" and "summary".
// They write to the given streams and return the process exit code, so that the tests
// can run them like the program does.
#include "app/demo/demo_database.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace varen::demo {

struct DemoDbArguments {
    QString path;
    DemoOptions options;
    bool registerDatabase = false;
};

// Reads "PATH [--weighings N] [--days D] [--seed S] [--register]" (options also as
// --name=value). Returns an empty string, or what is wrong with the arguments.
QString parseDemoDbArguments(const QStringList& args, DemoDbArguments& out);
QString demoDbUsage();
QString summaryUsage();

// The registry key where the host finds its database.

// varen demo-db: 0 when the database was made, 1 when making it failed, 2 on bad arguments.
int runDemoDb(const QStringList& args, QTextStream& out, QTextStream& err);

// varen summary [DATABASE]: the tables with their row counts, the number of weighings
// and their period. Without an argument the database is the registry's nom_base.
int runSummary(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace varen::demo
