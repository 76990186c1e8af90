// The transcripts of tests/transcripts as files (their format is in tests/transcripts/README.md) and the
// controller-simulator program they run against: TranscriptTest runs them, CommandCellsTest reads which error
// words they show and starts the simulator the same way.
#pragma once

#include "ChildProcess.h"
#include "SplitWords.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Corvane::Testing {

// How a printed line is held to its expected one.
enum class Match {
    Exact,   // "<": the same text
    AtLeast, // "<~": objects hold at least the expected members, any other value is equal
    Shape,   // "<=": objects have exactly the expected members, any other value is of the same kind
};

struct ExpectedLine {
    int lineNumber;
    Match how;
    bool later; // "<<~": as "<~", for a later line; the lines before it are passed over
    std::string text;
};

struct Transcript {
    std::optional<std::vector<std::string>> simulator; // the controller-simulator's arguments
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::vector<std::string>> files; // "+ name kind length [version]"
    std::vector<std::string> options;
    std::vector<std::string> input;
    std::vector<ExpectedLine> output;
    std::optional<int> exitCode;
    std::string fault; // what is wrong with the file itself
};

// The text after a marker: "<" alone is an empty line, "< text" is text.
inline std::optional<std::string> after(const std::string &line, const std::string &marker)
{
    if (line == marker) {
        return std::string();
    }
    if (line.rfind(marker + " ", 0) == 0) {
        return line.substr(marker.size() + 1);
    }
    return std::nullopt;
}

inline Transcript readTranscript(const std::filesystem::path &path)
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
        } else if (auto simulator = after(line, "@")) {
            if (transcript.simulator) {
                transcript.fault = "line " + std::to_string(number) + ": a second simulator line";
                return transcript;
            }
            transcript.simulator = splitWords(*simulator);
        } else if (auto variable = after(line, "%")) {
            const std::size_t equals = variable->find('=');
            if (equals == std::string::npos || equals == 0) {
                transcript.fault = "line " + std::to_string(number) + ": not NAME=VALUE: " + *variable;
                return transcript;
            }
            transcript.environment.emplace_back(variable->substr(0, equals), variable->substr(equals + 1));
        } else if (auto made = after(line, "+")) {
            transcript.files.push_back(splitWords(*made));
        } else if (auto request = after(line, ">")) {
            transcript.input.push_back(*request);
        } else if (auto laterPattern = after(line, "<<~")) {
            transcript.output.push_back({number, Match::AtLeast, true, *laterPattern});
        } else if (auto pattern = after(line, "<~")) {
            transcript.output.push_back({number, Match::AtLeast, false, *pattern});
        } else if (auto shapePattern = after(line, "<=")) {
            transcript.output.push_back({number, Match::Shape, false, *shapePattern});
        } else if (auto exact = after(line, "<")) {
            transcript.output.push_back({number, Match::Exact, false, *exact});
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

// The transcripts by name (the file name without ".txt").
inline std::vector<std::string> transcriptNames()
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(ZAN_TRANSCRIPT_DIR)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The controller-simulator program of a transcript: started with the transcript's arguments, serving on a free
// loopback port until the transcript has run. Over HTTPS it writes its certificate authority to a file that
// the program under test is told to trust.
class SimulatorProgram {
public:
    SimulatorProgram(std::vector<std::string> arguments, const std::filesystem::path &folder)
    {
        if (std::find(arguments.begin(), arguments.end(), "--https") != arguments.end()) {
            caFile = folder / "simulator-ca.pem";
            arguments.push_back("--ca-file");
            arguments.push_back(caFile.string());
        }
        program = std::make_unique<ChildProcess>(ZAN_CONTROLLER_SIMULATOR_BINARY, arguments);
        const std::optional<std::string> line = program->readLine(kHangGuard);
        if (line && !line->empty() && line->find_first_not_of("0123456789") == std::string::npos) {
            port = *line;
        }
    }
    ~SimulatorProgram()
    {
        program->closeStdin();
        program->waitExit(kHangGuard);
    }
    SimulatorProgram(const SimulatorProgram &) = delete;
    SimulatorProgram &operator=(const SimulatorProgram &) = delete;

    std::string port;
    std::filesystem::path caFile;

private:
    std::unique_ptr<ChildProcess> program;
};

} // namespace Corvane::Testing
