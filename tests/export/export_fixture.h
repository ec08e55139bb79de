/*
 * A test fixture that opens the export module on a real database, either a generated demonstration
 * file with a given number of weighings or an empty temporary database with the host schema. It
 * writes the path and credentials under kCleRegistreVaren, and optionally VAREN.INI, before the
 * connection is made. ouvrir must run before base(), tr(), exec or ajoute, since they all go
 * through contexte's connection module. ajoute turns one Ligne into an EXPORTDETAIL row. TearDown
 * releases the editor, then the definition module, then the connection.
 */
#pragma once
// A host database opened by the connection module as an entry point opens it, settings in
// VAREN.INI, and a definition module on it; helpers to write definition lines.
#include "config_ui/ExpE_ModEdition.h"
#include "export/ContexteExport.h"
#include "export/ExpE_Mod.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/db/dataset.h"
#include "app/demo/demo_database.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "tests/support/temp_database.h"
#include "tests/support/user_config.h"
#include "tests/support/sql.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace varen::test {

// One EXPORTDETAIL row: a null QString or an unset optional is written as SQL NULL; exporte
// defaults to "O".
struct Ligne {
    QString nomFic;
    int position = 0;
    QString table, champ, libelle, exporte = QStringLiteral("O");
    std::optional<int> tri;
    QString format, masque;
    std::optional<int> debut, longueur;
    QString critere, expression;
};

class ExportTest : public ::testing::Test {
protected:
    // ini: the content of VAREN.INI, written before the module reads it.
    // demo: a demonstration database with that many weighings instead of empty tables.
    void ouvrir(const QByteArray& ini = {}, int demo = 0)
    {
        QString chemin;
        if (demo > 0) {
            chemin = dossier.path() + "/demo.fdb";
            demo::DemoOptions o;
            o.weighings = demo;
            o.days = 10;
            demo::createDemoDatabase(chemin, o);
        } else {
            // The schema is committed and the fixture's own connection closed before the path is
            // registered, so only the connection module holds the file afterwards.
            t = std::make_unique<TempDatabase>();
            t->applyHostSchema();
            t->tr().commit();
            t->db().disconnect();
            chemin = t->path();
        }
        {
            platform::RegistryKey key;
            ASSERT_TRUE(key.openKey(kCleRegistreVaren, true));
            key.writeString("nom_base", chemin);
            key.writeString("nom_user", "SYSDBA");
            key.writeString("mot_passe", "masterkey");
        }
        // With an empty ini no VAREN.INI is written, and a file left by an earlier call stays.
        if (!ini.isEmpty()) {
            QDir().mkpath(platform::iniFolder());
            QFile f(platform::iniFolder() + "/VAREN.INI");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        // This comes after the registry and INI writes because the connection and the module read
        // those settings.
        contexte.connecter();
        ASSERT_NE(contexte.FConnexion_mod.get(), nullptr);
        ASSERT_TRUE(contexte.FConnexion_mod->IBDatabase1.connected());
        // ed is built on *dm, and dm on contexte, so they must be released in reverse order, as
        // TearDown does.
        dm = std::make_unique<exportation::TDM>(contexte);
        ed = std::make_unique<TDM_Edition>(*dm);
    }
    void TearDown() override
    {
        ed.reset();
        dm.reset();
        // libererConnexion is skipped when ouvrir failed before connecting.
        if (contexte.FConnexion_mod.get())
            contexte.libererConnexion();
        contexte.ArretConnexion = false;
        contexte.evaluateur = {};
    }
    db::Database& base() { return contexte.FConnexion_mod->IBDatabase1; }
    db::Transaction& tr() { return contexte.FConnexion_mod->IBTransaction1; }

    void exec(const QString& sql) { test::executer(base(), tr(), {sql}); }
    void ajoute(const Ligne& l)
    {
        db::Query q(&base(), &tr());
        q.sql() << "INSERT INTO EXPORTDETAIL (EXPD_NOMFIC, EXPD_POSITION, EXPD_TABLE, EXPD_CHAMP, EXPD_LIBELLE,"
                << "EXPD_EXPORT, EXPD_TRI, EXPD_FORMAT, EXPD_MASQUE, EXPD_DEBUT, EXPD_LONGUEUR, EXPD_CRITERE,"
                << "EXPD_EXPRESSION) VALUES (:N, :P, :T, :C, :L, :E, :TR, :F, :M, :D, :LG, :CR, :EX)";
        auto texte = [&](const char* p, const QString& v) {
            // Only a null string becomes NULL; an empty but non-null string is bound as ''.
            if (v.isNull())
                q.paramByName(p).clear();
            else
                q.paramByName(p).setAsString(v);
        };
        auto nombre = [&](const char* p, std::optional<int> v) {
            if (v)
                q.paramByName(p).setAsInteger(*v);
            else
                q.paramByName(p).clear();
        };
        texte("N", l.nomFic);
        // The position is always bound and is never NULL.
        q.paramByName("P").setAsInteger(l.position);
        texte("T", l.table);
        texte("C", l.champ);
        texte("L", l.libelle);
        texte("E", l.exporte);
        nombre("TR", l.tri);
        texte("F", l.format);
        texte("M", l.masque);
        nombre("D", l.debut);
        nombre("LG", l.longueur);
        texte("CR", l.critere);
        texte("EX", l.expression);
        q.execSql();
    }

    ScriptedSession session;
    // The test's own call of the library, which outlives its modules.
    ContexteExport contexte;
    QTemporaryDir dossier;
    // Set only when ouvrir ran without demo, and it keeps that temporary database alive for the
    // whole test.
    std::unique_ptr<TempDatabase> t;
    std::unique_ptr<exportation::TDM> dm;
    // The editor's side of the definition module, on dm.
    std::unique_ptr<TDM_Edition> ed;
};

}  // namespace varen::test
