#include "CapabilityFlags.h"
#include "ChildProcess.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "CtrlHttpsInterface.h"
#include "FakeClock.h"
#include "ParserAndFormatters.h"
#include "SensorInfo.h"
#include "ZANPayload.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

class ControllerSimulatorProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capabilityFlags = {};
        comSessionState = {};
    }

    void TearDown() override
    {
        manager.disconnect();
        CtrlHttpsInterface::setTestCertificateAuthorities({});
        capabilityFlags = {};
        comSessionState = {};
    }

    // Starts the program and reads the port it prints first.
    std::string start(const std::vector<std::string> &arguments)
    {
        program = std::make_unique<ChildProcess>(ZAN_CONTROLLER_SIMULATOR_BINARY, arguments);
        const std::optional<std::string> port = program->readLine(kHangGuard);
        if (!port || port->empty() || port->find_first_not_of("0123456789") != std::string::npos) {
            ADD_FAILURE() << "no port line";
            return {};
        }
        return "127.0.0.1:" + *port;
    }

    ScopedFakeClock clock;
    std::unique_ptr<ChildProcess> program;
    ComManager manager;
};

// Also lists, as it ends, each request that came whole: the attempts of a run are counted there.
TEST_F(ControllerSimulatorProgramTest, ServesTheControllerOverHttpUntilItsInputCloses)
{
    TestFolder folder("simulator-log");
    const std::filesystem::path requestLog = folder.path() / "requests.txt";
    const std::string address = start(
        {"--revision", "30", "--user", "otto:Otto-1234:1", "--sensors", "4", "--request-log", requestLog.string()});
    ASSERT_FALSE(address.empty());
    ASSERT_TRUE(manager.connect("http", address, "otto", "Otto-1234"));
    EXPECT_EQ(comSessionState.paramVers, 30u);
    u8 seconds = 0;
    ZANUserRecord record{};
    ASSERT_EQ(manager.verifyPassword("otto", "Otto-1234", &seconds, &record), 0);
    EXPECT_EQ(record.accessLevel, 1);
    std::vector<SensorInfo> sensors;
    ASSERT_TRUE(manager.getSensorsInfoRev(sensors, 6));
    ASSERT_EQ(sensors.size(), 6u);
    EXPECT_TRUE(sensors[3].isConnected());
    EXPECT_FALSE(sensors[4].isConnected());
    manager.disconnect();

    program->closeStdin();
    EXPECT_EQ(program->waitExit(kHangGuard), 0);
    std::ifstream log(requestLog);
    ASSERT_TRUE(log.is_open());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    // One line a request: its method, its path and its body's length. The connection's check comes first, then
    // the safety packets, each a body of its own.
    ASSERT_GE(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::string method;
        std::string path;
        std::size_t length = 0;
        std::string rest;
        EXPECT_TRUE(words >> method >> path >> length && !(words >> rest)) << lines[i];
        EXPECT_EQ(method + " " + path, i == 0 ? "PUT /loopback" : "PUT /singleRawCommand") << lines[i];
        EXPECT_GT(length, 0u) << lines[i];
    }
}

TEST_F(ControllerSimulatorProgramTest, ServesHttpsWithTheCertificateAuthorityItWrote)
{
    const std::filesystem::path caFile =
        std::filesystem::temp_directory_path() / ("simulator-ca-" + std::to_string(::getpid()) + ".pem");
    const std::string address =
        start({"--https", "--ca-file", caFile.string(), "--revision", "27", "--admin-password", "Secret-42"});
    ASSERT_FALSE(address.empty());
    std::ifstream in(caFile);
    std::stringstream pem;
    pem << in.rdbuf();
    std::filesystem::remove(caFile);
    ASSERT_NE(pem.str().find("BEGIN CERTIFICATE"), std::string::npos);
    CtrlHttpsInterface::setTestCertificateAuthorities({pem.str()});

    ASSERT_TRUE(manager.connect("https", address, "admin", "Secret-42"));
    EXPECT_EQ(comSessionState.paramVers, 27u);
    u8 seconds = 0;
    EXPECT_EQ(manager.verifyPassword("admin", "Secret-42", &seconds, nullptr), 0);
    EXPECT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 1);
    manager.disconnect();

    ::kill(program->pid(), SIGTERM);
    EXPECT_EQ(program->waitExit(kHangGuard), 0);
}

TEST_F(ControllerSimulatorProgramTest, BootModeSilenceAndRefusedOptions)
{
    const std::string address = start({"--boot"});
    ASSERT_FALSE(address.empty());
    ASSERT_TRUE(manager.connect("http", address, "admin", ""));
    EXPECT_TRUE(comSessionState.bootMode);
    manager.disconnect();
    program.reset();

    // A controller that never answers: the connect fails within its attempts, without waiting for time-outs.
    const std::string silent = start({"--silent"});
    ASSERT_FALSE(silent.empty());
    EXPECT_FALSE(manager.connect("http", silent, "admin", "Admin-1234"));
    manager.disconnect();
    program.reset();

    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--revision", "x"}, {"--sensors", "7"}, {"--user", "nameonly"}, {"--what"}}) {
        ChildProcess refused(ZAN_CONTROLLER_SIMULATOR_BINARY, arguments);
        EXPECT_EQ(refused.waitExit(kHangGuard), 2) << arguments.front();
    }
}

TEST_F(ControllerSimulatorProgramTest, DeviationOptionsChangeTheNextAnswersOfACommand)
{
    // By name or number, in the order given: one short record, then three refusals, then the real list.
    const std::string address = start(
        {"--reply", "GET_USER_LIST=04", "--nack", "GET_USER_LIST=4", "--nack", "89=4", "--nack", "GET_USER_LIST=4"});
    ASSERT_FALSE(address.empty());
    ASSERT_TRUE(manager.connect("http", address, "admin", "Admin-1234"));
    u8 seconds = 0;
    ASSERT_EQ(manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr), 0);
    std::vector<UserListEntry> users;
    EXPECT_EQ(manager.getUserList(&users), 5);
    EXPECT_EQ(manager.getUserList(&users), 8);
    EXPECT_EQ(manager.getUserList(&users), 4);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_STREQ(users[0].name, "admin");
    manager.disconnect();
    program.reset();

    for (const std::vector<std::string> &arguments : {std::vector<std::string>{"--reply", "GET_STATUS"},
                                                      {"--reply", "GET_STATUS=0"},
                                                      {"--nack", "NO_SUCH=4"},
                                                      {"--nack", "GET_STATUS"},
                                                      {"--corrupt-reply", "GET_STATUS=1"},
                                                      {"--no-answer", "256"}}) {
        ChildProcess refused(ZAN_CONTROLLER_SIMULATOR_BINARY, arguments);
        EXPECT_EQ(refused.waitExit(kHangGuard), 2) << arguments.front() << " " << arguments.back();
    }
}

// It serves while its input stays open; the end of its input, SIGINT (Ctrl+C) and SIGTERM each end it with exit code
// 0, and its port serves no more. Input that is already at its end (a background job of a script) ends it at once.
TEST_F(ControllerSimulatorProgramTest, EndsWithItsInputOrAStopSignal)
{
    for (const int stop : {0, SIGINT, SIGTERM}) {
        const std::string address = start({});
        ASSERT_FALSE(address.empty());
        ASSERT_TRUE(manager.connect("http", address, "admin", "Admin-1234")) << stop;
        manager.disconnect();
        if (stop == 0) {
            program->closeStdin();
        } else {
            ::kill(program->pid(), stop);
        }
        EXPECT_EQ(program->waitExit(kHangGuard), 0) << stop;
        EXPECT_FALSE(manager.connect("http", address, "admin", "Admin-1234")) << stop;
        manager.disconnect();
        program.reset();
    }

    program = std::make_unique<ChildProcess>(ZAN_CONTROLLER_SIMULATOR_BINARY, std::vector<std::string>{});
    program->closeStdin();
    const std::optional<std::string> port = program->readLine(kHangGuard);
    ASSERT_TRUE(port.has_value() && !port->empty());
    EXPECT_EQ(port->find_first_not_of("0123456789"), std::string::npos) << *port;
    EXPECT_EQ(program->waitExit(kHangGuard), 0);
}

// --port serves on the port given.
TEST_F(ControllerSimulatorProgramTest, ServesOnThePortGiven)
{
    // A port that was free a moment ago.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr *>(&where), sizeof where), 0);
    socklen_t length = sizeof where;
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr *>(&where), &length), 0);
    const std::string free = std::to_string(ntohs(where.sin_port));
    ::close(probe);

    EXPECT_EQ(start({"--port", free}), "127.0.0.1:" + free);
    ASSERT_TRUE(manager.connect("http", "127.0.0.1:" + free, "admin", "Admin-1234"));
    manager.disconnect();
}

// The options that the program takes (its table in main.cpp), its usage text, the head of its source and what the
// README and the developer's guide give it name the same options, so a user who reads any of them can start it.
TEST_F(ControllerSimulatorProgramTest, UsageHeadAndDocsNameTheOptionsItTakes)
{
    const std::filesystem::path root = ZAN_SOURCE_ROOT;
    const auto read = [](const std::filesystem::path &path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(text.str().empty()) << path;
        return text.str();
    };
    const auto optionsIn = [](const std::string &text) {
        std::set<std::string> names;
        const std::regex option("--[a-z][a-z0-9-]*");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
            names.insert(it->str());
        }
        return names;
    };

    TestFolder folder("simulator-usage");
    ChildSetup setup;
    setup.stderrPath = (folder.path() / "usage.txt").string();
    {
        ChildProcess help(ZAN_CONTROLLER_SIMULATOR_BINARY, {"--help"}, setup);
        EXPECT_EQ(help.waitExit(kHangGuard), 2);
    }
    const std::set<std::string> usage = optionsIn(read(setup.stderrPath));

    const std::string source = read(root / "tests" / "controller-simulator" / "main.cpp");
    std::set<std::string> taken;
    const std::regex row("\\{\"(--[a-z0-9-]+)\",");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), row); it != std::sregex_iterator(); ++it) {
        taken.insert((*it)[1].str());
    }
    ASSERT_GT(taken.size(), 20u);
    EXPECT_EQ(usage, taken);
    std::set<std::string> head = optionsIn(source.substr(0, source.find("#include")));
    head.erase("--help"); // named there as an option it refuses
    EXPECT_EQ(head, taken);

    // In the docs, an option of a paragraph that speaks of the simulator is the simulator's unless the code span
    // or quote it stands in starts with another program (`cmake --build`).
    for (const char *doc : {"README.md", "docs/developer-guide.md"}) {
        const std::string text = read(root / doc);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find("\n\n", start), text.size());
            const std::string paragraph = text.substr(start, end - start);
            start = end + 2;
            if (paragraph.find("simulator") == std::string::npos) {
                continue;
            }
            const std::regex option("--[a-z][a-z0-9-]*");
            for (auto it = std::sregex_iterator(paragraph.begin(), paragraph.end(), option);
                 it != std::sregex_iterator(); ++it) {
                const std::string before = paragraph.substr(0, static_cast<std::size_t>(it->position()));
                const std::size_t opening = before.find_last_of("`\"\n");
                const std::string context = opening == std::string::npos ? before : before.substr(opening + 1);
                const std::size_t first = context.find_first_not_of(' ');
                const bool simulators = first == std::string::npos || context.compare(first, 2, "--") == 0 ||
                                        context.find("controller-simulator") != std::string::npos;
                // --help is named as the way to print the usage, which any option it does not take prints.
                EXPECT_TRUE(!simulators || taken.count(it->str()) || it->str() == "--help")
                    << doc << " gives the simulator " << it->str() << ":\n"
                    << paragraph;
            }
        }
    }
}

} // namespace
