#include "ComManagerFixture.h"

#include "ConfigurationLogEntry.h"
#include "EventLogBlocks.h"
#include "ScopedFileSizeLimit.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"
#include "ZanLog.h"

#include <Poco/Buffer.h>
#include <Poco/Message.h>
#include <Poco/StreamCopier.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <regex>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> g_progress;
void recordProgress(std::string phase, int done, int total)
{
    g_progress.push_back(phase + " " + std::to_string(done) + "/" + std::to_string(total));
}

// The configuration checksums of the report are another group's exchanges; this manager answers them from fixed
// values so that the log download is what runs against the controller.
class ChecksumAnsweringManager : public ComManager {
public:
    bool getConfigurationHash(std::string *hash) override
    {
        *hash = "AAECAwQFBgcICQoLDA0ODw==";
        return true;
    }
    // The real operation's contract: both outputs given, each checksum at its own index.
    bool getConfigurationCrc(u8 first, u8 last, u32 *values, u32 *crc) override
    {
        if (values == nullptr || crc == nullptr) {
            return false;
        }
        crcRanges.emplace_back(first, last);
        for (u32 i = first; i <= last; ++i) {
            values[i] = 0xC0DE0000u + i;
        }
        return true;
    }
    std::vector<std::pair<u8, u8>> crcRanges;
};

std::array<u8, 8> raw(const EventLogRecord &r)
{
    std::array<u8, 8> out{};
    ZANUtils_writeU32BE(r.relTime, out.data());
    out[4] = r.source;
    out[5] = r.code;
    ZANUtils_writeU16BE(r.param, out.data() + 6);
    return out;
}

// `count` records newest first; the newest two carry the controller's clock (high and low half), so the
// absolute times of the whole log are rebuilt from the log itself.
std::vector<std::array<u8, 8>> makeLog(std::size_t count, u32 seed, u32 clockSeconds)
{
    std::vector<std::array<u8, 8>> out;
    std::vector<EventLogRecord> records = makeEventRecords(count, 900000, seed);
    if (count >= 2) {
        records[0].code = 39;
        records[0].param = static_cast<u16>(clockSeconds & 0xFFFF);
        records[1].code = 38;
        records[1].param = static_cast<u16>(clockSeconds >> 16);
    }
    for (const EventLogRecord &r : records) {
        out.push_back(raw(r));
    }
    return out;
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t countOf(const std::vector<u8> &ids, u8 id)
{
    return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
}

class LogsTest : public ComManagerLinkTest {
protected:
    LogsTest()
    {
        std::string name = std::string("zan-logs-") + std::to_string(::getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder = fs::temp_directory_path() / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        g_progress.clear();
    }
    ~LogsTest() override
    {
        logs.disconnect();
        fs::remove_all(folder);
    }

    void start(u32 revision = 33)
    {
        setRevision(revision);
        controller.configure([](SimulatedController::State &s) {
            s.parameters[8] = 0;   // log mode
            s.parameters[16] = 2;  // sensors
            s.parameters[17] = 12; // fieldsets
            s.parameters[202] = 3; // sensors model
            s.eventLogTime = 900100;
        });
        const bool connected = link() == Link::Http ? logs.connect("http", http.address(), "admin", "Admin-1234")
                                                    : logs.connect("usb", "CP-0001", "admin", "Admin-1234");
        ASSERT_TRUE(connected);
        u8 seconds = 0;
        ZANUserRecord record{};
        ASSERT_EQ(logs.verifyPassword("admin", "Admin-1234", &seconds, &record), 0);
        forget();
    }

    fs::path folder;
    ChecksumAnsweringManager logs;
};

// ---- Event and diagnostic logs ---------------------------------------------------------------------------------

TEST_P(LogsTest, FullLogsBecomeAVerifiedReportThatASecondDownloadRepeats)
{
    start();
    controller.configure([](SimulatedController::State &s) {
        s.eventRecords = makeLog(3600, 3, 700000000);
        s.diagnosticRecords = makeLog(1000, 5, 700000000);
    });
    ASSERT_TRUE(logs.setComProgressCallback(recordProgress));
    const fs::path first = folder / "first.txt";
    ASSERT_EQ(logs.askEventLog(first.c_str()), 0);
    EXPECT_TRUE(logs.verifyLog(first.c_str()));
    EXPECT_TRUE(ComManager().verifyLog(first.c_str()));

    // 3500 events end the event log before its end record; all 1000 diagnostic records and the end are read.
    const std::size_t perBlock = (link() == Link::Http ? 1016u : 48u) / 8u;
    const std::vector<u8> ids = controller.requestIds();
    EXPECT_EQ(countOf(ids, ZAN_CMD_GET_NEXT_EVENT_LOG), (3500 + perBlock - 1) / perBlock);
    EXPECT_EQ(countOf(ids, ZAN_CMD_GET_NEXT_EVENT_DIAGNISTIC_LOG), 1000 / perBlock + 1);
    // Fieldset checksums in ranges the link carries.
    const std::vector<std::pair<u8, u8>> expectedRanges =
        link() == Link::Http ? std::vector<std::pair<u8, u8>>{{0, 11}}
                             : std::vector<std::pair<u8, u8>>{{0, 4}, {5, 9}, {10, 11}};
    EXPECT_EQ(logs.crcRanges, expectedRanges);
    EXPECT_EQ(g_progress.front(), "event-log-download-params 0/0");
    EXPECT_EQ(g_progress.back(), "completed 100/100");
    EXPECT_NE(std::find(g_progress.begin(), g_progress.end(), "event-log-download-antitampering 0/0"),
              g_progress.end());

    // Newer records carry absolute times from the controller's clock; those before a restart only relative ones.
    const std::string report = readFile(first);
    const std::size_t events = report.find("[Section 1 - Events log]");
    ASSERT_NE(events, std::string::npos);
    EXPECT_NE(report.find("\t20", events), std::string::npos);
    EXPECT_NE(report.find("\tRel. ", events), std::string::npos);

    // The same log gives the same report. The newest records are dated from the download time, which moves on
    // between the two downloads while the simulated controller's clock stands still: dates are left out.
    const fs::path second = folder / "second.txt";
    ASSERT_EQ(logs.askEventLog(second.c_str()), 0);
    const auto body = [](const std::string &text) {
        static const std::regex date(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})");
        return std::regex_replace(text.substr(text.find("\n\n")), date, "DATE");
    };
    EXPECT_EQ(body(readFile(second)), body(report));
}

// The manager's own checksum read: the report is written with the fieldset checksums the controller gives.
TEST_P(LogsTest, FieldsetChecksumsAreReadFromTheController)
{
    start();
    logs.disconnect();
    const bool connected = link() == Link::Http ? manager.connect("http", http.address(), "admin", "Admin-1234")
                                                : manager.connect("usb", "CP-0001", "admin", "Admin-1234");
    ASSERT_TRUE(connected);
    forget();
    const fs::path report = folder / "report.txt";
    ASSERT_EQ(manager.askEventLog(report.c_str()), 0);
    EXPECT_GT(countOf(controller.requestIds(), ZAN_CMD_GET_CONFIGURATION_CRC), 0u);
    EXPECT_TRUE(manager.verifyLog(report.c_str()));
}

// Only a missing name is -2; a name the report cannot be written to is -3, known before any download.
TEST_P(LogsTest, ReportWithoutAPlaceSendsNothing)
{
    start();
    EXPECT_EQ(logs.askEventLog(nullptr), -2);
    EXPECT_EQ(logs.askEventLog(""), -3);
    EXPECT_EQ(logs.askEventLog((folder / "missing" / "report.txt").c_str()), -3);
    EXPECT_EQ(logs.askEventLog((folder.string() + "/").c_str()), -3);
    EXPECT_TRUE(log.contains("File not saved"));
    EXPECT_TRUE(controller.requestIds().empty());
    EXPECT_TRUE(fs::is_empty(folder));
}

// Streams that never bring the end record break the bounds of a log (an empty block, more empty records in a
// row than the log keeps): no log was read, so no report is written, and the file the user has stays.
TEST_P(LogsTest, LogsWithoutEndFailAndLeaveTheFileAsItWas)
{
    for (SimLogTail tail : {SimLogTail::EmptyBlocks, SimLogTail::ZeroRecords}) {
        for (const bool diagnostics : {false, true}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(tail) << (diagnostics ? " diagnostics" : " events"));
            start();
            controller.configure([tail, diagnostics](SimulatedController::State &s) {
                s.eventRecords = makeLog(20, 1, 700000000);
                s.diagnosticRecords = makeLog(10, 2, 700000000);
                s.eventTail = diagnostics ? SimLogTail::EndRecord : tail;
                s.diagnosticTail = diagnostics ? tail : SimLogTail::EndRecord;
            });
            log.clear();
            const fs::path report = folder / "report.txt";
            {
                std::ofstream(report) << "the user's earlier report\n";
            }
            EXPECT_EQ(logs.askEventLog(report.c_str()), -1);
            EXPECT_EQ(readFile(report), "the user's earlier report\n");
            EXPECT_TRUE(log.contains("Log not read: report not written"));
            EXPECT_EQ(countOf(controller.requestIds(), ZAN_CMD_GET_DIAGNOSTIC_LOG_START), diagnostics ? 1u : 0u);
            if (tail == SimLogTail::ZeroRecords) {
                const auto texts = log.texts();
                EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string &line) {
                    return line.rfind("Log holds more empty records in a row than it keeps records: ", 0) == 0;
                }));
            }
            logs.disconnect();
        }
    }
}

// A block that comes only after 39 unanswered requests is still taken, however long they last (here 39
// requests of three tries that each wait 1.5 s for nothing): the report is the same as from a controller that
// answers at once.
TEST_P(LogsTest, ABlockIsAskedAgainUpToFortyTimes)
{
    start();
    controller.configure([](SimulatedController::State &s) {
        s.eventRecords = makeLog(400, 1, 700000000);
        s.diagnosticRecords = makeLog(60, 2, 700000000);
    });
    const fs::path reference = folder / "reference.txt";
    ASSERT_EQ(logs.askEventLog(reference.c_str()), 0);

    // The first and the third block of the event log, and the first of the diagnostic log.
    const auto unanswered = [this](u8 command, int requests) {
        for (int i = 0; i < requests * 3; ++i) {
            controller.deviate(command, SimDeviation::silence().after(1500ms));
        }
    };
    unanswered(ZAN_CMD_GET_NEXT_EVENT_LOG, 39);
    controller.deviate(ZAN_CMD_GET_NEXT_EVENT_LOG, SimDeviation::late(0ms));
    controller.deviate(ZAN_CMD_GET_NEXT_EVENT_LOG, SimDeviation::late(0ms));
    unanswered(ZAN_CMD_GET_NEXT_EVENT_LOG, 39);
    unanswered(ZAN_CMD_GET_NEXT_EVENT_DIAGNISTIC_LOG, 39);
    forget();
    const fs::path report = folder / "report.txt";
    {
        LogCapture errors(Poco::Message::PRIO_ERROR); // only errors: over the bridge a silent try polls 500 times
        ASSERT_EQ(logs.askEventLog(report.c_str()), 0);
    }
    EXPECT_TRUE(logs.verifyLog(report.c_str()));
    const auto body = [](const std::string &text) {
        static const std::regex date(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})");
        return std::regex_replace(text.substr(text.find("\n\n")), date, "DATE");
    };
    EXPECT_EQ(body(readFile(report)), body(readFile(reference)));
    const std::size_t perBlock = (link() == Link::Http ? 1016u : 48u) / 8u;
    EXPECT_EQ(countOf(controller.requestIds(), ZAN_CMD_GET_NEXT_EVENT_LOG), 2 * 39 * 3 + 400 / perBlock + 1);
}

// A log that cannot be read at all (every request of its first block fails, 40 requests of three tries) is not
// signed as empty: the download fails as any download does (not as a report that could not be saved) and the
// user's file stays. A log
// whose later block is lost after 40 requests keeps what came, as the report shows.
TEST_P(LogsTest, ALogThatCannotBeReadIsNoReport)
{
    struct Case {
        const char *name;
        SimDeviation fault;
    };
    const Case cases[] = {
        {"silence", SimDeviation::silence()},
        {"refusal", SimDeviation::nack(4)},
        {"other sequence", SimDeviation::wrongSequence()},
    };
    for (const Case &c : cases) {
        for (const u8 command : {ZAN_CMD_GET_NEXT_EVENT_LOG, ZAN_CMD_GET_NEXT_EVENT_DIAGNISTIC_LOG}) {
            SCOPED_TRACE(::testing::Message() << c.name << " " << static_cast<int>(command));
            start();
            controller.configure([](SimulatedController::State &s) {
                s.eventRecords = makeLog(300, 1, 700000000);
                s.diagnosticRecords = makeLog(20, 2, 700000000);
            });
            for (int i = 0; i < 40 * 3; ++i) {
                controller.deviate(command, c.fault);
            }
            const fs::path report = folder / "report.txt";
            {
                std::ofstream(report) << "the user's earlier report\n";
            }
            LogCapture errors(Poco::Message::PRIO_ERROR); // only errors: over the bridge a silent try polls much
            EXPECT_EQ(logs.askEventLog(report.c_str()), -1);
            EXPECT_EQ(readFile(report), "the user's earlier report\n");
            EXPECT_EQ(countOf(controller.requestIds(), command), 40u * 3u);
            EXPECT_TRUE(errors.contains("Log block 0 not received after 40 requests"));
            logs.disconnect();
        }
    }

    start();
    controller.configure([](SimulatedController::State &s) { s.eventRecords = makeLog(300, 1, 700000000); });
    controller.deviate(ZAN_CMD_GET_NEXT_EVENT_LOG, SimDeviation::late(0ms));
    for (int i = 0; i < 40 * 3; ++i) {
        controller.deviate(ZAN_CMD_GET_NEXT_EVENT_LOG, SimDeviation::nack(4));
    }
    const fs::path report = folder / "partial.txt";
    ASSERT_EQ(logs.askEventLog(report.c_str()), 0);
    EXPECT_TRUE(logs.verifyLog(report.c_str()));
    EXPECT_TRUE(log.contains("Log block 1 not received after 40 requests"));
    EXPECT_EQ(countOf(controller.requestIds(), ZAN_CMD_GET_NEXT_EVENT_LOG), 1u + 40u * 3u);
}

TEST_P(LogsTest, RequiredReadFailureWritesNoReport)
{
    start();
    controller.deviate(ZAN_CMD_GET_EVENT_LOG_START, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_GET_EVENT_LOG_START, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_GET_EVENT_LOG_START, SimDeviation::nack(4));
    const fs::path report = folder / "report.txt";
    EXPECT_EQ(logs.askEventLog(report.c_str()), -1);
    EXPECT_TRUE(log.contains("LogStart FAILED"));
    EXPECT_FALSE(fs::exists(report));
}

TEST_P(LogsTest, UnwritableReportIsMinusThree)
{
    start();
    controller.configure([](SimulatedController::State &s) { s.eventRecords = makeLog(300, 1, 1); });
    const fs::path report = folder / "report.txt";
    {
        ScopedFileSizeLimit limit(256);
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(logs.askEventLog(report.c_str()), -3);
    }
    EXPECT_TRUE(log.contains("File not saved"));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_P(LogsTest, RawDumpWritesOneLinePerRecordUpToTheLimit)
{
    start();
    std::vector<std::array<u8, 8>> records;
    records.push_back({0, 0, 0, 1, 0x12, 31, 0x01, 0x02});
    records.push_back({0, 0, 0, 0, 0, 0, 0, 0});
    records.push_back({0x80, 0, 0, 0, 0x03, 44, 0xFF, 0xFE});
    controller.configure([&records](SimulatedController::State &s) { s.eventRecords = records; });
    const fs::path dump = folder / "raw.csv";
    ASSERT_EQ(logs.askEventLogRaw(dump.c_str()), 0);
    EXPECT_EQ(readFile(dump), "258,31,18,1,0\n65534,44,3,2147483648,0\n");

    controller.configure([](SimulatedController::State &s) { s.eventRecords = makeLog(3600, 2, 1); });
    ASSERT_EQ(logs.askEventLogRaw(dump.c_str()), 0);
    const std::string text = readFile(dump);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3500);
}

TEST_P(LogsTest, RawDumpFailuresAreReported)
{
    struct Case {
        const char *name;
        SimLogTail tail;
        bool goodPath;
    };
    for (const Case &c :
         {Case{"unwritable file", SimLogTail::EndRecord, false}, Case{"empty blocks", SimLogTail::EmptyBlocks, true},
          Case{"zero records", SimLogTail::ZeroRecords, true}}) {
        SCOPED_TRACE(c.name);
        start();
        controller.configure([&c](SimulatedController::State &s) {
            s.eventRecords = makeLog(10, 1, 1);
            s.eventTail = c.tail;
        });
        log.clear();
        const fs::path dump = c.goodPath ? folder / "raw.csv" : folder / "missing" / "raw.csv";
        EXPECT_EQ(logs.askEventLogRaw(dump.c_str()), -1);
        EXPECT_TRUE(log.contains("File not saved"));
        EXPECT_FALSE(fs::exists(dump));
        logs.disconnect();
    }
}

TEST_P(LogsTest, FormatClearsTheChosenLog)
{
    start();
    controller.configure([](SimulatedController::State &s) {
        s.eventRecords = makeLog(5, 1, 1);
        s.diagnosticRecords = makeLog(5, 1, 1);
    });
    EXPECT_TRUE(logs.formatLog(2));
    EXPECT_EQ(controller.state().diagnosticRecords.size(), 0u);
    EXPECT_EQ(controller.state().eventRecords.size(), 5u);
    EXPECT_TRUE(logs.formatLog(0));
    EXPECT_EQ(controller.state().eventRecords.size(), 0u);
    EXPECT_FALSE(logs.formatLog(7)) << "a refusal is not an acknowledgement";
    const std::vector<u32> formatted = controller.state().formattedLogs;
    ASSERT_GE(formatted.size(), 3u);
    EXPECT_EQ(std::vector<u32>(formatted.begin(), formatted.begin() + 3), (std::vector<u32>{2, 0, 7}));
}

TEST_P(LogsTest, LogParametersAreClampedToThePacket)
{
    start();
    controller.configure([](SimulatedController::State &s) {
        for (u32 i = 0; i < 250; ++i) {
            s.logParameters[i] = 1000 + i;
        }
    });
    std::vector<u32> values(256, 0);
    ASSERT_TRUE(logs.getLogParameters(0, 255, values.data()));
    // As many as the request carries: two bytes of range, four per value.
    const u32 last = (controller.requests().back().capacity - 2u) / 4u - 1u;
    EXPECT_EQ(last, link() == Link::Http ? 124u : 4u);
    for (u32 i = 0; i <= last; ++i) {
        EXPECT_EQ(values[i], 1000 + i);
    }
    EXPECT_EQ(values[last + 1], 0u);
    EXPECT_FALSE(logs.getLogParameters(251, 255, values.data()));
    EXPECT_TRUE(log.contains("Data size too big"));

    if (link() == Link::Http) {
        // A reply that stops short of the range is no read: one value for a range of three.
        controller.deviate(ZAN_CMD_GET_LOG_PARAMETERS, SimDeviation::ack({0, 2, 0, 0, 0, 7}));
        EXPECT_FALSE(logs.getLogParameters(0, 2, values.data()));
        EXPECT_TRUE(log.contains("Var get NOT ok"));
    }
}

// ---- Configuration history -------------------------------------------------------------------------------------

std::array<u8, 64> historyRecord(u64 timestamp, u8 hashByte, const std::string &text)
{
    std::array<u8, 64> r{};
    ZANUtils_writeU64BE(timestamp, r.data());
    std::fill_n(r.begin() + 8, 16, hashByte);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 24), r.begin() + 24);
    return r;
}

TEST_P(LogsTest, HistoryKeepsValidEntriesInReadOrder)
{
    start();
    const std::string invalidUtf8 = std::string("PC-") + '\x80' + "-X";
    std::vector<std::array<u8, 64>> records = {
        historyRecord(1700000000, 1, "WORKSHOP-PC"),
        historyRecord(946684799, 1, "TOO-EARLY"),
        historyRecord(946684800, 2, "EARLIEST"),
        historyRecord(1700000001, 0, "NO-HASH"),
        historyRecord(1700000002, 3, "x-first-start-wizard"),
        historyRecord(1700000003, 3, std::string("BAD") + '\x81'),
        historyRecord(1700000004, 4, invalidUtf8),
        historyRecord(0, 0, "network-params-changed"),
        historyRecord(0, 0, "something-else"),
        historyRecord(1700000005, 5, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    };
    for (int i = 0; i < 20; ++i) {
        records.push_back(historyRecord(1700001000 + i, 6, "PC" + std::to_string(i)));
    }
    controller.configure([&records](SimulatedController::State &s) { s.historyRecords = records; });
    std::list<ConfigurationLogEntry> entries;
    entries.push_back({});
    const bool done = logs.askConfigurationLog(&entries);
    if (link() == Link::Cp2130) {
        // A 64-byte record does not fit the link's 48-byte replies: nothing is taken from part of one.
        EXPECT_FALSE(done);
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(countOf(controller.requestIds(), ZAN_CMD_GET_NEXT_EVENT_CONFIGURATION_LOG), 1u);
        return;
    }
    ASSERT_TRUE(done);
    std::vector<std::string> names;
    for (const ConfigurationLogEntry &e : entries) {
        names.push_back(e.pcName);
    }
    std::vector<std::string> expected = {"WORKSHOP-PC", "EARLIEST", invalidUtf8, "network-params-changed",
                                         "ABCDEFGHIJKLMNOPQRSTUVW"};
    for (int i = 0; i < 20; ++i) {
        expected.push_back("PC" + std::to_string(i));
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(entries.front().timestamp, 1700000000u);
    EXPECT_EQ(entries.front().hash[15], 1);
    EXPECT_TRUE(log.contains("Configuration entry contains invalid date"));
    EXPECT_TRUE(log.contains("Configuration entry contains invalid hash"));
    EXPECT_TRUE(log.contains("Configuration entry contains invalid PC-NAME"));
    EXPECT_TRUE(log.contains("Skipping first-start-wizard entry"));
}

TEST_P(LogsTest, EmptyHistoryAndRequestLimit)
{
    start();
    ASSERT_TRUE(logs.setComProgressCallback(recordProgress));
    std::list<ConfigurationLogEntry> entries;
    const bool done = logs.askConfigurationLog(&entries);
    EXPECT_TRUE(entries.empty());
    if (link() == Link::Cp2130) {
        EXPECT_FALSE(done);
        return;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(g_progress, (std::vector<std::string>{"configuration-log-download 0/0", "completed 100/100"}));

    // A controller that never answers a block: every one of the 512 requests asks for it again (three tries
    // each), then the call fails.
    for (int i = 0; i < 512 * 3; ++i) {
        controller.deviate(ZAN_CMD_GET_NEXT_EVENT_CONFIGURATION_LOG, SimDeviation::nack(4));
    }
    forget();
    EXPECT_FALSE(logs.askConfigurationLog(&entries));
    EXPECT_EQ(countOf(controller.requestIds(), ZAN_CMD_GET_NEXT_EVENT_CONFIGURATION_LOG), 512u * 3u);
    EXPECT_TRUE(log.contains("Configuration log without end after 512 requests"));
}

// Over the HTTP link only: a 64-byte record does not fit the bridge's packets.
class LogsTestOverHttp : public LogsTest {};
INSTANTIATE_TEST_SUITE_P(Links, LogsTestOverHttp, ::testing::Values(Link::Http), linkName);

// Requests that fail are asked again within the 512: a history whose first block comes after 13 failed
// requests (40 lost tries) is read whole.
TEST_P(LogsTestOverHttp, HistoryBlockIsAskedAgainWithinTheRequestLimit)
{
    start();
    controller.configure([](SimulatedController::State &s) {
        for (u8 i = 1; i <= 3; ++i) {
            std::array<u8, 64> record{};
            ZANUtils_writeU64BE(1700000000ull + i, record.data());
            record[8] = i;
            record[24] = static_cast<u8>('A' + i);
            s.historyRecords.push_back(record);
        }
    });
    for (int i = 0; i < 40; ++i) {
        controller.deviate(ZAN_CMD_GET_NEXT_EVENT_CONFIGURATION_LOG, SimDeviation::silence());
    }
    std::list<ConfigurationLogEntry> entries;
    EXPECT_TRUE(logs.askConfigurationLog(&entries));
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(countOf(controller.requestIds(), ZAN_CMD_GET_NEXT_EVENT_CONFIGURATION_LOG), 41u);
}

// ---- Sensor debug information ----------------------------------------------------------------------------------

std::vector<u8> debugBytes(std::size_t items, u8 seed)
{
    // Bytes that do not compress, so an archive of them is as large as they are.
    std::vector<u8> bytes(items * 6);
    u32 state = 0x9E3779B9u + seed;
    for (u8 &b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<u8>(state >> 24);
    }
    return bytes;
}

std::map<std::string, std::string> zipEntries(const fs::path &path)
{
    std::map<std::string, std::string> out;
    std::ifstream in(path, std::ios::binary);
    Poco::Zip::ZipArchive archive(in);
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it) {
        std::ifstream again(path, std::ios::binary);
        Poco::Zip::ZipInputStream zip(again, it->second);
        std::string content;
        Poco::StreamCopier::copyToString(zip, content);
        out[it->first] = content;
    }
    return out;
}

TEST_P(LogsTest, DebugArchiveHoldsEachAnsweringSensorExactly)
{
    start();
    const std::vector<u8> one = debugBytes(400, 1);
    const std::vector<u8> three = debugBytes(7, 3);
    controller.configure([&](SimulatedController::State &s) {
        s.sensorDebugInfo[1] = one;
        s.sensorDebugInfo[3] = three;
    });
    const fs::path zip = folder / "debug.zip";
    ASSERT_TRUE(logs.getSensorDebugInfo(1, 3, zip.c_str()));
    const auto entries = zipEntries(zip);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("Sensor1.bin"), std::string(one.begin(), one.end()));
    EXPECT_EQ(entries.at("Sensor3.bin"), std::string(three.begin(), three.end()));

    // More than one chunk per sensor, each preceded on HTTP by a keep-alive of the session.
    const std::vector<u8> ids = controller.requestIds();
    const std::size_t perChunk = link() == Link::Http ? 168u : 7u;
    const std::size_t chunks = (400 + perChunk - 1) / perChunk + (7 + perChunk - 1) / perChunk;
    EXPECT_EQ(countOf(ids, ZAN_CMD_JUP_INTERNAL_INFO_GET), chunks);
    EXPECT_EQ(countOf(ids, ZAN_CMD_JUP_INTERNAL_INFO_START), 3u);
}

TEST_P(LogsTest, DebugArchiveEdgeCases)
{
    start();
    controller.configure([](SimulatedController::State &s) { s.sensorDebugInfo[1] = debugBytes(3, 1); });
    // No sensor in the range: false, and no archive.
    const fs::path empty = folder / "empty.zip";
    EXPECT_FALSE(logs.getSensorDebugInfo(3, 1, empty.c_str()));
    EXPECT_FALSE(fs::exists(empty));

    // A folder that does not exist: nothing is asked.
    forget();
    log.clear();
    EXPECT_FALSE(logs.getSensorDebugInfo(1, 1, (folder / "missing" / "d.zip").c_str()));
    EXPECT_TRUE(log.contains("Cannot open output file: " + (folder / "missing" / "d.zip").string()));
    EXPECT_TRUE(controller.requestIds().empty());

    // A chunk that announces more items than it carries fails that sensor.
    controller.deviate(ZAN_CMD_JUP_INTERNAL_INFO_GET, SimDeviation::ack({1, 10, 1, 9, 9, 9}));
    Poco::Buffer<char> buffer(0);
    EXPECT_FALSE(logs.getSingleSensorDebugInfo(1, &buffer));
    EXPECT_EQ(buffer.size(), 0u);

    // The last sensor id ends the range.
    EXPECT_FALSE(logs.getSensorDebugInfo(255, 255, (folder / "last.zip").c_str()));
}

TEST_P(LogsTest, FailedArchiveWriteLeavesNoArchive)
{
    start();
    controller.configure([](SimulatedController::State &s) { s.sensorDebugInfo[1] = debugBytes(2000, 7); });
    const fs::path zip = folder / "debug.zip";
    {
        ScopedFileSizeLimit limit(512);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(logs.getSensorDebugInfo(1, 1, zip.c_str()));
    }
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_TRUE(fs::is_empty(folder)) << "no temporary file left behind";
}

TEST_P(LogsTest, RefusedDebugReadLeavesTheFileAsItWas)
{
    start();
    // Sensor 1 refuses (no information), sensor 2 is not there at all.
    const fs::path kept = folder / "kept.zip";
    {
        std::ofstream(kept, std::ios::binary) << "an earlier archive";
    }
    const fs::path fresh = folder / "fresh.zip";
    EXPECT_FALSE(logs.getSensorDebugInfo(1, 2, kept.c_str()));
    EXPECT_FALSE(logs.getSensorDebugInfo(1, 2, fresh.c_str()));
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier archive");
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary file";
    EXPECT_TRUE(log.contains("No sensor debug information, " + kept.string() + " not written"));

    // Once a sensor answers, the archive replaces the file.
    controller.configure([](SimulatedController::State &s) { s.sensorDebugInfo[2] = debugBytes(5, 2); });
    ASSERT_TRUE(logs.getSensorDebugInfo(1, 2, kept.c_str()));
    const auto entries = zipEntries(kept);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, "Sensor2.bin");
}

INSTANTIATE_TEST_SUITE_P(Links, LogsTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
