// The device discovery mode of the console program: controllers on the fake USB bus and announced by a DNS-SD
// stand-in come and go, each change and each USB enumeration is one line, and the loop ends on input, on a
// signal and on its time limit, in virtual time.
#include "CommandLineArgs.h"
#include "ConsoleReader.h"
#include "DiscoveryOperations.h"
#include "FakeBulkUsbDevice.h"
#include "FakeClock.h"
#include "FakeCp2130UsbDevice.h"
#include "FakeDnsSdResponder.h"
#include "LineWriter.h"
#include "LogCapture.h"
#include "OperationContext.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ScriptedInput.h"

#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

volatile std::sig_atomic_t testHandlerCalls = 0;
extern "C" void countingDiscoveryHandler(int)
{
    testHandlerCalls = testHandlerCalls + 1;
}

class DeviceDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override { LineWriter::setOutput(&out); }
    void TearDown() override
    {
        LineWriter::setOutput(nullptr);
        EXPECT_EQ(usb.liveHandles, 0);
        EXPECT_EQ(usb.liveContexts, 0);
        EXPECT_EQ(usb.liveLists, 0);
    }

    // Runs one discovery over a fresh DNS-SD stand-in; its outcome. `announce` raises events at a poll.
    bool run(std::uint32_t timeLimit = 0xFFFFFFFFu)
    {
        CommandLineArgs args;
        args.number1 = timeLimit;
        std::unique_ptr<OutputMessage> reply;
        OperationContext context(args, true, reply);
        auto responder = std::make_unique<FakeDnsSdResponder>();
        dnssd = responder.get();
        input.polls = 0;
        discoverDevices(context, input, std::move(responder));
        dnssd = nullptr;
        EXPECT_EQ(reply, nullptr) << "the request is answered by a bare reply";
        return context.ok;
    }

    // The printed lines, each as its list of device names; every line must be a discovery reply.
    std::vector<std::vector<std::string>> names()
    {
        std::vector<std::vector<std::string>> result;
        for (const nlohmann::json &line : lines()) {
            EXPECT_EQ(line["cmd"], "device_discovery_reply");
            std::vector<std::string> row;
            for (const auto &device : line["params"]["devices"]) {
                row.push_back(device["name"]);
            }
            result.push_back(row);
        }
        return result;
    }

    std::vector<nlohmann::json> lines() const
    {
        std::vector<nlohmann::json> result;
        std::istringstream text(out.str());
        for (std::string line; std::getline(text, line);) {
            result.push_back(nlohmann::json::parse(line));
        }
        return result;
    }

    void announce(const std::string &name, const std::string &host, std::uint16_t port)
    {
        dnssd->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
            events.onServiceFound(browser, httpService(name));
            events.onServiceResolved(browser, httpService(name, host, port));
            events.onHostResolved(browser, host, "127.0.0.1");
        });
    }
    void withdraw(const std::string &name)
    {
        dnssd->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
            events.onServiceRemoved(browser, httpService(name));
        });
    }

    ScopedFakeClock clock;
    FakeUsbBackend usb;
    LogCapture log{7};
    std::ostringstream out;
    ScriptedInput input;
    FakeDnsSdResponder *dnssd = nullptr;
};

// A turn is 100 ms of virtual time and polls standard input once: poll n starts at (n - 1) * 100 ms. The USB
// bus is enumerated again once more than 2.5 s have passed (turns 26, 52), reachability is checked once more
// than 5 s have passed (turn 51).
TEST_F(DeviceDiscoveryTest, ListsControllersAsTheyComeAndGoOnUsbAndOnTheNetwork)
{
    auto bridge = std::make_shared<FakeCp2130UsbDevice>("CP-0001");
    auto st = std::make_shared<FakeBulkUsbDevice>(0x0483, 0xA437, "ST-0042", "K420B-X1 ST-0042");
    st->scheduleAbsence(std::chrono::milliseconds(2000), std::chrono::milliseconds(5000));
    usb.add(bridge);
    usb.add(st);
    auto server = std::make_unique<Poco::Net::ServerSocket>(Poco::Net::SocketAddress("127.0.0.1", 0));
    const std::uint16_t port = server->address().port();

    input.onPoll = [&](unsigned long poll) {
        if (poll == 5) {
            announce("K420A-X1 SN1", "ctrl1.local.", port);
        } else if (poll == 30) {
            server.reset(); // the controller stops answering; the next reachability check notices
        } else if (poll == 55) {
            withdraw("K420A-X1 SN1");
        } else if (poll == 60) {
            return ScriptedInput::Event::Byte;
        }
        return ScriptedInput::Event::Nothing;
    };
    EXPECT_TRUE(run());
    EXPECT_EQ(input.polls, 60u);

    const std::string cp = "K410A-PNS CP-0001";
    const std::string stName = "K420B-X1 ST-0042";
    const std::string net = "K420A-X1 SN1";
    using Row = std::vector<std::string>;
    EXPECT_EQ(names(), (std::vector<Row>{
                           {cp, stName},      // before any network controller answers
                           {cp, stName, net}, // announced
                           {cp, net},         // USB at 2.6 s: the bulk device has left
                           {cp, net},         // reachability at 5.1 s: no longer answering
                           {cp, stName, net}, // USB at 5.2 s: back
                           {cp, stName},      // withdrawn
                       }));
    const auto printed = lines();
    ASSERT_EQ(printed.size(), 6u);
    const std::string p = std::to_string(port);
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
              R"({"cmd":"device_discovery_reply","params":{"devices":[)"
              R"({"connection_string":"usb://CP-0001","model":"K410A-PNS","model_accurate":false,)"
              R"("name":"K410A-PNS CP-0001","proto_identifier":"CP-0001","protocol":"usb","serial":"CP-0001"},)"
              R"({"connection_string":"usb://ST-0042","model":"K420B","model_accurate":true,)"
              R"("name":"K420B-X1 ST-0042","proto_identifier":"ST-0042","protocol":"usb","serial":"ST-0042"}]}})");
    EXPECT_EQ(printed[1]["params"]["devices"][2].dump(),
              R"({"address":"127.0.0.1","connection_string":"https://127.0.0.1:)" + p +
                  R"(","host":"ctrl1.local.","model":"K420A","model_accurate":true,"name":"K420A-X1 SN1",)"
                  R"("pingable":true,"port":)" +
                  p + R"(,"proto_identifier":"127.0.0.1:)" + p + R"(","protocol":"https","serial":"SN1"})");
    EXPECT_EQ(printed[3]["params"]["devices"][1]["pingable"], false);
    EXPECT_EQ(printed[4]["params"]["devices"][2]["pingable"], false);

    EXPECT_TRUE(log.contains("Enumerating USB devices"));
    EXPECT_TRUE(log.contains("Checking pingable status"));
    EXPECT_TRUE(log.contains("Stopping DNSSD discovery as requested by stdin"));
    EXPECT_TRUE(log.contains("Stopped DNSSD discovery"));
    // Each turn sleeps the rest of its 100 ms; nothing else waits on the process clock.
    for (const auto sleep : clock.clock().sleeps()) {
        EXPECT_LE(sleep.count(), 100);
    }
    EXPECT_GE(clock.clock().totalSlept().count(), 5900);
}

TEST_F(DeviceDiscoveryTest, WithoutChangesALineStillComesWithEveryUsbEnumeration)
{
    usb.add(std::make_shared<FakeCp2130UsbDevice>("CP-0001"));
    input.onPoll = [](unsigned long poll) {
        return poll == 80 ? ScriptedInput::Event::Byte : ScriptedInput::Event::Nothing;
    };
    EXPECT_TRUE(run());
    // The start, then 2.6 s, 5.2 s and 7.8 s.
    EXPECT_EQ(names(), std::vector<std::vector<std::string>>(4, {"K410A-PNS CP-0001"}));
}

// Every way out ends the loop at the turn it happens in, answers success, and gives the process its own signal
// handling back: a later SIGINT reaches the handler that was there before.
TEST_F(DeviceDiscoveryTest, EndsOnInputEndOfInputFailureSignalAndTimeLimit)
{
    struct Case {
        const char *name;
        std::function<ScriptedInput::Event(unsigned long)> onPoll;
        std::uint32_t timeLimit;
        unsigned long polls;
        const char *logged;
    };
    const auto at3 = [](ScriptedInput::Event event) {
        return [event](unsigned long poll) { return poll == 3 ? event : ScriptedInput::Event::Nothing; };
    };
    const std::vector<Case> cases{
        {"byte", at3(ScriptedInput::Event::Byte), 0xFFFFFFFFu, 3, "Stopping DNSSD discovery as requested by stdin"},
        {"end of input", at3(ScriptedInput::Event::End), 0xFFFFFFFFu, 3,
         "Stopping DNSSD discovery as requested by stdin"},
        {"input failure", at3(ScriptedInput::Event::Failure), 0xFFFFFFFFu, 3,
         "Stopping DNSSD discovery as requested by stdin"},
        {"SIGINT",
         [](unsigned long poll) {
             if (poll == 3) {
                 std::raise(SIGINT);
             }
             return ScriptedInput::Event::Nothing;
         },
         0xFFFFFFFFu, 3, "Stopped DNSSD discovery"},
        {"SIGTERM",
         [](unsigned long poll) {
             if (poll == 4) {
                 std::raise(SIGTERM);
             }
             return ScriptedInput::Event::Nothing;
         },
         0xFFFFFFFFu, 4, "Stopped DNSSD discovery"},
        // More than one second: the turn at 1.1 s.
        {"time limit", [](unsigned long) { return ScriptedInput::Event::Nothing; }, 1, 12,
         "Stopping DNSSD discovery after required timeout"},
    };
    struct sigaction counting {};
    counting.sa_handler = countingDiscoveryHandler;
    sigemptyset(&counting.sa_mask);
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    sigaction(SIGINT, &counting, &previousInt);
    sigaction(SIGTERM, &counting, &previousTerm);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        out.str("");
        input.onPoll = c.onPoll;
        EXPECT_TRUE(run(c.timeLimit));
        EXPECT_EQ(input.polls, c.polls);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(names().size(), 1u);
        EXPECT_EQ(testHandlerCalls, 0);
    }
    std::raise(SIGINT);
    std::raise(SIGTERM);
    EXPECT_EQ(testHandlerCalls, 2);
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

// In a pipe session the request's own line end is still queued when the discovery starts: it does not stop
// the discovery, the next byte does. Anything else already queued stops it at the first turn and stays
// queued: a request sent as the stop is read and answered after the discovery.
TEST_F(DeviceDiscoveryTest, TheRequestsOwnLineEndDoesNotStopIt)
{
    input.queued = " \r\n";
    input.onPoll = [](unsigned long poll) {
        return poll == 4 ? ScriptedInput::Event::Byte : ScriptedInput::Event::Nothing;
    };
    EXPECT_TRUE(run());
    EXPECT_EQ(input.polls, 4u);

    input.queued = "\n{\"cmd\":\"close\"}";
    EXPECT_TRUE(run());
    EXPECT_EQ(input.polls, 1u);
    EXPECT_EQ(input.queued, "{\"cmd\":\"close\"}") << "a stop that is no blank is not taken";
}

// A refused browse fails the discovery after the USB line; a later discovery in the same process lists
// nothing of an earlier one.
TEST_F(DeviceDiscoveryTest, ARefusedBrowseFailsAndALaterDiscoveryStartsAfresh)
{
    usb.add(std::make_shared<FakeCp2130UsbDevice>("CP-0001"));
    input.onPoll = [&](unsigned long poll) {
        if (poll == 2) {
            announce("K410B-F SN2", "ctrl2.local.", 1);
        }
        return poll == 3 ? ScriptedInput::Event::Byte : ScriptedInput::Event::Nothing;
    };
    EXPECT_TRUE(run());
    EXPECT_EQ(names(),
              (std::vector<std::vector<std::string>>{{"K410A-PNS CP-0001"}, {"K410A-PNS CP-0001", "K410B-F SN2"}}));

    out.str("");
    usb.initError = LIBUSB_ERROR_OTHER; // the bus cannot be listed: the USB list is empty
    CommandLineArgs args;
    args.number1 = 0xFFFFFFFFu;
    std::unique_ptr<OutputMessage> reply;
    OperationContext context(args, true, reply);
    auto refusing = std::make_unique<FakeDnsSdResponder>();
    refusing->refuseBrowse = true;
    input.onPoll = nullptr;
    input.polls = 0;
    discoverDevices(context, input, std::move(refusing));
    EXPECT_FALSE(context.ok);
    EXPECT_EQ(input.polls, 0u) << "no turn ran";
    EXPECT_EQ(out.str(), "{\"cmd\":\"device_discovery_reply\",\"params\":{\"devices\":[]}}\n");
    EXPECT_TRUE(log.contains("Exception in DNSSD discovery: DNS-SD browse failed with error -65537"));
}

} // namespace
