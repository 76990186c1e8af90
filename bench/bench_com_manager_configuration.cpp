// Reading and writing a maximal configuration (32 dynamic configurations of 6 sensors) with the streamed
// transfer over loopback HTTP, beside as many bare PUT exchanges of full packets on one keep-alive session (the
// limit). The one-second pause after each written block and the other mandated waits run on a virtual clock and
// are reported apart, as "mandated_wait_ms" per iteration.
#include "BareExchange.h"
#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "FakeClock.h"
#include "SimulatedController.h"
#include "ZANCommandCodes.h"

#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

namespace {

using Corvane::Testing::ControllerSimulator;
using Corvane::Testing::ScopedFakeClock;
using Corvane::Testing::SimulatedController;

// The counts in parameters 16 and 17 match the loop bounds below, 6 sensors and 32 dynamic
// configurations, so each of the 32 * 6 * 4 = 768 field records belongs to a sensor and
// configuration the record declares. Change them together.
std::unique_ptr<Corvane::RawSystemConfiguration> maximalRecord()
{
    auto record = std::make_unique<Corvane::RawSystemConfiguration>();
    record->params[16] = 6;
    record->params[17] = 32;
    record->params[202] = 2;
    for (u32 j = 0; j < 32; ++j) {
        for (u32 s = 0; s < 6; ++s) {
            u16 end = 0;
            for (u32 i = 0; i < 4; ++i) {
                Corvane::RawFieldRecord &f = record->fieldSets[j][s][i];
                // Each field begins where the one before it ended, and the widths differ by one:
                // 0-50, 50-101, 101-153 and 153-206 cm. The chain starts again at 0 for the next
                // sensor.
                f.minRangeCm = end;
                f.maxRangeCm = static_cast<u16>(end + 50 + i);
                f.isUsed = 1;
                f.RCSGain = 2000;
                f.leftStart = -30;
                f.rightEnd = 30;
                end = f.maxRangeCm;
            }
        }
    }
    return record;
}

// Member order matters: the manager is destroyed first and the clock last, so the virtual clock,
// the controller and the simulator outlive the manager that works against them.
struct Setup {
    ScopedFakeClock clock;
    SimulatedController controller{33};
    ControllerSimulator sim;
    Corvane::ComManager manager;

    Setup()
    {
        Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
        // These two are shared by the whole process, and the library may call a benchmark function
        // several times while it settles the iteration count. Resetting them gives each run the
        // same start.
        Corvane::capabilityFlags = {};
        Corvane::comSessionState = {};
        sim.setDefaultKeepAlive("timeout=100000");
        sim.attach(&controller);
    }
    ~Setup()
    {
        // Disconnects while the controller is still attached, so whatever the manager sends on
        // leaving can still be answered.
        manager.disconnect();
        sim.attach(nullptr);
    }
    bool connect()
    {
        u8 seconds = 0;
        // Login is tried only after a successful connect; verifyPassword reports success as 0,
        // hence the comparison.
        return manager.connect("http", sim.address(), "admin", "Admin-1234") &&
               manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr) == 0;
    }
};

void report(benchmark::State &state, std::size_t exchanges, std::chrono::milliseconds waited)
{
    // At least 1, so that a run that stopped before completing an iteration does not divide by
    // zero.
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["exchanges"] = static_cast<double>(exchanges) / iterations;
    state.counters["mandated_wait_ms"] = static_cast<double>(waited.count()) / iterations;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_ReadMaximalConfiguration(benchmark::State &state)
{
    Setup setup;
    auto record = maximalRecord();
    // Written once before timing, so that the reads have a maximal configuration to fetch.
    if (!setup.connect() || !setup.manager.setSystemConfiguration(*record, nullptr, "bench")) {
        state.SkipWithError("setup failed");
        return;
    }
    std::size_t exchanges = 0;
    // Taken after the setup, whose own mandated waits are thereby left out of the counter.
    const auto before = setup.clock.clock().totalSlept();
    for (auto _ : state) {
        // Without this the log would accumulate and the sum below would count old requests again:
        // three reads of 44 would add 44 + 88 + 132 = 264 instead of 132.
        setup.controller.clearRequests();
        auto read = std::make_unique<Corvane::RawSystemConfiguration>();
        if (!setup.manager.getSystemConfiguration(*read, 0)) {
            state.SkipWithError("read failed");
            break;
        }
        exchanges += setup.controller.requests().size();
    }
    report(state, exchanges,
           std::chrono::duration_cast<std::chrono::milliseconds>(setup.clock.clock().totalSlept() - before));
}
BENCHMARK(BM_ReadMaximalConfiguration)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

void BM_WriteMaximalConfiguration(benchmark::State &state)
{
    Setup setup;
    if (!setup.connect()) {
        state.SkipWithError("setup failed");
        return;
    }
    std::size_t exchanges = 0;
    const auto before = setup.clock.clock().totalSlept();
    for (auto _ : state) {
        setup.controller.clearRequests();
        // Built inside the loop, so the time reported for a write includes filling the record.
        auto record = maximalRecord();
        if (!setup.manager.setSystemConfiguration(*record, nullptr, "bench")) {
            state.SkipWithError("write failed");
            break;
        }
        exchanges += setup.controller.requests().size();
    }
    report(state, exchanges,
           std::chrono::duration_cast<std::chrono::milliseconds>(setup.clock.clock().totalSlept() - before));
}
BENCHMARK(BM_WriteMaximalConfiguration)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

// The limit: `range(0)` PUT exchanges of full variable-length packets on one keep-alive session.
void BM_BareFullPacketExchanges(benchmark::State &state)
{
    SimulatedController controller(33);
    ControllerSimulator sim;
    sim.attach(&controller);
    ZANPacket request{};
    u8 bytes[ZAN_PACKET_MAX_ENCODED];
    // Wraps after 255: at 44 exchanges per iteration, the sixth sends 220 to 255 and then 0 to 7.
    u8 seq = 0;
    for (auto _ : state) {
        controller.clearRequests();
        // A new session per iteration, so one connection setup is spread over the iteration's
        // exchanges.
        CtrlHttpInterface::NoDelaySession<Poco::Net::HTTPClientSession> session("127.0.0.1", sim.port());
        session.setKeepAlive(true);
        for (int64_t i = 0; i < state.range(0); ++i) {
            ZANPacket_initHeader(&request, ZAN_CMD_GET_PARAM_REV,
                                 ZAN_PACKET_FLAG_VARIABLE_LENGTH | ZAN_PACKET_FLAG_TOKEN, seq++, 0);
            // Must follow the header call: the packet starts zeroed, so its capacity is known only
            // from there.
            request.length = request.capacity;
            u16 length = 0;
            ZANPacket_encode(&request, bytes, sizeof bytes, &length);
            benchmark::DoNotOptimize(Corvane::Bench::bareExchange(session, bytes, length));
        }
    }
    sim.attach(nullptr);
    state.counters["exchanges"] = static_cast<double>(state.range(0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// As many exchanges as one maximal read makes ("exchanges" of the read above).
BENCHMARK(BM_BareFullPacketExchanges)->Arg(44)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

// The plain main prints no ratio lines; the read and the bare loop are compared by eye, which is
// fair only while their "exchanges" counters agree.
BENCHMARK_MAIN();
