// Record lines of the event-log report: every event text, calendar and relative times, status records.
#include "ZanLogTestFixture.h"

#include "CapabilityFlags.h"
#include "StatusHelper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ZanLogTests;

// Gives single event-log records to a report writer and compares the text it returns: time, level,
// unit or sensor, then the event text. LineCase pairs a record and a customer code with the text
// expected for them, and the table test makes a new log for each row so that no row depends on
// another. Later tests keep one log over several records on purpose, because the log remembers a
// pending extra angle and the boot errors it has hidden. A log is initialised before it is given a
// record; a capability flag and the time zone also steer the output.
struct LineCase {
    EventLogRecord record;
    // The customer code decides how source 0 is named: WW00 gives CONTROL UNIT and JX12 gives
    // ANALYSING UNIT for the same record.
    const char *customer;
    // Either the whole line or just the columns after the source. The loop tells them apart by the
    // first character, so a shortened text must not begin with a blank or a minus sign.
    const char *expected;
};

// Parameters pack several values. For code 43 the low byte is the action, bit 8 chooses ETH over
// USB and the top five bits are the id: 0x0907 is id 1, ETH, action 7 (CONNECTED). For code 51 the
// low three bits are the state, bits 3-5 the sensor and the bits from 6 up a distance or an error
// number: (5 << 6) | (4 << 3) | 3 is error 5 on sensor 4.
TEST_P(ZanLogTest, EventLineTexts)
{
    const char *unit = "\t[INFO]\tCONTROL UNIT\t";
    // 100 s is 1 min 40 s. In the row with 0x80000000 the count column is printed as a signed
    // number while the clock takes it as unsigned: 2147483648 s is 24855 days and 11648 s, or
    // 03:14:08.
    const std::string rel100 = "       100\tRel.   0 d 00:01:40";
    // In the detection rows bit 3 of the source says that a field is given and bits 4-5 hold its
    // number less one: 0x5A is sensor 2, field #2, and its bit 6 lets the angle be shown. The low
    // seven bits of the parameter are the distance in steps of 100 mm and bits 8-13 the angle,
    // with 32 in the middle: 0x2005 gives 500 mm and 0 deg, 0x3F01 gives 58 deg and 0x0001 gives
    // -58 deg.
    const LineCase cases[] = {
        {rec(3723, 0, 30, 5), "WW00", "      3723\tRel.   0 d 01:02:03\t[INFO]\tCONTROL UNIT\tSystem boot #5\n\n"},
        {rec(3723, 0, 30, 5), "JX12", "      3723\tRel.   0 d 01:02:03\t[INFO]\tANALYSING UNIT\tSystem boot #5\n\n"},
        {rec(0x80000000u, 0, 35, 1), "WW00",
         "-2147483648\tRel.24855 d 03:14:08\t[INFO]\tCONTROL UNIT\t"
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
        ZanLog log;
        log.init("1", 0, true, c.customer);
        const std::string text = line(log, c.record);
        const std::string expected = c.expected;
        // An empty expectation takes this branch too: codes 0, 38 and 39 give no text at all, not
        // even the time and source columns.
        if (expected.empty() || expected.front() == ' ' || expected.front() == '-') {
            EXPECT_EQ(text, expected) << int(c.record.code) << " " << c.record.param;
            continue;
        }
        // The prefix is checked once above; here the columns after it.
        const unsigned sensor = c.record.source & 7u;
        const std::string prefix =
            sensor != 0 ? rel100 + "\t[INFO]\tSENSOR #" + std::to_string(sensor) + "\t\t" : rel100 + unit;
        EXPECT_EQ(text, prefix + expected) << int(c.record.code) << " " << c.record.param;
    }

    ZanLog log;
    log.init("1", 0, true, "WW00");
    // The return value and the text are separate results: code 0 is rejected, while code 38 is
    // accepted yet adds nothing, so the report is still empty after both calls.
    log.selectRecord(rec(0, 0, 0, 0));
    EXPECT_FALSE(log.writeEventLine());
    log.selectRecord(rec(0, 0, 38, 0));
    EXPECT_TRUE(log.writeEventLine());
    EXPECT_EQ(log.getReportText(), "");
}

// The flag is looked up when a line is written, not at init, so one log gives both results. The
// top five bits of 0x0907 are 1; that id is printed with the flag off, and id 0 with it on.
TEST_P(ZanLogTest, SessionUserIdFromRevision33)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");
    capabilityFlags.supportsParamRev33 = true;
    EXPECT_NE(line(log, rec(1, 0, 43, 0x0907)).find("Session\t\t\t\t[id 0] CONNECTED via ETH\n"), std::string::npos);
    capabilityFlags.supportsParamRev33 = false;
    EXPECT_NE(line(log, rec(1, 0, 43, 0x0907)).find("Session\t\t\t\t[id 1] CONNECTED via ETH\n"), std::string::npos);
}

TEST_P(ZanLogTest, CalendarTimesInLocalZone)
{
    // A POSIX zone string counts its offset west of Greenwich, so EST5 is five hours behind UTC
    // and the zone with -10:30 is ahead of it. 14:03:07 plus 10:30 passes midnight and moves the
    // date on by a day.
    const struct {
        const char *zone;
        const char *expected;
    } zones[] = {
        {"UTC0", "2024/05/30 14:03:07"},
        {"EST5", "2024/05/30 09:03:07"},
        {"<+1030>-10:30", "2024/05/31 00:33:07"},
    };
    // The calendar time counts seconds from the start of the year 2000 in UTC: adding 946684800,
    // the Unix time of that moment, gives 1717077787.
    const std::uint32_t absTime = 770392987; // 2024-05-30 14:03:07 UTC
    for (const auto &z : zones) {
        ScopedTimeZone tz(z.zone);
        ZanLog synced;
        synced.init("1", 0, true, "WW00");
        EXPECT_EQ(line(synced, rec(42, 0, 35, 1, absTime)),
                  std::string("        42\t") + z.expected + "\t[INFO]\tCONTROL UNIT\tDynamic configuration #1\n")
            << z.zone;
        // Without the switch, or without a calendar time, the relative clock is shown.
        ZanLog unsynced;
        unsynced.init("1", 0, false, "WW00");
        // Thirty characters are the ten of the count, a tab and the nineteen of the relative
        // clock, so the comparison stops just before the next tab.
        EXPECT_EQ(line(unsynced, rec(42, 0, 35, 1, absTime)).substr(0, 30), "        42\tRel.   0 d 00:00:42")
            << z.zone;
        EXPECT_EQ(line(synced, rec(42, 0, 35, 1, 0)).substr(0, 30), "        42\tRel.   0 d 00:00:42") << z.zone;
    }
}

// Code 49 holds an extra angle back for the next code 31 line and code 50 does the same for code
// 46; neither writes a line itself. The order of the calls matters, since one log carries the
// pending value from step to step.
TEST_P(ZanLogTest, DetectionExtraAngleCarriesToNextLineOfItsCode)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");
    // Sensor 1 with bit 6 set, the bit that lets angles be printed; 0x01 below is the same sensor
    // number without it.
    const std::uint8_t jup = 0x41;
    // Extra bit 4 (bit 20 of the joined value) set; angle bits 14-19: param bits 14-15 = 0, extra bits 0-3 = 8.
    EXPECT_EQ(line(log, rec(1, jup, 49, 0x0018)), "");
    // A line of another code neither takes the pending extra nor shows it: the same text before and after.
    EXPECT_EQ(line(log, rec(1, jup, 46, 0x2001)), std::string(line(log, rec(1, jup, 46, 0x2001))));
    // A distance of 0 and a ULVAR sensor leave the extra pending.
    EXPECT_TRUE(line(log, rec(1, jup, 31, 0x2000)).ends_with("Detection access\t\n"));
    EXPECT_TRUE(line(log, rec(1, 0x01, 31, 0x2001)).ends_with("Detection access\t(100 mm)\n"));
    // The second angle joins 8 from the extra with 0 from the top two bits of this parameter: 8 *
    // 4 + 0 = 32, the middle of the range, so 0 deg.
    EXPECT_TRUE(line(log, rec(1, jup, 31, 0x2001)).ends_with("Detection access\t(100 mm | 0 deg | 0 deg)\n"));
    // The line before used up the extra, so the same record now shows just its own angle.
    EXPECT_TRUE(line(log, rec(1, jup, 31, 0x2001)).ends_with("Detection access\t(100 mm | 0 deg)\n"));

    // Bit 4 of the extra clear: the flag is taken but no second angle.
    EXPECT_EQ(line(log, rec(1, jup, 50, 0x000F)), "");
    // 0x000F carries angle bits but not bit 4, and without that bit they are not shown.
    EXPECT_TRUE(line(log, rec(1, jup, 46, 0x2001)).ends_with("(100 mm | 0 deg)\n"));
    EXPECT_EQ(line(log, rec(1, jup, 50, 0x001F)), "");
    // 15 * 4 from the extra plus 3 from the top two bits of 0xE001 is 63, printed as 58 deg. Bits
    // 8-13 of the same parameter are 32, hence the first angle of 0 deg.
    EXPECT_TRUE(line(log, rec(1, jup, 46, 0xE001)).ends_with("Static object presence\t(100 mm | 0 deg | 58 deg)\n"));
}

// The expected class and detail texts come from StatusHelper, so these checks cover the choice of
// family, class and parameter and the layout of the line. The wording itself is pinned by a single
// literal.
TEST_P(ZanLogTest, StatusLines)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");
    std::string cls, detail;

    // Code 0x88 is 128 + 8: codes from 128 up are sensor records, and their class is the code less
    // 128.
    StatusHelper::formatStatus(SensorFamilyJup, 8, cls);
    StatusHelper::formatStatusDetail(SensorFamilyJup, std::uint8_t{8}, 0x0003, true, detail);
    EXPECT_EQ(cls, "Signal error");
    EXPECT_EQ(line(log, rec(100, 0x42, 0x88, 0x0003)),
              "       100\tRel.   0 d 00:01:40\t[ERROR]\tSENSOR #2\t\t" + cls + "\t" + detail + "\t\n");

    // Without bit 6 in the source the same code and parameter are worded for the other sensor
    // family.
    StatusHelper::formatStatus(SensorFamilyUlvarV2, 8, cls);
    StatusHelper::formatStatusDetail(SensorFamilyUlvarV2, std::uint8_t{8}, 0x0003, true, detail);
    EXPECT_TRUE(line(log, rec(100, 0x02, 0x88, 0x0003)).ends_with("\t" + cls + "\t" + detail + "\t\n"));

    // Codes just outside the event range, and the last controller code, are controller status records.
    for (const std::uint8_t code : {std::uint8_t{3}, std::uint8_t{29}, std::uint8_t{53}, std::uint8_t{127}}) {
        // A controller status uses the whole code as its class, with no offset and no family.
        StatusHelper::formatStatus(code, cls);
        StatusHelper::formatStatusDetail(code, 0x0001, true, detail);
        EXPECT_EQ(line(log, rec(100, 0, code, 0x0001)),
                  "       100\tRel.   0 d 00:01:40\t[ERROR]\tCONTROL UNIT\t" + cls + "\t" + detail + "\t\n")
            << int(code);
    }
    // The first and last sensor codes: classes 0 and 127.
    for (const std::uint8_t code : {std::uint8_t{128}, std::uint8_t{255}}) {
        // The subtraction is done in int, so the cast brings the result back to a byte: 128
        // becomes 0 and 255 becomes 127.
        const auto statusClass = static_cast<std::uint8_t>(code - 128);
        StatusHelper::formatStatus(SensorFamilyJup, statusClass, cls);
        StatusHelper::formatStatusDetail(SensorFamilyJup, statusClass, 0x0001, true, detail);
        EXPECT_TRUE(
            line(log, rec(100, 0x45, code, 0x0001)).ends_with("[ERROR]\tSENSOR #5\t\t" + cls + "\t" + detail + "\t\n"))
            << int(code);
    }
}

// Code 6 soon after boot is hidden for sensor 3, once with parameter 0 and once with 16. The log
// remembers what it has hidden, so the steps must share one log, and the second record with 16 is
// written.
TEST_P(ZanLogTest, JupBootCanErrorsFilteredOncePerPair)
{
    ZanLog log;
    log.init("1", 0, false, "WW00");
    EXPECT_EQ(line(log, rec(10, 0x43, 6, 0)), "");
    EXPECT_EQ(line(log, rec(10, 0x43, 6, 16)), "");
    EXPECT_NE(line(log, rec(10, 0x43, 6, 16)), "");
    // Not filtered: late, other code or a ULVAR sensor.
    EXPECT_NE(line(log, rec(30, 0x43, 6, 0)), "");
    EXPECT_NE(line(log, rec(10, 0x03, 6, 0)), "");
    EXPECT_NE(line(log, rec(10, 0x43, 7, 0)), "");
    // Sensor 7 has no flag of its own.
    EXPECT_NE(line(log, rec(10, 0x47, 6, 0)), "");
}

} // namespace
