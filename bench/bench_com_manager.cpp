// The device manager's connect, login and identity read against the loopback simulator, beside the same number
// of bare PUT exchanges on a fresh keep-alive session (the limit). Waits that the operations mandate run on a
// virtual clock and are reported apart, as "mandated_wait_ms" per iteration.
#include "BareExchange.h"
#include "BenchRatio.h"
#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "FakeClock.h"
#include "SensorInfo.h"
#include "SimulatedController.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"

#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

namespace {

using Corvane::Testing::ControllerSimulator;
using Corvane::Testing::ScopedFakeClock;
using Corvane::Testing::SimulatedController;

// What one connect, login and identity read sends at revision 33 over HTTP: nine commands and the link's echo
// when it connects.
constexpr int kExchangesPerSession = 10;

void BM_ConnectLoginIdentity(benchmark::State &state)
{
    // The manager's information lines would measure the console.
    Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    ScopedFakeClock clock;
    SimulatedController controller(33);
    ControllerSimulator sim;
    sim.setDefaultKeepAlive("timeout=100000");
    sim.attach(&controller);
    Corvane::capabilityFlags = {};
    Corvane::comSessionState = {};
    std::size_t exchanges = 0;
    const auto waitedBefore = clock.clock().totalSlept();
    for (auto _ : state) {
        // Both logs start empty: a log kept since the first iteration made each count dearer than the last, and
        // the count was charged to the session.
        controller.clearRequests();
        sim.clearRecords();
        Corvane::ComManager manager;
        u8 seconds = 0;
        Corvane::ConfigurationParams info;
        std::vector<Corvane::SensorInfo> sensors;
        const bool ok = manager.connect("http", sim.address(), "admin", "Admin-1234") &&
                        manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr) == 0 &&
                        manager.getSystemInfo(&info) && manager.getSensorsInfoRev(sensors, 2);
        manager.disconnect();
        if (!ok) {
            state.SkipWithError("session failed");
            break;
        }
        exchanges += controller.requests().size() + sim.requestCount("/loopback");
    }
    sim.attach(nullptr);
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["exchanges"] = static_cast<double>(exchanges) / iterations;
    state.counters["mandated_wait_ms"] =
        static_cast<double>((clock.clock().totalSlept() - waitedBefore).count()) / iterations;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ConnectLoginIdentity)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

// The limit: as many PUT exchanges of the same size on a new keep-alive session, with no manager around them.
void BM_BareExchangesOfOneSession(benchmark::State &state)
{
    SimulatedController controller(33);
    ControllerSimulator sim;
    sim.attach(&controller);
    ZANPacket request{};
    u8 bytes[ZAN_PACKET_MAX_ENCODED];
    u8 seq = 0;
    for (auto _ : state) {
        controller.clearRequests();
        CtrlHttpInterface::NoDelaySession<Poco::Net::HTTPClientSession> session("127.0.0.1", sim.port());
        session.setKeepAlive(true);
        for (int i = 0; i < kExchangesPerSession; ++i) {
            ZANPacket_initHeader(&request, ZAN_CMD_GET_PARAM_REV, ZAN_PACKET_FLAG_VARIABLE_LENGTH, seq++, 0);
            request.length = 5;
            u16 length = 0;
            ZANPacket_encode(&request, bytes, sizeof bytes, &length);
            benchmark::DoNotOptimize(Corvane::Bench::bareExchange(session, bytes, length));
        }
    }
    sim.attach(nullptr);
    state.counters["exchanges"] = kExchangesPerSession;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BareExchangesOfOneSession)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return Corvane::Bench::runWithRatios(
        argc, argv,
        {
            {"BM_ConnectLoginIdentity", "BM_BareExchangesOfOneSession", Corvane::Bench::Ratio::Kind::Rate, 0.8},
        });
}
