// Status of the controller and its sensors.
#include "MockComManagerFixture.h"

#include "ControllerStatus.h"
#include "SensorStatus.h"

#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;

// Checks one status call on a connected mock that fills a controller status and a sensor list
// together.
TEST_F(MockComManagerTest, SystemStatus)
{
    auto mock = connected();

    Corvane::ControllerStatus status;
    std::vector<Corvane::SensorStatus> sensors;
    EXPECT_TRUE(mock->getSystemStatus(&status, sensors, 9));
    ASSERT_EQ(sensors.size(), 6u);
    // The argument 9 still gives six entries; index 5 holds id 6.
    EXPECT_EQ(sensors[5].getId(), 6);
    EXPECT_FALSE(status.hasError());
    EXPECT_EQ(status.getDynamicConfigurationId(), 1);
}

} // namespace
