// The link to one controller: one encoded request out, one reply back, with the idle clock and the mutex that
// every exchange on the link holds.
#pragma once

#include "Clock.h"
#include "ZANTypes.h"

#include <cstdint>
#include <mutex>
#include <optional>

class ICtrlInterface {
public:
    // Times are ticks of 100 ns on the process clock.
    static constexpr std::int64_t kNever = INT64_MIN;
    static constexpr std::int64_t kDefaultIdlePeriod = 30'000'000; // 3 s

    ICtrlInterface() = default;
    virtual ~ICtrlInterface() = default;
    ICtrlInterface(const ICtrlInterface &) = delete;
    ICtrlInterface &operator=(const ICtrlInterface &) = delete;

    // True when a failed read may be repeated at once until the caller's time-out.
    virtual bool supportsReadPolling() = 0;
    virtual int write(const u8 *data, u32 length) = 0;
    virtual int read(u8 *buffer, u32 capacity, u32 timeoutMs) = 0;
    // Wakes an idle link; the base only stamps the clock.
    virtual int keepAlive();
    virtual int waitForReconnection() = 0;
    virtual bool supportsSecureUpdate() = 0;
    // Addressed forms; what target, kind, extra and source mean belongs to each transport (null: its default).
    virtual int writeTo(const void *target, u8 kind, const void *extra, u32 extraCount, const u8 *data, u32 length,
                        int timeoutMs) = 0;
    virtual int readFrom(const void *source, u8 *buffer, u32 capacity, u32 timeoutMs) = 0;
    // True for the links that carry the long command forms (HTTP, HTTPS and the USB bulk link), false for the
    // CP2130 bridge; the device operations choose their requests by it.
    virtual bool isHttpOrBulkUsb() const { return false; }

    // False while nothing has stamped the clock; a time equal to the end of the idle period is not yet expired.
    bool isIdleExpired() const;
    int lock();
    int unlock();
    void setIdlePeriod(std::int64_t ticks);
    std::int64_t idlePeriod() const { return _idlePeriod; }
    std::int64_t lastActivity() const { return _lastActivity; }
    // Stores the current time as the last activity and returns it.
    std::int64_t touch();

    // The current time of the process clock in ticks of 100 ns.
    static std::int64_t nowTicks();

    // Lets std::lock_guard and std::unique_lock hold the transport.
    std::recursive_mutex &mutex() { return _mutex; }

    // The end (process clock) of the wait that the caller of the next exchanges gives them; none: the transport's
    // own limits alone. A transport whose waits are long (connecting, an HTTP reply) ends them by it; set and read
    // with the mutex held.
    void setDeadline(std::optional<Corvane::IClock::TimePoint> deadline) { _deadline = deadline; }
    std::optional<Corvane::IClock::TimePoint> deadline() const { return _deadline; }

private:
    std::optional<Corvane::IClock::TimePoint> _deadline;
    std::int64_t _lastActivity = kNever;
    std::int64_t _idlePeriod = kDefaultIdlePeriod;
    std::recursive_mutex _mutex;
};
