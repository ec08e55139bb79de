// String functions. Positions are 1-based; counts past the string's end are clamped to it.
#include "scripting/engine/call.h"
#include "scripting/engine/errors.h"
#include "scripting/engine/expr_nodes.h"
#include "scripting/engine/stdlib.h"
#include "scripting/engine/unit.h"

namespace varen::script {

namespace {

QString copyOf(const QString& s, qint64 index, qint64 count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return QString();
    const qint64 left = s.size() - (index - 1);
    return s.mid(qsizetype(index - 1), qsizetype(std::min(count, left)));
}

qint64 posFrom(const QString& sub, const QString& s, qint64 offset)
{
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return 0;
    return s.indexOf(sub, qsizetype(offset - 1)) + 1;
}

QString repeated(const QString& s, qint64 count, SourcePos pos = {})
{
    if (count <= 0 || s.isEmpty())
        return QString();
    if (count * s.size() > kMaxStringLength)
        throwRuntime("EOutOfMemory", QStringLiteral("String too long"), pos);
    return s.repeated(qsizetype(count));
}

bool isBlank(QChar c)
{
    return c.unicode() <= ' ';
}

}  // namespace

void registerStringFunctions(Unit& u)
{
    u.addFunction(QStringLiteral("function Copy(s: String; index: Integer; count: Integer = 2147483647): String"),
                  &copyOf);
    u.addFunction(
        QStringLiteral("function Pos(sub, s: String): Integer"),
        +[](const QString& sub, const QString& s) { return posFrom(sub, s, 1); });
    u.addFunction(QStringLiteral("function Pos(sub, s: String; offset: Integer): Integer"), &posFrom);
    u.addFunction(QStringLiteral("function PosEx(sub, s: String; offset: Integer = 1): Integer"), &posFrom);
    u.addFunction(
        QStringLiteral("function UpperCase(s: String): String"), +[](const QString& s) { return s.toUpper(); });
    u.addFunction(
        QStringLiteral("function LowerCase(s: String): String"), +[](const QString& s) { return s.toLower(); });
    u.addFunction(QStringLiteral("function AnsiUpperCase(s: String): String"),
                  [](Call& c) { return Value(c.string(0).toUpper()); });
    u.addFunction(QStringLiteral("function AnsiLowerCase(s: String): String"),
                  [](Call& c) { return Value(c.string(0).toLower()); });
    u.addFunction(
        QStringLiteral("function Trim(s: String): String"), +[](const QString& s) {
            qsizetype a = 0, b = s.size();
            while (a < b && isBlank(s[a]))
                ++a;
            while (b > a && isBlank(s[b - 1]))
                --b;
            return s.mid(a, b - a);
        });
    u.addFunction(QStringLiteral("function TrimLeft(s: String): String"), [](Call& c) {
        const QString s = c.string(0);
        qsizetype a = 0;
        while (a < s.size() && isBlank(s[a]))
            ++a;
        return Value(s.mid(a));
    });
    u.addFunction(QStringLiteral("function TrimRight(s: String): String"), [](Call& c) {
        const QString s = c.string(0);
        qsizetype b = s.size();
        while (b > 0 && isBlank(s[b - 1]))
            --b;
        return Value(s.left(b));
    });
    u.addFunction(QStringLiteral("function StringOfChar(ch: String; count: Integer): String"), [](Call& c) {
        const QString ch = c.string(0);
        return Value(repeated(ch.left(1), c.integer(1)));
    });
    u.addFunction(QStringLiteral("function DupeString(s: String; count: Integer): String"),
                  [](Call& c) { return Value(repeated(c.string(0), c.integer(1))); });
    u.addFunction(QStringLiteral("function LeftStr(s: String; count: Integer): String"), [](Call& c) {
        const qint64 n = c.integer(1);
        return Value(n <= 0 ? QString() : c.string(0).left(qsizetype(std::min<qint64>(n, kMaxStringLength))));
    });
    u.addFunction(QStringLiteral("function RightStr(s: String; count: Integer): String"), [](Call& c) {
        const qint64 n = c.integer(1);
        return Value(n <= 0 ? QString() : c.string(0).right(qsizetype(std::min<qint64>(n, kMaxStringLength))));
    });
    u.addFunction(QStringLiteral("function MidStr(s: String; index, count: Integer): String"),
                  [](Call& c) { return Value(copyOf(c.string(0), c.integer(1), c.integer(2))); });
    u.addFunction(QStringLiteral("procedure Delete(var s: String; index, count: Integer)"), [](Call& c) {
        QString s = c.string(0);
        const qint64 index = c.integer(1), count = c.integer(2);
        if (index >= 1 && index <= s.size() && count > 0)
            s.remove(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size())));
        c.setVar(0, Value(s));
        return Value();
    });
    u.addFunction(QStringLiteral("procedure Insert(source: String; var s: String; index: Integer)"), [](Call& c) {
        QString s = c.string(1);
        qint64 index = c.integer(2);
        if (index < 1)
            index = 1;
        if (index > s.size() + 1)
            index = s.size() + 1;
        s.insert(qsizetype(index - 1), c.string(0));
        c.setVar(1, Value(s));
        return Value();
    });
    u.addFunction(QStringLiteral("function QuotedStr(s: String): String"), [](Call& c) {
        QString s = c.string(0);
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return Value(QLatin1Char('\'') + s + QLatin1Char('\''));
    });
    u.addFunction(QStringLiteral("function Chr(code: Integer): String"), [](Call& c) {
        const qint64 code = c.integer(0);
        if (code < 0 || code > 0x10FFFF)
            throwRuntime("ERangeError", QStringLiteral("Invalid character code (%1)").arg(code));
        if (code > 0xFFFF) {
            const char32_t ucs = char32_t(code);
            return Value(QString::fromUcs4(&ucs, 1));
        }
        return Value(QString(QChar(char16_t(code))));
    });
    u.addFunction(QStringLiteral("function Ord(s: String): Integer"), [](Call& c) {
        const QString s = c.string(0);
        return Value(qint64(s.isEmpty() ? 0 : s.at(0).unicode()));
    });
    u.addFunction(QStringLiteral("function Ord(b: Boolean): Integer"),
                  [](Call& c) { return Value(qint64(c.boolean(0) ? 1 : 0)); });
    u.addFunction(QStringLiteral("function Ord(i: Integer): Integer"), [](Call& c) { return Value(c.integer(0)); });
    u.addFunction(QStringLiteral("function StringReplace(s, old, new: String; ignoreCase: Boolean = False): String"),
                  [](Call& c) {
                      QString s = c.string(0);
                      const QString old = c.string(1);
                      if (!old.isEmpty())
                          s.replace(old, c.string(2), c.boolean(3) ? Qt::CaseInsensitive : Qt::CaseSensitive);
                      return Value(s);
                  });
    u.addFunction(QStringLiteral("function SameText(a, b: String): Boolean"),
                  [](Call& c) { return Value(c.string(0).compare(c.string(1), Qt::CaseInsensitive) == 0); });
    u.addFunction(QStringLiteral("function CompareStr(a, b: String): Integer"),
                  [](Call& c) { return Value(qint64(QString::compare(c.string(0), c.string(1)))); });
    u.addFunction(QStringLiteral("function CompareText(a, b: String): Integer"), [](Call& c) {
        return Value(qint64(QString::compare(c.string(0), c.string(1), Qt::CaseInsensitive)));
    });
    // The text form of IfThen; the number forms are with the arithmetic. Both
    // values are evaluated, as with any function.
    u.addFunction(QStringLiteral("function IfThen(condition: Boolean; ifTrue: String; ifFalse: String = ''): String"),
                  [](Call& c) { return c.boolean(0) ? c[1] : c[2]; });
    u.addFunction(QStringLiteral("function ReverseString(s: String): String"), [](Call& c) {
        QString s = c.string(0);
        std::reverse(s.begin(), s.end());
        return Value(s);
    });
}

}  // namespace varen::script
