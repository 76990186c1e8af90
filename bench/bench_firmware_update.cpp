// A controller firmware update from a 512 KiB legacy image over loopback HTTP, beside as many bare exchanges of
// the same programming packets on one keep-alive session (the limit). The waits the update mandates (boot mode,
// erase, restart, reconnection) run on a virtual clock and are reported apart as "mandated_wait_s".
#include "BareExchange.h"
#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "FakeClock.h"
#include "LegacyImages.h"
#include "SimulatedController.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

using Corvane::Testing::ControllerSimulator;
using Corvane::Testing::ScopedFakeClock;
using Corvane::Testing::SimulatedController;

// Size of the image file, 524288 bytes, and the bytes that both benchmarks count per iteration.
// The application inside it is 256 bytes shorter (0x7FF00 is 524032), so the two throughput
// figures share one basis.
constexpr u32 kImageSize = 512 * 1024;
constexpr u32 kAppLength = 0x7FF00; // the largest the boot loader takes

// The function-local statics write the image on the first call and keep the outcome, so later
// calls touch no disk. The process id in the name keeps parallel runs apart, and an empty string
// tells the caller that the write failed.
std::string imagePath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("zan-bench-fw-" + std::to_string(::getpid()) + ".bin")).string();
    static const bool written =
        Corvane::Testing::writeBytes(path, Corvane::Testing::makeLegacyImage(kImageSize, 0x02000001, {}, kAppLength));
    return written ? path : std::string();
}

// Both globals are reset first, so that nothing learned from an earlier session carries over into
// this one. A failed connect short-circuits the password check.
bool login(Corvane::ComManager &manager, const ControllerSimulator &sim)
{
    Corvane::capabilityFlags = {};
    Corvane::comSessionState = {};
    u8 seconds = 0;
    return manager.connect("http", sim.address(), "admin", "Admin-1234") &&
           manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr) == 0;
}

// Carries the exchange count from the update benchmark to the bare one, which therefore has to be
// registered after it. It stays 0 when the update was filtered out or its session failed.
std::size_t g_exchanges = 0;

void BM_ControllerUpdate(benchmark::State &state)
{
    Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    ScopedFakeClock clock;
    SimulatedController controller(33);
    ControllerSimulator sim;
    sim.setDefaultKeepAlive("timeout=100000");
    sim.attach(&controller);
    Corvane::ComManager manager;
    const std::string path = imagePath();
    if (path.empty() || !login(manager, sim)) {
        state.SkipWithError("session failed");
        return;
    }
    std::size_t exchanges = 0;
    // Taken after the login, so that only sleeps during the updates count towards the mandated
    // wait.
    const auto sleptBefore = clock.clock().totalSlept();
    for (auto _ : state) {
        // Emptied before each update, so that the size read afterwards is the count for that
        // update alone.
        controller.clearRequests();
        if (!manager.runFwUpdateController(path)) {
            state.SkipWithError("update failed");
            break;
        }
        exchanges += controller.requests().size();
    }
    manager.disconnect();
    sim.attach(nullptr);
    // At least 1, so that the divisions below never divide by zero.
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // The average per update, cut down to a whole number because the bare loop repeats it as a
    // count.
    g_exchanges = static_cast<std::size_t>(static_cast<double>(exchanges) / iterations);
    state.counters["exchanges"] = static_cast<double>(g_exchanges);
    state.counters["mandated_wait_s"] =
        std::chrono::duration<double>(clock.clock().totalSlept() - sleptBefore).count() / iterations;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_ControllerUpdate)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The limit: as many bare PUT exchanges, each a 32-byte programming packet answered with its echo.
void BM_BareProgrammingExchanges(benchmark::State &state)
{
    Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    // Without a measured count the application length sets it: 524032 / 32 = 16376 packets, plus
    // 8, gives 16384.
    const std::size_t count = g_exchanges != 0 ? g_exchanges : (kAppLength / 32 + 8);
    SimulatedController controller(33);
    // In the boot loader with the application area erased, so that every packet is programmed and echoed.
    controller.configure([](SimulatedController::State &s) {
        // The bare session sends no credentials, so the simulator must not ask for them.
        s.requireLogin = false;
        s.bootMode = true;
    });
    ControllerSimulator sim;
    sim.attach(&controller);
    ZANPacket request{};
    u8 bytes[ZAN_PACKET_MAX_ENCODED];
    u8 block[32] = {};
    // Runs on across sessions and iterations, and wraps from 255 to 0 as an unsigned byte.
    u8 seq = 0;
    {
        // One exchange ahead of the timed loop, on a session of its own that ends with this scope.
        CtrlHttpInterface::NoDelaySession<Poco::Net::HTTPClientSession> session("127.0.0.1", sim.port());
        ZANPacket_initHeader(&request, ZAN_CMD_SET_BOOTLOADER, 0, seq++, 0);
        ZANPayload_putVarValue(request.payload, 3, 0);
        u16 length = 0;
        ZANPacket_encode(&request, bytes, sizeof bytes, &length);
        Corvane::Bench::bareExchange(session, bytes, length);
    }
    for (auto _ : state) {
        // A new session for each iteration, so one connection set-up is spread over all `count`
        // exchanges.
        CtrlHttpInterface::NoDelaySession<Poco::Net::HTTPClientSession> session("127.0.0.1", sim.port());
        session.setKeepAlive(true);
        for (std::size_t i = 0; i < count; ++i) {
            ZANPacket_initHeader(&request, ZAN_CMD_SET_BOOTLOADER, 0, seq++, 0);
            // The target address moves on by 32 bytes per packet and starts again after 0x3000
            // packets: packet 0 goes to 0x20000, packet 12287 to 0x7FFE0 and packet 12288 to
            // 0x20000 again. This keeps every write below 0x80000 whatever the count.
            ZANPayload_packFlashWrite(request.payload, 4, 0x20000 + static_cast<u32>(i % 0x3000) * 32, block);
            u16 length = 0;
            ZANPacket_encode(&request, bytes, sizeof bytes, &length);
            benchmark::DoNotOptimize(Corvane::Bench::bareExchange(session, bytes, length));
        }
        controller.clearRequests();
    }
    sim.attach(nullptr);
    // Replies are not examined inside the loop. If nothing at all was programmed, the run is
    // marked as failed, so that the time of refused packets does not pass for the limit.
    if (controller.state().firmware.programmed.empty()) {
        state.SkipWithError("the programming packets were refused");
    }
    state.counters["exchanges"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_BareProgrammingExchanges)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
