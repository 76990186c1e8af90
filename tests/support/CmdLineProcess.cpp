#include "CmdLineProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Corvane::Testing {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

CmdLineProcess::CmdLineProcess(const std::string &program, const std::vector<std::string> &arguments,
                               const std::string &tempFolder,
                               const std::vector<std::pair<std::string, std::string>> &environment)
{
    // Everything the child needs is made before the fork: it only rewires its descriptors and runs the program.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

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
    _pid = ::fork();
    if (_pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("TEMP", tempFolder.c_str(), 1);
        // Files the program keeps in its working directory (sensor logs) land in the test's folder.
        if (::chdir(tempFolder.c_str()) != 0) {
            ::_exit(126);
        }
        ::setenv("ASAN_OPTIONS", "detect_leaks=1", 1);
        for (const auto &[name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    _stdin = in[1];
    _stdout = out[0];
    // A program that ends before taking all of its input must fail the write, not stop the test program.
    ::signal(SIGPIPE, SIG_IGN);
}

CmdLineProcess::~CmdLineProcess()
{
    closeStdin();
    if (!_exitCode && _pid > 0) {
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }
    ::close(_stdout);
}

void CmdLineProcess::write(const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(_stdin, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void CmdLineProcess::closeStdin()
{
    if (_stdin >= 0) {
        ::close(_stdin);
        _stdin = -1;
    }
}

std::optional<std::string> CmdLineProcess::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (true) {
        const std::size_t end = _pending.find('\n');
        if (end != std::string::npos) {
            std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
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
            return std::nullopt;
        }
        _pending.append(buffer, static_cast<std::size_t>(n));
    }
}

nlohmann::json CmdLineProcess::readReply(std::chrono::milliseconds timeout)
{
    while (auto line = readLine(timeout)) {
        nlohmann::json value = nlohmann::json::parse(*line);
        if (!value.contains("cmd")) {
            return value; // progress and log lines name their kind in "cmd", replies do not
        }
    }
    ADD_FAILURE() << "no reply";
    return nlohmann::json();
}

std::string CmdLineProcess::remainingOutput()
{
    std::string all;
    while (auto line = readLine(std::chrono::seconds(5))) {
        all += *line + "\n";
    }
    return all + _pending;
}

int CmdLineProcess::waitExit(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!_exitCode && Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(_pid, &status, WNOHANG) == _pid) {
            _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return _exitCode.value_or(-1000);
}

bool CmdLineProcess::waitUntilReading(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Threads:", 0) == 0 && std::stoi(line.substr(8)) >= 2) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

long CmdLineProcess::cpuTicks() const
{
    std::ifstream stat("/proc/" + std::to_string(_pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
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
