/*
 * Browses for DNS-SD services, resolves them and looks up host addresses through the dns_sd C
 * library, passing results to one listener. Each call opens a library request and adds it to a
 * shared list. A worker thread polls the sockets of the unfinished requests, and processing a
 * reply runs a static callback that delivers the event on that thread. Host look-ups that the
 * library refuses or leaves unanswered move to a second queue, which the same thread works off
 * with getaddrinfo. Requests may be added before start(), but nothing is delivered until it runs.
 */
#include "DnsSdResponder.h"

#include <dns_sd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Corvane {

namespace {

// Also bounds how late an expired host look-up is noticed when no socket stirs, since expiry is
// only checked after poll returns.
constexpr int kPollIntervalMs = 250;
// The resolve option that asks for every interface.
constexpr int kResolveOnAllInterfaces = 1;
// A host that mDNS does not answer for within this time goes to the system resolver.
constexpr auto kHostQueryTimeout = std::chrono::seconds(5);

class AvahiResponder;

// One open library operation. Its address is the callback context, so it is held by unique_ptr and
// must not move while the ref is open. Destroying it does not free the ref; releaseFinished and
// stop do that first.
struct Request {
    DNSServiceRef ref = nullptr;
    // Marks the request for release at the end of the worker's round. The browse callback does not
    // set it, so a browse goes on after each reply.
    bool done = false;
    // Only resolves carry the service they resolve.
    std::unique_ptr<DnsSdService> service;
    // Only host look-ups carry their host and the time after which the system resolver is asked instead.
    std::string host;
    std::optional<std::chrono::steady_clock::time_point> expires;
    AvahiResponder *owner = nullptr;
};

// One object serves as both responder and browser. Three locks split the state: one for starting
// and stopping the thread, one for the two queues, one for the listener.
class AvahiResponder final : public IDnsSdResponder, public IDnsSdBrowser {
public:
    AvahiResponder()
    {
        if (pipe(_wake) != 0) {
            throw DnsSdException("Cannot create the DNS-SD wake pipe", -1);
        }
        // Both ends must not block: the worker drains the pipe until a read fails, and wake() must
        // return even when the pipe is full.
        fcntl(_wake[0], F_SETFL, O_NONBLOCK);
        fcntl(_wake[1], F_SETFL, O_NONBLOCK);
    }

    ~AvahiResponder() override
    {
        // The worker has to be joined before the pipe it polls is closed.
        stop();
        ::close(_wake[0]);
        ::close(_wake[1]);
    }

    IDnsSdBrowser &browser() override { return *this; }

    // Does nothing while a thread exists. After stop() the thread is joined, so a new one can be
    // started.
    void start() override
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        if (_thread.joinable()) {
            return;
        }
        // Set before the thread exists, or run() could see false and return at once.
        _running = true;
        _thread = std::thread([this] { run(); });
    }

    // Ends the worker and drops all requests and queued hosts, so a later start() does not resume
    // old browses. It must not be called from a listener event, because those run on the thread
    // joined here.
    void stop() override
    {
        {
            std::lock_guard<std::mutex> lock(_threadMutex);
            if (_thread.joinable()) {
                // The flag is cleared before the wake, so that the woken worker sees it instead of
                // going back to poll.
                _running = false;
                wake();
                _thread.join();
            }
        }
        std::vector<std::unique_ptr<Request>> requests;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            requests.swap(_requests);
            _pendingHosts.clear();
        }
        for (auto &request : requests) {
            DNSServiceRefDeallocate(request->ref);
        }
    }

    // An empty domain is passed as null, which lets the library choose its default domains.
    void browse(const std::string &type, const std::string &domain, int, std::int32_t interfaceIndex) override
    {
        auto request = std::make_unique<Request>();
        request->owner = this;
        const DNSServiceErrorType error =
            DNSServiceBrowse(&request->ref, 0, static_cast<std::uint32_t>(interfaceIndex), type.c_str(),
                             domain.empty() ? nullptr : domain.c_str(), &AvahiResponder::browseReply, request.get());
        if (error != kDNSServiceErr_NoError) {
            throw DnsSdException("DNS-SD browse failed with error " + std::to_string(error), error);
        }
        // The callback cannot have run yet, because the library calls back only from within
        // DNSServiceProcessResult. Moving the unique_ptr leaves the context address unchanged.
        add(std::move(request));
    }

    void resolve(const DnsSdService &service, int options) override
    {
        auto request = std::make_unique<Request>();
        request->owner = this;
        // The reply arrives after this call has returned, so the request keeps its own copy of the
        // service.
        request->service = std::make_unique<DnsSdService>(service);
        const std::uint32_t interfaceIndex =
            (options & kResolveOnAllInterfaces) != 0 ? 0 : static_cast<std::uint32_t>(service.interfaceIndex);
        const DNSServiceErrorType error =
            DNSServiceResolve(&request->ref, 0, interfaceIndex, service.name.c_str(), service.type.c_str(),
                              service.domain.c_str(), &AvahiResponder::resolveReply, request.get());
        if (error != kDNSServiceErr_NoError) {
            throw DnsSdException("DNS-SD resolve failed with error " + std::to_string(error), error);
        }
        add(std::move(request));
    }

    void resolveHost(const std::string &host, int, std::int32_t interfaceIndex) override
    {
        // The library has no address look-up call: ask mDNS for the host's A record, and the system resolver
        // when that is refused or stays unanswered.
        auto request = std::make_unique<Request>();
        request->owner = this;
        request->host = host;
        request->expires = std::chrono::steady_clock::now() + kHostQueryTimeout;
        const DNSServiceErrorType error =
            DNSServiceQueryRecord(&request->ref, 0, static_cast<std::uint32_t>(interfaceIndex), host.c_str(),
                                  kDNSServiceType_A, kDNSServiceClass_IN, &AvahiResponder::addressReply, request.get());
        // Unlike browse and resolve, a refusal here does not throw: the host is queued for the
        // system resolver instead.
        if (error != kDNSServiceErr_NoError) {
            std::lock_guard<std::mutex> lock(_mutex);
            _pendingHosts.push_back(host);
        } else {
            add(std::move(request));
            return;
        }
        wake();
    }

    // Waits for an event in progress on another thread, so once it returns the previous listener
    // gets no further events.
    void setListener(IDnsSdListener *listener) override
    {
        std::lock_guard<std::recursive_mutex> lock(_listenerMutex);
        _listener = listener;
    }

private:
    static void DNSSD_API browseReply(DNSServiceRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
                                      DNSServiceErrorType error, const char *name, const char *type, const char *domain,
                                      void *context)
    {
        auto *request = static_cast<Request *>(context);
        if (error != kDNSServiceErr_NoError || name == nullptr || type == nullptr) {
            return;
        }
        DnsSdService service;
        service.interfaceIndex = static_cast<std::int32_t>(interfaceIndex);
        service.name = name;
        service.type = type;
        service.domain = domain != nullptr ? domain : "";
        request->owner->deliver([&](IDnsSdListener &listener, IDnsSdBrowser &browser) {
            // The Add flag tells an arrival from a removal; both come through this one callback.
            if ((flags & kDNSServiceFlagsAdd) != 0) {
                listener.onServiceFound(browser, service);
            } else {
                listener.onServiceRemoved(browser, service);
            }
        });
    }

    static void DNSSD_API resolveReply(DNSServiceRef, DNSServiceFlags, std::uint32_t interfaceIndex,
                                       DNSServiceErrorType error, const char *, const char *host,
                                       std::uint16_t portNetworkOrder, std::uint16_t, const unsigned char *,
                                       void *context)
    {
        auto *request = static_cast<Request *>(context);
        // Set before the checks, so that a failed resolve is released too. A resolve therefore
        // ends with its first reply.
        request->done = true;
        if (error != kDNSServiceErr_NoError || host == nullptr || !request->service) {
            return;
        }
        DnsSdService service = *request->service;
        service.host = host;
        // The port comes in network byte order: port 80 arrives as bytes 00 50, which a
        // little-endian machine reads as 20480 until ntohs swaps them.
        service.port = ntohs(portNetworkOrder);
        // Takes the interface that answered, which can differ from the one browsed when every
        // interface was asked.
        service.interfaceIndex = static_cast<std::int32_t>(interfaceIndex);
        request->owner->deliver(
            [&](IDnsSdListener &listener, IDnsSdBrowser &browser) { listener.onServiceResolved(browser, service); });
    }

    static void DNSSD_API addressReply(DNSServiceRef, DNSServiceFlags flags, std::uint32_t, DNSServiceErrorType error,
                                       const char *, std::uint16_t type, std::uint16_t, std::uint16_t length,
                                       const void *data, std::uint32_t, void *context)
    {
        auto *request = static_cast<Request *>(context);
        // A reply that fails these tests leaves the request open, so it can still be answered or
        // expire. The test of done drops further addresses when one processing call delivers
        // several records.
        if (error != kDNSServiceErr_NoError || (flags & kDNSServiceFlagsAdd) == 0 || type != kDNSServiceType_A ||
            length != 4 || data == nullptr || request->done) {
            return;
        }
        request->done = true;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, data, text, sizeof text) == nullptr) {
            return;
        }
        const std::string address(text);
        request->owner->deliver([&](IDnsSdListener &listener, IDnsSdBrowser &browser) {
            listener.onHostResolved(browser, request->host, address);
        });
    }

    template <typename Event>
    void deliver(Event &&event)
    {
        // Held for the whole event, so the listener cannot be replaced while it is in use. The
        // mutex is recursive so that an event may itself call setListener.
        std::lock_guard<std::recursive_mutex> lock(_listenerMutex);
        if (_listener == nullptr) {
            return;
        }
        // Nothing may be thrown back through the library's C callbacks.
        try {
            event(*_listener, *this);
        } catch (...) {
        }
    }

    void add(std::unique_ptr<Request> request)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _requests.push_back(std::move(request));
        }
        // Interrupts the current poll, whose socket list was built without the new request.
        wake();
    }

    void wake()
    {
        const char byte = 1;
        // The result can be ignored: if the pipe is full, its unread bytes already make poll
        // return.
        [[maybe_unused]] const auto written = ::write(_wake[1], &byte, 1);
    }

    void run()
    {
        while (_running) {
            std::vector<pollfd> fds;
            // These plain pointers stay valid without the lock, because only this thread erases
            // requests and stop() joins it before taking the list.
            std::vector<Request *> polled;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                for (auto &request : _requests) {
                    if (!request->done) {
                        fds.push_back({DNSServiceRefSockFD(request->ref), POLLIN, 0});
                        polled.push_back(request.get());
                    }
                }
            }
            // The pipe goes last, so that fds[i] and polled[i] belong to the same request.
            fds.push_back({_wake[0], POLLIN, 0});
            if (poll(fds.data(), fds.size(), kPollIntervalMs) < 0) {
                // After a failed poll, such as one interrupted by a signal, revents says nothing,
                // so the round starts again.
                continue;
            }
            char drain[64];
            while (::read(_wake[0], drain, sizeof drain) > 0) {
            }
            // Replies are processed without holding _mutex, so an event may call browse or
            // resolve, which lock it, without deadlock.
            for (std::size_t i = 0; i < polled.size() && _running; ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                    DNSServiceProcessResult(polled[i]->ref) != kDNSServiceErr_NoError) {
                    polled[i]->done = true;
                }
            }
            // Must come before the pending hosts are worked off, so that a look-up expiring now is
            // retried in this same round.
            releaseFinished();
            resolvePendingHosts();
        }
    }

    void releaseFinished()
    {
        std::vector<std::unique_ptr<Request>> finished;
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            for (auto it = _requests.begin(); it != _requests.end();) {
                // A request already answered is passed over, or its host would be looked up a
                // second time. One made at 10 s expires at the first check from 15 s on.
                if (!(*it)->done && (*it)->expires && now >= *(*it)->expires) {
                    (*it)->done = true;
                    _pendingHosts.push_back((*it)->host);
                }
                if ((*it)->done) {
                    finished.push_back(std::move(*it));
                    it = _requests.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // The refs are freed after the lock is released, so callers adding requests do not wait
        // for the library.
        for (auto &request : finished) {
            DNSServiceRefDeallocate(request->ref);
        }
    }

    void resolvePendingHosts()
    {
        while (_running) {
            std::string host;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                if (_pendingHosts.empty()) {
                    return;
                }
                // The host is taken out and the lock released before getaddrinfo, which can block,
                // so other threads can go on queueing requests meanwhile.
                host = std::move(_pendingHosts.front());
                _pendingHosts.pop_front();
            }
            addrinfo hints{};
            // Restricting the answer to IPv4 is what makes the cast to sockaddr_in below valid.
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo *result = nullptr;
            if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
                // A host that cannot be resolved is dropped, and the listener gets no event for
                // it.
                continue;
            }
            char text[INET_ADDRSTRLEN] = {};
            const auto *address = reinterpret_cast<const sockaddr_in *>(result->ai_addr);
            const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
            // Comes after the text is formed, since address points into this result. Only the
            // first address returned is used.
            freeaddrinfo(result);
            if (ok) {
                const std::string addressText(text);
                deliver([&](IDnsSdListener &listener, IDnsSdBrowser &browser) {
                    listener.onHostResolved(browser, host, addressText);
                });
            }
        }
    }

    int _wake[2] = {-1, -1};
    std::mutex _threadMutex;
    std::thread _thread;
    // Atomic because the worker reads it without taking _threadMutex.
    std::atomic<bool> _running{false};
    // Guards _requests and _pendingHosts. It is not recursive, so it must not be held while an
    // event is delivered.
    std::mutex _mutex;
    std::vector<std::unique_ptr<Request>> _requests;
    std::deque<std::string> _pendingHosts;
    std::recursive_mutex _listenerMutex;
    IDnsSdListener *_listener = nullptr;
};

} // namespace

// The final 0 given to setenv keeps a value already present in the environment. The returned
// object has no worker yet; the caller must call start().
std::unique_ptr<IDnsSdResponder> createDnsSdResponder()
{
    // The compatibility layer otherwise warns on standard error, which the front end's caller reads.
    setenv("AVAHI_COMPAT_NOWARN", "1", 0);
    return std::make_unique<AvahiResponder>();
}

} // namespace Corvane
