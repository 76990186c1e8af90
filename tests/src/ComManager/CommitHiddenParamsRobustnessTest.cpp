// The environmental-robustness fix against the simulated controller: the RCS firmware fix through a package,
// then the feature state, under the temporary service user.
#include "ComManagerFixture.h"
#include "CommitHiddenParams.h"
#include "ParserAndFormatters.h"
#include "ScopedSessionRecord.h"
#include "SensorInfo.h"
#include "ZipBuilder.h"

#include <functional>

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <fstream>

namespace Corvane::Testing {
namespace {

// The two versions lie on either side of the limit for an update: the mask test below still
// selects 5.0.32 but no longer 5.0.33.
constexpr u32 kOldInternal = 0x050010;   // 5.0.16
constexpr u32 kFixedInternal = 0x050021; // 5.0.33
// Sensor types are stored in the hardware id from bit 18 up, hence the shifts by 18 below.
constexpr u32 kTypeW = 4;                // compatible
constexpr u32 kTypeOther = 8;            // not compatible

// The progress callback is a plain function without a context argument, so the phases have to be
// collected in a global, which SetUp clears for each test.
std::vector<std::string> g_words;
void recordWord(std::string phase, int, int)
{
    g_words.push_back(std::move(phase));
}

// Runs the whole fix against two simulated sensors, of which only the first has a compatible type
// and asks for the feature. The package is a real file on disk, since the run is given a path and
// not bytes.
class RobustnessTest : public ::testing::Test, public ComManagerFixture {
protected:
    void SetUp() override
    {
        g_words.clear();
        resetSensors();
        ASSERT_TRUE(connectAndLogin(Link::Http));
        manager.setComProgressCallback(&recordWord);
        // Parameter 16 is the number of sensors and 202 the sensor family; family 2 is the one
        // that the plan test lets through.
        record.params[16] = 2;
        record.params[202] = 2;
        record.environmentalRobustness2[0] = 1;
        package = Poco::TemporaryFile::tempName() + ".cfw";
        // The stream is closed when SetUp returns, so the package is complete on disk before a
        // test body opens it.
        std::ofstream out(package, std::ios::binary);
        // Two layers: the component archive with its manifest becomes the entry fix.cfw of the
        // outer zip.
        out << ZipBuilder()
                   .add("fix.cfw", componentArchive("rcs.bin", std::string(300, 'r'),
                                                    ManifestBuilder::component(2, 3, 1, true).bytes())
                                       .bytes())
                   .bytes();
    }
    void TearDown() override { Poco::File(package).remove(); }

    // Puts the sensors back to old firmware with the feature off. The failure test calls it before
    // each case, because a case alters this state and a run may write it too.
    void resetSensors()
    {
        controller.configure([](SimulatedController::State &s) {
            // Has to come before the firmware after the update is set at the end, which it would
            // otherwise wipe.
            s.secureUpdate = {};
            // With variable 3 absent, finding it after a run proves that this run wrote it.
            s.sensors[0].variables.erase(3);
            s.sensors[0].hwid = kTypeW << 18;
            // Variable 54 repeats the hardware id, so the two must be changed together.
            s.sensors[0].variables[54] = s.sensors[0].hwid;
            s.sensors[0].variables[56] = kOldInternal;
            s.sensors[1].hwid = kTypeOther << 18;
            s.sensors[1].variables[54] = s.sensors[1].hwid;
            // What sensors report once the package is installed. It is the first version that
            // needs no update, so the check after the installation passes.
            s.secureUpdate.sensorInternalFirmwareAfterUpdate = kFixedInternal;
        });
    }

    std::vector<std::string> userNames()
    {
        std::vector<std::string> names;
        for (const auto &u : controller.state().users) {
            names.push_back(u.name);
        }
        return names;
    }

    RawSystemConfiguration record{};
    std::string package;
};

TEST_F(RobustnessTest, OldFirmwareIsFixedThenTheFeatureIsSwitchedOnUnderTheServiceUser)
{
    const ErrCodeRetVal_t r = CommitHiddenParams::runEnvironmentalRobustness(manager, record, package);
    EXPECT_TRUE(r.ok) << r.errorCode;
    const auto installed = controller.state().secureUpdate.installed;
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].sensorMask, 1u); // only the old compatible sensor that asks for the feature
    EXPECT_EQ(controller.state().sensors[0].variables.at(3), 1u);
    EXPECT_EQ(controller.state().sensors[1].variables.count(3), 0u);
    // Compares the whole list, so a phase that is missing, repeated or out of order fails too.
    EXPECT_EQ(g_words, (std::vector<std::string>{"rcs-fw-fix-check-if-required", "rcs-fw-fix-optimization-started",
                                                 "rcs-fw-fix-check-if-completed", "rcs-fw-fix-completed"}));
    // The temporary user existed and is gone; the session is the admin's again.
    EXPECT_TRUE(log.contains("[EnvironmentalRobustness] Successfully created temporary user"));
    EXPECT_EQ(userNames(), std::vector<std::string>{"admin"});
    // The run logs in as the temporary user and has to restore the caller's session, not merely
    // delete the user.
    EXPECT_EQ(comSessionState.sessionUser, "admin");
    EXPECT_TRUE(log.contains("[EnvironmentalRobustness] Sensor 2 has not compatible type " +
                             formatSensorModelType(kTypeOther) + " and will be skipped"));
}

TEST_F(RobustnessTest, FailuresNameTheirWordAndLeaveNoServiceUser)
{
    // `change` is applied on top of the reset sensors, and null means none. `userMade` tells
    // whether the run got as far as creating the temporary user before it failed.
    struct Case {
        const char *what;
        std::function<void(SimulatedController::State &)> change;
        std::string path;
        const char *word;
        bool userMade;
    };
    // An empty path and a silent sensor end the run before the temporary user is made. A path with
    // the wrong extension is refused only afterwards, so that case also tests the removal of the
    // user, as do the two that fail in or after the installation.
    const std::vector<Case> cases = {
        {"no package path", nullptr, "", "rcsfix-fw-open-error", false},
        {"not a cfw path", nullptr, "/tmp/fix.bin", "rcsfix-fw-open-error", true},
        {"GA/Internal mismatch", [](auto &s) { s.secureUpdate.wrongGaInternal = true; }, package,
         "rcsfix-fw-ga-internal-mismatch", true},
        {"firmware still old", [](auto &s) { s.secureUpdate.sensorInternalFirmwareAfterUpdate = 0; }, package,
         "rcsfix-error", true},
        {"sensor silent", [](auto &s) { s.sensors[0].variables[56] = 0; }, package, "sensors-disconnected-error",
         false},
    };
    for (const Case &c : cases) {
        resetSensors();
        // Without this the last case, which expects no temporary user, would find the message left
        // by the case before it.
        log.clear();
        if (c.change) {
            controller.configure(c.change);
        }
        const ErrCodeRetVal_t r = CommitHiddenParams::runEnvironmentalRobustness(manager, record, c.path);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.errorCode, c.word) << c.what;
        EXPECT_EQ(log.contains("[EnvironmentalRobustness] Successfully created temporary user"), c.userMade) << c.what;
        EXPECT_EQ(userNames(), std::vector<std::string>{"admin"}) << c.what;
        EXPECT_EQ(comSessionState.sessionUser, "admin") << c.what;
    }
}

TEST_F(RobustnessTest, SkipsWithoutTouchingAnything)
{
    const std::vector<std::pair<const char *, std::function<void()>>> cases = {
        {"other customer code",
         [&] { controller.configure([](auto &s) { s.customerCode = parseShortSerialNumber("JX123"); }); }},
        {"other sensor family", [&] { record.params[202] = 0; }},
    };
    for (const auto &[what, change] : cases) {
        change();
        forget();
        const ErrCodeRetVal_t r = CommitHiddenParams::runEnvironmentalRobustness(manager, record, package);
        // A skip is reported as success, so only the empty installation list and the absent
        // variable 3 tell it from a completed run.
        EXPECT_TRUE(r.ok) << what;
        EXPECT_TRUE(controller.state().secureUpdate.installed.empty()) << what;
        EXPECT_FALSE(controller.state().sensors[0].variables.count(3) != 0) << what;
    }
}

// The rules that the run above and the mock device's write decide by, without a device: the gates, a sensor that
// does not answer, and the package an old firmware needs.
TEST(RobustnessPlanTest, GatesSensorsAndPackageDecideHowARunEnds)
{
    using Outcome = CommitHiddenParams::RobustnessPlan::Outcome;
    ScopedSessionRecord keep(ScopedSessionRecord::Start::Clear);
    std::vector<SensorInfo> sensors(2);
    // Sensor 1 has the wrong type and does not ask for the feature, so the expected masks can only
    // hold sensor 2, which is bit 1 or 0x02.
    sensors[0].setHwid(kTypeOther << 18);
    sensors[1].setHwid(kTypeW << 18);
    struct Case {
        const char *what;
        u32 revision;
        u32 family;
        const char *customerCode; // null: unreadable
        u32 internal;             // of sensor 2, which asks for the feature
        const char *path;
        Outcome outcome;
        const char *word;
        u8 mask;
    };
    // The rows to be skipped combine old firmware with an empty path. If a gate let one through,
    // it would end as a failure with an error word and not pass unnoticed. The last row shows that
    // a path is needed only when some sensor must be updated: with current firmware an empty one
    // is accepted and the mask is 0.
    const Case cases[] = {
        {"revision 31", 31, 2, "WW1", kOldInternal, "", Outcome::Skip, "", 0},
        {"another family", 33, 3, "WW1", kOldInternal, "", Outcome::Skip, "", 0},
        {"customer code unreadable", 33, 2, nullptr, kOldInternal, "", Outcome::Skip, "", 0},
        {"customer code JX", 33, 2, "JX123", kOldInternal, "", Outcome::Skip, "", 0},
        {"customer code W", 33, 2, "W", kOldInternal, "", Outcome::Skip, "", 0},
        {"not connected", 33, 2, "WW123", 0, "fix.cfw", Outcome::Fail, "sensors-disconnected-error", 0},
        {"old firmware, no path", 33, 2, "WW123", kOldInternal, "", Outcome::Fail, "rcsfix-fw-open-error", 0},
        {"old firmware, not a package", 33, 2, "WW123", kOldInternal, "fix.bin", Outcome::Fail, "rcsfix-fw-open-error",
         0},
        {"old firmware, a package", 32, 2, "WW123", kOldInternal, "fix.cfw", Outcome::Proceed, "", 0x02},
        {"current firmware", 35, 2, "WW", kFixedInternal, "", Outcome::Proceed, "", 0},
    };
    for (const Case &c : cases) {
        // The plan takes no revision argument; it reads the revision from the session record,
        // which therefore has to be set for each case before the call.
        ScopedSessionRecord::useRevision(c.revision);
        RawSystemConfiguration record{};
        record.params[16] = 2;
        record.params[202] = c.family;
        record.environmentalRobustness2[1] = 1;
        const u32 internal[2] = {0x050010, c.internal}; // sensor 1 does not ask: its firmware does not count
        // An unreadable code is passed as a null pointer and not as an empty string. The string is
        // a named variable so that the pointer to it stays valid during the call.
        const std::string code = c.customerCode != nullptr ? c.customerCode : "";
        const CommitHiddenParams::RobustnessPlan plan = CommitHiddenParams::planEnvironmentalRobustness(
            record, c.customerCode != nullptr ? &code : nullptr, sensors, internal, c.path);
        EXPECT_EQ(plan.outcome, c.outcome) << c.what;
        EXPECT_EQ(plan.word, c.word) << c.what;
        EXPECT_EQ(plan.upgradeMask, c.mask) << c.what;
    }
}

// Each of the six sensors tests one rule, and a mask bit needs three things together: a compatible
// type, a request for the feature and internal firmware below 5.0.33.
TEST(SensorUpgradeMaskTest, OldInternalFirmwareOfCompatibleSensorsThatAskForTheFeature)
{
    RawSystemConfiguration record{};
    record.params[16] = 6;
    std::vector<SensorInfo> sensors(6);
    const u32 types[6] = {4, 9, 13, 4, 4, 6};
    for (int i = 0; i < 6; ++i) {
        // Type 13 is not written as 13 << 18: it is stored as type 4 with bit 27 set.
        sensors[i].setHwid(types[i] == 13 ? (4u << 18) | (1u << 27) : types[i] << 18);
        record.environmentalRobustness2[i] = i == 1 ? 0 : 1;
    }
    // The request bits in parameter 158 start at bit 8, so sensor 2, index 1, has bit 9. Its entry
    // in the newer array is 0, which leaves this bit as its only request.
    record.params[158] = 1u << (8 + 1); // sensor 2 asks through the old bit
    // The top byte of the second value must be ignored: read as a plain number, 0xFF050020 would
    // look newer than 5.0.33 and sensor 2 would drop out.
    const u32 firmware[6] = {0x050000, 0xFF050020, 0x050020, 0x050021, 0x050100, 0x050000};
    // Starts with all bits set, so the function must write the whole mask and not just add bits to
    // it.
    u8 mask = 0xFF;
    EXPECT_TRUE(CommitHiddenParams::getSensorUpgradeMask(record, firmware, sensors, mask));
    EXPECT_EQ(mask, 0x07); // 5.0.0, 5.0.32 whatever bits 24-31, type 13; not 5.0.33, 5.1.0, nor type 6
    record.params[158] = 0;
    for (auto &e : record.environmentalRobustness2) {
        e = 0;
    }
    // Once neither the array nor parameter 158 asks, the result is false and the mask is cleared,
    // although three sensors still have old firmware.
    EXPECT_FALSE(CommitHiddenParams::getSensorUpgradeMask(record, firmware, sensors, mask));
    EXPECT_EQ(mask, 0);
}

} // namespace
} // namespace Corvane::Testing
