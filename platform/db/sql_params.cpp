/*
 * Rewrites a statement's ":name" parameters into positional "?" markers in one left-to-right pass.
 * String literals, quoted names and both kinds of comment are copied unchanged, so a colon inside
 * them is never taken for a parameter. Each parameter is recorded in markers once per occurrence,
 * upper-cased, and in names once per distinct name, compared without regard to case.
 */
#include "platform/db/sql_params.h"

namespace varen::db {
namespace {

// Letters, digits, '_' and '$' may follow ':' in a parameter name.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

}  // namespace

ParsedSql parseParameters(const QString& sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            // Literal (or, in dialect 1, a double-quoted literal): copy through its end;
            // a doubled quote stands for one.
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.text += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // The line comment is copied without its line break, which the next pass of the loop
            // copies.
            int j = sql.indexOf('\n', i);
            if (j < 0)
                j = n;
            out.text += sql.mid(i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.text += sql.mid(i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && isNameChar(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            const QString key = name.toUpper();
            out.markers.push_back(key);
            bool known = false;
            for (const QString& existing : out.names)
                known = known || existing.toUpper() == key;
            if (!known)
                out.names << name;
            out.text += '?';
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

}  // namespace varen::db
