// Finds controllers on the local network by DNS-SD ("_http._tcp."), resolves them to an address, tests whether
// they accept connections and reports the whole list to a callback whenever it changes.
#pragma once

#include "DeviceDiscoveryInfoEth.h"
#include "DnsSdResponder.h"
#include "IDeviceDiscoveryInfo.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Corvane {

class DNSSDDiscoveryHelper {
public:
    // Receives pointers to every known record (owned by the helper) and the kind 1, with the helper mutex held.
    using ResultsCallback = void (*)(std::vector<IDeviceDiscoveryInfo *> devices, std::int32_t kind);

    static constexpr std::int32_t kKindNetwork = 1;
    static constexpr const char *kServiceType = "_http._tcp.";

    DNSSDDiscoveryHelper(int argc, char **argv, ResultsCallback callback);
    // The same over another DNS-SD responder (tests use a fake one).
    DNSSDDiscoveryHelper(int argc, char **argv, ResultsCallback callback, std::unique_ptr<IDnsSdResponder> responder);
    ~DNSSDDiscoveryHelper();
    DNSSDDiscoveryHelper(const DNSSDDiscoveryHelper &) = delete;
    DNSSDDiscoveryHelper &operator=(const DNSSDDiscoveryHelper &) = delete;

    void start();
    void refreshHostsConnectivity();
    void stop();

    // Handlers of the browser's events.
    void onServiceFound(IDnsSdBrowser &browser, const DnsSdService &service);
    void onServiceRemoved(IDnsSdBrowser &browser, const DnsSdService &service);
    void onServiceResolved(IDnsSdBrowser &browser, const DnsSdService &service);
    void onHostResolved(IDnsSdBrowser &browser, const std::string &host, const std::string &address);

    // True when address:port accepts a TCP connection within 100 ms.
    static bool isReachable(const std::string &address, std::uint16_t port);

private:
    class Listener;
    // Kept apart so that a destructor that cannot take the mutex can leave it, and the maps, to the thread
    // that still holds them.
    struct State {
        std::recursive_timed_mutex mutex;
        std::unordered_map<std::string, DeviceDiscoveryInfoEth *> services;
        std::unordered_map<std::string, DeviceDiscoveryInfoEth *> hosts;
    };

    bool ensureResponder(int argc, char **argv);
    void updateResults();

    State *_state;
    std::unique_ptr<IDnsSdResponder> _responder;
    ResultsCallback _callback;
    std::unique_ptr<Listener> _listener;
};

} // namespace Corvane
