#include "app/definition_command.h"

#include "config_ui/ExpE_ModEdition.h"
#include "export/ContexteExport.h"
#include "export/ExpE_Mod.h"
#include "infrastructure/Connexion_mod.h"
#include "platform/db/transaction.h"

#include <QFileInfo>
#include <cstdio>
#include <memory>

using namespace varen;

namespace {

const char* const kUsage =
    "usage: varen definition export CODE FILE\n"
    "       varen definition import FILE\n"
    "       varen definition create-detail\n"
    "       varen definition delete CODE\n"
    "       varen definition list\n";

// A call of the export library as the editor makes it: the connection, then DM; the
// call ends everything whatever happens.
struct Session {
    Session()
    {
        appel.connecter();
        appel.DM = std::make_unique<exportation::TDM>(appel);
        dm = appel.DM.get();
        ed = std::make_unique<TDM_Edition>(*dm);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ContexteExport appel;
    exportation::TDM* dm;
    // Declared last, it goes before the call's modules.
    std::unique_ptr<TDM_Edition> ed;
};

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString action = args.value(0);
    if (action == QLatin1String("export") && args.size() == 3) {
        const QString& code = args[1];
        Session s;
        if (!s.dm->RechercheFic(code)) {
            err << "varen definition export: no definition '" << code << "'\n";
            return 1;
        }
        // What the editor shows for the code, then its export button.
        s.ed->DSE_ExportDetail.close();
        s.ed->DSE_ExportDetail.paramByName(QStringLiteral("PNOMFIC")).setAsString(code);
        s.ed->DSE_ExportDetail.open();
        s.ed->ExportP(args[2]);
        s.ed->DSE_ExportDetail.close();
        out << "definition " << code << " written to " << args[2] << "\n";
        return 0;
    }
    if (action == QLatin1String("import") && args.size() == 2) {
        if (!QFileInfo(args[1]).isFile()) {
            err << "varen definition import: no file '" << args[1] << "'\n";
            return 1;
        }
        Session s;
        if (!s.ed->ImportP(args[1]))
            return 1;
        out << "script " << args[1] << " run\n";
        return 0;
    }
    if (action == QLatin1String("delete") && args.size() == 2) {
        // A script file only inserts: a definition is taken out before it is read again.
        Session s;
        db::Query q(s.dm->base, s.dm->transaction);
        q.setSql(QStringLiteral("DELETE FROM EXPORTDETAIL WHERE EXPD_NOMFIC = :PNOMFIC"));
        q.paramByName(QStringLiteral("PNOMFIC")).setAsString(args[1]);
        q.execSql();
        // A code that names nothing deleted nothing: a mistyped code must not read as done.
        if (q.rowsAffected() == 0) {
            err << "varen definition delete: no definition '" << args[1] << "'\n";
            return 1;
        }
        s.dm->transaction->commit();
        out << "definition " << args[1] << " deleted\n";
        return 0;
    }
    if (action == QLatin1String("list") && args.size() == 1) {
        // One code a line, for scripts and the shell's completion.
        Session s;
        db::Query q(s.dm->base, s.dm->transaction);
        q.setSql(QStringLiteral("SELECT DISTINCT EXPD_NOMFIC FROM EXPORTDETAIL ORDER BY 1"));
        q.open();
        for (; !q.eof(); q.next())
            out << q.field(0).asString() << "\n";
        return 0;
    }
    if (action == QLatin1String("create-detail") && args.size() == 1) {
        Session s;
        // Made once: a second pass would try every line again and report each as a duplicate.
        if (s.dm->RechercheFic(QStringLiteral("DETAIL"))) {
            out << "definition DETAIL already there\n";
            return 0;
        }
        s.ed->CreeTable(QStringLiteral("DETAIL"));
        out << "definition DETAIL "
            << (s.dm->RechercheFic(QStringLiteral("DETAIL")) ? "ready" : "has no line in this database") << "\n";
        return 0;
    }
    err << kUsage;
    return 2;
}

}  // namespace

int runDefinitionCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    int rc = 1;
    try {
        rc = run(args, out, err);
    } catch (const std::exception& e) {
        err << "varen definition: " << e.what() << "\n";
        rc = 1;
    }
    out.flush();
    err.flush();
    return rc;
}

int definitionCommand(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runDefinitionCommand(args, out, err);
}
