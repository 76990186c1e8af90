// A program started for a test (or a benchmark) with its standard input and output on pipes: lines and the exit
// are waited for as they come (the time-out only a guard against a hang, see HangGuard.h), input can be closed, and the
// program is killed if it is still running when the object goes. Runs of zan-cmd-line start with cmdLineSetup(), most
// in a TestFolder, and read their replies with readReply().
#pragma once

#include "HangGuard.h"

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Corvane::Testing {

// What the program starts with besides its arguments.
struct ChildSetup {
    // Empty: the test's own working directory.
    std::string workingDirectory;
    // Added to (or replacing in) the test's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Empty: standard error is the test's own; otherwise it goes to this file, made anew.
    std::string stderrPath;
};

// A run of zan-cmd-line in `folder`: its temporary folder (TEMP, where the mock device keeps its file) and its
// working directory (where it keeps sensor logs), with leak checks on; `environment` adds variables.
ChildSetup cmdLineSetup(const std::string &folder,
                        const std::vector<std::pair<std::string, std::string>> &environment = {});

// Whether a line of zan-cmd-line's output is a reply: progress and log lines name their kind in "cmd".
bool isReply(const nlohmann::json &line);
// The replies among the whole lines of an output text.
std::vector<nlohmann::json> repliesIn(const std::string &output);

// Runs an in-process program object (CmdLineApp) as main would, with `words` after the program's name; its exit
// code.
template <class App>
int runInProcess(App &app, std::vector<std::string> words)
{
    words.insert(words.begin(), "zan-cmd-line");
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    return app.run(static_cast<int>(argv.size()), argv.data());
}

// A folder of its own for one test: below the system's temporary folder, named after `prefix`, the process and
// the running test; made empty at the start and removed with the object.
class TestFolder {
public:
    explicit TestFolder(const std::string &prefix);
    ~TestFolder();
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;

    const std::filesystem::path &path() const { return _path; }
    // The device string of a mock device whose file is "device.json" here.
    std::string mockDevice() const;
    // A run of zan-cmd-line in this folder, as cmdLineSetup makes it.
    ChildSetup cmdLineSetup(const std::vector<std::pair<std::string, std::string>> &environment = {}) const;

private:
    std::filesystem::path _path;
};

class ChildProcess {
public:
    // Starts `program` with `arguments`; throws std::runtime_error when the pipes or the process cannot be made.
    ChildProcess(const std::string &program, const std::vector<std::string> &arguments, const ChildSetup &setup = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t pid() const { return _pid; }
    // Writes all of `text` to standard input (less when the program has closed it).
    void write(const std::string &text);
    void closeStdin();
    // The next line of standard output (without its newline); none at its end or after the time-out.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = kHangGuard);
    // What came after the last whole line.
    const std::string &pendingText() const { return _pending; }
    // The next line that is a reply (progress and log lines, which name their kind in "cmd", skipped), as JSON;
    // null when none comes within the time-out or before the output ends.
    nlohmann::json readReply(std::chrono::milliseconds timeout = kHangGuard);
    // Everything still to come on standard output, up to its end (each line waited for as readLine() does).
    std::string remainingOutput();
    // The exit code (128 + signal when killed by one); none while it still runs after the time-out.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = kHangGuard);

    // zan-cmd-line waits for its first request: its reader of standard input, a second thread, has started.
    bool waitUntilReading(std::chrono::milliseconds timeout = kHangGuard);
    // CPU time used so far, in clock ticks (user + system).
    long cpuTicks() const;

private:
    pid_t _pid = -1;
    int _stdin = -1;
    int _stdout = -1;
    std::string _pending;
    std::optional<int> _exitCode;
};

} // namespace Corvane::Testing
