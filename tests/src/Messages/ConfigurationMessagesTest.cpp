/*
 * Checks the configuration and validation messages in both directions. Requests are built by
 * `createMessage` from JSON and inspected through their getters; replies are filled by setters,
 * written by `toJson` and parsed again for inspection. Much of it concerns what happens to members
 * that are absent, null or empty, and the order of calls on a reply, since `setParams` replaces
 * the whole configuration set so far. The line a reply writes must equal the dump of the
 * equivalent JSON tree.
 */
#include "AlarmInfoMessage.h"
#include "ControllerStatus.h"
#include "GetConfigurationReplyMessage.h"
#include "OperationTable.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "SetConfigurationMessage.h"
#include "ValidationMessage.h"
#include "ValidationReplyMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace Corvane;
using nlohmann::json;

// Parsing and dumping again yields compact text with sorted keys, so equality proves that the
// writer adds no spaces, keeps the key order and writes no key twice.
void expectCanonical(const std::string &text)
{
    EXPECT_EQ(json::parse(text).dump(), text);
}

json written(OutputMessage &reply)
{
    std::string text;
    EXPECT_TRUE(reply.toJson(text));
    expectCanonical(text);
    return json::parse(text);
}

// Gives null both for a missing message and for one of another class, so a single check covers
// both. The pointer is borrowed and valid only while the message lives.
SetConfigurationMessage *asSet(const std::unique_ptr<InputMessage> &message)
{
    return dynamic_cast<SetConfigurationMessage *>(message.get());
}

// Gives 0 when nothing is thrown. Exceptions other than type errors pass through and fail the
// calling test.
int typeErrorOf(const json &request, std::string *what = nullptr)
{
    try {
        createMessage(request);
    } catch (const json::type_error &e) {
        if (what != nullptr) {
            *what = e.what();
        }
        return e.id;
    }
    return 0;
}

// The params pointer can be used even when the request has no "params"; the bag is then just
// empty.
TEST(ConfigurationMessages, SetRequestWithoutParamsHoldsAnEmptyBag)
{
    const auto message = createMessage(json{{"cmd", "controller_cfg_set"}});
    ASSERT_NE(asSet(message), nullptr);
    EXPECT_EQ(asSet(message)->getParams()->getString("model"), "");
    EXPECT_EQ(asSet(message)->getRcsFwUpdatePath(), "");
}

// The same member name appears at two levels with different values, which shows that the top-level
// path and the one inside "params" do not overwrite each other.
TEST(ConfigurationMessages, SetRequestReadsParamsAndTopLevelPath)
{
    const auto message =
        createMessage(json::parse(R"({"cmd":"controller_cfg_set","rcs_fw_update_path":"C:/fw/s.bin",)"
                                  R"("params":{"model":"M-35","rcs_fw_update_path":"inner","num_sensors":2}})"));
    ASSERT_NE(asSet(message), nullptr);
    EXPECT_EQ(asSet(message)->getRcsFwUpdatePath(), "C:/fw/s.bin");
    ConfigurationParams *params = asSet(message)->getParams();
    EXPECT_EQ(params->getString("model"), "M-35");
    EXPECT_EQ(params->getString("rcs_fw_update_path"), "inner"); // just one more member of the bag
    std::uint32_t sensors = 0;
    EXPECT_TRUE(params->getNumSensors(sensors));
    EXPECT_EQ(sensors, 2u);
}

// Null counts as absent for the path but not for "params": there it raises a type error, although
// leaving "params" out is fine.
TEST(ConfigurationMessages, SetRequestPathCases)
{
    const auto nullPath = createMessage(json::parse(R"({"cmd":"controller_cfg_set","rcs_fw_update_path":null})"));
    ASSERT_NE(asSet(nullPath), nullptr);
    EXPECT_EQ(asSet(nullPath)->getRcsFwUpdatePath(), "");

    EXPECT_EQ(typeErrorOf(json::parse(R"({"cmd":"controller_cfg_set","rcs_fw_update_path":5})")), 302);
    std::string what;
    EXPECT_EQ(typeErrorOf(json::parse(R"({"cmd":"controller_cfg_set","params":[1]})"), &what), 302);
    EXPECT_NE(what.find("type must be object, but is array"), std::string::npos) << what;
    EXPECT_EQ(typeErrorOf(json::parse(R"({"cmd":"controller_cfg_set","params":null})")), 302);
}

// These commands do not look at "params" at all, so even a number or a text there must not cause a
// refusal.
TEST(ConfigurationMessages, ParameterlessRequestsAcceptAnyParams)
{
    for (const char *cmd : {"controller_cfg_get", "system_validation", "alarminfo"}) {
        for (const char *params : {"5", "[1,2]", "null", "{}", "{\"x\":1}", "\"t\""}) {
            json request = {{"cmd", cmd}, {"params", json::parse(params)}};
            EXPECT_NE(createMessage(request), nullptr) << cmd << " " << params;
        }
        EXPECT_NE(createMessage(json{{"cmd", cmd}}), nullptr) << cmd;
    }
    // The temporary message lives until the end of the full expression, so the cast pointer is
    // still valid when it is compared.
    EXPECT_NE(dynamic_cast<ValidationMessage *>(createMessage(json{{"cmd", "system_validation"}}).get()), nullptr);
    EXPECT_NE(dynamic_cast<AlarmInfoMessage *>(createMessage(json{{"cmd", "alarminfo"}}).get()), nullptr);
}

TEST(ConfigurationMessages, ReplyTopLevelMembers)
{
    GetConfigurationReplyMessage fresh;
    fresh.setSuccess(true);
    json root = written(fresh);
    EXPECT_FALSE(root.contains("config_hash"));
    EXPECT_FALSE(root.contains("num_new_sensors"));
    EXPECT_EQ(root["success"], true);

    // A count of zero is written, so what decides is whether the setter was called, not whether
    // the value is nonzero.
    GetConfigurationReplyMessage counted;
    counted.setNumNewSensors(0);
    EXPECT_EQ(written(counted)["num_new_sensors"], 0);
    counted.setNumNewSensors(255);
    EXPECT_EQ(written(counted)["num_new_sensors"], 255);

    GetConfigurationReplyMessage hashed;
    hashed.setConfigHash(nullptr); // changes nothing
    EXPECT_FALSE(written(hashed).contains("config_hash"));
    // One call fills two places: the top-level member and the hash inside the configuration.
    hashed.setConfigHash("q83vEjRWeJASNFZ4kBI0Vg==");
    root = written(hashed);
    EXPECT_EQ(root["config_hash"], "q83vEjRWeJASNFZ4kBI0Vg==");
    EXPECT_EQ(root["params"]["config_hash"], "q83vEjRWeJASNFZ4kBI0Vg==");
    hashed.setConfigHash(""); // empties the top level; the configuration keeps an empty hash
    root = written(hashed);
    EXPECT_FALSE(root.contains("config_hash"));
    EXPECT_EQ(root["params"].value("config_hash", std::string("absent")), "absent")
        << "an empty text is not written by the configuration";
}

// The reply line is the compact text of the tree the reply's members make, with every top-level member around
// "params", and a configuration that cannot be written fails the reply with the error of writing the tree.
TEST(ConfigurationMessages, ReplyLineIsTheTreeAsText)
{
    const json fields = json::array(
        {{{"id", 1}, {"distance", 1200}, {"rcs_gain", 0.35}}, {{"id", 2}, {"corridor_left", 30}, {"distance", 0}}});
    // The arrays are spelled out with `json::array` because the library reads a braced list of
    // pairs that start with a text as an object.
    const json configuration = {
        {"model", "M-35"},
        {"num_dynamic_configs", 2},
        {"dynamic_configs",
         json::array(
             {{{"id", 1}, {"checksum", 7}, {"sensor_configs", json::array({{{"sensor_id", 1}, {"fields", fields}}})}},
              {{"id", 2}, {"sensor_configs", json::array()}}})},
        {"sensors", json::array({{{"id", 1}, {"group", 2}}})},
        {"net", {{"port", 502}}}};
    // The expected "params" is what the bag itself writes, not the input, so this test compares
    // the reply's framing and leaves the bag's own conversion rules out of it.
    ConfigurationParams bag;
    bag.parse(&configuration);
    json params = json::object();
    bag.toJson(params);

    GetConfigurationReplyMessage reply;
    reply.setParams(bag);
    json root = {{"params", params}, {"success", false}};
    std::string text;
    ASSERT_TRUE(reply.toJson(text));
    EXPECT_EQ(text, root.dump());

    // The hash is set after `setParams`, so it also lands in the configuration, and the expected
    // tree needs it in both places. Set earlier, it would be lost from "params".
    reply.setSuccess(true);
    reply.setClick(true);
    reply.setErrorCode("SOME_ERROR");
    reply.setConfigHash("HASH");
    reply.setNumNewSensors(3);
    params["config_hash"] = "HASH";
    root = {{"click", true},        {"config_hash", "HASH"}, {"error_code", "SOME_ERROR"},
            {"num_new_sensors", 3}, {"params", params},      {"success", true}};
    ASSERT_TRUE(reply.toJson(text));
    EXPECT_EQ(text, root.dump());
    ASSERT_TRUE(reply.toJson(text)); // the reply can be written again
    EXPECT_EQ(text, root.dump());

    // Text that is not UTF-8 in the configuration and a wrong type in it: the tree's error comes first.
    const auto errorOf = [](OutputMessage &message) {
        std::string out = "kept";
        try {
            message.toJson(out);
        } catch (const json::exception &e) {
            EXPECT_EQ(out, "kept");
            return std::string(e.what());
        }
        return std::string();
    };
    // Produces the reference error by taking the two steps one after the other: building the tree,
    // then turning it into text.
    const auto treeErrorOf = [](const ConfigurationParams &configuration) {
        try {
            json out = json::object();
            configuration.toJson(out);
            (void)OutputMessage::writeCompact(out);
        } catch (const json::exception &e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // The first bag has only the invalid byte, the second also has a text as an id, and the third
    // has a number where a sensor configuration object belongs. The second shows which error wins
    // when both are present.
    for (const json &broken : {json{{"cfg_pc_name", "\xFF"}, {"dynamic_configs", configuration["dynamic_configs"]}},
                               json{{"cfg_pc_name", "\xFF"}, {"dynamic_configs", json::array({{{"id", "one"}}})}},
                               json{{"dynamic_configs", json::array({{{"sensor_configs", json::array({3})}}})}}}) {
        ConfigurationParams brokenBag;
        brokenBag.parse(&broken);
        GetConfigurationReplyMessage brokenReply;
        brokenReply.setParams(brokenBag);
        const std::string expected = treeErrorOf(brokenBag);
        // Without this check, two empty texts would compare as equal and a bag that raised no
        // error would pass.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(errorOf(brokenReply), expected);
    }
}

// `setParams` drops the hash and the PC name set earlier in the configuration but leaves the
// top-level hash alone. Values meant to override the source must therefore be set after it, as
// "NEW-PC" is.
TEST(ConfigurationMessages, SetParamsReplacesWhatWasSetBefore)
{
    ConfigurationParams source;
    json members = {{"model", "M-35"}, {"cfg_pc_name", "OLD-PC"}};
    source.parse(&members);

    GetConfigurationReplyMessage reply;
    reply.setConfigHash("HASH");
    reply.setCfgPcName("EARLY");
    reply.setParams(source);
    json root = written(reply);
    EXPECT_EQ(root["config_hash"], "HASH");               // top level survives
    EXPECT_FALSE(root["params"].contains("config_hash")); // the configuration was replaced
    EXPECT_EQ(root["params"]["cfg_pc_name"], "OLD-PC");
    EXPECT_EQ(root["params"]["model"], "M-35");

    reply.setCfgPcName("NEW-PC");
    EXPECT_EQ(written(reply)["params"]["cfg_pc_name"], "NEW-PC");
}

// When statuses are not set, the reply still has both members: an empty list and a controller
// object equal to what a default `ControllerStatus` writes. A reader need not handle their
// absence.
TEST(ConfigurationMessages, AlarmSnapshotReplyWithoutStatuses)
{
    SensorValidation sensor;
    sensor.setId(3);
    ValidationReplyMessage reply;
    reply.setSuccess(true);
    reply.setValidation({sensor});
    const json root = written(reply);
    ASSERT_TRUE(root.contains("params"));
    EXPECT_EQ(root["params"]["sensors_status"], json::array());
    EXPECT_EQ(root["params"]["sensors_validation"].size(), 1u);
    EXPECT_EQ(root["params"]["sensors_validation"][0]["id"], 3);
    json controller = json::object();
    ControllerStatus().toJson(controller);
    EXPECT_EQ(root["params"]["controller"], controller);
}

TEST(ConfigurationMessages, ValidationReplyKeepsListOrder)
{
    // The ids run downward, 2 then 1 and 6 then 5, so a writer that sorted the lists by id would
    // be caught.
    std::vector<SensorStatus> statuses(2);
    statuses[0].setId(2);
    statuses[1].setId(1);
    std::vector<SensorValidation> validation(2);
    validation[0].setId(6);
    validation[1].setId(5);
    ValidationReplyMessage reply;
    reply.setValidation(validation);
    reply.setSensorsStatus(statuses, ControllerStatus());
    validation.clear(); // the reply holds copies
    statuses.clear();
    const json root = written(reply);
    EXPECT_EQ(root["params"]["sensors_validation"][0]["id"], 6);
    EXPECT_EQ(root["params"]["sensors_validation"][1]["id"], 5);
    EXPECT_EQ(root["params"]["sensors_status"][0]["id"], 2);
    EXPECT_EQ(root["params"]["sensors_status"][1]["id"], 1);
    EXPECT_EQ(root["success"], false);

    // A reply that was given no lists writes an empty array rather than leaving the member out.
    ValidationReplyMessage empty;
    const json emptyRoot = written(empty);
    EXPECT_EQ(emptyRoot["params"]["sensors_validation"], json::array());
}

} // namespace
