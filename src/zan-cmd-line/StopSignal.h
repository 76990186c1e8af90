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

} // namespace Corvane
