/*
 * Runs the box test, the fieldbus identity fix and the two gain operations against a simulated
 * controller, then checks the outcome, the log and the state the controller is left in. A test
 * scripts the controller or the operator's input first, then calls the operation through an
 * OperationContext, or through the base fixture's run() for the gain ones. The fixtures connect in
 * SetUp, so an operation starts on an open session. Some state lies outside the fixtures, such as
 * the session globals, the working directory and the device held by MaintenanceManager, and is put
 * back when a test ends.
 */
#include "MaintenanceOperations.h"

#include "ChildProcess.h"
#include "MaintenanceManager.h"
#include "ParserAndFormatters.h"
#include "SimulatedControllerFixture.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

// The operator's side of standard input: bytes that arrive at the n-th look, or a signal instead.
class OperatorInput final : public IByteSource {
public:
    // Each call counts as one look, and that count is the test's only notion of time: the wait
    // returns at once whatever timeout is asked for.
    int waitData(std::chrono::milliseconds) override
    {
        ++looks;
        if (looks == signalAt) {
            // raise() runs the handler before it returns, so the code under test must have its
            // SIGINT handler installed by this look; the default action would end the whole test
            // program.
            std::raise(SIGINT);
        }
        if (looks >= bytesAt && !bytes.empty()) {
            return DataReady;
        }
        return NoData;
    }
    // Hands out nothing before look bytesAt, then at most max bytes. What does not fit stays
    // queued, and waitData() reports data until the queue is empty.
    std::size_t take(char *dest, std::size_t max) override
    {
        if (looks < bytesAt) {
            return 0;
        }
        const std::size_t count = std::min(max, bytes.size());
        bytes.copy(dest, count);
        bytes.erase(0, count);
        return count;
    }
    // Returned bytes go to the front, so the next take() yields them before anything still queued.
    void putBack(std::string_view more) override { bytes.insert(0, more); }
    bool atEnd() override { return true; }

    std::string bytes;
    // The defaults keep the operator silent: no run gets to 2^30 looks, and looks counts up from
    // 1, so it never equals -1.
    int bytesAt = 1 << 30;
    int signalAt = -1;
    int looks = 0;
};

class BoxTest : public SimulatedControllerFixture {
protected:
    void SetUp() override { ASSERT_TRUE(connect()); }

    // Plays one input mask per status read, bit 0 standing for channel 1, and returns the verdict
    // boxTest() left in the context.
    bool runBoxTest(std::vector<u8> masks, OperatorInput &input)
    {
        controller.configure([&](SimulatedController::State &s) { s.inputScript.assign(masks.begin(), masks.end()); });
        // Forgets what connecting sent, so that the counts and writes checked afterwards belong to
        // this run alone.
        controller.clearRequests();
        CommandLineArgs args;
        std::unique_ptr<OutputMessage> reply;
        OperationContext context(args, true, reply);
        context.device = &manager;
        boxTest(context, input);
        return context.ok;
    }

    // The OSSD writes as (output, state) in order.
    std::vector<std::pair<u8, u32>> ossdWrites() const
    {
        std::vector<std::pair<u8, u32>> out;
        for (const ZANPacket &p : controller.requests()) {
            if (p.msgId == ZAN_CMD_SET_OSSD) {
                u8 id = 0;
                u32 value = 0;
                ZANPayload_getVarValue(p.payload, &id, &value);
                out.emplace_back(id, value);
            }
        }
        return out;
    }

    std::vector<std::string> linesStartingWith(const std::string &prefix) const
    {
        std::vector<std::string> out;
        for (const std::string &line : log.texts()) {
            // rfind() with position 0 can match only at the start of the line, which makes this a
            // prefix test.
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
};

TEST_F(BoxTest, OutputsFollowTheInputsUntilAllFourAreOn)
{
    OperatorInput input;
    // Nothing, channel 2, released, channels 1 and 3, then all four.
    ASSERT_TRUE(runBoxTest({0, 2, 0, 5, 15}, input));
    const auto state = controller.state();
    for (int v = 33; v <= 36; ++v) {
        EXPECT_EQ(state.parameters[v], 9u) << v;
    }
    EXPECT_EQ(state.parameters[16], 2u);
    EXPECT_EQ(state.parameters[202], 3u);
    EXPECT_EQ(state.parameters[39], 0u);
    EXPECT_EQ(sent(ZAN_CMD_COMMIT), 1u);
    // One read per mask: the fifth shows all four inputs on and ends the loop.
    EXPECT_EQ(sent(ZAN_CMD_GET_STATUS), 5u);
    // The controller's outputs are numbered from 1 on the wire, as the operation names them.
    const std::vector<std::pair<u8, u32>> expected = {{2, 1}, {2, 0}, {1, 1}, {3, 1}, {2, 1}, {4, 1}};
    // Only changes are written. Going from mask 5 (channels 1 and 3) to 15 writes outputs 2 and 4
    // and leaves 1 and 3 alone, while going from 2 to 0 writes output 2 off. The release adds no
    // "Input" line to the log, hence six writes but five lines below.
    EXPECT_EQ(ossdWrites(), expected);
    EXPECT_EQ(linesStartingWith("Input "),
              (std::vector<std::string>{"Input 2 ON", "Input 1 ON", "Input 3 ON", "Input 2 ON", "Input 4 ON"}));
    EXPECT_EQ(linesStartingWith("Sensor ").size(), 2u) << "both sensors of the last status read";
    EXPECT_EQ(log.texts().back(), "TEST ENDED");
}

TEST_F(BoxTest, FailuresAndTheOperatorEndTheTestAsFailed)
{
    struct Case {
        const char *name;
        std::function<void(SimulatedController &, OperatorInput &)> arrange;
        std::size_t statusReads;
        bool committed;
        std::vector<u8> masks = {1};
    };
    // A refusal is queued three times because a refused request is sent again: the failed status
    // read below counts as 3 reads. The operator is looked at before each read, so a byte at look
    // 4 allows 3 reads and a signal at look 3 allows 2.
    const Case cases[] = {
        {"a configuration write refused",
         [](SimulatedController &c, OperatorInput &) {
             for (int i = 0; i < 3; ++i) {
                 c.deviate(ZAN_CMD_SET_PARAMETER, SimDeviation::nack(4));
             }
         },
         0, false},
        {"a status read failed",
         [](SimulatedController &c, OperatorInput &) {
             for (int i = 0; i < 3; ++i) {
                 c.deviate(ZAN_CMD_GET_STATUS, SimDeviation::nack(4));
             }
         },
         3, true},
        {"a byte from the operator",
         [](SimulatedController &, OperatorInput &in) {
             in.bytes = "\n";
             in.bytesAt = 4;
         },
         3, true},
        {"SIGINT", [](SimulatedController &, OperatorInput &in) { in.signalAt = 3; }, 2, true},
        // Two outputs to follow in one pass: the refused first one ends the phase, the second is not written.
        {"an output write refused",
         [](SimulatedController &c, OperatorInput &in) {
             for (int i = 0; i < 3; ++i) {
                 c.deviate(ZAN_CMD_SET_OSSD, SimDeviation::nack(4));
             }
             // A backstop: should the refused write not end the run, this byte still would, and
             // the read count would then differ from 1.
             in.bytes = "\n";
             in.bytesAt = 6;
         },
         1,
         true,
         {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OperatorInput input;
        c.arrange(controller, input);
        // The cases share one controller and one log, so the commit count and the log lines of the
        // previous case have to go first.
        controller.configure([](SimulatedController::State &s) { s.config.commits = 0; });
        log.clear();
        // The inputs never all come on: only the failure or the operator ends the test.
        EXPECT_FALSE(runBoxTest(c.masks, input));
        EXPECT_EQ(sent(ZAN_CMD_GET_STATUS), c.statusReads);
        EXPECT_EQ(controller.state().config.commits, c.committed ? 1u : 0u);
        EXPECT_EQ(log.texts().back(), "TEST ENDED");
    }
}

// A controller manager whose restart into the application is scripted: the restart belongs to the firmware
// operations, which this test does not exercise.
class RestartingComManager : public ComManager {
public:
    // Records the call, then runs the hook before returning, so whatever the hook does to the
    // controller is in place when the caller tries to reconnect. The hook runs even when restartOk
    // is false.
    bool enterBootModeSelect(u8 selector, bool reboot) override
    {
        restarts.emplace_back(selector, reboot);
        if (afterRestart) {
            afterRestart();
        }
        return restartOk;
    }

    std::vector<std::pair<u8, bool>> restarts;
    bool restartOk = true;
    std::function<void()> afterRestart;
};

class FieldbusIdentityTest : public ::testing::Test {
protected:
    FieldbusIdentityTest()
    {
        // These two are not members of the fixture and would carry over from one test to the next,
        // so they are reset both here and in the destructor.
        capabilityFlags = {};
        comSessionState = {};
        http.setDefaultKeepAlive("timeout=100000");
        http.attach(&controller);
    }
    ~FieldbusIdentityTest() override
    {
        // Disconnects while the simulator still has its controller attached, so that closing the
        // session can still be answered.
        manager.disconnect();
        http.attach(nullptr);
        capabilityFlags = {};
        comSessionState = {};
    }

    void SetUp() override
    {
        // A PROFINET controller of the JX edition whose identity still is the general one.
        controller.configure(makeJxEditionProfinetWithGeneralIdentity);
        ASSERT_TRUE(manager.connect("http", http.address(), "admin", "Admin-1234"));
        u8 seconds = 0;
        ASSERT_EQ(manager.holdSession(&seconds), 0);
    }

    // Uses a fresh context for each call, so a failure does not carry over, while manager.restarts
    // keeps adding up within a test.
    bool fix()
    {
        CommandLineArgs args;
        std::unique_ptr<OutputMessage> reply;
        OperationContext context(args, true, reply);
        context.device = &manager;
        fixFieldbusIdentity(context);
        return context.ok;
    }

    // Members are destroyed in reverse order: the manager goes before the simulator and controller
    // it talks to, and the clock goes last. Keep this order when adding members.
    ScopedFakeClock clock;
    LogCapture log;
    SimulatedController controller{32};
    ControllerSimulator http;
    RestartingComManager manager;
};

TEST_F(FieldbusIdentityTest, AChangedIdentityRestartsAndReconnects)
{
    ASSERT_TRUE(fix());
    EXPECT_EQ(controller.state().config.nonSafeStrings.at(0), "4E000007");
    EXPECT_EQ(manager.restarts, (std::vector<std::pair<u8, bool>>{{0, true}}));

    // In line with the edition now: nothing to restart.
    EXPECT_TRUE(fix());
    EXPECT_EQ(manager.restarts.size(), 1u);
}

TEST_F(FieldbusIdentityTest, AFailedRestartOrReconnectionFailsTheProcedure)
{
    manager.restartOk = false;
    EXPECT_FALSE(fix());
    EXPECT_EQ(manager.restarts.size(), 1u);
    // A refused restart ends the procedure before any reconnection, so the message about the
    // missing controller must not appear.
    EXPECT_FALSE(log.contains("Cannot find controller after restart"));

    // The identity is forced again from the start, and the controller stays away after the restart.
    controller.configure([](SimulatedController::State &s) { s.config.nonSafeStrings[0] = "5190702"; });
    manager.restartOk = true;
    manager.afterRestart = [this] { controller.configure([](SimulatedController::State &s) { s.silent = true; }); };
    const auto before = clock.clock().now();
    EXPECT_FALSE(fix());
    EXPECT_TRUE(log.contains("Cannot find controller after restart"));
    // The procedure keeps looking for the controller for at least 30 seconds, measured on the
    // fixture's fake clock.
    EXPECT_GE(clock.clock().now() - before, std::chrono::seconds(30));
}

TEST_F(FieldbusIdentityTest, IdentityValuesWrittenBeforeAFailureStillRestartTheController)
{
    // The new values are written but never committed.
    for (int i = 0; i < 50; ++i) {
        // Far more refusals than there are attempts, so that no repeated commit gets through.
        controller.deviate(ZAN_CMD_COMMIT, SimDeviation::nack(4));
    }
    EXPECT_FALSE(fix());
    EXPECT_TRUE(log.contains("Cannot fix fieldbus parameters: fieldbus parameter g/s error"));
    EXPECT_EQ(manager.restarts.size(), 1u) << "the restart follows all the same";
    EXPECT_FALSE(log.contains("Cannot find controller after restart"));
}

TEST(FieldbusIdentityOnTheMock, IsRefused)
{
    LogCapture log;
    RestartingComManager unused;
    CommandLineArgs args;
    std::unique_ptr<OutputMessage> reply;
    OperationContext context(args, true, reply);
    context.device = nullptr;
    fixFieldbusIdentity(context);
    EXPECT_FALSE(context.ok);
    EXPECT_TRUE(log.contains("Cannot fix fieldbus parameters: no controller"));
}

class GainOptionsTest : public SimulatedControllerFixture {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        // The baseline file is written under a relative name, so the test moves into its scratch
        // folder. The old directory is saved first because TearDown() runs even if the connection
        // below fails.
        std::filesystem::current_path(folder);
        controller.configure([](SimulatedController::State &s) {
            s.sensors[1].variables[55] = 1000;
            s.sensors[1].variables[72] = 2000;
            s.sensors[1].variables[74] = 3000;
        });
        ASSERT_TRUE(connect());
        MaintenanceManager::Initialize(&manager);
    }
    void TearDown() override
    {
        // Withdraws the pointer before the fixture's manager is destroyed; otherwise it would
        // dangle into the next test.
        MaintenanceManager::Initialize(nullptr);
        std::filesystem::current_path(previous);
    }

    TestFolder scratch{"zan-gain-options"};
    // Bound to the path inside scratch, so it must stay declared after it.
    const std::filesystem::path &folder = scratch.path();
    std::filesystem::path previous;
};

TEST_F(GainOptionsTest, NodeIsTheLowByteAndThousandthsAreSigned)
{
    CommandLineArgs args;
    args.number1 = 0x102; // node 2
    EXPECT_EQ(run(Op::SaveGainBaseline, args).reply, nlohmann::json({{"success", true}}));
    EXPECT_TRUE(std::filesystem::exists("Sensor_AB123.zsl"));
    // Minus 1500 thousandths is -1.5, passed through an unsigned field and read back as signed.
    // The expected values fit a factor of 10^(-1.5/20), about 0.8414, with the fraction dropped:
    // 2000 gives 1682.8 and is stored as 1682. Node 2 is sensors[1], as the list counts from 0.
    args.number2 = static_cast<std::uint32_t>(-1500);
    const Outcome outcome = run(Op::AdjustGainCompensation, args);
    EXPECT_EQ(outcome.result, 0);
    const SimulatedController::State state = controller.state();
    const auto &vars = state.sensors[1].variables;
    EXPECT_EQ(vars.at(55), 841u);
    EXPECT_EQ(vars.at(72), 1682u);
    EXPECT_EQ(vars.at(74), 2524u);

    // A second baseline is refused: the bare reply says so.
    const Outcome again = run(Op::SaveGainBaseline, args);
    EXPECT_EQ(again.result, -1);
    EXPECT_EQ(again.reply, nlohmann::json({{"success", false}}));
}

} // namespace
