// The sub-parameter string of an export call and the splitting it relies on.
#include "export/ExpE_Mod.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

// The first character of the trimmed string is the key/value separator and the second separates
// entries, so "=;" and "#|" both work; the first exact, case-sensitive match wins, and the value
// stops at the next key/value separator.
TEST(SousParam, TableOfStrings)
{
    struct Cas {
        const char* cle;
        const char* chaine;
        const char* valeur;
    } cas[] = {
        {"DATEDEB", "=;DATEDEB=01/01/2023;DATEFIN=31/01/2023;ENTETE=O", "01/01/2023"},
        {"ENTETE", "=;DATEDEB=01/01/2023;DATEFIN=31/01/2023;ENTETE=O", "O"},
        {"DATEDEB", " =;DATEDEB=01/01/2023;DATEFIN=31/01/2023 ", "01/01/2023"},
        {"DATEFIN", " =;DATEDEB=01/01/2023;DATEFIN=31/01/2023 ", "31/01/2023"},
        {"PUSAG", "#|PUSAG#IN ('A';'B')|DATEDEB#01/01/2023", "IN ('A';'B')"},
        {"PUSAG", "=;PUSAG=12;PUSAG=13", "12"},
        {"PUSAG", "=;pusag=12", ""},
        {"PUSAG", "=;PUSAG=a=b", "a"},
        {"PUSAG", "=;PUSAG=  = 12", "  "},  // cut at the key/value separator
        {"PUSAG", "#|PUSAG#  = 12 ", "  = 12"},  // the whole string is trimmed, not the value
        {"PUSAG", "=;PUSAG=;PFOUR=2", ""},
        {"PUSAG", "=;PUSAG;PUSAG=4", "4"},
        {"PUSAG", "=;PUSAG", ""},
        {"PUSAG", "=", ""},
        {"PUSAG", "", ""},
        {"PUSAG", " = ", ""},
        {"ABSENT", "=;PUSAG=1", ""},
    };
    // Each failure message names the key and the string being searched.
    for (const Cas& c : cas)
        EXPECT_EQ(exportation::TDM::getSousParam(c.cle, QString::fromUtf8(c.chaine)), QString::fromUtf8(c.valeur))
            << c.cle << " in «" << c.chaine << "»";
}

TEST(SousParam, Splitting)
{
    // The list starts non-empty to show that decoupe_ligne replaces its contents instead of
    // appending.
    QStringList r{"ancien"};
    exportation::TDM::decoupe_ligne("A;B", ";", r);
    EXPECT_EQ(r, (QStringList{"A", "B"}));
    exportation::TDM::decoupe_ligne("A;;B", ";", r);
    EXPECT_EQ(r, (QStringList{"A", "", "B"}));
    // An empty line gives an empty list, not one empty field.
    exportation::TDM::decoupe_ligne("", ";", r);
    EXPECT_TRUE(r.isEmpty());
    // A trailing separator still yields a final empty field.
    exportation::TDM::decoupe_ligne("KEY=VALUE=", "=", r);
    EXPECT_EQ(r, (QStringList{"KEY", "VALUE", ""}));
    exportation::TDM::decoupe_ligne("KEY==", "=", r);
    EXPECT_EQ(r, (QStringList{"KEY", "", ""}));
    // aGauche returns the text before the first separator, or the whole string when there is none.
    EXPECT_EQ(exportation::TDM::aGauche("AB;C", ";"), "AB");
    EXPECT_EQ(exportation::TDM::aGauche("ABC", ";"), "ABC");
}

TEST(SousParam, OriginSplitAtTheFirstDot)
{
    QString t, c;
    // Each side of the first dot is trimmed.
    exportation::TDM::decoupe(" PESEE . NO_BON ", t, c);
    EXPECT_EQ(t, "PESEE");
    EXPECT_EQ(c, "NO_BON");
    // Later dots stay in the second part.
    exportation::TDM::decoupe("A.B.C", t, c);
    EXPECT_EQ(t, "A");
    EXPECT_EQ(c, "B.C");
    // Empty input clears both outputs.
    exportation::TDM::decoupe("", t, c);
    EXPECT_EQ(t, "");
    EXPECT_EQ(c, "");
}

}  // namespace
