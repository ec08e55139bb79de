#pragma once
// Where the current user's Varen database is: the three values of the registry key
// "\Software\Tessamont\Varen Dizorira" that both libraries read at every call.
#include <QString>

namespace varen::platform {

inline constexpr const char* kVarenRegistryKey = "\\Software\\Tessamont\\Varen Dizorira";

struct DatabaseLocation {
    QString name;  // nom_base: a local path or host[/port]:path
    QString user;  // nom_user
    QString password;  // mot_passe
    QString keptIn;  // where the values are stored, for messages
    bool openToOthers = false;  // other accounts may read keptIn (see openToOthersWarning)
};

// What the console says, once, about a settings file other accounts can read.
QString openToOthersWarning(const QString& keptIn);

// The registered values; all empty when nothing is registered.
DatabaseLocation registeredDatabase();
// Writes the three values (creating the key); raises EInOutError when it cannot.
// Returns where they were written.
QString registerDatabase(const QString& name, const QString& user, const QString& password);

}  // namespace varen::platform
