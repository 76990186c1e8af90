// The cells of the command reference (docs/commands.md) are claims that runs keep true. For each command row the
// "params" cell is read (a member's `*` mark, its range, its default and the words of its bracket; the grammar is
// the paragraph under "Requests and replies") and turned into requests, run through the real program in one JSON
// pipe on the mock device in a fresh folder and, for a row that needs a device, on the controller-simulator
// program over HTTP:
// - a request without a required member is answered as the row says (`unknown-command` unless it says another);
// - both ends of a range are taken, and the first value beyond each end is refused with the row's word;
// - a request without a member that has a default answers as one with the default written out.
// Each word of the "error words" cell is one that a transcript shows a request of that command answered with,
// unless the cell says that no run can give it. A failure names the row's line.
#include "CommandReferenceRows.h"
#include "TranscriptFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Corvane::Testing {

// A row is named by its line and command in the test's output.
void PrintTo(const ReferenceRow &row, std::ostream *out)
{
    *out << kReference << ":" << row.line << " " << (row.words.empty() ? "" : row.words[0]);
}

} // namespace Corvane::Testing

namespace {

namespace fs = std::filesystem;
using Corvane::Testing::ChildProcess;
using Corvane::Testing::kHangGuard;
using Corvane::Testing::kReference;
using Corvane::Testing::SimulatorProgram;
using nlohmann::json;

// The password every request carries: the simulator's admin logs in with it, the mock device takes any.
constexpr const char *kPassword = "Admin-1234";
// The word of a failure without one, and the mark of a required member that may be left out after all.
const std::string kBare = "bare";
const std::string kRuns = "runs";

// One member of a row's "params" cell.
struct Member {
    std::string name;
    bool required = false;
    std::string kind; // the words after the mark, up to the bracket
    std::optional<std::pair<long long, long long>> range;
    std::optional<json> defaultValue;
    std::string missing = "unknown-command"; // a required member left out: a word, kBare or kRuns
    std::string below = "input-error";       // the first value below the range
    std::string above = "input-error";       // the first value above it
};

struct ErrorWord {
    std::string word; // or kBare
    bool noRun = false;
};

struct CellRow {
    int line = 0;
    std::string command;
    bool device = false;
    std::vector<Member> members;
    std::vector<ErrorWord> words;
    std::vector<std::string> faults; // what the cells hold that the grammar cannot read
};

std::string where(const CellRow &row)
{
    return std::string(kReference) + ":" + std::to_string(row.line) + ": \"" + row.command + "\"";
}

// The items of a cell: split at ", " outside code spans and brackets.
std::vector<std::string> itemsOf(const std::string &cell, const std::string &separator = ", ")
{
    std::vector<std::string> items;
    std::string item;
    bool inCode = false;
    int depth = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c == '`') {
            inCode = !inCode;
        } else if (!inCode && c == '(') {
            ++depth;
        } else if (!inCode && c == ')' && depth > 0) {
            --depth;
        }
        if (!inCode && depth == 0 && cell.compare(i, separator.size(), separator) == 0) {
            items.push_back(Corvane::Testing::trimmed(item));
            item.clear();
            i += separator.size() - 1;
            continue;
        }
        item += c;
    }
    if (!Corvane::Testing::trimmed(item).empty()) {
        items.push_back(Corvane::Testing::trimmed(item));
    }
    return items;
}

// The text of a code span that `text` is, or opens with; none when it does not open with one.
std::optional<std::string> leadingCode(const std::string &text, std::size_t *end = nullptr)
{
    if (text.empty() || text[0] != '`') {
        return std::nullopt;
    }
    const std::size_t close = text.find('`', 1);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    if (end != nullptr) {
        *end = close + 1;
    }
    return text.substr(1, close - 1);
}

bool isName(const std::string &text)
{
    if (text.empty() || (std::isalpha(static_cast<unsigned char>(text[0])) == 0 && text[0] != '_')) {
        return false;
    }
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') {
            return false;
        }
    }
    return true;
}

// A word of a bracket: `word` or a bare word.
std::string bracketWord(const std::string &text)
{
    const std::string value = Corvane::Testing::trimmed(text);
    if (auto code = leadingCode(value)) {
        return *code;
    }
    return value;
}

// One member's text: `name`, then `*` if required, its kind or range, and a closing bracket of parts.
void readMember(const std::string &text, CellRow &row)
{
    std::size_t at = 0;
    Member member;
    member.name = *leadingCode(text, &at);
    if (at < text.size() && text[at] == '*') {
        member.required = true;
        ++at;
    }
    std::string rest = Corvane::Testing::trimmed(text.substr(at));
    // The closing bracket: the last "(" outside code spans whose ")" ends the text.
    if (!rest.empty() && rest.back() == ')') {
        bool inCode = false;
        int depth = 0;
        std::size_t open = std::string::npos;
        for (std::size_t i = rest.size(); i-- > 0;) {
            const char c = rest[i];
            if (c == '`') {
                inCode = !inCode;
            } else if (!inCode && c == ')') {
                ++depth;
            } else if (!inCode && c == '(' && --depth == 0) {
                open = i;
                break;
            }
        }
        if (open != std::string::npos) {
            for (const std::string &part : itemsOf(rest.substr(open + 1, rest.size() - open - 2), "; ")) {
                const auto take = [&part](const char *label, std::string &word) {
                    const std::string prefix = std::string(label) + ":";
                    if (part.rfind(prefix, 0) != 0) {
                        return false;
                    }
                    word = bracketWord(part.substr(prefix.size()));
                    return true;
                };
                std::string beyond;
                if (take("missing", member.missing) || take("below", member.below) || take("above", member.above)) {
                    continue;
                }
                if (take("beyond", beyond)) {
                    member.below = member.above = beyond;
                    continue;
                }
                // A bare value (a code span of one, or one as it is) is the default; other words are free text.
                const json value = json::parse(leadingCode(part).value_or(part), nullptr, false);
                if (!value.is_discarded()) {
                    if (member.defaultValue) {
                        row.faults.push_back("`" + member.name + "` has two defaults");
                    }
                    member.defaultValue = value;
                }
            }
            rest = Corvane::Testing::trimmed(rest.substr(0, open));
        }
    }
    member.kind = rest;
    static const std::regex range(R"(^(-?\d+)-(-?\d+)\b.*)");
    std::smatch found;
    if (std::regex_match(rest, found, range)) {
        member.range = std::make_pair(std::stoll(found[1].str()), std::stoll(found[2].str()));
        if (member.range->first > member.range->second) {
            row.faults.push_back("`" + member.name + "`'s range " + found[1].str() + "-" + found[2].str() +
                                 " is empty");
        }
    }
    if (!member.required && member.missing != "unknown-command") {
        row.faults.push_back("`" + member.name + "` is not marked `*` but its bracket says what its absence answers");
    }
    row.members.push_back(std::move(member));
}

CellRow readCells(const Corvane::Testing::ReferenceRow &reference)
{
    CellRow row;
    row.line = reference.line;
    row.command = reference.words[0];
    const auto cell = [&reference](const char *name) {
        const auto found = reference.cells.find(name);
        return found != reference.cells.end() ? found->second : std::string();
    };
    row.device = cell("device") == "yes";
    // A member's text runs on over the items that open with no name of their own (choices of its kind).
    std::vector<std::string> memberTexts;
    for (const std::string &item : itemsOf(cell("\"params\""))) {
        const std::optional<std::string> code = leadingCode(item);
        if (code && isName(*code)) {
            memberTexts.push_back(item);
        } else if (!memberTexts.empty()) {
            memberTexts.back() += ", " + item;
        }
    }
    for (const std::string &text : memberTexts) {
        readMember(text, row);
    }
    for (const std::string &item : itemsOf(cell("error words"))) {
        ErrorWord word;
        if (auto code = leadingCode(item)) {
            word.word = *code;
        } else if (item.rfind(kBare, 0) == 0) {
            word.word = kBare;
        } else {
            continue; // free words
        }
        word.noRun = item.find("(no run:") != std::string::npos;
        row.words.push_back(std::move(word));
    }
    return row;
}

std::vector<Corvane::Testing::ReferenceRow> commandRows()
{
    std::ifstream in(ZAN_COMMAND_REFERENCE);
    return Corvane::Testing::readReference(in).commands;
}

// A value of each kind the cells name, for the required members a request needs beside the one under test.
std::optional<json> exampleOf(const CellRow &row, const Member &member)
{
    // Members whose kind is a description: a value the command takes.
    static const std::map<std::string, json> byMember = {
        {"multiple_sensor_var_set.values", json::parse(R"([{"sensor_id":1,"value":0},{"sensor_id":2,"value":0}])")},
        {"r620a_cfg_set.shape_type", "cone"},
        {"r620a_cfg_set.fov_type", "classic"},
        {"r620a_cfg_set.fields",
         json::parse(R"([{"id":1,"working_mode":1,"restart_timeout":5,"static_objects_detection":false,"rcs_gain":0,
                          "min_range_cm":100,"max_range_cm":300,"az_fov_min":-45,"az_fov_max":40,
                          "corridor_left":0,"corridor_right":0}])")},
    };
    const auto found = byMember.find(row.command + "." + member.name);
    if (found != byMember.end()) {
        return found->second;
    }
    if (member.range) {
        return member.range->first;
    }
    if (member.defaultValue) {
        return *member.defaultValue;
    }
    const std::string &kind = member.kind;
    if (auto choice = leadingCode(kind)) {
        const json value = json::parse(*choice, nullptr, false);
        if (!value.is_discarded()) {
            return value;
        }
    }
    static const std::vector<std::pair<std::string, json>> byKind = {
        {"bool", false},
        {"text", "cells"},
        {"path", "{folder}/cells-file"},
        {"32 bits", 0},
        {"number", 0},
        {"dotted text", "10.0.0.1"},
        {"role", "observer"},
        {"`XX:XX:XX:XX:XX:XX`", "02:00:00:00:00:01"},
        {"`XXXX_XXXX_XXXX`", "0001_0203_0405"},
    };
    for (const auto &[name, value] : byKind) {
        if (kind.rfind(name, 0) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

// What a reply must be.
struct Probe {
    json request;
    std::string what;
    // What is wrong with the replies (this probe's and the others'), empty when they hold; none: only run.
    std::function<std::string(const std::vector<json> &replies)> check;
};

std::function<std::string(const std::vector<json> &)> answeredWith(std::size_t index, const std::string &word)
{
    return [index, word](const std::vector<json> &replies) -> std::string {
        const json &reply = replies[index];
        const bool held =
            word == kBare ? reply.is_object() && reply.value("success", true) == false && !reply.contains("error_code")
                          : reply.is_object() && reply.value("error_code", "") == word;
        return held ? "" : "answered " + reply.dump() + ", the row says " + word;
    };
}

std::function<std::string(const std::vector<json> &)> takenBy(std::size_t index, std::set<std::string> refusals)
{
    return [index, refusals](const std::vector<json> &replies) -> std::string {
        const json &reply = replies[index];
        if (!reply.is_object()) {
            return "had no reply";
        }
        const std::string word = reply.value("error_code", "");
        return refusals.count(word) == 0 ? "" : "was refused: " + reply.dump();
    };
}

std::function<std::string(const std::vector<json> &)> sameAs(std::size_t index, std::size_t other)
{
    return [index, other](const std::vector<json> &replies) -> std::string {
        return replies[index] == replies[other]
                   ? ""
                   : "answered " + replies[index].dump() + ", with the default written out " + replies[other].dump();
    };
}

json requestOf(const CellRow &row, json params)
{
    return {{"cmd", row.command}, {"password", kPassword}, {"params", std::move(params)}};
}

// The requests that hold the row's "params" cell, in the order they run.
std::vector<Probe> probesOf(CellRow &row)
{
    json base = json::object();
    for (const Member &member : row.members) {
        if (!member.required) {
            continue;
        }
        const std::optional<json> example = exampleOf(row, member);
        if (!example) {
            row.faults.push_back("the required `" + member.name + "` is of a kind (" + member.kind +
                                 ") for which the test has no value; give it a known kind or a value in exampleOf");
            continue;
        }
        base[member.name] = *example;
    }
    std::vector<Probe> probes;
    const auto add = [&probes, &row](json params, std::string what, auto makeCheck) {
        const std::size_t index = probes.size();
        probes.push_back({requestOf(row, std::move(params)), std::move(what), makeCheck(index)});
    };
    for (const Member &member : row.members) {
        json without = base;
        without.erase(member.name);
        if (member.required && member.missing != kRuns) {
            const std::string word = member.missing;
            add(without, "without `" + member.name + "`",
                [word](std::size_t index) { return answeredWith(index, word); });
        }
        if (member.range) {
            const std::set<std::string> refusals = {"input-error", "unknown-command", member.below, member.above};
            const auto [lo, hi] = *member.range;
            const std::pair<long long, std::string> values[] = {
                {lo, ""}, {hi, ""}, {lo - 1, member.below}, {hi + 1, member.above}};
            for (const auto &value : values) {
                json params = base;
                params[member.name] = value.first;
                const std::string word = value.second;
                if (word.empty()) {
                    add(params, "`" + member.name + "` " + std::to_string(value.first),
                        [refusals](std::size_t index) { return takenBy(index, refusals); });
                } else {
                    add(params, "`" + member.name + "` " + std::to_string(value.first),
                        [word](std::size_t index) { return answeredWith(index, word); });
                }
            }
        }
        if (member.defaultValue) {
            json with = base;
            with[member.name] = *member.defaultValue;
            add(with, "`" + member.name + "` " + member.defaultValue->dump(),
                [](std::size_t) { return std::function<std::string(const std::vector<json> &)>(); });
            const std::size_t other = probes.size() - 1;
            add(without, "without `" + member.name + "` (default " + member.defaultValue->dump() + ")",
                [other](std::size_t index) { return sameAs(index, other); });
        }
    }
    return probes;
}

// The words that transcripts show each command answered with (kBare for a failure without one). A request's
// reply is the reply line of its rank, so only transcripts of a JSON pipe (or of one JSON request) are read in
// which every request line has one reply line, or a stream's one request has all but a closing one.
const std::map<std::string, std::set<std::string>> &wordsShown()
{
    static const std::map<std::string, std::set<std::string>> shown = [] {
        std::map<std::string, std::set<std::string>> words;
        for (const std::string &name : Corvane::Testing::transcriptNames()) {
            const Corvane::Testing::Transcript transcript =
                Corvane::Testing::readTranscript(fs::path(ZAN_TRANSCRIPT_DIR) / (name + ".txt"));
            const std::vector<std::string> &options = transcript.options;
            if (!transcript.fault.empty() ||
                (std::find(options.begin(), options.end(), "-json-pipe") == options.end() &&
                 std::find(options.begin(), options.end(), "-json-mode") == options.end())) {
                continue;
            }
            std::vector<json> replies;
            for (const Corvane::Testing::ExpectedLine &line : transcript.output) {
                const json value = json::parse(line.text, nullptr, false);
                if (value.is_object() && value.contains("success") && !value.contains("cmd")) {
                    replies.push_back(value);
                }
            }
            // Each request line has its reply line, or a stream (a validation, a discovery) prints several lines for
            // its one request, followed by no more than a "close".
            std::vector<std::size_t> owner; // the request of each reply line
            const std::vector<std::string> &input = transcript.input;
            if (replies.size() == input.size()) {
                for (std::size_t i = 0; i < replies.size(); ++i) {
                    owner.push_back(i);
                }
            } else if (replies.size() > input.size() &&
                       (input.size() == 1 || (input.size() == 2 && input[1] == R"({"cmd":"close"})"))) {
                owner.assign(replies.size(), 0);
                owner.back() = input.size() - 1;
            } else {
                continue;
            }
            for (std::size_t i = 0; i < replies.size(); ++i) {
                const json request = json::parse(input[owner[i]], nullptr, false);
                if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string() ||
                    replies[i].value("success", true)) {
                    continue;
                }
                const json &word = replies[i].contains("error_code") ? replies[i]["error_code"] : json(kBare);
                words[request["cmd"].get<std::string>()].insert(word.is_string() ? word.get<std::string>()
                                                                                 : word.dump());
            }
        }
        return words;
    }();
    return shown;
}

// Rows that need the simulator started otherwise.
struct RowSetting {
    const char *command;
    std::vector<std::string> simulator; // the simulator's arguments beside its defaults
};

const RowSetting *settingOf(const std::string &command)
{
    static const RowSetting settings[] = {
        {"controller_cfg_set", {"--parameter", "17=1"}},
        // A controller back from its restart at once.
        {"sensors_model_set", {"--boot-hold-ms", "0"}},
        // A controller that takes R620A field sets, with one field set.
        {"r620a_cfg_set", {"--revision", "34", "--sensors", "1", "--parameter", "17=1"}},
    };
    for (const RowSetting &setting : settings) {
        if (command == setting.command) {
            return &setting;
        }
    }
    return nullptr;
}

// Words a controller can give that no transcript shows yet: the environmental-robustness step of a configuration
// write needs a controller of revision 32 with JUP sensors that ask for it and a customer code that enables it,
// which the simulator program is not yet set up for. Every other word of their rows is held as the others are.
const std::set<std::pair<std::string, std::string>> kWordsAwaitingATranscript = {
    {"controller_cfg_set", "sensors-disconnected-error"},
    {"controller_cfg_set", "rcsfix-fw-open-error"},
    {"controller_cfg_set", "rcsfix-fw-ga-internal-mismatch"},
    {"controller_cfg_set", "rcsfix-error"},
    {"controller_cfg_set", "reboot-error"},
};

class CommandCellsTest : public testing::TestWithParam<Corvane::Testing::ReferenceRow> {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("zan-cells-" + std::to_string(::getpid()) + "-" + GetParam().words.at(0));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the probes in one pipe of the program with `options`; what failed, one line each.
    std::vector<std::string> run(const CellRow &row, const std::vector<Probe> &probes,
                                 const std::vector<std::string> &options, const std::string &device)
    {
        ChildProcess process(ZAN_CMD_LINE_BINARY, options,
                             Corvane::Testing::cmdLineSetup(folder.string(), {{"ZAN_TEST_SKIP_WAITS", "1"}}));
        // A pipe whose first request is refused ends there: the first one is served without the device.
        process.write("{\"cmd\":\"init_cli\"}\n");
        for (const Probe &probe : probes) {
            std::string line = probe.request.dump();
            for (std::size_t at = line.find("{folder}"); at != std::string::npos; at = line.find("{folder}")) {
                line.replace(at, 8, folder.string());
            }
            process.write(line + "\n");
        }
        process.write("{\"cmd\":\"close\"}\n");
        process.closeStdin();
        process.readReply();
        std::vector<json> replies;
        for (std::size_t i = 0; i <= probes.size(); ++i) {
            replies.push_back(process.readReply());
        }
        std::vector<std::string> failures;
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const std::string fault = !replies[i].is_object() ? "had no reply"
                                      : probes[i].check       ? probes[i].check(replies)
                                                              : "";
            if (!fault.empty()) {
                failures.push_back(where(row) + " on " + device + ", " + probes[i].what + ": " + fault +
                                   "\n  request " + probes[i].request.dump());
            }
        }
        if (replies.back() != json::parse(R"({"success":true})")) {
            failures.push_back(where(row) + " on " + device +
                               ": the pipe did not end with the close request's reply: " + replies.back().dump());
        }
        process.waitExit(kHangGuard);
        return failures;
    }

    fs::path folder;
};

TEST_P(CommandCellsTest, HoldsAsRun)
{
    CellRow row = readCells(GetParam());
    std::vector<Probe> probes = probesOf(row);
    for (const std::string &fault : row.faults) {
        ADD_FAILURE() << where(row) << ": " << fault;
    }

    const std::set<std::string> &shown = [&row]() -> const std::set<std::string> & {
        static const std::set<std::string> none;
        const auto found = wordsShown().find(row.command);
        return found != wordsShown().end() ? found->second : none;
    }();
    for (const ErrorWord &word : row.words) {
        if (!word.noRun && kWordsAwaitingATranscript.count({row.command, word.word}) == 0) {
            EXPECT_EQ(shown.count(word.word), 1u)
                << where(row) << ": no transcript shows a request of this command answered with " << word.word
                << "; write one in tests/transcripts, or mark the word (no run: why)";
        }
    }

    if (probes.empty()) {
        return;
    }
    const RowSetting *setting = settingOf(row.command);
    for (const std::string &failure : run(row, probes, {"-json-pipe", "0", "-device", "mock"}, "the mock device")) {
        ADD_FAILURE() << failure;
    }
    if (row.device) {
        SimulatorProgram simulator(setting != nullptr ? setting->simulator : std::vector<std::string>{}, folder);
        ASSERT_FALSE(simulator.port.empty()) << where(row) << ": the controller simulator did not start";
        for (const std::string &failure :
             run(row, probes, {"-json-pipe", "0", "-device", "http://127.0.0.1:" + simulator.port}, "the simulator")) {
            ADD_FAILURE() << failure;
        }
    }
}

std::string rowName(const testing::TestParamInfo<Corvane::Testing::ReferenceRow> &info)
{
    return info.param.words.at(0);
}

INSTANTIATE_TEST_SUITE_P(CommandRows, CommandCellsTest, testing::ValuesIn(commandRows()), rowName);

} // namespace
