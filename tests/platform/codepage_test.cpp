/*
 * Checks toAnsi, fromAnsi and appendAnsi, which convert between QString and a one-byte code page
 * through a table. Each table case is converted both ways, while characters outside the page
 * become one question mark each.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace varen::platform;

TEST(Codepage, ConvertsBothWaysThroughTheTable)
{
    struct Case {
        const char16_t* text;
        QByteArray ansi;
    };
    const Case cases[] = {
        {u"abc 123", "abc 123"},
        {u"éèàçÿ", "\xE9\xE8\xE0\xE7\xFF"},
        {u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ", "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"},
        {u"‘’“”•–—˜™š›œžŸ", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
        {u"\u00A0\u00B0\u00BD", "\xA0\xB0\xBD"},
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
    };
    // The text must give exactly its bytes, and those bytes must give back the same text, so the
    // table is checked in both directions.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(toAnsi(text), c.ansi) << text.toStdString();
        EXPECT_EQ(fromAnsi(c.ansi), text) << text.toStdString();
    }
}

TEST(Codepage, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // Characters the page lacks become "?" while the ones it has in the same word are still
    // converted.
    EXPECT_EQ(toAnsi(u"Łódź"), QByteArray("?\xF3"
                                          "d?"));
    EXPECT_EQ(toAnsi(u"a€b\u4E2D"), QByteArray("a\x80"
                                               "b?"));
    // One mark per character, not per UTF-16 unit.
    EXPECT_EQ(toAnsi(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
}

TEST(Codepage, AppendAddsToWhatIsThere)
{
    // appendAnsi keeps the bytes already in the array and adds the converted text after them.
    QByteArray out("ab");
    appendAnsi(out, u"ç");
    EXPECT_EQ(out, QByteArray("ab\xE7"));
}
