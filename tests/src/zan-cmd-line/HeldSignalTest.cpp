// zan-cmd-line receiving SIGTERM or SIGINT while it writes a configuration to a controller: the real program
// against the simulated controller over HTTP, the signal sent while the controller holds a block of the write.
#include "ChildProcess.h"
#include "LegacyImages.h"
#include "ControllerSimulator.h"
#include "SimulatedController.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using namespace Corvane;
using namespace Corvane::Testing;

class HeldSignalTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A controller past its first start with one dynamic configuration, as the configuration application
        // finds it.
        controller.configure([](SimulatedController::State &s) {
            s.parameters[17] = 1;
            s.parameters[158] = 100;
            s.parameters[212] = 8;
        });
        http.setDefaultKeepAlive("timeout=100000");
        http.attach(&controller);
        // The first block of the configuration stream is answered only once the test lets it go.
        hold(ZAN_CMD_SET_STREAMED_CONFIG);
    }

    // The first request of `command` is answered only once the test lets it go.
    void hold(u8 command)
    {
        http.setHandler(command, [this](const ZANPacket &request, ZANPacket &reply) {
            std::unique_lock<std::mutex> lock(mutex);
            if (!blockHeld) {
                blockHeld = true;
                changed.notify_all();
                changed.wait_for(lock, kHangGuard, [this] { return released; });
            }
            lock.unlock();
            controller.answer(request, reply);
        });
    }

    void TearDown() override
    {
        release();
        http.clearHandler(ZAN_CMD_SET_STREAMED_CONFIG);
        http.clearHandler(ZAN_CMD_COMMIT);
        http.clearHandler(ZAN_CMD_SET_BOOTLOADER);
        http.attach(nullptr);
    }

    std::unique_ptr<ChildProcess> start(const std::vector<std::pair<std::string, std::string>> &environment = {
                                            {"ZAN_TEST_SKIP_WAITS", "1"}})
    {
        return std::make_unique<ChildProcess>(
            ZAN_CMD_LINE_BINARY, std::vector<std::string>{"-json-pipe", "0", "-device", "http://" + http.address()},
            folder.cmdLineSetup(environment));
    }

    // Reads the configuration and asks for it to be written back with a change; true once the controller holds
    // the held request of the write.
    bool startWrite(ChildProcess &program)
    {
        program.write(R"({"cmd":"controller_cfg_get","password":"Admin-1234"})"
                      "\n");
        json read = program.readReply();
        if (read.value("success", false) != true) {
            ADD_FAILURE() << read.dump();
            return false;
        }
        json params = read["params"];
        params["area_size_x"] = 12340;
        const json request = {{"cmd", "controller_cfg_set"}, {"password", "Admin-1234"}, {"params", params}};
        program.write(request.dump() + "\n");
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [this] { return blockHeld; });
    }

    // Sends `signal` while the controller holds its request, then lets the request be answered.
    void signalWhileHeld(ChildProcess &program, int signal)
    {
        ASSERT_EQ(::kill(program.pid(), signal), 0);
        // The signal is in before the held request is answered.
        std::this_thread::sleep_for(300ms);
        release();
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

    TestFolder folder{"zan-held-signal"};
    SimulatedController controller{33};
    ControllerSimulator http;
    std::mutex mutex;
    std::condition_variable changed;
    bool blockHeld = false;
    bool released = false;
};

TEST_F(HeldSignalTest, SignalDuringAWriteStopsBeforeTheCommitAndEndsTheSession)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        controller.configure([](SimulatedController::State &s) { s.config.configSessions.clear(); });
        {
            std::lock_guard<std::mutex> lock(mutex);
            blockHeld = false;
            released = false;
        }
        auto program = start();
        ASSERT_TRUE(startWrite(*program));
        const u32 commitsBefore = controller.state().config.commits;
        signalWhileHeld(*program, signal);

        const json reply = program->readReply(kHangGuard);
        EXPECT_EQ(reply.value("error_code", ""), "set-configuration-error") << reply.dump();
        EXPECT_EQ(reply.value("success", true), false) << reply.dump();
        EXPECT_EQ(program->waitExit().value_or(-1000), 255);
        const SimulatedController::State state = controller.state();
        EXPECT_EQ(state.config.commits, commitsBefore) << "nothing committed";
        EXPECT_TRUE(controller.requests(ZAN_CMD_COMMIT).empty());
        EXPECT_EQ(state.config.configSessions, (std::vector<u8>{1, 0})) << "the session entered, then ended";
        EXPECT_EQ(state.parameters[100], 0u) << "the active configuration is the one before";
        controller.clearRequests();
    }
}

TEST_F(HeldSignalTest, SecondSignalEndsTheProcessAtOnce)
{
    auto program = start();
    ASSERT_TRUE(startWrite(*program));
    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(::kill(program->pid(), SIGINT), 0);
    // Ended while the controller still holds the block: no reply, killed by the second signal.
    EXPECT_EQ(program->waitExit().value_or(-1000), 128 + SIGINT);
    EXPECT_EQ(program->remainingOutput().find("\"success\""), std::string::npos);
    release();
    EXPECT_EQ(controller.state().config.commits, 0u);
}

} // namespace

namespace {

// A signal that comes while the commit is under way comes too late to stop it: the configuration is committed
// and the request gets its normal reply; the process takes no further request and its exit code says success,
// as the reply does.
TEST_F(HeldSignalTest, SignalDuringTheCommitGivesTheNormalReplyAndASuccessfulExit)
{
    http.clearHandler(ZAN_CMD_SET_STREAMED_CONFIG);
    hold(ZAN_CMD_COMMIT);
    auto program = start();
    ASSERT_TRUE(startWrite(*program));
    const u32 commitsBefore = controller.state().config.commits;
    signalWhileHeld(*program, SIGINT);

    const json reply = program->readReply(kHangGuard);
    EXPECT_EQ(reply.value("success", false), true) << reply.dump().substr(0, 300);
    EXPECT_EQ(reply["params"].value("area_size_x", 0), 12340);
    // Ended after the reply, its input still open: no time-out of the pipe was waited for.
    EXPECT_EQ(program->waitExit().value_or(-1000), 0);
    EXPECT_EQ(program->remainingOutput().find("\"success\""), std::string::npos);
    EXPECT_EQ(controller.state().config.commits, commitsBefore + 1);
}

// SIGINT while the controller's update enters the boot loader: the update stops before the erase, the old image
// stays and runs again, and the request fails with its word and exit code 255.
TEST_F(HeldSignalTest, SignalDuringTheBootLoaderEntryOfAControllerUpdateKeepsTheOldImage)
{
    http.clearHandler(ZAN_CMD_SET_STREAMED_CONFIG);
    // A boot loader that restarts at once, so that the program's waits may pass at once (ZAN_TEST_SKIP_WAITS).
    controller.configure([](SimulatedController::State &s) {
        s.firmware.rebootMs = 0;
        s.firmware.restartMs = 0;
        s.firmware.bootHoldMs = 1000;
    });
    const std::string image = (folder.path() / "ctrl.bin").string();
    ASSERT_TRUE(writeBytes(image, makeLegacyImage(300, 0x02030004)));
    const u32 oldVersion = controller.state().revisionWords[1];
    auto program = start();
    // The signal comes while the reboot request into the boot loader is under way.
    const pid_t pid = program->pid();
    http.setHandler(ZAN_CMD_SET_BOOTLOADER, [this, pid](const ZANPacket &request, ZANPacket &reply) {
        if (request.payload[0] == 2) {
            ::kill(pid, SIGINT);
        }
        controller.answer(request, reply);
    });
    const json request = {{"cmd", "firmware_update"},
                          {"password", "Admin-1234"},
                          {"params", {{"file", image}, {"target", "controller"}}}};
    program->write(request.dump() + "\n");

    const json reply = program->readReply(kHangGuard);
    EXPECT_EQ(reply, json::parse(R"({"error_code":"firmware-update-error","success":false})"));
    EXPECT_EQ(program->waitExit().value_or(-1000), 255);
    const auto sent = controller.requests(ZAN_CMD_SET_BOOTLOADER);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const ZANPacket &p) { return p.payload[0] == 3 || p.payload[0] == 4; }),
              0)
        << "no erase, nothing programmed";
    const SimulatedController::State state = controller.state();
    EXPECT_FALSE(state.firmware.eraseSeen);
    EXPECT_TRUE(state.firmware.programmed.empty());
    EXPECT_EQ(state.revisionWords[1], oldVersion);
}

} // namespace
