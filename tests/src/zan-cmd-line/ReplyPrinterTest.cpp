/*
 * Sends the output of the reply printer and of the progress and log callbacks into a string stream
 * and compares it line by line. A reply goes from its fillParams or toText through printReply to
 * LineWriter; if it cannot be formed, a fixed error takes its place, so the reader still gets one
 * line. The output stream and the CSV mode are shared by the whole process, so the fixture sets
 * the stream before each test and puts both back after it.
 */
#include "IComManager.h"
#include "LineWriter.h"
#include "LogCapture.h"
#include "Logging.h"
#include "Log.h"
#include "OutputMessage.h"
#include "ReplyPrinter.h"

#include <Poco/Logger.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace Corvane;
using nlohmann::json;

// main registers these two directly with the manager.
static_assert(std::is_same_v<decltype(&onComProgress), ComProgressCallback>);
// If either signature drifts from its callback type, the build stops here.
static_assert(std::is_same_v<decltype(&onUpdateProgress), UpdateProgressCallback>);

// Splits at newlines and drops them; a last line without a newline counts as well.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

class ReplyPrinterTest : public ::testing::Test {
protected:
    void SetUp() override { LineWriter::setOutput(&out); }
    void TearDown() override
    {
        // The stream belongs to the fixture and dies with it, so LineWriter must let go of it
        // before the next test.
        LineWriter::setOutput(nullptr);
        setCsvMode(false);
    }
    std::ostringstream out;
};

// A reply whose payload and way of failing are set by each test: it can throw while being formed,
// in JSON or in text, or return false after filling in its parameters.
class Reply : public OutputMessage {
public:
    bool fillParams(json &params) override
    {
        if (throwing) {
            throw std::runtime_error("cannot form");
        }
        params = payload;
        return !refusing;
    }
    bool toText(std::string &text) override
    {
        if (throwing) {
            throw std::runtime_error("cannot form");
        }
        return OutputMessage::toText(text);
    }
    json payload;
    bool throwing = false;
    bool refusing = false;
};

TEST_F(ReplyPrinterTest, RepliesInJsonTextAndCsv)
{
    Reply reply;
    reply.setSuccess(true);
    reply.payload = {{"a", 1}};
    printReply(reply, true);
    printReply(reply, false);
    // CSV mode outweighs the JSON argument: the next call passes true like the first, yet no
    // second JSON object appears.
    setCsvMode(true);
    printReply(reply, true);
    EXPECT_EQ(out.str(), "{\"params\":{\"a\":1},\"success\":true}\nOperation succedeed!\n\n\n");
}

TEST_F(ReplyPrinterTest, ReplyThatCannotBeFormedBecomesTheOutputError)
{
    Testing::LogCapture capture;
    Reply throwing;
    throwing.throwing = true;
    printReply(throwing, true);
    printReply(throwing, false);
    Reply invalidText;
    // The byte 0xFF never occurs in UTF-8, so fillParams succeeds and the failure comes later,
    // when the JSON library turns the object into text.
    invalidText.payload = {{"t", "\xFF"}};
    printReply(invalidText, true);
    Reply refusing;
    refusing.refusing = true;
    printReply(refusing, true);
    const auto written = lines(out.str());
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0], R"({"error_code":"json-output-error","success":false})");
    EXPECT_EQ(json::parse(written[0]).dump(), written[0]);
    EXPECT_EQ(written[1], "Format Text Error");
    EXPECT_EQ(written[2], written[0]);
    EXPECT_EQ(written[3], written[0]);
    // The cause goes to the log; the reply carries just the fixed error word.
    EXPECT_TRUE(capture.contains("cannot form")) << ::testing::PrintToString(capture.texts());
}

TEST_F(ReplyPrinterTest, ProgressAndLogLines)
{
    onComProgress("commit-in-progress", 0, 0);
    onUpdateProgress("ctrl", "open-file", 1, 2);
    // An invalid byte does not cost a log line its output, as it does a reply: it is replaced by
    // U+FFFD, the bytes EF BF BD.
    onLogLine(4, "careful \xFF");
    onLogLine(2, "critical");
    const auto written = lines(out.str());
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0],
              R"({"cmd":"com_progress","params":{"phase":"commit-in-progress","total":0,"transferred":0}})");
    EXPECT_EQ(
        written[1],
        R"({"cmd":"firmware_update_progress","params":{"component":"ctrl","phase":"open-file","total":2,"transferred":1}})");
    EXPECT_EQ(written[2], "{\"cmd\":\"debug_message\",\"level\":\"warn\",\"message\":\"careful \xEF\xBF\xBD\"}");
    EXPECT_EQ(written[3], R"({"cmd":"debug_message","level":"info","message":"critical"})");
    for (const std::string &line : written) {
        // Parsing and writing again must give the same text, which holds for compact JSON with
        // sorted keys.
        EXPECT_EQ(json::parse(line).dump(), line);
    }
}

// The console sink runs inside the logging channel: a log line with invalid UTF-8 must come out as one line
// and must not log again (which would re-enter the channel).
TEST_F(ReplyPrinterTest, LogSinkWritesEveryMessageOnce)
{
    LoggingChannels channels;
    setupLogging(channels, true, &onLogLine, "", "", 7);
    ZAN_LOG_NOTICE(std::string("ZAN-CMD-LINE 2.32.3-xun"));
    ZAN_LOG_ERROR(std::string("bad \xC0 byte"));
    ZAN_LOG_TRACE(std::string("dropped by the level"));
    teardownLogging(channels);
    const auto written = lines(out.str());
    // Three messages were logged; the trace one never reaches the sink.
    ASSERT_EQ(written.size(), 2u) << out.str();
    EXPECT_EQ(written[0], R"({"cmd":"debug_message","level":"notice","message":"ZAN-CMD-LINE 2.32.3-xun"})");
    // Parsing also checks the encoding, since the JSON library refuses invalid UTF-8: the byte
    // 0xC0 cannot have come out raw.
    EXPECT_EQ(json::parse(written[1])["level"], "error");
}

} // namespace
