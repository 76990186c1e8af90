// The configuration read and write path without a device: record -> bag -> JSON text -> bag -> record, for
// six sensors and 1, 8 or 32 dynamic configurations, beside a plain copy of the record. The text goes the way
// the program's own does: the bag is moved into its reply, which writes the line with the program's writer, and
// the request's parsed tree hands its members over to the bag.
#include "BenchRatio.h"
#include "CapabilityFlags.h"
#include "ConfigurationParams.h"
#include "GetConfigurationReplyMessage.h"
#include "ParserAndFormatters.h"
#include "RawSystemConfiguration.h"
#include "ScopedSessionRecord.h"

#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace {

using Corvane::RawSystemConfiguration;

std::unique_ptr<RawSystemConfiguration> makeRecord(std::uint32_t configCount)
{
    auto record = std::make_unique<RawSystemConfiguration>();
    auto &p = record->params;
    // clang-format off
    const std::pair<int, std::uint32_t> values[] = {
        {1, 12},  {2, 3},    {3, 7},   {4, 25},  {5, 4},   {6, 9},   {7, 3},    {11, 1580}, {12, 2},
        {15, 2},  {16, 6},   {18, 101}, {19, 2}, {21, 5},  {22, 3},  {23, 11},  {24, 4},    {25, 1},
        {26, 10}, {33, 4},   {34, 1},  {35, 16}, {36, 20}, {38, 39}, {39, 0x210321}, {40, 0x9F0531},
        {41, 1234}, {43, 0x111111}, {49, 1995}, {56, 0x0504}, {61, 5}, {63, 2}, {64, 5}, {65, 8}, {66, 13},
        {67, 2},  {100, 1200}, {101, 800}, {158, (5u << 24) | 100u}, {202, Corvane::SensorFamilyJup}};
    for (const auto &[parameter, value] : values) {
        p[parameter] = value;
    }
    // clang-format on
    p[17] = configCount;
    for (int slot = 0; slot < 6; ++slot) {
        p[27 + slot] = 1;
        p[102 + 6 * slot] = 150;
        p[105 + 6 * slot] = 170;
        p[106 + 6 * slot] = 180;
        record->sensorRevisions[slot][6] = 0x01000000u + static_cast<std::uint32_t>(slot);
    }
    for (std::uint32_t d = 0; d < configCount; ++d) {
        for (int s = 0; s < 6; ++s) {
            std::uint16_t end = 0;
            for (int f = 0; f < 4; ++f) {
                auto &field = record->fieldSets[d][s][f];
                field.isUsed = 1;
                field.minRangeCm = end;
                end = static_cast<std::uint16_t>(end + 100 + f);
                field.maxRangeCm = end;
                field.leftStart = -45;
                field.rightEnd = 45;
                field.RCSGain = 2100;
                field.leftCorridor = -30;
                field.rightCorridor = 30;
            }
        }
    }
    return record;
}

class Revision34 {
public:
    Revision34() : _revision(34, 0), _level(Poco::Logger::root().getLevel())
    {
        // Information lines of the read would otherwise be part of what is timed.
        Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
    }
    ~Revision34() { Poco::Logger::root().setLevel(_level); }

private:
    Corvane::Testing::ScopedRevision _revision;
    int _level;
};

// The reply line of a read configuration, as the program prints it.
std::string replyText(Corvane::ConfigurationParams &&bag)
{
    Corvane::GetConfigurationReplyMessage reply;
    reply.setSuccess(true);
    reply.setParams(std::move(bag));
    std::string text;
    reply.toJson(text);
    return text;
}

// The configuration of a request line, as the write request takes it over from the parsed line.
void parseRequest(const std::string &text, Corvane::ConfigurationParams &request)
{
    nlohmann::json line = nlohmann::json::parse(text);
    request.parse(std::move(line["params"]));
}

void BM_ConfigurationRoundTrip(benchmark::State &state)
{
    Revision34 revision;
    const auto original = makeRecord(static_cast<std::uint32_t>(state.range(0)));
    auto read = std::make_unique<RawSystemConfiguration>();
    auto written = std::make_unique<RawSystemConfiguration>();
    for (auto _ : state) {
        *read = *original;
        Corvane::ConfigurationParams bag;
        bag.setFromSystemConfig(*read);
        const std::string text = replyText(std::move(bag));
        Corvane::ConfigurationParams request;
        parseRequest(text, request);
        *written = RawSystemConfiguration();
        benchmark::DoNotOptimize(request.getSystemConfig(*written));
        benchmark::ClobberMemory();
    }
    state.counters["fields"] = static_cast<double>(state.range(0) * 24);
}
BENCHMARK(BM_ConfigurationRoundTrip)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_RecordCopyReference(benchmark::State &state)
{
    const auto original = makeRecord(static_cast<std::uint32_t>(state.range(0)));
    auto copy = std::make_unique<RawSystemConfiguration>();
    for (auto _ : state) {
        *copy = *original;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecordCopyReference)->Arg(32)->Unit(benchmark::kMicrosecond);

// The four steps of the round trip on their own.
void BM_PhaseRead(benchmark::State &state)
{
    Revision34 revision;
    const auto original = makeRecord(static_cast<std::uint32_t>(state.range(0)));
    auto read = std::make_unique<RawSystemConfiguration>();
    for (auto _ : state) {
        *read = *original;
        Corvane::ConfigurationParams bag;
        bag.setFromSystemConfig(*read);
    }
}
BENCHMARK(BM_PhaseRead)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

// The reply line: the bag written as the program prints it (the bag is copied first, outside the timing).
void BM_PhaseReply(benchmark::State &state)
{
    Revision34 revision;
    const auto original = makeRecord(static_cast<std::uint32_t>(state.range(0)));
    Corvane::ConfigurationParams bag;
    bag.setFromSystemConfig(*original);
    for (auto _ : state) {
        state.PauseTiming();
        Corvane::ConfigurationParams copy = bag;
        state.ResumeTiming();
        benchmark::DoNotOptimize(replyText(std::move(copy)));
    }
}
BENCHMARK(BM_PhaseReply)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

// The request line parsed and its configuration taken into a bag.
void BM_PhaseRequest(benchmark::State &state)
{
    Revision34 revision;
    const auto original = makeRecord(static_cast<std::uint32_t>(state.range(0)));
    Corvane::ConfigurationParams bag;
    bag.setFromSystemConfig(*original);
    const std::string text = replyText(std::move(bag));
    for (auto _ : state) {
        Corvane::ConfigurationParams request;
        parseRequest(text, request);
    }
}
BENCHMARK(BM_PhaseRequest)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_PhaseWrite(benchmark::State &state)
{
    Revision34 revision;
    const auto original = makeRecord(static_cast<std::uint32_t>(state.range(0)));
    Corvane::ConfigurationParams bag;
    bag.setFromSystemConfig(*original);
    Corvane::ConfigurationParams request;
    parseRequest(replyText(std::move(bag)), request);
    auto written = std::make_unique<RawSystemConfiguration>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(request.getSystemConfig(*written));
    }
}
BENCHMARK(BM_PhaseWrite)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    // A ceiling, not a target: the reply is written once per configuration read, which waits seconds on the
    // controller, so the reply goes through the JSON library's own writer rather than a faster hand-written one.
    return Corvane::Bench::runWithRatios(
        argc, argv,
        {
            {"BM_ConfigurationRoundTrip/32", nullptr, Corvane::Bench::Ratio::Kind::TimeLimitMs, 6.0},
        });
}
