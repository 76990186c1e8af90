/*
 * Checks the text that the revision, serial-number and user-list printers write to the log. Each
 * check runs one printer inside a fresh log capture and compares the captured messages with the
 * expected lines, so order and line count matter as much as wording. The numbers are packed words
 * whose bytes and bit fields become the printed parts. How a sensor revision is split also depends
 * on the global capability flags, which the sensor test sets before printing.
 */
#include "RevisionReports.h"

#include "CapabilityFlags.h"
#include "ComSessionState.h"
#include "LogCapture.h"

#include <Poco/Logger.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using Corvane::Testing::LogCapture;

// The level is set before the report runs because a stricter root level would drop information
// messages and leave the list short. Each call builds its own capture, so lines from an earlier
// report cannot leak into the next comparison.
std::vector<std::string> captured(const std::function<void()> &report)
{
    LogCapture log;
    Poco::Logger::root().setLevel(Poco::Message::PRIO_INFORMATION);
    report();
    return log.texts();
}

TEST(RevisionReports, ControllerRevisionsOneLineAnIndex)
{
    comSessionState = {};
    // Boot, firmware, hardware (CP2130, 2.3), model type 1, ST firmware 0 (n.a.), fieldbus stack, its firmware,
    // build, date, ST boot, two unused words, serial number, customer code.
    const std::uint32_t words[14] = {0x2010005, 0x2000010,  0x1020003, 1, 0, 0x50524F46, 0x3050000,
                                     0x1000002, 0x18050015, 0x1000000, 7, 8, 0x4023039,  0x5C2000};
    // The two indexes are an inclusive range and the array starts at the first of them. Fourteen
    // words give fifteen lines because the hardware word prints twice: 0x1020003 gives revision
    // 2.3 from its lower three bytes and CP2130 from its top byte.
    const std::vector<std::string> lines = captured([&] { printControllerRevisions(0, 13, words); });
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "Controller boot firmware revision is 2.1.5");
    EXPECT_EQ(lines[1], "Controller firmware revision is 2.0.16");
    EXPECT_EQ(lines[2], "Controller hardware revision is 2.3");
    EXPECT_EQ(lines[3], "Controller USB capability is CP2130");
    EXPECT_EQ(lines[4].rfind("Model is ", 0), 0u);
    EXPECT_EQ(lines[4].substr(lines[4].size() - 4), " (1)");
    EXPECT_EQ(lines[5], "ST firmware revision is n.a.");
    EXPECT_EQ(lines[6], "Fieldbus stack variant is " + formatFieldbusStack(0x50524F46));
    EXPECT_EQ(lines[7], "Fieldbus stack firmware revision is 3.5.0");
    EXPECT_EQ(lines[8], "Fieldbus build firmware revision is 1.0.2");
    // The date uses the same split as a revision: 0x18, 0x05 and 0x0015 print as 24.5.21.
    EXPECT_EQ(lines[9], "Date of TI FW build is 24.5.21");
    EXPECT_EQ(lines[10], "ST boot firmware revision is 1.0.0");
    EXPECT_EQ(lines[11], "Var get NOT ok");
    EXPECT_EQ(lines[12], "Var get NOT ok");
    // The upper bits of 0x4023039, shifted down by 17, are 0x201, and the low 17 bits are 12345,
    // hence 0201-12345.
    EXPECT_EQ(lines[13], "Serial Number 0201-12345");
    EXPECT_EQ(lines[14], "Customer Code " + formatSerialNumber(0x5C2000));

    // Starting at index 2, tail[0] is the hardware word. Its top byte is 0 here, which selects the
    // other USB text.
    const std::uint32_t tail[4] = {0x20003, 41, 4294967295u, 3};
    EXPECT_EQ(captured([&] { printControllerRevisions(2, 5, tail); }),
              (std::vector<std::string>{
                  "Controller hardware revision is 2.3", "Controller USB capability is ST (or TIVA for B variant)",
                  "Model is " + formatControllerModel(41, 0) + " (41)", "ST firmware revision is 255.255.65535",
                  "Fieldbus stack variant is " + formatFieldbusStack(3)}));
    const std::uint32_t eth[3] = {12, 345678, 9};
    EXPECT_EQ(captured([&] { printControllerRevisions(14, 16, eth); }),
              (std::vector<std::string>{"ETH HW version 12", "ETH serial number 345678", "Var get NOT ok"}));
}

TEST(RevisionReports, SensorRevisionsByKind)
{
    struct Case {
        std::uint8_t node;
        std::uint8_t kind;
        std::uint32_t value;
        const char *line;
    };
    const Case cases[] = {
        {2, 1, 0x1020003, "Node ID 2 firmware revision is 2.3 (0x01020003)"},
        {2, 1, 0, "Node ID 2 firmware revision is n.a. (0x00000000)"},
        {2, 2, 0x20001, "Node ID 2 hardware revision is 2.1"},
        {3, 3, 7, "Node ID 3 protocol is 7"},
        {4, 4, 0x201000, "Node ID 4 HW identifier is 0x00201000"},
        {5, 5, 0x81, "Node ID 5 extended capability is 0x00000081"},
        {6, 6, 0x4023039, "Node ID 6 serial number 0201-12345"},
        {2, 7, 0xAB, "Unused index: 0x000000AB"},
        {2, 0, 1, "Unused index: 0x00000001"},
        {0, 1, 0x2000010, "Controller firmware revision is 2.0.16"},
    };
    // From revision 28 a family-2 sensor's major number is its low byte only.
    capabilityFlags = {};
    // With the flag set, the upper half 0x0102 of 0x1020003 is cut to 0x02, so the first row reads
    // 2.3.
    capabilityFlags.supportsParamRev28 = true;
    for (const Case &c : cases) {
        EXPECT_EQ(captured([&] { printSensorRevisions(2, c.node, c.kind, c.value); }),
                  std::vector<std::string>{c.line});
    }
    // Without the flag the whole upper half counts: 0x0102 is 258, hence 258.3.
    capabilityFlags = {};
    EXPECT_EQ(captured([] { printSensorRevisions(2, 1, 1, 0x1020003); }),
              std::vector<std::string>{"Node ID 1 firmware revision is 258.3 (0x01020003)"});
}

TEST(RevisionReports, SerialNumbersAndUsers)
{
    EXPECT_EQ(captured([] { printSerialNumbers(0, "ZC123"); }),
              std::vector<std::string>{"Serial number of controller is ZC123"});
    EXPECT_EQ(captured([] { printSerialNumbers(10, "WW000"); }), std::vector<std::string>{"Customer code is WW000"});
    EXPECT_EQ(captured([] { printSerialNumbers(3, "AB123"); }),
              std::vector<std::string>{"Serial number of node ID 3 is AB123"});

    std::vector<UserListEntry> users(2);
    std::memcpy(users[0].name, "admin", 5);
    users[0].state = 3;
    users[0].role = 3;
    std::memcpy(users[1].name, "a-name-of-16-chr", 16); // no terminator
    users[1].state = 0;
    users[1].role = 4;
    EXPECT_EQ(captured([&] { printUsers(users); }),
              (std::vector<std::string>{"----------------------", "User list", "----------------------",
                                        "- admin\toperative\t   admin", "- a-name-of-16-chr\tblank\t service",
                                        "----------------------"}));
    // Printing also empties the caller's list, so a caller that needs the entries later must copy
    // them first.
    EXPECT_TRUE(users.empty());
}

} // namespace
