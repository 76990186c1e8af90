// Front-end behaviour as transcripts: each file of tests/transcripts is one run of the real program against
// the mock device, with its options, its request lines, the reply lines it must print and its exit code. The
// format is described in tests/transcripts/README.md.
#include "CmdLineProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct ExpectedLine {
    int lineNumber;
    bool subset; // "<~": a JSON object holding at least these members
    std::string text;
};

struct Transcript {
    std::vector<std::string> options;
    std::vector<std::string> input;
    std::vector<ExpectedLine> output;
    std::optional<int> exitCode;
    std::string fault; // what is wrong with the file itself
};

std::vector<std::string> splitWords(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The text after a marker: "<" alone is an empty line, "< text" is text.
std::optional<std::string> after(const std::string &line, const std::string &marker)
{
    if (line == marker) {
        return std::string();
    }
    if (line.rfind(marker + " ", 0) == 0) {
        return line.substr(marker.size() + 1);
    }
    return std::nullopt;
}

Transcript readTranscript(const fs::path &path)
{
    Transcript transcript;
    std::ifstream file(path);
    std::string line;
    int number = 0;
    bool sawOptions = false;
    while (std::getline(file, line)) {
        ++number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (auto options = after(line, "$")) {
            if (sawOptions) {
                transcript.fault = "line " + std::to_string(number) + ": a second options line";
                return transcript;
            }
            transcript.options = splitWords(*options);
            sawOptions = true;
        } else if (auto request = after(line, ">")) {
            transcript.input.push_back(*request);
        } else if (auto pattern = after(line, "<~")) {
            transcript.output.push_back({number, true, *pattern});
        } else if (auto exact = after(line, "<")) {
            transcript.output.push_back({number, false, *exact});
        } else if (line.rfind("exit ", 0) == 0) {
            transcript.exitCode = std::stoi(line.substr(5));
        } else {
            transcript.fault = "line " + std::to_string(number) + ": not a transcript line: " + line;
            return transcript;
        }
    }
    if (!sawOptions || !transcript.exitCode) {
        transcript.fault = "a transcript needs its options line ($) and its exit line";
    }
    return transcript;
}

// Objects: every expected member is present and holds at least what is expected; anything else: equal.
bool holds(const json &actual, const json &expected)
{
    if (!expected.is_object()) {
        return actual == expected;
    }
    if (!actual.is_object()) {
        return false;
    }
    for (const auto &member : expected.items()) {
        const auto found = actual.find(member.key());
        if (found == actual.end() || !holds(*found, member.value())) {
            return false;
        }
    }
    return true;
}

std::string shortened(const std::string &text)
{
    return text.size() > 400 ? text.substr(0, 400) + "..." : text;
}

// The transcripts by name (the file name without ".txt").
std::vector<std::string> transcriptNames()
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(ZAN_TRANSCRIPT_DIR)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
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

    Corvane::Testing::CmdLineProcess process(ZAN_CMD_LINE_BINARY, transcript.options, folder.string());
    for (const std::string &request : transcript.input) {
        process.write(request + "\n");
    }
    process.closeStdin();

    for (const ExpectedLine &expected : transcript.output) {
        const std::string where = file.filename().string() + ":" + std::to_string(expected.lineNumber);
        const std::optional<std::string> line = process.readLine();
        ASSERT_TRUE(line.has_value()) << where << ": no more output, expected " << expected.text;
        if (!expected.subset) {
            EXPECT_EQ(*line, expected.text) << where;
            continue;
        }
        const json pattern = json::parse(expected.text, nullptr, false);
        ASSERT_FALSE(pattern.is_discarded()) << where << ": the pattern is not JSON";
        const json actual = json::parse(*line, nullptr, false);
        EXPECT_TRUE(!actual.is_discarded() && holds(actual, pattern))
            << where << ": expected at least " << expected.text << "\n  printed " << shortened(*line);
    }
    EXPECT_EQ(process.remainingOutput(), "") << file.filename().string() << ": output after the last expected line";
    EXPECT_EQ(process.waitExit(), *transcript.exitCode) << file.filename().string();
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
}

} // namespace
