// The system-configuration record to the bag, pinned byte for byte: records filled from a fixed pseudo-random
// sequence, at every protocol revision and for controllers with and without fieldbus addresses, are converted
// and written as JSON text, and the text's length and digest must stay what they were when the table was
// made. A change of the conversion that alters any byte of its output fails here.
//
// ZAN_PRINT_RECORD_GOLDEN=1 prints the table for the current code instead of checking it.
#include "ConfigurationParams.h"
#include "ConfigurationReplyText.h"
#include "JsonText.h"
#include "OutputMessage.h"
#include "RawSystemConfiguration.h"
#include "ScopedSessionRecord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace Corvane {
namespace {

class Sequence {
public:
    explicit Sequence(std::uint64_t seed) : _state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next()
    {
        _state ^= _state << 13;
        _state ^= _state >> 7;
        _state ^= _state << 17;
        return _state;
    }
    template <class T>
    void fill(T &object)
    {
        auto *bytes = reinterpret_cast<unsigned char *>(&object);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<unsigned char>(next() >> 24);
        }
    }

private:
    std::uint64_t _state;
};

std::uint64_t fnv1a(const std::string &text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 0x100000001b3ull;
    }
    return hash;
}

struct Shape {
    std::uint32_t sensors;
    std::uint32_t configurations;
};

// Full, small, beyond the maximum (bounded by the conversion), and one sensor without configurations.
constexpr Shape kShapes[] = {{6, 32}, {2, 2}, {7, 33}, {1, 0}};

// The record of a seed: every member the conversion reads is noise, except the counts (the shape of the seed)
// and, for seeds 1 and 2, the sensor family with corridors, so the corridor values are converted too.
std::unique_ptr<RawSystemConfiguration> noiseRecord(std::uint32_t seed)
{
    auto record = std::make_unique<RawSystemConfiguration>();
    Sequence sequence(seed);
    sequence.fill(record->params);
    sequence.fill(record->fieldSets);
    sequence.fill(record->fieldSetCrcs);
    sequence.fill(record->controllerRevisions);
    sequence.fill(record->sensorRevisions);
    sequence.fill(record->sensorInternalFirmware);
    sequence.fill(record->statusSnapshot);
    sequence.fill(record->environmentalRobustness2);
    const Shape &shape = kShapes[seed % std::size(kShapes)];
    record->params[16] = shape.sensors;
    record->params[17] = shape.configurations;
    if (seed % 3 != 0) {
        record->params[202] = 1; // the family with corridors
    }
    record->configHash = "c2VlZA==";
    return record;
}

struct Golden {
    std::uint32_t revision;
    std::uint32_t modelType; // 1: sixteen fieldbus addresses, 4: none
    std::uint32_t seed;
    std::size_t length;
    std::uint64_t digest;
};

// clang-format off
constexpr Golden kGolden[] = {
#include "ConfigurationRecordGolden.inc"
};
// clang-format on

std::string convert(std::uint32_t revision, std::uint32_t modelType, std::uint32_t seed)
{
    Testing::ScopedRevision scoped(revision, modelType);
    auto record = noiseRecord(seed);
    ConfigurationParams bag;
    EXPECT_TRUE(bag.setFromSystemConfig(*record));
    nlohmann::json out = nlohmann::json::object();
    bag.toJson(out);
    // A reply writes the compact text of the tree, strict about UTF-8: the same bytes, or the same error for
    // device texts that are not UTF-8.
    const auto textOrError = [](const auto &write) {
        std::string text;
        try {
            write(text);
        } catch (const nlohmann::json::exception &e) {
            return std::string("error: ") + e.what();
        }
        return text;
    };
    EXPECT_EQ(textOrError([&](std::string &text) { text = Testing::configurationReplyParams(bag); }),
              textOrError([&](std::string &text) { text = OutputMessage::writeCompact(out); }));
    return toJsonText(out);
}

TEST(ConfigurationRecordGoldenTest, RecordToBagTextStaysByteForByte)
{
    if (std::getenv("ZAN_PRINT_RECORD_GOLDEN") != nullptr) {
        for (std::uint32_t revision = 22; revision <= 34; ++revision) {
            for (std::uint32_t modelType : {1u, 4u}) {
                for (std::uint32_t seed = 0; seed < std::size(kShapes); ++seed) {
                    const std::string text = convert(revision, modelType, seed);
                    std::printf("    {%" PRIu32 ", %" PRIu32 ", %" PRIu32 ", %zu, 0x%016" PRIx64 "ull},\n", revision,
                                modelType, seed, text.size(), fnv1a(text));
                }
            }
        }
        GTEST_SKIP() << "table printed";
    }
    ASSERT_EQ(std::size(kGolden), 13u * 2u * std::size(kShapes));
    for (const Golden &golden : kGolden) {
        SCOPED_TRACE("revision " + std::to_string(golden.revision) + ", model type " +
                     std::to_string(golden.modelType) + ", seed " + std::to_string(golden.seed));
        const std::string text = convert(golden.revision, golden.modelType, golden.seed);
        EXPECT_EQ(text.size(), golden.length);
        EXPECT_EQ(fnv1a(text), golden.digest);
    }
}

} // namespace
} // namespace Corvane
