// Arithmetic functions. Integer and Float overloads: the Float one comes first so
// that a Variant argument takes it.
#include "scripting/engine/call.h"
#include "scripting/engine/errors.h"
#include "scripting/engine/stdlib.h"
#include "scripting/engine/unit.h"

#include <algorithm>
#include <cmath>

namespace varen::script {

namespace {
// Refuses NaN, infinities and anything outside qint64 before the cast, where the conversion would
// be undefined. The bound is ±2^63: the lower end is a valid qint64 and is accepted, the upper end
// is not, hence >=.
qint64 checkedInt(double v, const char* what)
{
    if (!std::isfinite(v) || v < -9.2233720368547758e18 || v >= 9.2233720368547758e18)
        throwRuntime("EInvalidOp", QStringLiteral("Invalid floating point operation in %1").arg(QLatin1String(what)));
    return qint64(v);
}
// 10^digit as Delphi's RoundTo computes it (IntPower: 1 / 10^-digit for a negative digit).
double puissanceDix(qint64 digit)
{
    // A negative digit divides 1 by a positive power, so digit -2 gives 1 / 100; RoundTo's
    // quotient then depends on exactly this double.
    return digit < 0 ? 1.0 / std::pow(10.0, double(-digit)) : std::pow(10.0, double(digit));
}
double checkedFloat(double v, const char* what)
{
    if (std::isnan(v))
        throwRuntime("EInvalidOp", QStringLiteral("Invalid floating point operation in %1").arg(QLatin1String(what)));
    return v;
}
}  // namespace

void registerMathFunctions(Unit& u)
{
    u.addFunction(QStringLiteral("function Abs(x: Float): Float"),
                  [](Call& c) { return Value(std::fabs(c.number(0))); });
    // The negation is done in unsigned arithmetic so that no signed overflow occurs.
    u.addFunction(QStringLiteral("function Abs(x: Integer): Integer"), [](Call& c) {
        const qint64 v = c.integer(0);
        return Value(v < 0 ? qint64(0 - quint64(v)) : v);
    });
    u.addFunction(QStringLiteral("function Min(a, b: Float): Float"),
                  [](Call& c) { return Value(std::min(c.number(0), c.number(1))); });
    u.addFunction(QStringLiteral("function Min(a, b: Integer): Integer"),
                  [](Call& c) { return Value(std::min(c.integer(0), c.integer(1))); });
    u.addFunction(QStringLiteral("function Max(a, b: Float): Float"),
                  [](Call& c) { return Value(std::max(c.number(0), c.number(1))); });
    u.addFunction(QStringLiteral("function Max(a, b: Integer): Integer"),
                  [](Call& c) { return Value(std::max(c.integer(0), c.integer(1))); });
    // Returns the chosen argument Value as passed; ifFalse defaults to 0.
    u.addFunction(QStringLiteral("function IfThen(condition: Boolean; ifTrue: Integer; ifFalse: Integer = 0): Integer"),
                  [](Call& c) { return c.boolean(0) ? c[1] : c[2]; });
    u.addFunction(QStringLiteral("function IfThen(condition: Boolean; ifTrue: Float; ifFalse: Float = 0): Float"),
                  [](Call& c) { return c.boolean(0) ? c[1] : c[2]; });
    u.addFunction(QStringLiteral("function Sqr(x: Float): Float"),
                  [](Call& c) { return Value(c.number(0) * c.number(0)); });
    // The square is taken modulo 2^64 in unsigned arithmetic, which avoids signed overflow for a
    // large x.
    u.addFunction(QStringLiteral("function Sqr(x: Integer): Integer"),
                  [](Call& c) { return Value(qint64(quint64(c.integer(0)) * quint64(c.integer(0)))); });
    // The bit test works for negatives in two's complement, so Odd(-3) is True.
    u.addFunction(QStringLiteral("function Odd(x: Integer): Boolean"),
                  [](Call& c) { return Value((c.integer(0) & 1) != 0); });
    // Halves go to the even neighbour (banker's rounding), as stored expressions expect of Round.
    u.addFunction(QStringLiteral("function Round(x: Float): Integer"),
                  [](Call& c) { return Value(checkedInt(std::nearbyint(c.number(0)), "Round")); });
    // Trunc, Ceil and Floor round toward zero, up and down, then checkedInt refuses results beyond
    // qint64: Trunc(1e19) raises EInvalidOp.
    u.addFunction(QStringLiteral("function Trunc(x: Float): Integer"),
                  [](Call& c) { return Value(checkedInt(std::trunc(c.number(0)), "Trunc")); });
    u.addFunction(QStringLiteral("function Ceil(x: Float): Integer"),
                  [](Call& c) { return Value(checkedInt(std::ceil(c.number(0)), "Ceil")); });
    u.addFunction(QStringLiteral("function Floor(x: Float): Integer"),
                  [](Call& c) { return Value(checkedInt(std::floor(c.number(0)), "Floor")); });
    // Frac keeps the sign of x: Frac(-1.25) is -0.25.
    u.addFunction(QStringLiteral("function Frac(x: Float): Float"), [](Call& c) {
        const double v = c.number(0);
        return Value(v - std::trunc(v));
    });
    u.addFunction(QStringLiteral("function Int(x: Float): Float"),
                  [](Call& c) { return Value(std::trunc(c.number(0))); });
    u.addFunction(QStringLiteral("function Sqrt(x: Float): Float"),
                  [](Call& c) { return Value(checkedFloat(std::sqrt(c.number(0)), "Sqrt")); });
    // Power(-8, 1/3) is NaN in std::pow and so raises; Power(0, -1) is infinity and does not.
    u.addFunction(QStringLiteral("function Power(base, exponent: Float): Float"),
                  [](Call& c) { return Value(checkedFloat(std::pow(c.number(0), c.number(1)), "Power")); });
    // Exp is not checked, so an overflow returns infinity.
    u.addFunction(QStringLiteral("function Exp(x: Float): Float"),
                  [](Call& c) { return Value(std::exp(c.number(0))); });
    u.addFunction(QStringLiteral("function Ln(x: Float): Float"),
                  [](Call& c) { return Value(checkedFloat(std::log(c.number(0)), "Ln")); });
    u.addFunction(QStringLiteral("function Sin(x: Float): Float"),
                  [](Call& c) { return Value(std::sin(c.number(0))); });
    u.addFunction(QStringLiteral("function Cos(x: Float): Float"),
                  [](Call& c) { return Value(std::cos(c.number(0))); });
    u.addFunction(QStringLiteral("function ArcTan(x: Float): Float"),
                  [](Call& c) { return Value(std::atan(c.number(0))); });
    u.addFunction(QStringLiteral("function Pi: Float"), [](Call&) { return Value(M_PI); });
    // A NaN fails both comparisons and gives 0.
    u.addFunction(QStringLiteral("function Sign(x: Float): Integer"), [](Call& c) {
        const double v = c.number(0);
        return Value(qint64(v > 0 ? 1 : v < 0 ? -1 : 0));
    });

    // Ordinals, and the Math unit's functions that Delphi code uses.
    u.addFunction(
        QStringLiteral("function Succ(x: Integer): Integer"), +[](qint64 x) { return x + 1; });
    u.addFunction(
        QStringLiteral("function Pred(x: Integer): Integer"), +[](qint64 x) { return x - 1; });
    // As Delphi computes them on doubles: the value divided by 10^digit, rounded, multiplied
    // back. RoundTo takes an exact half to the even neighbour (RoundTo(1.125, -2) = 1.12);
    // 1.245 is a little more than its half as a double, so RoundTo(1.245, -2) = 1.25.
    u.addFunction(QStringLiteral("function RoundTo(x: Float; digit: Integer): Float"), [](Call& c) {
        // digit is clamped to -37..37 so that both 10^digit and its reciprocal stay finite,
        // non-zero doubles. Example: RoundTo(1234.5678, -2) has f = 0.01; 123456.78 rounds to
        // 123457, and multiplying by f gives 1234.57.
        const double f = puissanceDix(std::clamp<qint64>(c.integer(1), -37, 37));
        return Value(std::nearbyint(c.number(0) / f) * f);
    });
    // Halves away from zero (SimpleRoundTo(-1.235, -2) = -1.24).
    u.addFunction(QStringLiteral("function SimpleRoundTo(x: Float; digit: Integer = -2): Float"), [](Call& c) {
        // Adding or subtracting a half before trunc pushes halves away from zero:
        // SimpleRoundTo(2.5, 0) gives trunc(3.0) = 3. The default digit of -2 rounds to
        // hundredths.
        const double f = puissanceDix(std::clamp<qint64>(c.integer(1), -37, 37));
        const double x = c.number(0) / f;
        return Value(std::trunc(x < 0 ? x - 0.5 : x + 0.5) * f);
    });
    // Not checked: a negative exponent on 0 gives infinity.
    u.addFunction(QStringLiteral("function IntPower(base: Float; exponent: Integer): Float"),
                  [](Call& c) { return Value(std::pow(c.number(0), double(c.integer(1)))); });
    u.addFunction(QStringLiteral("function Log10(x: Float): Float"),
                  [](Call& c) { return Value(checkedFloat(std::log10(c.number(0)), "Log10")); });
    u.addFunction(QStringLiteral("function Log2(x: Float): Float"),
                  [](Call& c) { return Value(checkedFloat(std::log2(c.number(0)), "Log2")); });
    // Changes base through natural logarithms. Base 1 divides by zero, which gives infinity
    // (returned) or, when x = 1, NaN (raised).
    u.addFunction(QStringLiteral("function LogN(base, x: Float): Float"),
                  [](Call& c) { return Value(checkedFloat(std::log(c.number(1)) / std::log(c.number(0)), "LogN")); });
    u.addFunction(QStringLiteral("function Tan(x: Float): Float"),
                  [](Call& c) { return Value(std::tan(c.number(0))); });
    // Both ends are inclusive, and min and max are not reordered.
    u.addFunction(QStringLiteral("function InRange(x, min, max: Float): Boolean"),
                  [](Call& c) { return Value(c.number(0) >= c.number(1) && c.number(0) <= c.number(2)); });
    u.addFunction(QStringLiteral("function InRange(x, min, max: Integer): Boolean"),
                  [](Call& c) { return Value(c.integer(0) >= c.integer(1) && c.integer(0) <= c.integer(2)); });
    // Clamps x against max first, then against min, so when min exceeds max the result is min:
    // EnsureRange(5, 10, 1) gives 10.
    u.addFunction(QStringLiteral("function EnsureRange(x, min, max: Float): Float"),
                  [](Call& c) { return Value(std::max(c.number(1), std::min(c.number(0), c.number(2)))); });
    u.addFunction(QStringLiteral("function EnsureRange(x, min, max: Integer): Integer"),
                  [](Call& c) { return Value(std::max(c.integer(1), std::min(c.integer(0), c.integer(2)))); });
    // The a > b comparison converts to 1 or 0, so equal values or a NaN give 0.
    u.addFunction(QStringLiteral("function CompareValue(a, b: Float): Integer"),
                  [](Call& c) { return Value(qint64(c.number(0) < c.number(1) ? -1 : c.number(0) > c.number(1))); });
    u.addFunction(QStringLiteral("function CompareValue(a, b: Integer): Integer"), [](Call& c) {
        return Value(qint64(c.integer(0) < c.integer(1) ? -1 : c.integer(0) > c.integer(1)));
    });
    // Delphi's default tolerance for doubles when none is given.
    u.addFunction(QStringLiteral("function SameValue(a, b: Float; epsilon: Float = 0): Boolean"), [](Call& c) {
        const double a = c.number(0), b = c.number(1);
        double e = c.number(2);
        // With no epsilon, the tolerance is 1e-12 of the smaller magnitude and never below 1e-12:
        // SameValue(1e6, 1e6 + 1e-7) has e = 1e-6 and is True. A negative epsilon makes every pair
        // unequal.
        if (e == 0)
            e = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
        return Value(std::fabs(a - b) <= e);
    });
    u.addFunction(QStringLiteral("function IsZero(x: Float; epsilon: Float = 0): Boolean"), [](Call& c) {
        // Same absolute floor as SameValue: with no epsilon, x counts as zero when |x| is at most
        // 1e-12.
        const double e = c.number(1) == 0 ? 1e-12 : c.number(1);
        return Value(std::fabs(c.number(0)) <= e);
    });
}

}  // namespace varen::script
