// Conversions between numbers, text and variants, and Format.
#include "scripting/engine/call.h"
#include "scripting/engine/convert.h"
#include "scripting/engine/errors.h"
#include "scripting/engine/format.h"
#include "scripting/engine/stdlib.h"
#include "scripting/engine/unit.h"
#include "platform/regional/regional.h"

namespace varen::script {

void registerConversionFunctions(Unit& u)
{
    using namespace platform;
    // Each +[] turns a captureless lambda into a plain function pointer; the other registrations
    // take the Call and read their arguments by index.
    u.addFunction(
        QStringLiteral("function IntToStr(v: Integer): String"), +[](qint64 v) { return QString::number(v); });
    u.addFunction(
        QStringLiteral("function StrToInt(s: String): Integer"), +[](const QString& s) { return strToInt64(s); });
    u.addFunction(
        QStringLiteral("function StrToInt64(s: String): Integer"), +[](const QString& s) { return strToInt64(s); });
    // StrToInt64Def and StrToIntDef below share one body: the default comes back whenever
    // tryStrToInt64 refuses the text.
    u.addFunction(
        QStringLiteral("function StrToInt64Def(s: String; default: Integer): Integer"),
        +[](const QString& s, qint64 defaut) {
            qint64 v = 0;
            return tryStrToInt64(s, v) ? v : defaut;
        });
    // The var argument at index 1 is written only when the text parses; on failure the caller's
    // variable keeps its value and False comes back.
    u.addFunction(QStringLiteral("function TryStrToInt(s: String; var v: Integer): Boolean"), [](Call& c) {
        qint64 v = 0;
        if (!tryStrToInt64(c.string(0), v))
            return Value(false);
        c.setVar(1, Value(v));
        return Value(true);
    });
    // Same pattern as TryStrToInt, using the platform's float parser.
    u.addFunction(QStringLiteral("function TryStrToFloat(s: String; var v: Float): Boolean"), [](Call& c) {
        double v = 0;
        if (!platform::tryStrToFloat(c.string(0), v))
            return Value(false);
        c.setVar(1, Value(v));
        return Value(true);
    });
    u.addFunction(
        QStringLiteral("function StrToIntDef(s: String; default: Integer): Integer"),
        +[](const QString& s, qint64 defaut) {
            qint64 v = 0;
            return tryStrToInt64(s, v) ? v : defaut;
        });
    u.addFunction(
        QStringLiteral("function FloatToStr(v: Float): String"), +[](double v) { return floatToStr(v); });
    u.addFunction(
        QStringLiteral("function StrToFloat(s: String): Float"), +[](const QString& s) { return strToFloat(s); });
    u.addFunction(
        QStringLiteral("function StrToFloatDef(s: String; default: Float): Float"),
        +[](const QString& s, double defaut) {
            double v = 0;
            return tryStrToFloat(s, v) ? v : defaut;
        });
    u.addFunction(
        QStringLiteral("function FormatFloat(fmt: String; v: Float): String"),
        +[](const QString& fmt, double v) { return formatFloat(fmt, v); });
    // The value is read as unsigned, so a negative number prints its 64-bit two's complement:
    // IntToHex(-1) gives sixteen F's. Padding only lengthens the text: IntToHex(255, 4) turns FF
    // into 00FF. A digits of 0, a negative digits, or one not above the text length leaves the
    // text as is, and the cap of 64 bounds the padding.
    u.addFunction(QStringLiteral("function IntToHex(v: Integer; digits: Integer = 0): String"), [](Call& c) {
        QString s = QString::number(quint64(c.integer(0)), 16).toUpper();
        const qint64 digits = std::min<qint64>(c.integer(1), 64);
        if (digits > s.size())
            s = QString(qsizetype(digits - s.size()), QLatin1Char('0')) + s;
        return Value(s);
    });
    // With useBoolStrs the result is the words True and False; otherwise it is the numeric forms
    // -1 and 0.
    u.addFunction(QStringLiteral("function BoolToStr(b: Boolean; useBoolStrs: Boolean = False): String"), [](Call& c) {
        const bool b = c.boolean(0);
        if (c.boolean(1))
            return Value(b ? QStringLiteral("True") : QStringLiteral("False"));
        return Value(b ? QStringLiteral("-1") : QStringLiteral("0"));
    });
    // After trimming, integer text decides first, so ' 0 ' is False and '2' is True; any other
    // text goes through toBoolean.
    u.addFunction(QStringLiteral("function StrToBool(s: String): Boolean"), [](Call& c) {
        const QString s = c.string(0).trimmed();
        qint64 n = 0;
        if (tryStrToInt64(s, n))
            return Value(n != 0);
        return Value(toBoolean(Value(s)));
    });
    u.addFunction(QStringLiteral("function VarToStr(v: Variant): String"), [](Call& c) { return Value(toText(c[0])); });
    u.addFunction(QStringLiteral("function VarIsNull(v: Variant): Boolean"),
                  [](Call& c) { return Value(c[0].isNull()); });
    u.addFunction(QStringLiteral("function VarIsEmpty(v: Variant): Boolean"),
                  [](Call& c) { return Value(c[0].isEmpty()); });
    u.addFunction(QStringLiteral("function Null: Variant"), [](Call&) { return Value::null(); });
    u.addFunction(QStringLiteral("function Unassigned: Variant"), [](Call&) { return Value(); });
    // An args that is not an array, or an array with no storage, is formatted against an empty
    // list; the static empty vector keeps the reference passed to formatText valid.
    u.addFunction(QStringLiteral("function Format(fmt: String; args: array of const): String"), [](Call& c) {
        const Value& a = c[1];
        static const std::vector<Value> none;
        return Value(formatText(c.string(0), a.isArray() && a.array() ? a.array()->items : none));
    });
}

}  // namespace varen::script
