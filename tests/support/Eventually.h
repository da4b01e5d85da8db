#pragma once

#include <gtest/gtest.h>

#include <functional>

// Waits on a condition that fail the test when it never comes true: events
// are processed until the condition holds or the time is up, and the failure
// says what was awaited (and, for an equality, the last value seen).
namespace eventually {

constexpr int kTimeoutMs = 5000;

::testing::AssertionResult holds(const std::function<bool()> &condition, const char *what, int timeoutMs = kTimeoutMs);

template <class Get, class T>
::testing::AssertionResult equals(const Get &get, const T &expected, const char *what, int timeoutMs = kTimeoutMs)
{
    auto last = get();
    ::testing::AssertionResult r = holds([&] { return (last = get()) == expected; }, what, timeoutMs);
    if (!r)
        r << "\n  which was " << ::testing::PrintToString(last) << ", not " << ::testing::PrintToString(expected);
    return r;
}

} // namespace eventually

// ASSERT_EVENTUALLY(condition [, timeout ms]) << "more";
#define ASSERT_EVENTUALLY(condition, ...)                                                                              \
    ASSERT_TRUE(::eventually::holds([&] { return bool(condition); }, #condition __VA_OPT__(, ) __VA_ARGS__))
// ASSERT_EVENTUALLY_EQ(value, expected [, timeout ms]) << "more";
#define ASSERT_EVENTUALLY_EQ(value, expected, ...)                                                                     \
    ASSERT_TRUE(                                                                                                       \
        ::eventually::equals([&] { return value; }, expected, #value " == " #expected __VA_OPT__(, ) __VA_ARGS__))
