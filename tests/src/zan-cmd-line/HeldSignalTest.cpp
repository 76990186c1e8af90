// zan-cmd-line receiving SIGTERM or SIGINT while it writes a configuration to a controller: the real program
// against the simulated controller over HTTP, the signal sent while the controller holds a block of the write.
#include "ChildProcess.h"
#include "ControllerSimulator.h"
#include "SimulatedController.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
        http.setHandler(ZAN_CMD_SET_STREAMED_CONFIG, [this](const ZANPacket &request, ZANPacket &reply) {
            std::unique_lock<std::mutex> lock(mutex);
            if (!blockHeld) {
                blockHeld = true;
                changed.notify_all();
                changed.wait_for(lock, 20s, [this] { return released; });
            }
            lock.unlock();
            controller.answer(request, reply);
        });
    }

    void TearDown() override
    {
        release();
        http.attach(nullptr);
    }

    std::unique_ptr<ChildProcess> start()
    {
        return std::make_unique<ChildProcess>(
            ZAN_CMD_LINE_BINARY, std::vector<std::string>{"-json-pipe", "0", "-device", "http://" + http.address()},
            folder.cmdLineSetup({{"ZAN_TEST_SKIP_WAITS", "1"}}));
    }

    // Reads the configuration and asks for it to be written back with a change; true once the controller holds
    // the first block of the write.
    bool startWrite(ChildProcess &program)
    {
        program.write(R"({"cmd":"controller_cfg_get","password":"Admin-1234"})" "\n");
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
        return changed.wait_for(lock, 20s, [this] { return blockHeld; });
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
        ASSERT_EQ(::kill(program->pid(), signal), 0);
        // The signal is in before the held block is answered.
        std::this_thread::sleep_for(300ms);
        release();

        const json reply = program->readReply(20s);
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
