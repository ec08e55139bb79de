/*
 * Splits a script into statements and runs them. statements() scans the text once, keeping track
 * of quotes, comments, line numbers and the current terminator. It returns the trimmed statements
 * with the line each starts on, and applies "SET TERM" as it meets it. execute() parses the whole
 * script first, then runs each statement through a Query on the chosen transaction, turning COMMIT
 * and ROLLBACK into retaining calls. Failures record errorLine_ and errorStatement_ and are
 * rethrown with the line and an excerpt added.
 */
#include "platform/db/sql_script.h"

#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "platform/errors.h"

#include <QRegularExpression>

namespace varen::db {
namespace {

// One-line form of a statement for messages: whitespace is flattened and the text is cut to 300
// characters plus "...".
QString excerpt(const QString& statement)
{
    const QString flat = statement.simplified();
    return flat.size() > 300 ? flat.left(300) + QStringLiteral("...") : flat;
}

}  // namespace

SqlScript::SqlScript(Database* database, Transaction* transaction) : database_(database), transaction_(transaction) {}

std::vector<ScriptStatement> SqlScript::statements()
{
    errorLine_ = 0;
    errorStatement_.clear();
    std::vector<ScriptStatement> out;
    // A local copy: SET TERM changes it for the rest of this pass only, so every call starts again
    // from terminator_.
    QString terminator = terminator_;
    const QString& s = script_;
    const int n = int(s.size());
    int line = 1;
    int i = 0;
    QString current;
    // 0 means no statement has begun yet; it is set at the first non-space character.
    int startLine = 0;

    auto keep = [&](const QString& raw, int at, bool terminated) {
        const QString statement = raw.trimmed();
        if (statement.isEmpty())
            return;
        // Example with ";": the text "SET TERM ^ ;" yields "SET TERM ^", which switches to "^" and
        // is not kept; a later "SET TERM ; ^" switches back.
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (const auto m = setTerm.match(statement.simplified()); m.hasMatch()) {
            terminator = m.captured(1);
            return;
        }
        out.push_back({statement, at, terminated});
    };

    // Records the line and the text gathered so far, then throws, so a script with a parse error
    // yields no statements at all.
    auto parseError = [&](const QString& what, int at) {
        errorLine_ = at;
        errorStatement_ = current.trimmed();
        throw EIBClientError(QStringLiteral("%1 at line %2: %3").arg(what).arg(at).arg(excerpt(current)));
    };

    while (i < n) {
        const QChar c = s[i];
        if (startLine == 0 && !c.isSpace())
            startLine = line;
        if (c == '\'' || c == '"') {
            const int opened = line;
            int j = i + 1;
            for (;;) {
                if (j >= n) {
                    // The rest of the script joins the statement so that errorStatement() and the
                    // message show where the string began.
                    current += s.mid(i);
                    parseError(QStringLiteral("Unterminated string"), opened);
                }
                if (s[j] == '\n')
                    ++line;
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current += s.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            // Line comments are dropped; the newline is left for the plain branch, which counts
            // it.
            int j = s.indexOf('\n', i);
            if (j < 0)
                j = n;
            i = j;
            // A comment before any statement text had already set startLine to its own line;
            // resetting lets the statement's first real character set it.
            if (current.trimmed().isEmpty())
                startLine = 0;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const int opened = line;
            const int j = s.indexOf(QLatin1String("*/"), i + 2);
            if (j < 0)
                parseError(QStringLiteral("Unterminated comment"), opened);
            const int breaks = int(s.mid(i, j - i).count('\n'));
            line += breaks;
            i = j + 2;
            if (current.trimmed().isEmpty()) {
                startLine = 0;
            } else {
                // A space for the comment, and its line breaks, so that a place in the
                // statement still tells its line.
                current += QLatin1Char(' ') + QString(breaks, QLatin1Char('\n'));
            }
        } else if (s.mid(i, terminator.size()) == terminator) {
            // The terminator is matched only here, after quotes and comments have been handled, so
            // one inside them does not split the statement.
            keep(current, startLine, true);
            current.clear();
            startLine = 0;
            i += int(terminator.size());
        } else {
            if (c == '\n')
                ++line;
            current += c;
            ++i;
        }
    }
    // Text after the last terminator still becomes a statement, flagged as unterminated; keep
    // drops it if it is blank.
    keep(current, startLine, false);
    return out;
}

// Statements run on the given transaction, or else on the database's default one.
void SqlScript::execute()
{
    errorLine_ = 0;
    errorStatement_.clear();
    statementsRun_ = 0;
    if (!database_)
        throw EIBClientError(QStringLiteral("Script has no database"));
    Transaction* tr = transaction_ ? transaction_ : database_->defaultTransaction();
    if (!tr)
        throw EIBClientError(QStringLiteral("Script has no transaction"));

    // The whole text is read before anything runs: a script cut in the middle runs nothing.
    for (const ScriptStatement& piece : statements()) {
        const QString& statement = piece.text;
        const int at = piece.line;
        // Commands are matched on upper-case text with single spaces, so "commit   work" counts as
        // COMMIT WORK.
        const QString upper = statement.simplified().toUpper();
        // These client-side settings are skipped and not counted in statementsRun_.
        if (upper.startsWith(QLatin1String("SET SQL DIALECT")) || upper.startsWith(QLatin1String("SET AUTODDL"))
            || upper.startsWith(QLatin1String("SET NAMES")))
            continue;
        try {
            // COMMIT and ROLLBACK retain the transaction so that later statements run in it; with
            // no active transaction they do nothing but are still counted.
            if (upper == QLatin1String("COMMIT") || upper == QLatin1String("COMMIT WORK")) {
                if (tr->active())
                    tr->commitRetaining();
            } else if (upper == QLatin1String("ROLLBACK") || upper == QLatin1String("ROLLBACK WORK")) {
                if (tr->active())
                    tr->rollbackRetaining();
            } else {
                Query q(database_, tr);
                q.setSql(statement);
                q.execSql();
            }
            ++statementsRun_;
        } catch (const EIBInterBaseError& e) {
            errorLine_ = at;
            errorStatement_ = statement;
            throw EIBInterBaseError(
                QStringLiteral("%1\nStatement at line %2: %3").arg(e.message()).arg(at).arg(excerpt(statement)),
                e.sqlCode(), e.ibErrorCode());
        } catch (const Exception& e) {
            errorLine_ = at;
            errorStatement_ = statement;
            throw EIBClientError(
                QStringLiteral("%1\nStatement at line %2: %3").arg(e.message()).arg(at).arg(excerpt(statement)));
        }
    }
}

}  // namespace varen::db
