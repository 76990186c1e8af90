/*
 * Checks how the log commands are read from JSON requests and how the configuration history is
 * written back as a reply. Requests go through make, which builds the JSON and hands it to
 * createMessage: a null result is a refusal, while a member of the wrong type surfaces as a JSON
 * type error. Replies are filled through setters and compared as whole strings, so member order
 * and spacing count as well.
 */
#include "ConfigurationLogEntry.h"
#include "DownloadLogMessage.h"
#include "DownloadSensorsDebugInfoMessage.h"
#include "GetConfigurationsLogReplyMessage.h"
#include "MessageRequests.h"
#include "VerifyLogMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <list>
#include <string>

namespace {

using namespace Corvane;
using Corvane::Testing::make;
using nlohmann::json;

TEST(LogMessages, Readers)
{
    struct Case {
        const char *cmd;
        const char *params; // null: no "params"
        bool accepted;
        const char *file; // for the accepted file commands
    };
    const Case cases[] = {
        {"log_download", "{}", false, nullptr},
        {"log_download", R"({"file":""})", true, ""},
        {"log_download", R"({"file":"/tmp/r.txt"})", true, "/tmp/r.txt"},
        {"sensors_debug_info_download", R"({"other":1})", false, nullptr},
        {"sensors_debug_info_download", R"({"file":"d.zip"})", true, "d.zip"},
        {"log_verify", "{}", false, nullptr},
        {"log_verify", nullptr, true, ""},
        {"log_verify", R"({"file":"r.txt"})", true, "r.txt"},
        {"log_format", nullptr, true, nullptr},
        {"log_format", "null", true, nullptr},
        {"log_format", "[1]", true, nullptr},
        {"configurations_log_get", "5", true, nullptr},
        {"configurations_log_get", "{}", true, nullptr},
    };
    for (const Case &c : cases) {
        // Null params are printed as "-", because building a std::string from a null pointer is
        // undefined behaviour.
        SCOPED_TRACE(std::string(c.cmd) + " " + (c.params ? c.params : "-"));
        auto message = make(c.cmd, c.params);
        EXPECT_EQ(message != nullptr, c.accepted);
        // Rows with a null file skip the cast, so a command that is merely accepted need not be a
        // DownloadLogMessage.
        if (message != nullptr && c.file != nullptr) {
            auto *withFile = dynamic_cast<DownloadLogMessage *>(message.get());
            ASSERT_NE(withFile, nullptr);
            EXPECT_STREQ(withFile->getFile(), c.file);
        }
    }
    // The loop has already cast a log_verify message to DownloadLogMessage, so the same object
    // must answer to both types. The temporary owner lives until the end of the full expression,
    // which keeps the pointer valid during the cast.
    EXPECT_NE(dynamic_cast<VerifyLogMessage *>(make("log_verify", nullptr).get()), nullptr);
    EXPECT_NE(
        dynamic_cast<DownloadSensorsDebugInfoMessage *>(make("sensors_debug_info_download", R"({"file":""})").get()),
        nullptr);
}

TEST(LogMessages, FileOfTheWrongTypeIsATypeError)
{
    for (const char *cmd : {"log_download", "sensors_debug_info_download", "log_verify"}) {
        try {
            make(cmd, R"({"file":7})");
            ADD_FAILURE() << cmd;
        } catch (const json::type_error &e) {
            // 302 is the library's id for reading a value as a type it does not hold.
            EXPECT_EQ(e.id, 302) << cmd;
        }
    }
}

// Fills the hash with a pattern that shows byte order: from 0 the bytes run 00, 11, 22 up to FF.
// From 0xF0 the second byte is 0xF0 + 17 = 257, which the cast cuts to 01.
ConfigurationLogEntry entry(u64 timestamp, const std::string &name, u8 first)
{
    ConfigurationLogEntry e;
    e.timestamp = timestamp;
    e.pcName = name;
    for (std::size_t i = 0; i < e.hash.size(); ++i) {
        e.hash[i] = static_cast<u8>(first + i * 17);
    }
    return e;
}

TEST(LogMessages, ConfigurationsReply)
{
    // A reply without entries still writes "configurations" as an empty array, so a reader finds
    // the key even when there is no history.
    GetConfigurationsLogReplyMessage empty;
    empty.setSuccess(true);
    std::string text;
    ASSERT_TRUE(empty.toJson(text));
    EXPECT_EQ(text, R"({"params":{"configurations":[]},"success":true})");

    GetConfigurationsLogReplyMessage reply;
    reply.setSuccess(true);
    reply.setConfigurations({entry(1700000000, "WORKSHOP", 0), entry(0, "network-params", 0xF0)});
    ASSERT_TRUE(reply.toJson(text));
    EXPECT_EQ(text,
              R"({"params":{"configurations":[)"
              R"({"hash":"ABEiM0RVZneImaq7zN3u/w==","pc-name":"WORKSHOP","timestamp":1700000000},)"
              R"({"hash":"8AESIzRFVmd4iZqrvM3e7w==","pc-name":"network-params","timestamp":0}]},"success":true})");
}

// A name the controller stored with bytes that are not UTF-8 is repaired, so the history stays readable.
TEST(LogMessages, InvalidUtf8NameIsRepaired)
{
    GetConfigurationsLogReplyMessage reply;
    reply.setSuccess(true);
    reply.setConfigurations({entry(1700000000, std::string("PC-") + '\x80' + "-X", 1)});
    std::string text;
    ASSERT_TRUE(reply.toJson(text));
    // Parsing is a check in itself, since the library refuses text that is not valid UTF-8. The
    // lone byte 80 comes back as U+FFFD, the three bytes EF BF BD.
    const json written = json::parse(text);
    EXPECT_EQ(written["params"]["configurations"][0]["pc-name"], "PC-\xEF\xBF\xBD-X");
}

} // namespace
