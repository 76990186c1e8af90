// A DNS-SD library stand-in: the test raises its events, from a thread of its own as the library does, and
// sees the requests it was given.
#pragma once

#include "DnsSdResponder.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Corvane::Testing {

class FakeDnsSdResponder final : public IDnsSdResponder, public IDnsSdBrowser {
public:
    IDnsSdBrowser &browser() override { return *this; }
    void start() override { started = true; }
    void stop() override { stopped = true; }
    void browse(const std::string &type, const std::string &domain, int options, std::int32_t interfaceIndex) override;
    void resolve(const DnsSdService &service, int options) override;
    void resolveHost(const std::string &host, int options, std::int32_t interfaceIndex) override;
    void setListener(IDnsSdListener *newListener) override;

    // Raises events on a separate thread and waits for them to be handled.
    void onEventThread(const std::function<void(IDnsSdListener &, IDnsSdBrowser &)> &events);

    bool started = false;
    bool stopped = false;
    bool refuseBrowse = false;
    std::mutex requestMutex;
    std::vector<std::string> browses;
    std::vector<std::string> resolves;
    std::vector<int> resolveOptions;
    std::vector<std::string> hostResolves;

private:
    std::recursive_mutex _eventMutex;
    IDnsSdListener *_listener = nullptr;
};

// A service of type "_http._tcp." in "local.".
DnsSdService httpService(const std::string &name, const std::string &host = "", std::uint16_t port = 0);

} // namespace Corvane::Testing
