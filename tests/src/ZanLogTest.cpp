/*
 * Drives ZanLog from raw controller blocks to a signed text report and back through the check of
 * its signature. The usual path is init, block scans that store records newest first, an optional
 * second pass that fills in calendar times, writeReport, then verifyAuthCode on the written file.
 * Single lines are tested through selectRecord and writeEventLine, where pending state in the
 * ZanLog object can alter a later line. Time zone, environment, working folder, locale and
 * capability flags belong to the whole process, so scope objects or explicit resets put them back,
 * and tests in one process must not overlap.
 */
#include "ZanLog.h"

#include "CapabilityFlags.h"
#include "ProcessConstants.h"
#include "StatusHelper.h"

#include "EventLogBlocks.h"
#include "LogCapture.h"
#include "ScopedFileSizeLimit.h"
#include "ScopedSessionRecord.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
namespace fs = std::filesystem;

// The argument order differs from the field order of EventLogRecord: the calendar time moves to
// the end so that it can default to 0, which stands for an unknown time throughout these tests.
EventLogRecord rec(std::uint32_t relTime, std::uint8_t source, std::uint8_t code, std::uint16_t param,
                   std::uint32_t absTime = 0)
{
    return EventLogRecord{relTime, absTime, source, code, param};
}

// A block as the controller sends it: the newest record lies at the end.
std::vector<std::uint8_t> encodeBlock(const std::vector<EventLogRecord> &newestFirst)
{
    return Testing::encodeEventBlock(newestFirst);
}

// The result is true once the log has ended, by an end marker or by maxRecords, and false while
// more blocks may follow. The size is narrowed to 16 bits, so a block must stay below 65536 bytes;
// the largest one here, 600 records of 8 bytes, has 4800.
bool scanEvents(ZanLog &log, const std::vector<std::uint8_t> &block, std::uint32_t maxRecords = 3500)
{
    return log.parseEventBlock(block.data(), static_cast<std::uint16_t>(block.size()), maxRecords);
}

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Binary mode keeps the bytes exactly as signed. A file that cannot be opened yields an empty
// string instead of an error, so callers compare contents or check a size.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path &path, const std::string &bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // next statement can already read the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// HMAC-SHA256 through OpenSSL's one-shot call, apart from the code under test.
std::string referenceHmac(const std::string &body)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The key length comes from strlen, so the terminating zero is not part of the key.
    HMAC(EVP_sha256(), EventLogHmacKey, static_cast<int>(std::strlen(EventLogHmacKey)),
         reinterpret_cast<const unsigned char *>(body.data()), body.size(), out, &length);
    std::ostringstream hex;
    // Each byte gives two lower-case digits, high half first: 0xB5 becomes "b5". The 32 bytes of
    // SHA-256 thus make the 64 characters that other tests cut out of the first line.
    for (unsigned int i = 0; i < length; ++i) {
        static const char digits[] = "0123456789abcdef";
        hex << digits[out[i] >> 4] << digits[out[i] & 15];
    }
    return hex.str();
}

std::string localTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char buffer[32];
    // strftime returns the length without the terminator, here 19. With fixed-width fields from
    // year down to second, two such strings compare in time order as plain text.
    return std::string(buffer, std::strftime(buffer, sizeof(buffer), "%Y/%m/%d %H:%M:%S", &parts));
}

// Switches the zone of the whole process for one scope and then restores it. Objects may nest, as
// in CalendarTimesInLocalZone, because each one puts back the value it found.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ")) {
            // The text is copied at once, because the pointer from getenv may no longer be valid
            // after setenv.
            _saved = old;
        }
        setenv("TZ", zone, 1);
        // localtime_r is not required to look at TZ again by itself, so tzset must follow each
        // change of the variable.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (_saved) {
            setenv("TZ", _saved->c_str(), 1);
        } else {
            // A variable that was unset is removed again; setting it to an empty string would be a
            // different state.
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> _saved;
};

// The same save and restore for any variable, without the tzset that a zone change needs.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value) : _name(name)
    {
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
            unsetenv(_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object. Callers pass string literals.
    const char *_name;
    // Empty when the variable did not exist before, which tells the destructor to unset it.
    std::optional<std::string> _saved;
};

class ScopedCwd {
public:
    // The initializer reads the old folder before the body changes it. The object has to end
    // before the folder it entered is removed, so tests hold it in an inner block.
    explicit ScopedCwd(const fs::path &path) : _saved(fs::current_path()) { fs::current_path(path); }
    ~ScopedCwd() { fs::current_path(_saved); }

private:
    fs::path _saved;
};

// Every test runs once per zone: the report shows local times, and nothing else may depend on the zone.
class ZanLogTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // The zone is set before the test body runs, so local times formed by the test and by
        // ZanLog follow the same rules.
        _zone.emplace(GetParam());
        // mkdtemp writes the generated name over the X characters, so the pattern must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/zanlog-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _dir = pattern;
    }
    void TearDown() override
    {
        // The overload with an error code does not report failures by exception, so a file that
        // cannot be removed does not fail a test that has passed.
        std::error_code ignored;
        fs::remove_all(_dir, ignored);
    }

    // The text that one record adds to the report, with the line state carried in `log`.
    static std::string line(ZanLog &log, const EventLogRecord &record)
    {
        // Taken as a copy, since the report text grows with each line; the part past its old
        // length is what this record added. Records that write nothing give an empty string.
        const std::string before = log.getReportText();
        log.selectRecord(record);
        log.writeEventLine();
        return log.getReportText().substr(before.size());
    }

    static std::int32_t writePlain(ZanLog &log, const fs::path &path)
    {
        // No sensors, no statistics pages, an empty hash and no checksums: the smallest report,
        // with sections 0 to 2 only. The result is 0 on success and -1 when the file could not be
        // written.
        return log.writeReport(path.string(), 0, {}, {}, 0, ZanLog::SystemInfo{}, "", 0, {}, {});
    }

    // The signature covers what follows the first line break. Without any line break, npos + 1
    // wraps to 0 and the whole text is returned.
    static std::string bodyOf(const std::string &file) { return file.substr(file.find('\n') + 1); }

    fs::path _dir;

private:
    // The line texts depend on the revision flags: start from no connected controller, whatever ran before.
    Testing::ScopedSessionRecord _saved{Testing::ScopedSessionRecord::Start::Clear};
    // Set in SetUp and destroyed with the fixture, after TearDown, so the zone holds for the whole
    // test.
    std::optional<ScopedTimeZone> _zone;
};

// UTC, and a zone with a half-hour offset and summer time that needs no zone database.
INSTANTIATE_TEST_SUITE_P(Zones, ZanLogTest, ::testing::Values("UTC", "ACST-9:30ACDT,M10.1.0,M4.1.0/3"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // zone text itself cannot serve. Every index but 0 gets the second
                             // name; a third zone needs a name of its own, as duplicates are
                             // rejected.
                             return std::string(info.index == 0 ? "Utc" : "HalfHourWithSummerTime");
                         });

// ---- block scans and clock rebuild ----

TEST_P(ZanLogTest, BlockScanSlots)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");

    // 20 bytes: two whole slots, the last 4 bytes ignored; the newest record (at the end) comes first.
    std::vector<std::uint8_t> block = encodeBlock({rec(2, 1, 33, 1), rec(1, 0, 30, 7)});
    // Four bytes after two 8-byte slots make 20 bytes, and 20 / 8 leaves two whole slots. The four
    // bytes are 0xFF like an end marker, yet they must not end the log.
    block.insert(block.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    // False: both records were taken, but neither the end of the log nor the limit was reached.
    EXPECT_FALSE(scanEvents(log, block));
    ASSERT_EQ(log.getEvents().size(), 2u);
    // The scan walks from the end of the block to its start, so index 0 holds the newest record.
    EXPECT_EQ(log.getEvents()[0], rec(2, 1, 33, 1));
    EXPECT_EQ(log.getEvents()[1], rec(1, 0, 30, 7));
    EXPECT_EQ(log.getRecordCount(), 2u);

    // All-zero slots are skipped; a short block has no slot.
    EXPECT_FALSE(scanEvents(log, std::vector<std::uint8_t>(24, 0x00)));
    EXPECT_FALSE(scanEvents(log, std::vector<std::uint8_t>(7, 0x11)));
    // A null block takes nothing, even with a length of 64, and does not count as the end of the
    // log.
    EXPECT_FALSE(log.parseEventBlock(nullptr, 64, 3500));
    EXPECT_EQ(log.getEvents().size(), 2u);

    // An end marker in the last slot ends the log at once; the count keeps the records taken.
    std::vector<std::uint8_t> ended = encodeBlock({rec(9, 0, 35, 1)});
    // The marker takes the last slot, where the scan begins, so record 9 in front of it is not
    // reached.
    ended.insert(ended.end(), 8, 0xFF);
    EXPECT_TRUE(scanEvents(log, ended));
    EXPECT_EQ(log.getEvents().size(), 2u);
    EXPECT_EQ(log.getRecordCount(), 2u);

    // Records newer than the end marker in the same block are taken first, and counted.
    log.resetRecordCount();
    // The marker now comes first, followed by records 20 and 21 in block order. The backward scan
    // takes 21, then 20, and only then meets the marker.
    std::vector<std::uint8_t> tail(8, 0xFF);
    const auto newer = encodeBlock({rec(21, 0, 35, 2), rec(20, 0, 35, 1)});
    tail.insert(tail.end(), newer.begin(), newer.end());
    EXPECT_TRUE(scanEvents(log, tail));
    ASSERT_EQ(log.getEvents().size(), 4u);
    EXPECT_EQ(log.getEvents()[2], rec(21, 0, 35, 2));
    // The count covers the records taken since the last reset, not the length of the list: 2 here,
    // while the list holds 4.
    EXPECT_EQ(log.getRecordCount(), 2u);

    // The diagnostic scan fills its own list.
    log.resetRecordCount();
    // Only the first 16 bytes are passed, which are the two whole slots without the loose tail.
    EXPECT_FALSE(log.parseDiagnosticBlock(block.data(), 16, 1000));
    EXPECT_EQ(log.getDiagnostics().size(), 2u);
    EXPECT_EQ(log.getEvents().size(), 4u);
}

TEST_P(ZanLogTest, BlockScanStopsAtMaxRecords)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");
    log.resetRecordCount();
    std::vector<EventLogRecord> records;
    // Relative times fall from 1000 to 401, so the newest record has the highest time, as in a
    // real log. None of the records is all zero, so no slot is skipped.
    for (std::uint32_t i = 0; i < 600; ++i) {
        records.push_back(rec(1000 - i, 0, 35, static_cast<std::uint16_t>(i)));
    }
    const auto block = encodeBlock(records);
    int blocks = 0;
    bool done = false;
    // The bound of 10 ends the loop if the scan should not report the limit. The same block is
    // passed each time: repeated records are stored again, not merged.
    while (!done && blocks < 10) {
        done = scanEvents(log, block, 3500);
        ++blocks;
    }
    EXPECT_TRUE(done);
    // Five blocks give 3000 records, and the sixth is cut off after 500 of its 600.
    EXPECT_EQ(blocks, 6);
    EXPECT_EQ(log.getEvents().size(), 3500u);
    // Reaching the limit sets the count back to 0, unlike an end marker, which keeps it.
    EXPECT_EQ(log.getRecordCount(), 0u);
}

TEST_P(ZanLogTest, ClockRebuildAcrossBootCycles)
{
    ZanLog log;
    // init reads the wall clock somewhere between these two readings, so the rebuilt time can only
    // be checked against a range.
    const std::int64_t before = nowSeconds();
    // The second argument is the controller's relative time at this moment: relative second 1000
    // is now, and a record at 400 is 600 seconds old.
    log.init("1", 1000, true, "WW00");
    const std::int64_t after = nowSeconds();

    // Newest first: running cycle, its boot, an older cycle with a clock setting (low half first), its boot,
    // and a still older cycle without one.
    const auto block = encodeBlock({
        rec(400, 0, 33, 1),
        rec(5, 0, 30, 9),
        rec(900, 0, 35, 2),
        rec(800, 0, 39, 0x5678),
        rec(700, 0, 38, 0x1234),
        rec(600, 0, 35, 1),
        rec(2, 0, 30, 8),
        rec(50, 0, 35, 0),
    });
    EXPECT_FALSE(scanEvents(log, block));
    const auto &e = log.getEvents();
    ASSERT_EQ(e.size(), 8u);
    // Calendar times count from 2000-01-01 UTC, which is 946684800 seconds after the Unix epoch.
    // Adding that and the age of 600 seconds must give the moment of init.
    const std::int64_t t0 = static_cast<std::int64_t>(e[0].absTime) + 946684800 + 600;
    EXPECT_GE(t0, before);
    EXPECT_LE(t0, after);
    // 400 - 5 = 395 seconds lie between the two records. The boot record still belongs to the
    // cycle it starts; the offset is dropped only for the older records behind it.
    EXPECT_EQ(e[1].absTime, e[0].absTime - 395); // the boot record keeps its time
    EXPECT_EQ(e[2].absTime, 0u);
    EXPECT_EQ(e[3].absTime, 0u);                 // one half only
    // Code 39 carries the low half and code 38 the high half, so 0x1234 and 0x5678 join to
    // 0x12345678. From this record on, older records get their relative time plus this offset.
    EXPECT_EQ(e[4].absTime, 700u + 0x12345678u); // completes the offset
    EXPECT_EQ(e[5].absTime, 600u + 0x12345678u);
    EXPECT_EQ(e[6].absTime, 2u + 0x12345678u);
    // The boot record before it in the list closes that cycle, and this older cycle has no clock
    // setting, so its time stays unknown.
    EXPECT_EQ(e[7].absTime, 0u);

    // The second pass dates what follows the clock setting within its cycle.
    log.fillAbsoluteTimes();
    // The second pass does not carry an offset across a boot record into a cycle that had none.
    EXPECT_EQ(e[7].absTime, 0u);
    EXPECT_EQ(e[3].absTime, 800u + 0x12345678u);
    EXPECT_EQ(e[2].absTime, 900u + 0x12345678u);
    // The same distance of 395 seconds as before (995 - 600): times that were already known are
    // not moved.
    EXPECT_EQ(e[0].absTime + 600, e[1].absTime + 995);
}

TEST_P(ZanLogTest, ClockSettingCancelledBySystemConfiguration)
{
    ZanLog log;
    log.init("1", 0, true, "WW00");
    // The boot record ends the running cycle, so the offset of init no longer applies. Code 37
    // then stands between the two halves of a clock setting, codes 38 and 39.
    const auto block = encodeBlock({rec(10, 0, 30, 1), rec(9, 0, 38, 0x0001), rec(8, 0, 37, 4),
                                    rec(7, 0, 39, 0x0002), rec(6, 0, 35, 1)});
    scanEvents(log, block);
    // Record 0 is left out because the boot record is still dated by the offset of init. For the
    // others both halves were seen, but the configuration record between them keeps the setting
    // from being used.
    for (std::size_t i = 1; i < log.getEvents().size(); ++i) {
        EXPECT_EQ(log.getEvents()[i].absTime, 0u) << i;
    }
    // The halves 0x0001 and 0x0002 are still joined in the stored offset, so its value alone does
    // not tell whether it may be used.
    EXPECT_EQ(log.getClockOffset(), 0x00010002u); // the bits already seen stay
    EXPECT_EQ(log.getClockState(), 0x0Fu);
}

TEST_P(ZanLogTest, NoTimeSyncKeepsTimesUnknownUntilSecondPass)
{
    ZanLog log;
    log.init("1", 1000, false, "WW00");
    // The records hold a complete clock setting, yet with time synchronisation off the scan leaves
    // each time at 0.
    scanEvents(log, encodeBlock({rec(400, 0, 33, 1), rec(300, 0, 38, 1), rec(200, 0, 39, 1)}));
    for (const auto &r : log.getEvents()) {
        EXPECT_EQ(r.absTime, 0u);
    }
    log.fillAbsoluteTimes();
    EXPECT_NE(log.getEvents()[0].absTime, 0u);

    // ... but the lines show relative times only.
    log.clearReport();
    // The choice between calendar and relative time depends on the switch given to init as well as
    // on the record: this record now has a calendar time and still shows the relative one.
    EXPECT_NE(line(log, log.getEvents()[0]).find("\tRel. "), std::string::npos);
}

TEST_P(ZanLogTest, MockRecordsTakenUnchanged)
{
    ZanLog log;
    log.init("1", 0, true, "WW00");
    // Read before the records and the second pass, which both work with clock state; this is the
    // value derived by init.
    const std::uint32_t offset = log.getClockOffset();
    EXPECT_TRUE(log.addEventRecord(rec(100, 0, 33, 1, 0)));
    // Given with a calendar time of its own, which must survive and later dates its newer
    // neighbour.
    EXPECT_TRUE(log.addEventRecord(rec(90, 0, 35, 1, 12345)));
    EXPECT_TRUE(log.addEventRecord(rec(50, 0, 30, 2)));
    EXPECT_TRUE(log.addEventRecord(rec(40, 0, 35, 3)));
    // Records added one by one bypass the clock rebuild of the block scan and are stored as given.
    EXPECT_EQ(log.getEvents()[1], rec(90, 0, 35, 1, 12345));
    log.fillAbsoluteTimes();
    const auto &e = log.getEvents();
    EXPECT_EQ(e[3].absTime, 40u + offset); // the offset of init dates records until a boot record
    // The second pass goes from the oldest record to the newest. The boot record at 50 clears the
    // offset that dated record 40, and nothing has set a new one yet.
    EXPECT_EQ(e[2].absTime, 0u);
    EXPECT_EQ(e[1].absTime, 12345u);
    // The record at 90 sets a new offset of 12345 - 90 = 12255, so the one at 100 gets 12355.
    EXPECT_EQ(e[0].absTime, 100u + 12345u - 90u);

    // With no boot record in the list, the offset of init stays in force for the newest record as
    // well.
    ZanLog fresh;
    fresh.init("1", 0, true, "WW00");
    fresh.addEventRecord(rec(100, 0, 33, 1));
    fresh.fillAbsoluteTimes();
    EXPECT_EQ(fresh.getEvents()[0].absTime, 100u + fresh.getClockOffset());
}

// ---- line texts ----

struct LineCase {
    EventLogRecord record;
    // The customer code selects the name of the unit: with "JX12" the same boot record names the
    // analysing unit, with "WW00" the control unit.
    const char *customer;
    // One of three forms: a complete line that starts with a space or a minus sign, only the text
    // after the unit or sensor column, or an empty string for a record that writes nothing.
    const char *expected;
};

TEST_P(ZanLogTest, EventLineTexts)
{
    const char *unit = "\t[INFO]\tCONTROL UNIT\t";
    // 100 seconds are 1 minute 40. The first column is right-aligned to 10 characters and the days
    // to 4.
    const std::string rel100 = "       100\tRel.   0 d 00:01:40";
    // Source bits 0-2 are the sensor, bit 3 marks a field whose number less one is in bits 4-5,
    // and bit 6 enables the angle: 0x5A gives sensor 2, field 2, with angle. In detection
    // parameters the low 7 bits count 100 mm and bits 8-13 hold the angle, with 0, 32 and 63 for
    // -58, 0 and 58 degrees. In code 51, bits 0-2 are the state, bits 3-5 a sensor, and the bits
    // from 6 up a distance or an error number.
    const LineCase cases[] = {
        {rec(3723, 0, 30, 5), "WW00", "      3723\tRel.   0 d 01:02:03\t[INFO]\tCONTROL UNIT\tSystem boot #5\n\n"},
        {rec(3723, 0, 30, 5), "JX12", "      3723\tRel.   0 d 01:02:03\t[INFO]\tANALYSING UNIT\tSystem boot #5\n\n"},
        {rec(0x80000000u, 0, 35, 1), "WW00", "-2147483648\tRel.24855 d 03:14:08\t[INFO]\tCONTROL UNIT\t"
                                            "Dynamic configuration #1\n"},
        {rec(100, 2, 33, 1), "WW00", "Stop signal\tACTIVATION\n"},
        {rec(100, 0, 33, 0), "WW00", "Stop signal\tDEACTIVATION\n"},
        {rec(100, 0x5A, 31, 0x2005), "WW00", "Detection access\t(field #2 | 500 mm | 0 deg)\n"},
        {rec(100, 0x41, 31, 0x3F01), "WW00", "Detection access\t(100 mm | 58 deg)\n"},
        {rec(100, 0x41, 31, 0x0001), "WW00", "Detection access\t(100 mm | -58 deg)\n"},
        {rec(100, 0x01, 31, 0x3F7F), "WW00", "Detection access\t(12700 mm)\n"},
        {rec(100, 0, 31, 0x0F80), "WW00", "Detection access\t\n"},
        {rec(100, 0x28, 31, 0), "WW00", "Detection access\t(field #3)\n"},
        {rec(100, 0x28, 32, 0), "WW00", "Detection exit\t\t(field #3)\n"},
        {rec(100, 0, 32, 0), "WW00", "Detection exit\t\t\n"},
        {rec(100, 0, 34, 1), "WW00", "Restart signal\tWAITING\n"},
        {rec(100, 0, 34, 0), "WW00", "Restart signal\tRECEIVED\n"},
        {rec(100, 0, 36, 1), "WW00", "Muting enabled\t\n"},
        {rec(100, 0, 36, 0), "WW00", "Muting disabled\t\n"},
        {rec(100, 0, 37, 12), "WW00", "System configuration #12\n"},
        {rec(100, 0, 40, 0), "WW00", "Factory reset\t\n"},
        {rec(100, 0, 41, 1), "WW00", "Fieldbus\tCONNECTED\n"},
        {rec(100, 0, 41, 2), "WW00", "Fieldbus\tFAULT\n"},
        {rec(100, 0, 41, 7), "WW00", "Fieldbus\tDISCONNECTED\n"},
        {rec(100, 0, 42, 3), "WW00", "Modbus\tCONNECTED\n"},
        {rec(100, 0, 42, 0), "WW00", "Modbus\tDISCONNECTED\n"},
        {rec(100, 0, 43, 0x0907), "WW00", "Session\t\t\t\t[id 1] CONNECTED via ETH\n"},
        {rec(100, 0, 43, 0x0104), "WW00", "Session\t\t\t\t[id 0] TIMEOUT\n"},
        {rec(100, 0, 43, 0x0A07), "WW00", "Session\t\t\t\t[id 1] CONNECTED via USB\n"},
        {rec(100, 0, 43, 0xF8C8), "WW00", "Session\t\t\t\t[id 31] UNKNOWN via USB\n"},
        {rec(100, 0, 43, 0x010A), "WW00", "Session\t\t\t\t[id 0] USER UPDATED via ETH\n"},
        {rec(100, 0, 43, 0x0100), "WW00", "Session\t\t\t\t[id 0] WRONG PASSWORD via ETH\n"},
        {rec(100, 0, 43, 0x0001), "WW00", "Session\t\t\t\t[id 0] UNSET PASSWORD via USB\n"},
        {rec(100, 0, 43, 0x1102), "WW00", "Session\t\t\t\t[id 2] OPEN via ETH\n"},
        {rec(100, 0, 43, 0x0003), "WW00", "Session\t\t\t\t[id 0] CLOSE via USB\n"},
        {rec(100, 0, 43, 0x0005), "WW00", "Session\t\t\t\t[id 0] WRONG INTERFACE via USB\n"},
        {rec(100, 0, 43, 0x0006), "WW00", "Session\t\t\t\t[id 0] CHANGE PASSWORD via USB\n"},
        {rec(100, 0, 43, 0x0008), "WW00", "Session\t\t\t\t[id 0] NEW USER via USB\n"},
        {rec(100, 0, 43, 0x0009), "WW00", "Session\t\t\t\t[id 0] USER DELETED via USB\n"},
        {rec(100, 0, 43, 0x000B), "WW00", "Session\t\t\t\t[id 0] UNKNOWN via USB\n"},
        {rec(100, 0, 44, 0x0101), "WW00", "Validation\t\tSTARTED via ETH\n"},
        {rec(100, 0, 44, 0x0100), "WW00", "Validation\t\tENDED\n"},
        {rec(100, 0, 45, 0x0100), "WW00", "Log download\t\tEVENT via ETH\n"},
        {rec(100, 0, 45, 0x0001), "WW00", "Log download\t\tCONFIGURATION via USB\n"},
        {rec(100, 0, 45, 0x0002), "WW00", "Log download\t\tDIAGNOSTIC via USB\n"},
        {rec(100, 0, 45, 0x0103), "WW00", "Log download\t\tUNKNOWN via ETH\n"},
        {rec(100, 0x01, 46, 0x0003), "WW00", "Static object presence\t(300 mm)\n"},
        {rec(100, 0x09, 46, 0x0003), "WW00", "Static object presence\t(field #1 | 300 mm)\n"},
        {rec(100, 0x39, 46, 0), "WW00", "Static object presence\t(field #4)\n"},
        {rec(100, 0x18, 47, 0), "WW00", "Static object removal\t(field #2)\n"},
        {rec(100, 0x30, 48, 0), "WW00", "Firmware upgrade\t(param rev.4)\n"},
        {rec(100, 0, 51, 0x0000), "WW00", "Teach-in\t\t\tVALIDATED\n"},
        {rec(100, 1, 51, 12 << 6), "WW00", "Teach-in\t\t\tSET DISTANCE(dm) 12\n"},
        {rec(100, 0, 51, 0x0001), "WW00", "Teach-in\t\t\tREQUESTED\n"},
        {rec(100, 0, 51, 0x0002), "WW00", "Teach-in\t\t\tWAITING FOR VALIDATION\n"},
        {rec(100, 1, 51, (255 << 6) | 2), "WW00", "Teach-in\t\t\tREAD DISTANCE(dm) 255\n"},
        {rec(100, 0, 51, 0x0003), "WW00", "Teach-in\t\t\tERROR\tUnknown internal fault (0)\n"},
        {rec(100, 0, 51, (1 << 6) | 3), "WW00", "Teach-in\t\t\tERROR\tSystem is in fault\n"},
        {rec(100, 0, 51, (2 << 6) | 3), "WW00", "Teach-in\t\t\tERROR\tSystem is in configuration\n"},
        {rec(100, 0, 51, (3 << 6) | 3), "WW00", "Teach-in\t\t\tERROR\tNo teach-in sensor available\n"},
        {rec(100, 0, 51, (4 << 6) | 3), "WW00", "Teach-in\t\t\tERROR\tInternal fault during teach-in\n"},
        {rec(100, 0, 51, (8 << 6) | 3), "WW00", "Teach-in\t\t\tERROR\tInternal fault during monitoring\n"},
        {rec(100, 0, 51, (9 << 6) | 3), "WW00", "Teach-in\t\t\tERROR\tInternal fault during validation\n"},
        {rec(100, 0, 51, (254 << 6) | 3), "WW00", "Teach-in\t\t\tERROR\tUnknown internal fault (254)\n"},
        {rec(100, 0, 51, (5 << 6) | (4 << 3) | 3), "WW00", "Teach-in\t\t\tERROR\tSensor #4 has detection under min\n"},
        {rec(100, 0, 51, (6 << 6) | (4 << 3) | 3), "WW00", "Teach-in\t\t\tERROR\tSensor #4has detection over max\n"},
        {rec(100, 0, 51, (7 << 6) | (1 << 3) | 3), "WW00",
         "Teach-in\t\t\tERROR\tSensor #1has detection out-of-range\n"},
        {rec(100, 0, 51, (10 << 6) | 3), "WW00", "Teach-in\t\t\tERROR\tInvalid configuration parameters\n"},
        {rec(100, 0, 51, (11 << 6) | 3), "WW00", "Teach-in\t\t\tERROR\tUnknown internal fault (11)\n"},
        {rec(100, 0, 51, (255 << 6) | 3), "WW00", "Teach-in\t\t\tERROR\tGeneric internal fault\n"},
        {rec(100, 0, 51, 0x0004), "WW00", "Teach-in\t\t\tUNKNOWN\n"},
        {rec(100, 0, 51, 0x0007), "WW00", "Teach-in\t\t\tUNKNOWN\n"},
        {rec(100, 0, 52, 2), "WW00", "Antitampering reference grabbing - Type #2\n"},
        {rec(100, 0, 38, 1), "WW00", ""},
        {rec(100, 0, 39, 1), "WW00", ""},
        {rec(0, 0, 0, 0), "WW00", ""},
    };
    for (const LineCase &c : cases) {
        // A new object for each row, since a pending extra angle or boot error from one row could
        // change the text of a later one.
        ZanLog log;
        log.init("1", 0, true, c.customer);
        const std::string text = line(log, c.record);
        const std::string expected = c.expected;
        // These rows hold the time columns themselves. The first column prints 0x80000000 as a
        // signed number, while days and hours treat it as unsigned: 24855 days and 11648 seconds,
        // which are 03:14:08.
        if (expected.empty() || expected.front() == ' ' || expected.front() == '-') {
            EXPECT_EQ(text, expected) << int(c.record.code) << " " << c.record.param;
            continue;
        }
        // The prefix is checked once above; here the columns after it.
        const unsigned sensor = c.record.source & 7u;
        // A sensor column ends with two tabs and the unit column with one; both belong to the
        // fixed layout.
        const std::string prefix =
            sensor != 0 ? rel100 + "\t[INFO]\tSENSOR #" + std::to_string(sensor) + "\t\t" : rel100 + unit;
        EXPECT_EQ(text, prefix + expected) << int(c.record.code) << " " << c.record.param;
    }

    ZanLog log;
    log.init("1", 0, true, "WW00");
    log.selectRecord(rec(0, 0, 0, 0));
    // False means that there was no record to write, as for this one of all zeros.
    EXPECT_FALSE(log.writeEventLine());
    log.selectRecord(rec(0, 0, 38, 0));
    // True does not mean that text was added: half of a clock setting is a valid record without a
    // line of its own.
    EXPECT_TRUE(log.writeEventLine());
    EXPECT_EQ(log.getReportText(), "");
}

TEST_P(ZanLogTest, SessionUserIdFromRevision33)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");
    // The flag is read when the line is written, not at init, so changing it between two lines of
    // one object takes effect at once.
    capabilityFlags.supportsParamRev33 = true;
    // In 0x0907 the low byte 7 is the event, bit 8 selects ETH, and bits 11-15 hold 1. With the
    // flag set the line shows id 0 for the same bits.
    EXPECT_NE(line(log, rec(1, 0, 43, 0x0907)).find("Session\t\t\t\t[id 0] CONNECTED via ETH\n"), std::string::npos);
    capabilityFlags.supportsParamRev33 = false;
    EXPECT_NE(line(log, rec(1, 0, 43, 0x0907)).find("Session\t\t\t\t[id 1] CONNECTED via ETH\n"), std::string::npos);
}

TEST_P(ZanLogTest, CalendarTimesInLocalZone)
{
    // In a POSIX zone string a positive offset lies west of Greenwich: EST5 is 5 hours behind UTC,
    // and -10:30 is 10 and a half hours ahead, which moves the time past midnight into 31 May.
    const struct {
        const char *zone;
        const char *expected;
    } zones[] = {
        {"UTC0", "2024/05/30 14:03:07"},
        {"EST5", "2024/05/30 09:03:07"},
        {"<+1030>-10:30", "2024/05/31 00:33:07"},
    };
    const std::uint32_t absTime = 770392987; // 2024-05-30 14:03:07 UTC
    for (const auto &z : zones) {
        // Replaces the zone of the fixture for one pass of the loop and gives it back before the
        // next.
        ScopedTimeZone tz(z.zone);
        ZanLog synced;
        synced.init("1", 0, true, "WW00");
        EXPECT_EQ(line(synced, rec(42, 0, 35, 1, absTime)),
                  std::string("        42\t") + z.expected + "\t[INFO]\tCONTROL UNIT\tDynamic configuration #1\n")
            << z.zone;
        // Without the switch, or without a calendar time, the relative clock is shown.
        ZanLog unsynced;
        unsynced.init("1", 0, false, "WW00");
        // 30 characters cover the first column (10), the tab (1) and the relative time (19).
        EXPECT_EQ(line(unsynced, rec(42, 0, 35, 1, absTime)).substr(0, 30), "        42\tRel.   0 d 00:00:42")
            << z.zone;
        EXPECT_EQ(line(synced, rec(42, 0, 35, 1, 0)).substr(0, 30), "        42\tRel.   0 d 00:00:42") << z.zone;
    }
}

TEST_P(ZanLogTest, DetectionExtraAngleCarriesToNextLineOfItsCode)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");
    // Sensor 1 with bit 6 set, the kind of sensor whose lines show an angle.
    const std::uint8_t jup = 0x41;
    // Extra bit 4 (bit 20 of the joined value) set; angle bits 14-19: param bits 14-15 = 0, extra bits 0-3 = 8.
    EXPECT_EQ(line(log, rec(1, jup, 49, 0x0018)), "");
    // The extra from code 49 waits for code 31 only. If a line of code 46 took it, the first of
    // these two texts would carry a second angle and the two would differ.
    EXPECT_EQ(line(log, rec(1, jup, 46, 0x2001)), std::string(line(log, rec(1, jup, 46, 0x2001))));
    // A distance of 0 and a ULVAR sensor leave the extra pending.
    EXPECT_TRUE(line(log, rec(1, jup, 31, 0x2000)).ends_with("Detection access\t\n"));
    EXPECT_TRUE(line(log, rec(1, 0x01, 31, 0x2001)).ends_with("Detection access\t(100 mm)\n"));
    // Extra 0x0018 joined above param 0x2001 gives 8 << 2 = 32 for the second angle, which is 0
    // degrees, the same as the first angle from bits 8-13.
    EXPECT_TRUE(line(log, rec(1, jup, 31, 0x2001)).ends_with("Detection access\t(100 mm | 0 deg | 0 deg)\n"));
    // The extra is used up by one line; the next detection is back to a single angle.
    EXPECT_TRUE(line(log, rec(1, jup, 31, 0x2001)).ends_with("Detection access\t(100 mm | 0 deg)\n"));

    // Bit 4 of the extra clear: the flag is taken but no second angle.
    EXPECT_EQ(line(log, rec(1, jup, 50, 0x000F)), "");
    EXPECT_TRUE(line(log, rec(1, jup, 46, 0x2001)).ends_with("(100 mm | 0 deg)\n"));
    EXPECT_EQ(line(log, rec(1, jup, 50, 0x001F)), "");
    EXPECT_TRUE(
        line(log, rec(1, jup, 46, 0xE001)).ends_with("Static object presence\t(100 mm | 0 deg | 58 deg)\n"));
}

TEST_P(ZanLogTest, StatusLines)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");
    std::string cls, detail;

    // The expected wording comes from StatusHelper itself, so these checks cover the columns and
    // the choice of family, class and parameter. Only the class text "Signal error" is pinned
    // here.
    StatusHelper::formatStatus(SensorFamilyJup, 8, cls);
    StatusHelper::formatStatusDetail(SensorFamilyJup, std::uint8_t{8}, 0x0003, true, detail);
    EXPECT_EQ(cls, "Signal error");
    // Code 0x88 is 128 + 8, a sensor status of class 8. Source 0x42 is sensor 2 with bit 6 set,
    // which selects the JUP texts; 0x02 below selects the ULVAR ones.
    EXPECT_EQ(line(log, rec(100, 0x42, 0x88, 0x0003)),
              "       100\tRel.   0 d 00:01:40\t[ERROR]\tSENSOR #2\t\t" + cls + "\t" + detail + "\t\n");

    StatusHelper::formatStatus(SensorFamilyUlvarV2, 8, cls);
    StatusHelper::formatStatusDetail(SensorFamilyUlvarV2, std::uint8_t{8}, 0x0003, true, detail);
    EXPECT_TRUE(line(log, rec(100, 0x02, 0x88, 0x0003)).ends_with("\t" + cls + "\t" + detail + "\t\n"));

    // Codes just outside the event range, and the last controller code, are controller status records.
    for (const std::uint8_t code : {std::uint8_t{3}, std::uint8_t{29}, std::uint8_t{53}, std::uint8_t{127}}) {
        // Controller codes are looked up as they are and without a sensor family, unlike sensor
        // codes, which are reduced by 128 first.
        StatusHelper::formatStatus(code, cls);
        StatusHelper::formatStatusDetail(code, 0x0001, true, detail);
        EXPECT_EQ(line(log, rec(100, 0, code, 0x0001)),
                  "       100\tRel.   0 d 00:01:40\t[ERROR]\tCONTROL UNIT\t" + cls + "\t" + detail + "\t\n")
            << int(code);
    }
    // The first and last sensor codes: classes 0 and 127.
    for (const std::uint8_t code : {std::uint8_t{128}, std::uint8_t{255}}) {
        const auto statusClass = static_cast<std::uint8_t>(code - 128);
        StatusHelper::formatStatus(SensorFamilyJup, statusClass, cls);
        StatusHelper::formatStatusDetail(SensorFamilyJup, statusClass, 0x0001, true, detail);
        EXPECT_TRUE(line(log, rec(100, 0x45, code, 0x0001))
                        .ends_with("[ERROR]\tSENSOR #5\t\t" + cls + "\t" + detail + "\t\n"))
            << int(code);
    }
}

TEST_P(ZanLogTest, JupBootCanErrorsFilteredOncePerPair)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");
    // A code 6 record with parameter 0 shortly after boot is held back and leaves a flag for
    // sensor 3.
    EXPECT_EQ(line(log, rec(10, 0x43, 6, 0)), "");
    // Parameter 16 completes the pair: it is held back too and clears the flag, so the same record
    // just after it is written.
    EXPECT_EQ(line(log, rec(10, 0x43, 6, 16)), "");
    EXPECT_NE(line(log, rec(10, 0x43, 6, 16)), "");
    // Not filtered: late, other code or a ULVAR sensor.
    EXPECT_NE(line(log, rec(30, 0x43, 6, 0)), "");
    EXPECT_NE(line(log, rec(10, 0x03, 6, 0)), "");
    EXPECT_NE(line(log, rec(10, 0x43, 7, 0)), "");
    // Sensor 7 has no flag of its own.
    EXPECT_NE(line(log, rec(10, 0x47, 6, 0)), "");
}

// ---- statistics sections ----

TEST_P(ZanLogTest, StatisticsAllZero)
{
    ZanLog log;
    std::vector<std::uint32_t> words(ZanLog::kStatisticsWordCount, 0);
    // The second argument is the number of pages of 12 words the controller has delivered; 19
    // pages reach up to word 227.
    log.writeStatistics(words, 19);
    const std::string text = log.getReportText();
    EXPECT_TRUE(text.starts_with("\nMain loop duration\n\n> 10ms\t\t0\n> 9ms\t\t0\n"));
    EXPECT_NE(text.find("> 0ms\t\t0\n\nMax duration functions\n\nHigh diag.      \t\t0\n"), std::string::npos);
    EXPECT_NE(text.find("Update sys st.  \t\t0\n\nSensor interrogation period\n\n"
                        "Sensor 1\tMax:0\tMin:0\tAve:0\tCount:0\n"),
              std::string::npos);
    // The first CAN row ends in a space before its line break and the others do not. The signature
    // covers each byte, so such details are part of the format.
    EXPECT_NE(text.find("\nCAN msg\t\t\t\tRDY\t\tTX\t\tRX\n\nCORVANE_CAN_OK          \t\t0\t0\t0 \n"
                        "CORVANE_CAN_TIMEOUT_ERROR   \t\t0\t0\t0\n"),
              std::string::npos);
    EXPECT_NE(text.find("CORVANE_CAN_COMMUNICATION_LOST\t0\t0\t0\n"), std::string::npos);
    EXPECT_NE(text.find("\nSensor statistics\n\n1st msg error\t0\t0\t0\t0\t0\t0\n2nd msg error\t0\t0\t0\t0\t0\t0\n"
                        "\nmax level msg error\t0\t0\t0\t0\t0\t0\n\nCAN max reply in us\t"),
              std::string::npos);
    EXPECT_NE(text.find("S min main loop ms\t0\t0\t0\t0\t0\t0\nS ave main loop ms\t"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\nFrame rate (Controller side)\n\n>= 80 fpm\t\t0\t0\t0\t0\t0\t0\n"
                               ">= 70 fpm\t\t0\t0\t0\t0\t0\t0\n>= 60 fpm\t\t0\t0\t0\t0\t0\t0\n"
                               ">= 45 fpm\t\t0\t0\t0\t0\t0\t0\n>= 25 fpm\t\t0\t0\t0\t0\t0\t0\n"
                               ">= 0 fpm\t\t0\t0\t0\t0\t0\t0\n"));
}

TEST_P(ZanLogTest, StatisticsWordPlacement)
{
    // Every word holds its own index, so each cell shows which word it read.
    std::vector<std::uint32_t> words(ZanLog::kStatisticsWordCount);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint32_t>(i);
    }
    ZanLog log;
    log.writeStatistics(words, 19);
    const std::string text = log.getReportText();
    // CAN rows read words n, n + 12 and n + 24, and the main loop words 36 to 46. Sensor figures
    // start at 48, with 12 words per sensor. Interrogation takes six words each for maximum,
    // minimum, count and average, in that order, though the line prints the average before the
    // count. Frame rates start at 156 for the sensor side and 162 for the controller side, again
    // 12 words apart per sensor.
    const char *expected[] = {
        "> 10ms\t\t36\n",
        "> 0ms\t\t46\n",
        "High diag.      \t\t144\n",
        "Update sys st.  \t\t155\n",
        "Sensor 1\tMax:120\tMin:126\tAve:138\tCount:132\n",
        "Sensor 6\tMax:125\tMin:131\tAve:143\tCount:137\n",
        "CORVANE_CAN_OK          \t\t0\t12\t24 \n",
        "UNKNOWN                       \t\t11\t23\t35\n",
        "1st msg error\t48\t60\t72\t84\t96\t108\n",
        "ZAN min frame rate\t59\t71\t83\t95\t107\t119\n",
        "Frame rate (Sensor side)\n\n>= 80 fpm\t\t156\t168\t180\t192\t204\t216\n",
        ">= 0 fpm\t\t161\t173\t185\t197\t209\t221\n\nFrame rate (Controller side)\n\n>= 80 fpm\t\t162\t174",
        ">= 0 fpm\t\t167\t179\t191\t203\t215\t227\n",
    };
    for (const char *e : expected) {
        EXPECT_NE(text.find(e), std::string::npos) << e;
    }
    // Word 48 + 6 would be the first value of that figure's row, so its index must not appear
    // between tabs.
    EXPECT_EQ(text.find("\t54\t"), std::string::npos); // figure 6 is not shown

    // An older controller gives pages 0 to 4 only: the words after them read 0, nothing is read past the span.
    ZanLog old;
    // Five pages are words 0 to 59, which end with the figures of sensor 1. Its column therefore
    // shows 48 while the columns of sensors 2 to 6 show 0.
    old.writeStatistics(std::span(words).first(60), 5);
    const std::string oldText = old.getReportText();
    for (const char *e : {"> 10ms\t\t36\n", "1st msg error\t48\t0\t0\t0\t0\t0\n", "High diag.      \t\t0\n",
                          "Sensor 6\tMax:0\tMin:0\tAve:0\tCount:0\n", ">= 0 fpm\t\t0\t0\t0\t0\t0\t0\n"}) {
        EXPECT_NE(oldText.find(e), std::string::npos) << e;
    }

    // Only the RX count decides on the short form: 2500000 in the first column stays in full until
    // RX passes 1000000. All three columns then switch together and are cut, not rounded, so
    // 3999999 becomes 3 M.
    const struct {
        std::uint32_t rx;
        const char *line;
    } millions[] = {
        {1000000, "CORVANE_CAN_OK          \t\t2500000\t3999999\t1000000 \n"},
        {1000001, "CORVANE_CAN_OK          \t\t2 M\t3 M\t1 M\n"},
    };
    for (const auto &m : millions) {
        // Words 0, 12 and 24 are the three columns of the first CAN row.
        words[0] = 2500000;
        words[12] = 3999999;
        words[24] = m.rx;
        ZanLog big;
        big.writeStatistics(words, 19);
        EXPECT_NE(big.getReportText().find(m.line), std::string::npos) << m.rx;
    }
}

TEST_P(ZanLogTest, SensorStatisticsFields)
{
    // A sensor has four words: angles at the last fault, current angles, acceleration at the last
    // fault, current acceleration. Fault angles take 5 bits each, and 16 and 31 both print 15.
    // Current pitch and roll are signed 9-bit values, so 0x1FF is -1 and 0x100 is -256, while
    // azimuth is unsigned and prints 511. Accelerations take 10 bits in hundredths: 1023 prints
    // 10.23.
    const struct {
        std::uint32_t words[4];
        const char *expected[3];
    } cases[] = {
        {{14 | (15 << 5) | (31 << 10), 0x1FF | (0x100 << 9) | (0x1FFu << 18), 1023 | (5 << 10), 0},
         {"L.Fault Register =   0x7dee\nAntitamper:\t\tL.Fault Pitch =      14\nAntitamper:\t\tL.Fault Roll =       15\n"
          "Antitamper:\t\tL.Fault Azimuth =    15\n",
          "Current Register =   0x7fe01ff\nAntitamper:\t\tCurrent Pitch =      -1\n"
          "Antitamper:\t\tCurrent Roll =       -256\nAntitamper:\t\tCurrent Azimuth =    511\n",
          "L.Fault Register =   0x17ff\nAntitamper:\t\tL.Fault ACC-X =      10.23\n"
          "Antitamper:\t\tL.Fault ACC-Y =      0.05\nAntitamper:\t\tL.Fault ACC-Z =      0.00\n"}},
        {{16, 255 | (1 << 9), 0, 100u << 20},
         {"L.Fault Pitch =      15\n", "Current Pitch =      255\nAntitamper:\t\tCurrent Roll =       1\n",
          "Current Register =   0x6400000\nAntitamper:\t\tCurrent ACC-X =      0.00\n"
          "Antitamper:\t\tCurrent ACC-Y =      0.00\nAntitamper:\t\tCurrent ACC-Z =      1.00\n"}},
    };
    for (const auto &c : cases) {
        ZanLog log;
        log.writeSensorStatistics(1, c.words);
        const std::string text = log.getReportText();
        EXPECT_TRUE(text.starts_with("Sensor #1\n\nAntitamper:\t\tL.Fault Register =   0x"));
        for (const char *e : c.expected) {
            EXPECT_NE(text.find(e), std::string::npos) << e << "\n---\n" << text;
        }
    }

    // Counts: 0 and negative write nothing; a count past the words is bounded by them.
    std::vector<std::uint32_t> words(24, 0);
    // A sensor writes 18 lines: a heading, a blank line and four blocks of four. The 24 words
    // allow 6 sensors, so a count of 9 gives 108 lines; 10 words hold two whole sensors, so it
    // gives 36.
    const struct {
        std::int32_t count;
        std::size_t words;
        std::size_t lines;
    } counts[] = {{0, 24, 0}, {-3, 24, 0}, {2, 24, 36}, {6, 24, 108}, {9, 24, 108}, {9, 10, 36}};
    for (const auto &c : counts) {
        ZanLog log;
        log.writeSensorStatistics(c.count, std::span(words).first(c.words));
        const std::string text = log.getReportText();
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), c.lines) << c.count;
    }
    ZanLog two;
    two.writeSensorStatistics(2, words);
    EXPECT_NE(two.getReportText().find("ACC-Z =      0.00\nSensor #2\n\n"), std::string::npos);
}

// A stream facet with decimal comma and grouping dots, under which a stream using the global
// locale would print 1234567 as 1.234.567.
class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3 asks for groups of three digits; it is a number, not a digit
    // character.
    std::string do_grouping() const override { return "\3"; }
};

// A user's comma-decimal locale must not change one byte of a signed report.
TEST_P(ZanLogTest, ReportTextIgnoresTheProcessLocale)
{
    // Builds the same input in a new object on each call, so that only the locale differs between
    // the two texts.
    auto texts = [] {
        ZanLog log;
        log.init("1", 0, false, "WW00");
        std::vector<std::uint32_t> words(ZanLog::kStatisticsWordCount, 1234567);
        log.writeStatistics(words, 19);
        const std::uint32_t sensorWords[4] = {0, 0x1FF, 1023 | (250u << 10), 5};
        log.writeSensorStatistics(1, sensorWords);
        log.selectRecord(rec(1234567, 0, 35, 54321));
        log.writeEventLine();
        return log.getReportText();
    };
    const std::string plain = texts();
    EXPECT_NE(plain.find("ACC-X =      10.23\n"), std::string::npos);
    EXPECT_NE(plain.find("ACC-Y =      2.50\n"), std::string::npos);
    EXPECT_NE(plain.find("> 10ms\t\t1234567\n"), std::string::npos);
    // 1234567 seconds are 14 days and 24967 seconds, which are 06:56:07.
    EXPECT_NE(plain.find("   1234567\tRel.  14 d 06:56:07\t[INFO]\tCONTROL UNIT\tDynamic configuration #54321\n"),
              std::string::npos);

    const std::locale previous;
    // Copied into a string, because the buffer returned by setlocale may be overwritten by the
    // next call.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    EXPECT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "no comma-decimal C locale is installed";
    // A locale made with a custom facet has no name, so installing it leaves the C locale alone;
    // the setlocale call above covers printf-style formatting and this one covers streams. The
    // locale object owns the facet and deletes it.
    std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    const std::string comma = texts();
    // Both locales are put back before the comparison, so a mismatch cannot leave them changed for
    // later tests.
    std::locale::global(previous);
    std::setlocale(LC_ALL, previousC.c_str());
    EXPECT_EQ(comma, plain);
}

// ---- the report ----

TEST_P(ZanLogTest, ReportLayoutAndCode)
{
    ZanLog log;
    log.init("NID-77", 0, false, "WW00");
    log.addEventRecord(rec(3723, 0, 30, 5));
    // An early boot CAN error of sensor 3, which is filtered: section 1 below must show the boot
    // line alone.
    log.addEventRecord(rec(10, 0x43, 6, 0));
    ZanLog::SystemInfo system;
    system.model = "K420A";
    system.hardwareVers = "1.2";
    system.firmwareVers = "3.4.5";
    system.fieldbusStackVariant = "PN";
    system.sensorsModel = "ULVAR(V2)";
    // An empty sensor model prints as R510A under this family. The hardware version is shown for
    // it, while the last number, 0x1234, appears only in the JUP form.
    std::vector<ZanLog::SensorEntry> sensors = {{1, "", "AB123", "2.0.1", "1.3", 0x1234}};
    const std::uint32_t checksums[12] = {0, 1, 0xABCDEF, 0, 0, 0, 0, 0, 0, 0, 0, 0xDEADBEEF};
    std::vector<std::uint32_t> statistics(ZanLog::kStatisticsWordCount, 0);
    std::vector<std::uint32_t> sensorWords(24, 0);

    const fs::path path = _dir / "report.txt";
    // The time in the header is read during writeReport, so the local time is taken before and
    // after it.
    const std::string before = localTimeNow();
    ASSERT_EQ(log.writeReport(path.string(), 1, sensorWords, statistics, 19, system, "H4SH", 12, checksums, sensors),
              0);
    const std::string after = localTimeNow();
    // Writing uses up the records: both lists are empty after a report, and a further one needs
    // new scans.
    EXPECT_TRUE(log.getEvents().empty());
    EXPECT_TRUE(log.getDiagnostics().empty());

    const std::string file = readFile(path);
    const std::string body = bodyOf(file);
    EXPECT_EQ(file.substr(0, file.find('\n')), "Auth Code: " + referenceHmac(body));
    EXPECT_TRUE(std::regex_search(body, std::regex("^Event logs of NID NID-77 updated "
                                                   "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\n")));
    // The header shows the local time of writing.
    const std::string updated = body.substr(body.find(" updated ") + 9, 19);
    // The text order equals the time order except when the local clock is set back in between;
    // equality with either reading is accepted as well.
    EXPECT_TRUE(updated == before || updated == after || (before <= updated && updated <= after))
        << before << " " << updated << " " << after;
    const std::string pad = "                              "; // to 38 columns after short labels
    const std::string expected =
        "\n[Section 0 - System information]\n"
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
    EXPECT_TRUE(body.ends_with("Antitamper:\t\tCurrent ACC-Z =      0.00\n"));
    EXPECT_EQ(body.find("Fieldbus stack:"), std::string::npos); // only one half given
    // The file is also checked by ZanLog itself, after its code was compared with the one computed
    // separately.
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
    (void)pad;
}

TEST_P(ZanLogTest, ReportOptionalParts)
{
    struct Case {
        const char *customer;
        const char *sensorsModel;
        std::string hash;
        // With 0 pages, section 3 is left out entirely instead of being written with zeros.
        std::uint8_t pages;
        // Section 4 needs a positive count; both 0 and -1 leave it out, even though sensor words
        // are given.
        std::int32_t sensorCount;
        std::vector<const char *> present;
        std::vector<const char *> absent;
    };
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
    for (const Case &c : cases) {
        ZanLog log;
        log.init("N", 0, false, c.customer);
        ZanLog::SystemInfo system;
        system.sensorsModel = c.sensorsModel;
        system.secureEthVers = "E";
        system.fieldbusStackVariant = "PROFINET";
        system.fieldbusStackVers = "1.0";
        std::vector<std::uint32_t> statistics(ZanLog::kStatisticsWordCount, 0);
        std::vector<std::uint32_t> sensorWords(24, 0);
        const fs::path path = _dir / "r.txt";
        // The same sensor entry is used for both families: JUP shows the number as hexadecimal "HW
        // ID 0xbeef", ULVAR(V1) shows the version "HW V9.9".
        ASSERT_EQ(log.writeReport(path.string(), c.sensorCount, sensorWords, statistics, c.pages, system, c.hash, 0,
                                  {}, {{3, "ZAN-610", "S3", "F", "9.9", 0xBEEF}}),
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
    // Five checksums are asked for and two are given, but the empty hash leaves the whole group
    // out.
    ASSERT_EQ(log.writeReport(path.string(), 0, {}, {}, 0, {}, "", 5, checksums, {}), 0);
    EXPECT_EQ(readFile(path).find("Dynamic"), std::string::npos);
    // With a hash present, the count of 40 is cut to the two checksums in the span.
    ASSERT_EQ(log.writeReport(path.string(), 0, {}, {}, 0, {}, "h", 40, checksums, {}), 0);
    const std::string body = readFile(path);
    EXPECT_NE(body.find("Dynamic Configuration 02 checksum:    0x00000008\n\n[Section 1"), std::string::npos);
    EXPECT_EQ(body.find("Dynamic Configuration 03"), std::string::npos);
}

TEST_P(ZanLogTest, SameLogGivesSameReportTwice)
{
    auto sectionOne = [this](const char *name) {
        ZanLog log;
        log.init("N", 0, false, "WW00");
        // Written only while no boot CAN error of sensor 3 is pending from an earlier report.
        log.addEventRecord(rec(12, 0x43, 6, 16));
        // Written after the record above, this one is held back and leaves its flag set at the end
        // of the report. Were the flag shared between reports, the next one would lose the line at
        // 12 seconds.
        log.addEventRecord(rec(10, 0x43, 6, 0));
        // An extra angle that no detection follows, which also stays pending when the report ends.
        log.addEventRecord(rec(9, 0x41, 49, 0x0010));
        const fs::path path = _dir / name;
        EXPECT_EQ(writePlain(log, path), 0);
        const std::string body = bodyOf(readFile(path));
        return body.substr(body.find("[Section 1"));
    };
    const std::string first = sectionOne("a.txt");
    EXPECT_EQ(sectionOne("b.txt"), first);
    EXPECT_NE(first.find("[Section 1 - Events log]\n        12\tRel.   0 d 00:00:12\t[ERROR]\tSENSOR #3\t\t"),
              std::string::npos)
        << first;
    // The section 1 heading, the one line, then a blank line, the section 2 heading, another blank
    // line and "Empty" make six line breaks.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 6) << first;

    // A second report from one object starts a fresh body.
    ZanLog log;
    log.init("N", 0, false, "WW00");
    EXPECT_EQ(writePlain(log, _dir / "c.txt"), 0);
    EXPECT_EQ(writePlain(log, _dir / "c.txt"), 0);
    const std::string body = bodyOf(readFile(_dir / "c.txt"));
    // The search starts at 1 to pass over the header at the start of the body; a second hit would
    // mean that the first report's text was still there.
    EXPECT_EQ(body.find("Event logs of NID", 1), std::string::npos);
    EXPECT_EQ(ZanLog::verifyAuthCode((_dir / "c.txt").string()), 0);
}

// Whole report bodies pinned by their digests, taken from the report writer as it was when its text first went
// out to users: every code with sources and parameters at their edges, relative and calendar times at the ends
// of their ranges, full statistics, with the revision flags that change texts off and on. A change of one byte
// anywhere in a body changes its digest.
TEST_P(ZanLogTest, WholeReportBodiesKeepTheirBytes)
{
    // The digests below depend on the contents, length and order of these lists, because the
    // running number n chooses the times. Adding or moving a single value changes them.
    const std::uint8_t sources[] = {0x00, 0x01, 0x07, 0x08, 0x1B, 0x3F, 0x40, 0x41, 0x43, 0x47, 0x5A, 0x7F, 0x80, 0xFF};
    const std::uint16_t params[] = {0, 1, 3, 0x0018, 0x00FF, 0x0907, 0x0F80, 0x2001, 0x3F7F, 0xE001, 0xFFFF};
    const std::uint32_t relTimes[] = {0, 1, 29, 59, 3599, 86399, 86400, 1234567, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    const std::uint32_t absTimes[] = {0, 1, 770392987, 0x7FFFFFFF, 0xFFFFFFFF, 86400};
    auto body = [&](bool timeSync, bool laterRevision) {
        // The flags are set on both runs, not only when they are on, since an earlier call of this
        // lambda may have left them set.
        capabilityFlags.supportsParamRev25 = laterRevision;
        capabilityFlags.supportsZan170 = laterRevision;
        capabilityFlags.supportsParamRev33 = laterRevision;
        ZanLog log;
        log.init("NID-9", 0, timeSync, laterRevision ? "JX12" : "WW00");
        std::size_t n = 0;
        for (unsigned code = 0; code < 256; ++code) {
            for (const std::uint8_t source : sources) {
                for (const std::uint16_t param : params) {
                    log.addEventRecord(rec(relTimes[n % std::size(relTimes)], source, static_cast<std::uint8_t>(code),
                                           param, absTimes[n % std::size(absTimes)]));
                    ++n;
                }
            }
        }
        std::vector<std::uint32_t> statistics(ZanLog::kStatisticsWordCount);
        for (std::size_t i = 0; i < statistics.size(); ++i) {
            // Every third word has all bits set and the others are large distinct values, so both
            // column overflow and misplaced words would show in the digest.
            statistics[i] = i % 3 == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(i * 1000003u);
        }
        std::vector<std::uint32_t> sensorWords(24);
        for (std::size_t i = 0; i < sensorWords.size(); ++i) {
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
        // The second entry, with a negative number and empty texts, pins how such input is
        // printed.
        const std::vector<ZanLog::SensorEntry> sensors = {{1, "ZAN-610", "AB123", "2.0.1", "1.3", 0xFFFFFFFF},
                                                          {-7, "", "", "", "", 0}};
        const std::uint32_t checksums[32] = {0, 1, 0xFFFFFFFF, 0xABCDEF};
        const fs::path path = _dir / "whole.txt";
        EXPECT_EQ(log.writeReport(path.string(), 6, sensorWords, statistics, 19, system, "H4SH", 32, checksums,
                                  sensors),
                  0);
        EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
        // The first body line holds the time of writing.
        const std::string text = bodyOf(readFile(path));
        // That line is cut off because its time changes with each run, and the digest could not
        // stay constant.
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
        {true, false, utc ? "10d3568fa7da11f07850957dd1e454fac073084905bfe8425492c1675beabaf5"
                       : "4fdf99d8a384c336c8b1f39b2428a565cc938ffd5b501eacce4ab2e81b9cd754"},
        {true, true, utc ? "429e02129b366be461ae5f51552ca2138b44fc5ccfba1785328ce712c257bfef"
                      : "2a3a5cec5c87f9a1e899f875cc002cba26d5a2d6d42ac66400f89c70489860ab"},
    };
    for (const auto &c : cases) {
        const std::string text = body(c.timeSync, c.laterRevision);
        // The digest is the keyed code of referenceHmac, not a plain hash, so a changed report key
        // alters it too. The text size is printed to help tell a longer body from a changed one.
        EXPECT_EQ(referenceHmac(text), c.digest) << c.timeSync << c.laterRevision << " " << text.size();
    }

    // Empty logs, in full.
    ZanLog empty;
    empty.init("N", 0, true, "WW00");
    const fs::path path = _dir / "empty.txt";
    ASSERT_EQ(writePlain(empty, path), 0);
    const std::string text = bodyOf(readFile(path));
    // An empty system description leaves only blank lines in section 0, without labels that have
    // no value.
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "\n[Section 0 - System information]\n\n\n\n[Section 1 - Events log]\n\nEmpty\n"
              "\n[Section 2 - Diagnostic events log]\n\nEmpty\n");
}

// Codes computed once with OpenSSL's command line and the report key: they pin the key bytes as well as the MAC.
TEST_P(ZanLogTest, AuthCodeKnownAnswers)
{
    const struct {
        const char *body;
        const char *code;
    } cases[] = {
        {"", "b56f3879fe4e027e71a0788714e171e1f8c5d45b1234937e8339828c4fd478c8"},
        {"Event logs of NID 1 updated 2024/05/30 14:03:07\n",
         "ee104a9f7c9025938608f00ca838eb9e011472d0fd2c4a5d62532fb95db194c0"},
    };
    const fs::path path = _dir / "known.txt";
    for (const auto &c : cases) {
        EXPECT_EQ(ZanLog::computeAuthCode(c.body), c.code) << c.body;
        // A file built by hand around the known code, so verification is tested here without the
        // report writer. With the empty body the file consists of its first line alone.
        writeBytes(path, std::string("Auth Code: ") + c.code + "\n" + c.body);
        EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0) << c.body;
    }
}

TEST_P(ZanLogTest, VerificationDetectsEveryOneByteChange)
{
    ZanLog log;
    log.init("N", 0, false, "WW00");
    log.addEventRecord(rec(100, 0, 33, 1));
    const fs::path path = _dir / "report.txt";
    ASSERT_EQ(writePlain(log, path), 0);
    const std::string original = readFile(path);
    const std::size_t bodyStart = original.find('\n') + 1;
    ASSERT_EQ(ZanLog::verifyAuthCode(path.string()), 0);

    const fs::path changed = _dir / "changed.txt";
    // The first body byte, one inside the header line, one near the middle and the final line
    // break. All of them lie after the first line.
    for (std::size_t at : {bodyStart, bodyStart + 10, original.size() / 2, original.size() - 1}) {
        std::string text = original;
        // Flipping the lowest bit always yields a different byte, whatever the character was.
        text[at] = static_cast<char>(text[at] ^ 0x01);
        writeBytes(changed, text);
        EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), -4) << "changed at " << at;

        text = original;
        text.erase(at, 1);
        writeBytes(changed, text);
        EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), -4) << "removed at " << at;

        text = original;
        text.insert(at, 1, 'x');
        writeBytes(changed, text);
        EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), -4) << "added at " << at;
    }
    // Bytes added behind the end count as part of the body.
    writeBytes(changed, original + "\n");
    EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), -4);

    // "Auth Code: " is 11 characters long and the code 64.
    std::string code = original.substr(11, 64);
    for (char &c : code) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string body = original.substr(bodyStart);
    // The label is searched for within the first line, so text in front of it is accepted, but its
    // trailing space is required and gives -3 when absent. What follows must match exactly: upper
    // case, an extra space or a lost digit gives -4.
    const struct {
        std::string firstLine;
        std::int32_t result;
    } headers[] = {
        {"Auth Code: " + code, -4},
        {"Auth Code: " + original.substr(11, 64) + " ", -4},
        {"Auth Code: " + original.substr(11, 63), -4},
        {"Signed. Auth Code: " + original.substr(11, 64), 0},
        {"Auth Code:" + original.substr(11, 64), -3},
        {"Auth Code:", -3},
        {"", -3},
    };
    for (const auto &h : headers) {
        writeBytes(changed, h.firstLine + "\n" + body);
        EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), h.result) << h.firstLine;
    }
    writeBytes(changed, "");
    // The results separate the causes: -1 cannot open, -2 nothing read, -3 no label in the first
    // line, -4 code and body do not match.
    EXPECT_EQ(ZanLog::verifyAuthCode(changed.string()), -2);
    EXPECT_EQ(ZanLog::verifyAuthCode((_dir / "missing.txt").string()), -1);
    EXPECT_EQ(ZanLog::verifyAuthCode(_dir.string()), -2); // a folder opens but reads nothing
}

// A check right after writing knows the body it wrote; it still reads the whole file, and any change of it, before,
// across or after the 64 KiB pieces it reads, fails the check as it fails a check of the file alone.
TEST_P(ZanLogTest, VerificationRightAfterWritingStillReadsTheFile)
{
    const fs::path path = _dir / "report.txt";
    // The ZanLog object is gone when this returns, so anything that is remembered about the
    // written body outlives the object.
    auto write = [&path](const char *nid) {
        ZanLog log;
        log.init(nid, 0, false, "WW00");
        for (std::uint32_t i = 0; i < 3000; ++i) {
            log.addEventRecord(rec(100 + i, 0, 33, static_cast<std::uint16_t>(i & 1)));
        }
        EXPECT_EQ(writePlain(log, path), 0);
        return readFile(path);
    };
    const std::string original = write("N");
    const std::size_t bodyStart = original.find('\n') + 1;
    const std::size_t piece = 64 * 1024;
    // The lines average 75 characters, so 3000 of them make about 225000 bytes, more than the
    // three pieces of 65536 that the changes below need.
    ASSERT_GT(original.size(), bodyStart + 3 * piece);

    const struct {
        const char *what;
        std::function<void(std::string &)> change;
    } changes[] = {
        {"first body byte", [&](std::string &t) { t[bodyStart] ^= 1; }},
        {"last byte of a piece", [&](std::string &t) { t[bodyStart + piece - 1] ^= 1; }},
        {"first byte of a piece", [&](std::string &t) { t[bodyStart + piece] ^= 1; }},
        {"last byte", [&](std::string &t) { t.back() ^= 1; }},
        {"one byte short", [&](std::string &t) { t.pop_back(); }},
        {"one piece only", [&](std::string &t) { t.resize(bodyStart + piece); }},
        {"header only", [&](std::string &t) { t.resize(bodyStart); }},
        {"one byte more", [&](std::string &t) { t.push_back('\n'); }},
        {"a piece more", [&](std::string &t) { t.append(piece, 'x'); }},
    };
    for (const auto &c : changes) {
        // A new report for each change, so that the first check below comes right after a write.
        std::string text = write("N");
        // The first line has a fixed length of 76 bytes with its line break; the changes rely on
        // that offset, taken from the first report.
        ASSERT_EQ(text.find('\n') + 1, bodyStart) << c.what;
        c.change(text);
        writeBytes(path, text);
        EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), -4) << c.what;
        // The same text checked a second time, with no report just written, gives the same answer.
        EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), -4) << c.what;
    }

    // Unchanged, right after writing, later, and after another report was written.
    write("N");
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
    const fs::path first = _dir / "first.txt";
    // Copied before the next write replaces the file. The last body written is then the other one,
    // so this copy has to be judged by its own contents.
    fs::copy_file(path, first);
    write("OTHER");
    EXPECT_EQ(ZanLog::verifyAuthCode(first.string()), 0);
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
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
    // Error messages must not reveal the signing key.
    for (const std::string &text : capture.texts()) {
        EXPECT_EQ(text.find(EventLogHmacKey), std::string::npos);
    }

    // A target that cannot be replaced stays as it was, and no temporary file is left behind.
    const fs::path target = _dir / "folder";
    fs::create_directory(target);
    // A folder with something in it cannot be replaced by renaming a file over it, which makes the
    // final step of the write fail.
    writeBytes(target / "inside", "keep");
    EXPECT_EQ(writePlain(log, target), -1);
    EXPECT_EQ(readFile(target / "inside"), "keep");
    // Only the folder itself is left; a second entry would be a forgotten temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(_dir), fs::directory_iterator()), 1);

    const fs::path path = _dir / "report.txt";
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
    // Shows that a report is larger than the limit of 100 bytes set below; the second one, with 50
    // records, is larger still.
    ASSERT_GT(earlier.size(), 200u);

    // init gives the same object a new identity, so a leaked second report would differ from the
    // first in its header as well.
    log.init("SECOND", 0, false, "WW00");
    for (std::uint32_t i = 0; i < 50; ++i) {
        log.addEventRecord(rec(100 + i, 0, 33, static_cast<std::uint16_t>(i & 1)));
    }
    {
        Testing::LogCapture capture(8);
        std::int32_t result = 0;
        {
            Testing::ScopedFileSizeLimit limit(100); // below the size of the first line and the body together
            ASSERT_TRUE(limit.active());
            // Only the write runs under the limit, which applies to the whole process; the checks
            // follow once it is lifted.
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
    // HOME points into the test folder, so the fallback does not touch the real home folder of
    // whoever runs the test.
    ScopedEnv env("HOME", home.string());
    ZanLog log;
    log.init("N", 0, false, "WW00");
    {
        // No file can be created here, so the first attempt fails for each of the three names.
        ScopedCwd cwd("/proc");
        Testing::LogCapture capture(8);
        EXPECT_EQ(writePlain(log, "eventLog.txt"), 0);
        EXPECT_TRUE(capture.contains("Writing data to: " + (home / "eventLog.txt").string()));
        EXPECT_EQ(writePlain(log, "other.txt"), -1);
        // The fallback depends on the name as given: with "./" in front it names the same file but
        // is treated as a chosen path.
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
    // The content keeps the folder from being replaced and shows afterwards that it was not
    // touched.
    writeBytes(work / "eventLog.txt" / "inside", "keep");
    ScopedEnv env("HOME", home.string());
    ZanLog log;
    log.init("N", 0, false, "WW00");
    {
        ScopedCwd cwd(work);
        Testing::LogCapture capture(8);
        EXPECT_EQ(writePlain(log, "eventLog.txt"), 0);
        // The message gives the full path although a relative name was passed.
        EXPECT_TRUE(capture.contains("Cannot write data to file: " + (work / "eventLog.txt").string()));
        EXPECT_TRUE(capture.contains("Writing data to: " + (home / "eventLog.txt").string()));
        // The failed first attempt is logged, but the final error belongs only to a write that
        // found no place at all.
        EXPECT_FALSE(capture.contains("Error during log file generation: Cannot write data to file"));
    }
    EXPECT_EQ(ZanLog::verifyAuthCode((home / "eventLog.txt").string()), 0);
    EXPECT_EQ(readFile(work / "eventLog.txt" / "inside"), "keep");
    // Neither place keeps a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 1);
}

TEST_P(ZanLogTest, FullSizeLogDecodedWrittenAndVerified)
{
    ZanLog log;
    log.init("SN-1", 5000, true, "KF00");
    log.resetRecordCount();
    std::vector<EventLogRecord> events;
    // The nine codes each write a line, and none of them is a boot record or a clock setting, so
    // the whole log is one cycle dated by the offset of init. The sources run through all sensors
    // and fields, with bit 6 off and on.
    for (std::uint32_t i = 0; i < 3600; ++i) {
        const std::uint8_t codes[] = {31, 32, 33, 43, 51, 0x88, 3, 46, 35};
        events.push_back(rec(4000 - i, static_cast<std::uint8_t>(i % 0x80), codes[i % std::size(codes)],
                             static_cast<std::uint16_t>(i * 37)));
    }
    std::vector<EventLogRecord> diagnostics(events.begin(), events.begin() + 1200);

    // Blocks of 100 records, newest block first.
    int blocks = 0;
    bool done = false;
    // blocks is also counted for the pass that ends the loop, so 35 blocks of 100 records are the
    // 3500 allowed, and the last block of the 3600 is not used.
    for (std::size_t first = 0; !done && first < events.size(); first += 100, ++blocks) {
        done = scanEvents(log, encodeBlock({events.begin() + first, events.begin() + first + 100}));
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(blocks, 35);
    log.fillAbsoluteTimes();
    // The diagnostic scan starts from a count of 0, so that its own limit of 1000 applies to its
    // records alone.
    log.resetRecordCount();
    done = false;
    for (std::size_t first = 0; !done && first < diagnostics.size(); first += 100) {
        const auto block = encodeBlock({diagnostics.begin() + first, diagnostics.begin() + first + 100});
        done = log.parseDiagnosticBlock(block.data(), static_cast<std::uint16_t>(block.size()), 1000);
    }
    EXPECT_TRUE(done);
    ASSERT_EQ(log.getEvents().size(), 3500u);
    ASSERT_EQ(log.getDiagnostics().size(), 1000u);
    // The last record has the same index as in the input, so none was skipped or taken twice on
    // the way.
    EXPECT_EQ(log.getEvents()[3499].relTime, events[3499].relTime);
    EXPECT_EQ(log.getDiagnostics()[999].param, diagnostics[999].param);

    std::vector<std::uint32_t> statistics(ZanLog::kStatisticsWordCount, 3);
    std::vector<std::uint32_t> sensorWords(24, 0x12345);
    const fs::path path = _dir / "eventLog.txt";
    ASSERT_EQ(log.writeReport(path.string(), 6, sensorWords, statistics, 19, {}, "h", 0, {}, {}), 0);
    const std::string file = readFile(path);
    EXPECT_EQ(file.substr(11, 64), referenceHmac(bodyOf(file)));
    EXPECT_EQ(ZanLog::verifyAuthCode(path.string()), 0);
    const auto lines = std::count(file.begin(), file.end(), '\n');
    // Each of the 3500 events and 1000 diagnostic records writes one line, and headings and
    // statistics come on top.
    EXPECT_GT(lines, 4500);
}

} // namespace
