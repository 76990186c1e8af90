// The event-log download of 3500 events and 1000 diagnostic records over loopback HTTP, beside as many bare
// exchanges of the same block size on one keep-alive session (the limit). The report written from the same
// records is measured apart. Waits the download mandates run on a virtual clock.
#include "AtomicFileWriter.h"
#include "BareExchange.h"
#include "BenchRatio.h"
#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "EventLogBlocks.h"
#include "FakeClock.h"
#include "SimulatedController.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"
#include "ZanLog.h"

#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

using Corvane::EventLogRecord;
using Corvane::Testing::ControllerSimulator;
using Corvane::Testing::ScopedFakeClock;
using Corvane::Testing::SimulatedController;

constexpr std::size_t kEvents = 3500;
constexpr std::size_t kDiagnostics = 1000;

std::vector<std::array<u8, 8>> rawRecords(const std::vector<EventLogRecord> &records)
{
    std::vector<std::array<u8, 8>> out;
    for (const EventLogRecord &r : records) {
        std::array<u8, 8> raw{};
        ZANUtils_writeU32BE(r.relTime, raw.data());
        raw[4] = r.source;
        raw[5] = r.code;
        ZANUtils_writeU16BE(r.param, raw.data() + 6);
        out.push_back(raw);
    }
    return out;
}

void fillLogs(SimulatedController &controller)
{
    controller.configure([](SimulatedController::State &s) {
        s.eventRecords = rawRecords(Corvane::Testing::makeEventRecords(kEvents, 900000, 1));
        s.diagnosticRecords = rawRecords(Corvane::Testing::makeEventRecords(kDiagnostics, 900000, 2));
        s.eventLogTime = 900100;
        s.parameters[16] = 2;
        s.parameters[202] = 3;
    });
}

std::string reportPath()
{
    return (std::filesystem::temp_directory_path() / ("zan-bench-log-" + std::to_string(::getpid()) + ".txt")).string();
}

bool login(Corvane::ComManager &manager, const ControllerSimulator &sim)
{
    Corvane::capabilityFlags = {};
    Corvane::comSessionState = {};
    u8 seconds = 0;
    return manager.connect("http", sim.address(), "admin", "Admin-1234") &&
           manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr) == 0;
}

// The exchanges of one whole download (identity, parameters, both logs), for the limit to repeat.
std::size_t exchangesOfOneDownload()
{
    ScopedFakeClock clock;
    SimulatedController controller(22);
    fillLogs(controller);
    ControllerSimulator sim;
    sim.attach(&controller);
    Corvane::ComManager manager;
    std::size_t count = 0;
    const std::string path = reportPath();
    if (login(manager, sim)) {
        controller.clearRequests();
        if (manager.askEventLog(path.c_str()) == 0) {
            count = controller.requests().size();
        }
    }
    manager.disconnect();
    sim.attach(nullptr);
    std::filesystem::remove(path);
    return count;
}

// Revision 22 reads no configuration checksums, so the download is what runs.
void BM_EventLogDownload(benchmark::State &state)
{
    Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    ScopedFakeClock clock;
    SimulatedController controller(22);
    fillLogs(controller);
    ControllerSimulator sim;
    sim.setDefaultKeepAlive("timeout=100000");
    sim.attach(&controller);
    Corvane::ComManager manager;
    if (!login(manager, sim)) {
        state.SkipWithError("session failed");
        return;
    }
    const std::string path = reportPath();
    std::size_t exchanges = 0;
    for (auto _ : state) {
        controller.clearRequests();
        if (manager.askEventLog(path.c_str()) != 0) {
            state.SkipWithError("download failed");
            break;
        }
        exchanges += controller.requests().size();
    }
    manager.disconnect();
    sim.attach(nullptr);
    std::filesystem::remove(path);
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["exchanges"] = static_cast<double>(exchanges) / iterations;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (kEvents + kDiagnostics)));
}
BENCHMARK(BM_EventLogDownload)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

// The limit: as many bare PUT exchanges as one download makes, each a block request answered with a full block.
void BM_BareBlockExchanges(benchmark::State &state)
{
    Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    const std::size_t blocks = exchangesOfOneDownload();
    if (blocks == 0) {
        state.SkipWithError("download failed");
        return;
    }
    SimulatedController controller(22);
    fillLogs(controller);
    controller.configure([](SimulatedController::State &s) { s.requireLogin = false; });
    ControllerSimulator sim;
    sim.attach(&controller);
    ZANPacket request{};
    u8 bytes[ZAN_PACKET_MAX_ENCODED];
    u8 seq = 0;
    for (auto _ : state) {
        CtrlHttpInterface::NoDelaySession<Poco::Net::HTTPClientSession> session("127.0.0.1", sim.port());
        session.setKeepAlive(true);
        for (std::size_t i = 0; i < blocks; ++i) {
            ZANPacket_initHeader(&request, ZAN_CMD_GET_NEXT_EVENT_LOG, ZAN_PACKET_FLAG_VARIABLE_LENGTH, seq++, 0);
            ZANPayload_packU32(&request, static_cast<u32>(i % 20));
            u16 length = 0;
            ZANPacket_encode(&request, bytes, sizeof bytes, &length);
            benchmark::DoNotOptimize(Corvane::Bench::bareExchange(session, bytes, length));
        }
        controller.clearRequests();
    }
    sim.attach(nullptr);
    state.counters["exchanges"] = static_cast<double>(blocks);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (kEvents + kDiagnostics)));
}
BENCHMARK(BM_BareBlockExchanges)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

// The download's records in the blocks the controller sends them in, each log in one run of blocks.
struct LogBlocks {
    std::vector<u8> events = Corvane::Testing::encodeEventBlock(Corvane::Testing::makeEventRecords(kEvents, 900000, 1));
    std::vector<u8> diagnostics =
        Corvane::Testing::encodeEventBlock(Corvane::Testing::makeEventRecords(kDiagnostics, 900000, 2));
};

// The download's last step: the records decoded, then signed and written to `path`.
bool writeReportOf(const LogBlocks &blocks, const std::string &path)
{
    Corvane::ZanLog log;
    log.init("ZC123", 900100, false, "WW000");
    for (std::size_t offset = 0; offset < blocks.events.size(); offset += 1008) {
        const std::size_t size = std::min<std::size_t>(1008, blocks.events.size() - offset);
        log.parseEventBlock(blocks.events.data() + offset, static_cast<u16>(size), kEvents);
    }
    log.resetRecordCount();
    for (std::size_t offset = 0; offset < blocks.diagnostics.size(); offset += 1008) {
        const std::size_t size = std::min<std::size_t>(1008, blocks.diagnostics.size() - offset);
        log.parseDiagnosticBlock(blocks.diagnostics.data() + offset, static_cast<u16>(size), kDiagnostics);
    }
    log.fillAbsoluteTimes();
    return log.writeReport(path, 0, {}, {}, 0, Corvane::ZanLog::SystemInfo{}, "", 0, {}, {}) == 0;
}

// Report writing alone: the same records decoded, then signed and written.
void BM_ReportWriting(benchmark::State &state)
{
    Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    const LogBlocks blocks;
    const std::string path = reportPath();
    for (auto _ : state) {
        if (!writeReportOf(blocks, path)) {
            state.SkipWithError("report not written");
            break;
        }
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (kEvents + kDiagnostics)));
}
BENCHMARK(BM_ReportWriting)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

// The report's bytes alone written in place of the last report, as the report writer does it (a temporary file
// synced, renamed over the old one, the folder synced): what this disk adds to any download whatever its CPU.
void BM_ReportFileWrite(benchmark::State &state)
{
    Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    const std::string path = reportPath();
    std::string bytes;
    if (writeReportOf(LogBlocks{}, path)) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.empty()) {
        state.SkipWithError("report not written");
        return;
    }
    for (auto _ : state) {
        if (!Corvane::writeFileAtomically(path, {bytes})) {
            state.SkipWithError("file not written");
            break;
        }
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReportFileWrite)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return Corvane::Bench::runWithRatios(
        argc, argv,
        {
            {"BM_EventLogDownload", "BM_BareBlockExchanges", Corvane::Bench::Ratio::Kind::Rate, 0.8},
        });
}
