/*
 * Keeps virtual time as a real start instant plus an elapsed amount, which sleeping and advancing
 * move under one mutex. Readings are counted and signalled, so a test can follow another thread's
 * loop.
 */
#include "FakeClock.h"

namespace Corvane::Testing {

IClock::TimePoint FakeClock::now()
{
    std::lock_guard<std::mutex> lock(_mutex);
    ++_reads;
    _read.notify_all();
    return _start + _elapsed;
}

void FakeClock::sleepFor(std::chrono::milliseconds duration)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _sleeps.push_back(duration);
    // A zero or negative sleep is recorded but cannot move the time back.
    if (duration.count() > 0) {
        _elapsed += duration;
    }
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _elapsed += duration;
}

std::vector<std::chrono::milliseconds> FakeClock::sleeps() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _sleeps;
}

std::chrono::milliseconds FakeClock::totalSlept() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::chrono::milliseconds total{0};
    for (auto s : _sleeps) {
        total += s;
    }
    return total;
}

std::uint64_t FakeClock::reads() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _reads;
}

bool FakeClock::waitForReads(std::uint64_t count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(_mutex);
    // Readings made before the call count too, so it may return at once.
    return _read.wait_for(lock, limit, [&] { return _reads >= count; });
}

ScopedFakeClock::ScopedFakeClock() : _previous(setProcessClock(&_clock)) {}

ScopedFakeClock::~ScopedFakeClock()
{
    // Nested scopes must end in reverse order, or a destroyed clock could be reinstalled.
    setProcessClock(_previous);
}

} // namespace Corvane::Testing
