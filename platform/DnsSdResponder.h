// The small DNS-SD interface device discovery needs: browse for a service type, resolve a service, resolve a
// host to an address, with the results raised as events on the responder's own thread. The implementation
// sits on avahi's Bonjour-compatible dns_sd.h; host addresses come from the system resolver.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace Corvane {

struct DnsSdService {
    std::int32_t interfaceIndex = 0;
    std::string name;
    std::string type;
    std::string domain;
    std::string host;
    std::uint16_t port = 0;
};

class DnsSdException : public std::runtime_error {
public:
    DnsSdException(const std::string &message, int code) : std::runtime_error(message), _code(code) {}
    int code() const { return _code; }

private:
    int _code;
};

class IDnsSdBrowser;

class IDnsSdListener {
public:
    virtual ~IDnsSdListener() = default;
    virtual void onServiceFound(IDnsSdBrowser &browser, const DnsSdService &service) = 0;
    virtual void onServiceRemoved(IDnsSdBrowser &browser, const DnsSdService &service) = 0;
    virtual void onServiceResolved(IDnsSdBrowser &browser, const DnsSdService &service) = 0;
    virtual void onHostResolved(IDnsSdBrowser &browser, const std::string &host, const std::string &address) = 0;
};

class IDnsSdBrowser {
public:
    virtual ~IDnsSdBrowser() = default;
    // Each throws DnsSdException when the library refuses.
    virtual void browse(const std::string &type, const std::string &domain, int options,
                        std::int32_t interfaceIndex) = 0;
    virtual void resolve(const DnsSdService &service, int options) = 0;
    virtual void resolveHost(const std::string &host, int options, std::int32_t interfaceIndex) = 0;
    // One listener at a time; null unsubscribes. Returns once no event is being delivered to the old one.
    virtual void setListener(IDnsSdListener *listener) = 0;
};

class IDnsSdResponder {
public:
    virtual ~IDnsSdResponder() = default;
    virtual IDnsSdBrowser &browser() = 0;
    // Starts the event thread.
    virtual void start() = 0;
    // Stops the event thread; no event arrives afterwards.
    virtual void stop() = 0;
};

// The responder over the system's DNS-SD library.
std::unique_ptr<IDnsSdResponder> createDnsSdResponder();

} // namespace Corvane
