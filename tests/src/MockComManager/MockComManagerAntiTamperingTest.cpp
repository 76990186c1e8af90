// Masking and accelerometer settings below revision 28, where a controller keeps the first sensor's for every
// sensor: on the mock device and on the simulated controller over HTTP, a sensor whose own settings differ is
// refused before anything is written, and what is read back is the first sensor's for each.
#include "MockComManagerFixture.h"

#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "ControllerSimulator.h"
#include "SimulatedController.h"
#include "ZANControllerVariables.h"

#include <filesystem>
#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;
using Corvane::ComManager;
using Corvane::ConfigurationParams;
using Corvane::ErrCodeRetVal_t;
using Corvane::Testing::ControllerSimulator;
using Corvane::Testing::SimulatedController;

const char *const kSettings[] = {"masking_sensitivity", "masking_distance", "acc_enable",
                                 "acc_enable_pitch",    "acc_enable_roll",  "acc_enable_yaw"};

// The second sensor's settings changed from the first's, one member at a time; none changed: taken everywhere.
struct Change {
    const char *what;
    const char *key; // none: nothing changed
    json value;
};

// The first sensor's accelerometer is on, so that each axis is kept and a differing one is a setting of its own.
std::vector<Change> changes(const json &first)
{
    const std::string sensitivity = first.value("masking_sensitivity", std::string());
    return {
        {"every sensor as the first", nullptr, nullptr},
        {"sensitivity", "masking_sensitivity", sensitivity == "high" ? "low" : "high"},
        {"distance", "masking_distance", first.value("masking_distance", 0) + 10},
        {"accelerometer", "acc_enable", false},
        {"pitch", "acc_enable_pitch", false},
    };
}

// The sensors of `configuration` with the first one's settings, its accelerometer on.
void allAsTheFirst(json &configuration)
{
    json &sensors = configuration["sensors"];
    sensors[0]["masking_sensitivity"] = "medium";
    sensors[0]["masking_distance"] = 300;
    sensors[0]["acc_enable"] = true;
    sensors[0]["acc_enable_pitch"] = true;
    sensors[0]["acc_enable_roll"] = true;
    sensors[0]["acc_enable_yaw"] = true;
    for (json &sensor : sensors) {
        for (const char *key : kSettings) {
            sensor[key] = sensors[0][key];
        }
    }
}

json settingsOf(const json &sensor)
{
    json settings = json::object();
    for (const char *key : kSettings) {
        settings[key] = sensor.value(key, json());
    }
    return settings;
}

json asJson(const ConfigurationParams &bag)
{
    json out = json::object();
    bag.toJson(out);
    return out;
}

TEST_F(MockComManagerTest, BelowRevision28ASensorsOwnAntiTamperingSettingsAreRefusedAndTheFirstsReadBack)
{
    for (const std::uint32_t revision : {27u, 28u}) {
        std::filesystem::remove(devicePath);
        editDeviceFile([&](json &contents) {
            contents["param_vers"] = revision;
            allAsTheFirst(contents);
        });
        auto mock = connected();
        const json first = current(*mock)["sensors"][0];
        for (const Change &change : changes(first)) {
            SCOPED_TRACE(testing::Message() << "revision " << revision << ", " << change.what);
            json request = current(*mock);
            allAsTheFirst(request);
            if (change.key != nullptr) {
                request["sensors"][1][change.key] = change.value;
            }
            const ErrCodeRetVal_t result = writeConfiguration(*mock, request);
            if (revision < 28 && change.key != nullptr) {
                EXPECT_EQ(result.errorCode, "parse-params-error");
                continue;
            }
            ASSERT_TRUE(result.ok) << result.errorCode;
            ConfigurationParams read;
            ASSERT_TRUE(mock->getJsonSystemConfiguration(&read));
            EXPECT_EQ(settingsOf(asJson(read)["sensors"][1]), settingsOf(request["sensors"][1]));
        }
    }

    // A device file of revision 27 whose second sensor holds settings of its own reads back with the first's, as a
    // controller's record gives them, and is written back so.
    editDeviceFile([](json &contents) {
        contents["param_vers"] = 27;
        allAsTheFirst(contents);
        contents["sensors"][1]["masking_distance"] = 900;
        contents["sensors"][1]["acc_enable"] = false;
    });
    auto mock = connected();
    ConfigurationParams read;
    ASSERT_TRUE(mock->getJsonSystemConfiguration(&read));
    const json readBack = asJson(read);
    EXPECT_EQ(settingsOf(readBack["sensors"][1]), settingsOf(readBack["sensors"][0]));
    EXPECT_EQ(readBack["sensors"][1]["masking_distance"], 300);
    std::string hash;
    EXPECT_TRUE(mock->setJsonSystemConfiguration(&read, "", &hash, false, false).ok);
    EXPECT_EQ(stored()["sensors"][1]["masking_distance"], 300);
}

// The simulated controller over HTTP at revisions 27 and 28, set up as a controller past its first start with one
// dynamic configuration, whose configuration is read and written back with one change.
class SimulatedControllerAntiTamperingTest : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override
    {
        controller.configure([](SimulatedController::State &s) {
            s.parameters[CORVANE_IDX_PARAM_NUM_FIELD_SET] = 1;
            s.parameters[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] = 100;
            s.parameters[CORVANE_IDX_PARAM_ETH_CONFIG_MASK] = 8;
        });
        http.setDefaultKeepAlive("timeout=100000");
        http.attach(&controller);
        ASSERT_TRUE(manager.connect("http", http.address(), "admin", "Admin-1234"));
        std::uint8_t seconds = 0;
        ASSERT_EQ(manager.holdSession(&seconds), 0);
    }
    void TearDown() override
    {
        manager.disconnect();
        http.attach(nullptr);
        Corvane::capabilityFlags = {};
    }

    json read()
    {
        ConfigurationParams bag;
        EXPECT_TRUE(manager.getJsonSystemConfiguration(&bag));
        return asJson(bag);
    }

    ErrCodeRetVal_t write(const json &configuration)
    {
        ConfigurationParams bag;
        EXPECT_TRUE(bag.parse(&configuration));
        std::string hash;
        return manager.setJsonSystemConfiguration(&bag, "", &hash, false, true);
    }

    Corvane::Testing::ScopedSessionRecord session{Corvane::Testing::ScopedSessionRecord::Start::Clear};
    SimulatedController controller{GetParam()};
    ControllerSimulator http;
    ComManager manager;
};

TEST_P(SimulatedControllerAntiTamperingTest, ASensorsOwnSettingsAreRefusedBelowRevision28AndKeptFrom28)
{
    json base = read();
    allAsTheFirst(base);
    ASSERT_TRUE(write(base).ok);
    base = read();
    ASSERT_EQ(settingsOf(base["sensors"][1]), settingsOf(base["sensors"][0]));
    for (const Change &change : changes(base["sensors"][0])) {
        SCOPED_TRACE(change.what);
        json request = base;
        if (change.key != nullptr) {
            request["sensors"][1][change.key] = change.value;
        }
        const SimulatedController::State before = controller.state();
        controller.clearRequests();
        const ErrCodeRetVal_t result = write(request);
        if (GetParam() < 28 && change.key != nullptr) {
            EXPECT_EQ(result.errorCode, "parse-params-error");
            EXPECT_TRUE(controller.requests().empty());
            EXPECT_EQ(controller.state().parameters, before.parameters);
            EXPECT_EQ(controller.state().config.commits, before.config.commits);
            continue;
        }
        ASSERT_TRUE(result.ok) << result.errorCode;
        EXPECT_EQ(settingsOf(read()["sensors"][1]), settingsOf(request["sensors"][1]));
        ASSERT_TRUE(write(base).ok);
    }
}

INSTANTIATE_TEST_SUITE_P(Revisions, SimulatedControllerAntiTamperingTest, ::testing::Values(27u, 28u),
                         [](const ::testing::TestParamInfo<std::uint32_t> &info) {
                             return "Revision" + std::to_string(info.param);
                         });

} // namespace
