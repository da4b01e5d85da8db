// The tests' own wait: it passes once the condition comes true while events
// run, and on a timeout fails the test, saying what it waited for.
#include "support/Eventually.h"

#include <QTimer>

#include <gtest/gtest-spi.h>

namespace {

bool flag = false;
int counter = 0;

TEST(Eventually, PassesOnceEventsMakeTheConditionTrue)
{
    flag = false;
    counter = 0;
    QTimer::singleShot(20, [] { flag = true; });
    QTimer::singleShot(30, [] { counter = 2; });
    ASSERT_EVENTUALLY(flag, 2000);
    ASSERT_EVENTUALLY_EQ(counter, 2, 2000);
}

TEST(Eventually, FailsTheTestWithWhatItWaitedForAndStopsIt)
{
    flag = false;
    counter = 1;
    EXPECT_FATAL_FAILURE(ASSERT_EVENTUALLY(flag, 50), "waited 50 ms for flag");
    EXPECT_FATAL_FAILURE(ASSERT_EVENTUALLY_EQ(counter, 3, 50), "counter == 3, in vain\n  which was 1, not 3");
    static bool after = false;
    EXPECT_FATAL_FAILURE(
        {
            ASSERT_EVENTUALLY(flag, 10) << "more";
            after = true;
        },
        "more");
    EXPECT_FALSE(after) << "the rest of the test does not run";
}

} // namespace
