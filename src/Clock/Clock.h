// The process clock and sleeper. Long waits go through it so that tests can run them in virtual time.
#pragma once

#include <chrono>

namespace Corvane {

class IClock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~IClock() = default;
    virtual TimePoint now() = 0;
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public IClock {
public:
    TimePoint now() override;
    void sleepFor(std::chrono::milliseconds duration) override;
};

// The clock every process-wide wait uses; the real one unless a test installed another.
IClock &processClock();

// Installs `clock` as the process clock (null restores the real one) and returns the previous one.
// The caller keeps `clock` alive while it is installed.
IClock *setProcessClock(IClock *clock);

// Milliseconds elapsed on the process clock since `start`.
long long millisecondsSince(IClock::TimePoint start);

} // namespace Corvane
