/*
 * Runs CtrlHttpInterface against a ControllerSimulator on the loopback address and checks both
 * ends of each exchange. The fixture connects in SetUp, so its tests start with one connection and
 * one /loopback request already recorded. A typical test scripts the next answer, writes a packet,
 * reads the result, then compares the return code, the recorded requests and the captured error
 * lines. Tests about connecting itself build their own simulator and link instead.
 */
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "CtrlHttpsInterface.h"
#include "FakeClock.h"
#include "LogCapture.h"

#include <Poco/Message.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Corvane::Testing::ControllerSimulator;
using Corvane::Testing::LogCapture;
using Corvane::Testing::SimStep;
using namespace std::chrono_literals;

// Reaches the session so that tests can look at its socket.
class InspectableHttp : public CtrlHttpInterface {
public:
    // Gives false when there is no session, so a true result also proves that one exists.
    bool noDelay() { return _session && _session->socket().getNoDelay(); }
};

// Keeps the log order and drops other priorities. Comparing the whole vector therefore also fails
// on an extra or repeated error line.
std::vector<std::string> errors(const LogCapture &log)
{
    std::vector<std::string> result;
    for (const auto &[priority, text] : log.entries()) {
        if (priority == Poco::Message::PRIO_ERROR) {
            result.push_back(text);
        }
    }
    return result;
}

// GET_PARAM_REV, variable length, sequence 1; the simulator acknowledges it with the same 15 bytes' length.
const std::vector<u8> kPacket = {0x1B, 0x02, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0xA7, 0xE6, 0x19, 0xBA};

// Members are destroyed in reverse order: the link goes before the simulator it talks to, and the
// log outlives both. A failed connect in SetUp is fatal, so the test body does not run without a
// link.
class HttpTransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(link.connect("127.0.0.1", sim.port())); }

    // Sends the packet without fetching the answer. A test has to call read afterwards to see the
    // status or a dropped connection.
    int put() { return link.write(kPacket.data(), static_cast<u32>(kPacket.size())); }

    LogCapture log;
    ControllerSimulator sim;
    InspectableHttp link;
    u8 buffer[1024] = {};
};

TEST_F(HttpTransportTest, ConnectTestUsesTheLoopbackAndLeavesTheSessionOpen)
{
    EXPECT_EQ(link.host(), "127.0.0.1");
    EXPECT_EQ(link.port(), sim.port());
    const auto loopback = sim.requests("/loopback");
    ASSERT_EQ(loopback.size(), 1u);
    EXPECT_EQ(loopback[0].method, "PUT");
    // The state after the connect is the very number that was sent, because it is advanced first
    // and then transmitted.
    EXPECT_EQ(loopback[0].bodyText(), std::to_string(link.randomState()));
    EXPECT_EQ(loopback[0].header("Content-Length"), std::to_string(loopback[0].body.size()));
    EXPECT_TRUE(link.hasSession());
    // Small PUTs must not wait for a delayed ACK.
    EXPECT_TRUE(link.noDelay());
    EXPECT_EQ(link.supportsReadPolling(), false);
    EXPECT_EQ(link.supportsSecureUpdate(), true);
    EXPECT_EQ(link.waitForReconnection(), 0);
}

TEST_F(HttpTransportTest, WriteAndReadOnePacketOverOneConnection)
{
    const std::vector<u8> &packet = kPacket;
    // Three rounds, yet the connection count below stays at 1. That count includes the connect in
    // SetUp, so neither the first write nor a later one may reconnect.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(link.write(packet.data(), packet.size()), 15);
        const int n = link.read(buffer, sizeof buffer, 0);
        ASSERT_EQ(n, 15); // the simulator acknowledges with the echoed five-byte payload
        EXPECT_EQ(buffer[0], 0x00);
        EXPECT_EQ(buffer[2], 0x01);
    }
    const auto requests = sim.requests("/singleRawCommand");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].body, packet);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(sim.connectionCount(), 1u);
}

TEST_F(HttpTransportTest, EmptyPutHasNoContentType)
{
    // A null pointer is fine with length 0. The result 0 is the byte count, not a sign that
    // nothing was sent: the request still reaches the simulator.
    ASSERT_EQ(link.write(nullptr, 0), 0);
    link.read(buffer, sizeof buffer, 0);
    const auto requests = sim.requests("/singleRawCommand");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Content-Length"), "0");
    EXPECT_FALSE(requests[0].hasHeader("Content-Type"));
}

TEST_F(HttpTransportTest, WriteToSendsPathHeadersInOrderAndItsOwnContentType)
{
    // The names are deliberately not in alphabetical order, so a sorted container on the way would
    // fail the comparison below.
    const CtrlHttpInterface::HeaderList headers = {{"X-Total", "9"}, {"X-Chunk", "3"}, {"X-Abc", "z"}};
    const u8 data[4] = {1, 2, 3, 4};
    EXPECT_EQ(link.writeTo("/update/chunk", 7, &headers, 99, data, sizeof data, 2000), 4);
    link.read(buffer, sizeof buffer, 0);
    // A null path falls back to /singleRawCommand, and a null header list adds no headers.
    EXPECT_EQ(link.writeTo(nullptr, 0, nullptr, 0, data, sizeof data, -1), 4);
    link.read(buffer, sizeof buffer, 0);
    const auto requests = sim.requests();
    // Index 0 is the loopback request from SetUp, so the two writes are at 1 and 2.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, "/update/chunk");
    // The text is compared exactly, spelling included. It differs from the
    // "application/octet-stream" that write sends.
    EXPECT_EQ(requests[1].header("Content-Type"), "application/octect-stream");
    EXPECT_EQ(requests[1].body, std::vector<u8>(data, data + 4));
    std::vector<std::pair<std::string, std::string>> custom;
    for (const auto &header : requests[1].headers) {
        if (header.first.rfind("X-", 0) == 0) {
            custom.push_back(header);
        }
    }
    EXPECT_EQ(custom, headers);
    EXPECT_EQ(requests[2].path, "/singleRawCommand");
}

TEST_F(HttpTransportTest, StatusResults)
{
    struct Row {
        const char *name;
        SimStep step;
        int result;
        std::vector<std::string> errors;
    };
    // Success gives the body length, so "abc" with 201 gives 3. An error status gives -3, except a
    // 500 with a JSON body, which gives -2. The text "error": 1119 with one blank after the colon
    // turns that into -8 and adds a second error line; without the blank it stays -2. A 400 with
    // JSON is still -3, so the content type matters only together with 500.
    const Row rows[] = {
        {"201", SimStep::httpStatus(201, "Created", "application/octet-stream", "abc"), 3, {}},
        {"202", SimStep::httpStatus(202, "Accepted", "text/plain", "abcd"), 4, {}},
        {"404", SimStep::httpStatus(404, "Not There", "text/html", "<p>no</p>"), -3, {"Response error: 404 Not There"}},
        {"500 text",
         SimStep::httpStatus(500, "Internal Server Error", "text/plain", "boom"),
         -3,
         {"Response error: 500 Internal Server Error"}},
        {"500 json",
         SimStep::httpStatus(500, "Internal Server Error", "application/json", "{\"error\": 7}"),
         -2,
         {"Server error: {\"error\": 7}"}},
        {"500 firmware file",
         SimStep::httpStatus(500, "Internal Server Error", "application/json", "{\"error\": 1119}"),
         -8,
         {"Server error: {\"error\": 1119}", "Fatal error: incorrect GA/Internal FW file used!"}},
        {"500 firmware file, other spacing",
         SimStep::httpStatus(500, "Internal Server Error", "application/json", "{\"error\":1119}"),
         -2,
         {"Server error: {\"error\":1119}"}},
        {"400 json",
         SimStep::httpStatus(400, "Bad Request", "application/json", "{}"),
         -3,
         {"Response error: 400 Bad Request"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sim.script(row.step);
        log.clear();
        // The write succeeds even for the error rows; the status only shows in the read.
        ASSERT_EQ(put(), 15);
        EXPECT_EQ(link.read(buffer, sizeof buffer, 0), row.result);
        EXPECT_EQ(errors(log), row.errors);
    }
    // Error bodies were read to their end: the connection still carries requests.
    EXPECT_EQ(sim.connectionCount(), 1u);
    ASSERT_EQ(put(), 15);
    EXPECT_GT(link.read(buffer, sizeof buffer, 0), 0);
}

TEST_F(HttpTransportTest, HugeErrorBodiesAreReadOnlyUpToABound)
{
    struct Row {
        const char *name;
        SimStep step;
        int result;
        std::size_t longestError; // no error line carries the whole body
    };
    // The prefix "Server error: " has 14 characters, so 64 KiB of body plus 16 leaves room for it,
    // while the full 300,000 bytes would break the limit. The 404 line holds only the status and
    // reason, 29 characters, well under 64.
    const Row rows[] = {
        {"500 json", SimStep::httpStatus(500, "Internal Server Error", "application/json", std::string(300'000, 'e')),
         -2, 64 * 1024 + 16},
        {"404", SimStep::httpStatus(404, "Not Found", "text/html", std::string(3'000'000, 'n')), -3, 64},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sim.script(row.step);
        log.clear();
        ASSERT_EQ(put(), 15);
        EXPECT_EQ(link.read(buffer, sizeof buffer, 0), row.result);
        const auto lines = errors(log);
        // Without this check an empty log would pass the loop below unnoticed.
        ASSERT_FALSE(lines.empty());
        for (const std::string &line : lines) {
            EXPECT_LE(line.size(), row.longestError);
        }
        // The rest of the body was left unread, so the connection cannot carry the next request.
        EXPECT_FALSE(link.hasSession());
        ASSERT_EQ(put(), 15);
        EXPECT_EQ(link.read(buffer, sizeof buffer, 0), 15);
    }
}

TEST_F(HttpTransportTest, JsonErrorBodyIsAnOrdinaryBodyForTheLoopback)
{
    sim.script(SimStep::httpStatus(500, "Internal Server Error", "application/json", "{\"error\": 1119}"));
    ASSERT_EQ(put(), 15);
    // With true as the last argument the 500 is handed over as data: 15 is the length of the JSON
    // text. The same answer fetched through read gives -8, as StatusResults shows.
    EXPECT_EQ(link.readResponse(buffer, sizeof buffer, true), 15);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 15), "{\"error\": 1119}");
}

TEST_F(HttpTransportTest, LongBodyFillsTheBufferAndTheRestIsDiscarded)
{
    sim.script(SimStep::httpStatus(200, "OK", "application/octet-stream", std::string(3000, 'z')));
    ASSERT_EQ(put(), 15);
    // Only the first 100 of 3000 bytes are stored. Index 99 is the last one filled, and index 100
    // keeps the zero from the fixture, which shows that nothing is written past the given size.
    EXPECT_EQ(link.read(buffer, 100, 0), 100);
    EXPECT_EQ(buffer[99], 'z');
    EXPECT_EQ(buffer[100], 0);
    ASSERT_EQ(put(), 15);
    EXPECT_EQ(link.read(buffer, sizeof buffer, 0), 15); // the next answer is intact
    EXPECT_EQ(sim.connectionCount(), 1u);
}

TEST_F(HttpTransportTest, FailuresDropTheSessionAndTheNextWriteReconnects)
{
    sim.script(SimStep::drop());
    // The write still reports 15 bytes; the drop is only noticed while reading the answer.
    ASSERT_EQ(put(), 15);
    EXPECT_EQ(link.read(buffer, sizeof buffer, 0), -1);
    EXPECT_FALSE(link.hasSession());
    ASSERT_EQ(errors(log).size(), 1u);
    EXPECT_EQ(errors(log)[0].rfind("HTTP Exception 1: ", 0), 0u);

    log.clear();
    // There is no pending request now, so this read fails with its own message instead of an HTTP
    // exception.
    EXPECT_EQ(link.read(buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(errors(log), std::vector<std::string>{"You must write something before reading!"});

    ASSERT_EQ(put(), 15);
    EXPECT_EQ(link.read(buffer, sizeof buffer, 0), 15);
    EXPECT_EQ(sim.connectionCount(), 2u);
}

TEST_F(HttpTransportTest, KeepAliveEchoesParkMillerNumbers)
{
    link.setRandomStateForTests(1);
    EXPECT_EQ(link.keepAlive(), 0);
    EXPECT_EQ(link.keepAlive(), 0);
    const auto loopback = sim.requests("/loopback");
    ASSERT_EQ(loopback.size(), 3u);
    // Each number is the previous one times 48271 modulo 2147483647. From 1 comes 48271, and its
    // square 2330089441 less the modulus gives 182605794. The largest state, 2147483646, acts as
    // -1 and so gives the modulus minus 48271.
    EXPECT_EQ(loopback[1].bodyText(), "48271");
    EXPECT_EQ(loopback[2].bodyText(), "182605794");
    EXPECT_EQ(CtrlHttpInterface::nextLoopbackNumber(2'147'483'646), 2'147'435'376u);

    // Only the length of the answer counts, not its text.
    sim.script(SimStep::loopbackText("xxxxxxxxxx"));
    // The number sent here is 1291394886, ten digits like the ten x's, so the length matches. The
    // single "1" in the next step does not match and gives -2.
    EXPECT_EQ(link.keepAlive(), 0);
    sim.script(SimStep::loopbackText("1"));
    log.clear();
    EXPECT_EQ(link.keepAlive(), -2);
    EXPECT_EQ(errors(log), std::vector<std::string>{"Cannot connect to device (2)"});
}

TEST_F(HttpTransportTest, KeepAliveStampsTheLastActivity)
{
    Corvane::Testing::ScopedFakeClock clock;
    clock.clock().advance(10s);
    EXPECT_TRUE(link.isIdleExpired());
    EXPECT_EQ(link.keepAlive(), 0);
    EXPECT_FALSE(link.isIdleExpired());
}

TEST(HttpTransport, KeepAliveHeaderSetsHalfTheTimeoutAsIdlePeriod)
{
    struct Row {
        const char *value;
        std::int64_t idlePeriod;
    };
    // Each second of timeout counts as 5,000,000 units of 100 ns, so 5 gives 2.5 seconds. Digits
    // are read up to the first other character, which is why "3x" counts as 3. Zero, 4294967295
    // and larger values leave the default, as does a key in another case. The largest accepted
    // value needs a 64-bit product.
    const Row rows[] = {
        {"timeout=5, max=100", 25'000'000},
        {"timeout=7", 35'000'000},
        {"timeout=1", 5'000'000},
        {"timeout=3x", 15'000'000},
        {"timeout=4294967294", 4'294'967'294LL * 5'000'000},
        {"max=100, timeout=5", ICtrlInterface::kDefaultIdlePeriod}, // that piece begins with a blank
        {"max=100,timeout=5", 25'000'000},
        {"timeout=0", ICtrlInterface::kDefaultIdlePeriod},
        {"timeout=4294967295", ICtrlInterface::kDefaultIdlePeriod},
        {"timeout=99999999999999999999", ICtrlInterface::kDefaultIdlePeriod},
        {"timeout", ICtrlInterface::kDefaultIdlePeriod},
        {"timeout=, timeout=5", ICtrlInterface::kDefaultIdlePeriod}, // only the first piece counts
        {"Timeout=5", ICtrlInterface::kDefaultIdlePeriod},
        {"", ICtrlInterface::kDefaultIdlePeriod},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        ControllerSimulator sim;
        // The header is attached to the loopback answer, so the connect alone must pick it up.
        sim.script(SimStep::normal().on("/loopback").withKeepAlive(row.value));
        CtrlHttpInterface link;
        ASSERT_TRUE(link.connect("127.0.0.1", sim.port()));
        EXPECT_EQ(link.idlePeriod(), row.idlePeriod);
    }
}

TEST(HttpTransport, ConnectTestFailures)
{
    struct Row {
        const char *name;
        SimStep step;
        const char *error;
    };
    // Code 2 covers a failed exchange or an answer of the wrong length. Code 3 means the length
    // fits but the prefix differs, and code 4 means only the number differs. The steps of the
    // second and third row are placeholders that the loop replaces by row name, so renaming those
    // rows changes what they test.
    const Row rows[] = {
        {"wrong number", SimStep::loopbackText("x"), "Cannot connect to device (2)"},
        {"no echo prefix", SimStep::normal(), "Cannot connect to device (3)"},
        {"other number", SimStep::normal(), "Cannot connect to device (4)"},
        {"dropped", SimStep::drop().on("/loopback"), "Cannot connect to device (2)"},
        {"404", SimStep::httpStatus(404, "Not Found").on("/loopback"), "Cannot connect to device (2)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControllerSimulator sim;
        CtrlHttpInterface link;
        SimStep step = row.step;
        // The number is only known once drawn; these rows replace the whole echo with one of the same length.
        if (std::string(row.name) == "no echo prefix" || std::string(row.name) == "other number") {
            link.setRandomStateForTests(1); // the connect test sends 48271
            step = SimStep::normal().on("/loopback");
            step.replacementBody = std::string(row.name) == "no echo prefix" ? "Received: 48271" : "Ricevuto: 48272";
        }
        sim.script(step);
        LogCapture log;
        EXPECT_FALSE(link.connect("127.0.0.1", sim.port()));
        EXPECT_TRUE(log.contains(row.error));
    }
}

TEST(HttpTransport, RefusedConnectionFailsTheFirstPut)
{
    u16 closedPort = 0;
    {
        // Leaving this block destroys the simulator, and with it the listener on the remembered
        // port.
        ControllerSimulator gone;
        closedPort = gone.port();
    }
    LogCapture log;
    CtrlHttpInterface link;
    EXPECT_FALSE(link.connect("127.0.0.1", closedPort));
    const auto all = errors(log);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].rfind("HTTP Exception 3: ", 0), 0u);
    EXPECT_EQ(all[1], "Cannot connect to device (1)");
    EXPECT_FALSE(link.hasSession());
}

TEST(HttpTransport, AddressWithoutPortUsesPort80ForHttpAndHttps)
{
    CtrlHttpInterface http;
    CtrlHttpsInterface https;
    Corvane::Testing::LogCapture log;
    // Nothing is expected to answer there; only the chosen port matters.
    http.connect("127.0.0.1");
    https.connect("127.0.0.1");
    EXPECT_EQ(http.port(), 80);
    EXPECT_EQ(https.port(), 80);
}

TEST(HttpTransport, SeedIsNeverZero)
{
    for (int i = 0; i < 20; ++i) {
        CtrlHttpInterface link;
        // Zero would map to itself in the multiplicative generator, and 2147483647 is zero modulo
        // itself. Either would repeat the same number from then on, so the seed must lie strictly
        // between them.
        EXPECT_GT(link.randomState(), 0u);
        EXPECT_LT(link.randomState(), 2'147'483'647u);
    }
}

} // namespace
