// The event-log report path: decode 3500 event and 1000 diagnostic records from blocks, write the signed
// report and verify it; beside a plain write and read-back of a file of the same size.
#include "BenchRatio.h"
#include "EventLogBlocks.h"
#include "ZanLog.h"

#include <Poco/Logger.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Corvane;

constexpr std::size_t kRecordsPerBlock = 100;

// Blocks as the controller sends them, newest first, the newest record of each at its end.
std::vector<std::vector<std::uint8_t>> makeBlocks(std::size_t records, std::uint32_t seed)
{
    return Testing::encodeEventBlocks(Testing::makeEventRecords(records, 100000, seed), kRecordsPerBlock);
}

std::string reportPath()
{
    return (std::filesystem::temp_directory_path() / ("bench-event-log-" + std::to_string(getpid()) + ".txt")).string();
}

void BM_EventLogDecodeWriteVerify(benchmark::State &state)
{
    Poco::Logger::root().setLevel("error");
    const auto events = makeBlocks(3500, 1);
    const auto diagnostics = makeBlocks(1000, 5);
    const std::vector<std::uint32_t> statistics(ZanLog::kStatisticsWordCount, 12345);
    const std::vector<std::uint32_t> sensorWords(24, 0x01234567);
    const std::uint32_t checksums[32] = {};
    const std::string path = reportPath();
    for (auto _ : state) {
        ZanLog log;
        log.init("SN-1", 5000, true, "WW00");
        log.resetRecordCount();
        for (const auto &block : events) {
            if (log.parseEventBlock(block.data(), static_cast<std::uint16_t>(block.size()), 3500)) {
                break;
            }
        }
        log.fillAbsoluteTimes();
        log.resetRecordCount();
        for (const auto &block : diagnostics) {
            if (log.parseDiagnosticBlock(block.data(), static_cast<std::uint16_t>(block.size()), 1000)) {
                break;
            }
        }
        const auto written = log.writeReport(path, 6, sensorWords, statistics, 19, {}, "hash", 32, checksums, {});
        const auto verified = ZanLog::verifyAuthCode(path);
        if (written != 0 || verified != 0) {
            state.SkipWithError("report not written or not verified");
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_EventLogDecodeWriteVerify)->Unit(benchmark::kMillisecond);

// Writing and reading back a file of the report's size: the floor the report path stands on.
void BM_FileWriteReadReference(benchmark::State &state)
{
    const std::string path = reportPath();
    const std::string bytes(400 * 1024, 'x');
    // The bytes read back go into one buffer kept across iterations: a fresh string grown to 400 KB each time
    // cost 0.6 ms or 3 ms depending on whether the bench before had left the allocator's thresholds raised
    // (its memory then came back from the heap or freshly mapped, page by page).
    std::string back;
    back.reserve(bytes.size());
    for (auto _ : state) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::ifstream in(path, std::ios::binary);
        back.clear();
        for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
            back.push_back(*it);
        }
        benchmark::DoNotOptimize(back.data());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_FileWriteReadReference)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return Corvane::Bench::runWithRatios(
        argc, argv,
        {
            {"BM_EventLogDecodeWriteVerify", "BM_FileWriteReadReference", Corvane::Bench::Ratio::Kind::Cost, 2.0},
        });
}
