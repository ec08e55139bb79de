#pragma once
// Finds the ":NAME" parameters of a statement and turns them into the client's "?"
// markers, leaving string literals, quoted names and comments alone.
#include <QString>
#include <QStringList>
#include <vector>

namespace varen::db {

struct ParsedSql {
    QString text;  // with "?" in place of each parameter
    std::vector<QString> markers;  // the parameter name of each "?", upper case, in order
    QStringList names;  // each distinct name once, as first written
};

ParsedSql parseParameters(const QString& sql);

}  // namespace varen::db
