// Exchanges per second through the engine against the loopback simulator, beside a bare keep-alive PUT loop
// of the same bodies to the same server (the limit); and the CPU an idle connected engine uses.
#include "BareExchange.h"
#include "BenchRatio.h"
#include "ComHelper.h"
#include "ComHelperResponseOldNewCallback.h"
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "PacketBuilders.h"
#include "ZANCommandCodes.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace {

bool acceptAll(const ZANPacket *, const ZANPacket *)
{
    return true;
}

void fillRequest(ZANPacket &packet, u8 seq)
{
    packet =
        Corvane::Testing::makePacket(ZAN_CMD_GET_PARAM_REV, ZAN_PACKET_FLAG_VARIABLE_LENGTH, seq, 0, {0, 0, 0, 0, 0});
}

void BM_EngineSendCommand(benchmark::State &state)
{
    Corvane::Testing::ControllerSimulator sim;
    Corvane::ComHelper helper(nullptr, nullptr);
    if (!helper.open("http", sim.address())) {
        state.SkipWithError("cannot open");
        return;
    }
    Corvane::ComHelperResponseOldNewCallback check(Corvane::ComHelperResponseOldNewCallback::verifyWithOldCheck,
                                                   acceptAll, nullptr);
    ZANPacket request;
    ZANPacket response;
    for (auto _ : state) {
        fillRequest(request, helper.nextSequence());
        if (helper.sendCommand(&request, &response, 3, 0, 0, 500, &check) != 0) {
            state.SkipWithError("exchange failed");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EngineSendCommand)->UseRealTime()->MinTime(2.0);

// The limit: the same PUT bodies over one keep-alive session with no engine around it.
void BM_BareKeepAlivePut(benchmark::State &state)
{
    Corvane::Testing::ControllerSimulator sim;
    CtrlHttpInterface::NoDelaySession<Poco::Net::HTTPClientSession> session("127.0.0.1", sim.port());
    session.setKeepAlive(true);
    ZANPacket request;
    u8 bytes[ZAN_PACKET_MAX_ENCODED];
    u8 seq = 0;
    for (auto _ : state) {
        fillRequest(request, seq++);
        u16 length = 0;
        ZANPacket_encode(&request, bytes, sizeof bytes, &length);
        benchmark::DoNotOptimize(Corvane::Bench::bareExchange(session, bytes, length));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BareKeepAlivePut)->UseRealTime()->MinTime(2.0);

// Both loops in turns of 64 exchanges in one run, so that a change of the machine's load falls on both alike:
// "rate_vs_bare" is the engine's exchange rate over the bare loop's.
void BM_EngineSendCommandPaired(benchmark::State &state)
{
    constexpr int kTurn = 64;
    Corvane::Testing::ControllerSimulator sim;
    Corvane::ComHelper helper(nullptr, nullptr);
    if (!helper.open("http", sim.address())) {
        state.SkipWithError("cannot open");
        return;
    }
    CtrlHttpInterface::NoDelaySession<Poco::Net::HTTPClientSession> session("127.0.0.1", sim.port());
    session.setKeepAlive(true);
    Corvane::ComHelperResponseOldNewCallback check(Corvane::ComHelperResponseOldNewCallback::verifyWithOldCheck,
                                                   acceptAll, nullptr);
    ZANPacket request;
    ZANPacket response;
    u8 bytes[ZAN_PACKET_MAX_ENCODED];
    u8 seq = 0;
    std::chrono::steady_clock::duration engine{};
    std::chrono::steady_clock::duration bare{};
    const auto engineTurn = [&]() {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTurn; ++i) {
            fillRequest(request, helper.nextSequence());
            if (helper.sendCommand(&request, &response, 3, 0, 0, 500, &check) != 0) {
                return false;
            }
        }
        engine += std::chrono::steady_clock::now() - start;
        return true;
    };
    const auto bareTurn = [&]() {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTurn; ++i) {
            fillRequest(request, seq++);
            u16 length = 0;
            ZANPacket_encode(&request, bytes, sizeof bytes, &length);
            benchmark::DoNotOptimize(Corvane::Bench::bareExchange(session, bytes, length));
        }
        bare += std::chrono::steady_clock::now() - start;
    };
    bool engineFirst = true;
    for (auto _ : state) {
        // The order changes every turn: neither loop always follows the other's idle connection.
        if (engineFirst) {
            if (!engineTurn()) {
                state.SkipWithError("exchange failed");
                return;
            }
            bareTurn();
        } else {
            bareTurn();
            if (!engineTurn()) {
                state.SkipWithError("exchange failed");
                return;
            }
        }
        engineFirst = !engineFirst;
    }
    const double exchanges = static_cast<double>(state.iterations()) * kTurn;
    state.counters["engine_us"] = std::chrono::duration<double, std::micro>(engine).count() / exchanges;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bare).count() / exchanges;
    state.counters["rate_vs_bare"] = engine.count() > 0 ? static_cast<double>(bare.count()) / engine.count() : 0;
}
BENCHMARK(BM_EngineSendCommandPaired)->UseRealTime()->MinTime(2.0);

long long processCpuMicros()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

// A connected engine left alone for 10 s: its keep-alive task should only wake, not spin.
void BM_IdleConnectedEngineCpu(benchmark::State &state)
{
    Corvane::Testing::ControllerSimulator sim;
    // A long idle period: this measures the task's checks, not the echoes.
    sim.setDefaultKeepAlive("timeout=100000");
    Corvane::ComHelper helper(nullptr, nullptr);
    if (!helper.open("http", sim.address())) {
        state.SkipWithError("cannot open");
        return;
    }
    long long cpu = 0;
    for (auto _ : state) {
        const long long before = processCpuMicros();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        cpu = processCpuMicros() - before;
    }
    state.counters["process_cpu_ms_per_10s"] = static_cast<double>(cpu) / 1000.0;
}
BENCHMARK(BM_IdleConnectedEngineCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reference: the same process sleeping 10 s with no engine.
void BM_IdleProcessCpu(benchmark::State &state)
{
    long long cpu = 0;
    for (auto _ : state) {
        const long long before = processCpuMicros();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        cpu = processCpuMicros() - before;
    }
    state.counters["process_cpu_ms_per_10s"] = static_cast<double>(cpu) / 1000.0;
}
BENCHMARK(BM_IdleProcessCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return Corvane::Bench::runWithRatios(
        argc, argv,
        {
            {"BM_EngineSendCommand", "BM_BareKeepAlivePut", Corvane::Bench::Ratio::Kind::Rate, 0.95},
        });
}
