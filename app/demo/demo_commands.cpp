/*
 * Implements the "demo-db" and "summary" commands, each of which writes to the given streams and
 * returns the process exit code. "demo-db" parses its arguments, calls createDemoDatabase, prints
 * the counts it returns, and can then register the new file as the user's database. "summary"
 * chooses a database: the argument if one is given, otherwise the registry's location. It connects
 * with the registered credentials, or the demo ones when none are stored, and prints every user
 * table with its row count and the PESEE period. Both commands turn exceptions into text through
 * describe and return 1 on failure and 2 on bad arguments.
 */
#include "app/demo/demo_commands.h"

#include "platform/db/dataset.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/errors.h"
#include "platform/database_location.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <exception>
#include <limits>

namespace varen::demo {
namespace {

// A count or seed given on the command line: digits only, within [min, max].
bool readNumber(const QString& text, qint64 min, qint64 max, qint64& value)
{
    // toLongLong fails on trailing garbage such as "12abc" but would take "+5", so the plus sign
    // is refused here. A minus sign parses but falls below min: for example, "-1" given for
    // --weighings fails the range check.
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && !text.startsWith('+') && value >= min && value <= max;
}

QString dayText(double days)
{
    // fromDayCount floors the count, so a date-time such as 45000.75 prints only its day.
    return fromDayCount(days).toString(QStringLiteral("dd/MM/yyyy"));
}

QString describe(const std::exception& e)
{
    // Library exceptions show their class name and message; any other std::exception shows what(),
    // decoded as local 8-bit text.
    if (const auto* v = dynamic_cast<const Exception*>(&e))
        return QString::fromLatin1(v->className()) + " -- " + v->message();
    return QString::fromLocal8Bit(e.what());
}

}  // namespace

QString demoDbUsage()
{
    return QStringLiteral(
        "usage: varen demo-db PATH [--weighings N] [--days D] [--seed S] [--register]\n"
        "  makes a new demonstration database at PATH (default: 2000 weighings over the\n"
        "  last 60 days, seed 1); --register makes it the current user's database.\n");
}

QString summaryUsage()
{
    return QStringLiteral(
        "usage: varen summary [DATABASE]\n"
        "  lists the tables of DATABASE (default: the registry's nom_base) with their\n"
        "  row counts, and the weighings' period.\n");
}

QString parseDemoDbArguments(const QStringList& args, DemoDbArguments& out)
{
    // Resets the output first, so that options not given keep the DemoOptions defaults.
    out = DemoDbArguments{};
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        // Anything not starting with "--" is taken as the path, including "-x"; a second such
        // argument is an error.
        if (!arg.startsWith("--")) {
            if (!out.path.isEmpty())
                return QStringLiteral("only one database path may be given (%1, then %2)").arg(out.path, arg);
            out.path = arg;
            continue;
        }
        QString value;
        bool hasValue = false;
        // "--days=30" splits into arg "--days" and value "30". The test eq > 0 leaves a bare "="
        // inside the name alone.
        if (const int eq = arg.indexOf('='); eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        if (arg == "--register") {
            if (hasValue)
                return QStringLiteral("--register takes no value");
            out.registerDatabase = true;
            continue;
        }
        if (arg != "--weighings" && arg != "--days" && arg != "--seed")
            return QStringLiteral("unknown option %1").arg(arg);
        // Without "=", the next argument is consumed as the value even if it starts with "--", so
        // "--seed --register" reports that "--register" is not a seed.
        if (!hasValue) {
            if (i + 1 >= args.size())
                return QStringLiteral("%1 needs a value").arg(arg);
            value = args[++i];
        }
        qint64 n = 0;
        if (arg == "--weighings") {
            if (!readNumber(value, 0, 10000000, n))
                return QStringLiteral("--weighings: \"%1\" is not a number of weighings (0 to 10000000)").arg(value);
            out.options.weighings = int(n);
        } else if (arg == "--days") {
            if (!readNumber(value, 1, 3650, n))
                return QStringLiteral("--days: \"%1\" is not a number of days (1 to 3650)").arg(value);
            out.options.days = int(n);
        } else {
            // The upper bound is the 32-bit unsigned maximum, so the cast to quint32 keeps the
            // value.
            if (!readNumber(value, 0, std::numeric_limits<quint32>::max(), n))
                return QStringLiteral("--seed: \"%1\" is not a seed (0 to 4294967295)").arg(value);
            out.options.seed = quint32(n);
        }
    }
    // The path is checked only after every option has been read, so an option error is reported
    // first.
    if (out.path.isEmpty())
        return QStringLiteral("the path of the new database is missing");
    return {};
}

int runDemoDb(const QStringList& args, QTextStream& out, QTextStream& err)
{
    DemoDbArguments a;
    // An argument problem exits with 2 and prints the usage after the message.
    if (const QString problem = parseDemoDbArguments(args, a); !problem.isEmpty()) {
        err << "varen demo-db: " << problem << '\n' << demoDbUsage();
        err.flush();
        return 2;
    }
    // The absolute path is both the one created and the one reported and registered.
    const QString path = QFileInfo(a.path).absoluteFilePath();
    DemoCounts c;
    QElapsedTimer timer;
    timer.start();
    try {
        c = createDemoDatabase(path, a.options);
    } catch (const std::exception& e) {
        err << "varen demo-db: cannot make " << path << ": " << describe(e) << '\n';
        err.flush();
        return 1;
    }
    out << "Demo database " << path << " made in " << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s\n"
        << "  " << c.weighings << " weighings in " << c.lots << " lots on " << c.slips << " entry slips, from "
        << c.firstDay.toString(QStringLiteral("dd/MM/yyyy")) << " to "
        << c.lastDay.toString(QStringLiteral("dd/MM/yyyy")) << " (seed " << a.options.seed << ")\n"
        << "  " << c.breeders << " holdings, " << c.lesions << " carcass lesions, " << c.incidents << " incidents, "
        << c.consignments << " consignments, " << c.nonConformities << " ante-mortem findings, "
        << c.inspectionSummaries << " inspection summaries, " << c.dsdRows << " DSD rows\n";
    out.flush();
    // Registration happens only after the database is made; if it fails, the exit code is 1 while
    // the file stays in place.
    if (a.registerDatabase) {
        try {
            const QString keptIn =
                platform::registerDatabase(path, QString::fromLatin1(kDemoUser), QString::fromLatin1(kDemoPassword));
            out << "  registered as the current user's database (" << keptIn << ")\n";
            out.flush();
        } catch (const std::exception& e) {
            err << "varen demo-db: the database was made but not registered: " << describe(e) << '\n';
            err.flush();
            return 1;
        }
    }
    return 0;
}

int runSummary(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // At most one argument is accepted, and one starting with '-' counts as an unknown option,
    // giving exit code 2.
    if (args.size() > 1 || (args.size() == 1 && args[0].startsWith('-'))) {
        err << summaryUsage();
        err.flush();
        return 2;
    }
    const platform::DatabaseLocation registered = platform::registeredDatabase();
    QString name = registered.name, user = registered.user, password = registered.password;
    const QString registryPlace = registered.keptIn;
    // An explicit database name replaces only the registered name; the registered user and
    // password are still used.
    if (!args.isEmpty())
        name = args[0];
    if (name.isEmpty()) {
        err << "varen summary: no database given, and no nom_base value in the registry key "
            << platform::kVarenRegistryKey;
        if (!registryPlace.isEmpty())
            err << " (" << registryPlace << ")";
        err << "\n" << summaryUsage();
        err.flush();
        return 1;
    }
    // With no registered user, the demo account is used, which matches the account
    // createDemoDatabase builds the file with.
    if (user.isEmpty()) {
        user = QString::fromLatin1(kDemoUser);
        password = QString::fromLatin1(kDemoPassword);
    }

    try {
        db::Database database(name);
        database.params() << "USER_NAME=" + user << "PASSWORD=" + password;
        database.connect();
        db::Transaction tr(&database);
        tr.setOptions({});
        database.setDefaultTransaction(&tr);
        tr.start();

        QStringList tables;
        {
            db::Query q(&database, &tr);
            // A system flag of 0 or null picks user relations, and a null RDB$VIEW_BLR excludes
            // views. TRIM removes the blank padding of Firebird's CHAR relation names.
            q.setSql(
                QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                               "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
            for (q.open(); !q.eof(); q.next())
                tables << q.field(0).asString();
        }
        out << "Database " << name << " (dialect " << database.databaseDialect() << "), " << tables.size()
            << " tables\n";
        // The longest table name sets the column width, so the counts line up.
        int width = 0;
        for (const QString& t : tables)
            width = std::max(width, int(t.size()));
        for (const QString& t : tables) {
            db::Query q(&database, &tr);
            q.setSql("SELECT COUNT(*) FROM " + t);
            q.open();
            out << "  " << t.leftJustified(width) << "  " << QString::number(q.field(0).asInteger()).rightJustified(9)
                << '\n';
        }
        // The weighings line depends on a PESEE table; databases without it still get their table
        // list.
        if (tables.contains(QStringLiteral("PESEE"))) {
            db::Query q(&database, &tr);
            q.setSql(QStringLiteral("SELECT COUNT(*), MIN(DATEPESEE), MAX(DATEPESEE) FROM PESEE"));
            q.open();
            out << "Weighings: " << q.field(0).asInteger();
            // MIN is null when PESEE is empty, and then the period is left out.
            if (!q.field(1).isNull())
                out << ", from " << dayText(q.field(1).asDateTime()) << " to " << dayText(q.field(2).asDateTime());
            out << '\n';
        } else {
            out << "Weighings: no PESEE table\n";
        }
        out.flush();
        // The transaction is committed and the connection closed only after all output is flushed;
        // any exception on the way gives exit code 1.
        tr.commit();
        database.disconnect();
    } catch (const std::exception& e) {
        err << "varen summary: " << name << ": " << describe(e) << '\n';
        err.flush();
        return 1;
    }
    return 0;
}

}  // namespace varen::demo
