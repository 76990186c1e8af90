// The viewer's reading path against the loopback simulator: RCS reads of four detections, each normalised,
// counted and stored as the device thread does, beside the same reads with nothing done to their values (the
// limit the controller's answer time sets). Samples stored per second are the "items" of the first.
#include "C_RangesStatistics.h"
#include "C_SampleStore.h"
#include "C_ThreadZANConnection.h"
#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "ControllerSimulator.h"
#include "FakeClock.h"
#include "RcsValueEntry.h"
#include "SimulatedController.h"

#include <QLoggingCategory>

#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <benchmark/benchmark.h>

namespace {

using Corvane::Testing::ControllerSimulator;
using Corvane::Testing::ScopedFakeClock;
using Corvane::Testing::SimulatedController;

constexpr u8 kSensor = 1;

struct Session {
    ScopedFakeClock clock;
    SimulatedController controller{33};
    ControllerSimulator sim;
    Corvane::ComManager manager;

    Session()
    {
        // Log lines would measure the console.
        Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
        QLoggingCategory::setFilterRules(QStringLiteral("vistrel.*.debug=false"));
        Corvane::capabilityFlags = {};
        Corvane::comSessionState = {};
        controller.configure([](SimulatedController::State &s) {
            s.rcsDetections = {{1, 150, 0xF6, 5000}, {2, 220, 4, 7000}, {3, 310, 12, 9000}, {4, 90, 0xFE, 3000}};
        });
        sim.setDefaultKeepAlive("timeout=100000");
        sim.attach(&controller);
    }
    ~Session()
    {
        manager.disconnect();
        sim.attach(nullptr);
    }

    bool open()
    {
        u8 seconds = 0;
        return manager.connect("http", sim.address(), "admin", "Admin-1234") &&
               manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr) == 0 &&
               manager.startRcsAcquisition(kSensor);
    }
};

void BM_ReadNormaliseAndStore(benchmark::State &state)
{
    Session session;
    if (!session.open()) {
        state.SkipWithError("session failed");
        return;
    }
    C_SampleStore store;
    C_SampleStore::setCurrent(&store);
    C_RangesStatistics statistics;
    std::int64_t stored = 0;
    for (auto _ : state) {
        Corvane::RcsValueEntry entries[4] = {};
        if (!session.manager.getTargetRcsValues(kSensor, entries)) {
            state.SkipWithError("read failed");
            break;
        }
        const int before = store.writeIndex();
        ns_ZANConnection::C_ThreadZANConnection::processEntries(entries, 4, statistics);
        stored += (store.writeIndex() - before + 600) % 600;
    }
    C_SampleStore::setCurrent(nullptr);
    state.SetItemsProcessed(stored);
}
BENCHMARK(BM_ReadNormaliseAndStore)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

// The limit: the same reads, their values left alone.
void BM_BareRcsReads(benchmark::State &state)
{
    Session session;
    if (!session.open()) {
        state.SkipWithError("session failed");
        return;
    }
    for (auto _ : state) {
        Corvane::RcsValueEntry entries[4] = {};
        if (!session.manager.getTargetRcsValues(kSensor, entries)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_BareRcsReads)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
