/*
 * Runs a program as a child process with pipes on its standard input and output, and reads its
 * output as lines of JSON. The constructor forks and starts the program, write feeds it and
 * closeStdin ends its input. The reading methods share one buffer, _pending, which holds bytes
 * taken from the pipe but not yet handed out, so readReply and remainingOutput both go through
 * readLine. waitExit stores the exit code once it has reaped the child, and the destructor uses
 * that to decide whether a process is left to kill.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Corvane::Testing {

namespace {

// The test's environment with `changes` applied, made before the fork: the child of a process with threads
// may only call what is safe after a fork, and setenv is not.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>> &changes)
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    // In order, so a later change of a name wins over an earlier one.
    for (const auto &[name, value] : changes) {
        const std::string prefix = name + "=";
        // The "=" in the prefix keeps longer names apart: a change of TEMP drops "TEMP=/tmp" but
        // leaves "TEMPDIR=/x".
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&prefix](const std::string &entry) { return entry.rfind(prefix, 0) == 0; }),
                      entries.end());
        entries.push_back(prefix + value);
    }
    return entries;
}

// The result points into the strings' own storage, so `texts` must outlive it and stay unchanged
// while it is used.
std::vector<char *> pointersTo(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &text : texts) {
        pointers.push_back(text.data());
    }
    // execve finds the end of both lists by this null pointer.
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildSetup cmdLineSetup(const std::string &folder, const std::vector<std::pair<std::string, std::string>> &environment)
{
    ChildSetup setup{folder, {{"TEMP", folder}, {"ASAN_OPTIONS", "detect_leaks=1"}}, {}};
    // Placed after the defaults, so a caller's TEMP or ASAN_OPTIONS wins when environmentWith
    // applies the changes in order.
    setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
    return setup;
}

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &arguments,
                           const ChildSetup &setup)
{
    // Everything the child needs is made before the fork: it only rewires its descriptors and runs the program.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<char *> argv = pointersTo(words);
    std::vector<std::string> environment = environmentWith(setup.environment);
    const std::vector<char *> envp = pointersTo(environment);
    // Null means the child keeps the test's own directory, and below, its own stderr.
    const char *directory = setup.workingDirectory.empty() ? nullptr : setup.workingDirectory.c_str();
    const char *errorPath = setup.stderrPath.empty() ? nullptr : setup.stderrPath.c_str();

    int in[2];
    int out[2];
    if (::pipe(in) != 0) {
        throw std::runtime_error("pipe");
    }
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe");
    }
    // A program that ends before taking all of its input must fail the write, not stop the test program.
    ::signal(SIGPIPE, SIG_IGN);
    // Each side must close the pipe ends it does not use. A child holding in[1] would never see
    // the end of its input, and a parent holding out[1] would never see the end of the output.
    _pid = ::fork();
    if (_pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        // The descriptor from open closes itself at execve, while its copy on stderr stays open. A
        // failed setup step exits with 126, a failed execve with 127.
        if (errorPath != nullptr) {
            const int error = ::open(errorPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (error < 0 || ::dup2(error, STDERR_FILENO) < 0) {
                ::_exit(126);
            }
        }
        if (directory != nullptr && ::chdir(directory) != 0) {
            ::_exit(126);
        }
        // The program starts with the signal's usual action, as from a shell.
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    _stdin = in[1];
    _stdout = out[0];
    // The destructor does not run when the constructor throws, so the parent's ends are closed
    // here.
    if (_pid < 0) {
        closeStdin();
        ::close(_stdout);
        throw std::runtime_error("fork");
    }
}

ChildProcess::~ChildProcess()
{
    closeStdin();
    // Once the child is reaped its pid may belong to another process, so it is signalled only
    // while no exit code is stored.
    if (!_exitCode && _pid > 0) {
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }
    ::close(_stdout);
}

void ChildProcess::write(const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size() && _stdin >= 0) {
        // A pipe may take just part of the text, so the loop goes on from `done`. A failed write
        // ends the call without telling the caller.
        const ssize_t n = ::write(_stdin, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void ChildProcess::closeStdin()
{
    if (_stdin >= 0) {
        ::close(_stdin);
        // Makes a second close do nothing, as in the destructor, and makes later writes stop at
        // once.
        _stdin = -1;
    }
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // The buffer is searched before the clock is checked, so a line already received is
        // returned even with a zero timeout. With "a\nb" buffered, "a" is returned and "b" stays
        // for the next call.
        const std::size_t end = _pending.find('\n');
        if (end != std::string::npos) {
            std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd fd{_stdout, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t n = ::read(_stdout, buffer, sizeof buffer);
        if (n <= 0) {
            // End of output gives the same empty result as a timeout; an unfinished line stays in
            // _pending.
            return std::nullopt;
        }
        _pending.append(buffer, static_cast<std::size_t>(n));
    }
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!_exitCode) {
        int status = 0;
        if (::waitpid(_pid, &status, WNOHANG) == _pid) {
            // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137, as in a shell.
            _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return _exitCode;
}

bool isReply(const nlohmann::json &line)
{
    return !line.contains("cmd");
}

std::vector<nlohmann::json> repliesIn(const std::string &output)
{
    std::vector<nlohmann::json> replies;
    std::size_t start = 0;
    // Text after the last newline is left out, and a line that is not valid JSON throws.
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        nlohmann::json value = nlohmann::json::parse(output.substr(start, end - start));
        if (isReply(value)) {
            replies.push_back(std::move(value));
        }
    }
    return replies;
}

// The timeout applies to each line read, so skipped lines can extend the total wait. A null value
// means no reply came.
nlohmann::json ChildProcess::readReply(std::chrono::milliseconds timeout)
{
    while (auto line = readLine(timeout)) {
        nlohmann::json value = nlohmann::json::parse(*line);
        if (isReply(value)) {
            return value;
        }
    }
    return nlohmann::json();
}

std::string ChildProcess::remainingOutput()
{
    std::string all;
    while (auto line = readLine(kHangGuard)) {
        all += *line + "\n";
    }
    // The unfinished last line is added without a newline.
    return all + _pending;
}

bool ChildProcess::waitUntilReading(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // A second thread in the child is taken as the sign that it is reading. For
            // "Threads:\t2", the text after the eight characters parses as 2.
            if (line.rfind("Threads:", 0) == 0 && std::stoi(line.substr(8)) >= 2) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

long ChildProcess::cpuTicks() const
{
    std::ifstream stat("/proc/" + std::to_string(_pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name may itself contain spaces and parentheses, so the last ")" marks its end.
    // In "7 (a) b) S 1", skipping two characters from there leaves "S 1".
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    // The fields after the name: state is the third, user and system time the fourteenth and fifteenth.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

} // namespace Corvane::Testing
