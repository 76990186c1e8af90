// zan-cmd-line end to end: the real program with pipes on standard input and output, against a mock device
// file in a temporary folder.
#include "CmdLineApp.h"

#include "ChildProcess.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "FakeClock.h"
#include "LineWriter.h"
#include "MockComManager.h"
#include "OperationTable.h"
#include "ReplyPrinter.h"
#include "ScriptedInput.h"
#include "SessionOperations.h"
#include "TranscriptFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Corvane::Testing::ChildProcess;
using nlohmann::json;

// Checks the command-line program at two levels. CmdLineAppTest starts the built binary as a child
// process, writes requests to its standard input and compares replies and exit codes.
// CmdLineFlowTest runs the request loop inside the test: its run method feeds prepared text to
// CmdLineApp, whose factory returns a ScriptedDevice, and a shared DeviceScript both steers that
// device and records the calls it gets. The second level changes process-wide state such as the
// output stream and the session record, so its setup and teardown must stay in step. One more test
// covers the argument record alone.
class CmdLineAppTest : public testing::Test {
protected:
    // The caller owns the process. Processes started by one test share its folder, so a later one
    // sees what an earlier one left in the device file.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string> &arguments)
    {
        return std::make_unique<ChildProcess>(ZAN_CMD_LINE_BINARY, arguments, folder.cmdLineSetup());
    }

    // Declared before device, which is initialised from it. The processes are locals of the test
    // bodies, so they are gone before the folder is destroyed.
    Corvane::Testing::TestFolder folder{"zan-cmd-line"};
    std::string device = folder.mockDevice();
};

TEST_F(CmdLineAppTest, PipeSessionReadsWritesCommitsAndRereadsTheConfiguration)
{
    auto run = start({"-json-pipe", "0", "-device", device});
    // No newline follows this request; the closing brace is enough to complete it.
    run->write(R"({"cmd":"controller_cfg_get","password":"Secret1!"})");
    json first = run->readReply();
    ASSERT_EQ(first["success"], true) << first.dump();
    ASSERT_TRUE(first["params"].is_object());
    const int oldArea = first["params"]["area_size_x"].get<int>();
    // Picks a value that differs from the stored one, so the checks below cannot pass on an
    // unchanged configuration: 12345, or 12346 if 12345 is already there.
    const int newArea = oldArea == 12345 ? 12346 : 12345;

    // The whole configuration just read is sent back with two fields changed, so the other fields
    // go out with the values they had.
    json changed = first["params"];
    changed["area_size_x"] = newArea;
    changed["cfg_pc_name"] = "BENCH-PC";
    json set = {{"cmd", "controller_cfg_set"}, {"password", "Secret1!"}, {"params", changed}};
    run->write(set.dump() + "\n");
    json written = run->readReply();
    ASSERT_EQ(written["success"], true) << written.dump().substr(0, 300);
    EXPECT_EQ(written["params"]["area_size_x"], newArea);
    EXPECT_EQ(written["params"]["cfg_pc_name"], "BENCH-PC");
    EXPECT_TRUE(written.contains("config_hash"));

    run->write(R"({"cmd":"commit","password":"Secret1!","params":{"cfg_pc_name":"BENCH-PC"}})"
               "\n");
    json committed = run->readReply();
    ASSERT_EQ(committed["success"], true) << committed.dump().substr(0, 300);
    EXPECT_EQ(committed["params"]["area_size_x"], newArea);

    run->write(R"({"cmd":"controller_cfg_get","password":"Secret1!"})"
               "\n");
    json again = run->readReply();
    ASSERT_EQ(again["success"], true);
    EXPECT_EQ(again["params"]["area_size_x"], newArea);

    run->write(R"({"cmd":"close"})"
               "\n");
    EXPECT_EQ(run->readReply(), json::parse(R"({"success":true})"));
    EXPECT_EQ(run->waitExit(), 0);

    // The change is in the device file, so the next session sees it as well.
    std::ifstream file(folder.path() / "device.json");
    // Parsed after the process has exited, so nothing is still writing to the file.
    const json stored = json::parse(file);
    EXPECT_EQ(stored["area_size_x"], newArea);
}

TEST_F(CmdLineAppTest, RefusedOptionsPrintTheBannerAndExitWithOne)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-ulist", "-json-pipe", "5000"}, {"-device"}, {"-json-check", "-ulist"}, {"-nonsense"},
    };
    for (const auto &arguments : cases) {
        auto run = start(arguments);
        // With the input closed, a program that accepted the options by mistake would meet the end
        // of input instead of waiting for a request.
        run->closeStdin();
        EXPECT_EQ(run->waitExit(), 1) << testing::PrintToString(arguments);
        // The output is compared as a whole, so no JSON reply may appear beside the banner, even
        // where the options name a JSON mode.
        EXPECT_EQ(run->remainingOutput(),
                  "ZAN COMMAND LINE INTERFACE - VERSION 2.32.3-xun built at May 30 2025 09:35:11\n"
                  "\t CLI mode disabled.\n")
            << testing::PrintToString(arguments);
    }
}

// This mode takes one request per run and treats a pause in the input as its end, so a request
// needs neither a newline nor a closed input. Exit code 255 is -1 cut to eight bits, as POSIX
// passes it to the parent; the in-process tests below see -1 itself.
TEST_F(CmdLineAppTest, JsonModeTakesTheRequestAtTheFirstPause)
{
    {
        auto run = start({"-json-mode", "-device", device});
        // The pause counts only once the program is reading. Without this wait both halves could
        // be in the pipe before the first read and be taken as one whole request.
        ASSERT_TRUE(run->waitUntilReading());
        run->write(R"({"cmd":"controller_cfg_get",)");
        std::this_thread::sleep_for(400ms);
        run->write(R"("password":"Secret1!"})");
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"input-error","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
    }
    {
        auto run = start({"-json-mode", "-device", device});
        run->write(R"({"cmd":"controller_cfg_get","password":"Secret1!"})");
        json reply = run->readReply();
        EXPECT_EQ(reply["success"], true);
        EXPECT_TRUE(reply["params"].contains("sensors"));
        EXPECT_EQ(run->waitExit(), 0);
    }
    {
        // Standard input ends before any request.
        auto run = start({"-json-mode", "-device", device});
        run->closeStdin();
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"input-error","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
    }
    {
        auto run = start({"-json-mode", "-device", device});
        run->write(R"({"cmd":"no_such_command"})");
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"unknown-command","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
    }
    {
        // A request nested far deeper than any needs is refused instead of being handed to the message layer.
        auto run = start({"-json-mode", "-device", device});
        // Opening and closing brackets make about 400000 characters. That is less than the text
        // that gets request-too-long in the pipe test below, and the reply expected here is
        // input-error.
        const std::size_t depth = 200000;
        run->write(R"({"cmd":"controller_cfg_set","params":{"a":)" + std::string(depth, '[') + std::string(depth, ']') +
                   "}}");
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"input-error","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
    }
}

TEST_F(CmdLineAppTest, PipeAnswersMalformedRequestsAtOnceAndGoesOn)
{
    auto run = start({"-json-pipe", "0", "-device", device});
    // This request makes the connection. After it a bad request is answered and the session goes
    // on, whereas the same malformed text as the first request ends the session, as the next test
    // shows.
    run->write(R"({"cmd":"config_session_set","params":{"value":0}})");
    EXPECT_EQ(run->readReply()["success"], true);

    // Answered, not kept waiting for its end: otherwise it would swallow the requests below or go unanswered.
    run->write("{\"cmd\": oops}\n");
    EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"input-error","success":false})"));

    // A request whose parameter has the wrong type is answered, and the pipe goes on.
    run->write(R"({"cmd":"config_session_set","params":{"value":"open"}})"
               "\n");
    EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"input-error","success":false})"));

    run->write(R"({"cmd":"close"})");
    EXPECT_EQ(run->readReply(), json::parse(R"({"success":true})"));
    EXPECT_EQ(run->waitExit(), 0);
}

TEST_F(CmdLineAppTest, PipeFailuresBeforeAConnectionEndTheSession)
{
    {
        auto run = start({"-json-pipe", "0", "-device", device});
        run->write("{\"cmd\": oops}\n");
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"input-error","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
    }
    {
        auto run = start({"-json-pipe", "0", "-device", device});
        // A string that is never closed, so the request cannot complete and only its length can
        // end the wait. It is 524292 characters long with the bracket and the quote.
        std::string huge = "[\"" + std::string(524290, 'x');
        // Written from a second thread because a pipe holds far less than this text: the write can
        // block until the program reads on, and meanwhile the reply has to be read here.
        std::thread writer([&] { run->write(huge); });
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"request-too-long","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
        run->closeStdin();
        // The thread uses run and huge by reference, so it must be joined before they go out of
        // scope. The checks since its start are EXPECT and not ASSERT for the same reason: an
        // early return would destroy a joinable thread, which terminates the test program.
        writer.join();
    }
    {
        // How long the pipe waits is the intake's business (RequestIntakeTest, on the fake clock).
        auto run = start({"-json-pipe", "0", "-device", device});
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"timeout-pipe","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
    }
    {
        // USB without a controller attached answers after the connection attempts.
        auto run = start({"-json-pipe", "0", "-device", "usb"});
        run->write(R"({"cmd":"controller_cfg_get"})");
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"connection-error","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
    }
    {
        // An address with a scheme that gives no connection is answered just like a device that is
        // not there.
        auto run = start({"-json-pipe", "0", "-device", "ftp://host"});
        run->write(R"({"cmd":"controller_cfg_get"})");
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"connection-error","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
    }
}

// The session ends on its own as soon as no request can come: at the end of its input whatever its idle time.
// "-1" is the longest idle time, not the shortest: a request after more than a second of silence is answered.
TEST_F(CmdLineAppTest, PipeEndsWithItsInputAndWaitsOutSilenceUnderMinusOne)
{
    {
        // The idle time is ten minutes, so a program that waited it out after the end of input
        // would hold up the test. The end of input is reported with the same timeout-pipe code as
        // a real silence.
        auto run = start({"-json-pipe", "600000", "-device", device});
        run->write(R"({"cmd":"config_session_set","params":{"value":0}})"
                   "\n");
        EXPECT_EQ(run->readReply(), json::parse(R"({"success":true})"));
        run->closeStdin();
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"timeout-pipe","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
    }
    {
        auto run = start({"-json-pipe", "-1", "-device", device});
        // The silence is to be spent while the program reads; its startup time must not use up
        // part of the 1.5 s.
        ASSERT_TRUE(run->waitUntilReading());
        std::this_thread::sleep_for(1500ms);
        run->write(R"({"cmd":"close"})"
                   "\n");
        EXPECT_EQ(run->readReply(), json::parse(R"({"success":true})"));
        EXPECT_EQ(run->waitExit(), 0);
    }
}

// The command pipe's number bounds the wait for its first line only (1 s at least): once a line came, a later
// silence longer than that does not end the session.
TEST_F(CmdLineAppTest, CommandPipeBoundsOnlyTheWaitForItsFirstLine)
{
    {
        auto run = start({"-cmd-pipe", "0", "-device", device});
        ASSERT_TRUE(run->waitUntilReading());
        EXPECT_EQ(run->readReply(), json::parse(R"({"error_code":"timeout-pipe","success":false})"));
        EXPECT_EQ(run->waitExit(), 255);
    }
    {
        auto run = start({"-cmd-pipe", "0", "-device", device});
        run->write("-sdc\n");
        EXPECT_EQ(run->readReply(), json::parse(R"({"success":true})"));
        // Longer than the one-second minimum for the first line, so a limit still in force would
        // end the session before the second reply.
        std::this_thread::sleep_for(1500ms);
        run->write("-sdc\n");
        EXPECT_EQ(run->readReply(), json::parse(R"({"success":true})"));
        // For command lines the end of input is a normal close with exit code 0, unlike the JSON
        // pipe above, which answers timeout-pipe and exits with 255.
        run->closeStdin();
        EXPECT_EQ(run->waitExit(), 0);
    }
}

// Of the options that say how requests arrive the last sets the mode, but "-cmd-pipe" keeps input as command
// lines whatever follows it; under "-json-mode" those lines never complete, so none is answered.
TEST_F(CmdLineAppTest, TheLastModeOptionDecidesAndTheCommandPipeKeepsItsLines)
{
    struct Case {
        std::vector<std::string> options;
        std::string input;
        // Expected replies in the order they are read; empty where the program must stay silent.
        std::vector<std::string> replies;
        int exit;
    };
    // The first two rows end in -json-check and succeed on empty input, while the third names the
    // same option first, ends in -json-mode and has its request answered. In the last row both
    // command lines end with a newline, yet nothing is printed and the run still exits with 0.
    const std::vector<Case> cases = {
        {{"-json-mode", "-json-check"}, "", {R"({"success":true})"}, 0},
        {{"-json-pipe", "0", "-json-check"}, "", {R"({"success":true})"}, 0},
        {{"-json-check", "-json-mode"},
         R"({"cmd":"var_get","params":{"id":2}})",
         {R"({"params":{"id":2,"value":0},"success":true})"},
         0},
        {{"-json-mode", "-cmd-pipe", "0"}, "-sdc\n", {R"({"success":true})"}, 0},
        {{"-cmd-pipe", "0", "-json-check"}, "-set-safe-add 1\n", {R"({"success":false})"}, 255},
        {{"-cmd-pipe", "0", "-json-mode"}, "-set-safe-add 1\n-sdc\n", {}, 0},
    };
    for (const Case &c : cases) {
        // The device goes in front, so the mode options keep the order that the row gives them.
        std::vector<std::string> arguments = {"-device", device};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        auto run = start(arguments);
        run->write(c.input);
        // A single JSON request is taken at the first pause; the end of input would otherwise come first.
        std::this_thread::sleep_for(300ms);
        run->closeStdin();
        for (const std::string &reply : c.replies) {
            EXPECT_EQ(run->readReply(), json::parse(reply)) << testing::PrintToString(c.options);
        }
        EXPECT_EQ(run->waitExit(), c.exit) << testing::PrintToString(c.options);
        // Catches surplus replies. For the last row, which expects none, this is the check that
        // the program printed nothing.
        EXPECT_EQ(run->remainingOutput(), "") << testing::PrintToString(c.options);
    }
}

TEST_F(CmdLineAppTest, ClientInitialisationNeedsNoDeviceAndKeepsThePipeOpen)
{
    auto run = start({"-json-pipe", "0", "-device", device});
    run->write(R"({"cmd":"init_cli","params":{"customer_code":"JX001"}})");
    json reply = run->readReply();
    EXPECT_EQ(reply["success"], true);
    EXPECT_EQ(reply["params"]["otp_secret"], "HQ4LLF6ZTG3WWQYX3EVMA3PLRN3MPURTXH8VGIN8TKDCL7LOHKF6");
    // The next request still connects to the device.
    run->write(R"({"cmd":"controller_cfg_get","password":"Secret1!"})");
    EXPECT_EQ(run->readReply()["success"], true);
    run->write(R"({"cmd":"close"})");
    EXPECT_EQ(run->readReply(), json::parse(R"({"success":true})"));
    EXPECT_EQ(run->waitExit(), 0);

    EXPECT_EQ(Corvane::otpSecretFor("WW000"), "MZMC3DSA8LMH3VCS0RVNO7GTRA4NBOOUAJ3EICE7YDBE8GHXYH9H");
    EXPECT_EQ(Corvane::otpSecretFor("jx001"), "");
    EXPECT_EQ(Corvane::otpSecretFor("J"), "");
}

// The events section of a report (section 1), without the header, which carries the time of the download.
std::string eventRecordsOf(const fs::path &report)
{
    // A report that cannot be opened gives an empty string; the caller rules this out for the
    // first report before it compares the two.
    std::ifstream in(report);
    std::string line;
    std::string records;
    bool inRecords = false;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a starts-with test. The flag is set anew at each section heading: the heading of section
        // 1 is copied along with its records, and the heading of the next section ends the copy.
        if (line.rfind("[Section", 0) == 0) {
            inRecords = line.rfind("[Section 1", 0) == 0;
        }
        if (inRecords) {
            records += line + "\n";
        }
    }
    return records;
}

// A log format empties a controller's event log, while the mock device's report keeps its fixed events.
TEST_F(CmdLineAppTest, LogFormatEmptiesTheControllersEventsNotTheMocks)
{
    struct Case {
        const char *device;
        // Also selects the device and password: true means the simulated controller over HTTP,
        // false the mock device file.
        bool emptied;
    };
    // Started once, before the loop, with five event records; only the http pass connects to it.
    // That pass builds its address from the port, hence the assertion that there is one.
    Corvane::Testing::SimulatorProgram simulator({"--event-records", "5"}, folder.path());
    ASSERT_FALSE(simulator.port.empty());
    for (const Case &c : {Case{"mock", false}, Case{"http", true}}) {
        SCOPED_TRACE(c.device);
        const std::string address = c.emptied ? "http://127.0.0.1:" + simulator.port : device;
        const std::string password = c.emptied ? "Admin-1234" : "Secret1!";
        const fs::path before = folder.path() / (std::string(c.device) + "-before.txt");
        const fs::path after = folder.path() / (std::string(c.device) + "-after.txt");
        auto run = start({"-json-pipe", "0", "-device", address});
        // Writes a report to the given file and returns the reply. The reply is read before the
        // next request goes out, so the two stay paired.
        const auto download = [&](const fs::path &file) {
            json request = {{"cmd", "log_download"}, {"password", password}, {"params", {{"file", file.string()}}}};
            run->write(request.dump() + "\n");
            return run->readReply();
        };
        EXPECT_EQ(download(before)["success"], true);
        // No password is sent here: the session opened by the download before it is still in use.
        run->write(R"({"cmd":"log_format"})"
                   "\n");
        EXPECT_EQ(run->readReply(), json::parse(R"({"success":true})"));
        EXPECT_EQ(download(after)["success"], true);
        run->write(R"({"cmd":"close"})"
                   "\n");
        EXPECT_EQ(run->readReply(), json::parse(R"({"success":true})"));
        EXPECT_EQ(run->waitExit(), 0);

        const std::string was = eventRecordsOf(before);
        const std::string is = eventRecordsOf(after);
        // Two empty texts would compare as equal and let the mock pass succeed without any
        // records, so the first report must have some.
        ASSERT_FALSE(was.empty());
        // The texts must be equal for the mock and differ for the controller. The check for the
        // Empty marker after it makes sure that the difference is an emptied log and not some
        // other change.
        EXPECT_EQ(is == was, !c.emptied) << is;
        EXPECT_EQ(is.find("\nEmpty\n") != std::string::npos, c.emptied) << is;
    }
}

// ---- The request loop in process, with a scripted device and input ---------------------------------------

struct DeviceScript {
    // Taken from the front, one for each connect call, so a second run in the same test needs new
    // entries.
    std::deque<int> connectResults; // 1 connects, 0 fails, -1 throws; missing entries fail
    bool supported = true;
    // What holdSession returns: 0 lets the request go on, 1 is answered as invalid-password and 6
    // as account-temporarely-locked.
    int loginCode = 0;
    int connects = 0;
    int disconnects = 0;
    int logins = 0;
    int reads = 0;
    std::vector<std::string> commits; // "<pc name> <flag>"
};

// A device whose answers come from a script and whose calls are noted in it. It keeps a reference,
// so the counts can still be read after the device is gone; the script belongs to the fixture and
// has to outlive the device.
class ScriptedDevice final : public Corvane::MockComManager {
public:
    explicit ScriptedDevice(DeviceScript &script) : _script(script) {}
    bool connect(std::string, std::string, std::string, std::string password) override
    {
        ++_script.connects;
        const int result = _script.connectResults.empty() ? 0 : _script.connectResults.front();
        // The entry is removed before the throw below, so an attempt that throws uses up its
        // result like any other and the next attempt gets the next one.
        if (!_script.connectResults.empty()) {
            _script.connectResults.pop_front();
        }
        if (result < 0) {
            throw std::runtime_error("device file cannot be loaded");
        }
        // Stored even when the attempt then reports failure. The reply for an unsupported
        // controller shows this 25 as param_vers, and the fixture puts the old session record back
        // after the test.
        Corvane::comSessionState.paramVers = 25;
        Corvane::comSessionState.sessionPassword = password;
        return result == 1;
    }
    bool disconnect() override
    {
        ++_script.disconnects;
        return true;
    }
    bool isProtocolSupported() override { return _script.supported; }
    int holdSession(u8 *) override
    {
        ++_script.logins;
        return _script.loginCode;
    }
    bool getJsonSystemConfiguration(Corvane::ConfigurationParams *configuration) override
    {
        ++_script.reads;
        // One field is enough to tell a reply that carries the configuration from one that does
        // not.
        json content = {{"area_size_x", 1}};
        configuration->parse(&content);
        return true;
    }
    bool setDefaultParamsDynamic() override { return true; }
    bool setConfigSession(u8) override { return true; }
    bool commit(const char *pcName, u8 flag, std::string *) override
    {
        // Name and flag are joined by a blank, so a test can compare the order of commits and
        // their flags in one list.
        _script.commits.push_back(std::string(pcName) + " " + std::to_string(flag));
        return true;
    }

private:
    DeviceScript &_script;
};

// Each test gets its own script, output and fake clock, while the session record, the modes and
// the output target belong to the whole process. Those are set to known values before a test and
// put back after it, so tests do not affect one another.
class CmdLineFlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved = Corvane::comSessionState;
        Corvane::cmdPipeMode = false;
        Corvane::setCsvMode(false);
        Corvane::LineWriter::setOutput(&output);
    }
    void TearDown() override
    {
        // The stream is a member of this fixture. If the writer still pointed at it, later output
        // would go to a destroyed object.
        Corvane::LineWriter::setOutput(nullptr);
        Corvane::cmdPipeMode = false;
        Corvane::setCsvMode(false);
        Corvane::comSessionState = saved;
    }

    // With inputEnds false the input stays open after the text, so the run has to end through a
    // close request, an error or a timeout on the fake clock. The result is the exit code before
    // the system cuts it to eight bits, so a failure is -1.
    int run(std::vector<std::string> words, std::string input, bool inputEnds = true)
    {
        // The input is there from the start; once it is taken, waits advance the fake clock.
        Corvane::Testing::TimedInput source(fake.clock());
        source.hold(std::move(input));
        if (inputEnds) {
            source.endAt(std::chrono::milliseconds(0));
        }
        // The app calls this when it needs a device. The recorded kinds show which transport was
        // chosen and how many devices were made.
        Corvane::CmdLineApp app(source, [this](std::int32_t kind) -> std::unique_ptr<Corvane::IComManager> {
            kinds.push_back(kind);
            return std::make_unique<ScriptedDevice>(script);
        });
        return Corvane::Testing::runInProcess(app, std::move(words));
    }

    // The replies printed so far (log lines left out).
    std::vector<json> replies() const { return Corvane::Testing::repliesIn(output.str()); }

    Corvane::Testing::ScopedFakeClock fake;
    Corvane::ComSessionState saved;
    // Collects the text of successive runs. A test that runs the app twice clears it in between,
    // because replies reads it from the start.
    std::ostringstream output;
    DeviceScript script;
    std::vector<std::int32_t> kinds;
};

TEST_F(CmdLineFlowTest, ThreeConnectionAttemptsHalfASecondApart)
{
    // The exception in second place counts as a failed attempt like the zeros around it and does
    // not break off the series.
    script.connectResults = {0, -1, 0};
    EXPECT_EQ(run({"-json-mode", "-device", "mock"}, R"({"cmd":"controller_cfg_get"})"), -1);
    EXPECT_EQ(replies(), std::vector<json>{json::parse(R"({"error_code":"connection-error","success":false})")});
    EXPECT_EQ(script.connects, 3);
    EXPECT_EQ(script.disconnects, 4); // after each failed attempt, and at the end
    // Two waits for three attempts: none follows the last one.
    EXPECT_EQ(fake.clock().sleeps(), (std::vector<std::chrono::milliseconds>{500ms, 500ms}));
    // A single entry, so one device object served all three attempts.
    EXPECT_EQ(kinds, std::vector<std::int32_t>{Corvane::TransportMock});
}

TEST_F(CmdLineFlowTest, UnsupportedControllerAnswersWithItsRevisionOnly)
{
    script.connectResults = {1};
    script.supported = false;
    EXPECT_EQ(run({"-json-mode", "-device", "mock"}, R"({"cmd":"controller_cfg_get"})"), -1);
    const std::vector<json> answered = replies();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0]["error_code"], "unsupported-device-error");
    EXPECT_EQ(answered[0]["success"], false);
    // The revision that ScriptedDevice::connect put into the session record. It is known without
    // reading the configuration, which the read count of 0 confirms.
    EXPECT_EQ(answered[0]["params"]["param_vers"], 25);
    EXPECT_FALSE(answered[0]["params"].contains("area_size_x"));
    EXPECT_EQ(script.reads, 0);

    // In a plain run the text reply says the operation failed and the exit code is -1.
    output.str("");
    // The first run took the only scripted result, and an empty list would make this connection
    // fail before the revision is checked.
    script.connectResults = {1};
    EXPECT_EQ(run({"-device", "mock", "-sdc"}, ""), -1);
    EXPECT_NE(output.str().find("Operation failed!\n"), std::string::npos);
}

TEST_F(CmdLineFlowTest, LoginFailuresAreAnsweredWithoutRunningTheOperation)
{
    script.connectResults = {1};
    script.loginCode = 1;
    EXPECT_EQ(run({"-json-mode", "-device", "mock"}, R"({"cmd":"controller_cfg_get","password":"wrong"})"), -1);
    EXPECT_EQ(replies(), std::vector<json>{json::parse(R"({"error_code":"invalid-password","success":false})")});
    // A refused password is tried once; the login is not repeated as a failed connection is.
    EXPECT_EQ(script.logins, 1);
    EXPECT_EQ(script.reads, 0);

    output.str("");
    // The output and the connection result of the first run are both used up, so they are renewed;
    // otherwise the first reply found would be the old one and the new run would not connect.
    script.connectResults = {1};
    script.loginCode = 6;
    EXPECT_EQ(run({"-json-mode", "-device", "mock"}, R"({"cmd":"controller_cfg_get","password":"x"})"), -1);
    EXPECT_EQ(replies()[0]["error_code"], "account-temporarely-locked");
}

TEST_F(CmdLineFlowTest, PipeKeepsOneConnectionAcrossRequests)
{
    script.connectResults = {1};
    // Six requests with nothing between them: the end of each JSON object separates it from the
    // next. The last one comes after close and is not answered, which leaves five replies.
    const std::string input = R"({"cmd":"controller_cfg_get","password":"x"})"
                              R"({"cmd":"nope"})"
                              R"({"cmd":"init_cli"})"
                              R"({"cmd":"controller_cfg_get"})"
                              R"({"cmd":"close"})"
                              R"({"cmd":"controller_cfg_get"})";
    EXPECT_EQ(run({"-json-pipe", "0", "-device", "mock"}, input, false), 0);
    const std::vector<json> answered = replies();
    ASSERT_EQ(answered.size(), 5u);
    EXPECT_EQ(answered[0]["success"], true);
    EXPECT_EQ(answered[1], json::parse(R"({"error_code":"unknown-command","success":false})"));
    EXPECT_EQ(answered[2]["success"], true);
    EXPECT_EQ(answered[3]["success"], true);
    EXPECT_EQ(answered[4], json::parse(R"({"success":true})"));
    EXPECT_EQ(script.connects, 1);
    // The password comes with the first request, and the later ones use that login.
    EXPECT_EQ(script.logins, 1);
    // Two configuration requests are served before close; a count of 3 would mean that the one
    // after it had run as well.
    EXPECT_EQ(script.reads, 2);
    EXPECT_EQ(script.disconnects, 1);
}

} // namespace

namespace {

// A pass served without a device keeps the pipe open for failed requests, as a connection would, until a
// connection attempt fails.
TEST_F(CmdLineFlowTest, PipeServedWithoutADeviceGoesOnUntilAConnectionFails)
{
    // These are the three attempts made for one request, controller_cfg_get. Its failure ends the
    // pipe before close is read, so five requests get four replies.
    script.connectResults = {0, 0, 0};
    const std::string input = R"({"cmd":"init_cli"})"
                              "{\"cmd\": oops}\n"
                              R"({"cmd":"nope"})"
                              R"({"cmd":"controller_cfg_get"})"
                              R"({"cmd":"close"})";
    EXPECT_EQ(run({"-json-pipe", "0", "-device", "mock"}, input, false), -1);
    const std::vector<json> answered = replies();
    ASSERT_EQ(answered.size(), 4u);
    EXPECT_EQ(answered[0]["success"], true);
    EXPECT_EQ(answered[1], json::parse(R"({"error_code":"input-error","success":false})"));
    EXPECT_EQ(answered[2], json::parse(R"({"error_code":"unknown-command","success":false})"));
    EXPECT_EQ(answered[3], json::parse(R"({"error_code":"connection-error","success":false})"));
    EXPECT_EQ(script.connects, 3);
}

} // namespace

namespace {

// Each request of a pipe starts from an empty record: a value that an earlier request (or the pipe option
// itself) left in a number does not reach the next operation.
TEST_F(CmdLineFlowTest, NothingOfARequestReachesTheNext)
{
    script.connectResults = {1};
    // Only number1 is carried: the commit flag is the value an earlier request of the session left there.
    const std::string input = R"({"cmd":"commit","params":{"cfg_pc_name":"PC-1","skip_return_cfg":true}})"
                              R"({"cmd":"config_session_set","params":{"value":1}})"
                              R"({"cmd":"commit","params":{"cfg_pc_name":"PC-2","skip_return_cfg":true}})"
                              R"({"cmd":"config_session_set","params":{"value":0}})"
                              R"({"cmd":"commit","params":{"cfg_pc_name":"PC-3","skip_return_cfg":true}})"
                              R"({"cmd":"close"})";
    EXPECT_EQ(run({"-json-pipe", "0", "-device", "mock"}, input, false), 0);
    ASSERT_EQ(replies().size(), 6u);
    // With skip_return_cfg the commit replies leave out the configuration, so all six have the
    // same plain form.
    for (const json &reply : replies()) {
        EXPECT_EQ(reply, json::parse(R"({"success":true})"));
    }
    // PC-1 is committed before any value was set and gets 0, PC-2 follows the value 1 and PC-3 the
    // value 0. The names differ, so one left over from an earlier commit would show here.
    EXPECT_EQ(script.commits, (std::vector<std::string>{"PC-1 0", "PC-2 1", "PC-3 0"}));
}

TEST(CommandLineArgsRecordTest, StartRequestEmptiesWhatARequestFills)
{
    // The fields checked below get values other than their empty ones, so a reset that left one
    // out would be noticed.
    Corvane::CommandLineArgs args;
    args.user = "u";
    args.password = "p";
    args.mode = Corvane::kModePipe;
    args.deviceString = "mock";
    args.pipeTimeoutMs = 4000;
    args.operation = Corvane::Op::Commit;
    args.comProgress = true;
    args.number1 = 1;
    args.number2 = 2;
    args.number3 = 3;
    args.number4 = 4;
    args.smallNumber = 5;
    args.flag = 6;
    // Filled to the last byte without a terminator. The checks look at the whole arrays, since
    // clearing just the first character would leave the old text behind it.
    std::memset(args.text1, 'a', sizeof args.text1);
    std::memset(args.text2, 'b', sizeof args.text2);
    std::memset(args.text3, 'c', sizeof args.text3);
    args.text4.fill(7);
    args.message = Corvane::createMessage(json::parse(R"({"cmd":"close"})"));
    args.settings.csvMode = true;

    args.startRequest();
    EXPECT_EQ(args.number1, 1u); // the commit flag source of the session
    // The combined value is 0 only if all three numbers are 0.
    EXPECT_EQ(args.number2 | args.number3 | args.number4, 0u);
    EXPECT_EQ(args.smallNumber, 0);
    EXPECT_EQ(args.flag, 0);
    EXPECT_TRUE(std::all_of(std::begin(args.text1), std::end(args.text1), [](char c) { return c == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(args.text2), std::end(args.text2), [](char c) { return c == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(args.text3), std::end(args.text3), [](char c) { return c == 0; }));
    EXPECT_TRUE(std::all_of(args.text4.begin(), args.text4.end(), [](std::uint32_t v) { return v == 0; }));
    EXPECT_EQ(args.message, nullptr);
    EXPECT_TRUE(args.settings.empty());
    // What belongs to the connection and the pipe stays.
    EXPECT_EQ(args.user, "u");
    EXPECT_EQ(args.password, "p");
    EXPECT_EQ(args.mode, Corvane::kModePipe);
    EXPECT_EQ(args.deviceString, "mock");
    EXPECT_EQ(args.pipeTimeoutMs, 4000u);
}

} // namespace
