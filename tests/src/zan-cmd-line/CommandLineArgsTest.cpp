/*
 * Checks how command lines and device strings are turned into records, without running an
 * operation. A word list goes through parseCommandLine into a CommandLineArgs record, whose
 * operation code, mode, numbers and texts are compared with expected values. Process-wide switches
 * such as CSV and piped mode are only noted in the record's settings and change when
 * applyRequestedSettings is called, so tests that depend on them must parse, apply and then parse
 * or read again. The device string tests follow an address one step further, through the host and
 * port split into an HTTP or HTTPS transport.
 */
#include "CommandLineArgs.h"
#include "CtrlHttpInterface.h"
#include "CtrlHttpsInterface.h"
#include "CtrlInterfaceFactory.h"
#include "DeviceString.h"

#include "LineWriter.h"
#include "ReplyPrinter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Corvane::CommandLineArgs;

// Puts a program name in front of the words, since the parser takes its options from the second
// word on. The words are copied into strings, so a pointer into a temporary, as from
// std::string(1024, 'u').c_str(), need only last until the enclosing expression ends.
std::vector<std::string> argv(std::initializer_list<const char *> words)
{
    std::vector<std::string> result{"zan-cmd-line"};
    result.insert(result.end(), words.begin(), words.end());
    return result;
}

// Piped and CSV mode are process-wide, so they are cleared on both sides of each test: before it,
// against what an earlier test left, and after it, for tests that do not use this fixture.
class CommandLineArgsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Corvane::cmdPipeMode = false;
        Corvane::setCsvMode(false);
    }
    void TearDown() override
    {
        Corvane::cmdPipeMode = false;
        Corvane::setCsvMode(false);
    }
    // One record serves several parses within a test, which also shows that a new line replaces
    // the results of the line before.
    CommandLineArgs args;
};

TEST_F(CommandLineArgsTest, AcceptsAndRefusesWordOrders)
{
    struct Case {
        std::vector<std::string> words;
        bool accepted;
    };
    // Order decides as much as spelling. An operation ends the line except for certain trailing
    // words: -json-mode may follow -ulist once but not twice, while it may be repeated in front.
    // Option names are case-sensitive, and a user name of 1023 characters is the longest accepted,
    // with 1024 refused.
    const std::vector<Case> cases = {
        {{"zan-cmd-line"}, false},
        {argv({"-ulist", "-json-mode"}), true},
        {argv({"-ulist", "-json-pipe", "5000"}), false},
        {argv({"-json-mode", "-json-mode"}), true},
        {argv({"-ulist", "-json-mode", "-json-mode"}), false},
        {argv({"-device"}), false},
        {argv({"-device", "usb", "-ulist"}), true},
        {argv({"-json-check", "-ulist"}), false},
        {argv({"-ulist", "-json-check"}), true},
        {argv({"-json-check", "-json-pipe", "0"}), false},
        {argv({"-json-check", "-cmd-pipe", "0"}), false},
        {argv({"-json-check", "-json-mode"}), true},
        {argv({"-ulist", "-udel", "bob"}), false},
        {argv({"-umake", "bob", "pw"}), false},
        {argv({"-unknown"}), false},
        {argv({"-ULIST"}), false},
        {argv({""}), false},
        {argv({"-json-pipe", "0"}), true},
        {argv({"-cmd-pipe", "0", "-json-mode", "-ulist"}), true},
        {argv({"-convertToF", "-ulist"}), false},
        {argv({"-ulist", "-convertToF"}), true},
        {argv({"-udel", std::string(1024, 'u').c_str()}), false},
        {argv({"-udel", std::string(1023, 'u').c_str()}), true},
    };
    for (const Case &c : cases) {
        // A new record for each case keeps settings noted by one line, such as a requested command
        // pipe, out of the next.
        CommandLineArgs fresh;
        EXPECT_EQ(Corvane::parseCommandLine(c.words, fresh), c.accepted) << testing::PrintToString(c.words);
    }
}

TEST_F(CommandLineArgsTest, OptionsFillTheRecord)
{
    // The later -json-check replaces the operation that -ulist had set: 112 becomes 111, and the
    // mode becomes 3.
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-ulist", "-json-check"}), args));
    EXPECT_EQ(args.operation, 111);
    EXPECT_EQ(args.mode, 3);

    // The second value is stored in thousandths, so 1.5 becomes 1500. Text that is no number and a
    // value too large to hold, such as 1e30, both give 0 and the line is still accepted.
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-adjust-gain-compensation", "2", "1.5"}), args));
    EXPECT_EQ(args.operation, 128);
    EXPECT_EQ(args.number1, 2u);
    EXPECT_EQ(args.number2, 1500u);
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-adjust-gain-compensation", "2", "abc"}), args));
    EXPECT_EQ(args.number2, 0u);
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-adjust-gain-compensation", "2", "-0.5"}), args));
    // A negative value is kept as its two's complement bits: -0.5 becomes -500, which reads as
    // 4294966796 in the unsigned field.
    EXPECT_EQ(args.number2, static_cast<std::uint32_t>(-500));
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-adjust-gain-compensation", "2", "1e30"}), args));
    EXPECT_EQ(args.number2, 0u);

    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-upgradeSensorV32bin"}), args));
    EXPECT_EQ(args.operation, 120);
    EXPECT_EQ(args.flag, 0);
    EXPECT_STREQ(args.text1, "JUP-01-HW-REV-2.1-3.2.4.bin");
    // The version is packed as major in the top byte, minor from bit 16 and patch at the bottom:
    // 3.2.4 gives 50331648 + 131072 + 4 = 50462724. The V50 option stores a plain 5 instead.
    EXPECT_EQ(args.number1, (3u << 24) + (2u << 16) + 4u);
    // No -device word was given, so the upgrade option itself supplies the device string.
    EXPECT_FALSE(args.deviceString.empty());

    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-upgradeSensorV32"}), args));
    EXPECT_EQ(args.flag, 1);
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-upgradeSensorV50"}), args));
    EXPECT_STREQ(args.text1, "fws.cfw");
    EXPECT_EQ(args.number1, 5u);
    EXPECT_EQ(args.flag, 1);

    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-device", "mock", "-umake", "bob", "Secret1!", "2"}), args));
    EXPECT_EQ(args.deviceString, "mock");
    EXPECT_EQ(args.operation, 114);
    EXPECT_STREQ(args.text1, "bob");
    EXPECT_STREQ(args.text2, "Secret1!");
    EXPECT_EQ(args.number1, 2u);

    // The number is read leniently: -1 wraps to the largest unsigned value, too many digits stop
    // at 2147483647, and reading ends at the first character that is no digit, so 12abc gives 12.
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-json-pipe", "-1"}), args));
    EXPECT_EQ(args.mode, 2);
    EXPECT_EQ(args.number1, 4294967295u);
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-json-pipe", "99999999999"}), args));
    EXPECT_EQ(args.number1, 2147483647u);
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-json-pipe", "12abc"}), args));
    EXPECT_EQ(args.number1, 12u);
    EXPECT_EQ(args.settings.commandPipe, false);

    // The parser notes the process-wide switches; they take effect when the caller applies them.
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-csv-mode", "-toW", "file.par"}), args));
    EXPECT_TRUE(args.settings.csvMode);
    EXPECT_FALSE(Corvane::csvMode());
    // Applying carries the request over to the process and empties it, so the same request is not
    // carried out twice.
    Corvane::applyRequestedSettings(args.settings);
    EXPECT_TRUE(Corvane::csvMode());
    EXPECT_TRUE(args.settings.empty());
    EXPECT_EQ(args.operation, 121);
    // The flag-like 1 tells -toW from -toWL, which shares operation 121 but leaves 0 here.
    EXPECT_EQ(args.number1, 1u);

    // A refused line keeps what its options asked before the refusal, as the options do at start-up.
    EXPECT_FALSE(Corvane::parseCommandLine(argv({"-cmd-pipe", "0", "-nonsense"}), args));
    EXPECT_EQ(args.settings.commandPipe, true);
}

// Every option with the operation code and fields it produces.
TEST_F(CommandLineArgsTest, EveryOptionSetsItsOperationAndFields)
{
    constexpr std::uint32_t v324 = (3u << 24) + (2u << 16) + 4u;
    struct Case {
        std::vector<std::string> words;
        Corvane::OperationCode operation;
        std::int32_t mode;
        std::uint32_t number1;
        std::uint32_t number2;
        std::uint8_t flag;
        const char *text1;
        const char *text2;
    };
    const std::vector<Case> cases = {
        {argv({"-set-safe-add", "7"}), 1, 0, 7, 0, 0, "", ""},
        {argv({"-json-mode", "-ulist"}), 112, 1, 0, 0, 0, "", ""},
        {argv({"-json-pipe", "250"}), 0, 2, 250, 0, 0, "", ""},
        {argv({"-json-check"}), 111, 3, 0, 0, 0, "", ""},
        {argv({"-convertToF"}), 122, 0, 0, 0, 0, "", ""},
        {argv({"-updateRCSWL"}), 123, 0, 0, 0, 0, "rcs.par", ""},
        {argv({"-fixbl"}), 134, 0, 0, 0, 0, "", ""},
        {argv({"-upgradeSensorV50"}), 120, 0, 5, 0, 1, "fws.cfw", ""},
        {argv({"-toWL", "a.par"}), 121, 0, 0, 0, 0, "a.par", ""},
        {argv({"-toW", "b.par"}), 121, 0, 1, 0, 0, "b.par", ""},
        {argv({"-upgradeSensorV32MLR"}), 120, 0, v324, 0, 1, "fmlr.cfw", ""},
        {argv({"-upgradeSensorV32"}), 120, 0, v324, 0, 1, "JUP-System-Bus_GA_S_R610A_v3.2.4.cfw", ""},
        {argv({"-upgradeSensorV32bin"}), 120, 0, v324, 0, 0, "JUP-01-HW-REV-2.1-3.2.4.bin", ""},
        {argv({"-k4x0boxtest"}), 126, 0, 0, 0, 0, "", ""},
        {argv({"-save-gain-compensation-baseline", "3"}), 127, 0, 3, 0, 0, "", ""},
        {argv({"-adjust-gain-compensation", "4", "0.25"}), 128, 0, 4, 250, 0, "", ""},
        {argv({"-sdc"}), 18, 0, 0, 0, 0, "", ""},
        {argv({"-umake-service"}), 116, 0, 0, 0, 0, "", ""},
        {argv({"-umake", "ann", "Pw-1", "3"}), 114, 0, 3, 0, 0, "ann", "Pw-1"},
        {argv({"-ureset", "ann", "Pw-2"}), 115, 0, 0, 0, 0, "ann", "Pw-2"},
        {argv({"-udel", "ann"}), 117, 0, 0, 0, 0, "ann", ""},
        {argv({"-ulist"}), 112, 0, 0, 0, 0, "", ""},
        {argv({"-uaccess", "ann", "2"}), 113, 0, 2, 0, 0, "ann", ""},
        {argv({"-convert-sens-sn"}), 118, 0, 0, 0, 0, "", ""},
    };
    for (const Case &c : cases) {
        CommandLineArgs record;
        // Stale values are planted in fields that most options do not set, so a case expecting 0
        // or an empty text passes only if the parser clears them.
        record.number2 = 9;
        record.flag = 9;
        std::snprintf(record.text2, sizeof record.text2, "%s", "stale");
        ASSERT_TRUE(Corvane::parseCommandLine(c.words, record)) << testing::PrintToString(c.words);
        EXPECT_EQ(record.operation, c.operation) << testing::PrintToString(c.words);
        EXPECT_EQ(record.mode, c.mode) << testing::PrintToString(c.words);
        EXPECT_EQ(record.number1, c.number1) << testing::PrintToString(c.words);
        EXPECT_EQ(record.number2, c.number2) << testing::PrintToString(c.words);
        EXPECT_EQ(record.flag, c.flag) << testing::PrintToString(c.words);
        EXPECT_STREQ(record.text1, c.text1) << testing::PrintToString(c.words);
        EXPECT_STREQ(record.text2, c.text2) << testing::PrintToString(c.words);
        Corvane::cmdPipeMode = false;
    }
}

// Values set by hand or by a first line meet a second parse. User, password and text4 outlive it,
// whereas number4, the mode and the device string start afresh.
TEST_F(CommandLineArgsTest, ResetKeepsUserPasswordAndValuesButClearsTheRest)
{
    args.user = "u";
    args.password = "p";
    args.text4[3] = 7;
    args.number4 = 9;
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-device", "mock", "-json-mode"}), args));
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-ulist"}), args));
    EXPECT_EQ(args.user, "u");
    EXPECT_EQ(args.password, "p");
    EXPECT_EQ(args.text4[3], 7u);
    EXPECT_EQ(args.number4, 0u);
    EXPECT_EQ(args.mode, 0);
    EXPECT_TRUE(args.deviceString.empty());
}

// Once piped mode is applied, a line read from the pipe cannot change the device: its -device
// words are accepted but the string from the start-up line stays. The operation and mode still
// come from the new line. The apply step must come between the two parses, because the parser acts
// on the process-wide switch.
TEST_F(CommandLineArgsTest, PipedLineDiscardsItsDeviceString)
{
    ASSERT_TRUE(Corvane::parseCommandLine(argv({"-device", "mock", "-cmd-pipe", "0"}), args));
    Corvane::applyRequestedSettings(args.settings);
    EXPECT_TRUE(Corvane::cmdPipeMode);
    ASSERT_TRUE(Corvane::parseCommandLine({"c", "-device", "https://other", "-ulist"}, args));
    EXPECT_EQ(args.deviceString, "mock");
    EXPECT_EQ(args.operation, 112);
    EXPECT_EQ(args.mode, 0);
}

TEST_F(CommandLineArgsTest, BannerLines)
{
    std::ostringstream out;
    // The writer holds a pointer to the local stream, so it must be detached before the stream
    // goes out of scope.
    Corvane::LineWriter::setOutput(&out);
    Corvane::printCliDisabledBanner();
    Corvane::LineWriter::setOutput(nullptr);
    EXPECT_EQ(out.str(), "ZAN COMMAND LINE INTERFACE - VERSION 2.32.3-xun built at May 30 2025 09:35:11\n"
                         "\t CLI mode disabled.\n");
}

TEST(DeviceStringTest, KindsSchemesAndAddresses)
{
    struct Case {
        std::string text;
        bool ok;
        std::int32_t kind;
        std::string scheme;
        std::string address;
    };
    // A scheme is matched without regard to case and stored in lower case, and what follows "://"
    // is kept as written, so Host.Example:8080 keeps its capitals. Without a scheme, empty text
    // means USB, the mock names mean the mock, and other text is taken as an HTTPS host and
    // lowered. An unknown or empty scheme is refused.
    const std::vector<Case> cases = {
        {"", true, 1, "usb", ""},
        {"USB", true, 1, "usb", ""},
        {"Mock_Zan", true, 2, "mock", ""},
        {"mock", true, 2, "mock", ""},
        {"mock://C:\\Temp\\My-Mock.json", true, 2, "mock", "C:\\Temp\\My-Mock.json"},
        {"mock_zan:///tmp/Dev.json", true, 2, "mock", "/tmp/Dev.json"},
        {"Controller-7.Local", true, 3, "https", "controller-7.local"},
        {"HTTP://Host.Example:8080", true, 3, "http", "Host.Example:8080"},
        {"https://", true, 3, "https", ""},
        {"usb://ABC123", true, 1, "usb", "ABC123"},
        {"ftp://host", false, 0, "", ""},
        {"://host", false, 0, "", ""},
        {"ab", true, 3, "https", "ab"},
    };
    for (const Case &c : cases) {
        Corvane::DeviceTarget target;
        // A value outside the expected kinds shows that a refused string also resets the target,
        // to kind 0.
        target.kind = 9;
        EXPECT_EQ(Corvane::parseDeviceString(c.text, target), c.ok) << c.text;
        EXPECT_EQ(target.kind, c.kind) << c.text;
        EXPECT_EQ(target.scheme, c.scheme) << c.text;
        EXPECT_EQ(target.address, c.address) << c.text;
    }
}

// A device string without a port names the host alone, and a transport given the host alone goes to port 80,
// over HTTPS too. Whatever listens on port 80 of the machine, the address is what counts, not the connection.
TEST(DeviceStringTest, AnAddressWithoutAPortGoesToPort80)
{
    for (const std::string text : {"http://127.0.0.1", "https://127.0.0.1", "127.0.0.1"}) {
        SCOPED_TRACE(text);
        Corvane::DeviceTarget target;
        ASSERT_TRUE(Corvane::parseDeviceString(text, target));
        std::string host;
        // Starting from 1 proves that the split itself writes the 0, which stands for no port
        // given.
        u16 port = 1;
        ASSERT_TRUE(CtrlInterfaceFactory::splitHostPort(target.address, host, port));
        EXPECT_EQ(port, 0);
        std::unique_ptr<CtrlHttpInterface> transport;
        if (target.scheme == "http") {
            transport = std::make_unique<CtrlHttpInterface>();
        } else {
            // The bare address lands here as well, because text without a scheme is given https.
            transport = std::make_unique<CtrlHttpsInterface>();
        }
        // The timeout is 0 seconds and 200000 microseconds, a fifth of a second, so the test does
        // not wait long where nothing answers.
        transport->setSessionTimeoutForTests(Poco::Timespan(0, 200000));
        transport->connect(host);
        EXPECT_EQ(transport->host(), "127.0.0.1");
        EXPECT_EQ(transport->port(), 80);
    }
}

} // namespace
