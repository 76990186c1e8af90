/*
 * Holds the process-wide clock as an atomic pointer, which starts at the steady system clock and
 * can be swapped at run time. Callers fetch it through processClock() at each use.
 */
#include "Clock.h"

#include <atomic>
#include <thread>

namespace Corvane {

namespace {

SystemClock g_systemClock;
std::atomic<IClock *> g_clock{&g_systemClock};

} // namespace

IClock::TimePoint SystemClock::now()
{
    return std::chrono::steady_clock::now();
}

void SystemClock::sleepFor(std::chrono::milliseconds duration)
{
    if (duration.count() > 0) {
        std::this_thread::sleep_for(duration);
    }
}

IClock &processClock()
{
    return *g_clock.load(std::memory_order_acquire);
}

IClock *setProcessClock(IClock *clock)
{
    IClock *previous = g_clock.exchange(clock != nullptr ? clock : &g_systemClock, std::memory_order_acq_rel);
    // The built-in clock is reported as null, so handing the result back to setProcessClock()
    // restores the former state.
    return previous == &g_systemClock ? nullptr : previous;
}

long long millisecondsSince(IClock::TimePoint start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(processClock().now() - start).count();
}

} // namespace Corvane
