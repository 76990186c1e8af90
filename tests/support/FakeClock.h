// Virtual time for tests: sleeping advances the clock at once, so waits of seconds cost nothing.
#pragma once

#include "Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Corvane::Testing {

class FakeClock final : public IClock {
public:
    TimePoint now() override;
    void sleepFor(std::chrono::milliseconds duration) override;

    void advance(std::chrono::milliseconds duration);
    // Every sleep requested so far, in order.
    std::vector<std::chrono::milliseconds> sleeps() const;
    std::chrono::milliseconds totalSlept() const;

    // How often the time was read. A test that moves the time waits until a loop of another thread has read it
    // again (`count` reads in all, within `limit` of real time) before it checks what the loop did.
    std::uint64_t reads() const;
    bool waitForReads(std::uint64_t count, std::chrono::milliseconds limit);

private:
    mutable std::mutex _mutex;
    std::condition_variable _read;
    std::uint64_t _reads = 0;
    // Virtual time continues from the real time at construction, so stamps taken on the real clock before the
    // fake was installed keep their order against it.
    const TimePoint _start = std::chrono::steady_clock::now();
    Duration _elapsed{};
    std::vector<std::chrono::milliseconds> _sleeps;
};

// Installs a FakeClock as the process clock for the lifetime of the object.
class ScopedFakeClock {
public:
    ScopedFakeClock();
    ~ScopedFakeClock();
    ScopedFakeClock(const ScopedFakeClock &) = delete;
    ScopedFakeClock &operator=(const ScopedFakeClock &) = delete;

    FakeClock &clock() { return _clock; }

private:
    FakeClock _clock;
    IClock *_previous = nullptr;
};

} // namespace Corvane::Testing
