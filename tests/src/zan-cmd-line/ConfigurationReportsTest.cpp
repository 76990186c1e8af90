/*
 * Fills a raw configuration record by hand, prints it through the report functions and compares
 * the captured log with the expected lines. Both tests start from the same two-sensor record, so a
 * changed value there shifts expectations in each. Output reaches the checks only through the log
 * capture, which has to be cleared before each further report or the counts add up.
 */
#include "ConfigurationReports.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

// Counts whole lines that equal the text, not substrings, so tabs and column padding are part of
// every expectation.
long countOf(const std::vector<std::string> &lines, const std::string &text)
{
    return std::count(lines.begin(), lines.end(), text);
}

std::unique_ptr<RawSystemConfiguration> twoSensorRecord()
{
    auto record = std::make_unique<RawSystemConfiguration>();
    record->params[16] = 2;
    record->params[17] = 1;
    record->params[40] = 77;
    record->fieldType[0] = 4;
    record->fieldType[1] = 5;
    // The middle index is the sensor: [0][1] below belongs with sensorExtData[1].
    RawFieldRecord &used = record->fieldSets[0][0][0];
    used.isUsed = 1;
    used.workingMode = 1;
    used.restartTimeout = 300;
    used.RCSGain = 2100;
    used.minRangeCm = 10;
    used.maxRangeCm = 250;
    used.leftStart = -30;
    used.rightEnd = 40;
    record->rcsReduction[0][0][0] = 12;
    // Used byte 0: nothing else of the field is shown.
    record->fieldSets[0][0][1].maxRangeCm = 999;
    for (RawFieldRecord &f : record->fieldSets[0][1]) {
        f.isUsed = 1;
        // Stored as 65516 in the unsigned field; the report must turn it back into -20.
        f.shapeExtra[0] = static_cast<u16>(-20);
        f.shapeTail = 3;
    }
    record->sensorExtData[1].bytes[1] = 7; // threshold flag: forced
    record->sensorExtData[1].halves[6] = 180;
    // 0x12 splits into the low four bits, 2, printed as ConfigurationMethod, and bit 4, printed as
    // DNSEnable=1.
    record->cipFieldbus.configurationControl = 0x12;
    // Highest byte first: C0.A8.01.64 is 192.168.1.100.
    record->cipFieldbus.ipAddress = 0xC0A80164;
    record->configHash = "HASHTEXT";
    record->globalCrc = 0xABCDEF01;
    return record;
}

TEST(ConfigurationReports, DynamicConfigurationsInFullAndShort)
{
    LogCapture log;
    auto record = twoSensorRecord();
    printDynamicConfigurations(*record, false);
    std::vector<std::string> lines = log.texts();
    EXPECT_EQ(countOf(lines, "Sensor 1 Fieldset 1:"), 1);
    // The left edge of -30 prints as unsigned 16 bits, 65536 - 30 = 65506, while the width is
    // still 40 - (-30) = 70.
    EXPECT_EQ(countOf(lines,
                      "\tField 1 => WM: 1 RT:   300 FOV: 70 (65506,  40) R(cm) min  10, max 250 C(cm): (  0,  0) "
                      "STOD: 0 RCS: 2100 adj 12"),
              1);
    EXPECT_EQ(countOf(lines, "\tField 2 => NOT USED"), 1);
    // The cuboid sensor: installation not stored in its fieldset, still its four field blocks.
    EXPECT_EQ(countOf(lines, "\tInstallation params NOT STORED in this fieldset (try to fieldset #0)"), 1);
    EXPECT_EQ(countOf(lines, "\t            cub:  x (-20,   0) y (  0,   0) z (  0,   0)  tail:  3"), 4);
    EXPECT_EQ(countOf(lines, "\t\tConfigurationMethod=2"), 1);
    EXPECT_EQ(countOf(lines, "\t\tDNSEnable=1"), 1);
    EXPECT_EQ(countOf(lines, "\t\tAddress=192.168.1.100"), 1);
    EXPECT_EQ(countOf(lines, "p[40] = 77 ;\tp[41] = 0 ;\tp[42] = 0 ;\tp[43] = 0;\tp[44] = 0"), 1);
    EXPECT_EQ(countOf(lines, "HASHTEXT"), 1);
    EXPECT_EQ(lines.back(), "0xABCDEF01");

    log.clear();
    // The short form drops the parameter table and ends in a single blank instead of the checksum.
    printDynamicConfigurations(*record, true);
    lines = log.texts();
    EXPECT_EQ(countOf(lines, "Parameters"), 0);
    EXPECT_EQ(countOf(lines, "Cip Safety"), 1);
    EXPECT_EQ(lines.back(), " ");
}

TEST(ConfigurationReports, InstallationBlockAndThresholdFlag)
{
    LogCapture log;
    auto record = twoSensorRecord();
    struct Case {
        u8 flag;
        const char *line;
    };
    // 0 and 255 have meanings of their own; 7 stands for a value that is forced as it is.
    const Case cases[] = {{0, "\tSensor threshold opt flag: LOCKED (no optimizations are applied)"},
                          {255, "\tSensor threshold opt flag: AUTOMATIC (rules on controller or sensor)"},
                          {7, "\tSensor threshold opt flag: FORCED to value: 7"}};
    for (const Case &c : cases) {
        log.clear();
        record->sensorExtData[1].bytes[1] = c.flag;
        printSensorConfiguration(1, record->fieldSets[0][1], record->sensorExtData[1]);
        const std::vector<std::string> lines = log.texts();
        // Without the cast the u8 would be streamed as a character.
        EXPECT_EQ(countOf(lines, c.line), 1) << int(c.flag);
        EXPECT_EQ(countOf(lines, "\t    height(cm)     180"), 1);
        // A substring search, so a forced line with whatever value fails the other two cases.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string &l) { return l.find("FORCED") != std::string::npos; }),
                  c.flag == 7 ? 1 : 0);
    }
}

} // namespace
