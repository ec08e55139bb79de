// The classification parser: a table of classifications and the parts they give.
#include "export/ExpE_Classement.h"

#include <gtest/gtest.h>

using namespace varen;

namespace {

// One row of expectations: the input text and the six parts analyseClassement must leave, in the
// order of the PartiesClassement fields they are compared with.
struct Cas {
    const char* entree;
    const char* formatClass;
    const char* couleur;
    const char* conformation;
    const char* tConformation;
    const char* gras;
    const char* tGras;
};

TEST(Classement, TableOfClassifications)
{
    // With typef set, a conformation with no sign gets "=" in the formatted class, as "U3" gives
    // "U=3"; lower case is raised, as "r+2-" gives "R+2-"; a digit after the first letter is the
    // colour, as "Z2R3" gives colour "2".
    const Cas cas[] = {
        {"U3", "U=3", "", "U", "=", "3", ""},
        {"r+2-", "R+2-", "", "R", "+", "2", "-"},
        {"AU3=", "AU=3=", "", "U", "=", "3", "="},
        {"EU3", "EU=3", "", "U", "=", "3", ""},
        {"E3", "E=3", "", "E", "=", "3", ""},
        {"Z2R3", "Z2R=3", "2", "R", "=", "3", ""},
        {"V0O-4", "V0O-4", "0", "O", "-", "4", ""},
        {"R-", "R-", "", "R", "-", "", ""},
        {"P+5+", "P+5+", "", "P", "+", "5", "+"},
        // Stopped at the colour, at the category check, or rejected by the checks.
        {"V5R3", "", "5", "", "", "", ""},
        {"A2R3", "", "2", "", "", "", ""},
        {"UU3", "", "", "", "", "", ""},
        {"U33", "", "", "", "", "", ""},
        {"U34", "", "", "", "", "", ""},
        {"U3X", "", "", "", "", "", ""},
        {"U", "", "", "", "", "", ""},
        {"UR3", "", "", "", "", "", ""},
        {"U3U", "", "", "", "", "", ""},
        {"AU3=+X", "", "", "", "", "", ""},
        {"A", "", "", "", "", "", ""},
        {"", "", "", "", "", "", ""},
        {"U6", "", "", "", "", "", ""},
    };
    for (const Cas& c : cas) {
        // Every part starts as "old", so each check also proves that the field was overwritten,
        // and emptied when the input is refused.
        PartiesClassement p{"old", "old", "old", "old", "old", "old"};
        analyseClassement(QString::fromUtf8(c.entree), true, p);
        SCOPED_TRACE(c.entree);
        EXPECT_EQ(p.FormatClass, c.formatClass);
        EXPECT_EQ(p.Couleur, c.couleur);
        EXPECT_EQ(p.Conformation, c.conformation);
        EXPECT_EQ(p.T_Conformation, c.tConformation);
        EXPECT_EQ(p.Gras, c.gras);
        EXPECT_EQ(p.T_Gras, c.tGras);
    }
}

// With typef false the same "U3" fills the conformation and fat parts but leaves the formatted
// class empty and puts no "=" in T_Conformation.
TEST(Classement, WithoutTypefNoFormattedClassAndNoDefaultSign)
{
    PartiesClassement p;
    analyseClassement("U3", false, p);
    EXPECT_EQ(p.FormatClass, "");
    EXPECT_EQ(p.Conformation, "U");
    EXPECT_EQ(p.T_Conformation, "");
    EXPECT_EQ(p.Gras, "3");
}

}  // namespace
