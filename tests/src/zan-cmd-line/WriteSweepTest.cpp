// Every member of a configuration, written alone with hostile values: the configuration as read, with one member
// changed, goes to "controller_cfg_set". Each answer is a refusal that leaves the device as it was, or success with
// the member read back as given (a boolean as 1 or 0, a flag given as 1 or 0 as true or false, a whole number with
// a point as the number) or within the step a controller keeps it in. The members come from the configuration as
// read, so a member added later is swept without a test of its own. The simulated controller runs in process over
// HTTP in virtual time; beside it, the mock device holds the same configuration and must give the same answer.
#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "ConfigurationValueRanges.h"
#include "ConfigurationValueSteps.h"
#include "CommandLineArgs.h"
#include "ControllerSimulator.h"
#include "FrontEndDevice.h"
#include "FakeClock.h"
#include "LogCapture.h"
#include "MockComManager.h"
#include "ParserAndFormatters.h"
#include "RequestIntake.h"
#include "RequestMapping.h"
#include "RunOperation.h"
#include "SimulatedController.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"

#include <Poco/Logger.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

// Members that describe the device or report its state rather than configure it: a write takes none of them
// (each device answers as it would without them), so the sweep leaves them out. A member not listed here is swept
// and must be kept as given or refused. "config_hash" and "cfg_timestamp" are the write's own result.
const std::set<std::string> kNotWritten = {
    "boot_state",
    "boot_vers",
    "config_hash",
    "cfg_timestamp",
    "controller_id",
    "controller_producer",
    "firmware_date",
    "firmware_vers",
    "firmware_vers_internal",
    "hardware_vers",
    "secure_eth_vers",
    "fieldbus_fw_vers",
    "fieldbus_stack_variant",
    "fieldbus_stack_vers",
    "model",
    "param_vers",
    "password_set",
    "status",
    "status_level",
    "status_detail",
    "serial_number",
    "hwid",
    "extcap",
    "type",
    "connected",
    "capabilities",
    "controller",
    "net",
    "modbus",
    "fieldbus",
    "cip_fieldbus",
    "shape_type",
    "supports_secure_fw_update",
};

// One configuration the sweep starts from.
struct SweepCase {
    const char *name;
    u32 revision;
    bool sixSensors; // six sensors and four field sets
    bool simulator;  // false: the mock device's own configuration
    int shard;
};
// Each shard is a process of its own: two per configuration keep two cores busy without starting the program
// more often than that needs.
constexpr int kShards = 2;

void PrintTo(const SweepCase &c, std::ostream *out)
{
    *out << c.name << " shard " << c.shard;
}

std::string pathText(const json::json_pointer &path)
{
    return path.to_string();
}

// Every member of `value` below `path`; of a list, its last element stands for all of them.
void collectPaths(const json &value, const json::json_pointer &path, std::vector<json::json_pointer> &out)
{
    if (!path.empty() && kNotWritten.count(path.back()) != 0) {
        return;
    }
    if (!path.empty()) {
        out.push_back(path);
    }
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            collectPaths(it.value(), path / it.key(), out);
        }
    } else if (value.is_array() && !value.empty()) {
        collectPaths(value.back(), path / (value.size() - 1), out);
    }
}

// The range row of the member at `path`, from the table of the object it is in; none for a member without one.
const ValueRanges::ValueRange *rangeOf(const json::json_pointer &path)
{
    const std::string key = path.back();
    const json::json_pointer parent = path.parent_pointer();
    std::span<const ValueRanges::ValueRange> table = ValueRanges::kConfigurationKeys;
    if (!parent.empty()) {
        const std::string list = parent.parent_pointer().empty() ? std::string() : parent.parent_pointer().back();
        if (list == "sensors") {
            table = ValueRanges::kSensorKeys;
        } else if (list == "dynamic_configs") {
            table = ValueRanges::kDynamicConfigKeys;
        } else if (list == "sensor_configs") {
            table = ValueRanges::kSensorDynamicConfigKeys;
        } else if (list == "fields") {
            table = ValueRanges::kFieldKeys;
        } else {
            return nullptr;
        }
    }
    for (const ValueRanges::ValueRange &row : table) {
        if (key == row.key) {
            return &row;
        }
    }
    return nullptr;
}

// The table of values: the kinds a request may give, the member's own edges and one past each (of the value as a
// request gives it), and 65536 and 2^32 whatever the member. A number member without a range row is given every
// width's edges, so a row that is missing shows as a number cut to its field.
std::vector<json> hostileValues(const json::json_pointer &path, const json &current)
{
    std::vector<json> values = {false, true, 0, 2, -1, 1.5, 2.0, 65536, 4294967296ULL};
    const auto add = [&](double number) {
        const json value = number == std::floor(number) ? json(static_cast<long long>(number)) : json(number);
        if (std::find(values.begin(), values.end(), value) == values.end()) {
            values.push_back(value);
        }
    };
    if (const ValueRanges::ValueRange *row = rangeOf(path)) {
        const auto given = [&](double raw) {
            return row->scaled ? (raw - ValueRanges::kRcsGainOffset) / ValueRanges::kRcsGainScale : raw;
        };
        const double step = row->scaled ? 1.0 / ValueRanges::kRcsGainScale : 1.0;
        add(given(row->low));
        add(given(row->low) - step);
        add(given(row->high));
        add(given(row->high) + step);
        if (row->unsignedForm) {
            add(ValueRanges::kU16Max);
            add(ValueRanges::kU16Max + 1);
        }
    } else if (current.is_number() || current.is_boolean()) {
        for (const double edge :
             {6.0, 7.0, 32.0, 33.0, 255.0, 256.0, 32767.0, 32768.0, -32767.0, -32768.0, -32769.0, 65535.0, 655359.0,
              655360.0, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 4294967295.0}) {
            add(edge);
        }
    }
    if (current.is_string() && !current.get<std::string>().empty()) {
        const std::string text = current.get<std::string>();
        values.emplace_back(text + text.back());
    } else {
        values.emplace_back("ture");
    }
    values.emplace_back("");
    values.emplace_back(nullptr);
    values.emplace_back(json::array());
    values.emplace_back(json::object());
    values.emplace_back(std::string("ab\0cd", 5));
    values.emplace_back(std::string(300, 'w'));
    return values;
}

// Whether `read` is `given` as a controller keeps it: as given, or on the step of the table of steps.
bool readAsGiven(const json::json_pointer &path, const json &given, const json &read)
{
    if (given == read) {
        return true;
    }
    if (const ValueSteps::ValueStep *step = ValueSteps::stepOf(path.to_string())) {
        const json kept = ValueSteps::keptAs(*step, given);
        if (kept == read) {
            return true;
        }
    }
    if (given.is_boolean() && read.is_number()) {
        return read == (given.get<bool>() ? 1 : 0);
    }
    if (given.is_number() && read.is_boolean()) {
        return given == (read.get<bool>() ? 1 : 0);
    }
    if (given.is_number() && read.is_number()) {
        // A signed 16- or 32-bit member given in its unsigned form reads back as the same bits.
        const double g = given.get<double>();
        const double r = read.get<double>();
        if ((g > 32767 && g <= 65535 && r == g - 65536) ||
            (g > 2147483647.0 && g <= 4294967295.0 && r == g - 4294967296.0)) {
            return true;
        }
    }
    return false;
}

// The key of the list that the object holding `path` is an element of ("fields" for a field's member); empty at the
// top level.
std::string listOf(const json::json_pointer &path)
{
    const json::json_pointer parent = path.parent_pointer();
    return parent.empty() || parent.parent_pointer().empty() ? std::string() : parent.parent_pointer().back();
}

// Members a controller does not take from a configuration write, so that they read back as they were: the place of
// a field set, of a sensor's part of one and of a field in their lists is their id, a field set's checksum is the
// controller's own, the wizard's status and programming tool go only with the wizard's exit, and the nicknames
// have a request of their own.
bool notTaken(const json::json_pointer &path)
{
    const std::string key = path.back();
    const std::string list = listOf(path);
    const std::string top = path.to_string().substr(1, path.to_string().find('/', 1) - 1);
    return (list == "dynamic_configs" && (key == "id" || key == "checksum")) ||
           (list == "sensor_configs" && key == "sensor_id") || (list == "fields" && key == "id") ||
           top == "user_wizard_status" || top == "user_programming_tool" || top == "nicknames";
}

// Members a controller keeps only while a switch beside them is on: with the switch off, they read back as the
// controller then holds them, whatever is given (the accelerometer's axes as on, the users' data of the backup as
// off).
struct KeptWithSwitch {
    const char *key;
    const char *onOff;
    bool whenOff;
};
constexpr KeptWithSwitch kKeptWithSwitch[] = {
    {"acc_enable_pitch", "acc_enable", true},
    {"acc_enable_roll", "acc_enable", true},
    {"acc_enable_yaw", "acc_enable", true},
    {"ext_backup_users_data", "ext_backup", false},
};

// What the member at `path` of `base` reads back as after a write that is taken, whatever is given; none for a
// member that is kept as given.
std::optional<json> readBackWhateverGiven(const json &base, const json::json_pointer &path)
{
    if (notTaken(path)) {
        return base[path];
    }
    for (const KeptWithSwitch &kept : kKeptWithSwitch) {
        const json::json_pointer onOff = path.parent_pointer() / kept.onOff;
        if (path.back() == kept.key && base.contains(onOff) && (base[onOff] == false || base[onOff] == 0)) {
            return json(kept.whenOff);
        }
    }
    return std::nullopt;
}

using Answer = FrontEndAnswer;

// A device the sweep writes to.
class SweptDevice : public FrontEndDevice {
public:
    // Keeps the device's state as the one each case starts from.
    virtual void keep() = 0;
    // Whether the device is as kept.
    virtual bool unchanged() = 0;
    virtual void restore() = 0;

    json read()
    {
        const Answer answer = request({{"cmd", "controller_cfg_get"}});
        EXPECT_EQ(answer.word, "success");
        return answer.params;
    }

    Answer write(json params) { return request({{"cmd", "controller_cfg_set"}, {"params", std::move(params)}}); }
};

class SimulatorDevice final : public SweptDevice {
public:
    explicit SimulatorDevice(u32 revision) : held(revision) { takeRecord(); }
    ~SimulatorDevice() override { putRecord(); }
    IComManager &manager() override { return held.comManager; }
    void keep() override { kept = controller.state(); }
    bool unchanged() override
    {
        const SimulatedController::State now = controller.state();
        return now.parameters == kept.parameters && now.config.commits == kept.config.commits &&
               now.config.globalCrc == kept.config.globalCrc;
    }
    void restore() override
    {
        controller.configure([this](SimulatedController::State &state) { state = kept; });
    }

    HttpSimulator held;
    SimulatedController &controller = held.controller;

private:
    SimulatedController::State kept;
};

class MockDevice final : public SweptDevice {
public:
    // The mock device's own configuration, or `configuration` as its file.
    explicit MockDevice(const std::optional<json> &configuration)
    {
        // In memory where the system has it: the device syncs its file after every write.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string name = (base / "zan-write-sweep-XXXXXX").string();
        folder = mkdtemp(name.data()) != nullptr ? name : std::string();
        EXPECT_FALSE(folder.empty());
        file = folder + "/device.json";
        if (configuration) {
            std::ofstream(file) << configuration->dump();
        }
        connect();
    }
    ~MockDevice() override
    {
        putRecord();
        mock.disconnect();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    IComManager &manager() override { return mock; }
    void keep() override { kept = contents(); }
    bool unchanged() override { return contents() == kept; }
    void restore() override
    {
        if (contents() != kept) {
            std::ofstream(file, std::ios::trunc) << kept;
            connect();
        }
    }

private:
    void connect()
    {
        comSessionState = {};
        capabilityFlags = {};
        EXPECT_TRUE(mock.connect("", file, "admin", "Admin-1234"));
        takeRecord();
    }
    std::string contents() const
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string folder;
    std::string file;
    std::string kept;
    MockComManager mock;
};

class WriteSweepTest : public ::testing::TestWithParam<SweepCase> {
protected:
    WriteSweepTest()
    {
        capabilityFlags = {};
        comSessionState = {};
    }
    ~WriteSweepTest() override
    {
        capabilityFlags = {};
        comSessionState = {};
    }

    // Checks one device's answer against its own rule; returns the answer's word.
    std::string judge(SweptDevice &device, const char *deviceName, const json &base, const json::json_pointer &path,
                      const json &given)
    {
        json changed = base;
        changed[path] = given;
        const Answer answer = device.write(std::move(changed));
        const std::string where = std::string(deviceName) + " " + pathText(path) + " = " + given.dump(-1, ' ', true);
        if (answer.word != "success") {
            const bool unchanged = device.unchanged();
            EXPECT_TRUE(unchanged) << where << ": refused with " << answer.word << " but changed";
            if (!unchanged) {
                device.restore();
            }
            return answer.word;
        }
        if (!answer.params.contains(path)) {
            // The name of the computer a write is committed from goes with the commit: the reply names it as given,
            // and an empty one as none, as it names no computer for a read.
            EXPECT_TRUE(path.to_string() == "/cfg_pc_name" && given == "")
                << where << ": success, but the member is not read back";
        } else {
            const json &read = answer.params[path];
            if (const std::optional<json> expected = readBackWhateverGiven(base, path)) {
                EXPECT_EQ(read, *expected) << where << ": success, read back as " << read.dump();
            } else {
                EXPECT_TRUE(readAsGiven(path, given, read)) << where << ": success, read back as " << read.dump();
            }
        }
        device.restore();
        return answer.word;
    }

    void sweep(SweptDevice &device, SweptDevice *mock)
    {
        // Each case changes one member of a configuration that the device takes as it is: otherwise every case
        // would be refused for another member. The configuration as the write leaves it is the one each case
        // starts from (a field set's checksum is the controller's own for what it holds).
        const Answer taken = device.write(device.read());
        ASSERT_EQ(taken.word, "success");
        const json base = taken.params;
        ASSERT_TRUE(base.is_object());
        device.keep();
        json mockBase;
        if (mock != nullptr) {
            const Answer mockTaken = mock->write(mock->read());
            ASSERT_EQ(mockTaken.word, "success");
            mockBase = mockTaken.params;
            mock->keep();
        }
        std::vector<json::json_pointer> paths;
        collectPaths(base, json::json_pointer(), paths);
        if (GetParam().sixSensors) {
            // What six sensors and four field sets add to the configuration of revision 35, which is swept whole
            // on its own: the lists, their last elements (sensor 6, field set 4, its part of sensor 6), the counts
            // and the nicknames, one for each sensor.
            std::erase_if(paths, [](const json::json_pointer &path) {
                const std::string top = path.to_string().substr(1, path.to_string().find('/', 1) - 1);
                return top != "sensors" && top != "dynamic_configs" && top != "num_sensors" &&
                       top != "num_dynamic_configs" && top != "nicknames";
            });
        }
        std::size_t cases = 0;
        for (std::size_t i = GetParam().shard; i < paths.size(); i += kShards) {
            const json::json_pointer &path = paths[i];
            for (const json &given : hostileValues(path, base[path])) {
                ++cases;
                const std::string word = judge(device, "device", base, path, given);
                if (mock == nullptr || !mockBase.contains(path) || mockBase[path] != base[path]) {
                    continue;
                }
                const std::string mockWord = judge(*mock, "mock", mockBase, path, given);
                if (mockWord != word) {
                    ADD_FAILURE() << "mock " << pathText(path) << " = " << given.dump(-1, ' ', true) << ": " << mockWord
                                  << ", the controller " << word;
                }
            }
        }
        RecordProperty("cases", static_cast<int>(cases));
    }

    ScopedFakeClock clock;
    LogCapture log{1};
};

// Six sensors with four field sets, written through the configuration as read.
json sixSensorsFourFieldSets(json config)
{
    json &sensors = config["sensors"];
    while (sensors.size() < 6) {
        json sensor = sensors.back();
        sensor["id"] = sensors.size() + 1;
        sensors.push_back(sensor);
    }
    config["num_sensors"] = 6;
    json &configs = config["dynamic_configs"];
    for (json &set : configs) {
        json &parts = set["sensor_configs"];
        while (parts.size() < 6) {
            json part = parts.back();
            part["sensor_id"] = parts.size() + 1;
            parts.push_back(part);
        }
    }
    while (configs.size() < 4) {
        json set = configs.back();
        set["id"] = configs.size() + 1;
        configs.push_back(set);
    }
    config["num_dynamic_configs"] = 4;
    return config;
}

TEST_P(WriteSweepTest, EachMemberIsKeptAsGivenOrRefusedWithTheDeviceUnchanged)
{
    const SweepCase &c = GetParam();
    if (!c.simulator) {
        MockDevice mock(std::nullopt);
        sweep(mock, nullptr);
        return;
    }
    SimulatorDevice simulator(c.revision);
    if (c.sixSensors) {
        // Six sensors on the bus, as the configuration has them: a sensor it names that is not there would answer
        // for its own state (a switch it cannot take), not for the configuration.
        simulator.controller.configure([](SimulatedController::State &s) {
            for (std::size_t i = 2; i < s.sensors.size(); ++i) {
                s.sensors[i] = s.sensors[1];
                s.sensors[i].serialNumber += static_cast<u32>(i);
            }
        });
        const Answer written = simulator.write(sixSensorsFourFieldSets(simulator.read()));
        ASSERT_EQ(written.word, "success");
        ASSERT_EQ(written.params["sensors"].size(), 6u);
        ASSERT_EQ(written.params["dynamic_configs"].size(), 4u);
    }
    // The mock device holds the same configuration, as a model it simulates.
    json configuration = simulator.read();
    configuration["model"] = "K410A-PNS";
    MockDevice mock(configuration);
    sweep(simulator, &mock);
}

// The fields of a field set as a controller of each revision and sensor family keeps them, on the simulator and on
// the mock device holding the same configuration: a sensor part's fields or a field set's sensor parts left out
// read back as fields not in use; the family without corridors keeps no corridors, static-object detection or gain
// (read back as 0, false and the raw 0), and below revision 34 only its first two fields, so a third one in use is
// refused with nothing sent or written, and one not in use reads back as one.
class FieldsAsAControllerKeepsThemTest : public ::testing::Test {
protected:
    FieldsAsAControllerKeepsThemTest()
    {
        capabilityFlags = {};
        comSessionState = {};
    }
    ~FieldsAsAControllerKeepsThemTest() override
    {
        capabilityFlags = {};
        comSessionState = {};
    }

    ScopedFakeClock clock;
};

TEST_F(FieldsAsAControllerKeepsThemTest, FieldsLeftOutOrNotKeptReadBackOnTheMockAsOnTheSimulator)
{
    const json::json_pointer parts("/dynamic_configs/0/sensor_configs");
    const json::json_pointer fields = parts / 0 / "fields";
    const json notInUse = [] {
        json field = {{"corridor_left", 0},   {"corridor_right", 0},  {"distance", 0},
                      {"fov_left", 0},        {"fov_right", 0},       {"rcs_gain", -20.0},
                      {"restart_timeout", 0}, {"shape_type", "cone"}, {"static_objects_detection", false},
                      {"working_mode", 0}};
        return field;
    }();
    struct Case {
        const char *what;
        std::function<void(json &)> edit;
        // Where it is refused: below revision 34 without corridors, or where the record carries no corridors.
        bool refusedWithTwoFields;
        bool refusedWithoutCorridorRecord;
        bool refused = false;
    };
    const auto cut = [](json &list, std::size_t size) { list.erase(list.begin() + size, list.end()); };
    const std::vector<Case> cases = {
        {"one field", [&](json &c) { cut(c[fields], 1); }, false, false},
        {"two fields", [&](json &c) { cut(c[fields], 2); }, false, false},
        {"three fields", [&](json &c) { cut(c[fields], 3); }, false, false},
        {"one sensor part", [&](json &c) { cut(c[parts], 1); }, false, false},
        {"corridors, static-object detection and gain",
         [&](json &c) {
             c[fields][0].update({{"static_objects_detection", true}, {"rcs_gain", -10.0}});
             c[fields][1].update({{"corridor_left", 500}, {"corridor_right", 700}});
         },
         false, true},
        {"a third field in use",
         [&](json &c) {
             c[fields][2].update({{"working_mode", 1}, {"distance", 3000}});
         },
         true, false},
        {"a fourth field not in use",
         [&](json &c) {
             c[fields][3].update({{"working_mode", 1}, {"fov_left", 55}});
         },
         false, false},
        {"a sensor part for a sensor the configuration does not have",
         [&](json &c) { c[parts].push_back(c[parts][1]); }, false, false, true},
        // Below revision 34 the family without corridors keeps a narrow (50 degrees) or a wide field.
        {"a narrow field in use",
         [&](json &c) {
             c[fields][0].update({{"fov_left", 25}, {"fov_right", 25}});
         },
         false, false},
        {"a field in use neither narrow nor wide",
         [&](json &c) {
             c[fields][0].update({{"fov_left", 45}, {"fov_right", 45}});
         },
         true, false},
        {"a field not in use of other edges",
         [&](json &c) {
             c[fields][1].update({{"distance", 0}, {"fov_left", 10}, {"fov_right", 10}});
         },
         false, false},
    };
    for (const u32 revision : {30u, 33u, 35u}) {
        for (const u32 family : {u32{SensorFamilyJup}, u32{SensorFamilyUlvarV1}}) {
            const bool corridors = family == SensorFamilyJup;
            SCOPED_TRACE(testing::Message() << "revision " << revision << ", family " << family);
            SimulatorDevice simulator(revision);
            simulator.controller.configure(
                [family](SimulatedController::State &s) { s.parameters[CORVANE_IDX_PARAM_SENSOR_MODEL] = family; });
            // Every field the record carries in use, on a width both families keep (the family without corridors
            // keeps a narrow or a wide field below revision 34).
            json full = simulator.read();
            ASSERT_EQ(full["sensors_model"], corridors ? "JUP" : "ULVAR(V1)");
            const bool twoFields = !corridors && revision < 34;
            for (json &part : full[parts]) {
                for (std::size_t f = 0; f < part["fields"].size(); ++f) {
                    const bool used = !twoFields || f < 2;
                    part["fields"][f].update({{"working_mode", used ? 1 : 0},
                                              {"restart_timeout", used ? 100 * (f + 1) : 0},
                                              {"distance", used ? 1000 * (f + 1) : 0},
                                              {"fov_left", used ? 55 : 0},
                                              {"fov_right", used ? 55 : 0}});
                }
            }
            const Answer taken = simulator.write(full);
            ASSERT_EQ(taken.word, "success");
            const json base = taken.params;
            ASSERT_EQ(base[fields][1]["distance"], 2000);
            simulator.keep();
            json configuration = base;
            configuration["model"] = "K410A-PNS";
            MockDevice mock(configuration);
            const Answer mockTaken = mock.write(mock.read());
            ASSERT_EQ(mockTaken.word, "success");
            // The mock device's own identity (its model) stays as it holds it.
            const json mockBase = mockTaken.params;
            ASSERT_EQ(mockBase[parts], base[parts]);
            mock.keep();

            for (const Case &c : cases) {
                SCOPED_TRACE(c.what);
                json given = base;
                c.edit(given);
                json givenToMock = mockBase;
                c.edit(givenToMock);
                simulator.controller.clearRequests();
                const Answer onSimulator = simulator.write(given);
                const Answer onMock = mock.write(givenToMock);
                EXPECT_EQ(onMock.word, onSimulator.word);
                // Revision 30's stream of the family with corridors carries none.
                const bool noCorridorRecord = corridors && revision < 32;
                if (c.refused || (c.refusedWithTwoFields && twoFields) ||
                    (c.refusedWithoutCorridorRecord && noCorridorRecord)) {
                    EXPECT_EQ(onSimulator.word, "parse-params-error");
                    EXPECT_TRUE(simulator.controller.requests().empty()) << "nothing is sent";
                    EXPECT_TRUE(simulator.unchanged());
                    EXPECT_TRUE(mock.unchanged()) << "nothing is written";
                    continue;
                }
                ASSERT_EQ(onSimulator.word, "success");
                ASSERT_EQ(onMock.word, "success");
                const json &read = onSimulator.params[parts];
                // Below revision 34 the family without corridors keeps of a field's width only whether it is narrow
                // (50 degrees) or wide: its first two fields read back as 25 and 25 or 55 and 55 degrees, on a
                // controller and on the mock device.
                EXPECT_EQ(onMock.params[parts], read);
                // What the simulator reads back: four fields in each of its two sensor parts, those left out or not
                // carried not in use, and the given ones as given but what the family does not keep.
                ASSERT_EQ(read.size(), 2u);
                for (std::size_t s = 0; s < read.size(); ++s) {
                    ASSERT_EQ(read[s]["fields"].size(), 4u);
                    for (std::size_t f = 0; f < 4; ++f) {
                        json expected = s < given[parts].size() && f < given[parts][s]["fields"].size()
                                            ? given[parts][s]["fields"][f]
                                            : notInUse;
                        expected["id"] = f + 1;
                        if (twoFields && f >= 2) {
                            expected = notInUse;
                            expected["id"] = f + 1;
                        }
                        if (twoFields && f < 2) {
                            const int half =
                                expected["fov_left"].get<int>() + expected["fov_right"].get<int>() == 50 ? 25 : 55;
                            expected["fov_left"] = half;
                            expected["fov_right"] = half;
                        }
                        if (!corridors) {
                            expected.update({{"corridor_left", 0},
                                             {"corridor_right", 0},
                                             {"shape_type", "cone"},
                                             {"static_objects_detection", false},
                                             {"rcs_gain", -20.0}});
                        } else if (expected["corridor_left"] != 0 || expected["corridor_right"] != 0) {
                            expected["shape_type"] = "corridor";
                        }
                        EXPECT_EQ(read[s]["fields"][f], expected) << "sensor " << s + 1 << ", field " << f + 1;
                    }
                }
                simulator.restore();
                mock.restore();
            }
        }
    }
}

// A controller keeps the sensor family its sensors were set to; a configuration made for another family is refused
// on both devices before anything is written. A controller's family is read once per write, before its
// configuration session; a lost answer costs that attempt only.
using SensorFamilyWriteTest = FieldsAsAControllerKeepsThemTest;

TEST_F(SensorFamilyWriteTest, AConfigurationForAnotherFamilyIsRefusedWithNothingWritten)
{
    struct Case {
        u32 held;
        const char *given;
    };
    const Case cases[] = {
        {SensorFamilyJup, "ULVAR(V1)"},     {SensorFamilyJup, "ULVAR(V2)"},     {SensorFamilyUlvarV1, "JUP"},
        {SensorFamilyUlvarV1, "ULVAR(V2)"}, {SensorFamilyUlvarV2, "ULVAR(V1)"},
    };
    for (const u32 revision : {30u, 33u, 35u}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "revision " << revision << ", family " << c.held << ", given " << c.given);
            SimulatorDevice simulator(revision);
            simulator.controller.configure(
                [&c](SimulatedController::State &s) { s.parameters[CORVANE_IDX_PARAM_SENSOR_MODEL] = c.held; });
            const json base = simulator.read();
            simulator.keep();
            json configuration = base;
            configuration["model"] = "K410A-PNS";
            MockDevice mock(configuration);
            mock.keep();

            json given = base;
            given["sensors_model"] = c.given;
            json givenToMock = mock.read();
            givenToMock["sensors_model"] = c.given;
            simulator.controller.clearRequests();
            const Answer onSimulator = simulator.write(given);
            EXPECT_EQ(onSimulator.word, "parse-params-error");
            EXPECT_EQ(mock.write(givenToMock).word, onSimulator.word);
            EXPECT_TRUE(simulator.unchanged());
            EXPECT_TRUE(mock.unchanged());
            for (const u8 id : simulator.controller.requestIds()) {
                EXPECT_EQ(id, ZAN_CMD_GET_PARAMETER) << "only reads go before the refusal";
            }
            // The configuration as read, its own family, is taken.
            EXPECT_EQ(simulator.write(base).word, "success");
        }
    }
}

// Unlike the family, the sensor types a bus of the family with corridors expects are taken from a configuration:
// a type given reads back as given, on both devices, including the texts a read gives that name no type of their
// own (three types together, a type of a code the request's texts leave out). A text that names no type is refused
// with nothing written, where it was written as any type ("ANY").
TEST_F(SensorFamilyWriteTest, TheSensorTypesABusExpectsAreKeptAsGivenOrRefused)
{
    struct Case {
        const char *type;
        const char *word;
    };
    const Case cases[] = {
        {"R610A", "success"},
        {"R610A-W+R630A-W", "success"},
        {"R610A-W+R630A-W+R620A", "success"},
        {"R630A-WL", "success"},
        {"ANY", "success"},
        {"R610A-Wx", "parse-params-error"},
        {"n.a.", "parse-params-error"},
        {"", "parse-params-error"},
    };
    for (const u32 revision : {33u, 35u}) {
        SCOPED_TRACE(testing::Message() << "revision " << revision);
        SimulatorDevice simulator(revision);
        simulator.controller.configure(
            [](SimulatedController::State &s) { s.parameters[CORVANE_IDX_PARAM_EXPECTED_SENSOR_MODEL_TYPE] = 0x0504; });
        const json base = simulator.read();
        ASSERT_EQ(base["expected_sensors_model_type"], "R610A-W+R630A-W");
        simulator.keep();
        json configuration = base;
        configuration["model"] = "K410A-PNS";
        MockDevice mock(configuration);
        mock.keep();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.type);
            json given = base;
            given["expected_sensors_model_type"] = c.type;
            json givenToMock = mock.read();
            givenToMock["expected_sensors_model_type"] = c.type;
            const Answer onSimulator = simulator.write(given);
            const Answer onMock = mock.write(givenToMock);
            EXPECT_EQ(onSimulator.word, c.word);
            EXPECT_EQ(onMock.word, c.word);
            if (std::string(c.word) == "success") {
                EXPECT_EQ(onSimulator.params.value("expected_sensors_model_type", json()), c.type);
                EXPECT_EQ(onMock.params.value("expected_sensors_model_type", json()), c.type);
            } else {
                EXPECT_TRUE(simulator.unchanged());
                EXPECT_TRUE(mock.unchanged());
            }
            simulator.restore();
            mock.restore();
        }
    }
}

TEST_F(SensorFamilyWriteTest, ALostAnswerToTheFamilysReadCostsOneAttempt)
{
    SimulatorDevice simulator(35);
    const json base = simulator.read();
    json given = base;
    given["controller_channel"] = base["controller_channel"] == 1 ? 2 : 1;
    simulator.keep();

    // The first read of the write is the family's: its answer lost to each of the read's three tries, the next
    // attempt reads it and writes.
    simulator.controller.clearRequests();
    for (int i = 0; i < 3; ++i) {
        simulator.controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::cutReply());
    }
    const Answer taken = simulator.write(given);
    ASSERT_EQ(taken.word, "success");
    EXPECT_EQ(taken.params["controller_channel"], given["controller_channel"]);
    simulator.restore();

    // Every answer lost until the attempts run out: the write fails as a lost write does, with nothing written.
    simulator.controller.clearRequests();
    for (int i = 0; i < 100; ++i) {
        simulator.controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::cutReply());
    }
    EXPECT_EQ(simulator.write(given).word, "set-configuration-error");
    EXPECT_TRUE(simulator.unchanged());
    EXPECT_TRUE(simulator.controller.requests(ZAN_CMD_SET_PARAMETER).empty());
}

std::vector<SweepCase> sweepCases()
{
    const SweepCase configurations[] = {
        {"Mock", 35, false, false, 0},
        {"Revision30", 30, false, true, 0},
        {"Revision33", 33, false, true, 0},
        {"Revision35", 35, false, true, 0},
        {"SixSensorsFourFieldSets", 35, true, true, 0},
    };
    std::vector<SweepCase> cases;
    for (const SweepCase &c : configurations) {
        for (int shard = 0; shard < kShards; ++shard) {
            SweepCase sharded = c;
            sharded.shard = shard;
            cases.push_back(sharded);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Configurations, WriteSweepTest, ::testing::ValuesIn(sweepCases()),
                         [](const ::testing::TestParamInfo<SweepCase> &info) {
                             return std::string(info.param.name) + "Shard" + std::to_string(info.param.shard);
                         });

} // namespace
