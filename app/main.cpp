// varen: the command-line host of the two plug-in libraries.
#include "app/definition_command.h"
#include "app/demo_db_command.h"
#include "app/eval_command.h"
#include "app/export_command.h"
#include "app/interruption.h"
#include "app/inspect_command.h"
#include "app/maj_command.h"
#include "app/market_line_command.h"
#include "app/param_command.h"
#include "app/register_command.h"
#include "app/summary_command.h"

#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// One entry of the command table: the function run with the arguments after the command name, and
// the usage text printUsage shows.
struct Command {
    std::function<int(const QStringList&)> run;
    const char* usage;
};

const std::map<QString, Command>& commands()
{
    // A std::map orders the commands by name, so the usage lists them alphabetically, not in the
    // order written here; demo and summary run the same function, which is not told which name was
    // typed.
    static const std::map<QString, Command> table = {
        {"demo-db",
         {demoDbCommand,
          "demo-db PATH [--weighings N] [--days D] [--seed S] [--register]"
          "\n      creates a demonstration database"}},
        {"register",
         {registerCommand,
          "register DATABASE [--user U] [--password -]"
          "\n      makes DATABASE the one the libraries open (--password -: read from standard input;"
          "\n      ISC_USER and ISC_PASSWORD are taken when set)"}},
        {"where", {whereCommand, "where\n      shows the database the libraries open"}},
        {"param",
         {paramCommand,
          "param get|set|import|update-model ..."
          "\n      the settings of this workstation and user (varen param for details)"}},
        {"summary", {summaryCommand, "summary [DATABASE]\n      tables, weighings and their period"}},
        {"demo", {summaryCommand, "demo\n      the main job on the registered database"}},
        {"export",
         {exportCommand,
          "export [--quiet] CODE SUBPARAMS OUTFILE\n      runs an export definition into OUTFILE as the host program does\n      (--quiet: no progress on standard error)"}},
        {"ligne",
         {ligneCommand, "ligne NOBON NOTUERIE NOPESEE\n      prints the normalised market line of one weighing"}},
        {"entete",
         {enteteCommand,
          "entete\n      prints the header of the market lines (installs the built-in definition first)"}},
        {"definition",
         {definitionCommand,
          "definition export CODE FILE | import FILE | create-detail | delete CODE | list"
          "\n      writes or runs definition script files as the editor's buttons do"}},
        {"inspect",
         {inspectCommand,
          "inspect MODE BON TUERIE DATE PAYS IDENT ESPECE OPER POSTE [--owner WINID]"
          "\n      one inspection of one carcass, as the host program asks for it (needs a display)"}},
        {"maj",
         {majCommand,
          "maj\n      opens the editor of export definitions on the registered database\n      (needs a display)"}},
        {"eval",
         {evalCommand,
          "eval [--init TEXT] [--bon N] [--tuerie N] [--pesee TEXT] (--file PATH | -e TEXT)"
          "\n      runs one expression as the expression editor's test button does"}},
    };
    return table;
}

// The usage asked for goes to standard output; after a mistake it goes with the error.
void printUsage(std::FILE* to)
{
    std::fprintf(to, "usage: varen COMMAND [ARGS]\n       varen --help | --version\n\ncommands:\n");
    // Each usage text carries its own indented second lines, so only the first line gets the
    // two-space indent here.
    for (const auto& [name, command] : commands())
        std::fprintf(to, "  %s\n", command.usage);
}

// Status 2 is what the commands shown here also return for bad arguments.
int usageError()
{
    printUsage(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    installInterruption();
    // No application object here: the dialogs make the one they need (windows when
    // there is a display, none on a console).
    QStringList args;
    // argv[0], the program's own name, is skipped; each argument is decoded from the locale's
    // 8-bit encoding.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // No command at all is a mistake: the usage goes to standard error and the status is 2.
    if (args.isEmpty())
        return usageError();
    // The three spellings of help print to standard output and succeed, unlike a usage error.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(stdout);
        return 0;
    }
    if (args[0] == "--version") {
        // VAREN_VERSION has to be a macro defined when this file is compiled, expanding to a C
        // string for %s.
        std::printf("varen %s\n", VAREN_VERSION);
        return 0;
    }
    const auto found = commands().find(args[0]);
    if (found == commands().end()) {
        // The unknown name is echoed before the full usage list.
        std::fprintf(stderr, "varen: unknown command '%s'\n\n", qPrintable(args[0]));
        return usageError();
    }
    // The command name itself is dropped, and the command's own status becomes varen's exit
    // status.
    return found->second.run(args.mid(1));
}
