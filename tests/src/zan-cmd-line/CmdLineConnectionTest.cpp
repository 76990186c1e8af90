// The request loop in process with the real device managers, against controllers that never answer on each link
// (the fake USB bridge and bulk device, the simulator over HTTP), in virtual time: how long a failing connection
// may take, and "close", which never connects.
#include "CmdLineApp.h"

#include "ComSessionState.h"
#include "ControllerSimulator.h"
#include "FakeUsbFixture.h"
#include "ChildProcess.h"
#include "CommandLineArgs.h"
#include "LineWriter.h"
#include "ReplyPrinter.h"
#include "ScopedSessionRecord.h"
#include "ScriptedInput.h"
#include "SimulatedController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;
using nlohmann::json;

class CmdLineConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cmdPipeMode = false;
        setCsvMode(false);
        LineWriter::setOutput(&output);
        silentController.configure([](SimulatedController::State &s) { s.silent = true; });
        http.attach(&silentController);
        usb.add(bridge);
        usb.add(bulk);
    }
    void TearDown() override
    {
        LineWriter::setOutput(nullptr);
        http.attach(nullptr);
        cmdPipeMode = false;
        setCsvMode(false);
        EXPECT_EQ(usb.liveHandles, 0);
        EXPECT_EQ(usb.liveContexts, 0);
    }

    // A pipe session whose input holds `requests` and then ends; the exit code.
    int runPipe(const std::string &device, const std::string &requests)
    {
        output.str("");
        ScriptedInput input;
        input.queued = requests;
        input.onPoll = [](unsigned long) { return ScriptedInput::Event::End; };
        CmdLineApp app(input);
        return runInProcess(app, {"-json-pipe", "0", "-device", device});
    }

    // The replies printed (progress and log lines left out).
    std::vector<json> replies() const { return repliesIn(output.str()); }

    ScopedSessionRecord session{ScopedSessionRecord::Start::Clear};
    ScopedFakeClock clock;
    std::ostringstream output;
    FakeUsbBackend usb;
    // Neither USB device has a controller that answers: the bridge reads back zeros, the bulk device nothing.
    std::shared_ptr<FakeCp2130UsbDevice> bridge = std::make_shared<FakeCp2130UsbDevice>("CP-0001");
    std::shared_ptr<FakeBulkUsbDevice> bulk = makeStBulkDevice();
    SimulatedController silentController;
    ControllerSimulator http;
};

// Three connection attempts, each ended by its time limit: "connection-error" well within 45 s on every link,
// where the boot-variable attempts alone once took minutes per connection.
TEST_F(CmdLineConnectionTest, SilentControllerOnEveryLinkAnswersConnectionError)
{
    struct Case {
        const char *name;
        std::string device;
        std::function<std::size_t()> packets; // safety packets the controller received
    };
    const std::vector<Case> cases = {
        {"CP2130 bridge", "usb://CP-0001", [this] { return bridge->spiWrites.size(); }},
        {"ST bulk device", "usb://ST-0042", [this] { return bulk->requests.size(); }},
        {"HTTP", "http://" + http.address(), [this] { return http.packets().size(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = clock.clock().now();
        EXPECT_EQ(runPipe(c.device, R"({"cmd":"controller_rev_get"})"
                                    "\n"
                                    R"({"cmd":"close"})"
                                    "\n"),
                  -1);
        const auto took = clock.clock().now() - start;
        EXPECT_EQ(replies(), std::vector<json>{json::parse(R"({"error_code":"connection-error","success":false})")});
        EXPECT_LE(took, 45s);
        EXPECT_GE(took, 30s) << "each of the three attempts runs to its limit";
        // Each connection attempt asked again and again, but nowhere near 3 x 255 times.
        EXPECT_GT(c.packets(), 30u);
        EXPECT_LT(c.packets(), 3u * 255u / 2u);
    }
    EXPECT_EQ(bridge->openHandles, 0);
    EXPECT_EQ(bulk->openHandles, 0);
}

// "close" is answered without a device: nothing is opened or connected, whatever the device string names, and
// the pipe ends with success.
TEST_F(CmdLineConnectionTest, CloseNeverConnects)
{
    const TestFolder folder("zan-close");
    const std::vector<std::string> devices = {"usb://CP-0001", "usb://ST-0042", "usb", "http://" + http.address(),
                                              folder.mockDevice()};
    for (const std::string &device : devices) {
        SCOPED_TRACE(device);
        EXPECT_EQ(runPipe(device, R"({"cmd":"close"})"
                                  "\n"
                                  R"({"cmd":"controller_rev_get"})"
                                  "\n"),
                  0);
        EXPECT_EQ(replies(), std::vector<json>{json::parse(R"({"success":true})")});
    }
    EXPECT_EQ(bridge->opens, 0);
    EXPECT_EQ(bulk->opens, 0);
    EXPECT_EQ(usb.inits, 0) << "libusb was never started";
    EXPECT_EQ(http.connectionCount(), 0u);
    EXPECT_FALSE(fs::exists(folder.path() / "device.json")) << "the mock device file was never loaded or made";
    EXPECT_EQ(clock.clock().totalSlept(), 0ms);
}

} // namespace
