// The event-log report path: decode 3500 event and 1000 diagnostic records from blocks, write the signed
// report and verify it; beside a plain write and read-back of a file of the same size.
#include "ZANUtils.h"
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
    const std::uint8_t codes[] = {31, 32, 33, 43, 51, 0x88, 3, 46, 35, 44, 45, 30};
    std::vector<std::vector<std::uint8_t>> blocks;
    for (std::size_t first = 0; first < records; first += kRecordsPerBlock) {
        std::vector<std::uint8_t> block(kRecordsPerBlock * 8);
        for (std::size_t i = 0; i < kRecordsPerBlock; ++i) {
            const std::size_t n = first + i;
            std::uint8_t *slot = &block[block.size() - 8 * (i + 1)];
            ZANUtils_writeU32BE(static_cast<std::uint32_t>(100000 - n), slot);
            slot[4] = static_cast<std::uint8_t>((n * 7 + seed) % 0x80);
            slot[5] = codes[(n + seed) % std::size(codes)];
            ZANUtils_writeU16BE(static_cast<std::uint16_t>(n * 37 + seed), slot + 6);
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::string reportPath()
{
    return (std::filesystem::temp_directory_path() / ("bench-event-log-" + std::to_string(getpid()) + ".txt"))
        .string();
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
    for (auto _ : state) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::ifstream in(path, std::ios::binary);
        std::string back((std::istreambuf_iterator<char>(in)), {});
        benchmark::DoNotOptimize(back.data());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_FileWriteReadReference)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
