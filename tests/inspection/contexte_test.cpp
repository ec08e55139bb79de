// The inspection call in progress is the one the forms and routines reach.
#include "inspection/ContexteInspection.h"

#include <gtest/gtest.h>

using namespace varen::insp;

TEST(AppelInspection, IsTheCallInProgressUntilItEnds)
{
    EXPECT_EQ(AppelInspection::courant(), nullptr);
    EXPECT_TRUE(contexteCourant().AnimNoIdent.isEmpty());
    {
        ContexteInspection c;
        c.AnimNoIdent = QStringLiteral("FR1234567890");
        AppelInspection appel(c);
        EXPECT_EQ(AppelInspection::courant(), &appel);
        EXPECT_EQ(contexteCourant().AnimNoIdent, "FR1234567890");
    }
    EXPECT_EQ(AppelInspection::courant(), nullptr);
}
