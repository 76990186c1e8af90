// Validation: one simulated target per sensor, moving within its fields.
#include "MockComManagerFixture.h"

#include "FakeClock.h"

#include "ControllerStatus.h"
#include "SensorStatus.h"
#include "SensorValidation.h"

#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;
using namespace std::chrono_literals;

// One dynamic configuration (id 4) whose first sensor has two 1000 mm fields 40 degrees wide each side.
void simulatedInstallation(json &contents, const char *model)
{
    contents["sensors_model"] = model;
    json field1 = {{"id", 1},         {"distance", 1000},   {"fov_left", 40},
                   {"fov_right", 40}, {"corridor_left", 0}, {"corridor_right", 0}};
    json field2 = field1;
    field2["id"] = 2;
    contents["dynamic_configs"] = json::array(
        {{{"id", 4}, {"checksum", 1}, {"sensor_configs", {{{"sensor_id", 1}, {"fields", {field1, field2}}}}}}});
}

json pictureOf(const std::vector<Corvane::SensorValidation> &validations)
{
    json out = json::array();
    for (const Corvane::SensorValidation &v : validations) {
        json object;
        v.toJson(object);
        out.push_back(object);
    }
    return out;
}

TEST_F(MockComManagerTest, ValidationSimulatesOneTargetPerSensor)
{
    Corvane::Testing::ScopedFakeClock clock;
    // Nothing to simulate from: no result, and the next call tries again.
    editDeviceFile([](json &contents) {
        simulatedInstallation(contents, "JUP");
        contents["dynamic_configs"] = json::array();
    });
    {
        auto mock = connected();
        std::vector<Corvane::SensorValidation> validations;
        EXPECT_FALSE(mock->startValidation(&validations, nullptr, nullptr, 2));
        EXPECT_TRUE(validations.empty());
    }
    editDeviceFile([](json &contents) { simulatedInstallation(contents, "JUP"); });
    auto mock = connected();
    std::srand(7);
    Corvane::ControllerStatus controller;
    std::vector<Corvane::SensorStatus> sensors;
    std::vector<Corvane::SensorValidation> first;
    ASSERT_TRUE(mock->startValidation(&first, &sensors, &controller, 200));
    EXPECT_EQ(first.size(), 6u) << "at most six sensors";
    EXPECT_EQ(sensors.size(), 6u);
    EXPECT_EQ(controller.getDynamicConfigurationId(), 4);
    for (const json &sensor : pictureOf(first)) {
        EXPECT_EQ(sensor["fields"].size(), 4u) << "four fields per sensor of this family";
    }

    // Within one tick the picture stands still.
    std::vector<Corvane::SensorValidation> again;
    ASSERT_TRUE(mock->startValidation(&again, nullptr, nullptr, 6));
    EXPECT_EQ(pictureOf(again), pictureOf(first));

    // Over many ticks a target of sensor 1 shows in the field whose band holds it, with the alarm.
    int hits = 0;
    for (int tick = 0; tick < 400; ++tick) {
        clock.clock().advance(300ms);
        std::vector<Corvane::SensorValidation> picture;
        ASSERT_TRUE(mock->startValidation(&picture, nullptr, nullptr, 1));
        const json fields = pictureOf(picture)[0]["fields"];
        for (std::size_t j = 0; j < fields.size(); ++j) {
            const json &f = fields[j];
            EXPECT_EQ(f["alarm"], f["target_found"]);
            if (!f["target_found"].get<bool>()) {
                EXPECT_FALSE(f.contains("distance")) << "a field without target carries no position";
                continue;
            }
            ++hits;
            const int d = f["distance"].get<int>();
            const int a = f["angle"].get<int>();
            ASSERT_LT(j, 2u) << "fields 3 and 4 have no band";
            EXPECT_GT(d, static_cast<int>(1000 * j));
            EXPECT_LE(d, static_cast<int>(1000 * (j + 1)));
            EXPECT_GT(a, -40);
            EXPECT_LE(a, 40);
        }
    }
    EXPECT_GT(hits, 0);
}

// A sensor whose fields leave no room (no configuration of its own, or apertures that are not positive) never
// gets a target, however long the simulation runs.
TEST_F(MockComManagerTest, ValidationPlacesNoTargetWithoutRoom)
{
    Corvane::Testing::ScopedFakeClock clock;
    editDeviceFile([](json &contents) {
        simulatedInstallation(contents, "JUP");
        for (json &field : contents["dynamic_configs"][0]["sensor_configs"][0]["fields"]) {
            field["fov_left"] = -5;
            field["fov_right"] = 0;
        }
    });
    auto mock = connected();
    std::srand(11);
    for (int tick = 0; tick < 300; ++tick) {
        clock.clock().advance(300ms);
        std::vector<Corvane::SensorValidation> picture;
        ASSERT_TRUE(mock->startValidation(&picture, nullptr, nullptr, 2));
        ASSERT_EQ(picture.size(), 2u);
        for (const json &sensor : pictureOf(picture)) {
            for (const json &field : sensor["fields"]) {
                EXPECT_FALSE(field["target_found"].get<bool>()) << sensor.dump();
            }
        }
    }
}

} // namespace
