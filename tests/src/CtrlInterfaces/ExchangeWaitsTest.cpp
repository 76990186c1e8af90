// The end that a silent peer sets while a request crosses: the stall after the last acknowledged byte, later while
// the system still has a resend to try, never past the longest stall.
#include "ExchangeWaits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;
using TimePoint = ExchangeWaits::TimePoint;

struct StallCase {
    const char *name;
    std::optional<std::chrono::milliseconds> resendAnsweredAfterProgress;
    std::chrono::milliseconds expectedAfterProgress;
};

void PrintTo(const StallCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExchangeWaitsStall : public testing::TestWithParam<StallCase> {};

TEST_P(ExchangeWaitsStall, EndsAtTheStallOrTheDueResendWithinTheLongestStall)
{
    const StallCase &c = GetParam();
    const TimePoint lastProgress = TimePoint{} + 1000s;
    std::optional<TimePoint> resendAnswered;
    if (c.resendAnsweredAfterProgress) {
        resendAnswered = lastProgress + *c.resendAnsweredAfterProgress;
    }

    EXPECT_EQ(ExchangeWaits::stallEnd(lastProgress, 10s, resendAnswered), lastProgress + c.expectedAfterProgress);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ExchangeWaitsStall,
    testing::Values(StallCase{"NoResendToTry", std::nullopt, 10s}, StallCase{"ResendAnsweredWithinTheStall", 4s, 10s},
                    StallCase{"ResendAnsweredAfterTheStall", 14'900ms, 14'900ms},
                    StallCase{"ResendBackedOffPastTheLongestStall", 200s, ExchangeWaits::kLongestStall},
                    StallCase{"ResendAlreadyPastDue", -3s, 10s}),
    [](const testing::TestParamInfo<StallCase> &info) { return std::string(info.param.name); });

} // namespace
