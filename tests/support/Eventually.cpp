/*
 * Wraps Qt's event-processing wait in a googletest result, so that a timeout names what was
 * awaited and for how long.
 */
#include "support/Eventually.h"

#include <QTest>

namespace eventually {

::testing::AssertionResult holds(const std::function<bool()> &condition, const char *what, int timeoutMs)
{
    if (QTest::qWaitFor(condition, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << timeoutMs << " ms for " << what << ", in vain";
}

} // namespace eventually
