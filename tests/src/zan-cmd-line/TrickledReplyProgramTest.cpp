// zan-cmd-line against a controller that answers one byte at a time, each within the link's 10 s: every HTTP
// exchange still ends by its own limit, so the connection fails with "connection-error" after its three attempts,
// and in a session a trickled keep-alive echo neither keeps the next request unanswered nor the program from
// ending after "close".
#include "ChildProcess.h"
#include "SimulatedController.h"
#include "TricklingHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace Corvane::Testing;
using namespace std::chrono_literals;
using nlohmann::json;

// A request and "close" sent to the program against `peer`: the connection fails with "connection-error" and the
// program ends.
void expectConnectionError(const TricklingHttpServer &peer, const std::string &folderName)
{
    TestFolder folder(folderName);
    ChildProcess program(ZAN_CMD_LINE_BINARY, {"-json-pipe", "0", "-device", "http://" + peer.address()},
                         folder.cmdLineSetup({{"ZAN_TEST_SKIP_WAITS", "1"}}));
    program.write(R"({"cmd":"users_get","password":"Admin-1234"})"
                  "\n"
                  R"({"cmd":"close"})"
                  "\n");
    program.closeStdin();
    const json reply = program.readReply(kHangGuard);
    EXPECT_EQ(reply, json::parse(R"({"error_code":"connection-error","success":false})"));
    EXPECT_EQ(program.waitExit(kHangGuard), 255);
}

TEST(TrickledReplyProgram, AConnectionWhoseEchoTricklesEndsWithConnectionError)
{
    // A byte a second: every receive is answered long before the 10 s of its request, the whole echo never is.
    TricklingHttpServer peer({1s, TricklingHttpServer::Part::Header, 0, {}, {}, {}});
    expectConnectionError(peer, "trickled-connect");
    EXPECT_EQ(peer.requestCount(), 3u) << "one echo per connection attempt";
    EXPECT_EQ(peer.finishedReplies(), 0u);
}

// The worst case of connecting: a trickle just fast enough that the echo (about 100 bytes) comes whole within its
// 10 s, so the link opens, and too slow for the controller's mode and revision to come within the attempt's 10 s
// after it. Each attempt takes both, so the three take about 3 x 20 s: about 61 s at a byte every 95 ms; 85 ms
// shows it with room for a loaded machine.
TEST(TrickledReplyProgram, AnEchoThatComesWholeLetsTheAttemptTakeItsWholeLimit)
{
    TricklingHttpServer peer({85ms, TricklingHttpServer::Part::Header, 0, {}, {}, {}});
    expectConnectionError(peer, "trickled-connect-worst");
    EXPECT_GE(peer.finishedReplies(), 3u) << "every echo came whole";
    EXPECT_GE(peer.requestCount(), 6u) << "each attempt went on after its echo";
}

TEST(TrickledReplyProgram, ATrickledKeepAliveEchoHoldsNeitherARequestNorTheClose)
{
    SimulatedController controller(33);
    // The connect echo comes whole; each later echo a byte every 2 s (the whole answer would take minutes). The
    // controller's answers come at once; its idle period is half a second.
    TricklingHttpServer peer(
        {2s, TricklingHttpServer::Part::Header, 1, "timeout=1", "/loopback", controller.encodedResponder()});
    TestFolder folder("trickled-keep-alive");
    ChildProcess program(ZAN_CMD_LINE_BINARY, {"-json-pipe", "60000", "-device", "http://" + peer.address()},
                         folder.cmdLineSetup());
    const std::string request = R"({"cmd":"users_get","password":"Admin-1234"})"
                                "\n";
    program.write(request);
    ASSERT_EQ(program.readReply(kHangGuard).value("success", false), true);
    const std::size_t before = peer.requestCount();
    // Idle: the keep-alive task sends its echo, which trickles.
    ASSERT_TRUE(peer.waitForRequests(before + 1, kHangGuard));
    program.write(request);
    const json second = program.readReply(kHangGuard);
    EXPECT_EQ(second.value("success", false), true) << second.dump();
    // Idle again: the next echo is under way when "close" comes.
    ASSERT_TRUE(peer.waitForRequests(peer.requestCount() + 1, kHangGuard));
    program.write(R"({"cmd":"close"})"
                  "\n");
    EXPECT_EQ(program.readReply(kHangGuard).value("success", false), true);
    EXPECT_EQ(program.waitExit(kHangGuard), 0);
    EXPECT_TRUE(peer.waitForAbandoned(2, kHangGuard));
}

} // namespace
