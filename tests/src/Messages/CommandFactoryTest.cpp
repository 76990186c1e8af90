/*
 * Covers the path from request text to message object: `parseJsonText` turns text into JSON and
 * reports a status, then `createMessage` uses "cmd" to ask a caller-supplied list for a maker and
 * has it build the message. Failures come in three forms: a status for bad text, a null pointer
 * for an unknown command or a refused request, and an exception for a "cmd" of the wrong type.
 */
#include "CommandFactory.h"

#include "CloseMessage.h"
#include "CommitMessage.h"
#include "GetStatusMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace Corvane;
using nlohmann::json;

// A caller's list of three commands; the console program's list is its operation table (OperationTableTest).
MessageMaker threeCommands(std::string_view name)
{
    if (name == CloseMessage::kCommand) {
        return &makeMessage<CloseMessage>;
    }
    if (name == CommitMessage::kCommand) {
        return &makeMessage<CommitMessage>;
    }
    if (name == GetStatusMessage::kCommand) {
        return &makeMessage<GetStatusMessage>;
    }
    return nullptr;
}

// Fixes the list to the three commands above. The qualified name is needed because this function
// hides the one in Corvane.
std::unique_ptr<InputMessage> createMessage(const json &request)
{
    return Corvane::createMessage(request, &threeCommands);
}

TEST(CommandFactory, ParseJsonTextStatuses)
{
    struct Case {
        const char *text;
        int status;
    };
    const Case cases[] = {
        {"", PARSE_JSON_SYNTAX_ERROR},
        {"   ", PARSE_JSON_SYNTAX_ERROR},
        {"{}", PARSE_JSON_OK},
        {" {\"cmd\":\"close\"} \n", PARSE_JSON_OK},
        {"{}{}", PARSE_JSON_SYNTAX_ERROR},
        {"{\"cmd\":", PARSE_JSON_SYNTAX_ERROR},
        {"{} x", PARSE_JSON_SYNTAX_ERROR},
        {"/* c */ {}", PARSE_JSON_SYNTAX_ERROR},
        {"[1,2]", PARSE_JSON_OK},
        {"\"\xFF\"", PARSE_JSON_SYNTAX_ERROR},
    };
    // Any complete JSON value is accepted, an array included, but comments, trailing text and
    // invalid UTF-8 are syntax errors. The preset value shows that the output is written on
    // success only.
    for (const Case &c : cases) {
        json out = "untouched";
        EXPECT_EQ(parseJsonText(c.text, out), c.status) << c.text;
        if (c.status != PARSE_JSON_OK) {
            EXPECT_EQ(out, "untouched") << c.text;
        }
    }
    json out = "untouched";
    EXPECT_EQ(parseJsonText(nullptr, out), PARSE_JSON_NULL_TEXT);
    EXPECT_EQ(out, "untouched");
    ASSERT_EQ(parseJsonText("{\"a\":1}", out), PARSE_JSON_OK);
    EXPECT_EQ(out, json({{"a", 1}}));
}

// Names must match exactly, in case and without spaces. A request that is no object at all also
// gives null instead of an exception.
TEST(CommandFactory, RequestsThatNameNoCommandGiveNone)
{
    const char *cases[] = {
        "{}",
        "[1,2]",
        "\"status_get\"",
        R"({"cmd":""})",
        R"({"cmd":"CLOSE"})",
        R"({"cmd":"close "})",
        R"({"cmd":"no_such_command"})",
    };
    for (const char *text : cases) {
        EXPECT_EQ(createMessage(json::parse(text)), nullptr) << text;
    }
}

TEST(CommandFactory, NonStringCmdRaisesTypeError)
{
    // `FAIL` ends the test when the call returns normally, so the checks in the handler cannot be
    // skipped unnoticed.
    try {
        createMessage(json::parse(R"({"cmd":5})"));
        FAIL();
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, 302);
        EXPECT_NE(std::string(e.what()).find("type must be string, but is number"), std::string::npos);
    }
}

TEST(CommandFactory, TheListedClassIsMadeAndReportsItsName)
{
    const auto status = createMessage(json{{"cmd", "status_get"}});
    ASSERT_NE(status, nullptr);
    EXPECT_NE(dynamic_cast<GetStatusMessage *>(status.get()), nullptr);
    EXPECT_EQ(status->getCmd(), "status_get");
    // A name the list does not hold gives none, even one that another list has.
    EXPECT_EQ(createMessage(json{{"cmd", "controller_rev_get"}}), nullptr);
}

// The commit reader needs "cfg_pc_name" to be present but accepts an empty text. A refusal looks
// the same to the caller as an unknown command.
TEST(CommandFactory, ReaderRefusalGivesNone)
{
    EXPECT_EQ(createMessage(json::parse(R"({"cmd":"commit","params":{}})")), nullptr);
    EXPECT_NE(createMessage(json::parse(R"({"cmd":"commit","params":{"cfg_pc_name":""}})")), nullptr);
}

// These members stand beside "cmd", not inside "params". The texts are compared by content, as the
// getters return C strings.
TEST(CommandFactory, CommonMembersReachTheMessage)
{
    const auto message = createMessage(
        json::parse(R"({"cmd":"close","user":"u","password":"p","com_progress":true,"enable_debug_mode":true})"));
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->getUser(), "u");
    EXPECT_STREQ(message->getPassword(), "p");
    EXPECT_TRUE(message->getComProgress());
    EXPECT_TRUE(message->getEnableDebugMode());
}

} // namespace
