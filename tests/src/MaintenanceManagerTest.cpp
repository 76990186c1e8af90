/*
 * Exercises the gain compensation service against a simulated controller, over two kinds of link.
 * Saving a baseline copies a sensor's live gains into its baseline variables and starts a log file
 * named after the sensor's serial; an adjustment then scales that baseline by a dB value, writes
 * the live gains, restarts the sensors and appends a line to the file. The tests check three
 * places together: the simulated sensor's variables, the requests sent, and the file. The service
 * is a single shared instance, bound to each test's manager and released afterwards.
 */
#include "MaintenanceManager.h"

#include "ChildProcess.h"
#include "ComManager/ComManagerFixture.h"
#include "ParserAndFormatters.h"
#include "ScopedFileSizeLimit.h"
#include "ZANCommandCodes.h"

#include <Poco/Logger.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

// A file that cannot be opened reads as empty text, so a missing file and an empty one look alike
// here.
std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The service bound to a device manager on the simulated controller, in a working directory of its own.
class GainCompensationTest : public ::testing::TestWithParam<Link>, public ComManagerFixture {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        // The service builds its file names relative to the current directory, so this decides
        // where the logs go and keeps them apart from the source tree.
        std::filesystem::current_path(folder);
        ASSERT_TRUE(connectAndLogin(GetParam()));
        MaintenanceManager::Initialize(&manager);
        serial = formatSerialNumber(controller.state().sensors[0].serialNumber);
        // Drops the requests made while connecting and logging in, so that later counts cover only
        // the service's own traffic.
        forget();
    }

    void TearDown() override
    {
        // The service outlives the test, so its pointer to the fixture's manager has to be cleared
        // before that manager is destroyed.
        MaintenanceManager::Initialize(nullptr);
        // Leaves the scratch folder before its owner goes out of scope.
        std::filesystem::current_path(previous);
    }

    // Nodes are numbered from 1 and the simulator's sensors from 0. A variable that was never
    // stored reads as 0, the same as one stored as 0.
    u32 sensorVariable(u8 node, u8 variable) const
    {
        const SimulatedController::State state = controller.state();
        const auto &vars = state.sensors[node - 1].variables;
        const auto found = vars.find(variable);
        return found != vars.end() ? found->second : 0;
    }

    // Counts the requests that set a sensor variable; a refused operation has to leave this at
    // zero.
    std::size_t writes() const
    {
        std::size_t count = 0;
        for (u8 id : controller.requestIds()) {
            count += id == ZAN_CMD_SET_SENSOR_VALUE ? 1 : 0;
        }
        return count;
    }

    std::string logFile() const { return "Sensor_" + serial + ".zsl"; }

    MaintenanceManager &service = MaintenanceManager::instance();
    // Must be declared before folder, which refers to a path inside it; members are initialised in
    // declaration order.
    TestFolder scratch{"zan-gain"};
    const std::filesystem::path &folder = scratch.path();
    std::filesystem::path previous;
    std::string serial;
};

const char *const kStamp = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})";

// Variables 3, 4 and 5 hold the stored F, W and R baseline, while 55, 72 and 74 hold the gains in
// use. Saving fills the first group and leaves the second alone.
TEST_P(GainCompensationTest, BaselineThenAdjustmentsFromIt)
{
    ASSERT_TRUE(service.SaveGainCompensationBaseline(1));
    EXPECT_EQ(sensorVariable(1, 3), 1000u);
    EXPECT_EQ(sensorVariable(1, 4), 2000u);
    EXPECT_EQ(sensorVariable(1, 5), 3000u);
    EXPECT_EQ(sensorVariable(1, 55), 1000u) << "the live gains stay";
    const std::string created = readFile(logFile());
    EXPECT_TRUE(std::regex_match(created, std::regex(std::string(kStamp) + " Log file for sensor S/N: " + serial +
                                                     "\n" + kStamp + " Baseline gains - F: 1000, W: 2000, R: 3000\n")))
        << created;
    // The stamp is 19 characters long: ten for the date, a space and eight for the time.
    EXPECT_EQ(created.substr(0, 19), created.substr(created.find('\n') + 1, 19)) << "both lines share one stamp";
    EXPECT_TRUE(log.contains("Ending SaveGainCompensationBaseline function"));

    struct Case {
        float db;
        u32 f, w, r;
        const char *text;
    };
    // The factor is 10^(dB/20) and the fraction is dropped: 3 dB gives 1.41254, so 1000, 2000 and
    // 3000 become 1412, 2825 and 4237. Each case starts from the baseline, not from the previous
    // result, which is why 0 dB after 6 dB returns to 1000.
    const Case cases[] = {
        {3.0f, 1412, 2825, 4237, "3"}, {-3.0f, 707, 1415, 2123, "-3"},         {6.0f, 1995, 3990, 5985, "6"},
        {0.0f, 1000, 2000, 3000, "0"}, {-6.0206f, 500, 1000, 1500, "-6.0206"}, {-1.5f, 841, 1682, 2524, "-1.5"},
    };
    std::string expected = created;
    u32 restarts = controller.state().sensorRestarts;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        log.clear();
        ASSERT_TRUE(service.AdjustGainCompensation(1, c.db));
        EXPECT_EQ(sensorVariable(1, 55), c.f);
        EXPECT_EQ(sensorVariable(1, 72), c.w);
        EXPECT_EQ(sensorVariable(1, 74), c.r);
        // One restart per adjustment, including the one of 0 dB that brings back the baseline
        // values.
        EXPECT_EQ(controller.state().sensorRestarts, ++restarts);
        EXPECT_TRUE(log.contains("The sensors is reconnected"));
        EXPECT_EQ(log.texts().back(), "Ending AdjustGainCompensation function");
        const std::string now = readFile(logFile());
        // The log only grows: what earlier calls wrote must remain as an unchanged prefix.
        ASSERT_EQ(now.substr(0, expected.size()), expected);
        const std::string line = now.substr(expected.size());
        EXPECT_TRUE(std::regex_match(
            line, std::regex(std::string(kStamp) + " New parameters - F: " + std::to_string(c.f) +
                             ", W: " + std::to_string(c.w) + ", R: " + std::to_string(c.r) + ", dB: " + c.text + "\n")))
            << line;
        expected = now;
    }
}

// A refusal has to come before the first write, since a sensor with only some of its three gains
// changed would be worse than an error. Cases cover the serial, the file, the stored baseline and
// the computed result.
TEST_P(GainCompensationTest, RefusedRequestsWriteNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *name;
        std::function<void(SimulatedController::State &)> setup;
        bool withFile;
        float db;
        const char *logLine;
    };
    auto serialOf = [](const char *text) {
        return [text](SimulatedController::State &s) { s.sensors[0].serialNumber = parseShortSerialNumber(text); };
    };
    auto baseline = [](u32 f, u32 w, u32 r) {
        return [=](SimulatedController::State &s) {
            s.sensors[0].variables[3] = f;
            s.sensors[0].variables[4] = w;
            s.sensors[0].variables[5] = r;
        };
    };
    // In the last case only W overflows: 0x90000000 is 2415919104, and 6 dB nearly doubles it to
    // about 4.8 billion, above the 32-bit limit of 4294967295. F and R would fit, yet nothing may
    // be written.
    const Case cases[] = {
        {"serial with a slash", serialOf("A/123"), true, 1.0f, "Serial number of node ID 1 cannot name a log file"},
        {"serial with a colon", serialOf("A:123"), true, 1.0f, "Serial number of node ID 1 cannot name a log file"},
        {"no serial", [](SimulatedController::State &s) { s.sensors[0].serialNumber = 0; }, true, 1.0f,
         "Serial number of node ID 1 cannot name a log file"},
        {"no log file", baseline(1, 2, 3), false, 1.0f, nullptr},
        {"no baseline", baseline(0, 0, 0), true, 1.0f, "Baseline was not previously stored"},
        {"infinite dB", baseline(1000, 2000, 3000), true, inf, nullptr},
        {"minus infinite dB", baseline(1000, 2000, 3000), true, -inf, nullptr},
        {"not a number", baseline(1000, 2000, 3000), true, std::nanf(""), nullptr},
        {"gain beyond 32 bits", baseline(1000, 0x90000000u, 3000), true, 6.0f, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller.configure(c.setup);
        const std::string name = formatSerialNumber(controller.state().sensors[0].serialNumber);
        // A serial such as "A/123" would point into another directory, so no file is prepared for
        // it.
        if (c.withFile && MaintenanceManager::IsFileNameSerial(name)) {
            std::ofstream("Sensor_" + name + ".zsl") << "kept\n";
        }
        forget();
        log.clear();
        EXPECT_FALSE(service.AdjustGainCompensation(1, c.db));
        EXPECT_EQ(writes(), 0u);
        EXPECT_EQ(controller.state().sensorRestarts, 0u);
        if (c.logLine != nullptr) {
            EXPECT_TRUE(log.contains(c.logLine));
        }
        // The baseline call has to refuse these serials as well, and before it creates a file.
        if (!MaintenanceManager::IsFileNameSerial(name)) {
            EXPECT_FALSE(service.SaveGainCompensationBaseline(1));
            EXPECT_EQ(writes(), 0u);
            EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no file is made for a refused serial";
        } else if (c.withFile) {
            EXPECT_EQ(readFile("Sensor_" + name + ".zsl"), "kept\n");
        }
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            std::filesystem::remove(entry.path());
        }
        // Restores a usable serial, because a case changes only the fields it names and the next
        // one would otherwise inherit the bad serial.
        controller.configure(
            [](SimulatedController::State &s) { s.sensors[0].serialNumber = parseShortSerialNumber("XY777"); });
    }
}

TEST_P(GainCompensationTest, ASecondBaselineIsRefusedUntilTheFileIsRemoved)
{
    ASSERT_TRUE(service.SaveGainCompensationBaseline(1));
    const std::string first = readFile(logFile());
    forget();
    log.clear();
    EXPECT_FALSE(service.SaveGainCompensationBaseline(1));
    EXPECT_TRUE(log.contains("File already exists for serial number: " + serial));
    // The serial is needed to find the file name; once that file is seen to exist, the sensor must
    // not be asked or told anything more.
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_GET_SERIAL_NUMBER_S})
        << "no exchange after the serial number";
    EXPECT_EQ(readFile(logFile()), first);

    // The file's existence is what blocks a new baseline, so removing it is enough to allow one.
    std::filesystem::remove(logFile());
    EXPECT_TRUE(service.SaveGainCompensationBaseline(1));
}

TEST_P(GainCompensationTest, FailedWritesAndAppendsAreReported)
{
    // A refused baseline write keeps the waits and creates no file.
    controller.deviate(ZAN_CMD_SET_SENSOR_VALUE, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_SET_SENSOR_VALUE, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_SET_SENSOR_VALUE, SimDeviation::nack(4));
    const auto before = clock.clock().now();
    EXPECT_FALSE(service.SaveGainCompensationBaseline(1));
    // The waits of the write sequence are kept even when the sensor refuses, here at least 4.5
    // seconds on the fixture's clock.
    EXPECT_GE(clock.clock().now() - before, std::chrono::milliseconds(4500));
    EXPECT_TRUE(log.contains("Failed to set gain parameters for node ID 1"));
    EXPECT_FALSE(std::filesystem::exists(logFile()));

    // Works because the failed attempt left no file behind; a leftover one would block this call
    // as an existing baseline.
    ASSERT_TRUE(service.SaveGainCompensationBaseline(1));
    const std::string saved = readFile(logFile());
    {
        // The file cannot grow: the adjustment is written and the sensors restarted, the failure is reported
        // and the file stays as it was.
        ScopedFileSizeLimit limit(saved.size() + 10);
        ASSERT_TRUE(limit.active());
        log.clear();
        EXPECT_FALSE(service.AdjustGainCompensation(1, 3.0f));
    }
    // The result was false, but the new gain is already on the sensor: a failed log entry does not
    // undo the adjustment.
    EXPECT_EQ(sensorVariable(1, 55), 1412u);
    EXPECT_TRUE(log.contains("Failed to open log file for appending"));
    EXPECT_TRUE(log.contains("Failed to append new parameters to log file"));
    EXPECT_EQ(readFile(logFile()), saved);
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string(), logFile()) << "no temporary file is left";
    }
}

// Running out of time is not an error for the caller: the adjustment still returns true and logs
// the usual reconnection message.
TEST_P(GainCompensationTest, ASilentSensorEndsTheWaitAfterTwentySeconds)
{
    ASSERT_TRUE(service.SaveGainCompensationBaseline(1));
    // Far more unanswered reads than the wait can use up, so only the time limit can end it.
    controller.configure([](SimulatedController::State &s) { s.restartZeroReads = 1000000; });
    const auto before = clock.clock().now();
    EXPECT_TRUE(service.AdjustGainCompensation(1, 1.0f));
    const auto waited = clock.clock().now() - before;
    EXPECT_GE(waited, std::chrono::seconds(20));
    // The upper bound shows that the wait happens once and is not repeated in full.
    EXPECT_LT(waited, std::chrono::seconds(40));
    EXPECT_TRUE(log.contains("The sensors is reconnected"));
    EXPECT_EQ(Poco::Logger::root().getLevel(), 8) << "the logger's level comes back";
}

// Runs each test of the fixture over both links, since the service's results must not depend on
// the transport.
INSTANTIATE_TEST_SUITE_P(Links, GainCompensationTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

TEST(GainCompensationFiles, SerialTextsThatNameAFile)
{
    // Letters of either case, digits and hyphens pass. Separators, dots, spaces and the empty text
    // do not, and neither does the last entry, an accented letter encoded in UTF-8.
    const std::pair<const char *, bool> cases[] = {
        {"AB123", true},  {"0A1F-12345", true}, {"ab-9", true},   {"", false},     {"A/123", false},
        {"A:123", false}, {"..", false},        {"A 123", false}, {"A\\1", false}, {"\xC3\xA9", false},
    };
    for (const auto &[text, usable] : cases) {
        EXPECT_EQ(MaintenanceManager::IsFileNameSerial(text), usable) << text;
    }
    EXPECT_EQ(MaintenanceManager::GetFilePath("AB123"), "./Sensor_AB123.zsl");
}

} // namespace
