// Firmware updates report their completion.
#include "MockComManagerFixture.h"

#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;

// Makes three update calls on a connected mock with one callback registered, then compares the
// full list, so an extra or missing report fails.
TEST_F(MockComManagerTest, ProgressCallbacks)
{
    // Static lets the captureless lambda reach the list; clearing it keeps a repeated run in the
    // same process from seeing earlier entries.
    static std::vector<std::string> reports;
    reports.clear();
    auto mock = connected();
    EXPECT_FALSE(mock->setUpdateProgressCallback(nullptr));
    EXPECT_TRUE(mock->setUpdateProgressCallback([](std::string component, std::string phase, int value, int total) {
        reports.push_back(component + "/" + phase + "/" + std::to_string(value) + "/" + std::to_string(total));
    }));
    EXPECT_TRUE(mock->runFwUpdateSensor(0, "image"));
    EXPECT_TRUE(mock->runFwUpdateNetx("image"));
    bool restarted = true;
    int error = -1;
    EXPECT_TRUE(mock->runPackagedUpdate("package", false, 1, &restarted, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(reports, (std::vector<std::string>{"sensor/restart/100/100", "sensor/restart/100/100"}));
}

} // namespace
