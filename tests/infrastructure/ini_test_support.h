#pragma once
// What the parameter store and facade tests share: a host database the connection module
// opens through the registry, a second connection to look at what others see, and rows
// read back column by column.
#include "infrastructure/Connexion_mod.h"
#include "platform/db/dataset.h"
#include "platform/registry.h"
#include "tests/support/sql.h"
#include "tests/support/temp_database.h"
#include "tests/support/user_config.h"

#include <QFile>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace varen::test {

inline void registerDatabase(const QString& path)
{
    platform::RegistryKey key;
    ASSERT_TRUE(key.openKey(kCleRegistreVaren, true));
    key.writeString("nom_base", path);
    key.writeString("nom_user", "SYSDBA");
    key.writeString("mot_passe", "masterkey");
}

// Every column of one row as text ("<null>" for null), or nothing.
using Row = std::map<QString, QString>;

inline std::optional<Row> readRow(db::Database& d, db::Transaction& tr, const QString& table, const QString& poste,
                                  const QString& session, const QString& fichier, const QString& section,
                                  const QString& champ)
{
    db::Query q(&d, &tr);
    q.sql() << "SELECT * FROM " + table
            << "WHERE POSTE = :P AND SESSION = :S AND FICHIER = :F AND SECTION = :SE AND CHAMP = :C";
    q.paramByName("P").setAsString(poste);
    q.paramByName("S").setAsString(session);
    q.paramByName("F").setAsString(fichier);
    q.paramByName("SE").setAsString(section);
    q.paramByName("C").setAsString(champ);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    Row row;
    for (int i = 0; i < q.fieldCount(); ++i)
        row[q.field(i).fieldName()] = q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString().trimmed();
    return row;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A host database opened by the connection module, as an entry point opens it. The test's
// own connection (t->db()) stays open beside it, as another program would.
class ParamDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TempDatabase::onServer())
            GTEST_SKIP() << "the embedded route is enough here";
        t = std::make_unique<TempDatabase>();
        t->applyHostSchema();
        t->tr().commit();
        registerDatabase(t->path());
        appel.connecter();
        ASSERT_FALSE(EstModeDegrade(appel));
        t->tr().start();
    }
    void TearDown() override
    {
        if (appel.FConnexion_mod.get())
            appel.libererConnexion();
        appel.ArretConnexion = false;
    }

    // What another connection sees (committed data only).
    QString others(const QString& sql)
    {
        t->tr().commitRetaining();
        return scalar(t->db(), t->tr(), sql);
    }
    // What the connection module's main transaction sees.
    QString main(const QString& sql)
    {
        return scalar(appel.FConnexion_mod->IBDatabase1, appel.FConnexion_mod->IBTransaction1, sql);
    }

    ScriptedSession session;
    // The test's own call of the library.
    Appel appel;
    std::unique_ptr<TempDatabase> t;
};

}  // namespace varen::test
