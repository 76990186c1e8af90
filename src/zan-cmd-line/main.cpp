#include "CmdLineApp.h"
#include "ConsoleReader.h"

#ifdef ZAN_TEST_HOOKS
#include "Clock.h"
#include "CtrlHttpsInterface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#endif

#include <csignal>

namespace {

#ifdef ZAN_TEST_HOOKS
// Test builds only: with ZAN_TEST_SKIP_WAITS=1 every wait of the process clock passes at once (it still yields
// a millisecond), while the clock moves on by the whole wait; so tests of long waits run in little real time.
class SkippingClock final : public Corvane::IClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now() + Duration(_skipped.load()); }
    void sleepFor(std::chrono::milliseconds duration) override
    {
        const std::chrono::milliseconds real = std::min(duration, std::chrono::milliseconds(1));
        std::this_thread::sleep_for(real);
        _skipped += std::chrono::duration_cast<Duration>(duration - real).count();
    }

private:
    std::atomic<Duration::rep> _skipped{0};
};

void skipWaitsWhenAsked()
{
    const char *value = std::getenv("ZAN_TEST_SKIP_WAITS");
    if (value != nullptr && std::string(value) == "1") {
        static SkippingClock clock;
        Corvane::setProcessClock(&clock);
    }
}
#endif

} // namespace

int main(int argc, char **argv)
{
    // The HTTP transports may write to a socket the controller has closed; that is an error, not a signal.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
#ifdef ZAN_TEST_HOOKS
    CtrlHttpsInterface::trustTestAuthorityFromEnvironment();
    skipWaitsWhenAsked();
#endif
    Corvane::CmdLineApp app(Corvane::ConsoleReader::standardInput());
    return app.run(argc, argv);
}
