#pragma once
#include <QStringList>

// varen register DATABASE [--user U] [--password P]: makes DATABASE the current
// user's database, as the path dialog does after a successful connection.
int registerCommand(const QStringList& args);

// varen where: prints the database the libraries will open and where that is kept.
int whereCommand(const QStringList& args);
