/*
 * Reads and writes the three connection values under the fixed registry key through RegistryKey.
 * Reading opens the key without creating it and leaves every field empty and openToOthers false
 * when the key cannot be opened. Writing opens the key with creation and raises EInOutError when
 * even that fails.
 */
#include "platform/database_location.h"

#include "platform/errors.h"
#include "platform/registry.h"

namespace varen::platform {

DatabaseLocation registeredDatabase()
{
    DatabaseLocation location;
    RegistryKey key;
    if (key.openKey(QString::fromLatin1(kVarenRegistryKey), false)) {
        location.name = key.readString(QStringLiteral("nom_base"));
        location.user = key.readString(QStringLiteral("nom_user"));
        location.password = key.readString(QStringLiteral("mot_passe"));
        location.keptIn = key.location();
        location.openToOthers = key.openToOthers();
    }
    return location;
}

QString openToOthersWarning(const QString& keptIn)
{
    // The message is French because it is shown to the sites' users, with the settings location
    // put in its place.
    return QStringLiteral(
               "le fichier %1 (base de données, utilisateur et mot de passe) est lisible par d'autres "
               "comptes ; il sera réservé à vous seul à la prochaine écriture (chmod 600 le fait tout "
               "de suite).")
        .arg(keptIn);
}

QString registerDatabase(const QString& name, const QString& user, const QString& password)
{
    RegistryKey key;
    if (!key.openKey(QString::fromLatin1(kVarenRegistryKey), true))
        throw EInOutError(QStringLiteral("the registry key %1 cannot be opened").arg(kVarenRegistryKey));
    key.writeString(QStringLiteral("nom_base"), name);
    key.writeString(QStringLiteral("nom_user"), user);
    key.writeString(QStringLiteral("mot_passe"), password);
    // The location is returned so that the caller can name the file it wrote.
    return key.location();
}

}  // namespace varen::platform
