#include "DiscoveryOperations.h"

#include "Clock.h"
#include "CtrlUsbDetector.h"
#include "DNSSDDiscoveryHelper.h"
#include "DeviceDiscoveryInfoEth.h"
#include "DeviceDiscoveryReplyMessage.h"
#include "Log.h"
#include "ReplyPrinter.h"
#include "RequestIntake.h"
#include "StopSignal.h"

#include <Poco/Exception.h>

#include <chrono>
#include <exception>
#include <mutex>
#include <string_view>
#include <vector>

namespace Corvane {

namespace {

constexpr std::uint32_t kNoTimeLimit = 0xFFFFFFFFu;
constexpr std::chrono::milliseconds kInputPoll{50};
constexpr std::chrono::milliseconds kTurn{100};
constexpr std::chrono::milliseconds kUsbPeriod{2500};
constexpr std::chrono::milliseconds kReachabilityPeriod{5000};

// The latest results of both sources. USB results arrive on the main thread, DNS-SD results on the library's
// thread, so the lists and the printed line share one lock. The lists own their entries: the USB records of
// the enumeration they came from, and copies of the DNS-SD records, taken while the helper holds its own lock,
// so that a record the helper frees or updates later is never read here.
struct DiscoveredLists {
    std::mutex mutex;
    std::vector<std::unique_ptr<IDeviceDiscoveryInfo>> usb;
    std::vector<std::unique_ptr<IDeviceDiscoveryInfo>> network;

    void clear()
    {
        std::vector<std::unique_ptr<IDeviceDiscoveryInfo>> oldUsb;
        std::vector<std::unique_ptr<IDeviceDiscoveryInfo>> oldNetwork;
        std::lock_guard<std::mutex> lock(mutex);
        oldUsb.swap(usb);
        oldNetwork.swap(network);
    }
};

DiscoveredLists discovered;

// Replaces one list and prints the combined one; a list of another kind changes nothing but is printed.
void replaceAndPrint(std::vector<std::unique_ptr<IDeviceDiscoveryInfo>> fresh, std::int32_t kind)
{
    std::lock_guard<std::mutex> lock(discovered.mutex);
    // The entries replaced are freed when `fresh` goes, after the new ones have taken their place.
    if (kind == IDeviceDiscoveryInfo::kKindUsb) {
        discovered.usb.swap(fresh);
    } else if (kind == IDeviceDiscoveryInfo::kKindNetwork) {
        discovered.network.swap(fresh);
    }
    std::vector<IDeviceDiscoveryInfo *> combined;
    combined.reserve(discovered.usb.size() + discovered.network.size());
    for (const auto &device : discovered.usb) {
        combined.push_back(device.get());
    }
    for (const auto &device : discovered.network) {
        combined.push_back(device.get());
    }
    DeviceDiscoveryReplyMessage reply;
    reply.setDevices(combined);
    printReply(reply, true);
}

// The results callback of the DNS-SD helper: its records stay the helper's, this takes copies.
void onDevicesDiscovered(std::vector<IDeviceDiscoveryInfo *> devices, std::int32_t kind)
{
    try {
        std::vector<std::unique_ptr<IDeviceDiscoveryInfo>> copies;
        copies.reserve(devices.size());
        for (const IDeviceDiscoveryInfo *device : devices) {
            if (const auto *eth = dynamic_cast<const DeviceDiscoveryInfoEth *>(device)) {
                copies.push_back(std::make_unique<DeviceDiscoveryInfoEth>(*eth));
            }
        }
        replaceAndPrint(std::move(copies), kind);
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Exception in DNSSD discovery: %s", std::string(e.what()));
    }
}

void enumerateUsb()
{
    ZAN_LOG_DEBUG("Enumerating USB devices");
    std::vector<IDeviceDiscoveryInfo *> found;
    std::vector<std::unique_ptr<IDeviceDiscoveryInfo>> owned;
    try {
        CtrlUsbDetector::listDevices(found);
        owned.reserve(found.size());
    } catch (...) {
        for (IDeviceDiscoveryInfo *device : found) {
            delete device;
        }
        throw;
    }
    for (IDeviceDiscoveryInfo *device : found) {
        owned.emplace_back(device);
    }
    replaceAndPrint(std::move(owned), IDeviceDiscoveryInfo::kKindUsb);
}

bool passed(IClock::TimePoint since, IClock::TimePoint now, std::chrono::milliseconds period)
{
    return now - since > period;
}

// Steps 5 to 8 of a discovery: the loop until a stop request, between the start and the stop of the helper.
void discoveryLoop(DNSSDDiscoveryHelper &helper, IByteSource &input, std::uint32_t timeLimitSeconds)
{
    IClock &clock = processClock();
    const IClock::TimePoint start = clock.now();
    IClock::TimePoint lastUsb = start;
    IClock::TimePoint lastReachability = start;
    ZAN_LOG_DEBUG("Starting DNSSD discovery");
    helper.start();
    dropQueuedLineEnd(input);
    while (stopRequested == 0) {
        const IClock::TimePoint now = clock.now();
        const int polled = pollForStop(input, kInputPoll);
        // The end of input asks for the stop as a byte does: nothing else could ever end the discovery.
        if (polled == 0 || polled == -1 || input.atEnd()) {
            ZAN_LOG_DEBUG("Stopping DNSSD discovery as requested by stdin");
            stopRequested = 1;
        }
        if (timeLimitSeconds != kNoTimeLimit && passed(start, now, std::chrono::seconds(timeLimitSeconds))) {
            ZAN_LOG_DEBUG("Stopping DNSSD discovery after required timeout");
            stopRequested = 1;
        }
        if (passed(lastUsb, now, kUsbPeriod)) {
            enumerateUsb();
            lastUsb = clock.now();
        }
        if (passed(lastReachability, now, kReachabilityPeriod)) {
            ZAN_LOG_DEBUG("Checking pingable status");
            helper.refreshHostsConnectivity();
            lastReachability = clock.now();
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(now + kTurn - clock.now());
        if (remaining.count() > 0) {
            clock.sleepFor(remaining);
        }
    }
    ZAN_LOG_DEBUG("Stopping thread");
    helper.stop();
    ZAN_LOG_DEBUG("Stopped DNSSD discovery");
}

} // namespace

int fillDeviceDiscovery(DeviceDiscoveryMessage &, CommandLineArgs &args)
{
    args.number1 = kNoTimeLimit;
    ZAN_LOG_INFO("Device discovery message");
    return kIntakeReady;
}

void discoverDevices(OperationContext &c)
{
    discoverDevices(c, ConsoleReader::standardInput(), nullptr);
}

void discoverDevices(OperationContext &c, IByteSource &input, std::unique_ptr<IDnsSdResponder> responder)
{
    // A second discovery in the same process starts from empty lists.
    discovered.clear();
    // The process's earlier signal handling comes back when the discovery ends, so a later SIGTERM still
    // ends the process.
    ScopedStopSignalHandler signals;
    stopRequested = 0;
    bool ok = true;
    try {
        enumerateUsb();
        // Its destructor stops the responder's thread on every way out, so no result arrives afterwards.
        DNSSDDiscoveryHelper helper(0, nullptr, onDevicesDiscovered, std::move(responder));
        discoveryLoop(helper, input, c.args.number1);
    } catch (const Poco::Exception &e) {
        ZAN_LOG_ERROR("Exception in DNSSD discovery: %s", e.displayText());
        ok = false;
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Exception in DNSSD discovery: %s", std::string(e.what()));
        ok = false;
    }
    discovered.clear();
    c.ok = ok;
}

} // namespace Corvane
