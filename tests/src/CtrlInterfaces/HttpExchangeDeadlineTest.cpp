// The ends of each HTTP exchange: connecting (TCP and TLS) within its time; the request as long as its bytes keep
// moving, down to the least send rate; the reply's header and body within the request's time-out of the request
// having gone out, however slowly the peer trickles; the caller's deadline and the read's time-out shorten them.
// Against peers on 127.0.0.1 with the limits shortened; what is checked is how the exchange ended, never how long it
// took.
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "CtrlHttpsInterface.h"
#include "HangGuard.h"
#include "HttpJSONSecureUpdateManager.h"
#include "LogCapture.h"
#include "SlowReadingHttpPeer.h"
#include "StallingTcpProxy.h"
#include "TestCertificates.h"
#include "TricklingHttpServer.h"

#include <Poco/Message.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using Corvane::HttpJSONSecureUpdateManager;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// GET_PARAM_REV, variable length, sequence 1.
const std::vector<u8> kPacket = {0x1B, 0x02, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0xA7, 0xE6, 0x19, 0xBA};

// A limit a healthy exchange on 127.0.0.1 never reaches, and a trickle whose every byte comes well within it:
// no receive on its own ever waits long. Even the shortest trickled part (a 10-byte reply body) takes about
// twice the limit, so a loaded machine cannot let it come whole before the cut.
const Poco::Timespan kShortLimit(0, 400'000);
constexpr auto kTrickle = 90ms;

TEST(HttpExchangeEnd, ATrickledReplyEndsAtTheRequestTimeOut)
{
    for (const auto part : {TricklingHttpServer::Part::Header, TricklingHttpServer::Part::Body}) {
        SCOPED_TRACE(part == TricklingHttpServer::Part::Header ? "header" : "body");
        // The connect echo comes whole; every later reply a byte at a time.
        TricklingHttpServer peer({kTrickle, part, 1, {}, {}, {}});
        CtrlHttpInterface link;
        link.setRequestTimeoutForTests(kShortLimit);
        ASSERT_TRUE(link.connect("127.0.0.1", peer.port()));
        LogCapture log(Poco::Message::PRIO_ERROR);
        u8 buffer[1024] = {};
        ASSERT_EQ(link.write(kPacket.data(), static_cast<u32>(kPacket.size())), 15);
        EXPECT_EQ(link.read(buffer, sizeof buffer, 0), -1);
        EXPECT_EQ(log.texts(), std::vector<std::string>{"HTTP Exception 1: Timeout"});
        EXPECT_FALSE(link.hasSession());
        EXPECT_TRUE(peer.waitForAbandoned(1, kHangGuard));
        EXPECT_EQ(peer.finishedReplies(), 1u) << "only the connect echo came to its end";

        // The next exchange opens a new connection and ends by its own time again.
        ASSERT_EQ(link.write(kPacket.data(), static_cast<u32>(kPacket.size())), 15);
        EXPECT_EQ(link.read(buffer, sizeof buffer, 0), -1);
        EXPECT_TRUE(peer.waitForAbandoned(2, kHangGuard));
    }
}

TEST(HttpExchangeEnd, ATrickledKeepAliveEchoEndsAtTheRequestTimeOut)
{
    TricklingHttpServer peer({kTrickle, TricklingHttpServer::Part::Header, 1, {}, {}, {}});
    CtrlHttpInterface link;
    link.setRequestTimeoutForTests(kShortLimit);
    ASSERT_TRUE(link.connect("127.0.0.1", peer.port()));
    LogCapture log(Poco::Message::PRIO_ERROR);
    EXPECT_EQ(link.keepAlive(), -2);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"HTTP Exception 1: Timeout", "Cannot connect to device (2)"}));
    EXPECT_TRUE(peer.waitForAbandoned(1, kHangGuard));
    EXPECT_EQ(peer.finishedReplies(), 1u);
}

TEST(HttpExchangeEnd, TheConnectTestOfATricklingPeerFails)
{
    TricklingHttpServer peer({kTrickle, TricklingHttpServer::Part::Body, 0, {}, {}, {}});
    CtrlHttpInterface link;
    link.setRequestTimeoutForTests(kShortLimit);
    LogCapture log(Poco::Message::PRIO_ERROR);
    EXPECT_FALSE(link.connect("127.0.0.1", peer.port()));
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"HTTP Exception 1: Timeout", "Cannot connect to device (2)"}));
    EXPECT_TRUE(peer.waitForAbandoned(1, kHangGuard));
}

// A body the peer takes at a capped rate (about 12 MB/s), a step at a time: each step comes well within the
// request's time-out, the whole body takes about one and a half times that time-out although the socket buffers
// between the two take a few megabytes of it at once, and what the buffers hold when the last byte has gone out is
// taken within a sixth of the time-out, which the reply has from then on: a loaded machine has room either way.
constexpr std::size_t kSlowStep = 256 * 1024;
constexpr auto kSlowPause = 20ms;
const Poco::Timespan kSlowBodyLimit(2, 0);
constexpr std::size_t kSlowBodySize = 40 * 1024 * 1024;
// More than the socket buffers of both sides take at once, so that the send waits on the peer several times.
constexpr std::size_t kSocketFillingBody = 1024 * 1024;

// A package whose one chunk (the controller allows chunks larger than it) takes longer on the wire than the request's
// time-out goes whole while its bytes keep moving, and its reply is taken.
TEST(HttpExchangeEnd, AChunkTakenSlowlyButSteadilyGoesWhole)
{
    SlowReadingHttpPeer peer(
        {.step = kSlowStep, .pause = kSlowPause, .replyBody = R"({"error":0,"maxChunkSize":67108864})"});
    CtrlHttpInterface link;
    link.setRequestTimeoutForTests(kSlowBodyLimit);
    ASSERT_TRUE(link.connect("127.0.0.1", peer.port()));
    HttpJSONSecureUpdateManager update(&link);
    LogCapture log(Poco::Message::PRIO_ERROR);
    u32 chunkSize = 0;
    ASSERT_EQ(update.startFile(&chunkSize, 0, -1), 0);
    ASSERT_GE(chunkSize, kSlowBodySize) << "the whole file in one chunk";
    const std::vector<u8> package(kSlowBodySize, 0xA5);
    EXPECT_EQ(update.sendChunkFile("controller.bin", package.data(), 0, kSlowBodySize, kSlowBodySize), 0);
    EXPECT_EQ(log.texts(), std::vector<std::string>{});
    EXPECT_EQ(peer.answeredPaths(), (std::vector<std::string>{"/loopback", "/startFileUpdate", "/chunkFileUpdate"}));
    EXPECT_TRUE(link.hasSession()) << "the connection is kept for the next chunk";
}

// The system takes much of a body into its send buffer at once, long before the bytes cross a slow link: the reply's
// time-out counts from when the peer has acknowledged the last byte. Here a small receive buffer read at about
// 200 KB/s drains the body in several time-outs after the send has returned; a peer that stops taking bytes still
// ends the exchange after one time-out without progress.
TEST(HttpExchangeEnd, TheReplyWaitsForTheBodyToCrossTheLink)
{
    struct Case {
        const char *name;
        SlowReadingHttpPeer::Options peer;
        int expected;
    };
    constexpr std::size_t kBody = 512 * 1024;
    const std::string reply = R"({"error":0})";
    const Case cases[] = {
        {"read slowly", {.step = 4096, .pause = 30ms, .replyBody = reply}, static_cast<int>(reply.size())},
        {"stops reading", {.step = 4096, .pause = 0ms, .stopAfter = 64 * 1024, .stopFor = 3s, .replyBody = reply}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlowReadingHttpPeer peer(c.peer);
        CtrlHttpInterface link;
        link.setRequestTimeoutForTests(kShortLimit);
        ASSERT_TRUE(link.connect("127.0.0.1", peer.port()));
        LogCapture log(Poco::Message::PRIO_ERROR);
        const std::vector<u8> body(kBody, 0x3C);
        const CtrlHttpInterface::HeaderList headers{{"X-Update-Filename", "controller.bin"}};
        const int sent =
            link.writeTo("/chunkFileUpdate", 1, &headers, 0, body.data(), static_cast<u32>(body.size()), -1);
        u8 buffer[256] = {};
        const int received = sent < 0 ? -1 : link.read(buffer, sizeof buffer, 0);
        ASSERT_EQ(received, c.expected) << ::testing::PrintToString(log.texts());
        if (c.expected < 0) {
            ASSERT_EQ(log.texts().size(), 1u);
            EXPECT_NE(log.texts()[0].find(": Timeout"), std::string::npos) << log.texts()[0];
            EXPECT_FALSE(link.hasSession());
        } else {
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(buffer), static_cast<std::size_t>(received)), reply);
            EXPECT_EQ(log.texts(), std::vector<std::string>{});
            EXPECT_EQ(peer.answeredPaths(), (std::vector<std::string>{"/loopback", "/chunkFileUpdate"}));
        }
    }
}

// On a slow link the system calls a socket writable again only once a good part of its send buffer has crossed, which
// takes far longer than the request's time-out: a body the peer keeps taking, a little within every time-out, goes
// whole however long each wait to send lasts.
TEST(HttpExchangeEnd, ABodyTheLinkKeepsTakingGoesWholeThoughTheSocketStaysFull)
{
    const std::string reply = R"({"error":0})";
    SlowReadingHttpPeer peer({.step = 16 * 1024, .pause = 75ms, .replyBody = reply});
    CtrlHttpInterface link;
    link.setRequestTimeoutForTests(kShortLimit);
    // The peer takes about 200 KB/s; the third of this buffer (the system doubles it) that must drain before the
    // socket is writable again takes about twice the time-out, while some bytes cross every 75 ms.
    link.setSendBufferForTests(256 * 1024);
    ASSERT_TRUE(link.connect("127.0.0.1", peer.port()));
    LogCapture log(Poco::Message::PRIO_ERROR);
    const std::vector<u8> body(kSocketFillingBody, 0x6B);
    const CtrlHttpInterface::HeaderList headers{{"X-Update-Filename", "controller.bin"}};
    ASSERT_EQ(link.writeTo("/chunkFileUpdate", 1, &headers, 0, body.data(), static_cast<u32>(body.size()), -1),
              static_cast<int>(body.size()))
        << ::testing::PrintToString(log.texts());
    u8 buffer[256] = {};
    const int received = link.read(buffer, sizeof buffer, 0);
    ASSERT_EQ(received, static_cast<int>(reply.size())) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(log.texts(), std::vector<std::string>{});
    EXPECT_EQ(peer.abandonedRequests(), 0u);
}

// The send ends, as a time-out, when the peer takes no byte for the request's time-out, and when it takes them so
// slowly that the body goes slower than the least send rate, although some move within every time-out.
TEST(HttpExchangeEnd, ASendThatStallsOrCrawlsEnds)
{
    struct Case {
        const char *name;
        SlowReadingHttpPeer::Options peer;
        u32 leastRate;
    };
    const Case cases[] = {
        {"stops reading",
         {.step = kSlowStep, .pause = 0ms, .stopAfter = kSlowStep, .stopFor = 2s},
         CtrlHttpInterface::kLeastSendRate},
        // About 5 MB/s against a least rate of 16 MB/s: the body's bound comes long before its end.
        {"below the least rate", {.step = kSlowStep, .pause = 50ms}, 16'000'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlowReadingHttpPeer peer(c.peer);
        CtrlHttpInterface link;
        link.setRequestTimeoutForTests(kShortLimit);
        link.setLeastSendRateForTests(c.leastRate);
        ASSERT_TRUE(link.connect("127.0.0.1", peer.port()));
        LogCapture log(Poco::Message::PRIO_ERROR);
        const std::vector<u8> body(kSlowBodySize, 0x5A);
        const CtrlHttpInterface::HeaderList headers{{"X-Update-Filename", "controller.bin"}};
        EXPECT_EQ(link.writeTo("/chunkFileUpdate", 1, &headers, 0, body.data(), static_cast<u32>(body.size()), -1), -1);
        EXPECT_EQ(log.texts(), std::vector<std::string>{"HTTP Exception 3: Timeout"});
        EXPECT_FALSE(link.hasSession());
        EXPECT_TRUE(peer.waitForAbandoned(1, kHangGuard));
        EXPECT_EQ(peer.resetRequests(), 1u) << "what was left of the body is dropped, not sent on";
        EXPECT_EQ(peer.answeredPaths(), std::vector<std::string>{"/loopback"});
    }
}

// A chunk that the system took whole, whose far end then stops reading: the client gives up in the reply's wait, and
// what the system still held of the chunk must not go on crossing the link beside the next attempt. The far end,
// reading again, finds a reset after at most what sat in the buffers between the two, not the rest of the chunk.
TEST(HttpExchangeEnd, AChunkGivenUpInTheReplysWaitIsDroppedNotSentOn)
{
    const PemIdentity authority = makeCertificateAuthority("Test Device CA");
    const PemIdentity leaf = makeServerCertificate(authority, "device.example");
    CtrlHttpsInterface::setTestCertificateAuthorities({authority.certificatePem});
    constexpr std::size_t kChunk = 512 * 1024;
    constexpr std::size_t kBeforeStall = 100 * 1024;
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "HTTPS" : "HTTP");
        auto sim = tls ? std::make_unique<ControllerSimulator>(
                             ControllerSimulator::Tls{leaf.certificatePem, leaf.privateKeyPem})
                       : std::make_unique<ControllerSimulator>();
        StallingTcpProxy proxy({.upstreamPort = sim->port(), .stopAfter = kBeforeStall, .stopFor = 3s});
        std::unique_ptr<CtrlHttpInterface> link =
            tls ? std::make_unique<CtrlHttpsInterface>() : std::make_unique<CtrlHttpInterface>();
        link->setRequestTimeoutForTests(kShortLimit);
        // Room for the whole chunk, as a slow link's send buffer takes most of one at once.
        link->setSendBufferForTests(2 * kChunk);
        ASSERT_TRUE(link->connect("127.0.0.1", proxy.port()));
        LogCapture log(Poco::Message::PRIO_ERROR);
        const std::vector<u8> body(kChunk, 0x4C);
        const CtrlHttpInterface::HeaderList headers{{"X-Update-Filename", "controller.bin"}};
        ASSERT_EQ(link->writeTo("/chunkFileUpdate", 1, &headers, 0, body.data(), static_cast<u32>(body.size()), -1),
                  static_cast<int>(body.size()));
        u8 buffer[256] = {};
        EXPECT_EQ(link->read(buffer, sizeof buffer, 0), -1);
        EXPECT_EQ(log.texts(), std::vector<std::string>{"HTTP Exception 1: Timeout"});
        EXPECT_EQ(proxy.waitForStalledEnd(kHangGuard), StallingTcpProxy::End::Reset);
        // The proxy's receive buffer, not the 400 KB that the client's held.
        EXPECT_LT(proxy.bytesAfterStall(), 128u * 1024);
    }
    CtrlHttpsInterface::setTestCertificateAuthorities({});
}

// The reply comes 2 s late, within the 10 s of its request: a read with a shorter time-out, or under a caller's
// deadline that leaves less, does not wait for it; a read without either still takes it.
TEST(HttpExchangeEnd, TheReadTimeOutAndTheCallersDeadlineShortenTheWait)
{
    ControllerSimulator sim;
    CtrlHttpInterface link;
    ASSERT_TRUE(link.connect("127.0.0.1", sim.port()));
    u8 buffer[1024] = {};
    const auto put = [&] { return link.write(kPacket.data(), static_cast<u32>(kPacket.size())); };

    LogCapture log(Poco::Message::PRIO_ERROR);
    sim.script(SimStep::normal().after(2s));
    ASSERT_EQ(put(), 15);
    EXPECT_EQ(link.read(buffer, sizeof buffer, 200), -1);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"HTTP Exception 1: Timeout"});

    sim.script(SimStep::normal().after(2s));
    link.setDeadline(Corvane::processClock().now() + 200ms);
    ASSERT_EQ(put(), 15);
    EXPECT_EQ(link.read(buffer, sizeof buffer, 0), -1);
    link.setDeadline(std::nullopt);

    sim.script(SimStep::normal().after(300ms));
    ASSERT_EQ(put(), 15);
    EXPECT_EQ(link.read(buffer, sizeof buffer, 0), 15);
    // A time-out longer than the wait changes nothing either.
    sim.script(SimStep::normal().after(300ms));
    ASSERT_EQ(put(), 15);
    EXPECT_EQ(link.read(buffer, sizeof buffer, 5000), 15);
}

// A port that takes the TCP connection and never completes the TLS handshake, silent or sending the start of a
// record a byte at a time: the handshake is part of connecting and ends with its time; the request never goes.
TEST(HttpExchangeEnd, TheTlsHandshakeEndsWithTheConnectionTime)
{
    for (const auto dribble : {0ms, 200ms}) {
        SCOPED_TRACE(dribble.count());
        auto port = std::make_unique<SilentPort>(dribble);
        CtrlHttpsInterface link;
        link.setSessionTimeoutForTests(kShortLimit);
        LogCapture log(Poco::Message::PRIO_ERROR);
        auto connected = std::async(std::launch::async, [&] { return link.connect("127.0.0.1", port->port()); });
        // Only a handshake that never ends comes near this bound; the port's end then ends it.
        if (connected.wait_for(kHangGuard) != std::future_status::ready) {
            ADD_FAILURE() << "the handshake did not end";
            port.reset();
        }
        EXPECT_FALSE(connected.get());
        EXPECT_EQ(log.texts(), (std::vector<std::string>{"HTTP Exception 3: Timeout", "Cannot connect to device (1)"}));
        EXPECT_FALSE(link.hasSession());
        if (port) {
            EXPECT_EQ(port->connectionCount(), 1u);
            EXPECT_TRUE(port->waitForClosed(1, kHangGuard));
        }
    }
}

} // namespace
