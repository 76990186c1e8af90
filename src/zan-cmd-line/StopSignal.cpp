#include "StopSignal.h"

#include "InterruptRequest.h"

namespace Corvane {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStopSignal(int)
{
    stopRequested = 1;
}

ScopedStopSignalHandler::ScopedStopSignalHandler()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &_previousInt);
    sigaction(SIGTERM, &action, &_previousTerm);
}

ScopedStopSignalHandler::~ScopedStopSignalHandler()
{
    sigaction(SIGINT, &_previousInt, nullptr);
    sigaction(SIGTERM, &_previousTerm, nullptr);
}

namespace {

extern "C" void onHeldSignal(int signal)
{
    if (!InterruptRequest::pending()) {
        InterruptRequest::set();
        return;
    }
    // Asked twice: the default action ends the process as soon as this handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

} // namespace

ScopedHeldSignals::ScopedHeldSignals()
{
    InterruptRequest::clear();
    struct sigaction action {};
    action.sa_handler = onHeldSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes of the exchange under way go on as if no signal had come.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &_previousInt);
    sigaction(SIGTERM, &action, &_previousTerm);
}

ScopedHeldSignals::~ScopedHeldSignals()
{
    sigaction(SIGINT, &_previousInt, nullptr);
    sigaction(SIGTERM, &_previousTerm, nullptr);
}

} // namespace Corvane
