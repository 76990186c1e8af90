// One 1 MiB firmware component through the HTTP JSON update manager against the loopback simulator, beside a
// bare keep-alive PUT loop of the same chunks on one session (the limit). Both put the simulated controller in
// the same state first, so the server does the same work for each chunk.
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "HttpJSONSecureUpdateManager.h"
#include "SimulatedController.h"

#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

using Corvane::HttpJSONSecureUpdateManager;
using Corvane::Testing::ControllerSimulator;
using Corvane::Testing::SimulatedController;

// Exactly 256 chunks of 4096 bytes, so no short chunk ends the transfer.
constexpr u32 kComponentSize = 1u << 20;
// Both benchmarks set this size in the simulator too, and prepare() fails if the controller
// announces another.
constexpr u32 kChunkSize = 4096;

// A fixed pattern, the same in each run: 7, 38, 69 and so on, modulo 256. It repeats every 256
// bytes, so all chunks carry equal content.
std::vector<u8> component()
{
    std::vector<u8> bytes(kComponentSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<u8>(i * 31 + 7);
    }
    return bytes;
}

// The process started and the manifest taken: the controller waits for the binary's chunks.
bool prepare(HttpJSONSecureUpdateManager &manager)
{
    const u8 manifest[16] = {};
    // Filled by startManifest and then overwritten by startFile. Only the second value, the chunk
    // size for the binary, is compared.
    u32 chunk = 0;
    // The order is the protocol's: process, manifest, then file. The chain stops at the first step
    // that fails, and the caller then gives up the run. The manifest goes out as a single chunk,
    // from offset 0 to its full size.
    return manager.startProcess(2) == 0 && manager.startManifest(&chunk) == 0 &&
           manager.sendChunkManifest("c.bin.mf", manifest, 0, sizeof manifest, sizeof manifest) == 0 &&
           manager.stopManifest() == 0 && manager.startFile(&chunk, 1, -1) == 0 && chunk == kChunkSize;
}

void BM_ComponentThroughHttpJsonManager(benchmark::State &state)
{
    Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    SimulatedController controller(33);
    controller.configure([](SimulatedController::State &s) { s.secureUpdate.fileChunkSize = kChunkSize; });
    ControllerSimulator sim;
    sim.setDefaultKeepAlive("timeout=100000");
    sim.attach(&controller);
    // The manager keeps working through this link, so the link is declared first and destroyed
    // after it.
    CtrlHttpInterface link;
    if (!link.connect("127.0.0.1", sim.port())) {
        state.SkipWithError("connect failed");
        return;
    }
    HttpJSONSecureUpdateManager manager(&link);
    const std::vector<u8> binary = component();
    for (auto _ : state) {
        // Opening the process and sending the manifest stay off the clock; only the chunk loop is
        // timed.
        state.PauseTiming();
        const bool ready = prepare(manager);
        state.ResumeTiming();
        if (!ready) {
            state.SkipWithError("start failed");
            break;
        }
        // The manager takes a start and an exclusive end: the first call covers 0 to 4096, the
        // last 1044480 to 1048576.
        for (u32 offset = 0; offset < kComponentSize; offset += kChunkSize) {
            if (manager.sendChunkFile("c.bin", binary.data(), offset, std::min(offset + kChunkSize, kComponentSize),
                                      kComponentSize) != 0) {
                state.SkipWithError("chunk refused");
                break;
            }
        }
        // Closing the file and the process is untimed as well. Clearing the installed list gives
        // the next iteration the same starting state as this one.
        state.PauseTiming();
        manager.stopFile();
        manager.stopProcess(false);
        controller.configure([](SimulatedController::State &s) { s.secureUpdate.installed.clear(); });
        state.ResumeTiming();
    }
    sim.attach(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kComponentSize);
}
BENCHMARK(BM_ComponentThroughHttpJsonManager)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

// The limit: the same chunk PUTs with their headers on one keep-alive session, no manager around them.
void BM_BareKeepAlivePutsOfTheSameChunks(benchmark::State &state)
{
    SimulatedController controller(33);
    controller.configure([](SimulatedController::State &s) { s.secureUpdate.fileChunkSize = kChunkSize; });
    ControllerSimulator sim;
    sim.setDefaultKeepAlive("timeout=100000");
    sim.attach(&controller);
    CtrlHttpInterface link;
    if (!link.connect("127.0.0.1", sim.port())) {
        state.SkipWithError("connect failed");
        return;
    }
    // Used here only for the untimed steps around the chunks. The chunks themselves go over the
    // separate session below, so the simulator sees two connections.
    HttpJSONSecureUpdateManager manager(&link);
    const std::vector<u8> binary = component();
    // Poco connects on the first request, so the first timed PUT includes the connection set-up
    // and later ones reuse it, across iterations too.
    CtrlHttpInterface::NoDelaySession<Poco::Net::HTTPClientSession> session("127.0.0.1", sim.port());
    session.setKeepAlive(true);
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = prepare(manager);
        state.ResumeTiming();
        if (!ready) {
            state.SkipWithError("start failed");
            break;
        }
        for (u32 offset = 0; offset < kComponentSize; offset += kChunkSize) {
            // Exclusive end, as in the manager's loop, so the body length is simply end - offset.
            const u32 end = std::min(offset + kChunkSize, kComponentSize);
            Poco::Net::HTTPRequest put(Poco::Net::HTTPRequest::HTTP_PUT, "/chunkFileUpdate",
                                       Poco::Net::HTTPMessage::HTTP_1_1);
            put.setContentLength(end - offset);
            put.setContentType("application/octet-stream");
            put.add("X-Update-Filename", "c.bin");
            // The last position in Content-Range is inclusive, hence end - 1: the first chunk
            // reads "bytes 0-4095/1048576", the last "bytes 1044480-1048575/1048576".
            put.add("Content-Range", "bytes " + std::to_string(offset) + "-" + std::to_string(end - 1) + "/" +
                                         std::to_string(kComponentSize));
            // sendRequest returns the stream for the body, and the flush pushes the chunk out
            // before the reply is awaited.
            session.sendRequest(put)
                .write(reinterpret_cast<const char *>(binary.data() + offset), end - offset)
                .flush();
            Poco::Net::HTTPResponse reply;
            std::istream &body = session.receiveResponse(reply);
            std::ostringstream sink;
            // The reply body is read to its end, because on a keep-alive connection unread bytes
            // would stand in front of the next reply.
            Poco::StreamCopier::copyStream(body, sink);
            benchmark::DoNotOptimize(sink.str().size());
        }
        state.PauseTiming();
        manager.stopFile();
        manager.stopProcess(false);
        controller.configure([](SimulatedController::State &s) { s.secureUpdate.installed.clear(); });
        state.ResumeTiming();
    }
    sim.attach(nullptr);
    // Counts the same bytes per iteration as the manager's benchmark, so the two rates compare
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kComponentSize);
}
BENCHMARK(BM_BareKeepAlivePutsOfTheSameChunks)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
