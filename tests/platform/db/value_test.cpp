// Conversions of a value as a field reads it.
#include "platform/db/value.h"
#include "platform/errors.h"
#include "platform/regional/format_settings.h"

#include <gtest/gtest.h>

#include <limits>

using namespace varen;

TEST(Value, FloatsAndDateTimesAsIntegers)
{
    EXPECT_EQ(db::Value(2.5).toInteger(), 3);  // halves away from zero
    EXPECT_EQ(db::Value(-2.5).toInteger(), -3);
    EXPECT_EQ(db::Value(-9.2e18).toInteger(), std::int64_t(-9.2e18));
    EXPECT_EQ(db::Value(db::DateTime{44957.75}).toInteger(), 44957);  // the day
    EXPECT_EQ(db::Value(db::DateTime{-1.5}).toInteger(), -1);
}

// Found by the masks' fuzz target: a number or date-time beyond the 64-bit range read as
// an integer (a format "N" line on it) was undefined behaviour, and in a build without
// the sanitizer an arbitrary number in the file. It is a conversion error, which ends an
// export with its message.
TEST(Value, NumbersBeyondTheIntegersAreAConversionError)
{
    platform::ScopedFormatSettings fr(platform::FormatSettings::french());
    const double inf = std::numeric_limits<double>::infinity();
    for (const db::Value& v : {db::Value(1e300), db::Value(-1e19), db::Value(9223372036854775808.0), db::Value(inf),
                               db::Value(std::numeric_limits<double>::quiet_NaN()),
                               db::Value(db::DateTime{9.55024e+307}), db::Value(db::DateTime{-inf})}) {
        SCOPED_TRACE(v.toString().toStdString());
        EXPECT_THROW(v.toInteger(), EConvertError);
    }
    try {
        db::Value(1e300).toInteger();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "'1E300' is not a valid integer value");
    }
}
