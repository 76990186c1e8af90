/*
 * Turns DNS-SD events into a list of controllers and hands that list to a callback. A found
 * service with a known name is resolved; the resolved service becomes a record and its host is
 * looked up; the host's address is then stored and probed by TCP, and updateResults reports the
 * list. Both maps point at the same records, owned through the services map, and are used under
 * one recursive mutex. A removal or a changed probe result also reports. Events arrive through the
 * nested Listener, which the destructor detaches before freeing the maps.
 */
#include "DNSSDDiscoveryHelper.h"

#include "Log.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <chrono>
#include <exception>
#include <utility>

namespace Corvane {

namespace {

constexpr auto kDestructorLockWait = std::chrono::milliseconds(2000);
constexpr int kConnectTimeoutMicroseconds = 100'000;
constexpr int kResolveOnAllInterfaces = 1;

const char *const kHostResolved = "Corvane::DNSSDDiscoveryHelper::onHostResolved";
const char *const kRefresh = "Corvane::DNSSDDiscoveryHelper::refreshHostsConnectivity";
const char *const kUpdateResults = "Corvane::DNSSDDiscoveryHelper::updateResults";

// Runs `body` under the helper mutex; what it throws is logged and swallowed, and the mutex is released.
template <typename Mutex, typename Body>
void lockedRegion(Mutex &mutex, const char *region, Body &&body)
{
    // Taken outside the try, so the handlers below log with the mutex still held. The helper's
    // mutex is recursive, which lets a region run inside a lock its thread already has.
    std::lock_guard<Mutex> lock(mutex);
    try {
        body();
    } catch (const std::exception &e) {
        ZAN_LOG_WARNING("Exception inside locked region (%s): %s", std::string(region), std::string(e.what()));
    } catch (...) {
        ZAN_LOG_ERROR("Error inside locked region (%s)", std::string(region));
    }
}

} // namespace

// Forwards the browser's events to the helper. It keeps a plain reference, so the helper must
// outlive its use as a listener.
class DNSSDDiscoveryHelper::Listener final : public IDnsSdListener {
public:
    explicit Listener(DNSSDDiscoveryHelper &helper) : _helper(helper) {}
    void onServiceFound(IDnsSdBrowser &browser, const DnsSdService &service) override
    {
        _helper.onServiceFound(browser, service);
    }
    void onServiceRemoved(IDnsSdBrowser &browser, const DnsSdService &service) override
    {
        _helper.onServiceRemoved(browser, service);
    }
    void onServiceResolved(IDnsSdBrowser &browser, const DnsSdService &service) override
    {
        _helper.onServiceResolved(browser, service);
    }
    void onHostResolved(IDnsSdBrowser &browser, const std::string &host, const std::string &address) override
    {
        _helper.onHostResolved(browser, host, address);
    }

private:
    DNSSDDiscoveryHelper &_helper;
};

DNSSDDiscoveryHelper::DNSSDDiscoveryHelper(int argc, char **argv, ResultsCallback callback)
    : DNSSDDiscoveryHelper(argc, argv, callback, nullptr)
{
}

DNSSDDiscoveryHelper::DNSSDDiscoveryHelper(int argc, char **argv, ResultsCallback callback,
                                           std::unique_ptr<IDnsSdResponder> responder)
    : _state(new State), _callback(callback)
{
    try {
        ensureResponder(argc, argv);
        // A null responder, as the public three-argument constructor passes, selects the one
        // createDnsSdResponder makes.
        _responder = responder ? std::move(responder) : createDnsSdResponder();
        _listener = std::make_unique<Listener>(*this);
        _responder->browser().setListener(_listener.get());
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the raw state
        // pointer has to be freed here.
        delete _state;
        throw;
    }
}

DNSSDDiscoveryHelper::~DNSSDDiscoveryHelper()
{
    // The source of events goes first: the handlers use the maps that are freed further down.
    _responder->browser().setListener(nullptr);
    _responder.reset();
    if (!_state->mutex.try_lock_for(kDestructorLockWait)) {
        // Another thread still holds the maps: leave them, and the mutex, to it rather than free them under it.
        ZAN_LOG_ERROR("Timeout waiting for mutex to lock (~DNSSDDiscoveryHelper)");
        return;
    }
    try {
        for (auto &[name, record] : _state->services) {
            // The hosts entry is looked up through the record's own host name, so it must be
            // erased before the record is deleted. Deleting through the services map alone frees a
            // record once, though two maps point at it.
            _state->hosts.erase(record->host());
            delete record;
        }
        _state->services.clear();
    } catch (const std::exception &e) {
        ZAN_LOG_WARNING("Exception inside locked region (~DNSSDDiscoveryHelper): %s", std::string(e.what()));
    } catch (...) {
        ZAN_LOG_ERROR("Error inside locked region (~DNSSDDiscoveryHelper)");
    }
    // Unlocked by hand, since the mutex is itself part of the state deleted next.
    _state->mutex.unlock();
    delete _state;
}

bool DNSSDDiscoveryHelper::ensureResponder(int, char **)
{
    // The system's mDNS daemon is the responder here; there is nothing to probe or start.
    return true;
}

void DNSSDDiscoveryHelper::start()
{
    _responder->start();
    try {
        // Browsing needs a started responder. A DnsSdException from here is logged and passed on
        // to the caller; one from the responder's own start passes through without this log line.
        _responder->browser().browse(kServiceType, "", 0, 0);
    } catch (const DnsSdException &e) {
        ZAN_LOG_ERROR("Exception initializing DNSSD: %s", std::string(e.what()));
        throw;
    }
}

void DNSSDDiscoveryHelper::stop()
{
    _responder->stop();
}

void DNSSDDiscoveryHelper::onServiceFound(IDnsSdBrowser &browser, const DnsSdService &service)
{
    // The service type is shared by ordinary web servers, so the name decides: "K420A 123" gives
    // type 4 and is resolved, "Printer" gives 0 and is ignored.
    if (controllerTypeFromName(service.name) != 0) {
        browser.resolve(service, kResolveOnAllInterfaces);
    }
}

void DNSSDDiscoveryHelper::onServiceResolved(IDnsSdBrowser &browser, const DnsSdService &service)
{
    const std::int32_t type = controllerTypeFromName(service.name);
    if (type == 0) {
        return;
    }
    // The address stays empty and the record unreachable until onHostResolved fills them in.
    auto record = std::make_unique<DeviceDiscoveryInfoEth>(service.name, service.host, service.port, type, "", false);
    lockedRegion(_state->mutex, "onServiceResolved", [&] {
        // A name already known keeps its first record, whose pointer the receiver may hold; the
        // new one is freed when the handler returns.
        if (_state->services.find(service.name) == _state->services.end()) {
            DeviceDiscoveryInfoEth *kept = record.release();
            _state->services[kept->name()] = kept;
            _state->hosts[kept->host()] = kept;
        }
    });
    // Asked for a known name too, so that a new address for the same host still reaches the kept
    // record.
    browser.resolveHost(service.host, 0, service.interfaceIndex);
}

void DNSSDDiscoveryHelper::onHostResolved(IDnsSdBrowser &, const std::string &host, const std::string &address)
{
    ZAN_LOG_TRACE("FUNC_IN : %s", std::string(kHostResolved));
    bool changed = false;
    lockedRegion(_state->mutex, "onHostResolved", [&] {
        const auto it = _state->hosts.find(host);
        // A host without a record leaves `changed` false, and nothing is reported.
        if (it == _state->hosts.end()) {
            return;
        }
        DeviceDiscoveryInfoEth *record = it->second;
        record->setAddress(address);
        record->setPingable(isReachable(address, static_cast<std::uint16_t>(record->port())));
        ZAN_LOG_DEBUG("Device appear:    %s (%s@%s:%?i) %b", record->name(), record->host(), record->address(),
                      record->port(), record->pingable());
        // Set even if the address and the probe result are the same as before, so resolving a
        // known host again repeats the report.
        changed = true;
    });
    if (changed) {
        updateResults();
    }
    ZAN_LOG_TRACE("FUNC_OUT: %s", std::string(kHostResolved));
}

void DNSSDDiscoveryHelper::onServiceRemoved(IDnsSdBrowser &, const DnsSdService &service)
{
    if (controllerTypeFromName(service.name) == 0) {
        return;
    }
    std::unique_ptr<DeviceDiscoveryInfoEth> removed;
    lockedRegion(_state->mutex, "onServiceRemoved", [&] {
        ZAN_LOG_DEBUG("Device disappear:");
        const auto it = _state->services.find(service.name);
        if (it == _state->services.end()) {
            return;
        }
        // Ownership passes from the map to `removed`, declared outside the region so that the
        // record outlives both erasures and the report below.
        removed.reset(it->second);
        _state->services.erase(it);
        _state->hosts.erase(removed->host());
        ZAN_LOG_DEBUG("Device disappear: %s (%s@%s:%?i)", removed->name(), removed->host(), removed->address(),
                      removed->port());
    });
    if (removed) {
        // The receiver still holds the old list: the record is freed only once the new list has replaced it.
        updateResults();
    }
}

void DNSSDDiscoveryHelper::refreshHostsConnectivity()
{
    ZAN_LOG_TRACE("FUNC_IN : %s", std::string(kRefresh));
    // Probing works on copies with the mutex free, because a silent host costs up to 100 ms: ten
    // of them would otherwise block the event handlers for about a second.
    std::vector<DeviceDiscoveryInfoEth> copies;
    lockedRegion(_state->mutex, "refreshHostsConnectivity1", [&] {
        copies.reserve(_state->services.size());
        for (const auto &[name, record] : _state->services) {
            copies.push_back(*record);
        }
    });
    bool changed = false;
    for (auto &copy : copies) {
        const bool reachable = isReachable(copy.address(), static_cast<std::uint16_t>(copy.port()));
        if (reachable != copy.pingable()) {
            copy.setPingable(reachable);
            changed = true;
        }
    }
    lockedRegion(_state->mutex, "refreshHostsConnectivity2", [&] {
        for (const auto &copy : copies) {
            // Looked up again by name, since the record may have been removed and freed during the
            // probes; a missing one is skipped.
            const auto it = _state->services.find(copy.name());
            if (it != _state->services.end()) {
                it->second->setPingable(copy.pingable());
            }
        }
    });
    if (changed) {
        updateResults();
    }
    ZAN_LOG_TRACE("FUNC_OUT: %s", std::string(kRefresh));
}

void DNSSDDiscoveryHelper::updateResults()
{
    ZAN_LOG_TRACE("FUNC_IN : %s", std::string(kUpdateResults));
    {
        // Held across both regions, so no other thread can remove a record between gathering the
        // pointers and the callback's use of them. The regions lock the same mutex again, which
        // requires it to be recursive.
        std::lock_guard<std::recursive_timed_mutex> lock(_state->mutex);
        std::vector<IDeviceDiscoveryInfo *> devices;
        lockedRegion(_state->mutex, "updateResults1", [&] {
            devices.reserve(_state->services.size());
            for (const auto &[name, record] : _state->services) {
                devices.push_back(record);
            }
        });
        lockedRegion(_state->mutex, "updateResults2", [&] {
            if (_callback != nullptr) {
                // An exception from the callback ends in lockedRegion's log and does not reach the
                // event handler or refresh that led here.
                _callback(devices, kKindNetwork);
            }
        });
    }
    ZAN_LOG_TRACE("FUNC_OUT: %s", std::string(kUpdateResults));
}

bool DNSSDDiscoveryHelper::isReachable(const std::string &address, std::uint16_t port)
{
    // A record whose host is not resolved yet has an empty address and counts as unreachable
    // without a connection attempt.
    if (address.empty() || port == 0) {
        return false;
    }
    try {
        Poco::Net::StreamSocket socket;
        socket.connect(Poco::Net::SocketAddress(address, port), Poco::Timespan(kConnectTimeoutMicroseconds));
        socket.close();
        return true;
    } catch (const Poco::Exception &e) {
        // A refused or timed-out connection arrives here as a Poco exception and becomes false.
        ZAN_LOG_WARNING("ping error for %s:%?i: [%?i] %s", address, static_cast<int>(port), e.code(), e.displayText());
    }
    return false;
}

} // namespace Corvane
