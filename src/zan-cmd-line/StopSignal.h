// The process-wide stop request set by SIGINT or SIGTERM, read by the long-running front-end loops.
#pragma once

#include <csignal>

namespace Corvane {

extern volatile std::sig_atomic_t stopRequested;

extern "C" void onStopSignal(int signal);

// Installs onStopSignal for SIGINT and SIGTERM while it lives and restores the previous handlers after.
class ScopedStopSignalHandler {
public:
    ScopedStopSignalHandler();
    ~ScopedStopSignalHandler();
    ScopedStopSignalHandler(const ScopedStopSignalHandler &) = delete;
    ScopedStopSignalHandler &operator=(const ScopedStopSignalHandler &) = delete;

private:
    struct sigaction _previousInt {};
    struct sigaction _previousTerm {};
};

// Holds SIGINT and SIGTERM while it lives, for an operation that must not be cut short (a configuration write,
// a commit, a firmware transfer): the first signal only marks the interrupt request (InterruptRequest), which
// the operation answers at its next safe point; exchanges under way are not broken off. A second signal ends the
// process at once. The previous handlers come back when it ends.
class ScopedHeldSignals {
public:
    ScopedHeldSignals();
    ~ScopedHeldSignals();
    ScopedHeldSignals(const ScopedHeldSignals &) = delete;
    ScopedHeldSignals &operator=(const ScopedHeldSignals &) = delete;

private:
    struct sigaction _previousInt {};
    struct sigaction _previousTerm {};
};

} // namespace Corvane
