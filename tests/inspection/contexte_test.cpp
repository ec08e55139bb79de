// An inspection call carries the keys its host passed; a call made inside another one
// (a second carcass opened from a form) has its own and leaves the outer call's alone.
#include "inspection/ContexteInspection.h"

#include <gtest/gtest.h>

using namespace varen::insp;

TEST(AppelInspection, CarriesItsOwnContextEvenInsideAnotherCall)
{
    EXPECT_TRUE(AppelInspection().contexte.AnimNoIdent.isEmpty());
    ContexteInspection c;
    c.AnimNoIdent = QStringLiteral("FR1234567890");
    AppelInspection appel(c);
    EXPECT_EQ(appel.contexte.AnimNoIdent, "FR1234567890");
    {
        ContexteInspection autre;
        autre.AnimNoIdent = QStringLiteral("FR0000000001");
        AppelInspection interieur(autre);
        EXPECT_EQ(interieur.contexte.AnimNoIdent, "FR0000000001");
        EXPECT_EQ(appel.contexte.AnimNoIdent, "FR1234567890");
    }
    EXPECT_EQ(appel.contexte.AnimNoIdent, "FR1234567890");
}
