// The event-log report as a file: its body section by section, and a write that fails or falls back.
#include "ZanLogTestFixture.h"

#include "CapabilityFlags.h"
#include "ProcessConstants.h"
#include "LogCapture.h"
#include "ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ZanLogTests;
namespace fs = std::filesystem;

// Gives the local time in the same form as the report header. The text has 19 characters, so the
// buffer is large enough, and strftime returns that length without the closing zero. Fields run
// from year to second with leading zeros, which lets callers order two times by comparing the
// strings.
std::string localTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char buffer[32];
    return std::string(buffer, std::strftime(buffer, sizeof(buffer), "%Y/%m/%d %H:%M:%S", &parts));
}

// Sets an environment variable for the life of the object and then puts back what was there, also
// when a failed ASSERT leaves the test early.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value) : _name(name)
    {
        // The old value is copied before setenv runs, since the pointer from getenv may not
        // outlast a change of the variable.
        if (const char *old = std::getenv(name)) {
            _saved = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (_saved) {
            setenv(_name, _saved->c_str(), 1);
        } else {
            // A variable that did not exist before is removed again. Setting it to an empty text
            // would leave a different state, which is why _saved is optional.
            unsetenv(_name);
        }
    }

private:
    // The pointer is kept, not the characters, so the name must outlive the object. The tests pass
    // a literal.
    const char *_name;
    std::optional<std::string> _saved;
};

// Changes the working directory of the whole process. The old path is stored by the initializer
// before the constructor body moves away, and the destructor returns to it, so relative names mean
// something else just inside the enclosing block.
class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path &path) : _saved(fs::current_path()) { fs::current_path(path); }
    ~ScopedCwd() { fs::current_path(_saved); }

private:
    fs::path _saved;
};

TEST_P(ZanLogTest, ReportLayoutAndCode)
{
    ZanLog log;
    log.init("NID-77", 0, false, "WW00");
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, so the line expected below reads "0 d
    // 01:02:03". The parameter 5 comes back as the boot number.
    log.addEventRecord(rec(3723, 0, 30, 5));
    // This record gets no line of its own: the section expected below has the boot line and
    // nothing else from the log.
    log.addEventRecord(rec(10, 0x43, 6, 0));
    ZanLog::SystemInfo system;
    system.model = "K420A";
    system.hardwareVers = "1.2";
    system.firmwareVers = "3.4.5";
    system.fieldbusStackVariant = "PN";
    system.sensorsModel = "ULVAR(V2)";
    // The empty second field makes the line show R510A. With this sensorsModel the hardware part
    // comes from the text "1.3", and the number 0x1234 does not appear.
    std::vector<ZanLog::SensorEntry> sensors = {{1, "", "AB123", "2.0.1", "1.3", 0x1234}};
    // Small, medium and full-width values show that checksums are padded to eight upper-case hex
    // digits: 0xABCDEF becomes 0x00ABCDEF. The last entry shows that all 12 are written.
    const std::uint32_t checksums[12] = {0, 1, 0xABCDEF, 0, 0, 0, 0, 0, 0, 0, 0, 0xDEADBEEF};
    std::vector<std::uint32_t> statistics(ZanLog::kStatisticsWordCount, 0);
    std::vector<std::uint32_t> sensorWords(24, 0);

    const fs::path path = _dir / "report.txt";
    // The clock is read on both sides of the write, since the header's time can't be known in
    // advance and a second may pass during the call.
    const std::string before = localTimeNow();
    ASSERT_EQ(log.writeReport(path.string(), 1, sensorWords, statistics, 19, system, "H4SH", 12, checksums, sensors),
              0);
    const std::string after = localTimeNow();
    // Writing a report empties both lists, so a caller who still needs the records must take them
    // before the call.
    EXPECT_TRUE(log.getEvents().empty());
    EXPECT_TRUE(log.getDiagnostics().empty());

    const std::string file = readFile(path);
    const std::string body = bodyOf(file);
    EXPECT_EQ(file.substr(0, file.find('\n')), "Auth Code: " + referenceHmac(body));
    EXPECT_TRUE(std::regex_search(body, std::regex("^Event logs of NID NID-77 updated "
                                                   "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\n")));
    // The header shows the local time of writing.
    const std::string updated = body.substr(body.find(" updated ") + 9, 19);
    // The offset 9 skips " updated " and 19 is the length of the time. The two equalities are
    // there for a clock that is set back at the end of summer time, when before can be greater
    // than after and the range test would fail.
    EXPECT_TRUE(updated == before || updated == after || (before <= updated && updated <= after))
        << before << " " << updated << " " << after;
    const std::string pad = "                              "; // to 38 columns after short labels
    // Values start at column 38: "Dynamic Configuration 01 checksum:" has 34 characters and gets 4
    // spaces. The text is one unbroken piece, so it also shows that the boot and ETH versions,
    // left empty above, get no line between the firmware version and the sensors.
    const std::string expected = "\n[Section 0 - System information]\n"
                                 "Model:                                K420A\n"
                                 "HW Version:                           1.2\n"
                                 "FW Version:                           3.4.5\n"
                                 "\n"
                                 "Sensor #1:                            R510A; SID AB123; FW 2.0.1; HW V1.3\n"
                                 "\n"
                                 "Configuration report hash:            H4SH\n"
                                 "\n"
                                 "Dynamic Configuration 01 checksum:    0x00000000\n"
                                 "Dynamic Configuration 02 checksum:    0x00000001\n"
                                 "Dynamic Configuration 03 checksum:    0x00ABCDEF\n";
    EXPECT_NE(body.find(expected), std::string::npos) << body;
    EXPECT_NE(body.find("Dynamic Configuration 12 checksum:    0xDEADBEEF\n\n[Section 1 - Events log]\n"
                        "      3723\tRel.   0 d 01:02:03\t[INFO]\tCONTROL UNIT\tSystem boot #5\n\n"
                        "\n[Section 2 - Diagnostic events log]\n\nEmpty\n"
                        "\n[Section 3 - control unit statistics]\n\nMain loop duration\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("\n[Section 4 - sensor statistics]\n\nSensor #1\n\n"), std::string::npos);
    // With one sensor, its last register line is also the last line of the body.
    EXPECT_TRUE(body.ends_with("Antitamper:\t\tCurrent ACC-Z =      0.00\n"));
    EXPECT_EQ(body.find("Fieldbus stack:"), std::string::npos); // only one half given
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
    (void)pad;
}

// Each case writes a report with some inputs empty or zero and lists texts that must and must not
// appear. The statistics and sensor words have full size in both cases, so it is the page count
// and the sensor count that switch sections 3 and 4 on or off. Sections 1 and 2 stay, with "Empty"
// in them.
TEST_P(ZanLogTest, ReportOptionalParts)
{
    struct Case {
        const char *customer;
        const char *sensorsModel;
        std::string hash;
        std::uint8_t pages;
        // A count of 0 and a negative one both leave section 4 out.
        std::int32_t sensorCount;
        std::vector<const char *> present;
        std::vector<const char *> absent;
    };
    // clang-format off
    const Case cases[] = {
        {"WW00", "JUP", "", 0, 0,
         {"\n[Section 1 - Events log]\n\nEmpty\n\n[Section 2 - Diagnostic events log]\n\nEmpty\n",
          "Sensor #3:                            R610A; SID S3; FW F; HW ID 0xbeef\n",
          "Fieldbus stack:                       PROFINET@1.0\n", "ETH Version:                          E\n"},
         {"Configuration report hash", "Dynamic Configuration", "[Section 3", "[Section 4", "Model:"}},
        {"JX01", "ULVAR(V1)", "abc", 5, -1,
         {"[Section 3 - analysing unit statistics]", "; HW V9.9\n", "hash:            abc\n\n[Section 1"},
         {"[Section 4", "Dynamic Configuration"}},
    };
    // clang-format on
    for (const Case &c : cases) {
        ZanLog log;
        // The customer code changes the heading of section 3: with JX01 it says "analysing unit",
        // while WW00 in the layout test gives "control unit".
        log.init("N", 0, false, c.customer);
        ZanLog::SystemInfo system;
        // The sensor model decides how the hardware of the same entry is shown: JUP gives the
        // number as "HW ID 0xbeef", and ULVAR(V1) gives the text as "HW V9.9".
        system.sensorsModel = c.sensorsModel;
        system.secureEthVers = "E";
        system.fieldbusStackVariant = "PROFINET";
        system.fieldbusStackVers = "1.0";
        std::vector<std::uint32_t> statistics(ZanLog::kStatisticsWordCount, 0);
        std::vector<std::uint32_t> sensorWords(24, 0);
        const fs::path path = _dir / "r.txt";
        ASSERT_EQ(log.writeReport(path.string(), c.sensorCount, sensorWords, statistics, c.pages, system, c.hash, 0, {},
                                  {{3, "ZAN-610", "S3", "F", "9.9", 0xBEEF}}),
                  0);
        const std::string body = bodyOf(readFile(path));
        for (const char *p : c.present) {
            EXPECT_NE(body.find(p), std::string::npos) << c.customer << ": " << p << "\n" << body;
        }
        for (const char *a : c.absent) {
            EXPECT_EQ(body.find(a), std::string::npos) << c.customer << ": " << a;
        }
    }

    // The hash gates the checksum lines, whatever the count; the count is bounded by the checksums given.
    ZanLog log;
    log.init("N", 0, false, "WW00");
    const std::uint32_t checksums[2] = {7, 8};
    const fs::path path = _dir / "c.txt";
    // Five checksum lines are asked for and two values are at hand, yet none may appear while the
    // hash is empty.
    ASSERT_EQ(log.writeReport(path.string(), 0, {}, {}, 0, {}, "", 5, checksums, {}), 0);
    EXPECT_EQ(readFile(path).find("Dynamic"), std::string::npos);
    ASSERT_EQ(log.writeReport(path.string(), 0, {}, {}, 0, {}, "h", 40, checksums, {}), 0);
    const std::string body = readFile(path);
    EXPECT_NE(body.find("Dynamic Configuration 02 checksum:    0x00000008\n\n[Section 1"), std::string::npos);
    EXPECT_EQ(body.find("Dynamic Configuration 03"), std::string::npos);
}

// Guards against state that outlives a report. The same three records go through two separate
// objects, and the sections must match byte for byte. If the pending error were kept somewhere
// shared, the second text would lose the line of sensor 3.
TEST_P(ZanLogTest, SameLogGivesSameReportTwice)
{
    auto sectionOne = [this](const char *name) {
        ZanLog log;
        log.init("N", 0, false, "WW00");
        // Written only while no boot CAN error of sensor 3 is pending from an earlier report.
        log.addEventRecord(rec(12, 0x43, 6, 16));
        log.addEventRecord(rec(10, 0x43, 6, 0));
        log.addEventRecord(rec(9, 0x41, 49, 0x0010));
        const fs::path path = _dir / name;
        EXPECT_EQ(writePlain(log, path), 0);
        const std::string body = bodyOf(readFile(path));
        // The comparison starts at section 1, because the first line holds the time of writing and
        // could differ between the two files.
        return body.substr(body.find("[Section 1"));
    };
    const std::string first = sectionOne("a.txt");
    EXPECT_EQ(sectionOne("b.txt"), first);
    EXPECT_NE(first.find("[Section 1 - Events log]\n        12\tRel.   0 d 00:00:12\t[ERROR]\tSENSOR #3\t\t"),
              std::string::npos)
        << first;
    // The six line ends are one for the heading, one for the record at 12 seconds and four for the
    // empty section 2. The records at 10 and 9 seconds therefore add no line.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 6) << first;

    // A second report from one object starts a fresh body.
    ZanLog log;
    log.init("N", 0, false, "WW00");
    EXPECT_EQ(writePlain(log, _dir / "c.txt"), 0);
    EXPECT_EQ(writePlain(log, _dir / "c.txt"), 0);
    const std::string body = bodyOf(readFile(_dir / "c.txt"));
    // The search starts at position 1 to skip the proper header at 0. A second hit would mean that
    // the text of the first report was still in front of the new one.
    EXPECT_EQ(body.find("Event logs of NID", 1), std::string::npos);
    EXPECT_EQ(ZanLog::verifyAuthCode((_dir / "c.txt").string()), 0);
}

// Whole report bodies pinned by their digests, taken from the report writer as it was when its text first went
// out to users: every code with sources and parameters at their edges, relative and calendar times at the ends
// of their ranges, full statistics, with the revision flags that change texts off and on. A change of one byte
// anywhere in a body changes its digest.
TEST_P(ZanLogTest, WholeReportBodiesKeepTheirBytes)
{
    // The 14 sources, 11 parameters and 256 codes make 39424 records. Adding, removing or moving a
    // value here changes the bodies, and with them the digests below.
    const std::uint8_t sources[] = {0x00, 0x01, 0x07, 0x08, 0x1B, 0x3F, 0x40, 0x41, 0x43, 0x47, 0x5A, 0x7F, 0x80, 0xFF};
    const std::uint16_t params[] = {0, 1, 3, 0x0018, 0x00FF, 0x0907, 0x0F80, 0x2001, 0x3F7F, 0xE001, 0xFFFF};
    // The values sit on both sides of a carry, such as 86399, the last second of day 0, and 86400,
    // the first of day 1, and on both sides of the sign bit of a 32-bit number.
    const std::uint32_t relTimes[] = {0, 1, 29, 59, 3599, 86399, 86400, 1234567, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    const std::uint32_t absTimes[] = {0, 1, 770392987, 0x7FFFFFFF, 0xFFFFFFFF, 86400};
    auto body = [&](bool timeSync, bool laterRevision) {
        // The flags live outside the log object, so each call sets all three, off as well as on.
        // Otherwise a case would depend on the one that ran before it.
        capabilityFlags.supportsParamRev25 = laterRevision;
        capabilityFlags.supportsZan170 = laterRevision;
        capabilityFlags.supportsParamRev33 = laterRevision;
        ZanLog log;
        log.init("NID-9", 0, timeSync, laterRevision ? "JX12" : "WW00");
        std::size_t n = 0;
        for (unsigned code = 0; code < 256; ++code) {
            for (const std::uint8_t source : sources) {
                for (const std::uint16_t param : params) {
                    // n runs on across all three loops, so the times depend on the loop order and
                    // on the array lengths. There are 11 relative times and 11 parameters, which
                    // pairs each parameter with one fixed relative time, while the 6 calendar
                    // times shift against them.
                    log.addEventRecord(rec(relTimes[n % std::size(relTimes)], source, static_cast<std::uint8_t>(code),
                                           param, absTimes[n % std::size(absTimes)]));
                    ++n;
                }
            }
        }
        std::vector<std::uint32_t> statistics(ZanLog::kStatisticsWordCount);
        for (std::size_t i = 0; i < statistics.size(); ++i) {
            // Every third word is the largest 32-bit value, and the others grow with the index, so
            // two swapped cells would change the digest.
            statistics[i] = i % 3 == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(i * 1000003u);
        }
        std::vector<std::uint32_t> sensorWords(24);
        for (std::size_t i = 0; i < sensorWords.size(); ++i) {
            // Each sensor has four words, so its first and third have all bits set, which takes
            // every bit field in them to its end.
            sensorWords[i] = i % 2 == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(i * 0x01234567u);
        }
        ZanLog::SystemInfo system;
        system.model = "K420A";
        system.hardwareVers = "1.2";
        system.firmwareVers = "3.4.5";
        system.bootVers = "0.9";
        system.secureEthVers = "E";
        system.fieldbusStackVariant = "PN";
        system.fieldbusStackVers = "2.1";
        system.sensorsModel = laterRevision ? "JUP" : "ULVAR(V2)";
        // The second entry covers a negative sensor number and empty texts. The first covers the
        // largest hardware number.
        const std::vector<ZanLog::SensorEntry> sensors = {{1, "ZAN-610", "AB123", "2.0.1", "1.3", 0xFFFFFFFF},
                                                          {-7, "", "", "", "", 0}};
        // Entries after the fourth are zero by initialization, and the count passed below asks for
        // all 32.
        const std::uint32_t checksums[32] = {0, 1, 0xFFFFFFFF, 0xABCDEF};
        const fs::path path = _dir / "whole.txt";
        EXPECT_EQ(
            log.writeReport(path.string(), 6, sensorWords, statistics, 19, system, "H4SH", 32, checksums, sensors), 0);
        EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
        // The first body line holds the time of writing.
        const std::string text = bodyOf(readFile(path));
        return text.substr(text.find('\n') + 1);
    };
    // Digests for the zones in the order of the suite's instances: relative times do not depend on the zone.
    const bool utc = std::string(GetParam()) == "UTC";
    const struct {
        bool timeSync;
        bool laterRevision;
        const char *digest;
    } cases[] = {
        {false, false, "f1f395d2828f2bee8f63ce653671a994b5ac422c37ecf6abd0fe7aabf7baef37"},
        {false, true, "2798b94e616f070842b24c9aae063ab298201a22ace2c06d998a6fe3ba3fd33f"},
        {true, false,
         utc ? "10d3568fa7da11f07850957dd1e454fac073084905bfe8425492c1675beabaf5"
             : "4fdf99d8a384c336c8b1f39b2428a565cc938ffd5b501eacce4ab2e81b9cd754"},
        {true, true,
         utc ? "429e02129b366be461ae5f51552ca2138b44fc5ccfba1785328ce712c257bfef"
             : "2a3a5cec5c87f9a1e899f875cc002cba26d5a2d6d42ac66400f89c70489860ab"},
    };
    for (const auto &c : cases) {
        const std::string text = body(c.timeSync, c.laterRevision);
        // The length in the message helps to tell a text that grew or shrank from one changed in
        // place.
        EXPECT_EQ(referenceHmac(text), c.digest) << c.timeSync << c.laterRevision << " " << text.size();
    }

    // Empty logs, in full.
    ZanLog empty;
    empty.init("N", 0, true, "WW00");
    const fs::path path = _dir / "empty.txt";
    ASSERT_EQ(writePlain(empty, path), 0);
    const std::string text = bodyOf(readFile(path));
    // The whole remaining text is compared, so this also shows that no statistics section follows.
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "\n[Section 0 - System information]\n\n\n\n[Section 1 - Events log]\n\nEmpty\n"
              "\n[Section 2 - Diagnostic events log]\n\nEmpty\n");
}

TEST_P(ZanLogTest, FailedWriteKeepsEarlierReport)
{
    Testing::LogCapture capture(8);
    ZanLog log;
    log.init("N", 0, false, "WW00");
    // Nothing can be created under /proc, whoever runs the test.
    EXPECT_EQ(writePlain(log, "/proc/zanlog-report.txt"), -1);
    EXPECT_TRUE(capture.contains("Cannot open file for writing: /proc/zanlog-report.txt"));
    EXPECT_TRUE(capture.contains("Error during log file generation: Cannot open file for writing"));
    // The key behind the authentication codes must not reach the log, not even when a write fails.
    for (const std::string &text : capture.texts()) {
        EXPECT_EQ(text.find(EventLogHmacKey), std::string::npos);
    }

    // A target that cannot be replaced stays as it was, and no temporary file is left behind.
    const fs::path target = _dir / "folder";
    fs::create_directory(target);
    // The file inside keeps the folder from being empty, and its text shows afterwards that
    // nothing in it was touched.
    writeBytes(target / "inside", "keep");
    EXPECT_EQ(writePlain(log, target), -1);
    EXPECT_EQ(readFile(target / "inside"), "keep");
    // The iterator counts direct entries of the folder: 1 means that "folder" is alone there.
    EXPECT_EQ(std::distance(fs::directory_iterator(_dir), fs::directory_iterator()), 1);

    const fs::path path = _dir / "report.txt";
    // The same object is used again after two failed writes, so a failure must not spoil later
    // reports. The entry count then goes to 2, the folder and the report.
    ASSERT_EQ(writePlain(log, path), 0);
    const std::string earlier = readFile(path);
    EXPECT_EQ(std::distance(fs::directory_iterator(_dir), fs::directory_iterator()), 2);
    fs::remove_all(target);
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
    EXPECT_EQ(earlier, readFile(path));
}

// A write that fails half-way (here: the file size limit is reached) leaves the earlier report whole and
// verifiable, and no temporary file beside it.
TEST_P(ZanLogTest, WriteFailingMidwayKeepsEarlierReport)
{
    const fs::path path = _dir / "report.txt";
    ZanLog log;
    log.init("FIRST", 0, false, "WW00");
    ASSERT_EQ(writePlain(log, path), 0);
    const std::string earlier = readFile(path);
    // An earlier report of more than 200 bytes is well above the limit of 100 set below, so a cut
    // or mixed file could not pass for it.
    ASSERT_GT(earlier.size(), 200u);

    // A new name and 50 records make the second report differ from the first, so the comparison at
    // the end can tell which one is on disk.
    log.init("SECOND", 0, false, "WW00");
    for (std::uint32_t i = 0; i < 50; ++i) {
        log.addEventRecord(rec(100 + i, 0, 33, static_cast<std::uint16_t>(i & 1)));
    }
    {
        Testing::LogCapture capture(8);
        std::int32_t result = 0;
        {
            // The first line takes 11 + 64 + 1 = 76 bytes, so the limit falls 24 bytes into the
            // body. It ends with this inner block, before the checks that follow.
            Testing::ScopedFileSizeLimit limit(100); // below the size of the first line and the body together
            // Without an active limit the write would succeed and replace the earlier report, so
            // the test stops here.
            ASSERT_TRUE(limit.active());
            result = writePlain(log, path);
        }
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(capture.contains("Error during log file generation: Cannot write data to file"));
    }
    EXPECT_EQ(readFile(path), earlier);
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(_dir), fs::directory_iterator()), 1);
}

TEST_P(ZanLogTest, HomeFallbackOnlyForDefaultName)
{
    const fs::path home = _dir / "home";
    fs::create_directory(home);
    // Must be in place before the first write, or the fallback would put a report into the real
    // home folder of whoever runs the test.
    ScopedEnv env("HOME", home.string());
    ZanLog log;
    log.init("N", 0, false, "WW00");
    {
        // A relative name now points into /proc, where no file can be created, so the first place
        // fails for all three names.
        ScopedCwd cwd("/proc");
        Testing::LogCapture capture(8);
        EXPECT_EQ(writePlain(log, "eventLog.txt"), 0);
        EXPECT_TRUE(capture.contains("Writing data to: " + (home / "eventLog.txt").string()));
        EXPECT_EQ(writePlain(log, "other.txt"), -1);
        // This names the same file as the default, but the fallback goes by the text of the name
        // and does not apply.
        EXPECT_EQ(writePlain(log, "./eventLog.txt"), -1);
    }
    EXPECT_EQ(ZanLog::verifyAuthCode((home / "eventLog.txt").string()), 0);
    EXPECT_FALSE(fs::exists(home / "other.txt"));
}

// The default name falls back to the home folder whatever keeps the report from its first place, here a folder
// of that name that cannot be replaced; the folder stays as it was.
TEST_P(ZanLogTest, HomeFallbackWhenTheReportCannotBePutInPlace)
{
    const fs::path home = _dir / "home";
    const fs::path work = _dir / "work";
    fs::create_directory(home);
    fs::create_directory(work);
    fs::create_directory(work / "eventLog.txt");
    writeBytes(work / "eventLog.txt" / "inside", "keep");
    ScopedEnv env("HOME", home.string());
    ZanLog log;
    log.init("N", 0, false, "WW00");
    {
        ScopedCwd cwd(work);
        Testing::LogCapture capture(8);
        EXPECT_EQ(writePlain(log, "eventLog.txt"), 0);
        // The failure in the first place is logged with its full path, although the name given was
        // relative.
        EXPECT_TRUE(capture.contains("Cannot write data to file: " + (work / "eventLog.txt").string()));
        EXPECT_TRUE(capture.contains("Writing data to: " + (home / "eventLog.txt").string()));
        // The closing error message belongs to a report that could not be written at all. Here the
        // second place worked, so it must not appear.
        EXPECT_FALSE(capture.contains("Error during log file generation: Cannot write data to file"));
    }
    EXPECT_EQ(ZanLog::verifyAuthCode((home / "eventLog.txt").string()), 0);
    EXPECT_EQ(readFile(work / "eventLog.txt" / "inside"), "keep");
    // Neither place keeps a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 1);
}

} // namespace
