/*
 * Keeps a link's idle clock and lock: touch() stamps the time, isIdleExpired() measures from that
 * stamp, and lock() and unlock() work the same recursive mutex that mutex() hands out.
 */
#include "ICtrlInterface.h"

#include "Clock.h"

#include <chrono>

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

std::int64_t ICtrlInterface::nowTicks()
{
    return std::chrono::duration_cast<Ticks>(Corvane::processClock().now().time_since_epoch()).count();
}

int ICtrlInterface::keepAlive()
{
    touch();
    return 0;
}

bool ICtrlInterface::isIdleExpired() const
{
    // kNever is INT64_MIN, so subtracting it from a positive time would overflow; an unstamped
    // link must leave here.
    if (_lastActivity == kNever) {
        return false;
    }
    // Compared as a difference so that a huge idle period cannot overflow the sum.
    return nowTicks() - _lastActivity > _idlePeriod;
}

int ICtrlInterface::lock()
{
    _mutex.lock();
    return 0;
}

int ICtrlInterface::unlock()
{
    _mutex.unlock();
    return 0;
}

void ICtrlInterface::setIdlePeriod(std::int64_t ticks)
{
    _idlePeriod = ticks;
}

std::int64_t ICtrlInterface::touch()
{
    _lastActivity = nowTicks();
    return _lastActivity;
}
