// One run of the zan-cmd-line program with its standard input and output on pipes, its temporary folder
// (TEMP, where the mock device keeps its file) set to a folder of the test.
#pragma once

#include "ChildProcess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace Corvane::Testing {

class CmdLineProcess {
public:
    // `environment` adds variables (name, value) to the program's environment.
    CmdLineProcess(const std::string &program, const std::vector<std::string> &arguments,
                   const std::string &tempFolder,
                   const std::vector<std::pair<std::string, std::string>> &environment = {});

    pid_t pid() const { return _child.pid(); }

    // Writes all of `text` to standard input (less when the program has closed it).
    void write(const std::string &text) { _child.write(text); }
    void closeStdin() { _child.closeStdin(); }

    // The next line of standard output, or none when none came within the time-out or the output ended.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return _child.readLine(timeout);
    }
    // The next line that is a reply (log and progress lines skipped), as JSON; a test failure when none comes.
    nlohmann::json readReply(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Everything still to come on standard output, up to its end.
    std::string remainingOutput();

    // Waits for the exit and returns its code (255 for -1, 128 + n for signal n, -1000 on time-out).
    int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return _child.waitExit(timeout).value_or(-1000);
    }

    // The program waits for its first request (its reader of standard input has started).
    bool waitUntilReading(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // CPU time used so far, in clock ticks (user + system).
    long cpuTicks() const;

private:
    ChildProcess _child;
};

} // namespace Corvane::Testing
