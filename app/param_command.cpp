/*
 * Reads, writes and imports the settings the libraries use. parse turns the arguments into an
 * Arguments value or a message. run then opens a connection through Connexion and works with
 * TGestionParam, which reads the mode that decides between INI files and the database, and with
 * TDMGest_GestionIniBdd for the database store. get and set act on one key, while update-model and
 * import need database mode. import counts the messages shown through a wrapping dialogs object to
 * report refused keys.
 */
#include "app/param_command.h"

#include "infrastructure/Connexion_mod.h"
#include "infrastructure/Gest_GestionIniBdd.h"
#include "infrastructure/Gest_UGestionParam.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors.h"
#include "platform/ini_file.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

using namespace varen;

namespace {

// The database table name given to both TGestionParam and the INI store whenever they are built
// here.
const char* const kTable = "INI_CONFIG";

QString usage()
{
    return QStringLiteral(
               "usage: varen param get FILE SECTION KEY [--default V]\n"
               "       varen param set FILE SECTION KEY VALUE\n"
               "       varen param import INIFILE [--force]\n"
               "       varen param update-model\n"
               "FILE is a parameter file name such as Varen.ini. The settings live in INI files in\n"
               "%1 or, when the database says so, in its table INI_CONFIG.")
        .arg(QDir::toNativeSeparators(platform::iniFolder()));
}

// What parse fills in: value only for set, file for get, set and import, defaultValue only for
// get, force only for import.
struct Arguments {
    QString action, file, section, key, value;
    std::optional<QString> defaultValue;
    bool force = false;
};

// Empty when the arguments are good, else what is wrong with them.
QString parse(const QStringList& args, Arguments& a)
{
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Options may come anywhere among the positional words; a later --default replaces an
        // earlier one.
        if (arg == QLatin1String("--default")) {
            if (i + 1 >= args.size())
                return QStringLiteral("--default needs a value");
            a.defaultValue = args[++i];
        } else if (arg.startsWith(QLatin1String("--default="))) {
            // 10 is the length of "--default=", so "--default=0" gives "0", and "--default=" gives
            // an empty default that still counts as given.
            a.defaultValue = arg.mid(10);
        } else if (arg == QLatin1String("--force")) {
            a.force = true;
        } else if (arg.startsWith(QLatin1String("--")) && arg != QLatin1String("--")) {
            return QStringLiteral("unknown option '%1'").arg(arg);
        } else {
            positional << arg;
        }
    }
    if (positional.isEmpty())
        return QStringLiteral("missing action");
    a.action = positional.takeFirst();
    // Checks the count of words left after the action; for example "get Varen.ini S" leaves two
    // and reports that get takes FILE SECTION KEY.
    auto expect = [&](int count, const char* what) -> QString {
        if (positional.size() != count)
            return QStringLiteral("'%1' takes %2").arg(a.action, QLatin1String(what));
        return {};
    };
    QString problem;
    if (a.action == QLatin1String("get")) {
        problem = expect(3, "FILE SECTION KEY");
    } else if (a.action == QLatin1String("set")) {
        problem = expect(4, "FILE SECTION KEY VALUE");
    } else if (a.action == QLatin1String("import")) {
        problem = expect(1, "one INI file");
    } else if (a.action == QLatin1String("update-model")) {
        problem = expect(0, "no argument");
    } else {
        return QStringLiteral("unknown action '%1'").arg(a.action);
    }
    if (!problem.isEmpty())
        return problem;
    // These checks come after the count, so a wrong count is reported before a misplaced option.
    if (a.defaultValue && a.action != QLatin1String("get"))
        return QStringLiteral("--default goes with get only");
    if (a.force && a.action != QLatin1String("import"))
        return QStringLiteral("--force goes with import only");
    if (a.action == QLatin1String("get") || a.action == QLatin1String("set")) {
        a.file = positional[0];
        a.section = positional[1];
        a.key = positional[2];
        if (a.action == QLatin1String("set"))
            a.value = positional[3];
        // Text of spaces only counts as empty here; VALUE for set may be empty.
        if (a.file.trimmed().isEmpty() || a.section.trimmed().isEmpty() || a.key.trimmed().isEmpty())
            return QStringLiteral("FILE, SECTION and KEY must not be empty");
    } else if (a.action == QLatin1String("import")) {
        a.file = positional[0];
    }
    return {};
}

// A call of the library as an entry point makes it: connected first, ended whatever
// happens.
struct Connexion {
    // Members are built before the body runs, so appel exists when connecter is called.
    Connexion() { appel.connecter(); }
    Appel appel;
};

// The INI file that holds the parameter file in file mode.
QString fichierIni(const TGestionParam& p)
{
    // The parameter file name with ".INI" appended, as IniFile resolves it, shown with native
    // separators.
    return QDir::toNativeSeparators(platform::IniFile(p.fichier() + QStringLiteral(".INI")).fileName());
}

QString where(const TGestionParam& p, TDMGest_GestionIniBdd* store)
{
    // Mode N means INI files; any other mode is reported as the database store for this
    // workstation and session.
    if (p.getMode() == QLatin1String("N"))
        return QStringLiteral("file %1").arg(fichierIni(p));
    return QStringLiteral("database, poste %1, user %2").arg(store->getIdPc(), store->getNomSession());
}

// Shows everything as before and counts the messages: the import reports each refused
// key with one.
class CountingDialogs : public platform::Dialogs {
public:
    explicit CountingDialogs(platform::Dialogs& shown) : shown_(shown) {}
    // Read by run after the import to count refused keys; every message counts, whatever its kind.
    int messages = 0;

    platform::MsgResult message(const QString& text, platform::MsgButtons buttons, platform::MsgKind kind) override
    {
        ++messages;
        return shown_.message(text, buttons, kind);
    }
    platform::PromptOutcome prompt(const platform::PromptRequest& request, QString& value) override
    {
        return shown_.prompt(request, value);
    }
    bool openFile(const QString& title, const QString& filter, QString& path) override
    {
        return shown_.openFile(title, filter, path);
    }
    bool saveFile(const QString& title, const QString& filter, QString& path) override
    {
        return shown_.saveFile(title, filter, path);
    }
    void processEvents() override { shown_.processEvents(); }
    void setBusy(bool busy) override { shown_.setBusy(busy); }
    std::unique_ptr<platform::Progress> progress(const QString& caption) override { return shown_.progress(caption); }

private:
    platform::Dialogs& shown_;
};

// A file named on the command line: as given when it is there, else a bare name in the
// settings folder.
QString findIniFile(const QString& name)
{
    // An existing path wins over a file of that name in the settings folder; the result is empty
    // when neither exists.
    if (QFileInfo(name).isFile())
        return QFileInfo(name).absoluteFilePath();
    const QString inFolder = platform::iniFilePath(name);
    return QFileInfo(inFolder).isFile() ? inFolder : QString();
}

int run(const Arguments& a, QTextStream& out, QTextStream& err)
{
    QString importPath;
    // The INI file is resolved before connecting, so a missing file fails without opening the
    // database.
    if (a.action == QLatin1String("import")) {
        importPath = findIniFile(a.file);
        if (importPath.isEmpty()) {
            err << "varen param import: no INI file '" << a.file << "' here or in "
                << QDir::toNativeSeparators(platform::iniFolder()) << "\n";
            return 1;
        }
    }

    Connexion connexion;
    if (a.action == QLatin1String("get") || a.action == QLatin1String("set")) {
        TGestionParam p(a.file, QLatin1String(kTable), connexion.appel.FConnexion_mod.get());
        // Only to say where the setting is.
        std::unique_ptr<TDMGest_GestionIniBdd> store;
        // store is built only when the mode is not N, so where gets a null store only in file
        // mode, where it does not use it.
        if (p.getMode() != QLatin1String("N")) {
            store = std::make_unique<TDMGest_GestionIniBdd>(connexion.appel.FConnexion_mod.get());
            store->InitialisationIni(p.getMode(), QLatin1String(kTable));
        }
        // The facade falls back on the INI file when the database could not be opened:
        // say so, or the value would be taken for the database's.
        const bool repli = EstModeDegrade(connexion.appel) && p.getMode() == QLatin1String("N");
        auto signaleRepli = [&](const char* quoi) {
            if (repli)
                err << "varen param " << a.action << ": database not reachable: " << quoi << " " << fichierIni(p)
                    << "\n";
        };
        if (a.action == QLatin1String("get")) {
            signaleRepli("read from");
            // With --default the key is not checked, and a missing key prints the default.
            if (!a.defaultValue && !p.ValueExists(a.section, a.key)) {
                err << "varen param get: " << p.fichier() << " [" << a.section << "] " << a.key << " is not set ("
                    << where(p, store.get()) << ")\n";
                return 1;
            }
            out << p.ReadString(a.section, a.key, a.defaultValue.value_or(QString())) << "\n";
            return 0;
        }
        p.WriteString(a.section, a.key, a.value);
        signaleRepli("written to");
        out << p.fichier() << " [" << a.section << "] " << a.key << " = " << a.value << " (" << where(p, store.get())
            << ")\n";
        return 0;
    }

    QString mode;
    {
        // Varen.ini is opened here only to read the mode, and the block ends before the import
        // store is built.
        TGestionParam p(QStringLiteral("Varen.ini"), QLatin1String(kTable), connexion.appel.FConnexion_mod.get());
        mode = p.getMode();
        if (mode == QLatin1String("N")) {
            err << "varen param " << a.action << ": the settings are kept in INI files here (no database, or "
                << "mode N in LICENCE); this needs database mode\n";
            return 1;
        }
        if (a.action == QLatin1String("update-model")) {
            p.majModele();
            out << "Parameter model brought up to date\n";
            return 0;
        }
    }

    TDMGest_GestionIniBdd store(connexion.appel.FConnexion_mod.get());
    store.InitialisationIni(mode, QLatin1String(kTable));
    // The table key is the file's name without its last suffix, in upper case: /tmp/Varen.ini
    // becomes VAREN.
    QString fichier = QFileInfo(importPath).fileName();
    if (!QFileInfo(importPath).suffix().isEmpty())
        fichier.remove(QLatin1Char('.') + QFileInfo(importPath).suffix());
    fichier = fichier.toUpper();
    const QString who = QStringLiteral("poste %1, user %2").arg(store.getIdPc(), store.getNomSession());
    // The existing entry is looked up under the same two "defaut" arguments the import below uses.
    if (!a.force && store.iniExiste(QStringLiteral("defaut"), QStringLiteral("defaut"), fichier)) {
        out << fichier << " is already in the database for " << who << ": nothing imported (--force imports again)\n";
        return 0;
    }
    int refused = 0;
    {
        // counter is kept as a raw pointer because ownership moves into scope; it is read before
        // the block closes and scope is destroyed.
        auto counting = std::make_unique<CountingDialogs>(platform::dialogs());
        CountingDialogs* counter = counting.get();
        platform::ScopedDialogs scope(std::move(counting));
        store.ImportationFichierIni(importPath, a.force, QStringLiteral("defaut"), QStringLiteral("defaut"));
        refused = counter->messages;
    }
    // Committed even when keys were refused, so the accepted ones stay; the refusals only change
    // the exit status to 1.
    store.Commit();
    out << "Imported " << QDir::toNativeSeparators(importPath) << " as " << fichier << " for " << who << "\n";
    if (refused > 0) {
        err << "varen param import: " << refused << " key(s) refused, see the messages above\n";
        return 1;
    }
    return 0;
}

}  // namespace

int runParamCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    Arguments a;
    const QString problem = parse(args, a);
    if (!problem.isEmpty()) {
        err << "varen param: " << problem << "\n" << usage() << "\n";
        return 2;
    }
    try {
        return run(a, out, err);
    } catch (const Exception& e) {
        err << "varen param " << a.action << ": " << e.message() << "\n";
        return 1;
    }
}

int paramCommand(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runParamCommand(args, out, err);
}
