/*
 * Records the requests a DNS-SD client makes and lets a test raise events on the current listener.
 * Requests and events use separate mutexes, so a listener can issue new requests while it handles
 * an event.
 */
#include "FakeDnsSdResponder.h"

#include <thread>

namespace Corvane::Testing {

void FakeDnsSdResponder::browse(const std::string &type, const std::string &, int, std::int32_t)
{
    if (refuseBrowse) {
        throw DnsSdException("DNS-SD browse failed with error -65537", -65537);
    }
    std::lock_guard<std::mutex> lock(requestMutex);
    browses.push_back(type);
}

void FakeDnsSdResponder::resolve(const DnsSdService &service, int options)
{
    std::lock_guard<std::mutex> lock(requestMutex);
    resolves.push_back(service.name);
    resolveOptions.push_back(options);
}

void FakeDnsSdResponder::resolveHost(const std::string &host, int, std::int32_t)
{
    std::lock_guard<std::mutex> lock(requestMutex);
    hostResolves.push_back(host);
}

void FakeDnsSdResponder::setListener(IDnsSdListener *newListener)
{
    std::lock_guard<std::recursive_mutex> lock(_eventMutex);
    _listener = newListener;
}

// The lock is held while the events run, so another thread's setListener waits for them to finish.
// It is recursive so that a handler can change the listener itself. Without a listener the events
// are skipped. The caller must not hold a lock the handler needs, because it waits in join.
void FakeDnsSdResponder::onEventThread(const std::function<void(IDnsSdListener &, IDnsSdBrowser &)> &events)
{
    std::thread thread([&] {
        std::lock_guard<std::recursive_mutex> lock(_eventMutex);
        if (_listener != nullptr) {
            events(*_listener, *this);
        }
    });
    thread.join();
}

DnsSdService httpService(const std::string &name, const std::string &host, std::uint16_t port)
{
    DnsSdService s;
    s.name = name;
    s.type = "_http._tcp.";
    s.domain = "local.";
    s.host = host;
    s.port = port;
    return s;
}

} // namespace Corvane::Testing
