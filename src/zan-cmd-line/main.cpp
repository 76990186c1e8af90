#include "CmdLineApp.h"
#include "ConsoleReader.h"

#ifdef ZAN_TEST_HOOKS
#include "Clock.h"
#include "CtrlHttpsInterface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#endif

#include <csignal>

namespace {

#ifdef ZAN_TEST_HOOKS
// Test builds only: the certificate authority (PEM file) named by ZAN_TEST_CA_FILE is trusted beside the
// program's own, so that tests reach a simulated controller over HTTPS.
void trustTestAuthority()
{
    const char *path = std::getenv("ZAN_TEST_CA_FILE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream pem;
    pem << file.rdbuf();
    if (file.good() && !pem.str().empty()) {
        CtrlHttpsInterface::setTestCertificateAuthorities({pem.str()});
    }
}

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
    trustTestAuthority();
    skipWaitsWhenAsked();
#endif
    Corvane::CmdLineApp app(Corvane::ConsoleReader::standardInput());
    return app.run(argc, argv);
}
