/*
 * Checks the texts StatusHelper builds from a status class and a 16-bit detail word. Calls without
 * a sensor family take controller classes, calls with one take that family's own classes, and the
 * raw-code calls choose between the two by the value of the code. The larger tests run tables of
 * inputs against exact strings, going through the fixture's helpers for detail texts. The texts of
 * controller class 3 also depend on the shared capabilityFlags, so a test that reads them calls
 * setRevision first.
 */
#include "StatusHelper.h"

#include "CapabilityFlags.h"
#include "CommaNumpunct.h"
#include "ScopedSessionRecord.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include <string>
#include <vector>

namespace {

using namespace Corvane;

class StatusHelperTest : public ::testing::Test {
protected:
    // Assigns both flags on every call, so going back to a lower revision clears them again: 24
    // gives false and false, 25 to 28 true and false, 29 and above true and true.
    static void setRevision(std::uint32_t revision)
    {
        capabilityFlags.supportsParamRev25 = revision >= 25;
        capabilityFlags.supportsZan170 = revision >= 29;
    }

    static std::string controllerDetail(std::uint8_t statusClass, std::uint16_t detail, bool withCode)
    {
        // Starts with other text, so a call that appends to its output or leaves it unwritten
        // fails the comparison in the test.
        std::string text = "stale";
        // A failed expectation does not return from the helper, so the text still reaches the
        // caller, whose message names the inputs of the row.
        EXPECT_TRUE(StatusHelper::formatStatusDetail(statusClass, detail, withCode, text));
        return text;
    }

    static std::string sensorDetail(SensorFamily family, std::uint8_t statusClass, std::uint16_t detail, bool withCode)
    {
        std::string text = "stale";
        EXPECT_TRUE(StatusHelper::formatStatusDetail(family, statusClass, detail, withCode, text));
        return text;
    }

private:
    // As a member it is built before each test body and destroyed after it, also when a check
    // fails. The flags written by setRevision live outside the fixture object.
    Testing::ScopedSessionRecord _saved;
};

// The same number means different things in the two kinds of call: 3 is an OSSD error for the
// controller but has no name for UlvarV1. A class without a name is still a success and gives
// "Unknown".
TEST_F(StatusHelperTest, ClassTexts)
{
    // clang-format off
    const std::pair<std::uint8_t, const char *> controller[] = {
        {0, "OK"},           {3, "OSSD error"},  {6, "CAN error"}, {11, "Dynamic configuration error"},
        {13, "Sensor configuration error"}, {14, "SD Backup or restore error"}, {15, "Unknown"}, {255, "Unknown"},
    };
    // clang-format on
    for (const auto &[statusClass, text] : controller) {
        std::string out;
        EXPECT_TRUE(StatusHelper::formatStatus(statusClass, out));
        EXPECT_EQ(out, text) << int(statusClass);
    }

    struct SensorCase {
        SensorFamily family;
        std::uint8_t statusClass;
        const char *text;
    };
    const SensorCase sensors[] = {
        {SensorFamilyUlvarV1, 15, "Signal error"}, {SensorFamilyUlvarV2, 16, "Accelerometer error"},
        {SensorFamilyUlvarV1, 3, "Unknown"},       {SensorFamilyUlvarV2, 126, "Masking reference missing"},
        {SensorFamilyJup, 10, "Tamper error"},     {SensorFamilyJup, 11, "DSS error"},
        {SensorFamilyJup, 12, "Unknown"},          {SensorFamilyJup, 125, "Masking"},
    };
    for (const SensorCase &c : sensors) {
        std::string out;
        EXPECT_TRUE(StatusHelper::formatStatus(c.family, c.statusClass, out));
        EXPECT_EQ(out, c.text) << c.family << " " << int(c.statusClass);
    }
    // An unsupported family value is the failing case: the call returns false and must not touch
    // the output. The raw-code call in the next test instead returns true with "Unknown" for such
    // a family.
    std::string untouched = "before";
    EXPECT_FALSE(StatusHelper::formatStatus(static_cast<SensorFamily>(1), 0, untouched));
    EXPECT_EQ(untouched, "before");
}

TEST_F(StatusHelperTest, ErrorTextOfRawCodes)
{
    struct Case {
        SensorFamily family;
        std::uint32_t raw;
        const char *text;
    };
    // Codes below 0x80 are controller classes and ignore the family, so 0x0D gives the text of
    // class 13 even for family value 5. From 0x80 on, the rest is the sensor class: 0x88 is Jup
    // class 8, and 0x90 is UlvarV1 class 16.
    const Case cases[] = {
        {SensorFamilyJup, 0x88, "Signal error"},
        {SensorFamilyUlvarV1, 0x90, "Accelerometer error"},
        {SensorFamilyUlvarV2, 0x83, "Unknown"},
        {static_cast<SensorFamily>(5), 0x80, "Unknown"},
        {static_cast<SensorFamily>(5), 0x0D, "Sensor configuration error"},
        {SensorFamilyJup, 0x0D, "Sensor configuration error"},
        {SensorFamilyJup, 0x7F, "Unknown"},
        // A raw code past the byte is no class of its low byte.
        {SensorFamilyJup, 0x180, "Unknown"},
        {SensorFamilyUlvarV1, 0x80 + 125, "Masking"},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_TRUE(StatusHelper::formatError(c.family, c.raw, out));
        EXPECT_EQ(out, c.text) << c.family << " " << c.raw;
    }
}

// A nonzero detail gives four lowercase hex digits and a closing tab. A zero detail has no code to
// show: the controller call answers "None", the sensor call "(Disappearing)".
TEST_F(StatusHelperTest, CodeTexts)
{
    std::string text;
    EXPECT_TRUE(StatusHelper::formatStatusCodeDetail(std::uint8_t{6}, 0x0009, text));
    EXPECT_EQ(text, "(Code: 0x0009)\t");
    EXPECT_TRUE(StatusHelper::formatStatusCodeDetail(std::uint8_t{6}, 0, text));
    EXPECT_EQ(text, "None");
    EXPECT_TRUE(StatusHelper::formatStatusCodeDetail(SensorFamilyJup, 5, 0xBEEF, text));
    EXPECT_EQ(text, "(Code: 0xbeef)\t");
    EXPECT_TRUE(StatusHelper::formatStatusCodeDetail(SensorFamilyUlvarV1, 5, 0, text));
    EXPECT_EQ(text, "(Disappearing)");
    // The last call expects an empty string, so the earlier text is replaced first to prove that
    // the call clears its output.
    text = "stale";
    EXPECT_TRUE(StatusHelper::formatStatusCodeDetail(static_cast<SensorFamily>(7), 5, 0x10, text));
    EXPECT_EQ(text, "");
}

// In the list classes each set bit picks one text, lowest bit first, joined by " | ": 0x0009 has
// bits 0 and 3, hence TIMEOUT and CRC CHECK. With the code asked for, the prefix and a space come
// first even when no text follows, as for class 12. A zero detail then gives "(Disappearing)"
// without a prefix, while class 0 gives that text for a nonzero detail too.
TEST_F(StatusHelperTest, ControllerDetailTexts)
{
    setRevision(29);
    struct Case {
        std::uint8_t statusClass;
        std::uint16_t detail;
        bool withCode;
        const char *text;
    };
    // Class 13 packs several fields into the detail: bits 0 to 5 name the sensors S1 to S6, and
    // the higher bits hold error values shown in brackets. 0xA520 has bit 5 for S6, then 5 in bits
    // 8 to 11 and 0xA in bits 12 to 15, which gives two errors. 0x00C0 has neither a sensor nor a
    // known error, so even the brackets are left out.
    const Case cases[] = {
        {6, 0x0009, true, "(Code: 0x0009)\t TIMEOUT | CRC CHECK"},
        {6, 0x0009, false, "TIMEOUT | CRC CHECK"},
        {6, 0x0300, false, "POLLING TIMEOUT | UNKNWOWN CAN ERROR"},
        {6, 0, true, "(Disappearing)"},
        {6, 0, false, ""},
        {0, 0x1234, true, "(Code: 0x1234)\t (Disappearing)"},
        {0, 0x1234, false, "(Disappearing)"},
        {5, 0xFFFF, false, ""},
        {7, 0xFFFF, false, ""},
        {8, 0x0001, false, ""},
        {11, 0x0001, false, ""},
        {12, 0x0001, true, "(Code: 0x0001)\t "},
        {20, 0x0001, false, ""},
        {1, 0x0401, false, "VIN UNDERVOLTAGE | ADC CONVERSION ERROR"},
        {2, 0x0010, false, "UNKNOWN TEMPERATURE ERROR"},
        {4, 0x000C, false, "ENCODING | PLAUSIBILITY"},
        {9, 0x0001, false, "INTEGRITY ERROR"},
        {10, 0x0001, false, "NOT VALID COMMUNICATION"},
        {14, 0x0021, false, "GENERIC FAIL | GENERIC FAIL"},
        // Bits past the end of a list name nothing they do not have.
        {2, 0x0020, false, "Unknown"},
        {9, 0x8003, false, "INTEGRITY ERROR | Unknown | Unknown"},
        {1, 0xF800, false, "Unknown | Unknown | Unknown | Unknown | Unknown"},
        {13, 0x0007, false, "S1 | S2 | S3"},
        {13, 0x1183, false, "S1 | S2 (WRONG MODEL-TYPE, RADIO BANDWIDTH n.a, SEQUENCE)"},
        {13, 0x0040, false, " (UNKNOWN MODEL-TYPE)"},
        {13, 0x00C0, false, ""},
        {13, 0xA520, false, "S6 (2D/3D FOV n.a., SEQUENCE STREAM END)"},
        {13, 0xBF00, false, " (ANTI-MASKING REF.)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(controllerDetail(c.statusClass, c.detail, c.withCode), c.text)
            << int(c.statusClass) << " " << c.detail << " " << c.withCode;
    }
}

// The same bit changes its meaning with the revision. 0x0100 is a cross check at 25, but past the
// end of the shorter list at 29 and above, so it reads "Unknown" there. Both sides of the steps at
// 25 and 29 are covered.
TEST_F(StatusHelperTest, OssdListFollowsTheRevision)
{
    struct Case {
        std::uint32_t revision;
        std::uint16_t detail;
        const char *text;
    };
    const Case cases[] = {
        {0, 0x0001, "BAD MOSFET 1 STATUS"},
        {24, 0x0018, "BAD MOSFET 4 STATUS | Unknown"},
        {25, 0x0001, "OSSD 1 SHORT CIRCUIT"},
        {25, 0x0100, "OSSD 1-2 CROSS CHECK"},
        {28, 0x2080, "OSSD 4 NO LOAD | OSSD 3-4 CROSS CHECK"},
        {28, 0x4000, "Unknown"},
        {29, 0x0081, "OSSD 1 SHORT CIRCUIT | OSSD 4 NO LOAD"},
        {34, 0x0100, "Unknown"},
    };
    for (const Case &c : cases) {
        setRevision(c.revision);
        EXPECT_EQ(controllerDetail(3, c.detail, false), c.text) << c.revision << " " << c.detail;
    }
}

TEST_F(StatusHelperTest, SensorDetailTexts)
{
    struct Case {
        SensorFamily family;
        std::uint8_t statusClass;
        std::uint16_t detail;
        bool withCode;
        const char *text;
    };
    // Two Jup classes are not bit lists. Class 8 takes the detail as a number, so 3 is one text
    // and not those of 1 and 2 together. In class 10 bits 2, 1 and 0 say whether tilt, roll and
    // pan are shown, and the nibbles from bit 4 upward hold their angles in steps of 2 degrees:
    // 0x3127 has all three bits set and nibbles 2, 1 and 3, hence 4, 2 and 6. 0xFFF8 has angles
    // but no presence bit, so nothing is shown.
    const Case cases[] = {
        {SensorFamilyUlvarV1, 1, 0x0081, false, "VIN UNDERVOLTAGE | V+ OVERVOLTAGE"},
        {SensorFamilyUlvarV2, 1, 0x0101, false, "VIN UNDERVOLTAGE | Unknown"},
        {SensorFamilyUlvarV1, 2, 0x0021, false, "BOARD TEMPERATURE TOO LOW | Unknown"},
        {SensorFamilyUlvarV1, 5, 0x0108, true, "(Code: 0x0108)\t CRC CHECK | Unknown"},
        {SensorFamilyUlvarV1, 15, 0x2001, false, "MASKING | Unknown"},
        {SensorFamilyUlvarV1, 0, 0x0001, false, "(Disappearing)"},
        {SensorFamilyUlvarV1, 0, 0, true, "(Disappearing)"},
        {SensorFamilyUlvarV1, 4, 0x0001, false, ""},
        {SensorFamilyUlvarV1, 3, 0x0001, false, ""},
        {SensorFamilyJup, 6, 0x0201, false, "VIN UNDERVOLTAGE | Unknown"},
        {SensorFamilyJup, 9, 0x0030, false, "IMU TEMPERATURE TOO LOW | IMU TEMPERATURE TOO HIGH"},
        {SensorFamilyJup, 9, 0x00C0, false, "Unknown | Unknown"},
        {SensorFamilyJup, 5, 0x0001, false, "TIMEOUT"},
        {SensorFamilyJup, 8, 1, false, "Masking"},
        {SensorFamilyJup, 8, 2, false, "Masking reference missing"},
        {SensorFamilyJup, 8, 3, false, "Signal pattern error"},
        {SensorFamilyJup, 10, 0x3127, false, "TILT=4deg | ROLL=2deg | PAN=6deg"},
        {SensorFamilyJup, 10, 0x0004, false, "TILT=0deg"},
        {SensorFamilyJup, 10, 0xF001, true, "(Code: 0xf001)\t PAN=30deg"},
        {SensorFamilyJup, 10, 0xFFF8, false, ""},
        {SensorFamilyJup, 1, 0x0001, false, ""},
        {SensorFamilyJup, 15, 0x0001, false, ""},
        {static_cast<SensorFamily>(4), 1, 0x0001, true, ""},
        {static_cast<SensorFamily>(4), 1, 0, true, "(Disappearing)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sensorDetail(c.family, c.statusClass, c.detail, c.withCode), c.text)
            << c.family << " " << int(c.statusClass) << " " << c.detail;
    }
}

TEST_F(StatusHelperTest, RawCodeDetailTexts)
{
    // Raw code 0x03 reaches the controller's class 3 list, so the revision must be fixed; below 25
    // its bit 0 is the MOSFET text.
    setRevision(20);
    struct Case {
        SensorFamily family;
        std::uint32_t raw;
        std::uint16_t detail;
        bool withCode;
        const char *text;
    };
    // The last row is 0x185. Cut down to a byte it would be 0x85, Jup class 5, whose bit 0 reads
    // TIMEOUT; the empty text shows that the high bits are not dropped.
    const Case cases[] = {
        {SensorFamilyJup, 0x06, 0x0009, false, "TIMEOUT | CRC CHECK"},
        {SensorFamilyJup, 0x03, 0x0001, false, "BAD MOSFET 1 STATUS"},
        {SensorFamilyJup, 0x8A, 0x3127, false, "TILT=4deg | ROLL=2deg | PAN=6deg"},
        {SensorFamilyUlvarV1, 0x8F, 0x0003, true, "(Code: 0x0003)\t MASKING | HEAD FAULT"},
        {SensorFamilyUlvarV2, 0x81, 0x4000, false, "Unknown"},
        {SensorFamilyUlvarV2, 0x80, 0x0001, false, "(Disappearing)"},
        {static_cast<SensorFamily>(9), 0x81, 0x0001, true, ""},
        {static_cast<SensorFamily>(9), 0x81, 0, true, "(Disappearing)"},
        {static_cast<SensorFamily>(9), 0x0D, 0x0001, false, "S1"},
        {SensorFamilyJup, 0x80 + 0x100 + 5, 0x0001, false, ""},
    };
    for (const Case &c : cases) {
        std::string text = "stale";
        EXPECT_TRUE(StatusHelper::formatStatusDetail(c.family, c.raw, c.detail, c.withCode, text));
        EXPECT_EQ(text, c.text) << c.family << " " << c.raw << " " << c.detail;
    }
}

TEST_F(StatusHelperTest, NumbersIgnoreTheProcessLocale)
{
    const std::locale previous;
    // Copied into a string because a later setlocale call may overwrite the buffer the returned
    // pointer refers to.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    EXPECT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "no comma-decimal C locale is installed";
    // A locale built with an added facet has no name, so making it global leaves the C locale set
    // above in place, and both are active for the calls below.
    std::locale::global(std::locale(std::locale::classic(), new Corvane::Testing::CommaNumpunct));
    EXPECT_EQ(sensorDetail(SensorFamilyJup, 10, 0xF5F7, true), "(Code: 0xf5f7)\t TILT=30deg | ROLL=10deg | PAN=30deg");
    std::string text;
    EXPECT_TRUE(StatusHelper::formatStatusCodeDetail(std::uint8_t{1}, 0x1234, text));
    EXPECT_EQ(text, "(Code: 0x1234)\t");
    std::locale::global(previous);
    // Comes after the C++ locale is put back, because installing a named global locale also sets
    // the C locale and would undo this line if it ran later.
    std::setlocale(LC_ALL, previousC.c_str());
}

TEST_F(StatusHelperTest, SensorConfigurationErrors)
{
    // Only sensor bits are set, and they are no errors.
    EXPECT_EQ(StatusHelper::getSensorConfigurationErrors(0x003F), std::vector<std::string>{});
    // Bits 6 and 7 form one number, here 2, followed by the nibbles 1 and 1; the texts come in
    // that order, from the low field to the high one.
    EXPECT_EQ(StatusHelper::getSensorConfigurationErrors(0x1183),
              (std::vector<std::string>{"WRONG MODEL-TYPE", "RADIO BANDWIDTH n.a", "SEQUENCE"}));
    EXPECT_EQ(StatusHelper::getSensorConfigurationErrors(0xA000), std::vector<std::string>{"SEQUENCE STREAM END"});
    // Only the 1 in bits 6 and 7 has a text; the value 0xF in either upper nibble adds nothing.
    EXPECT_EQ(StatusHelper::getSensorConfigurationErrors(0xFF40), std::vector<std::string>{"UNKNOWN MODEL-TYPE"});
    EXPECT_EQ(StatusHelper::getSensorConfigurationErrors(0x9600),
              (std::vector<std::string>{"SYSTEM RECONDITION ERRROR"}));
}

} // namespace
