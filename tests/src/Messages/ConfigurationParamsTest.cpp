// The configuration bag itself: what its JSON holds, its special getters and setters, and the mock device's
// merge of a received configuration into the stored one.
#include "ConfigurationParams.h"

#include "ConfigurationReplyText.h"
#include "LogCapture.h"
#include "OutputMessage.h"

#include <Poco/Message.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Corvane {
namespace {

using json = nlohmann::json;

// Turns a JSON object into a bag, while jsonOf takes a bag back to a tree and textOf to reply
// text, so a test can state input and outcome as JSON. The merge tests build two bags this way and
// hand the received one to update, which changes the stored bag in place. The bag checks its keys
// when it reads or writes them rather than here, so content with wrong types further down still
// gives a bag, and the error comes from the later write.
ConfigurationParams bagOf(const json &content)
{
    ConfigurationParams bag;
    // A failed expectation is recorded but does not stop the helper, so the caller still gets a
    // bag. An exception from parse passes through to the test.
    EXPECT_TRUE(bag.parse(&content));
    return bag;
}

json jsonOf(const ConfigurationParams &bag)
{
    // toJson adds keys to an object it is given, so the tree starts as an empty object rather than
    // null.
    json out = json::object();
    EXPECT_TRUE(bag.toJson(out));
    return out;
}

// The bag as a reply writes it.
std::string textOf(const ConfigurationParams &bag)
{
    return Testing::configurationReplyParams(bag);
}

// What toJson and the compact writer give, or the error either raises first.
std::string treeTextOrError(const ConfigurationParams &bag)
{
    // Two different steps can throw: toJson on a value of the wrong type, and the writer on text
    // that is not valid UTF-8. Catching the common base class turns both into comparable strings.
    try {
        json out = json::object();
        bag.toJson(out);
        return OutputMessage::writeCompact(out);
    } catch (const json::exception &e) {
        return e.what();
    }
}

// Counterpart of treeTextOrError for the reply's writer. Comparing the two strings checks the text
// where both succeed and the error message where both fail.
std::string textOrError(const ConfigurationParams &bag)
{
    try {
        return textOf(bag);
    } catch (const json::exception &e) {
        return e.what();
    }
}

TEST(ConfigurationParamsTest, NewBagWritesOnlyTheSecureUpdateFlag)
{
    ConfigurationParams bag;
    EXPECT_EQ(jsonOf(bag).dump(), R"({"supports_secure_fw_update":false})");
    // The session flag is not a key of the parsed content, yet it is what toJson writes as
    // supports_secure_fw_update. That is why this key shows up even for an empty bag, and why key
    // counts in other tests include it.
    bag.setSessionFlag(true);
    EXPECT_EQ(jsonOf(bag).dump(), R"({"supports_secure_fw_update":true})");
}

TEST(ConfigurationParamsTest, WrittenFormOfSingleKeys)
{
    struct Case {
        json stored;
        json written; // null: the key stays out
        const char *key;
    };
    // Numbers are cut to the width of their key: 70000 - 65536 = 4464 for the 16-bit area size,
    // 300 - 256 = 44 for the 8-bit country, and 4294967295 reads as -1 in the signed 32-bit input
    // logic. The flags given as 2 come out false, so only 1 or true sets them.
    // ext_backup_users_data is written true only when ext_backup is true as well.
    const Case cases[] = {
        {{{"param_vers", 0}}, nullptr, "param_vers"},
        {{{"param_vers", 31}}, 31u, "param_vers"},
        {{{"password_set", 2}}, false, "password_set"},
        {{{"password_set", 1}}, true, "password_set"},
        {{{"acc_enable", 2}}, false, "acc_enable"},
        {{{"ext_backup_users_data", true}, {"ext_backup", false}}, false, "ext_backup_users_data"},
        {{{"ext_backup_users_data", true}}, false, "ext_backup_users_data"},
        {{{"ext_backup_users_data", true}, {"ext_backup", true}}, true, "ext_backup_users_data"},
        {{{"ext_backup_users_data", false}, {"ext_backup", true}}, false, "ext_backup_users_data"},
        {{{"ext_backup", false}, {"ext_backup_users_data", true}}, false, "ext_backup"},
        {{{"digital_input_logic", 4294967295u}}, -1, "digital_input_logic"},
        {{{"sensors", json::object()}}, nullptr, "sensors"},
        {{{"sensors", json::array()}}, json::array(), "sensors"},
        {{{"dynamic_configs", json::array()}}, json::array(), "dynamic_configs"},
        {{{"net", "192.168.0.1"}}, nullptr, "net"},
        {{{"net", {{"port", 80}, {"note", 1}}}}, {{"port", 80}}, "net"},
        {{{"exit_fsw", true}}, nullptr, "exit_fsw"},
        {{{"leave_config_session_active", true}}, nullptr, "leave_config_session_active"},
        {{{"model", ""}}, nullptr, "model"},
        {{{"area_size_x", 70000}}, 4464u, "area_size_x"},
        {{{"country_override", 300}}, 44u, "country_override"},
        {{{"time_muting_input_diff_3", 7}}, 7u, "time_muting_input_diff_3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.dump());
        const json out = jsonOf(bagOf(c.stored));
        if (c.written.is_null()) {
            EXPECT_FALSE(out.contains(c.key));
        } else {
            // Has to stop the test here: the lookup below is on a const json, where operator[]
            // with an absent key is undefined.
            ASSERT_TRUE(out.contains(c.key));
            EXPECT_EQ(out[c.key], c.written);
            // Comparing values alone is not enough, since json treats 31 and 31u as equal. The
            // type check pins signed against unsigned, as in the rows written with a u suffix.
            EXPECT_EQ(out[c.key].type(), c.written.type());
        }
    }
}

TEST(ConfigurationParamsTest, ReadOnlyKeysAreReadableButNeverWritten)
{
    const ConfigurationParams bag = bagOf({{"exit_fsw", true}, {"leave_config_session_active", false}});
    // Each variable starts at the opposite of the expected value, so a getter that returned true
    // without storing anything would be noticed.
    bool exit = false;
    bool leave = true;
    EXPECT_TRUE(bag.getExitFsw(exit));
    EXPECT_TRUE(exit);
    EXPECT_TRUE(bag.getLeaveConfigSessionActive(leave));
    EXPECT_FALSE(leave);
    NetworkParams network;
    // A net value that is not an object counts as no network parameters: the getter returns false
    // instead of throwing.
    EXPECT_FALSE(bagOf({{"net", "x"}}).getNetworkParams(network));
    bool set = true;
    EXPECT_TRUE(bagOf({{"password_set", 2}}).getPasswordSet(set));
    EXPECT_FALSE(set);
}

TEST(ConfigurationParamsTest, ParseKeepsTheBagWhenGivenANonObject)
{
    ConfigurationParams bag = bagOf({{"model", "X"}});
    bag.setSessionFlag(true);
    const json array = json::array({1});
    try {
        // The type error has to come before the old content is given up, because the model is
        // expected to be intact afterwards.
        bag.parse(&array);
        FAIL() << "no type error";
    } catch (const json::type_error &error) {
        EXPECT_EQ(error.id, 302);
        EXPECT_NE(std::string(error.what()).find("type must be object, but is array"), std::string::npos);
    }
    EXPECT_EQ(bag.getModel(), "X");
    EXPECT_FALSE(bag.parse(nullptr));
    // The flags and the status record are not part of what a parse replaces.
    const json other = {{"boot_state", true}};
    // A parse replaces the content as a whole and does not merge: other has no model, so the
    // earlier one is gone, while the session flag outlives the parse.
    bag.parse(&other);
    EXPECT_EQ(bag.getModel(), "");
    EXPECT_TRUE(bag.getSessionFlag());
}

TEST(ConfigurationParamsTest, CopyCarriesTheFlags)
{
    ConfigurationParams bag = bagOf({{"model", "X"}});
    bag.setSessionFlag(true);
    // The second argument sets the hardware variant flag, which is kept beside the version text. A
    // copy has to carry both flags as well as the keys.
    bag.setHardwareVers("2.1", true);
    const ConfigurationParams copy = bag;
    EXPECT_TRUE(copy.getSessionFlag());
    EXPECT_TRUE(copy.getHardwareVariantFlag());
    EXPECT_EQ(copy.getModel(), "X");
    EXPECT_EQ(copy.getHardwareVers(), "2.1");
}

TEST(ConfigurationParamsTest, SodSensitivityBetweenDecibelsAndLinear)
{
    struct Case {
        std::int32_t decibels;
        bool ok;
        std::int32_t linear;
    };
    // The linear value is 1000 * 10^(dB / 10), cut to a whole number: 3 dB gives 1995.26, so 1995,
    // and -100 dB gives 0.0000001, so 0. At 63 dB the expected number is a multiple of 128, the
    // spacing of single-precision floats of that size, and not the exact 1995262315. 67 dB would
    // be about 5.0e9, beyond a signed 32-bit integer, so the getter returns false.
    const Case reads[] = {{0, true, 1000},        {3, true, 1995}, {-10, true, 100}, {-100, true, 0},
                          {63, true, 1995263232}, {67, false, 0},  {100, false, 0}};
    for (const Case &c : reads) {
        SCOPED_TRACE(c.decibels);
        const ConfigurationParams bag = bagOf({{"sod_sensitivity_db", c.decibels}});
        std::int32_t linear = 0;
        EXPECT_EQ(bag.getSodSensitivityDb(linear), c.ok);
        EXPECT_EQ(linear, c.linear);
    }
    // With no stored key the getter returns false and leaves the caller's variable alone, so a
    // default set beforehand survives.
    std::int32_t untouched = 7;
    EXPECT_FALSE(ConfigurationParams().getSodSensitivityDb(untouched));
    EXPECT_EQ(untouched, 7);

    // Writing rounds to the nearest decibel instead of cutting: 5000 is 6.99 dB and becomes 7.
    // Zero has no logarithm and is stored as -100, which reads back as 0. Other values can shift
    // on a round trip: 2000 is stored as 3 and reads as 1995.
    const std::pair<std::uint32_t, std::int32_t> writes[] = {{2000, 3}, {5000, 7}, {1000, 0}, {100, -10}, {0, -100}};
    for (const auto &[linear, decibels] : writes) {
        ConfigurationParams bag;
        bag.setSodSensitivityDb(linear);
        EXPECT_EQ(jsonOf(bag)["sod_sensitivity_db"], decibels) << linear;
    }
}

TEST(ConfigurationParamsTest, MutingKeysByKindAndIndex)
{
    ConfigurationParams bag;
    // The arguments are value, kind and index. Kind 1 is low, 2 is high and 3 is diff, and the
    // index becomes the number at the end of the key. Kind 4 and index 0 name no key, so those two
    // calls store nothing.
    bag.setTimeMutingInput(11, 1, 1);
    bag.setTimeMutingInput(22, 2, 3);
    bag.setTimeMutingInput(33, 3, 2);
    bag.setTimeMutingInput(44, 4, 1);
    bag.setTimeMutingInput(55, 1, 0);
    const json out = jsonOf(bag);
    EXPECT_EQ(out["time_muting_input_low_1"], 11);
    EXPECT_EQ(out["time_muting_input_high_3"], 22);
    EXPECT_EQ(out["time_muting_input_diff_2"], 33);
    // Three muting keys plus the supports_secure_fw_update flag, which is written for every bag.
    EXPECT_EQ(out.size(), 4u);
    std::uint32_t value = 9;
    // Unlike the sensitivity getter, this one sets the output to 0 when it fails, both for an
    // unknown kind and for a key that was not stored, such as low_2 below. The starting value 9
    // makes the reset visible.
    EXPECT_FALSE(bag.getTimeMutingInput(value, 4, 1));
    EXPECT_EQ(value, 0u);
    value = 9;
    EXPECT_FALSE(bag.getTimeMutingInput(value, 1, 2));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(bag.getTimeMutingInput(value, 2, 3));
    EXPECT_EQ(value, 22u);
}

// ---------------------------------------------------------------------------------------------------------
// Merge of the mock device

json storedConfiguration()
{
    // Each sensor has its own serial number and x, so a merge result shows which stored sensor it
    // came from. Only sensor 1 has a firmware version.
    return {{"model", "CU-1"},
            {"param_vers", 33},
            {"user_programming_tool", "xun2"},
            {"config_hash", "abc"},
            {"net", {{"port", 80}}},
            {"modbus", {{"port", 502}}},
            {"fieldbus", {{"endianness", 1}}},
            {"cip_fieldbus", {{"endianness", 0}}},
            {"nicknames", {{"controller", "old"}, {"sensors", {"a", "b"}}}},
            {"sensors",
             {{{"id", 1}, {"serial_number", "AB123"}, {"firmware_vers", "1.0"}, {"x", 10}},
              {{"id", 2}, {"serial_number", "AB124"}, {"x", 20}},
              {{"id", 3}, {"serial_number", "AB125"}, {"x", 30}}}},
            {"dynamic_configs", {{{"id", 1}, {"checksum", 5}, {"sensor_configs", json::array()}}}}};
}

TEST(ConfigurationParamsMergeTest, ScalarKeysAndUntouchedParts)
{
    ConfigurationParams stored = bagOf(storedConfiguration());
    stored.setHardwareVers("1.0", true);
    // The received keys cover different merge rules. A param_vers of 0 counts as not given, so 33
    // stays; config_hash and net are present but not taken over; password_set 2 is normalised to
    // false.
    const ConfigurationParams received = bagOf({{"param_vers", 0},
                                                {"sod_sensitivity_db", 3},
                                                {"hardware_vers", "2.0"},
                                                {"config_hash", "new"},
                                                {"net", {{"port", 8080}}},
                                                {"password_set", 2},
                                                {"acc_enable", 1},
                                                {"nicknames", {{"controller", "new"}}}});
    EXPECT_TRUE(stored.update(received));
    const json out = jsonOf(stored);
    EXPECT_EQ(out["model"], "CU-1");
    EXPECT_EQ(out["param_vers"], 33);
    // Being absent from the received bag has a different effect on this key than on model: the
    // stored tool is removed, while the stored model stays.
    EXPECT_FALSE(out.contains("user_programming_tool"));
    EXPECT_EQ(out["sod_sensitivity_db"], 3);
    EXPECT_EQ(out["hardware_vers"], "2.0");
    // The new version text replaces the old one, but the variant flag stays as set on the stored
    // bag.
    EXPECT_TRUE(stored.getHardwareVariantFlag());
    EXPECT_EQ(out["password_set"], false);
    EXPECT_EQ(out["acc_enable"], true);
    EXPECT_EQ(out["config_hash"], "abc");
    EXPECT_EQ(out["net"], (json{{"port", 80}}));
    EXPECT_EQ(out["modbus"], (json{{"port", 502}}));
    EXPECT_EQ(out["fieldbus"], (json{{"endianness", 1}}));
    EXPECT_EQ(out["cip_fieldbus"]["endianness"], 0);
    // Nicknames are replaced as a whole, not key by key: the received object names no sensors, so
    // the stored names a and b are lost and an empty array is written.
    EXPECT_EQ(out["nicknames"], (json{{"controller", "new"}, {"sensors", json::array()}}));
    // Neither received bag had arrays, so both stay.
    EXPECT_EQ(out["sensors"].size(), 3u);
    EXPECT_EQ(out["dynamic_configs"].size(), 1u);
}

TEST(ConfigurationParamsMergeTest, SensorsFollowTheReceivedList)
{
    struct Case {
        const char *name;
        json received;
        std::vector<std::string> serials;
        std::vector<int> xs;
    };
    // The merged list has the length and order of the received one. A known id keeps its stored
    // serial number and takes the received x. An unknown id starts from the first stored sensor,
    // which is why sensor 5 has x 10, and without a serial number of its own sensor 4 gets AB126,
    // three above AB123. An entry without id yields the first stored sensor's values, and its x of
    // 7 is not used.
    const Case cases[] = {
        {"one sensor of three", {{{"id", 2}, {"x", 200}}}, {"AB124"}, {200}},
        {"unknown sensor without serial", {{{"id", 4}, {"x", 400}}}, {"AB126"}, {400}},
        {"unknown sensor with serial", {{{"id", 5}, {"serial_number", "ZZ999"}}}, {"ZZ999"}, {10}},
        {"sensor without id", {{{"x", 7}}}, {"AB123"}, {10}},
        {"reordered", {{{"id", 3}}, {{"id", 1}}}, {"AB125", "AB123"}, {30, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationParams stored = bagOf(storedConfiguration());
        stored.update(bagOf({{"sensors", c.received}}));
        const json sensors = jsonOf(stored)["sensors"];
        // Stops before the loop if the lengths differ, since indexing a const json array past its
        // end is undefined.
        ASSERT_EQ(sensors.size(), c.serials.size());
        // serials and xs run in parallel and only the length of serials bounds the loop, so every
        // case needs as many xs.
        for (std::size_t i = 0; i < c.serials.size(); ++i) {
            EXPECT_EQ(sensors[i]["serial_number"], c.serials[i]);
            EXPECT_EQ(sensors[i]["x"], c.xs[i]);
        }
    }
}

TEST(ConfigurationParamsMergeTest, NewSensorTakesVersionsByModelType)
{
    // Model type 4 in bits 18 to 25 of the hardware id.
    ConfigurationParams stored = bagOf(storedConfiguration());
    // Id 3 is already stored, so the entry is paired by id and keeps its serial number even though
    // it now brings a hardware id.
    stored.update(bagOf({{"sensors", {{{"id", 3}, {"hwid", 4u << 18}}}}}));
    json sensors = jsonOf(stored)["sensors"];
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0]["id"], 3);
    EXPECT_EQ(sensors[0]["serial_number"], "AB125");

    ConfigurationParams fresh = bagOf({{"sensors", {{{"id", 1}, {"serial_number", "AB1"}}}}});
    // Id 4 is unknown here, so a new sensor is made. Its hardware id is 4 << 18 = 1048576, and
    // model type 4 selects firmware 5.0 and hardware 2.1.
    fresh.update(bagOf({{"sensors", {{{"id", 4}, {"hwid", 4u << 18}}}}}));
    sensors = jsonOf(fresh)["sensors"];
    ASSERT_EQ(sensors.size(), 1u);
    // A serial number shorter than five characters is kept as it is.
    EXPECT_EQ(sensors[0]["serial_number"], "AB1");
    EXPECT_EQ(sensors[0]["firmware_vers"], "5.0");
    EXPECT_EQ(sensors[0]["hardware_vers"], "2.1");

    ConfigurationParams empty = bagOf({{"sensors", json::array()}});
    // With an empty stored array there is no first sensor to start from, so the received entry
    // supplies the values.
    empty.update(bagOf({{"sensors", {{{"id", 2}, {"x", 5}}}}}));
    sensors = jsonOf(empty)["sensors"];
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0]["id"], 2);
    EXPECT_EQ(sensors[0]["x"], 5);
}

TEST(ConfigurationParamsMergeTest, DynamicConfigurationsPairByIdOrAreTakenWhole)
{
    ConfigurationParams stored = bagOf(storedConfiguration());
    // The unknown id 2 comes first on purpose: the result follows the received order, and nothing
    // is left of a stored configuration unless its id is received.
    stored.update(bagOf({{"dynamic_configs",
                          {{{"id", 2}, {"checksum", 9}, {"sensor_configs", json::array()}},
                           {{"id", 1}, {"sensor_configs", json::array()}}}}}));
    const json configs = jsonOf(stored)["dynamic_configs"];
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[0], (json{{"id", 2}, {"checksum", 9}, {"sensor_configs", json::array()}}));
    // Paired with the stored configuration 1, which keeps its checksum.
    EXPECT_EQ(configs[1], (json{{"id", 1}, {"checksum", 5}, {"sensor_configs", json::array()}}));
}

// The dynamic configurations are walked once, in place, at every log level: with trace output the walk traces
// what the bags' own child-array readers trace, line for line, and its JSON is the same as without.
TEST(ConfigurationParamsTest, DynamicConfigurationWalkTracesAsTheReaders)
{
    const json fields = json::array({{{"id", 1}, {"distance", 100}}, {{"id", 2}, {"distance", 0}}});
    // The three configurations cover a filled, an empty and an absent sensor_configs array, and
    // the second sensor part has no fields, so the trace lines for missing arrays are compared
    // too.
    const json content = {
        {"dynamic_configs",
         json::array({{{"id", 1},
                       {"checksum", 7},
                       {"sensor_configs", json::array({{{"sensor_id", 1}, {"fields", fields}}, {{"sensor_id", 2}}})}},
                      {{"id", 2}, {"sensor_configs", json::array()}},
                      {{"id", 3}}})}};
    // Built before any capture starts, so lines traced by parsing the content end up in neither
    // list.
    const ConfigurationParams bag = bagOf(content);

    std::vector<std::string> readers;
    json expected = json::array();
    {
        Testing::LogCapture capture(Poco::Message::PRIO_TRACE);
        std::vector<DynamicConfigParam> configs;
        ASSERT_TRUE(bag.getDynamicConfigs(configs));
        for (const DynamicConfigParam &config : configs) {
            json out = json::object();
            config.toJson(out);
            expected.push_back(out);
        }
        // Taken inside the block, because the capture ends with it.
        readers = capture.texts();
    }
    std::vector<std::string> walk;
    json traced = json::object();
    {
        Testing::LogCapture capture(Poco::Message::PRIO_TRACE);
        ASSERT_TRUE(bag.toJson(traced));
        for (const std::string &text : capture.texts()) {
            // The sensors array is not part of the tree.
            if (text.find("sensor obj") == std::string::npos && text != "Scanning sensors array") {
                walk.push_back(text);
            }
        }
    }
    EXPECT_EQ(walk, readers);
    EXPECT_EQ(traced["dynamic_configs"], expected);
    // Two empty lists would also be equal. This makes sure that trace output was really captured.
    EXPECT_GT(readers.size(), 20u);
    {
        // The reply's text walks the same way.
        Testing::LogCapture treeCapture(Poco::Message::PRIO_TRACE);
        json tree = json::object();
        ASSERT_TRUE(bag.toJson(tree));
        const std::vector<std::string> treeLines = treeCapture.texts();
        Testing::LogCapture textCapture(Poco::Message::PRIO_TRACE);
        EXPECT_EQ(textOf(bag), OutputMessage::writeCompact(traced));
        EXPECT_EQ(textCapture.texts(), treeLines);
    }
    json quiet = json::object();
    {
        Testing::LogCapture capture(Poco::Message::PRIO_ERROR);
        ASSERT_TRUE(bag.toJson(quiet));
    }
    EXPECT_EQ(quiet, traced);

    // An element that is not an object fails the walk as it fails the bags' parse, at every level.
    for (const int level : {Poco::Message::PRIO_ERROR, Poco::Message::PRIO_TRACE}) {
        Testing::LogCapture capture(level);
        json broken = content;
        // Puts a number where the innermost array expects a field object, the deepest place the
        // walk reaches.
        broken["dynamic_configs"][0]["sensor_configs"][0]["fields"][1] = 5;
        json out = json::object();
        EXPECT_THROW(bagOf(broken).toJson(out), json::type_error) << level;
        // bagOf runs outside the try blocks of both helpers, so this line also relies on parse
        // accepting the broken content. The error belongs to the writing step.
        EXPECT_EQ(textOrError(bagOf(broken)), treeTextOrError(bagOf(broken))) << level;
    }
}

// The reply's text of a configuration is the compact text of its tree, byte for byte, and fails with the same
// error, whatever shape a received configuration has at each level of its dynamic configurations.
TEST(ConfigurationParamsTest, TextFormIsTheTreeAsText)
{
    // clang-format off
    const json field = {{"id", 2},          {"distance", 1200},  {"rcs_gain", 0.35}, {"fov_left", 45},
                        {"fov_right", 40},  {"working_mode", 1}, {"restart_timeout", 500},
                        {"corridor_left", -300}, {"corridor_right", 70000}, {"static_objects_detection", true}};
    // json objects keep their keys sorted, so access_sensitivity, cfg_pc_name and
    // digital_input_logic are written before dynamic_configs and ext_backup, net and sensors after
    // it. The array therefore has neighbours on both sides, and a misplaced comma would show. The
    // name holds two-byte characters and quotes that need escaping.
    const auto configsOf = [](const json &configs) {
        return json{{"access_sensitivity", "low"}, {"digital_input_logic", 3}, {"dynamic_configs", configs},
                    {"ext_backup", true}, {"sensors", json::array({{{"id", 1}, {"x", 100}}})},
                    {"net", {{"port", 502}}}, {"cfg_pc_name", "Bureau \xC3\xA9t\xC3\xA9 \"A\""}};
    };
    // clang-format on
    const json cases[] = {
        json::object(),
        configsOf(json::array()),
        configsOf(json::object()), // not an array: left out
        configsOf(5),
        configsOf(json::array({json::object()})),
        configsOf(json::array({{{"id", 1}, {"checksum", 4294967295u}, {"note", "dropped"}}})),
        configsOf(json::array({{{"id", 300}, {"sensor_configs", "none"}}})),
        configsOf(json::array({{{"id", 1}, {"sensor_configs", json::array()}}})),
        configsOf(json::array({{{"id", 1}, {"sensor_configs", json::array({json::object()})}}})),
        configsOf(
            json::array({{{"id", 1},
                          {"sensor_configs", json::array({{{"sensor_id", 7}, {"fields", json::array()}},
                                                          {{"sensor_id", 2}, {"fields", 1}},
                                                          {{"fields", json::array({field, json::object()})}}})}},
                         {{"checksum", -1}, {"sensor_configs", json::array({{{"fields", json::array({field})}}})}}})),
        // Errors: a wrong type at each level, an element that is not an object, text that is not UTF-8.
        configsOf(json::array({{{"id", "one"}}})),
        configsOf(json::array({{{"sensor_configs", json::array({{{"sensor_id", json::array()}}})}}})),
        configsOf(
            json::array({{{"sensor_configs", json::array({{{"fields", json::array({{{"distance", "far"}}})}}})}}})),
        configsOf(json::array({{{"sensor_configs", json::array({{{"fields", json::array({3})}}})}}})),
        configsOf(json::array({7})),
        json{{"cfg_pc_name", "\xFF"}, {"dynamic_configs", json::array({{{"id", 1}}})}},
        json{{"cfg_pc_name", "\xFF"}, {"dynamic_configs", json::array({{{"id", "one"}}})}},
    };
    for (const json &content : cases) {
        // The default dump throws on invalid UTF-8, and this call is outside any try. The replace
        // handler keeps the cases with \xFF from ending the test here.
        SCOPED_TRACE(content.dump(-1, ' ', false, json::error_handler_t::replace));
        const ConfigurationParams bag = bagOf(content);
        // The last case has two errors, and their order matters. The tree is built completely
        // before any text is written, so the wrong id type is reported and not the invalid name,
        // although cfg_pc_name sorts first. The direct text form has to report the same one.
        EXPECT_EQ(textOrError(bag), treeTextOrError(bag));
    }
    // The bag is left as it was, so it writes the same again.
    const ConfigurationParams bag = bagOf(cases[9]);
    // Index 9 is the case with several configurations, sensor parts and filled fields; inserting a
    // case before it shifts the index. textOf is called without a catch, so picking an error case
    // would fail the test.
    EXPECT_EQ(textOf(bag), textOf(bag));
}

} // namespace
} // namespace Corvane
