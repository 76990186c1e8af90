// Configuration write: what the device cannot hold is refused, and a write that fails changes nothing.
#include "MockComManagerFixture.h"

#include "ComSessionState.h"
#include "ParserAndFormatters.h"
#include "ScopedFileSizeLimit.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;

TEST_F(MockComManagerTest, CommitAndConfigurationWrite)
{
    auto mock = connected();
    std::string hash;
    ASSERT_TRUE(mock->commit("pc", 0, &hash));
    EXPECT_EQ(hash.size(), 24u);
    EXPECT_EQ(hash.substr(22), "==");

    Corvane::ConfigurationParams received;
    json request = {{"model", "K430B"}, {"num_sensors", 2}};
    ASSERT_TRUE(received.parse(&request));
    Corvane::Testing::LogCapture log;
    const Corvane::ErrCodeRetVal_t result = mock->setJsonSystemConfiguration(&received, "fw.bin", &hash, false, false);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(log.contains("RCS FW PATH: fw.bin"));
    EXPECT_EQ(stored()["model"], "K430B");
    EXPECT_EQ(stored()["config_hash"], "010200");
}

// A member a controller does not read, given as another kind than the device holds ("model" as a number), is left
// as it was, as a controller leaves it; the rest of the write is taken.
TEST_F(MockComManagerTest, AMemberAControllerDoesNotReadIsLeftWhateverItsKind)
{
    auto mock = connected();
    const json memoryBefore = current(*mock);
    const bool bootState = memoryBefore.value("boot_state", false);
    const std::vector<json> requests = {
        {{"boot_state", !bootState}, {"model", 5}},
        {{"boot_state", !bootState}, {"firmware_vers", json::array()}, {"controller_id", json::object()}},
    };
    for (const json &request : requests) {
        SCOPED_TRACE(request.dump());
        Corvane::ConfigurationParams received;
        ASSERT_TRUE(received.parse(&request));
        std::string hash;
        const Corvane::ErrCodeRetVal_t result = mock->setJsonSystemConfiguration(&received, "", &hash, false, false);
        EXPECT_TRUE(result.ok) << result.errorCode;
        const json memoryAfter = current(*mock);
        EXPECT_EQ(memoryAfter["boot_state"], !bootState);
        for (const char *key : {"model", "firmware_vers", "controller_id"}) {
            EXPECT_EQ(memoryAfter[key], memoryBefore[key]) << key;
            EXPECT_EQ(stored()[key], memoryBefore[key]) << key;
        }
    }
}

// The mock answers a configuration as a controller of its own revision (35) answers it, through the controller's
// own conversion: the same word, a refusal leaving the device as it was.
TEST_F(MockComManagerTest, AConfigurationIsAnsweredAsAControllerOfTheDevicesRevisionAnswersIt)
{
    const json field = json::parse(R"({"num_dynamic_configs":1,"dynamic_configs":[{"id":1,"sensor_configs":)"
                                   R"([{"sensor_id":1,"fields":[{"id":1}]}]}]})");
    const auto withField = [&](const json &members) {
        json request = field;
        request["dynamic_configs"][0]["sensor_configs"][0]["fields"][0].update(members);
        return request;
    };
    struct Case {
        json request;
        const char *word; // empty: taken
    };
    const std::vector<Case> cases = {
        // Decibels whose linear value the record cannot hold.
        {{{"sod_sensitivity_db", 67}}, "parse-params-error"},
        {{{"sod_sensitivity_db", 1000}}, "parse-params-error"},
        // No name where one belongs, and no list where the sensors or the field sets belong.
        {{{"input1", ""}}, "parse-params-error"},
        {{{"output2", ""}}, "parse-params-error"},
        {{{"sensors", nullptr}}, "parse-params-error"},
        {{{"dynamic_configs", nullptr}}, "parse-params-error"},
        // A member the conversion reads, of a type its reader does not take: the request fails as a whole.
        {{{"country", "abc"}}, "input-error"},
        {{{"input1", 5}}, "input-error"},
        {{{"sensors", {{{"id", 1}, {"x", "abc"}}, {{"id", 2}}}}}, "input-error"},
        // The field record of revision 34 and later holds a width over 255 degrees and a depth over 65539 mm.
        {withField({{"fov_left", 150}, {"fov_right", 150}}), ""},
        {withField({{"distance", 65640}}), ""},
    };
    auto mock = connected();
    for (const auto &[request, word] : cases) {
        SCOPED_TRACE(request.dump());
        EXPECT_EQ(writeConfiguration(*mock, request).errorCode, word);
    }
    const json fieldRead = stored()[json::json_pointer("/dynamic_configs/0/sensor_configs/0/fields/0")];
    EXPECT_EQ(fieldRead["fov_left"], 150);
    EXPECT_EQ(fieldRead["fov_right"], 150);
    EXPECT_EQ(fieldRead["distance"], 65640);
}

// Where a controller of the device's revision refuses a configuration, the mock refuses it with the same word and
// changes nothing; a member that a controller ignores, it ignores too.
TEST_F(MockComManagerTest, AConfigurationIsRefusedOrIgnoredWhereAControllerOfItsRevisionIs)
{
    const json held = [this] {
        auto mock = connected();
        return current(*mock);
    }();
    const auto changed = [&held](const char *pointer, const json &value) {
        json request = held;
        request[json::json_pointer(pointer)] = value;
        return request;
    };
    const char *const field = "/dynamic_configs/0/sensor_configs/0/fields/0";
    const auto inField = [&](const char *member, const json &value) {
        return changed((std::string(field) + "/" + member).c_str(), value);
    };
    struct Case {
        std::uint32_t revision;
        json request;
        const char *word; // empty: taken
    };
    const std::vector<Case> cases = {
        // An empty list or element where the sensors, field sets, sensor parts or fields belong: a controller would
        // write an empty one as fields not in use and refuses an element without its members.
        {35, changed("/dynamic_configs/0/sensor_configs", json::array()), "parse-params-error"},
        {35, changed("/dynamic_configs/0/sensor_configs/0/fields", json::array()), "parse-params-error"},
        {35, changed("/sensors/1", json::object()), "parse-params-error"},
        {35, changed("/dynamic_configs/0", json::object()), "parse-params-error"},
        {35, changed("/dynamic_configs/0/sensor_configs/0", json::object()), "parse-params-error"},
        {35, changed(field, json::object()), "parse-params-error"},
        // Corridors are millimetres in 16 signed bits: past 32767 is no form of them.
        {35, inField("corridor_right", 32768), "parse-params-error"},
        {35, inField("corridor_right", 65535), "parse-params-error"},
        {35, inField("corridor_left", 32768), "parse-params-error"},
        {35, inField("corridor_right", 32767), ""},
        {35, inField("corridor_right", -32768), ""},
        // Revision 30's record carries no corridors.
        {30, inField("corridor_left", 10), "parse-params-error"},
        {30, inField("corridor_right", 32767), "parse-params-error"},
        {30, inField("corridor_right", 5), ""},
        {30, inField("corridor_right", 0), ""},
        // The first environmental robustness is refused from revision 32 before anything is sent.
        {35, changed("/sensors/1/environmental_robustness", true), "set-configuration-error"},
        {35, changed("/sensors/0/environmental_robustness", 1), "set-configuration-error"},
        {30, changed("/sensors/1/environmental_robustness", true), ""},
        // The second is the fix's: the mock's sensors run an internal firmware that needs the RCS firmware fix,
        // and no package is given.
        {35, changed("/sensors/1/environmental_robustness_2", true), "rcsfix-fw-open-error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "revision " << c.revision << ", case " << &c - cases.data());
        std::filesystem::remove(devicePath);
        editDeviceFile([&](json &contents) { contents["param_vers"] = c.revision; });
        auto mock = connected();
        json request = c.request;
        request["param_vers"] = c.revision;
        EXPECT_EQ(writeConfiguration(*mock, request).errorCode, c.word);
    }
}

// The mock keeps a configuration's fields as a controller of its revision and sensor family reads them back: four
// fields to each sensor part and a part to each sensor, those left out not in use; without corridors (and for the
// family with corridors before their revisions) no corridors, static-object detection or gain; and below revision 34
// the family without corridors keeps two fields, so a third one in use is refused with nothing written.
TEST_F(MockComManagerTest, FieldsAreKeptAsAControllerOfTheRevisionAndFamilyReadsThemBack)
{
    const json held = [this] {
        auto mock = connected();
        return current(*mock);
    }();
    const std::string part = "/dynamic_configs/0/sensor_configs/0";
    const std::string field = part + "/fields/0";
    const json notInUse = {{"corridor_left", 0},   {"corridor_right", 0},  {"distance", 0},
                           {"fov_left", 0},        {"fov_right", 0},       {"rcs_gain", -20.0},
                           {"restart_timeout", 0}, {"shape_type", "cone"}, {"static_objects_detection", false},
                           {"working_mode", 0}};
    const auto withId = [](json value, int id) {
        value["id"] = id;
        return value;
    };
    struct Case {
        std::uint32_t revision;
        const char *family;
        std::function<void(json &)> edit;
        const char *word;                               // empty: taken
        std::vector<std::pair<std::string, json>> read; // of a write that is taken
    };
    const auto set = [](const std::string &pointer, json value) {
        return [pointer, value](json &request) { request[json::json_pointer(pointer)] = value; };
    };
    const auto cut = [](const std::string &pointer, std::size_t size) {
        return [pointer, size](json &request) {
            json &list = request[json::json_pointer(pointer)];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(size), list.end());
        };
    };
    const std::vector<Case> cases = {
        // Fields and sensor parts left out read back as not in use; a part for a sensor the configuration does not
        // have is refused.
        {35, "JUP", cut(part + "/fields", 2), "", {{part + "/fields/2", withId(notInUse, 3)}}},
        {30, "JUP", cut(part + "/fields", 1), "", {{part + "/fields/3", withId(notInUse, 4)}}},
        {33,
         "JUP",
         cut("/dynamic_configs/0/sensor_configs", 1),
         "",
         {{"/dynamic_configs/0/sensor_configs/1/sensor_id", 2},
          {"/dynamic_configs/0/sensor_configs/1/fields/0", withId(notInUse, 1)}}},
        {35,
         "JUP",
         [](json &request) {
             json &parts = request["dynamic_configs"][0]["sensor_configs"];
             parts.push_back(parts[1]);
         },
         "parse-params-error",
         {}},
        // Gain and static-object detection from revision 26, for the family with corridors only.
        {25,
         "JUP",
         [&](json &request) {
             set(field + "/static_objects_detection", true)(request);
             set(field + "/rcs_gain", -10.0)(request);
         },
         "",
         {{field + "/static_objects_detection", false}, {field + "/rcs_gain", -20.0}}},
        {26, "JUP", set(field + "/rcs_gain", -10.0), "", {{field + "/rcs_gain", -10.0}}},
        {35,
         "ULVAR(V2)",
         [&](json &request) {
             set(field + "/corridor_left", 100)(request);
             set(field + "/corridor_right", 200)(request);
             set(field + "/static_objects_detection", true)(request);
             set(field + "/rcs_gain", -10.0)(request);
         },
         "",
         {{field + "/corridor_left", 0},
          {field + "/corridor_right", 0},
          {field + "/shape_type", "cone"},
          {field + "/static_objects_detection", false},
          {field + "/rcs_gain", -20.0}}},
        // Below revision 34 the family without corridors keeps two fields.
        {33, "ULVAR(V1)", set(part + "/fields/2/distance", 1000), "parse-params-error", {}},
        {30, "ULVAR(V2)", set(part + "/fields/3/distance", 10), "parse-params-error", {}},
        {33,
         "ULVAR(V1)",
         set(part + "/fields/3/working_mode", 1),
         "",
         {{part + "/fields/3", withId(notInUse, 4)}, {part + "/fields/1/distance", 1000}}},
        {34, "ULVAR(V1)", set(part + "/fields/2/distance", 1000), "", {{part + "/fields/2/distance", 1000}}},
        // And of their edges a narrow (50 degrees) or a wide field: one in use with other edges is refused, one not in
        // use reads back as a controller reads it.
        {33, "ULVAR(V1)", set(field + "/fov_left", 45), "parse-params-error", {}},
        {33,
         "ULVAR(V1)",
         [&](json &request) {
             set(field + "/fov_left", 25)(request);
             set(field + "/fov_right", 25)(request);
         },
         "",
         {{field + "/fov_left", 25}, {field + "/fov_right", 25}}},
        {33,
         "ULVAR(V2)",
         [&](json &request) {
             set(part + "/fields/1/distance", 0)(request);
             set(part + "/fields/1/fov_left", 10)(request);
             set(part + "/fields/1/fov_right", 40)(request);
         },
         "",
         {{part + "/fields/1/fov_left", 25}, {part + "/fields/1/fov_right", 25}}},
        {30,
         "ULVAR(V1)",
         cut(part + "/fields", 1),
         "",
         {{part + "/fields/1/fov_left", 55}, {part + "/fields/1/fov_right", 55}}},
        {34, "ULVAR(V1)", set(field + "/fov_left", 45), "", {{field + "/fov_left", 45}}},
        // The sensor family is the device's own: a configuration for another family is refused, one that leaves it
        // out is judged by the device's.
        {35, "JUP", set("/sensors_model", "ULVAR(V1)"), "parse-params-error", {}},
        {33, "ULVAR(V1)", set("/sensors_model", "JUP"), "parse-params-error", {}},
        {35,
         "JUP",
         [&](json &request) {
             request.erase("sensors_model");
             set(field + "/corridor_left", 100)(request);
         },
         "",
         {{field + "/corridor_left", 100}, {"/sensors_model", "JUP"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "revision " << c.revision << " " << c.family << ", case "
                                        << &c - cases.data());
        std::filesystem::remove(devicePath);
        // The fields in use of the family without corridors are wide, as its defaults.
        const auto asTheFamilyHoldsThem = [&](json &contents) {
            contents["param_vers"] = c.revision;
            contents["sensors_model"] = c.family;
            for (json &set : contents["dynamic_configs"]) {
                for (json &sensorPart : set["sensor_configs"]) {
                    for (json &one : sensorPart["fields"]) {
                        if (std::string(c.family) != "JUP" && one["distance"] != 0) {
                            one["fov_left"] = 55;
                            one["fov_right"] = 55;
                        }
                    }
                }
            }
        };
        editDeviceFile(asTheFamilyHoldsThem);
        auto mock = connected();
        json request = held;
        asTheFamilyHoldsThem(request);
        c.edit(request);
        const Corvane::ErrCodeRetVal_t result = writeConfiguration(*mock, request);
        EXPECT_EQ(result.errorCode, c.word);
        if (!result.ok) {
            continue;
        }
        const json after = current(*mock);
        for (const auto &[pointer, value] : c.read) {
            EXPECT_EQ(after.value(json::json_pointer(pointer), json()), value) << pointer;
        }
        for (const json &set : after["dynamic_configs"]) {
            EXPECT_EQ(set["sensor_configs"].size(), 2u);
            for (const json &sensorPart : set["sensor_configs"]) {
                EXPECT_EQ(sensorPart["fields"].size(), 4u);
            }
        }
    }
}

// A controller keeps a sensor's accelerometer axes only while its accelerometer is on: with it off, each axis
// reads back as on, whatever is given. The device's own sensors start so.
TEST_F(MockComManagerTest, TheAccelerometerAxesOfASensorWhoseAccelerometerIsOffReadBackAsOn)
{
    struct Case {
        bool accelerometer;
        bool pitch;
        bool roll;
        bool yaw;
        bool pitchRead;
        bool rollRead;
        bool yawRead;
    };
    const Case cases[] = {
        {false, false, false, false, true, true, true}, {false, false, true, true, true, true, true},
        {false, true, true, true, true, true, true},    {true, false, true, false, false, true, false},
        {true, true, true, true, true, true, true},
    };
    auto mock = connected();
    const json start = current(*mock);
    for (const json &sensor : start["sensors"]) {
        EXPECT_EQ(sensor["acc_enable"], false);
        EXPECT_EQ(sensor["acc_enable_pitch"], true);
        EXPECT_EQ(sensor["acc_enable_roll"], true);
        EXPECT_EQ(sensor["acc_enable_yaw"], true);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.accelerometer << c.pitch << c.roll << c.yaw);
        json request = current(*mock);
        json &sensor = request["sensors"][1];
        sensor["acc_enable"] = c.accelerometer;
        sensor["acc_enable_pitch"] = c.pitch;
        sensor["acc_enable_roll"] = c.roll ? json(1) : json(0);
        sensor["acc_enable_yaw"] = c.yaw;
        Corvane::ConfigurationParams received;
        ASSERT_TRUE(received.parse(&request));
        std::string hash;
        const Corvane::ErrCodeRetVal_t result = mock->setJsonSystemConfiguration(&received, "", &hash, false, false);
        ASSERT_TRUE(result.ok) << result.errorCode;
        for (const json &read : {current(*mock)["sensors"][1], stored()["sensors"][1]}) {
            EXPECT_EQ(read["acc_enable"], c.accelerometer);
            EXPECT_EQ(read["acc_enable_pitch"], c.pitchRead);
            EXPECT_EQ(read["acc_enable_roll"], c.rollRead);
            EXPECT_EQ(read["acc_enable_yaw"], c.yawRead);
        }
    }
}

json repeated(const json &element, std::size_t count)
{
    return json(std::vector<json>(count, element));
}

// Whatever the device record cannot hold, or the mock could not connect to again, is refused as bad input
// before anything changes: in memory, in the file, and at the next connection.
TEST_F(MockComManagerTest, ConfigurationTheDeviceCannotHoldIsRefused)
{
    auto mock = connected();
    const json memoryBefore = current(*mock);
    const std::string fileBefore = readFile(devicePath);
    const json field = {{"id", 1}, {"distance", 1000}};
    const json part = {{"sensor_id", 1}, {"fields", repeated(field, 4)}};
    // What the record cannot hold is refused with the word a controller's conversion gives; what would keep the
    // mock from connecting again (its model, its revision), which a controller does not take at all, as bad input.
    struct Refused {
        json request;
        const char *word;
    };
    const char *const kBeyond = "parse-params-error";
    const char *const kLockingOut = "input-error";
    const std::vector<Refused> requests = {
        {{{"sensors", repeated(json::object(), 7)}}, kBeyond},
        {{{"sensors", repeated(json::object(), 80000)}}, kBeyond},
        {{{"sensors", {{{"id", 1}}, {{"id", 7}}}}}, kBeyond},
        {{{"sensors", {{{"id", 0}}}}}, kBeyond},
        {{{"sensors", {{{"id", 80}}}}}, kBeyond},
        {{{"sensors", {{{"id", 262}}}}}, kBeyond}, // 6 once cut to eight bits
        {{{"sensors", {{{"id", -1}}}}}, kBeyond},
        {{{"num_sensors", 7}}, kBeyond},
        {{{"dynamic_configs", repeated({{"id", 1}}, 33)}}, kBeyond},
        {{{"num_dynamic_configs", 33}}, kBeyond},
        {{{"dynamic_configs", {{{"id", 1}, {"sensor_configs", repeated(part, 7)}}}}}, kBeyond},
        {{{"dynamic_configs", {{{"id", 1}, {"sensor_configs", {{{"sensor_id", 1}, {"fields", repeated(field, 5)}}}}}}}},
         kBeyond},
        {{{"model", "bogus"}}, kLockingOut},
        {{{"model", "K410B-C "}}, kLockingOut},
        {{{"param_vers", 36}}, kLockingOut},
        {{{"param_vers", 19}}, kLockingOut},
        {{{"param_vers", -1}}, kLockingOut},
    };
    for (const auto &[request, word] : requests) {
        const std::string text = request.dump();
        SCOPED_TRACE(text.substr(0, 120));
        Corvane::ConfigurationParams received;
        ASSERT_TRUE(received.parse(&request));
        std::string hash;
        Corvane::Testing::LogCapture log;
        const Corvane::ErrCodeRetVal_t result = mock->setJsonSystemConfiguration(&received, "", &hash, false, false);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.errorCode, word);
        EXPECT_TRUE(logged(log, "The configuration is refused: "));
        EXPECT_TRUE(current(*mock) == memoryBefore);
        EXPECT_EQ(readFile(devicePath), fileBefore);
    }

    // The limits themselves are taken, and the device connects again afterwards. The counts agree with their
    // lists and each field is whole, as a controller's record needs them.
    json sensors = json::array();
    json parts = json::array();
    for (int id = 1; id <= 6; ++id) {
        sensors.push_back({{"id", id}});
        json whole = json::array();
        for (int f = 1; f <= 4; ++f) {
            whole.push_back({{"id", f},
                             {"distance", 1000},
                             {"fov_left", 45},
                             {"fov_right", 45},
                             {"restart_timeout", 0},
                             {"working_mode", 0},
                             {"corridor_left", 0},
                             {"corridor_right", 0},
                             {"static_objects_detection", false},
                             {"rcs_gain", 0.0}});
        }
        parts.push_back({{"sensor_id", id}, {"fields", whole}});
    }
    json configs = json::array();
    for (int id = 1; id <= 32; ++id) {
        configs.push_back({{"id", id}, {"sensor_configs", parts}});
    }
    const json edge = {{"sensors", sensors},        {"num_sensors", 6},   {"dynamic_configs", configs},
                       {"num_dynamic_configs", 32}, {"model", "K410B-C"}, {"param_vers", 20}};
    Corvane::ConfigurationParams received;
    ASSERT_TRUE(received.parse(&edge));
    std::string hash;
    ASSERT_TRUE(mock->setJsonSystemConfiguration(&received, "", &hash, false, false).ok);
    ASSERT_EQ(stored()["sensors"].size(), 6u);
    // The sensors the device did not have take serial numbers made from the first one's.
    EXPECT_EQ(stored()["sensors"][5]["serial_number"], "XM006");
    EXPECT_EQ(stored()["model"], "K410B-C");
    EXPECT_TRUE(current(*mock) == stored());
    MockComManager again;
    EXPECT_NO_THROW(again.connect("mock", "", "", ""));
    EXPECT_EQ(Corvane::comSessionState.paramVers, 20u);
    EXPECT_TRUE(again.isProtocolSupported());
}

// A configuration is kept as given or refused with the word a controller's conversion gives, before anything
// changes: a fraction where a whole number belongs, a flag other than true, false, 0 or 1, a text where a list or
// an object belongs, and what a controller's record cannot hold (names of inputs and outputs, a count that
// disagrees with its list).
TEST_F(MockComManagerTest, AConfigurationIsKeptAsGivenOrRefusedAsAControllerRefusesIt)
{
    struct Refused {
        json request;
    };
    // One dynamic configuration whose first field's left edge is -1, the rest as the device holds it.
    const json leftEdge = json::parse(R"({"num_dynamic_configs":1,"dynamic_configs":[{"id":1,"sensor_configs":)"
                                      R"([{"sensor_id":1,"fields":[{"id":1,"fov_left":-1}]}]}]})");
    const std::vector<Refused> requests = {
        {{{"country", 1.9}}},
        {{{"sensors", {{{"id", 1}, {"x", 1500.5}}, {{"id", 2}}}}}},
        {{{"acc_enable", 2}}},
        {{{"sensors", {{{"id", 1}, {"acc_enable", 2}}, {{"id", 2}}}}}},
        {{{"nicknames", {{"controller", "Gate"}, {"sensors", "abc"}}}}},
        {{{"nicknames", "abc"}}},
        {{{"sensors", "abc"}}},
        {{{"dynamic_configs", {{{"id", 1}, {"sensor_configs", "abc"}}}}}},
        {{{"input1", "restartt"}}},
        {{{"input2", "not-used"}}},
        {{{"output1", "ossd"}}},
        {{{"num_sensors", 3}}},
        {{{"sensors", {{{"id", 1}}}}}},
        // A controller's record keeps a left edge negated and gives it back as its size.
        {leftEdge},
    };
    auto mock = connected();
    for (const auto &[request] : requests) {
        SCOPED_TRACE(request.dump());
        const json memoryBefore = current(*mock);
        const std::string fileBefore = readFile(devicePath);
        Corvane::ConfigurationParams received;
        ASSERT_TRUE(received.parse(&request));
        std::string hash;
        const Corvane::ErrCodeRetVal_t result = mock->setJsonSystemConfiguration(&received, "", &hash, false, false);
        EXPECT_EQ(result.errorCode, "parse-params-error");
        EXPECT_TRUE(current(*mock) == memoryBefore);
        EXPECT_EQ(readFile(devicePath), fileBefore);
    }

    struct Taken {
        json request;
        const char *pointer;
        json readBack;
    };
    const std::vector<Taken> taken = {
        {{{"country", 2.0}}, "/country", 2},
        {{{"country", true}}, "/country", 1},
        {{{"acc_enable", 1}}, "/acc_enable", true},
        {{{"sensors", {{{"id", 1}, {"acc_enable", true}}, {{"id", 2}}}}}, "/sensors/0/acc_enable", true},
        {{{"sensors", {{{"id", 1}, {"x", 1500.0}}, {{"id", 2}}}}}, "/sensors/0/x", 1500},
    };
    for (const auto &[request, pointer, readBack] : taken) {
        SCOPED_TRACE(request.dump());
        Corvane::ConfigurationParams received;
        ASSERT_TRUE(received.parse(&request));
        std::string hash;
        EXPECT_TRUE(mock->setJsonSystemConfiguration(&received, "", &hash, false, false).ok);
        EXPECT_EQ(stored()[json::json_pointer(pointer)], readBack);
    }
}

// The write that follows a check does not judge again the configuration the check took, but only that one and only
// on the device configuration the check saw: another configuration, or the same one after the device changed, is
// judged as if no check had come before.
TEST_F(MockComManagerTest, AWriteIsJudgedAgainUnlessItsCheckTookItOnTheSameDevice)
{
    const auto parsed = [](const json &request) {
        Corvane::ConfigurationParams received;
        EXPECT_TRUE(received.parse(&request));
        return received;
    };
    const Corvane::ConfigurationParams twoSensors = parsed({{"num_sensors", 2}});
    const Corvane::ConfigurationParams threeSensors = parsed({{"num_sensors", 3}});
    auto mock = connected();
    ASSERT_EQ(current(*mock)["sensors"].size(), 2u);
    std::string hash;

    // Another configuration than the one taken: a count that disagrees with the two sensors is refused.
    ASSERT_TRUE(mock->checkJsonSystemConfiguration(twoSensors).ok);
    Corvane::ConfigurationParams written = threeSensors;
    json memoryBefore = current(*mock);
    std::string fileBefore = readFile(devicePath);
    EXPECT_EQ(mock->setJsonSystemConfiguration(&written, "", &hash, false, false).errorCode, "parse-params-error");
    EXPECT_TRUE(current(*mock) == memoryBefore);
    EXPECT_EQ(readFile(devicePath), fileBefore);

    // The configuration taken, after the device changed to three sensors: two no longer agree with them.
    ASSERT_TRUE(mock->checkJsonSystemConfiguration(twoSensors).ok);
    const std::uint32_t three[] = {3};
    ASSERT_TRUE(mock->setVariable(16, 16, three));
    ASSERT_TRUE(mock->setNodeId(3, Corvane::parseShortSerialNumber("XM003"), false));
    ASSERT_EQ(current(*mock)["sensors"].size(), 3u);
    written = twoSensors;
    memoryBefore = current(*mock);
    fileBefore = readFile(devicePath);
    EXPECT_EQ(mock->setJsonSystemConfiguration(&written, "", &hash, false, false).errorCode, "parse-params-error");
    EXPECT_TRUE(current(*mock) == memoryBefore);
    EXPECT_EQ(readFile(devicePath), fileBefore);

    // On the device as the check saw it, the configuration taken is written.
    ASSERT_TRUE(mock->checkJsonSystemConfiguration(threeSensors).ok);
    written = threeSensors;
    EXPECT_TRUE(mock->setJsonSystemConfiguration(&written, "", &hash, false, false).ok);
    EXPECT_EQ(stored()["num_sensors"], 3);
}

// A save that fails leaves the device in memory as its file still has it, so the two never differ.
TEST_F(MockComManagerTest, ConfigurationThatCannotBeSavedChangesNothing)
{
    // The fifth character of "XM00~" raised by 2 is no longer UTF-8: the file could not hold the serial number.
    editDeviceFile([](json &contents) { contents["sensors"][0]["serial_number"] = "XM00~"; });
    auto mock = connected();
    const json memoryBefore = current(*mock);
    const std::string fileBefore = readFile(devicePath);
    std::string hash;
    const json addsSensor = {{"num_sensors", 3}, {"sensors", {{{"id", 1}}, {{"id", 2}}, {{"id", 3}}}}};
    Corvane::ConfigurationParams received;
    ASSERT_TRUE(received.parse(&addsSensor));
    Corvane::Testing::LogCapture log;
    const Corvane::ErrCodeRetVal_t notUtf8 = mock->setJsonSystemConfiguration(&received, "", &hash, false, false);
    EXPECT_EQ(notUtf8.errorCode, "set-configuration-error");
    EXPECT_TRUE(logged(log, "Cannot write the mock device file " + devicePath));
    EXPECT_TRUE(current(*mock) == memoryBefore);
    EXPECT_EQ(readFile(devicePath), fileBefore);

    const json changesArea = {{"area_size_x", 4321}};
    ASSERT_TRUE(received.parse(&changesArea));
    {
        Corvane::Testing::ScopedFileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(mock->setJsonSystemConfiguration(&received, "", &hash, false, false).errorCode,
                  "set-configuration-error");
    }
    EXPECT_TRUE(current(*mock) == memoryBefore);
    EXPECT_EQ(readFile(devicePath), fileBefore);

    ASSERT_TRUE(mock->setJsonSystemConfiguration(&received, "", &hash, false, false).ok);
    EXPECT_EQ(current(*mock)["area_size_x"], 4321);
    EXPECT_TRUE(current(*mock) == stored());
}

// A configuration that never reached the file was not committed: no hash goes back for it, nor stays from an
// earlier one.
TEST_F(MockComManagerTest, WriteThatFailedReturnsNoHash)
{
    auto mock = connected();
    Corvane::ConfigurationParams received;
    const json changesArea = {{"area_size_x", 4321}};
    ASSERT_TRUE(received.parse(&changesArea));
    {
        Corvane::Testing::ScopedFileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        std::string hash = "from an earlier commit";
        EXPECT_FALSE(mock->commit("pc", 0, &hash));
        EXPECT_EQ(hash, "");
        hash = "from an earlier commit";
        EXPECT_EQ(mock->setJsonSystemConfiguration(&received, "", &hash, false, false).errorCode,
                  "set-configuration-error");
        EXPECT_EQ(hash, "");
    }
    std::string hash;
    ASSERT_TRUE(mock->setJsonSystemConfiguration(&received, "", &hash, false, false).ok);
    EXPECT_EQ(hash.size(), 24u);
}

} // namespace
