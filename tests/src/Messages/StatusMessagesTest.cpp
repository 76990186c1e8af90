/*
 * Checks the status and revision requests and the replies that answer them. Requests are built as
 * JSON and passed to createMessage, with a type error recorded by its id. Replies are filled,
 * written and parsed back through one helper, so the tests can compare single members as trees.
 * Expected parts often come from the toJson of the status and sensor objects themselves, which
 * makes these tests about where the parts are placed rather than what they contain.
 */
#include "ControllerStatus.h"
#include "GetRevMessage.h"
#include "GetSensorRevMessage.h"
#include "GetSensorRevReplyMessage.h"
#include "GetStatusMessage.h"
#include "GetStatusReplyMessage.h"
#include "OperationTable.h"
#include "SensorInfo.h"
#include "SensorStatus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace Corvane;
using nlohmann::json;

// Gives the reply back as a tree so that callers can pick out members. A failed EXPECT does not
// stop the caller, but text that is not JSON throws from parse.
json written(OutputMessage &reply)
{
    std::string text;
    EXPECT_TRUE(reply.toJson(text));
    EXPECT_EQ(json::parse(text).dump(), text); // compact, members in key order
    return json::parse(text);
}

// status_get ignores its params whatever their type. The two revision requests may leave params
// out, but if given it must be an object, so a number or an array raises error 302.
TEST(StatusMessages, Readers)
{
    struct Case {
        const char *cmd;
        const char *params; // null: no "params"
        int typeError;      // 0: accepted
    };
    // clang-format off
    const Case cases[] = {
        {"status_get", nullptr, 0},      {"status_get", "5", 0},          {"status_get", "null", 0},
        {"controller_rev_get", nullptr, 0}, {"controller_rev_get", "{\"x\":1}", 0},
        {"controller_rev_get", "5", 302}, {"sensor_rev_get", "{}", 0},    {"sensor_rev_get", "5", 302},
        {"sensor_rev_get", "[]", 302},
    };
    // clang-format on
    for (const Case &c : cases) {
        // A null pointer leaves params out, while the text "null" adds a member holding JSON null;
        // these are two different requests.
        json request = {{"cmd", c.cmd}};
        if (c.params != nullptr) {
            request["params"] = json::parse(c.params);
        }
        int error = 0;
        std::unique_ptr<InputMessage> message;
        try {
            message = createMessage(request);
        } catch (const json::type_error &e) {
            error = e.id;
        }
        EXPECT_EQ(error, c.typeError) << c.cmd << " " << (c.params ? c.params : "-");
        if (c.typeError == 0) {
            EXPECT_NE(message, nullptr) << c.cmd;
        }
    }
    // The temporary message lives until the end of the full expression, so the raw pointer is
    // still valid when it is compared.
    EXPECT_NE(dynamic_cast<GetStatusMessage *>(createMessage(json{{"cmd", "status_get"}}).get()), nullptr);
    EXPECT_NE(dynamic_cast<GetRevMessage *>(createMessage(json{{"cmd", "controller_rev_get"}}).get()), nullptr);
    EXPECT_NE(dynamic_cast<GetSensorRevMessage *>(createMessage(json{{"cmd", "sensor_rev_get"}}).get()), nullptr);
}

// Only id and serial number vary. Two calls with the same arguments therefore give the same JSON,
// which the revision test uses to build its expected entry.
SensorInfo sensor(std::uint8_t id, const char *serial)
{
    SensorInfo info;
    info.setId(id);
    info.setFirmwareVers(0x10203);
    info.setHardwareVers(0x20001);
    info.setSerialNumber(serial, 0);
    return info;
}

TEST(StatusMessages, StatusReplyAlwaysHoldsItsThreeMembersInOrder)
{
    // Without setStatus the reply still writes an empty list for both sensor members and an object
    // for the controller, not null.
    GetStatusReplyMessage empty;
    empty.setSuccess(true);
    const json emptyJson = written(empty);
    ASSERT_TRUE(emptyJson.contains("params"));
    EXPECT_TRUE(emptyJson["params"]["controller"].is_object());
    EXPECT_EQ(emptyJson["params"]["sensors"], json::array());
    EXPECT_EQ(emptyJson["params"]["sensors_revision"], json::array());

    ControllerStatus controller;
    std::vector<SensorStatus> statuses(2);
    GetStatusReplyMessage reply;
    reply.setSuccess(true);
    reply.setStatus(controller, statuses, {sensor(1, "AB123"), sensor(2, "AB124")});
    const json full = written(reply);
    // toJson adds its members to the object passed in, so that object starts out empty.
    json controllerJson = json::object();
    controller.toJson(controllerJson);
    EXPECT_EQ(full["params"]["controller"], controllerJson);
    // full is const, and indexing a const JSON array past its end is undefined, so the size check
    // has to stop the test first.
    ASSERT_EQ(full["params"]["sensors"].size(), 2u);
    json statusJson = json::object();
    statuses[0].toJson(statusJson);
    EXPECT_EQ(full["params"]["sensors"][0], statusJson);
    ASSERT_EQ(full["params"]["sensors_revision"].size(), 2u);
    EXPECT_EQ(full["params"]["sensors_revision"][1]["serial_number"], "AB124");
    EXPECT_EQ(full["params"]["sensors_revision"][1]["id"], 2);
}

TEST(StatusMessages, SensorRevisionReply)
{
    GetSensorRevReplyMessage empty;
    empty.setSuccess(true);
    std::string text;
    ASSERT_TRUE(empty.toJson(text));
    EXPECT_EQ(text, R"({"params":{"sensors_revision":[]},"success":true})");

    std::vector<SensorInfo> list = {sensor(1, "AB123"), sensor(3, "0201-12345")};
    GetSensorRevReplyMessage reply;
    // A failed reply still carries its sensor list beside the error code.
    reply.setSuccess(false);
    reply.setErrorCode("x");
    reply.setSensorsRevision(list);
    list.clear(); // the reply holds its own copy
    const json written1 = written(reply);
    ASSERT_EQ(written1["params"]["sensors_revision"].size(), 2u);
    json expected = json::object();
    sensor(3, "0201-12345").toJson(expected);
    EXPECT_EQ(written1["params"]["sensors_revision"][1], expected);
    EXPECT_EQ(written1["error_code"], "x");
}

} // namespace
