// The sensor upgrade procedure (code 120) against the simulated controller: the service login, the update
// from a plain sensor image, the restart and the version check; the service user it made never stays. Also the
// controller update that never comes back, and the wait for the sensors after a restart.
#include "SimulatedControllerFixture.h"

#include "ErrorWords.h"
#include "FakeClock.h"
#include "FirmwareOperations.h"
#include "LegacyImages.h"
#include "MockComManager.h"
#include "OperationCode.h"
#include "PackagedUpdateOperations.h"
#include "ScopedValue.h"
#include "ScriptedComManager.h"
#include "ZANCommandCodes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

// Sensor 2 of the simulated controller is an "R610A-W": its internal version must read 2.5.0.25.
constexpr u32 kExpectedR610AW = 0x02050019;

class UpgradeSensorsTest : public SimulatedControllerFixture {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(connect());
        setInternalVersion(kExpectedR610AW);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void setInternalVersion(u32 value)
    {
        controller.configure([value](SimulatedController::State &s) { s.sensors[1].variables[56] = value; });
    }

    // A plain sensor image, as "-upgradeSensorV32bin" names it.
    CommandLineArgs imageArgs(std::size_t bytes = 1500)
    {
        const std::string path = (folder / "sensor.bin").string();
        std::ofstream(path, std::ios::binary) << std::string(bytes, '\x5A');
        CommandLineArgs args;
        args.operation = Op::UpgradeSensors;
        std::snprintf(args.text1, sizeof args.text1, "%s", path.c_str());
        args.flag = 0;
        return args;
    }

    bool serviceUserExists() const
    {
        const auto users = controller.state().users;
        return std::any_of(users.begin(), users.end(), [](const SimUser &u) { return u.name == "service"; });
    }

    bool logged(const std::string &text) const { return log.contains(text); }

    bool passwordLogged() const
    {
        for (const std::string &line : log.texts()) {
            if (line.find("Wolk471!") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zan-upgrade-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(UpgradeSensorsTest, CreatesTheServiceUserUpdatesAndRemovesItAgain)
{
    CommandLineArgs args = imageArgs();
    const Outcome outcome = run(Op::UpgradeSensors, args);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.reply, nlohmann::json::parse(R"({"success":true})"));
    EXPECT_TRUE(logged("--> Service created"));
    EXPECT_TRUE(logged("UPGRADE OK"));
    EXPECT_FALSE(logged("Update ERR"));
    EXPECT_TRUE(logged("--> Service removed"));
    EXPECT_FALSE(serviceUserExists());
    EXPECT_FALSE(passwordLogged());
    // The image went to the sensor bus with node 0, and the controller was restarted.
    const auto fw = controller.state().firmware;
    ASSERT_EQ(fw.uploadedImages.count(0), 1u);
    EXPECT_EQ(fw.uploadedImages.at(0).size(), 1500u);
    EXPECT_GE(fw.restarts, 1u);
    EXPECT_EQ(comSessionState.sessionUser, "admin");
}

TEST_F(UpgradeSensorsTest, AnExistingServiceUserIsUsedAndKept)
{
    controller.configure([](SimulatedController::State &s) { s.users.push_back({"service", "Wolk471!", 4, 3, 0}); });
    CommandLineArgs args = imageArgs();
    EXPECT_EQ(run(Op::UpgradeSensors, args).result, 0);
    EXPECT_TRUE(logged("--> Service okay"));
    EXPECT_FALSE(logged("--> Service created"));
    EXPECT_TRUE(serviceUserExists());
}

// A connected sensor with another internal version than its model's fails the procedure; so does a failed
// update, which ends before the restart. The user made for it is removed on both ways out.
TEST_F(UpgradeSensorsTest, WrongVersionOrFailedUpdateFailsAndStillRemovesTheUser)
{
    setInternalVersion(kExpectedR610AW - 1);
    CommandLineArgs args = imageArgs();
    EXPECT_EQ(run(Op::UpgradeSensors, args).result, -1);
    EXPECT_TRUE(logged("Update ERR"));
    EXPECT_TRUE(logged("!!UPGRADE ERR!!"));
    EXPECT_FALSE(serviceUserExists());

    log.clear();
    const u32 restarts = controller.state().firmware.restarts;
    CommandLineArgs missing = imageArgs();
    std::snprintf(missing.text1, sizeof missing.text1, "%s", (folder / "missing.bin").c_str());
    EXPECT_EQ(run(Op::UpgradeSensors, missing).result, -1);
    EXPECT_TRUE(logged("!!UPGRADE ERR!!"));
    EXPECT_EQ(controller.state().firmware.restarts, restarts);
    EXPECT_FALSE(serviceUserExists());
    EXPECT_FALSE(passwordLogged());
}

} // namespace

namespace {

// Given no password, the procedures log in as nobody but the service user they make. On a controller that needs
// no login they make it, run their steps and remove it again; on one that wants a login they end at the first step
// it refuses, with the word that a password is wanted, and leave no user.
TEST_F(UpgradeSensorsTest, WithoutAPasswordEachStepRunsAsFarAsTheControllerLetsIt)
{
    controller.configure([](SimulatedController::State &s) { s.requireLogin = false; });
    manager.disconnect();
    comSessionState = {};
    ASSERT_TRUE(connect("admin", ""));
    const std::size_t before = controller.logins().size();
    const auto onlyServiceLogins = [this, before] {
        const std::vector<SimLogin> logins = controller.logins();
        for (std::size_t i = before; i < logins.size(); ++i) {
            const SimLogin &login = logins[i];
            EXPECT_EQ(login.user, "service");
            EXPECT_EQ(login.password, "Wolk471!");
        }
    };

    CommandLineArgs args = imageArgs();
    const Outcome upgraded = run(Op::UpgradeSensors, args);
    EXPECT_EQ(upgraded.reply, nlohmann::json::parse(R"({"success":true})"));
    EXPECT_TRUE(logged("--> Service created"));
    EXPECT_TRUE(logged("UPGRADE OK"));
    EXPECT_TRUE(logged("--> Service removed"));
    EXPECT_FALSE(serviceUserExists());
    EXPECT_EQ(controller.state().firmware.uploadedImages.count(0), 1U);
    onlyServiceLogins();

    // The RCS parameters: the user is made and removed around the package, which is missing here.
    log.clear();
    CommandLineArgs rcs;
    rcs.operation = Op::UpdateRcsParameters;
    std::snprintf(rcs.text1, sizeof rcs.text1, "%s", (folder / "rcs.par").c_str());
    const Outcome installed = run(Op::UpdateRcsParameters, rcs);
    EXPECT_EQ(installed.reply.value("success", true), false);
    EXPECT_EQ(sent(ZAN_CMD_CREATE_USER), 1U);
    EXPECT_EQ(sent(ZAN_CMD_DELETE_USER), 2U) << "an earlier one, then the one it made";
    EXPECT_FALSE(serviceUserExists());
    onlyServiceLogins();

    // A controller that wants a login refuses the first step that needs one.
    controller.configure([](SimulatedController::State &s) { s.requireLogin = true; });
    controller.expireSession();
    for (OperationCode code : {Op::UpgradeSensors, Op::UpdateRcsParameters}) {
        log.clear();
        CommandLineArgs again = imageArgs();
        again.operation = code;
        if (code == Op::UpdateRcsParameters) {
            std::snprintf(again.text1, sizeof again.text1, "%s", rcs.text1);
        }
        const Outcome refused = run(code, again);
        EXPECT_EQ(refused.reply, nlohmann::json::parse(R"({"error_code":"undefined-password","success":false})"));
        EXPECT_EQ(sent(ZAN_CMD_CREATE_USER), 0U);
        EXPECT_FALSE(serviceUserExists());
        onlyServiceLogins();
    }
    EXPECT_EQ(controller.state().firmware.uploadedImages.count(0), 1U) << "no second update";
}

// A service user that the procedure made and could not remove is named in the reply with the word of what kept it;
// the error word is that of the refused login. The next procedure of the run that can log in removes it.
TEST_F(UpgradeSensorsTest, AServiceUserThatStaysIsNamedAndTheNextProcedureRemovesIt)
{
    // Another client changes the admin's password right after the procedure's admin login.
    controller.afterNextAcceptedLogin([](SimulatedController::State &s) { s.users[0].password = "Admin-5678"; });
    CommandLineArgs args = imageArgs();
    const Outcome outcome = run(Op::UpgradeSensors, args);
    EXPECT_EQ(outcome.reply, nlohmann::json::parse(R"({"error_code":"invalid-password","success":false,)"
                                                   R"("users_left":[{"reason":"invalid-password",)"
                                                   R"("username":"service"}]})"));
    EXPECT_TRUE(logged("UPGRADE OK"));
    EXPECT_TRUE(serviceUserExists());

    u8 seconds = 0;
    ASSERT_EQ(manager.verifyPassword("admin", "Admin-5678", &seconds, nullptr), 0);
    log.clear();
    CommandLineArgs again = imageArgs();
    EXPECT_EQ(run(Op::UpgradeSensors, again).reply, nlohmann::json::parse(R"({"success":true})"));
    EXPECT_TRUE(logged("--> Service okay"));
    EXPECT_TRUE(logged("--> Service removed"));
    EXPECT_FALSE(serviceUserExists());
}

class FirmwareUpdateOperationTest : public UpgradeSensorsTest {};

// A controller that comes back only from its boot loader did not take the image: the request fails with the
// update's error word, in bounded (virtual) time, and no configuration is returned.
TEST_F(FirmwareUpdateOperationTest, AControllerThatDoesNotComeBackFailsTheUpdate)
{
    controller.configure([](SimulatedController::State &s) { s.firmware.brokenBootLoader = true; });
    const std::string path = (folder / "ctrl.bin").string();
    ASSERT_TRUE(writeBytes(path, makeLegacyImage(300, 0x02000001)));
    CommandLineArgs args;
    args.operation = Op::FirmwareUpdate;
    std::snprintf(args.text1, sizeof args.text1, "%s", path.c_str());
    args.number1 = 0;
    const Outcome outcome = run(Op::FirmwareUpdate, args);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.reply, nlohmann::json::parse(R"({"error_code":"firmware-update-error","success":false})"));
    EXPECT_TRUE(log.contains("Cannot find controller after restart"));
    manager.setUpdateProgressCallback(nullptr);
}

} // namespace

namespace {

// One handler call on a device, with its request record and context as the operation table makes them.
struct HandlerCall {
    HandlerCall(IComManager &device, OperationCode operation)
    {
        args.operation = operation;
        context.device = &device;
    }
    CommandLineArgs args;
    std::unique_ptr<OutputMessage> reply;
    OperationContext context{args, true, reply};
};

// A sensor update through the controller that returns or throws part-way, as a lost transport can; it notes the
// timing the engine had meanwhile.
class SensorUpdateDevice : public ScriptedComManager {
public:
    explicit SensorUpdateDevice(bool throws) : _throws(throws) {}
    bool runFwUpdateControllerSlaves(u32, std::string) override
    {
        fastTimingDuringUpdate = capabilityFlags.fastTiming;
        if (_throws) {
            throw std::runtime_error("transport lost");
        }
        return false;
    }
    bool fastTimingDuringUpdate = true;

private:
    bool _throws;
};

// The sensors' boot loaders get their own delays for the update, and the engine's timing is what it was
// afterwards, whether the update returned or threw: the rest of a pipe session runs as before.
TEST(UpdateFirmwareTiming, SensorUpdateRunsWithOwnDelaysAndLeavesTheTimingAsItWas)
{
    for (const bool throws : {false, true}) {
        for (const bool fastBefore : {true, false}) {
            SCOPED_TRACE(std::string(throws ? "throws" : "returns") + (fastBefore ? ", fast" : ", slow"));
            const ScopedValue<bool> initial(capabilityFlags.fastTiming, fastBefore);
            SensorUpdateDevice device(throws);
            HandlerCall call(device, Op::FirmwareUpdate);
            call.args.number1 = 0b11;
            if (throws) {
                EXPECT_THROW(updateFirmware(call.context), std::runtime_error);
            } else {
                updateFirmware(call.context);
                EXPECT_EQ(call.context.errorWord, ErrorWord::FirmwareUpdateError);
            }
            EXPECT_FALSE(device.fastTimingDuringUpdate);
            EXPECT_EQ(capabilityFlags.fastTiming, fastBefore);
        }
    }
}

// The package of the RCS procedure that is refused or throws part-way; it notes the log level meanwhile.
class RcsPackageDevice : public ScriptedComManager {
public:
    explicit RcsPackageDevice(bool throws) : _throws(throws) {}
    bool runPackagedUpdate(std::string, bool, u8, bool *, int *) override
    {
        levelDuringUpdate = Poco::Logger::root().getLevel();
        if (_throws) {
            throw std::runtime_error("transport lost");
        }
        return false;
    }
    int levelDuringUpdate = -1;

private:
    bool _throws;
};

// The RCS procedure runs its steps silent and removes the service user on both ways out; the session's own log
// level is back afterwards, so the requests after it log as they did before it.
TEST(UpdateRcsParametersLog, TheSessionsLogLevelComesBackWhetherTheProcedureEndsOrThrows)
{
    const int before = Poco::Logger::root().getLevel();
    for (const bool throws : {false, true}) {
        for (const int sessionLevel : {0, static_cast<int>(Poco::Message::PRIO_DEBUG)}) {
            SCOPED_TRACE(std::string(throws ? "throws" : "refused") + " at level " + std::to_string(sessionLevel));
            Poco::Logger::root().setLevel(sessionLevel);
            RcsPackageDevice device(throws);
            HandlerCall call(device, Op::UpdateRcsParameters);
            std::snprintf(call.args.text1, sizeof call.args.text1, "%s", "rcs.cfw");
            if (throws) {
                EXPECT_THROW(updateRcsParameters(call.context), std::runtime_error);
            } else {
                updateRcsParameters(call.context);
                EXPECT_FALSE(call.context.ok);
            }
            EXPECT_EQ(device.levelDuringUpdate, 0);
            EXPECT_EQ(device.callCount("deleteUser"), 1u);
            EXPECT_EQ(Poco::Logger::root().getLevel(), sessionLevel);
        }
    }
    Poco::Logger::root().setLevel(before);
}

// Sensors that answer their presence variable with the scripted values, one per read.
class RestartingSensors final : public MockComManager {
public:
    std::map<u8, std::deque<u32>> answers; // a sensor without answers left reads 0
    std::vector<u8> reads;

    bool getVariableSensor(u8 node, u8 variable, u32 *value) override
    {
        EXPECT_EQ(variable, 56);
        reads.push_back(node);
        std::deque<u32> &queue = answers[node];
        *value = queue.empty() ? 0 : queue.front();
        if (!queue.empty()) {
            queue.pop_front();
        }
        return true;
    }
};

TEST(WaitSensorsConnectedTest, SensorsCountOnceAPassStartsWithTheirValue)
{
    using namespace std::chrono_literals;
    {
        ScopedFakeClock fake;
        RestartingSensors sensors;
        sensors.answers = {{1, {7}}, {2, {0, 0, 9}}};
        EXPECT_TRUE(waitSensorsConnected(sensors, 2));
        // Sensor 1 is read once; sensor 2 until it answers; the pass after that sees both connected.
        EXPECT_EQ(sensors.reads, (std::vector<u8>{1, 2, 2, 2}));
        EXPECT_EQ(fake.clock().sleeps().size(), 3u);
    }
    {
        ScopedFakeClock fake;
        RestartingSensors sensors;
        sensors.answers = {{1, {1}}, {2, {1}}, {3, {1}}, {4, {1}}, {5, {1}}, {6, {1}}, {7, {1}}};
        EXPECT_TRUE(waitSensorsConnected(sensors, 200)); // one value is kept per sensor: at most 6
        EXPECT_EQ(sensors.reads, (std::vector<u8>{1, 2, 3, 4, 5, 6}));
    }
    {
        ScopedFakeClock fake;
        RestartingSensors sensors;
        sensors.answers = {{1, {3}}};
        EXPECT_FALSE(waitSensorsConnected(sensors, 2));
        EXPECT_GE(fake.clock().totalSlept(), 19900ms);
        EXPECT_LE(fake.clock().totalSlept(), 20000ms);
    }
    {
        ScopedFakeClock fake;
        RestartingSensors sensors;
        EXPECT_TRUE(waitSensorsConnected(sensors, 0));
        EXPECT_TRUE(sensors.reads.empty());
    }
}

} // namespace
