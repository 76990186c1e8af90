// Each row and each note of the command reference (docs/commands.md) names the runs that show it: a row in its
// "shown by" cell, a note in the sentence "Shown by: ..." that ends it, as code spans separated by ", ". A name
// ending in ".txt" is a transcript of tests/transcripts, which must exist and, for a row, run the row's command
// or option; any other name is a GoogleTest suite or case, which must be defined under tests/. A failure names
// the line of the reference.
#include "CommandReferenceRows.h"
#include "TranscriptFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Corvane::Testing::kReference;
using Corvane::Testing::readReference;
using Corvane::Testing::readTranscript;
using Corvane::Testing::Reference;
using Corvane::Testing::ReferenceRow;
using Corvane::Testing::splitWords;
using Corvane::Testing::Transcript;
using Corvane::Testing::trimmed;

const std::string kColumn = "shown by";
const std::string kSentence = "Shown by: ";

// What one row or note names, and where.
struct Claim {
    int line = 0;
    std::string what;    // "\"var_get\"", "\"-sdc\"", "note 3"
    std::string command; // a command row's "cmd"
    std::string option;  // an option row's option
    std::vector<std::string> names;
    std::string fault; // why no names could be read
};

std::string where(const Claim &claim)
{
    return std::string(kReference) + ":" + std::to_string(claim.line) + ": " + claim.what;
}

// The names of a list of code spans separated by ", "; none when the text is anything else.
std::optional<std::vector<std::string>> spansOf(const std::string &text)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    while (true) {
        if (at >= text.size() || text[at] != '`') {
            return std::nullopt;
        }
        const std::size_t close = text.find('`', at + 1);
        if (close == std::string::npos || close == at + 1) {
            return std::nullopt;
        }
        names.push_back(text.substr(at + 1, close - at - 1));
        at = close + 1;
        if (at == text.size()) {
            return names;
        }
        if (text.compare(at, 2, ", ") != 0) {
            return std::nullopt;
        }
        at += 2;
    }
}

Claim rowClaim(const ReferenceRow &row, bool command)
{
    Claim claim;
    claim.line = row.line;
    claim.what = "\"" + row.words[0] + "\"";
    (command ? claim.command : claim.option) = row.words[0];
    const auto cell = row.cells.find(kColumn);
    if (cell == row.cells.end() || cell->second.empty() || cell->second == "-") {
        claim.fault = "its \"" + kColumn + "\" cell names nothing";
        return claim;
    }
    const std::optional<std::vector<std::string>> names = spansOf(cell->second);
    if (!names) {
        claim.fault = "its \"" + kColumn + "\" cell is not a list of code spans separated by \", \": " + cell->second;
        return claim;
    }
    claim.names = *names;
    return claim;
}

// The numbered notes under "## Notes", up to the next heading of that level: each ends with "Shown by: ...".
// A note's line is that of its sentence, or of its number where it has none.
std::vector<Claim> noteClaims(std::istream &in)
{
    std::vector<Claim> claims;
    std::vector<std::string> texts;
    std::vector<std::map<std::size_t, int>> lineAt; // a note's text offset -> the file's line there
    bool inNotes = false;
    int number = 0;
    static const std::regex opening(R"(^(\d+)\. )");
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("## ", 0) == 0) {
            inNotes = line == "## Notes";
            continue;
        }
        if (!inNotes) {
            continue;
        }
        std::smatch match;
        if (std::regex_search(line, match, opening)) {
            Claim claim;
            claim.line = number;
            claim.what = "note " + match[1].str();
            claims.push_back(claim);
            texts.emplace_back();
            lineAt.emplace_back();
        }
        if (claims.empty() || trimmed(line).empty()) {
            continue;
        }
        std::string &text = texts.back();
        if (!text.empty()) {
            text += ' ';
        }
        lineAt.back()[text.size()] = number;
        text += trimmed(line);
    }
    for (std::size_t i = 0; i < claims.size(); ++i) {
        const std::string &text = texts[i];
        const std::size_t at = text.rfind(kSentence);
        if (at == std::string::npos || text.back() != '.') {
            claims[i].fault = "it does not end with a sentence \"" + kSentence + "...\"";
            continue;
        }
        claims[i].line = std::prev(lineAt[i].upper_bound(at))->second;
        const std::string list = text.substr(at + kSentence.size(), text.size() - at - kSentence.size() - 1);
        const std::optional<std::vector<std::string>> names = spansOf(list);
        if (!names) {
            claims[i].fault =
                "its \"" + kSentence + "\" sentence is not a list of code spans separated by \", \": " + list;
            continue;
        }
        claims[i].names = *names;
    }
    return claims;
}

// The suites and cases that the sources under tests/ define: "Suite" and "Suite.Case" of TEST, TEST_F and TEST_P,
// and "Prefix/Suite" and "Prefix/Suite.Case" of a parameterised suite's instantiation.
std::set<std::string> definedTests()
{
    const fs::path root = fs::path(ZAN_TRANSCRIPT_DIR).parent_path();
    static const std::regex test(R"(\bTEST(?:_F|_P)?\s*\(\s*(\w+)\s*,\s*(\w+)\s*\))");
    static const std::regex instantiation(R"(\bINSTANTIATE_TEST_SUITE_P\s*\(\s*(\w+)\s*,\s*(\w+))");
    std::set<std::string> names;
    std::multimap<std::string, std::string> prefixes; // suite -> prefix
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
            continue;
        }
        std::ifstream file(entry.path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        // The regular expressions run only where a definition may open, over that line and the two after it, as
        // an instantiation's arguments often stand on the next line.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find("TEST") == std::string::npos) {
                continue;
            }
            std::string text = lines[i];
            for (std::size_t j = i + 1; j < lines.size() && j <= i + 2; ++j) {
                text += " " + lines[j];
            }
            std::smatch match;
            if (std::regex_search(text, match, test)) {
                names.insert(match[1].str());
                names.insert(match[1].str() + "." + match[2].str());
            }
            if (std::regex_search(text, match, instantiation)) {
                prefixes.emplace(match[2].str(), match[1].str());
            }
        }
    }
    std::set<std::string> instantiated;
    for (const std::string &name : names) {
        const std::string suite = name.substr(0, name.find('.'));
        for (auto [it, end] = prefixes.equal_range(suite); it != end; ++it) {
            instantiated.insert(it->second + "/" + name);
        }
    }
    names.insert(instantiated.begin(), instantiated.end());
    return names;
}

bool isTranscriptName(const std::string &name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
}

// Whether a transcript runs a command: one of its requests is a JSON object whose "cmd" is it.
bool runsCommand(const Transcript &transcript, const std::string &command)
{
    return std::any_of(transcript.input.begin(), transcript.input.end(), [&](const std::string &line) {
        const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
        return request.is_object() && request.contains("cmd") && request["cmd"] == command;
    });
}

// Whether a transcript runs an option: on its options line, or as a word of a line of a command pipe.
bool runsOption(const Transcript &transcript, const std::string &option)
{
    const std::vector<std::string> &options = transcript.options;
    if (std::find(options.begin(), options.end(), option) != options.end()) {
        return true;
    }
    if (std::find(options.begin(), options.end(), "-cmd-pipe") == options.end()) {
        return false;
    }
    return std::any_of(transcript.input.begin(), transcript.input.end(), [&](const std::string &line) {
        const std::vector<std::string> words = splitWords(line);
        return std::find(words.begin(), words.end(), option) != words.end();
    });
}

class CommandShownByTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(ZAN_COMMAND_REFERENCE);
        ASSERT_TRUE(in) << "cannot read " << ZAN_COMMAND_REFERENCE;
        const Reference reference = readReference(in);
        for (const ReferenceRow &row : reference.commands) {
            claims.push_back(rowClaim(row, true));
        }
        for (const ReferenceRow &row : reference.options) {
            claims.push_back(rowClaim(row, false));
        }
        rowCount = claims.size();
        in.clear();
        in.seekg(0);
        const std::vector<Claim> notes = noteClaims(in);
        claims.insert(claims.end(), notes.begin(), notes.end());
        noteCount = notes.size();
    }

    std::vector<Claim> claims;
    std::size_t rowCount = 0;
    std::size_t noteCount = 0;
};

// Every command and option row and every note names at least one run, in the form the reference gives.
TEST_F(CommandShownByTest, EveryRowAndNoteNamesWhatShowsIt)
{
    // The readers are not blind: rows and notes were found.
    ASSERT_GT(rowCount, 0u);
    ASSERT_GT(noteCount, 0u) << kReference << " has no numbered note under \"## Notes\"";
    for (const Claim &claim : claims) {
        EXPECT_TRUE(claim.fault.empty()) << where(claim) << ": " << claim.fault;
    }
}

// A named transcript exists; for a row it runs the row's command (a request with that "cmd") or its option (on
// the options line, or on a line of a command pipe).
TEST_F(CommandShownByTest, NamedTranscriptsExistAndRunTheRow)
{
    std::map<std::string, Transcript> read;
    for (const Claim &claim : claims) {
        for (const std::string &name : claim.names) {
            if (!isTranscriptName(name)) {
                continue;
            }
            const fs::path path = fs::path(ZAN_TRANSCRIPT_DIR) / name;
            if (name.find('/') != std::string::npos || !fs::is_regular_file(path)) {
                ADD_FAILURE() << where(claim) << " names `" << name << "`, which is no transcript of tests/transcripts";
                continue;
            }
            auto found = read.find(name);
            if (found == read.end()) {
                found = read.emplace(name, readTranscript(path)).first;
            }
            const Transcript &transcript = found->second;
            if (!transcript.fault.empty()) {
                ADD_FAILURE() << where(claim) << " names `" << name << "`, which cannot be read: " << transcript.fault;
            } else if (!claim.command.empty() && !runsCommand(transcript, claim.command)) {
                ADD_FAILURE() << where(claim) << " names `" << name << "`, which has no request whose \"cmd\" is \""
                              << claim.command << "\"";
            } else if (!claim.option.empty() && !runsOption(transcript, claim.option)) {
                ADD_FAILURE() << where(claim) << " names `" << name << "`, which has " << claim.option
                              << " neither on its options line nor on a line of a -cmd-pipe run";
            }
        }
    }
}

// A named suite or case is defined under tests/.
TEST_F(CommandShownByTest, NamedTestsAreDefined)
{
    const std::set<std::string> defined = definedTests();
    ASSERT_EQ(defined.count("CommandShownByTest.NamedTestsAreDefined"), 1u) << "the reader of tests/ is blind";
    for (const Claim &claim : claims) {
        for (const std::string &name : claim.names) {
            if (!isTranscriptName(name) && defined.count(name) == 0) {
                ADD_FAILURE() << where(claim) << " names `" << name
                              << "`, which is no GoogleTest suite or case (Suite or Suite.Case) defined under tests/";
            }
        }
    }
}

} // namespace
