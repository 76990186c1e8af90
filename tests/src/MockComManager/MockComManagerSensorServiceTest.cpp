// Sensor service actions: LED, alarm bits and the anti-tampering diagnostics.
#include "MockComManagerFixture.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

using namespace Corvane::Testing::MockTest;

TEST_F(MockComManagerTest, LedAlarmBitsAndDiagnostics)
{
    auto mock = connected();

    EXPECT_TRUE(mock->blinkLed(2));
    EXPECT_FALSE(mock->blinkLed(3));
    std::uint32_t alarm = 5;
    EXPECT_TRUE(mock->getNodeAlarmStatus(1, &alarm));
    EXPECT_EQ(alarm, 0u);

    // A sensor count beyond the controller's six writes the six sensors' words only.
    std::uint32_t diagnostics[25];
    std::fill(std::begin(diagnostics), std::end(diagnostics), 7u);
    EXPECT_TRUE(mock->getSensorTestResults(9, diagnostics));
    EXPECT_EQ(std::count(std::begin(diagnostics), std::end(diagnostics), 0u), 24);
    EXPECT_EQ(diagnostics[24], 7u);
}

} // namespace
