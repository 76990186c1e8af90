// The environmental-robustness fix of a configuration write: the mock device answers each case as a controller in
// its state answers it. Each case is set up alike on the mock device and on the simulated controller (over HTTP,
// in virtual time): both read the sensors' robustness members the same, and a sensor's
// "environmental_robustness_2" is then written through "controller_cfg_set" (or, with the fix skipped, through the
// manager's write) on both: the same word, the same read back, and nothing changed by a refusal.
#include "MockComManagerFixture.h"

#include "FakeClock.h"
#include "FrontEndDevice.h"
#include "ParserAndFormatters.h"
#include "SimulatedController.h"
#include "ZANControllerVariables.h"
#include "ZipBuilder.h"

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace Corvane::Testing::MockTest;

constexpr u32 kOldInternal = 0x050010; // 5.0.16: needs the RCS firmware fix
constexpr u32 kFixedInternal = 0x050021;

// A device of the case, asked through the front end.
class Device : public FrontEndDevice {
public:
    json read() { return request({{"cmd", "controller_cfg_get"}}).params; }

    // The manager's write with the environmental-robustness fix skipped, which no request asks for.
    FrontEndAnswer writeSkippingTheFix(const json &config)
    {
        ConfigurationParams bag;
        EXPECT_TRUE(bag.parse(&config));
        std::string hash;
        putRecord();
        const ErrCodeRetVal_t written = manager().setJsonSystemConfiguration(&bag, "", &hash, false, true);
        takeRecord();
        return {written.ok ? std::string("success") : written.errorCode, {}};
    }
};

class Simulator final : public Device {
public:
    explicit Simulator(u32 revision)
        : held(revision,
               [](SimulatedController::State &s) { s.secureUpdate.sensorInternalFirmwareAfterUpdate = kFixedInternal; })
    {
        takeRecord();
    }
    IComManager &manager() override { return held.comManager; }

    HttpSimulator held;
    SimulatedController &controller = held.controller;
};

class Mock final : public Device {
public:
    Mock(const std::string &path, const json &contents) : file(path)
    {
        writeFile(file, contents.dump());
        comSessionState = {};
        capabilityFlags = {};
        EXPECT_TRUE(mock.connect("", file, "admin", "Admin-1234"));
        takeRecord();
    }
    ~Mock() override { mock.disconnect(); }
    IComManager &manager() override { return mock; }

    std::string file;
    MockComManager mock;
};

// A case: how both devices are set up (sensor 2 is of a compatible model), the request's firmware path, what both
// answer, and sensor 2's "environmental_robustness_2" written.
struct Case {
    const char *name;
    u32 revision;
    std::function<void(SimulatedController::State &)> simulator;
    std::function<void(json &)> mock; // the mock's device file
    enum class Path { None, Package, Missing, NotAPackage } path;
    const char *word;
    bool switched = false; // the fix switched the feature on: it reads back as written
    bool written = true;   // the "environmental_robustness_2" written
    bool skipFix = false;  // written with the fix skipped
};

void setInternal(json &file, u32 word)
{
    file["sensors"][1]["firmware_vers_internal"] =
        std::to_string(word >> 16) + "." + std::to_string((word >> 8) & 0xFF) + "." + std::to_string(word & 0xFF);
}

// Sensor 2 as a controller has kept its state of the feature (sensor variable 3).
void sensor2On(SimulatedController::State &s)
{
    s.sensors[1].variables[3] = 1;
}

// A device file written before the mock read the members as a controller does: every sensor holds both, off.
void bothMembersHeld(json &file)
{
    for (json &sensor : file["sensors"]) {
        sensor["environmental_robustness"] = 0;
        sensor["environmental_robustness_2"] = 0;
    }
}

void noMembersHeld(json &file)
{
    for (json &sensor : file["sensors"]) {
        sensor.erase("environmental_robustness");
        sensor.erase("environmental_robustness_2");
    }
}

const Case kCases[] = {
    {"revision below 32", 30, [](auto &s) { s.sensors[1].variables[56] = kOldInternal; },
     [](json &f) { setInternal(f, kOldInternal); }, Case::Path::None, "success"},
    // A device file of an older mock that holds the member still loads; a write leaves it as a controller reads it.
    {"revision below 32, switched off", 30, [](auto &) {},
     [](json &f) { f["sensors"][1]["environmental_robustness_2"] = 1; }, Case::Path::None, "success", false, false},
    {"sensors of another family", 33,
     [](auto &s) {
         s.parameters[CORVANE_IDX_PARAM_SENSOR_MODEL] = SensorFamilyUlvarV2;
         s.sensors[1].variables[56] = kOldInternal;
     },
     [](json &f) { f["sensors_model"] = formatSensorFamily(SensorFamilyUlvarV2); }, Case::Path::None, "success"},
    {"sensors of another family, switched off", 33,
     [](auto &s) { s.parameters[CORVANE_IDX_PARAM_SENSOR_MODEL] = SensorFamilyUlvarV1; },
     [](json &f) { f["sensors_model"] = formatSensorFamily(SensorFamilyUlvarV1); }, Case::Path::None, "success", false,
     false},
    {"customer code not of the default edition", 33,
     [](auto &s) {
         s.customerCode = parseShortSerialNumber("XY001");
         s.sensors[1].variables[56] = kOldInternal;
     },
     [](json &f) {
         f["controller_producer"] = "XY001";
         setInternal(f, kOldInternal);
     },
     Case::Path::None, "success"},
    {"a sensor not connected", 33, [](auto &s) { s.sensors[1].variables[56] = 0; },
     [](json &f) { f["sensors"][1]["connected"] = false; }, Case::Path::None, "sensors-disconnected-error"},
    {"old firmware without a path", 33, [](auto &s) { s.sensors[1].variables[56] = kOldInternal; },
     [](json &f) { setInternal(f, kOldInternal); }, Case::Path::None, "rcsfix-fw-open-error"},
    {"old firmware, a path that names no package", 33, [](auto &s) { s.sensors[1].variables[56] = kOldInternal; },
     [](json &f) { setInternal(f, kOldInternal); }, Case::Path::NotAPackage, "rcsfix-fw-open-error"},
    {"old firmware, a package that is not there", 35, [](auto &s) { s.sensors[1].variables[56] = kOldInternal; },
     [](json &f) { setInternal(f, kOldInternal); }, Case::Path::Missing, "rcsfix-error"},
    {"old firmware, a package for the sensors", 35, [](auto &s) { s.sensors[1].variables[56] = kOldInternal; },
     [](json &f) { setInternal(f, kOldInternal); }, Case::Path::Package, "success", true},
    {"current firmware", 35, [](auto &) {}, [](json &) {}, Case::Path::None, "success", true},
    // The read gives the members as a controller of the device's revision and family reads them, whatever an older
    // device file holds.
    {"revision below 32, a file that holds both members", 30, [](auto &) {}, bothMembersHeld, Case::Path::None,
     "success"},
    {"sensors of another family, a file that holds the feature on", 33,
     [](auto &s) { s.parameters[CORVANE_IDX_PARAM_SENSOR_MODEL] = SensorFamilyUlvarV2; },
     [](json &f) {
         f["sensors_model"] = formatSensorFamily(SensorFamilyUlvarV2);
         f["sensors"][1]["environmental_robustness_2"] = 1;
     },
     Case::Path::None, "success", false, false},
    {"from revision 32, a file without the members", 33, [](auto &) {}, noMembersHeld, Case::Path::None, "success",
     false, false},
    {"customer code not of the default edition, a file without the members", 33,
     [](auto &s) { s.customerCode = parseShortSerialNumber("XY001"); },
     [](json &f) {
         f["controller_producer"] = "XY001";
         noMembersHeld(f);
     },
     Case::Path::None, "success"},
    // With the fix skipped no sensor's state changes: each reads back as it was.
    {"the fix skipped, the feature asked", 35, [](auto &) {}, [](json &) {}, Case::Path::None, "success", false, true,
     true},
    {"the fix skipped, the feature on and asked off", 35, sensor2On, [](json &) {}, Case::Path::None, "success", false,
     false, true},
    {"the fix skipped, old firmware without a path", 33, [](auto &s) { s.sensors[1].variables[56] = kOldInternal; },
     [](json &f) { setInternal(f, kOldInternal); }, Case::Path::None, "success", false, true, true},
};

class RobustnessWriteTest : public MockComManagerTest {
protected:
    std::string packagePath()
    {
        const std::string path = folder + "/rcs-fix.cfw";
        writeFile(path, ZipBuilder()
                            .add("fix.cfw", componentArchive("rcs.bin", std::string(300, 'r'),
                                                             ManifestBuilder::component(2, 3, 1, true).bytes())
                                                .bytes())
                            .bytes());
        return path;
    }

    ScopedFakeClock clock;
    LogCapture log{1};
};

TEST_F(RobustnessWriteTest, TheMockAnswersTheFixAsTheSimulatedControllerInTheSameState)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        Simulator simulator(c.revision);
        simulator.controller.configure(c.simulator);
        json file = simulator.read();
        ASSERT_TRUE(file.is_object());
        file["model"] = "K410A-PNS";
        c.mock(file);
        Mock mock(folder + "/device.json", file);

        json request = {{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}};
        switch (c.path) {
        case Case::Path::None: break;
        case Case::Path::Package: request["rcs_fw_update_path"] = packagePath(); break;
        case Case::Path::Missing: request["rcs_fw_update_path"] = folder + "/absent.cfw"; break;
        case Case::Path::NotAPackage: request["rcs_fw_update_path"] = folder + "/fix.bin"; break;
        }
        std::vector<json> readBefore;
        std::vector<json> readBack;
        for (Device *device : std::initializer_list<Device *>{&simulator, &mock}) {
            SCOPED_TRACE(device == &mock ? "mock" : "simulator");
            const std::string fileAsHeld = readFile(mock.file);
            json config = device->read();
            ASSERT_TRUE(config.is_object());
            readBefore.push_back(config["sensors"]);
            // A read leaves the device file as it is, an older one included.
            EXPECT_EQ(readFile(mock.file), fileAsHeld);
            config["sensors"][1]["environmental_robustness_2"] = c.written;
            // Below the feature's revision the first switch is not refused either: a controller has no place for it.
            if (c.revision < 32) {
                config["sensors"][1]["environmental_robustness"] = true;
            }
            request["params"] = config;
            const std::string fileBefore = readFile(mock.file);
            const SimulatedController::State before = simulator.controller.state();

            const FrontEndAnswer answer = c.skipFix ? device->writeSkippingTheFix(config) : device->request(request);
            EXPECT_EQ(answer.word, c.word);
            if (answer.word != "success") {
                const SimulatedController::State after = simulator.controller.state();
                EXPECT_EQ(readFile(mock.file), fileBefore);
                EXPECT_EQ(after.config.commits, before.config.commits);
                EXPECT_EQ(after.sensors[1].variables, before.sensors[1].variables);
                continue;
            }
            json read = device->read();
            ASSERT_TRUE(read.contains("sensors")) << read.dump();
            json sensor = read["sensors"][1];
            readBack.push_back(read["sensors"]);
            if (c.switched) {
                EXPECT_EQ(sensor["environmental_robustness_2"], true);
            }
            if (c.skipFix) {
                EXPECT_EQ(sensor["environmental_robustness_2"], readBefore.back()[1]["environmental_robustness_2"]);
            }
            if (c.path == Case::Path::Package) {
                EXPECT_EQ(sensor["firmware_vers_internal"], "5.0.33");
            }
        }
        // Both read the same before and after the write, where a controller keeps the members and where it does not.
        for (const std::vector<json> *reads : {&readBefore, &readBack}) {
            SCOPED_TRACE(reads == &readBefore ? "before the write" : "after the write");
            if (reads->size() != 2) {
                continue;
            }
            const json &simulated = (*reads)[0];
            const json &mocked = (*reads)[1];
            ASSERT_EQ(mocked.size(), simulated.size());
            for (std::size_t i = 0; i < simulated.size(); ++i) {
                SCOPED_TRACE("sensor " + std::to_string(i + 1));
                for (const char *key :
                     {"environmental_robustness", "environmental_robustness_2", "firmware_vers_internal"}) {
                    EXPECT_EQ(mocked[i].value(key, json()), simulated[i].value(key, json())) << key;
                }
            }
        }
    }
}

} // namespace
