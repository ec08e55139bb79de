#pragma once
#include <QStringList>
#include <cstdio>

// varen register DATABASE [--user U] [--password -]: makes DATABASE the current user's
// database, as the path dialog does after a successful connection. The password comes
// from standard input (--password -), ISC_PASSWORD, or a question without echo on the
// terminal, never necessarily from the command line, which other accounts can see.
int registerCommand(const QStringList& args);
// The same with its streams given: in is what "--password -" and the question read.
int runRegisterCommand(const QStringList& args, std::FILE* in, std::FILE* out, std::FILE* err);

// varen where: prints the database the libraries will open and where that is kept.
int whereCommand(const QStringList& args);
