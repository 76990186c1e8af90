// The real program at the edges of its standard streams: a byte-order mark in front of the requests, a request
// too long for the buffer, and standard output that is full or closed.
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Corvane::Testing::repliesIn;
using nlohmann::json;

enum class Output { Pipe, Full, Closed };

// One run of the program: standard input on a pipe, standard output on a pipe that the test reads, on
// /dev/full, or on a pipe whose reading end is already closed.
class ProgramRun {
public:
    ProgramRun(const std::vector<std::string> &arguments, Output output, const fs::path &tempFolder)
    {
        int in[2];
        int out[2] = {-1, -1};
        // Close-on-exec, so no child holds the writing end of another's input open.
        if (::pipe2(in, O_CLOEXEC) != 0 || (output != Output::Full && ::pipe2(out, O_CLOEXEC) != 0)) {
            throw std::runtime_error("pipe");
        }
        if (output == Output::Full) {
            out[1] = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        } else if (output == Output::Closed) {
            ::close(out[0]);
            out[0] = -1;
        }
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::setenv("TEMP", tempFolder.c_str(), 1);
            std::string program = ZAN_CMD_LINE_BINARY;
            std::vector<std::string> words = arguments;
            std::vector<char *> argv{program.data()};
            for (std::string &word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        _stdin = in[1];
        _stdout = out[0];
    }

    ~ProgramRun()
    {
        closeStdin();
        if (!_status) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_stdout >= 0) {
            ::close(_stdout);
        }
    }

    void write(const std::string &text)
    {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(_stdin, text.data() + done, text.size() - done);
            if (n <= 0) {
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    void closeStdin()
    {
        if (_stdin >= 0) {
            ::close(_stdin);
            _stdin = -1;
        }
    }

    // Standard output up to its end.
    std::string output(std::chrono::milliseconds timeout = Corvane::Testing::kHangGuard)
    {
        std::string all;
        const auto deadline = Clock::now() + timeout;
        while (_stdout >= 0 && Clock::now() < deadline) {
            pollfd fd{_stdout, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t n = ::read(_stdout, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            all.append(buffer, static_cast<std::size_t>(n));
        }
        return all;
    }

    // The exit code (255 for -1), 128 + the signal for a process killed by one, -1000 when still running.
    int exitCode(std::chrono::milliseconds timeout = Corvane::Testing::kHangGuard)
    {
        const auto deadline = Clock::now() + timeout;
        while (!_status && Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        return _status.value_or(-1000);
    }

private:
    pid_t _pid = -1;
    int _stdin = -1;
    int _stdout = -1;
    std::optional<int> _status;
};

class ConsoleStreamsTest : public testing::Test {
protected:
    Corvane::Testing::TestFolder folder{"zan-console-streams"};
    std::string device = folder.mockDevice();
};

const std::string kGet = R"({"cmd":"controller_cfg_get","password":"Secret1!"})";
const std::string kClose = R"({"cmd":"close"})";

TEST_F(ConsoleStreamsTest, AByteOrderMarkBeforeTheFirstRequestIsSkipped)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::size_t replies;
    };
    const std::vector<Case> cases = {
        {{"-json-pipe", "0", "-device", device}, bom + kGet + "\n" + kClose + "\n", 2},
        {{"-json-mode", "-device", device}, bom + kGet, 1},
        {{"-cmd-pipe", "0", "-device", device}, bom + "-sdc\n", 1},
    };
    for (const Case &c : cases) {
        ProgramRun run(c.arguments, Output::Pipe, folder.path());
        run.write(c.input);
        run.closeStdin();
        const std::vector<json> replies = repliesIn(run.output());
        ASSERT_EQ(replies.size(), c.replies) << c.arguments[0];
        EXPECT_EQ(replies[0]["success"], true) << replies[0].dump().substr(0, 200);
        run.exitCode();
    }
}

TEST_F(ConsoleStreamsTest, ARequestTooLongIsAnsweredOnceAndThePipeGoesOn)
{
    std::string huge = R"({"cmd":"controller_cfg_set","password":"Secret1!","params":{"sensors":[{})";
    while (huge.size() < 1024 * 1024) {
        huge += ",{}";
    }
    huge += "]}}\n";
    ProgramRun run({"-json-pipe", "0", "-device", device}, Output::Pipe, folder.path());
    std::thread writer([&] {
        run.write(kGet + "\n");
        run.write(huge);
        run.write(kGet + "\n" + kClose + "\n");
    });
    const std::vector<json> replies = repliesIn(run.output());
    writer.join();
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0]["success"], true);
    EXPECT_EQ(replies[1], json::parse(R"({"error_code":"request-too-long","success":false})"));
    EXPECT_EQ(replies[2]["success"], true);
    EXPECT_EQ(replies[3], json::parse(R"({"success":true})"));
    EXPECT_EQ(run.exitCode(), 0);
}

// Replies that cannot be written make the run fail: exit code -1 (255), never a silent 0 or a death by
// SIGPIPE. A pipe session stops taking requests at once, with the device left in order.
TEST_F(ConsoleStreamsTest, AReplyThatCannotBeWrittenFailsTheRun)
{
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        Output output;
        std::string input;
        bool inputStaysOpen;
    };
    const std::vector<Case> cases = {
        {"pipe, full", {"-json-pipe", "0", "-device", device}, Output::Full, kGet + "\n" + kClose + "\n", false},
        {"pipe, closed", {"-json-pipe", "0", "-device", device}, Output::Closed, kGet + "\n" + kClose + "\n", false},
        {"pipe, full, input open", {"-json-pipe", "60000", "-device", device}, Output::Full, kGet + "\n", true},
        {"json mode, full", {"-json-mode", "-device", device}, Output::Full, kGet, false},
        {"json mode, closed", {"-json-mode", "-device", device}, Output::Closed, kGet, false},
        {"plain, full", {"-device", device, "-sdc"}, Output::Full, "", false},
        {"command pipe, closed", {"-cmd-pipe", "60000", "-device", device}, Output::Closed, "-sdc\n", true},
    };
    for (const Case &c : cases) {
        ProgramRun run(c.arguments, c.output, folder.path());
        run.write(c.input);
        if (!c.inputStaysOpen) {
            run.closeStdin();
        }
        EXPECT_EQ(run.exitCode(), 255) << c.name;
    }
    // The device file was written in order by the sessions above and still serves a normal run.
    ProgramRun check({"-json-pipe", "0", "-device", device}, Output::Pipe, folder.path());
    check.write(kGet + "\n" + kClose + "\n");
    check.closeStdin();
    const std::vector<json> replies = repliesIn(check.output());
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0]["success"], true);
    EXPECT_EQ(check.exitCode(), 0);
}

} // namespace
