/*
 * Exercises the DNS-SD discovery helper against a fake responder and, at the end, a real avahi
 * daemon. In the fixture tests a lambda sends service and host events to the helper through the
 * fake, the helper calls recordReport, and that stores the records as JSON in the global g_reports
 * for the test to count and compare. As g_reports is shared, it must be cleared before a test
 * relies on its contents. Reachability is tried for real, on local TCP ports that listen or
 * refuse. The avahi test announces a service itself and waits for its report, or skips.
 */
#include "DNSSDDiscoveryHelper.h"
#include "DnsSdResponder.h"
#include "FakeDnsSdResponder.h"
#include "HangGuard.h"
#include "LogCapture.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>

#include <gtest/gtest.h>

#include <dns_sd.h>

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace Corvane;
using Corvane::Testing::LogCapture;

// What the discovery callback was given: each report as the JSON of its records, sorted by name.
struct Reports {
    std::mutex mutex;
    // Notified after a report is stored, for a test that has to wait for a report from another
    // thread.
    std::condition_variable changed;
    std::vector<std::vector<nlohmann::json>> reports;

    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports.size();
    }
    std::vector<nlohmann::json> last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns a copy, so the caller can inspect it without holding the mutex. No report at all
        // and a report without records both come back as an empty vector, which is why tests check
        // count() first.
        return reports.empty() ? std::vector<nlohmann::json>{} : reports.back();
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        reports.clear();
    }
};

// Global because the callback receives only the devices and a number, with nothing that could lead
// it to the running test.
Reports g_reports;

// Turns the records into JSON during the call, so no device pointer is kept after it returns.
void recordReport(std::vector<IDeviceDiscoveryInfo *> devices, std::int32_t kind)
{
    EXPECT_EQ(kind, 1);
    std::vector<nlohmann::json> report;
    for (const auto *device : devices) {
        report.push_back(device->toJson());
    }
    // Sorting lets the tests address records by index whatever order the helper lists them in.
    std::sort(report.begin(), report.end(),
              [](const auto &a, const auto &b) { return a["name"].template get<std::string>() < b["name"]; });
    {
        // The lock covers only the insertion and is released before the notification, so a woken
        // waiter can take it at once.
        std::lock_guard<std::mutex> lock(g_reports.mutex);
        g_reports.reports.push_back(std::move(report));
    }
    g_reports.changed.notify_all();
}

using FakeResponder = Corvane::Testing::FakeDnsSdResponder;
using Corvane::Testing::httpService;

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        auto responder = std::make_unique<FakeResponder>();
        // The raw pointer is taken before ownership moves to the helper. It is for use only while
        // the helper lives.
        fake = responder.get();
        helper = std::make_unique<DNSSDDiscoveryHelper>(0, nullptr, recordReport, std::move(responder));
    }

    void TearDown() override { helper.reset(); }

    // The server never accepts, yet connecting to it succeeds: the kernel completes connections to
    // a listening socket by itself.
    std::uint16_t openPort() const { return server.address().port(); }

    // A port that refuses connections at once.
    static std::uint16_t closedPort()
    {
        // Port 0 lets the system pick a free port. Once the probe is closed nothing listens there,
        // so a connection is refused rather than left to time out.
        Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
        const std::uint16_t port = probe.address().port();
        probe.close();
        return port;
    }

    LogCapture log{7};
    Poco::Net::ServerSocket server{Poco::Net::SocketAddress("127.0.0.1", 0)};
    FakeResponder *fake = nullptr;
    std::unique_ptr<DNSSDDiscoveryHelper> helper;
};

TEST_F(DiscoveryTest, ReportsAdditionsRemovalsAndReachabilityFromTheEventThread)
{
    helper->start();
    EXPECT_TRUE(fake->started);
    EXPECT_EQ(fake->browses, std::vector<std::string>{"_http._tcp."});
    const std::uint16_t port = openPort();

    fake->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
        events.onServiceFound(browser, httpService("Printer 5"));
        events.onServiceFound(browser, httpService("K420A-X1 SN1"));
        // The printer is resolved here although the helper never asked for it. The host list
        // checked below shows that this event is ignored too.
        events.onServiceResolved(browser, httpService("Printer 5", "printer.local.", port));
        events.onServiceResolved(browser, httpService("K420A-X1 SN1", "ctrl1.local.", port));
    });
    // Only controllers are resolved; a resolved service waits for its host before it is reported.
    EXPECT_EQ(fake->resolves, std::vector<std::string>{"K420A-X1 SN1"});
    EXPECT_EQ(fake->resolveOptions, std::vector<int>{1});
    EXPECT_EQ(fake->hostResolves, std::vector<std::string>{"ctrl1.local."});
    EXPECT_EQ(g_reports.count(), 0u);

    fake->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
        // The host's address completes the record, and only now does the first report go out.
        events.onHostResolved(browser, "ctrl1.local.", "127.0.0.1");
    });
    ASSERT_EQ(g_reports.count(), 1u);
    ASSERT_EQ(g_reports.last().size(), 1u);
    // The name "K420A-X1 SN1" yields model "K420A" and serial "SN1". The JSON library keeps object
    // keys in alphabetical order, so the whole text can be compared.
    const std::string expected = R"({"address":"127.0.0.1","connection_string":"https://127.0.0.1:)" +
                                 std::to_string(port) + R"(","host":"ctrl1.local.","model":"K420A",)" +
                                 R"("model_accurate":true,"name":"K420A-X1 SN1","pingable":true,"port":)" +
                                 std::to_string(port) + R"(,"proto_identifier":"127.0.0.1:)" + std::to_string(port) +
                                 R"(","protocol":"https","serial":"SN1"})";
    EXPECT_EQ(g_reports.last()[0].dump(), expected);
    EXPECT_TRUE(log.contains("Device appear:    K420A-X1 SN1 (ctrl1.local.@127.0.0.1:" + std::to_string(port) + ") 1"));

    const std::uint16_t refused = closedPort();
    fake->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
        events.onServiceResolved(browser, httpService("K410B-F SN2", "ctrl2.local.", refused));
        events.onHostResolved(browser, "ctrl2.local.", "127.0.0.1");
        // No service waits for this host. The three events together add one report, taking the
        // count from 1 to 2.
        events.onHostResolved(browser, "unknown.local.", "127.0.0.1");
    });
    ASSERT_EQ(g_reports.count(), 2u);
    ASSERT_EQ(g_reports.last().size(), 2u);
    // "K410B-F SN2" sorts before "K420A-X1 SN1", so index 0 is the controller whose port refuses.
    EXPECT_EQ(g_reports.last()[0]["name"], "K410B-F SN2");
    EXPECT_EQ(g_reports.last()[0]["pingable"], false);
    EXPECT_EQ(g_reports.last()[1]["pingable"], true);

    // A second resolution keeps the record but resolves its host again.
    fake->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
        events.onServiceResolved(browser, httpService("K420A-X1 SN1", "elsewhere.local.", port));
    });
    EXPECT_EQ(fake->hostResolves.back(), "elsewhere.local.");
    // The new host has not answered, so nothing is reported. The removal logged below still shows
    // ctrl1.local. and its address.
    EXPECT_EQ(g_reports.count(), 2u);

    fake->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
        // Only the second of these removals has a record to drop: the printer never had one, and
        // the repeated name is already gone. The count therefore rises by one, to 3.
        events.onServiceRemoved(browser, httpService("Printer 5"));
        events.onServiceRemoved(browser, httpService("K420A-X1 SN1"));
        events.onServiceRemoved(browser, httpService("K420A-X1 SN1"));
    });
    ASSERT_EQ(g_reports.count(), 3u);
    ASSERT_EQ(g_reports.last().size(), 1u);
    EXPECT_EQ(g_reports.last()[0]["name"], "K410B-F SN2");
    EXPECT_TRUE(log.contains("Device disappear: K420A-X1 SN1 (ctrl1.local.@127.0.0.1:" + std::to_string(port) + ")"));

    helper->stop();
    EXPECT_TRUE(fake->stopped);
}

TEST_F(DiscoveryTest, RefreshReportsOnceAfterAReachabilityChange)
{
    const std::uint16_t port = openPort();
    // The events reach the helper through the fake although start() was not called.
    fake->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
        events.onServiceResolved(browser, httpService("K430B-X1 SN3", "ctrl3.local.", port));
        events.onHostResolved(browser, "ctrl3.local.", "127.0.0.1");
    });
    ASSERT_EQ(g_reports.count(), 1u);
    EXPECT_EQ(g_reports.last().at(0)["pingable"], true);

    // The port still answers as it did when the record was reported, so a refresh without a change
    // stays silent.
    helper->refreshHostsConnectivity();
    EXPECT_EQ(g_reports.count(), 1u);

    // Closing the listening socket turns the same port into a refusing one. The next refresh
    // reports that change, and the one after it finds nothing new.
    server.close();
    helper->refreshHostsConnectivity();
    ASSERT_EQ(g_reports.count(), 2u);
    EXPECT_EQ(g_reports.last().at(0)["pingable"], false);
    // 111 is the Linux error number for a refused connection.
    EXPECT_TRUE(log.contains("ping error for 127.0.0.1:" + std::to_string(port) + ": [111] Connection refused"));

    helper->refreshHostsConnectivity();
    EXPECT_EQ(g_reports.count(), 2u);
}

TEST_F(DiscoveryTest, TwoServicesOnOneHostShareTheHostEntry)
{
    // Reachability plays no part here. A refusing port keeps the connection attempts short.
    const std::uint16_t refused = closedPort();
    fake->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
        events.onServiceResolved(browser, httpService("K420B-X1 A", "shared.local.", refused));
        events.onServiceResolved(browser, httpService("K420B-X1 B", "shared.local.", refused));
        events.onHostResolved(browser, "shared.local.", "127.0.0.1");
    });
    ASSERT_EQ(g_reports.count(), 1u);
    const auto report = g_reports.last();
    ASSERT_EQ(report.size(), 2u);
    // Only the service resolved last follows the host.
    EXPECT_EQ(report[0]["address"], "");
    EXPECT_EQ(report[1]["address"], "127.0.0.1");

    fake->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
        events.onServiceRemoved(browser, httpService("K420B-X1 A"));
        events.onHostResolved(browser, "shared.local.", "127.0.0.2");
    });
    ASSERT_EQ(g_reports.count(), 2u);
    EXPECT_EQ(g_reports.last().at(0)["address"], "127.0.0.1");
}

// One thread adds and removes services while the other keeps refreshing. Since recordReport reads
// each record it is given, a record freed too early would be touched there.
TEST_F(DiscoveryTest, EventsAndRefreshesFromTwoThreadsAtOnce)
{
    const std::uint16_t refused = closedPort();
    std::atomic<bool> done{false};
    std::thread events([&] {
        fake->onEventThread([&](IDnsSdListener &listener, IDnsSdBrowser &browser) {
            for (int i = 0; i < 60; ++i) {
                const std::string name = "K410A-C " + std::to_string(i);
                // Seven host names serve 60 services, so hosts are shared and come back: services
                // 0, 7 and 14 all use h0.local.
                const std::string host = "h" + std::to_string(i % 7) + ".local.";
                listener.onServiceResolved(browser, httpService(name, host, refused));
                listener.onHostResolved(browser, host, "127.0.0.1");
                // Even numbers are removed again at once, which leaves the 30 odd ones from 1 to
                // 59.
                if (i % 2 == 0) {
                    listener.onServiceRemoved(browser, httpService(name));
                }
            }
        });
        done = true;
    });
    while (!done) {
        helper->refreshHostsConnectivity();
    }
    // The thread is joined before the last refresh, so the final checks read a settled list.
    events.join();
    helper->refreshHostsConnectivity();
    // Every report printed only live records; the last one lists the services that stayed.
    EXPECT_GT(g_reports.count(), 30u);
    const auto last = g_reports.last();
    EXPECT_EQ(last.size(), 30u);
    for (const auto &record : last) {
        // The serial is the number after the space, as in "K410A-C 7", so an odd value marks a
        // service that was not removed.
        EXPECT_EQ(std::stoi(record["serial"].get<std::string>()) % 2, 1);
    }
}

// start() logs the failure and also throws it on to the caller. TearDown then destroys a helper
// that never started.
TEST_F(DiscoveryTest, RefusedBrowsingFailsStartWithItsMessage)
{
    fake->refuseBrowse = true;
    EXPECT_THROW(helper->start(), DnsSdException);
    EXPECT_TRUE(log.contains("Exception initializing DNSSD: DNS-SD browse failed with error -65537"));
}

// A receiver that keeps each list until the next one, as the front end does, and prints the kept list when
// a new one arrives: a removed record must outlive the report that drops it.
std::vector<IDeviceDiscoveryInfo *> g_kept;
// Filled only when a further report arrives, so one entry means that one kept record could still
// be read at that moment.
std::vector<std::string> g_printedBeforeReplacing;

void keepUntilNextReport(std::vector<IDeviceDiscoveryInfo *> devices, std::int32_t)
{
    // These pointers come from the previous report. They are read before being replaced, while the
    // helper must still keep the removed record alive.
    for (const auto *device : g_kept) {
        g_printedBeforeReplacing.push_back(device->toJson().dump());
    }
    g_kept = std::move(devices);
}

TEST(DiscoveryRemoval, ARemovedRecordLivesUntilTheReportThatDropsIt)
{
    // Both are globals. Pointers left by an earlier run that stopped at a failed assertion would
    // otherwise be read by the first report.
    g_kept.clear();
    g_printedBeforeReplacing.clear();
    auto responder = std::make_unique<FakeResponder>();
    FakeResponder *fake = responder.get();
    {
        DNSSDDiscoveryHelper helper(0, nullptr, keepUntilNextReport, std::move(responder));
        fake->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
            // With port 0 the record can never be reachable, but it is reported all the same.
            events.onServiceResolved(browser, httpService("K420A-X1 SN9", "ctrl9.local.", 0));
            events.onHostResolved(browser, "ctrl9.local.", "127.0.0.1");
        });
        ASSERT_EQ(g_kept.size(), 1u);
        fake->onEventThread([&](IDnsSdListener &events, IDnsSdBrowser &browser) {
            events.onServiceRemoved(browser, httpService("K420A-X1 SN9"));
        });
        // The removal reported an empty list, and its arrival caused the old record to be printed.
        EXPECT_TRUE(g_kept.empty());
        ASSERT_EQ(g_printedBeforeReplacing.size(), 1u);
        EXPECT_NE(g_printedBeforeReplacing[0].find(R"("name":"K420A-X1 SN9")"), std::string::npos);
    }
    g_kept.clear();
}

TEST(DiscoveryReachability, EmptyAddressOrPortZeroIsNeverReachable)
{
    EXPECT_FALSE(DNSSDDiscoveryHelper::isReachable("", 80));
    EXPECT_FALSE(DNSSDDiscoveryHelper::isReachable("127.0.0.1", 0));
}

// Tells whether a browse can be started. Its results are never processed, so the callback stays
// empty and only the returned error code counts.
bool avahiAnswers()
{
    DNSServiceRef probe = nullptr;
    if (DNSServiceBrowse(
            &probe, 0, 0, "_http._tcp", nullptr,
            [](DNSServiceRef, DNSServiceFlags, std::uint32_t, DNSServiceErrorType, const char *, const char *,
               const char *, void *) {},
            nullptr) != kDNSServiceErr_NoError) {
        return false;
    }
    DNSServiceRefDeallocate(probe);
    return true;
}

// An avahi daemon of the test's own on a private message bus, in a network namespace of its own with only a
// multicast-enabled loopback: its announcements and queries never leave this machine. Both processes end with
// the object.
class PrivateAvahi {
public:
    // Each step needs the one before: configuration files, the bus, its address in the
    // environment, then avahi. An early return leaves _running false, and the destructor cleans up
    // whatever was started.
    PrivateAvahi()
    {
        // Root is required because a new network namespace cannot be made without privileges.
        if (geteuid() != 0 || access("/usr/bin/dbus-daemon", X_OK) != 0 ||
            access("/usr/sbin/avahi-daemon", X_OK) != 0 || access("/usr/bin/unshare", X_OK) != 0) {
            return;
        }
        Poco::File(_dir).createDirectories();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the daemon reads it.
        std::ofstream(_dir + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>system</type><listen>unix:path="
            << _dir << "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
            << "<allow own=\"*\"/><allow send_type=\"method_call\"/><allow send_destination=\"*\"/>"
            << "<allow receive_sender=\"*\"/></policy></busconfig>\n";
        std::ofstream(_dir + "/avahi.conf") << "[server]\nuse-ipv6=no\nenable-dbus=yes\nallow-interfaces=lo\n"
                                               "[publish]\npublish-hinfo=no\npublish-workstation=no\n";
        // exec replaces the shell with the daemon, so the returned pid is the daemon's own and
        // stop() signals the right process.
        _bus = spawn("exec dbus-daemon --nofork --config-file=" + _dir + "/bus.conf");
        if (!waitFor([&] { return Poco::File(_dir + "/bus").exists(); })) {
            return;
        }
        // Must precede the next spawn, because avahi inherits this environment and finds the
        // private bus through it.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + _dir + "/bus").c_str(), 1);
        _avahi = spawn("exec unshare --net sh -c 'ip link set lo up && ip link set lo multicast on && "
                       "exec avahi-daemon --no-drop-root --no-chroot --no-rlimits -f " +
                           _dir + "/avahi.conf'",
                       _dir + "/avahi.log");
        // Browsing before the daemon has finished its start-up finds nothing; it says when it has.
        _running = waitFor([&] {
                       // The log is reopened and read from its beginning on each try, as the
                       // daemon is still writing to it.
                       std::ifstream log(_dir + "/avahi.log");
                       const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
                       return text.find("Server startup complete") != std::string::npos;
                   }) &&
                   avahiAnswers();
    }

    ~PrivateAvahi()
    {
        // Avahi is a client of the bus, so it is stopped first.
        stop(_avahi);
        stop(_bus);
        if (_bus > 0) {
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
        // The directory does not exist if the constructor gave up at its first check. Removing a
        // missing path throws, and an exception leaving a destructor ends the program.
        Poco::File(_dir).exists() ? Poco::File(_dir).remove(true) : void();
    }

    bool running() const { return _running; }

private:
    // Returns the child's pid, or -1 if the shell could not be started. A command that fails
    // inside the shell still yields a pid and shows only when waitFor runs out.
    static pid_t spawn(const std::string &command, const std::string &output = "/dev/null")
    {
        const std::string line = command + " >" + output + " 2>&1";
        char *const argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"), const_cast<char *>(line.c_str()),
                              nullptr};
        pid_t pid = -1;
        return posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0 ? pid : -1;
    }

    template <typename Ready>
    static bool waitFor(Ready ready)
    {
        // 50 tries with 100 ms between them give a daemon about 5 seconds.
        for (int i = 0; i < 50; ++i) {
            if (ready()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    static void stop(pid_t pid)
    {
        // The check matters for -1, the value of a process never started: kill() takes it to mean
        // all processes the caller may signal, and 0 to mean its own group.
        if (pid <= 0) {
            return;
        }
        kill(pid, SIGTERM);
        // Allows about 3 seconds for an orderly end. waitpid also collects the exit status, so no
        // zombie remains.
        for (int i = 0; i < 30; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // SIGKILL cannot be caught or ignored, so here a blocking wait is acceptable.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    // Only a name is chosen here; the constructor creates the directory.
    std::string _dir = Poco::TemporaryFile::tempName();
    pid_t _bus = -1;
    pid_t _avahi = -1;
    bool _running = false;
};

// Against a real avahi daemon of the test's own, never the system's (whose announcements would reach the
// network); skipped where none can be started.
TEST(DiscoveryWithAvahi, FindsAControllerAnnouncedOnThisHost)
{
    g_reports.clear();
    // The last argument 0 keeps a value that is already set.
    setenv("AVAHI_COMPAT_NOWARN", "1", 0);
    // The message bus library reads the bus address once per process: the private bus is named before its
    // first use.
    PrivateAvahi privateAvahi;
    if (!privateAvahi.running()) {
        GTEST_SKIP() << "no avahi daemon of the test's own could be started";
    }
    // Declared after privateAvahi and so destroyed before it, also when the test leaves early
    // through a skip.
    std::unique_ptr<DNSSDDiscoveryHelper> helper;
    try {
        helper = std::make_unique<DNSSDDiscoveryHelper>(0, nullptr, recordReport);
        helper->start();
    } catch (const std::exception &e) {
        GTEST_SKIP() << "avahi refuses to browse: " << e.what();
    }
    Poco::Net::ServerSocket server(Poco::Net::SocketAddress("127.0.0.1", 0));
    DNSServiceRef announcement = nullptr;
    // The service stays announced as long as this reference is kept. The port must be passed in
    // network byte order, hence htons.
    const DNSServiceErrorType error =
        DNSServiceRegister(&announcement, 0, 0, "K420A-X1 AVAHI-TEST", "_http._tcp", nullptr, nullptr,
                           htons(server.address().port()), 0, nullptr, nullptr, nullptr);
    if (error != kDNSServiceErr_NoError) {
        GTEST_SKIP() << "avahi refuses to announce a service: " << error;
    }
    bool seen = false;
    {
        std::unique_lock<std::mutex> lock(g_reports.mutex);
        // Looks through all stored reports, so one that came in before the wait counts too. The
        // wait releases the mutex, without which recordReport could not store anything.
        seen = g_reports.changed.wait_for(lock, Corvane::Testing::kHangGuard, [] {
            for (const auto &report : g_reports.reports) {
                for (const auto &record : report) {
                    if (record["name"] == "K420A-X1 AVAHI-TEST") {
                        return true;
                    }
                }
            }
            return false;
        });
    }
    DNSServiceRefDeallocate(announcement);
    helper->stop();
    // With the helper gone no further report can come, and the last one can be examined.
    helper.reset();
    EXPECT_TRUE(seen);
    const auto last = g_reports.last();
    const auto record =
        std::find_if(last.begin(), last.end(), [](const auto &r) { return r["name"] == "K420A-X1 AVAHI-TEST"; });
    // Withdrawing the announcement may already have produced a report without the record, so its
    // fields are checked only if it is still listed.
    if (record != last.end()) {
        EXPECT_EQ((*record)["port"], server.address().port());
        EXPECT_EQ((*record)["serial"], "AVAHI-TEST");
        EXPECT_EQ((*record)["pingable"], true);
    }
}

} // namespace
