// A program started for a test with its standard input and output on pipes: lines are read with a time-out,
// input can be closed, and the program is killed if it is still running when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Corvane::Testing {

class ChildProcess {
public:
    // Starts `program` with `arguments`; throws std::runtime_error when the pipes cannot be made.
    ChildProcess(const std::string &program, const std::vector<std::string> &arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t pid() const { return _pid; }
    void write(const std::string &text);
    void closeStdin();
    // The next line of standard output (without its newline); none at its end or after the time-out.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // The exit code (128 + signal when killed by one); none while it still runs after the time-out.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);

private:
    pid_t _pid = -1;
    int _stdin = -1;
    int _stdout = -1;
    std::string _pending;
    std::optional<int> _exitCode;
};

} // namespace Corvane::Testing
