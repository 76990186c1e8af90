// The validation stream of the console program over loopback HTTP, in cycles per second: each cycle is one
// validation request, one printed picture and an input poll; its 20 ms pause runs on a virtual clock, so the
// figure is what the program itself costs. Beside it the limit: as many bare exchanges of the same validation
// request and reply on one keep-alive session.
#include "BareExchange.h"
#include "BenchRatio.h"
#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "ConsoleReader.h"
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "FakeClock.h"
#include "LineWriter.h"
#include "OperationContext.h"
#include "SimulatedController.h"
#include "StatusOperations.h"
#include "ZANCommandCodes.h"
#include "ZANPayloadStatus.h"

#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <benchmark/benchmark.h>

#include <ostream>
#include <sstream>
#include <streambuf>

namespace {

using Corvane::Testing::ControllerSimulator;
using Corvane::Testing::ScopedFakeClock;
using Corvane::Testing::SimulatedController;

constexpr unsigned long kCycles = 1000;
constexpr u8 kWholePicture = 2; // the validation request of HTTP links: every sensor in one reply

// Printed pictures go nowhere; their cost up to the stream's buffer is measured.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char *, std::streamsize n) override { return n; }
};

// Standard input that stays silent until the stream has made `kCycles` cycles, then sends one byte.
class StopAfterCycles : public Corvane::IByteSource {
public:
    unsigned long polls = 0;

    int waitData(std::chrono::milliseconds) override { return ++polls >= kCycles ? DataReady : NoData; }
    std::size_t take(char *dest, std::size_t max) override
    {
        if (polls < kCycles || max == 0) {
            return 0;
        }
        *dest = 'x';
        return 1;
    }
    void putBack(std::string_view) override {}
    bool atEnd() override { return false; }
};

void prepare(SimulatedController &controller)
{
    controller.configure([](SimulatedController::State &s) {
        s.parameters[16] = 2;
        s.validation.targets[0][0] = 5;
    });
}

void BM_ValidationStream(benchmark::State &state)
{
    Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    ScopedFakeClock clock;
    SimulatedController controller(33);
    prepare(controller);
    ControllerSimulator sim;
    sim.setDefaultKeepAlive("timeout=100000");
    sim.attach(&controller);
    Corvane::capabilityFlags = {};
    Corvane::comSessionState = {};
    Corvane::ComManager manager;
    u8 seconds = 0;
    if (!manager.connect("http", sim.address(), "admin", "Admin-1234") ||
        manager.verifyPassword("admin", "Admin-1234", &seconds, nullptr) != 0) {
        state.SkipWithError("session failed");
        return;
    }
    NullBuffer buffer;
    std::ostream out(&buffer);
    Corvane::LineWriter::setOutput(&out);
    unsigned long cycles = 0;
    for (auto _ : state) {
        Corvane::CommandLineArgs args;
        std::unique_ptr<Corvane::OutputMessage> reply;
        Corvane::OperationContext context(args, true, reply);
        context.device = &manager;
        StopAfterCycles input;
        unsigned long made = 0;
        Corvane::validationStream(context, input, &made);
        if (!context.ok) {
            state.SkipWithError("validation failed");
            break;
        }
        cycles += made;
        controller.clearRequests();
    }
    Corvane::LineWriter::setOutput(nullptr);
    manager.disconnect();
    sim.attach(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(cycles));
}
BENCHMARK(BM_ValidationStream)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

// The limit: the same number of bare validation exchanges, each request answered with a whole picture.
void BM_BareValidationExchanges(benchmark::State &state)
{
    Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    SimulatedController controller(33);
    prepare(controller);
    controller.configure([](SimulatedController::State &s) { s.requireLogin = false; });
    ControllerSimulator sim;
    sim.attach(&controller);
    ZANPacket request{};
    u8 bytes[ZAN_PACKET_MAX_ENCODED];
    u8 seq = 0;
    for (auto _ : state) {
        CtrlHttpInterface::NoDelaySession<Poco::Net::HTTPClientSession> session("127.0.0.1", sim.port());
        session.setKeepAlive(true);
        for (unsigned long i = 0; i < kCycles; ++i) {
            ZANPacket_initHeader(&request, ZAN_CMD_GET_VALIDATION_STATUS, 0, seq++, 0);
            ZANPayload_packGetValidationStatus(&request, kWholePicture);
            u16 length = 0;
            ZANPacket_encode(&request, bytes, sizeof bytes, &length);
            benchmark::DoNotOptimize(Corvane::Bench::bareExchange(session, bytes, length));
        }
        controller.clearRequests();
    }
    sim.attach(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCycles));
}
BENCHMARK(BM_BareValidationExchanges)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return Corvane::Bench::runWithRatios(
        argc, argv,
        {
            {"BM_ValidationStream", "BM_BareValidationExchanges", Corvane::Bench::Ratio::Kind::Rate, 0.8},
        });
}
