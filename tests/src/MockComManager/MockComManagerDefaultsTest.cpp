// Default contents and the factory reset.
#include "MockComManagerFixture.h"

#include "ControllerStatus.h"
#include "SensorStatus.h"

#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;

// Each field edited here, apart from controller_id and model, gets a value unlike the one expected
// after the reset, for example param_vers 30 against 35, so a field the reset skipped fails its
// check.
TEST_F(MockComManagerTest, PasswordAndFactoryReset)
{
    editDeviceFile([](json &contents) {
        contents["controller_id"] = "AB123";
        contents["model"] = "K420B";
        contents["param_vers"] = 30;
        contents["teachin_offset"] = 5;
        contents["sensors"] = json::array();
        contents["nicknames"]["controller"] = "line 4";
    });
    auto mock = connected();
    // Setting a password first makes the later false meaningful: the flag is seen as true in the
    // file before the reset clears it.
    ASSERT_EQ(mock->setPassword("admin", "new"), 4);
    EXPECT_EQ(stored()["password_set"], true);

    ASSERT_TRUE(mock->setDefaultParams(0));
    const json file = stored();
    EXPECT_EQ(file["controller_id"], "AB123");
    EXPECT_EQ(file["model"], "K420B");
    EXPECT_EQ(file["controller_producer"], "WW000");
    EXPECT_EQ(file["param_vers"], 35);
    EXPECT_EQ(file["password_set"], false);
    // The key itself has to be gone; a stored zero would fail here.
    EXPECT_FALSE(file.contains("teachin_offset"));
    EXPECT_EQ(file["sensors"].size(), 2u);
    EXPECT_EQ(file["dynamic_configs"].size(), 4u);
    EXPECT_EQ(file["nicknames"]["controller"], "");
}

TEST_F(MockComManagerTest, DefaultsFollowTheSensorFamilyAndCount)
{
    // Four sensors, where the reset above ends with two, show that the count comes from
    // num_sensors.
    editDeviceFile([](json &contents) {
        contents["sensors_model"] = "ULVAR(V1)";
        contents["num_sensors"] = 4;
    });
    auto mock = connected();
    ASSERT_TRUE(mock->setDefaultParamsDynamic());
    const json file = stored();
    ASSERT_EQ(file["sensors"].size(), 4u);
    EXPECT_EQ(file["sensors"][0]["firmware_vers"], "1.80");
    EXPECT_EQ(file["sensors"][0]["hwid"], 0);
    EXPECT_EQ(file["sensors"][0]["model"], "ULVAR(V1)");
    EXPECT_EQ(file["sensors"][3]["x"], 2000);
    EXPECT_EQ(file["sensors"][3]["y"], 6000);
    const json &field = file["dynamic_configs"][0]["sensor_configs"][0]["fields"][0];
    EXPECT_EQ(field["fov_left"], 55);
    EXPECT_EQ(field["restart_timeout"], 10000);

    // With a sensors_model that has no defaults, the calls below must return false instead of
    // falling back to another family.
    editDeviceFile([](json &contents) { contents["sensors_model"] = "nothing"; });
    auto other = connected();
    // Taken after connecting, so only writes by the three refused calls count; comparing raw text
    // also catches a rewrite that changes nothing but formatting.
    const std::string before = readFile(devicePath);
    EXPECT_FALSE(other->setDefaultParamsDynamic());
    EXPECT_FALSE(other->resetNodeId());
    Corvane::ControllerStatus status;
    std::vector<Corvane::SensorStatus> sensors;
    EXPECT_FALSE(other->getSystemStatus(&status, sensors, 2));
    EXPECT_EQ(readFile(devicePath), before);
}

} // namespace
