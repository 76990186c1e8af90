// Time from the first byte of a "controller_cfg_set" request on standard input (a pipe) to its printed reply,
// through the intake, the mapping and the operation on the mock device, beside a bare parse of the same text
// with the same JSON library (the limit); and the CPU an idle pipe session of the real program uses, beside a
// process that only sleeps.
#include "ChildProcess.h"
#include "CommandLineArgs.h"
#include "ConfigurationParams.h"
#include "ConsoleReader.h"
#include "LineWriter.h"
#include "MockComManager.h"
#include "OutputMessage.h"
#include "ReplyPrinter.h"
#include "RequestIntake.h"
#include "RequestMapping.h"
#include "RunOperation.h"

#include <Poco/Logger.h>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char *, std::streamsize n) override { return n; }
};

// The device file lives in memory when the system offers it: the mock's durable save (fsync) measures the
// disk, not the front end.
fs::path benchFolder()
{
    // Kept for the whole process: the clean-up at exit still needs it.
    static const fs::path *folder = [] {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        auto *path = new fs::path(base / ("zan-bench-frontend-" + std::to_string(::getpid())));
        fs::create_directories(*path);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(benchFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

Corvane::MockComManager &connectedMock()
{
    static Corvane::MockComManager *mock = [] {
        auto *created = new Corvane::MockComManager;
        created->connect("mock", (benchFolder() / "device.json").string(), "", "Secret1!");
        return created;
    }();
    return *mock;
}

// The mock's configuration as a request, grown to `bytes` with dynamic-configuration-like records that the
// device does not keep (the request is parsed and carried whole all the same).
std::string makeRequest(std::size_t bytes)
{
    Corvane::ConfigurationParams configuration;
    connectedMock().getJsonSystemConfiguration(&configuration);
    nlohmann::json params;
    configuration.toJson(params);
    nlohmann::json request = {{"cmd", "controller_cfg_set"}, {"password", "Secret1!"}, {"params", params}};
    nlohmann::json &history = request["params"]["cfg_history"];
    history = nlohmann::json::array();
    std::size_t size = request.dump().size();
    for (int id = 0; size < bytes; ++id) {
        nlohmann::json field = {{"id", id},          {"distance", 1000 + id},  {"fov_left", 45},
                                {"fov_right", 45},   {"rcs_gain", 0.5},        {"shape_type", "cone"},
                                {"working_mode", 0}, {"restart_timeout", 4000}};
        size += field.dump().size() + 1;
        history.push_back(std::move(field));
    }
    return request.dump() + "\n";
}

void BM_ConfigurationSetRequest(benchmark::State &state)
{
    const std::string text = makeRequest(static_cast<std::size_t>(state.range(0)) * 1024);
    Corvane::MockComManager &mock = connectedMock();
    Poco::Logger::root().setLevel(0);
    NullBuffer nullBuffer;
    std::ostream nullStream(&nullBuffer);
    Corvane::LineWriter::setOutput(&nullStream);
    Corvane::CommandLineArgs args;
    args.mode = Corvane::kModePipe;

    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        int status = -1;
        int result = -1;
        const auto start = std::chrono::steady_clock::now();
        auto end = start;
        {
            Corvane::ConsoleReader reader(fds[0]);
            Corvane::RequestIntake intake(reader);
            std::thread writer([&] {
                std::size_t done = 0;
                while (done < text.size()) {
                    const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
                    if (n <= 0) {
                        break;
                    }
                    done += static_cast<std::size_t>(n);
                }
                ::close(fds[1]);
            });
            args.startRequest();
            status = intake.readRequest(args, [](nlohmann::json request, Corvane::CommandLineArgs &record) {
                return Corvane::mapJsonRequest(std::move(request), record);
            });
            std::unique_ptr<Corvane::OutputMessage> reply;
            if (status == 0) {
                result = Corvane::runOperation(args.operation, mock, args, true, reply);
                Corvane::printReply(*reply, true);
            }
            end = std::chrono::steady_clock::now();
            args.message.reset();
            writer.join();
        }
        ::close(fds[0]);
        if (status != 0 || result != 0) {
            state.SkipWithError("request failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    Corvane::LineWriter::setOutput(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The front end's own share: first byte to the parsed request, without the message layer and the device.
void BM_RequestIntakeOnly(benchmark::State &state)
{
    const std::string text = makeRequest(static_cast<std::size_t>(state.range(0)) * 1024);
    Poco::Logger::root().setLevel(0);
    Corvane::CommandLineArgs args;
    args.mode = Corvane::kModePipe;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        int status = -1;
        const auto start = std::chrono::steady_clock::now();
        auto end = start;
        {
            Corvane::ConsoleReader reader(fds[0]);
            Corvane::RequestIntake intake(reader);
            std::thread writer([&] {
                std::size_t done = 0;
                while (done < text.size()) {
                    const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
                    if (n <= 0) {
                        break;
                    }
                    done += static_cast<std::size_t>(n);
                }
                ::close(fds[1]);
            });
            nlohmann::json parsed;
            status = intake.readRequest(args, [&](nlohmann::json request, Corvane::CommandLineArgs &) {
                end = std::chrono::steady_clock::now();
                parsed = std::move(request);
                return 0;
            });
            writer.join();
        }
        ::close(fds[0]);
        if (status != 0) {
            state.SkipWithError("request failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_BareParse(benchmark::State &state)
{
    const std::string text = makeRequest(static_cast<std::size_t>(state.range(0)) * 1024);
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The real program in a pipe session with nothing to do. With its standard input open (0) it waits 4 s for the
// next request and should sleep in that wait, a clock tick (10 ms) or two over the window; with its input ended
// (1) no request can come and the session ends at once. Counters: the CPU it used over 2.5 s of the wait (input
// open), and how long after its last reply the session ended (the 4 s asked for, or at once).
constexpr std::chrono::milliseconds kIdleWindow{2500};

double ticksToMs(long ticks)
{
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// CPU ticks of `process` over the idle window, which starts once its last request has had time to settle.
long idleTicks(const Corvane::Testing::ChildProcess &process)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = process.cpuTicks();
    std::this_thread::sleep_for(kIdleWindow);
    return process.cpuTicks() - before;
}

void BM_IdlePipeSessionCpu(benchmark::State &state)
{
    const bool closeInput = state.range(0) != 0;
    const std::string device = "mock://" + (benchFolder() / "idle-device.json").string();
    double cpuMs = 0;
    double timeoutMs = 0;
    for (auto _ : state) {
        Corvane::Testing::ChildProcess run(ZAN_CMD_LINE_BINARY, {"-json-pipe", "4000", "-device", device},
                                           Corvane::Testing::cmdLineSetup(benchFolder().string()));
        // The request's own value does not change the pipe's idle time-out.
        run.write(R"({"cmd":"config_session_set","params":{"value":0}})"
                  "\n");
        if (run.readReply()["success"] != true) {
            state.SkipWithError("request failed");
            return;
        }
        const auto answered = std::chrono::steady_clock::now();
        if (closeInput) {
            run.closeStdin();
        } else {
            cpuMs = ticksToMs(idleTicks(run));
        }
        const nlohmann::json ended = run.readReply();
        timeoutMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - answered).count();
        if (ended["error_code"] != "timeout-pipe" || run.waitExit() != 255) {
            state.SkipWithError("the session did not end with its time-out");
            return;
        }
    }
    state.counters["cpu_ms_per_2500ms"] = cpuMs;
    state.counters["timeout_after_ms"] = timeoutMs;
}

// The reference: a process that only sleeps, over the same window.
void BM_SleepingProcessCpu(benchmark::State &state)
{
    double cpuMs = 0;
    for (auto _ : state) {
        Corvane::Testing::ChildProcess sleeper("/bin/sleep", {"4"});
        cpuMs = ticksToMs(idleTicks(sleeper));
    }
    state.counters["cpu_ms_per_2500ms"] = cpuMs;
}

BENCHMARK(BM_ConfigurationSetRequest)->Arg(50)->Arg(200)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RequestIntakeOnly)->Arg(50)->Arg(200)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareParse)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdlePipeSessionCpu)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleepingProcessCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
