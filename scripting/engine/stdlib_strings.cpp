// String functions. Positions are 1-based; counts past the string's end are clamped to it.
#include "scripting/engine/call.h"
#include "scripting/engine/errors.h"
#include "scripting/engine/expr_nodes.h"
#include "scripting/engine/stdlib.h"
#include "scripting/engine/unit.h"

#include <QCollator>

#include <algorithm>

namespace varen::script {

namespace {

// Clamps an index below 1 to 1 and the count to what remains after the index, so copyOf("hello",
// 2, 3) has 4 characters left from position 2 and gives mid(1, 3) = "ell", while copyOf("hello",
// 0, 2) starts at 1 and gives "he".
QString copyOf(const QString& s, qint64 index, qint64 count)
{
    if (index < 1)
        index = 1;
    // A non-positive count or a start past the last character yields an empty string rather than
    // an error.
    if (count <= 0 || index > s.size())
        return QString();
    const qint64 left = s.size() - (index - 1);
    return s.mid(qsizetype(index - 1), qsizetype(std::min(count, left)));
}

// Returns the 1-based position of sub at or after offset, or 0 when there is none: indexOf gives
// -1 for no match, and adding 1 turns it into 0, so posFrom("lo", "hello", 1) gives 4.
qint64 posFrom(const QString& sub, const QString& s, qint64 offset)
{
    // An empty sub, or an offset outside 1..size, gives 0 without searching.
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return 0;
    return s.indexOf(sub, qsizetype(offset - 1)) + 1;
}

// Builds count copies of s, raising EOutOfMemory at pos when the result would pass
// kMaxStringLength; "ab" with count 3 gives a 6-character "ababab".
QString repeated(const QString& s, qint64 count, SourcePos pos = {})
{
    // A zero or negative count, or an empty s, gives an empty string before the length check.
    if (count <= 0 || s.isEmpty())
        return QString();
    if (count * s.size() > kMaxStringLength)
        throwRuntime("EOutOfMemory", QStringLiteral("String too long"), pos);
    return s.repeated(qsizetype(count));
}

// Treats every UTF-16 unit up to U+0020, control characters as well as the space, as blank for the
// Trim family.
bool isBlank(QChar c)
{
    return c.unicode() <= ' ';
}

}  // namespace

void registerStringFunctions(Unit& u)
{
    // The default count is the largest 32-bit Integer, and copyOf clamps it to the remaining
    // length, so Copy(s, i) returns everything from i to the end.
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
            // a and b close in from both ends: "  a b\t" becomes "a b", and an all-blank string
            // ends with a == b and gives an empty result.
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
        // Only the first character of ch is repeated, so an empty ch gives an empty result;
        // repeated gets no position here, so a too-long error carries the default SourcePos.
        const QString ch = c.string(0);
        return Value(repeated(ch.left(1), c.integer(1)));
    });
    u.addFunction(QStringLiteral("function DupeString(s: String; count: Integer): String"),
                  [](Call& c) { return Value(repeated(c.string(0), c.integer(1))); });
    u.addFunction(QStringLiteral("function LeftStr(s: String; count: Integer): String"), [](Call& c) {
        const qint64 n = c.integer(1);
        // A non-positive count gives an empty string; larger counts are capped at kMaxStringLength
        // before the cast, and left returns the whole string once the count passes its size.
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
        // Outside 1..size, or with a non-positive count, s is left as it was but still written
        // back; Delete('hello', 2, 2) removes "el" and leaves "hlo".
        if (index >= 1 && index <= s.size() && count > 0)
            s.remove(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size())));
        c.setVar(0, Value(s));
        return Value();
    });
    u.addFunction(QStringLiteral("procedure Insert(source: String; var s: String; index: Integer)"), [](Call& c) {
        QString s = c.string(1);
        // The index is clamped to 1..size+1, so Insert('x', 'ab', 10) appends and gives "abx", and
        // Insert('x', 'ab', 0) prepends.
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
        // Each single quote is doubled before the whole is wrapped in quotes: it's becomes
        // 'it''s'.
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return Value(QLatin1Char('\'') + s + QLatin1Char('\''));
    });
    u.addFunction(QStringLiteral("function Chr(code: Integer): String"), [](Call& c) {
        const qint64 code = c.integer(0);
        // Accepts 0 through 0x10FFFF and raises ERangeError otherwise; codes above 0xFFFF come
        // back as a two-unit surrogate pair via fromUcs4.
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
        // Gives the first UTF-16 unit of s, and 0 for an empty string.
        return Value(qint64(s.isEmpty() ? 0 : s.at(0).unicode()));
    });
    u.addFunction(QStringLiteral("function Ord(b: Boolean): Integer"),
                  [](Call& c) { return Value(qint64(c.boolean(0) ? 1 : 0)); });
    u.addFunction(QStringLiteral("function Ord(i: Integer): Integer"), [](Call& c) { return Value(c.integer(0)); });
    u.addFunction(QStringLiteral("function StringReplace(s, old, new: String; ignoreCase: Boolean = False): String"),
                  [](Call& c) {
                      QString s = c.string(0);
                      const QString old = c.string(1);
                      // An empty search string leaves s unchanged; otherwise every occurrence is
                      // replaced, matching case only when ignoreCase is False.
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
        // Reverses UTF-16 units, so a surrogate pair comes out with its two halves swapped.
        std::reverse(s.begin(), s.end());
        return Value(s);
    });

    // StrUtils and the Ansi forms of SysUtils that Delphi code uses; the Ansi names are
    // the same operations on Unicode text.
    auto sens = [](bool casse) { return casse ? Qt::CaseSensitive : Qt::CaseInsensitive; };
    for (const char* nom : {"ContainsStr", "AnsiContainsStr"})
        u.addFunction(QStringLiteral("function %1(texte, partie: String): Boolean").arg(QLatin1String(nom)),
                      [](Call& c) { return Value(c.string(0).contains(c.string(1), Qt::CaseSensitive)); });
    for (const char* nom : {"ContainsText", "AnsiContainsText"})
        u.addFunction(QStringLiteral("function %1(texte, partie: String): Boolean").arg(QLatin1String(nom)),
                      [](Call& c) { return Value(c.string(0).contains(c.string(1), Qt::CaseInsensitive)); });
    // Two case modes, two prefixes and three operations register twelve functions, among them
    // StartsStr, AnsiStartsText and ReplaceText; the lambdas capture casse by value because the
    // loop variable ends with each pass.
    for (bool casse : {true, false}) {
        const QString suffixe = casse ? QStringLiteral("Str") : QStringLiteral("Text");
        for (const QString& prefixe : {QString(), QStringLiteral("Ansi")}) {
            // StartsStr(partie, texte): the part comes first, as in StrUtils.
            u.addFunction(QStringLiteral("function %1Starts%2(partie, texte: String): Boolean").arg(prefixe, suffixe),
                          [=](Call& c) { return Value(c.string(1).startsWith(c.string(0), sens(casse))); });
            u.addFunction(QStringLiteral("function %1Ends%2(partie, texte: String): Boolean").arg(prefixe, suffixe),
                          [=](Call& c) { return Value(c.string(1).endsWith(c.string(0), sens(casse))); });
            u.addFunction(
                QStringLiteral("function %1Replace%2(texte, ancien, nouveau: String): String").arg(prefixe, suffixe),
                [=](Call& c) {
                    QString t = c.string(0);
                    // As with StringReplace, an empty search string returns the text unchanged.
                    if (!c.string(1).isEmpty())
                        t.replace(c.string(1), c.string(2), sens(casse));
                    return Value(t);
                });
        }
    }
    u.addFunction(QStringLiteral("function SameStr(a, b: String): Boolean"),
                  [](Call& c) { return Value(c.string(0) == c.string(1)); });
    u.addFunction(QStringLiteral("function AnsiSameStr(a, b: String): Boolean"),
                  [](Call& c) { return Value(c.string(0) == c.string(1)); });
    u.addFunction(QStringLiteral("function AnsiSameText(a, b: String): Boolean"),
                  [](Call& c) { return Value(c.string(0).compare(c.string(1), Qt::CaseInsensitive) == 0); });
    // The language's order of the user's settings, as Windows compares them (a collator of
    // the call's own: Qt's shared one outlives the process's tidy end).
    u.addFunction(QStringLiteral("function AnsiCompareStr(a, b: String): Integer"), [](Call& c) {
        // A default QCollator orders by the default locale; its result is reduced to -1, 0 or 1.
        const int r = QCollator().compare(c.string(0), c.string(1));
        return Value(qint64(r < 0 ? -1 : r > 0 ? 1 : 0));
    });
    u.addFunction(QStringLiteral("function AnsiCompareText(a, b: String): Integer"), [](Call& c) {
        QCollator collateur;
        // The same as AnsiCompareStr, with case left out of the comparison.
        collateur.setCaseSensitivity(Qt::CaseInsensitive);
        const int r = collateur.compare(c.string(0), c.string(1));
        return Value(qint64(r < 0 ? -1 : r > 0 ? 1 : 0));
    });
    u.addFunction(
        QStringLiteral("function AnsiPos(sub, s: String): Integer"),
        +[](const QString& sub, const QString& s) { return posFrom(sub, s, 1); });
    u.addFunction(QStringLiteral("function AnsiLeftStr(s: String; count: Integer): String"),
                  [](Call& c) { return Value(copyOf(c.string(0), 1, c.integer(1))); });
    u.addFunction(QStringLiteral("function AnsiRightStr(s: String; count: Integer): String"), [](Call& c) {
        const QString s = c.string(0);
        // Clamping the count to 0..size keeps right() from ever seeing a negative length.
        const qint64 n = std::clamp<qint64>(c.integer(1), 0, s.size());
        return Value(s.right(qsizetype(n)));
    });
    u.addFunction(QStringLiteral("function AnsiMidStr(s: String; index, count: Integer): String"),
                  [](Call& c) { return Value(copyOf(c.string(0), c.integer(1), c.integer(2))); });
    u.addFunction(QStringLiteral("function AnsiReverseString(s: String): String"), [](Call& c) {
        QString s = c.string(0);
        std::reverse(s.begin(), s.end());
        return Value(s);
    });
    // The last position of any of the delimiters in s, 0 when none.
    u.addFunction(QStringLiteral("function LastDelimiter(delimiters, s: String): Integer"), [](Call& c) {
        const QString d = c.string(0), s = c.string(1);
        // Scans from the end, so LastDelimiter('.\', 'a\b.txt') meets the '.' first and returns 4.
        for (qsizetype i = s.size() - 1; i >= 0; --i)
            if (d.contains(s[i]))
                return Value(qint64(i + 1));
        return Value(qint64(0));
    });
    // The part from start, length long, replaced by sub (StrUtils).
    u.addFunction(QStringLiteral("function StuffString(texte: String; debut, longueur: Integer; sub: String): String"),
                  [](Call& c) {
                      const QString t = c.string(0);
                      const qint64 debut = c.integer(1), longueur = std::max<qint64>(0, c.integer(2));
                      // A start outside 1..size+1 returns the text unchanged, and a negative
                      // length counts as 0.
                      if (debut < 1 || debut > t.size() + 1)
                          return Value(t);
                      // StuffString('abcdef', 2, 3, 'XY') keeps "a", inserts "XY", then resumes at
                      // position 5 with "ef", giving "aXYef".
                      return Value(copyOf(t, 1, debut - 1) + c.string(3) + copyOf(t, debut + longueur, t.size()));
                  });
    u.addFunction(QStringLiteral("function AnsiQuotedStr(s, quote: String): String"), [](Call& c) {
        // Only the first character of quote is used; each one inside s is doubled before s is
        // wrapped in it.
        const QString q = c.string(1).left(1);
        QString s = c.string(0);
        s.replace(q, q + q);
        return Value(q + s + q);
    });
    // The text between the quotes with doubled quotes made single; the text itself when it
    // does not start with the quote.
    u.addFunction(QStringLiteral("function AnsiDequotedStr(s, quote: String): String"), [](Call& c) {
        const QString s = c.string(0), q = c.string(1).left(1);
        // An empty quote, or an s that does not begin with it, returns s unchanged.
        if (q.isEmpty() || !s.startsWith(q))
            return Value(s);
        QString r;
        // The scan starts just past the opening quote; a doubled quote adds one quote and skips
        // its partner, and the first single quote ends the result, so 'it''s' x gives it's.
        for (qsizetype i = 1; i < s.size(); ++i) {
            if (s[i] == q[0]) {
                if (i + 1 < s.size() && s[i + 1] == q[0]) {
                    r += q;
                    ++i;
                    continue;
                }
                return Value(r);
            }
            r += s[i];
        }
        // With no closing quote, the whole input is returned as given.
        return Value(s);
    });
    u.addFunction(QStringLiteral("function UpCase(s: String): String"), [](Call& c) {
        const QString s = c.string(0);
        // Only the first character is uppercased; an empty s gives an empty result.
        return Value(s.left(1).toUpper() + s.mid(1));
    });
}

}  // namespace varen::script
