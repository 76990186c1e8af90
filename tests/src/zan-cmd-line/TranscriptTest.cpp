// Front-end behaviour as transcripts: each file of tests/transcripts is one run of the real program against
// the mock device or the controller-simulator program, with its options, its request lines, the reply lines it
// must print and its exit code. The format is described in tests/transcripts/README.md.
#include "ChildProcess.h"
#include "LegacyImages.h"
#include "TranscriptFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Corvane::Testing::ExpectedLine;
using Corvane::Testing::Match;

// The program's replies are waited for as they come; only a hung program waits this long. A sanitized build on a
// loaded machine of two cores may take more than ten seconds for its first reply.
constexpr std::chrono::minutes kHangGuard{3};
using Corvane::Testing::readTranscript;
using Corvane::Testing::SimulatorProgram;
using Corvane::Testing::Transcript;
using Corvane::Testing::transcriptNames;
using nlohmann::json;

// JSON values, AtLeast or Shape: objects and other values as `how` says; arrays: as many elements, each matching
// the expected one.
bool matches(const json &actual, const json &expected, Match how)
{
    if (expected.is_array()) {
        if (!actual.is_array() || actual.size() != expected.size()) {
            return false;
        }
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (!matches(actual[i], expected[i], how)) {
                return false;
            }
        }
        return true;
    }
    if (!expected.is_object()) {
        if (how == Match::AtLeast) {
            return actual == expected;
        }
        // Every number is of one kind: 0 and 0.5 stand in the same place of a reply.
        return expected.is_number() ? actual.is_number() : actual.type() == expected.type();
    }
    if (!actual.is_object() || (how == Match::Shape && actual.size() != expected.size())) {
        return false;
    }
    for (const auto &member : expected.items()) {
        const auto found = actual.find(member.key());
        if (found == actual.end() || !matches(*found, member.value(), how)) {
            return false;
        }
    }
    return true;
}

bool holds(const json &actual, const json &expected)
{
    return matches(actual, expected, Match::AtLeast);
}

bool sameShape(const json &actual, const json &expected)
{
    return matches(actual, expected, Match::Shape);
}

std::string shortened(const std::string &text)
{
    return text.size() > 400 ? text.substr(0, 400) + "..." : text;
}

std::string testName(const testing::TestParamInfo<std::string> &info)
{
    std::string name = info.param;
    for (char &c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            c = '_';
        }
    }
    return name;
}

// "{controller}" in an option becomes the simulator's address.
std::vector<std::string> withAddress(std::vector<std::string> options, const std::string &address)
{
    static const std::string placeholder = "{controller}";
    for (std::string &option : options) {
        for (std::size_t at = option.find(placeholder); at != std::string::npos; at = option.find(placeholder)) {
            option.replace(at, placeholder.size(), address);
        }
    }
    return options;
}

// "+ name legacy-image length version": a legacy firmware image; "+ name bytes length": varied bytes.
bool makeFile(const fs::path &folder, const std::vector<std::string> &words)
{
    if (words.size() < 3) {
        return false;
    }
    const std::uint32_t length = static_cast<std::uint32_t>(std::stoul(words[2]));
    std::vector<std::uint8_t> bytes;
    if (words[1] == "legacy-image" && words.size() == 4) {
        bytes = Corvane::Testing::makeLegacyImage(length, static_cast<std::uint32_t>(std::stoul(words[3], nullptr, 0)));
    } else if (words[1] == "bytes" && words.size() == 3) {
        bytes.resize(length);
        for (std::uint32_t i = 0; i < length; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
        }
    } else {
        return false;
    }
    return Corvane::Testing::writeBytes((folder / words[0]).string(), bytes);
}

std::vector<std::string> withPlaceholder(std::vector<std::string> lines, const std::string &placeholder,
                                         const std::string &value)
{
    for (std::string &line : lines) {
        for (std::size_t at = line.find(placeholder); at != std::string::npos; at = line.find(placeholder, at)) {
            line.replace(at, placeholder.size(), value);
            at += value.size();
        }
    }
    return lines;
}

class TranscriptTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("zan-transcript-" + std::to_string(::getpid()) + "-" + GetParam());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_P(TranscriptTest, RunsAsWritten)
{
    const fs::path file = fs::path(ZAN_TRANSCRIPT_DIR) / (GetParam() + ".txt");
    const Transcript transcript = readTranscript(file);
    ASSERT_TRUE(transcript.fault.empty()) << file.string() << ": " << transcript.fault;

    for (const std::vector<std::string> &made : transcript.files) {
        ASSERT_TRUE(makeFile(folder, made)) << file.string() << ": cannot make the file of this line";
    }
    std::unique_ptr<SimulatorProgram> simulator;
    std::vector<std::string> options = transcript.options;
    std::vector<std::pair<std::string, std::string>> environment = transcript.environment;
    if (transcript.simulator) {
        simulator = std::make_unique<SimulatorProgram>(*transcript.simulator, folder);
        ASSERT_FALSE(simulator->port.empty()) << file.string() << ": the controller simulator did not start";
        options = withAddress(options, "127.0.0.1:" + simulator->port);
        if (!simulator->caFile.empty()) {
            environment.emplace_back("ZAN_TEST_CA_FILE", simulator->caFile.string());
        }
    }

    // "{data}" names the folder of files that transcripts hand to the program (tests/transcripts/data).
    const std::string data = (fs::path(ZAN_TRANSCRIPT_DIR) / "data").string();
    options = withPlaceholder(options, "{data}", data);
    Corvane::Testing::ChildProcess process(ZAN_CMD_LINE_BINARY, options,
                                           Corvane::Testing::cmdLineSetup(folder.string(), environment));
    // "{folder}" in a request becomes the run's folder, where the files of "+" lines are.
    const std::vector<std::string> requests =
        withPlaceholder(withPlaceholder(transcript.input, "{data}", data), "{folder}", folder.string());
    for (const std::string &request : requests) {
        process.write(request + "\n");
    }
    process.closeStdin();

    for (const ExpectedLine &expected : transcript.output) {
        const std::string where = file.filename().string() + ":" + std::to_string(expected.lineNumber);
        std::optional<std::string> line = process.readLine(kHangGuard);
        ASSERT_TRUE(line.has_value()) << where << ": no more output, expected " << expected.text;
        if (expected.how == Match::Exact) {
            EXPECT_EQ(*line, expected.text) << where;
            continue;
        }
        const json pattern = json::parse(expected.text, nullptr, false);
        ASSERT_FALSE(pattern.is_discarded()) << where << ": the pattern is not JSON";
        json actual = json::parse(*line, nullptr, false);
        while (expected.later && !(!actual.is_discarded() && matches(actual, pattern, expected.how))) {
            line = process.readLine(kHangGuard);
            ASSERT_TRUE(line.has_value()) << where << ": no line holds " << expected.text;
            actual = json::parse(*line, nullptr, false);
        }
        EXPECT_TRUE(!actual.is_discarded() && matches(actual, pattern, expected.how))
            << where << (expected.how == Match::Shape ? ": expected the shape of " : ": expected at least ")
            << shortened(expected.text) << "\n  printed " << shortened(*line);
    }
    EXPECT_EQ(process.remainingOutput(), "") << file.filename().string() << ": output after the last expected line";
    EXPECT_EQ(process.waitExit(kHangGuard), *transcript.exitCode) << file.filename().string();
}

INSTANTIATE_TEST_SUITE_P(Transcripts, TranscriptTest, testing::ValuesIn(transcriptNames()), testName);

// The matcher behind "<~" lines: objects hold at least the expected members, everything else is equal.
TEST(TranscriptMatchTest, ObjectsHoldTheExpectedMembers)
{
    const json actual = json::parse(R"({"params":{"a":1,"b":[1,2],"c":{"d":"x"}},"success":true})");
    EXPECT_TRUE(holds(actual, json::parse(R"({"success":true})")));
    EXPECT_TRUE(holds(actual, json::parse(R"({"params":{"c":{}}})")));
    EXPECT_TRUE(holds(actual, json::parse(R"({"params":{"b":[1,2],"c":{"d":"x"}}})")));
    EXPECT_FALSE(holds(actual, json::parse(R"({"success":false})")));
    EXPECT_FALSE(holds(actual, json::parse(R"({"error_code":"input-error"})")));
    EXPECT_FALSE(holds(actual, json::parse(R"({"params":{"b":[1]}})")));
    EXPECT_FALSE(holds(actual, json::parse(R"({"params":{"a":"1"}})")));
    EXPECT_FALSE(holds(json::parse("[1]"), json::parse(R"({"a":1})")));
    const json list = json::parse(R"([{"id":1,"x":2},{"id":2}])");
    EXPECT_TRUE(holds(list, json::parse(R"([{"id":1},{}])")));
    EXPECT_FALSE(holds(list, json::parse(R"([{"id":1}])")));
    EXPECT_FALSE(holds(list, json::parse(R"([{"id":2},{"id":1}])")));
}

// The matcher behind "<=" lines: the same members at every depth, arrays as long, values of the same kind.
TEST(TranscriptMatchTest, ShapesHaveTheSameMembersAndKindsOfValue)
{
    const json expected = json::parse(R"({"params":{"a":1,"b":[{"id":1},{"id":2,"s":"x"}],"c":{}},"success":true})");
    struct Case {
        const char *actual;
        bool same;
    };
    const Case cases[] = {
        {R"({"params":{"a":2.5,"b":[{"id":7},{"id":8,"s":""}],"c":{}},"success":false})", true},
        {R"({"params":{"a":1,"b":[{"id":1},{"id":2,"s":"x"}],"c":{}},"success":true,"extra":0})", false},
        {R"({"params":{"a":1,"b":[{"id":1},{"id":2,"s":"x"}],"c":{"d":0}},"success":true})", false},
        {R"({"params":{"b":[{"id":1},{"id":2,"s":"x"}],"c":{}},"success":true})", false},
        {R"({"params":{"a":1,"b":[{"id":1},{"id":2}],"c":{}},"success":true})", false},
        {R"({"params":{"a":1,"b":[{"id":1}],"c":{}},"success":true})", false},
        {R"({"params":{"a":"1","b":[{"id":1},{"id":2,"s":"x"}],"c":{}},"success":true})", false},
        {R"({"params":{"a":1,"b":[{"id":1},{"id":2,"s":"x"}],"c":{}},"success":null})", false},
        {R"([1])", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sameShape(json::parse(c.actual), expected), c.same) << c.actual;
    }
}

} // namespace
