/*
 * Raises SIGTERM and SIGINT while the scoped handler lives, expecting each to set the flag, then
 * checks that SIGTERM's earlier handler is back.
 */
#include "StopSignal.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Only its address matters, as the mark compared after the scope.
extern "C" void countingHandler(int) {}

TEST(StopSignalTest, HandlersSetTheFlagAndAreRestored)
{
    struct sigaction previous {};
    struct sigaction counting {};
    counting.sa_handler = countingHandler;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &counting, &previous), 0);

    Corvane::stopRequested = 0;
    {
        Corvane::ScopedStopSignalHandler handler;
        std::raise(SIGTERM);
        EXPECT_EQ(Corvane::stopRequested, 1);
        // Cleared so that the next check depends on SIGINT alone.
        Corvane::stopRequested = 0;
        std::raise(SIGINT);
        EXPECT_EQ(Corvane::stopRequested, 1);
    }
    struct sigaction now {};
    // A null new action only queries.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, countingHandler);
    sigaction(SIGTERM, &previous, nullptr);
    Corvane::stopRequested = 0;
}

} // namespace
