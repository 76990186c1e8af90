#include "CommandFactory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace {

using namespace Corvane;
using nlohmann::json;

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
    try {
        createMessage(json::parse(R"({"cmd":5})"));
        FAIL();
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, 302);
        EXPECT_NE(std::string(e.what()).find("type must be string, but is number"), std::string::npos);
    }
}

// Each name once; each yields its own class (the user requests share their reader by derivation, so a class
// made for two names would hide one of them), which reports the name it was made for.
TEST(CommandFactory, EveryNameYieldsAClassOfItsOwn)
{
    std::set<std::string> names;
    std::set<std::type_index> classes;
    for (const CommandEntry &entry : commandTable()) {
        const std::string name = entry.name;
        EXPECT_TRUE(names.insert(name).second) << name;
        // Without "params" a reader is never called, so this request suits every command.
        const auto message = createMessage(json{{"cmd", name}});
        ASSERT_NE(message, nullptr) << name;
        EXPECT_EQ(message->getCmd(), name);
        EXPECT_TRUE(classes.insert(typeid(*message)).second) << name;
    }
    EXPECT_STREQ(commandTable().front().name, "controller_rev_get");
    EXPECT_STREQ(commandTable()[4].name, "controller_cfg_set");
    EXPECT_STREQ(commandTable().back().name, "r620a_cfg_set");
}

TEST(CommandFactory, ReaderRefusalGivesNone)
{
    EXPECT_EQ(createMessage(json::parse(R"({"cmd":"commit","params":{}})")), nullptr);
    EXPECT_NE(createMessage(json::parse(R"({"cmd":"commit","params":{"cfg_pc_name":""}})")), nullptr);
}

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
