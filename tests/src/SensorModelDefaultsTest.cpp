#include "SensorModelDefaults.h"

#include "ParserAndFormatters.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

using namespace Corvane;

struct Versions {
    const char *modelType;
    const char *firmware;
    const char *hardware;
};

// The model type number whose text is `text`, if any.
std::optional<std::uint8_t> modelTypeOf(const std::string &text)
{
    for (int type = 0; type < 256; ++type) {
        if (formatSensorModelType(type) == text) {
            return static_cast<std::uint8_t>(type);
        }
    }
    return std::nullopt;
}

// The versions a merged new sensor takes by its model type text; every other type has no row.
TEST(SensorModelDefaults, MergeRowsByModelTypeText)
{
    const Versions rows[] = {
        {"R610A-W", "5.0", "2.1"},   {"R610A-WR", "5.0", "2.1"}, {"R610A-WT", "5.0", "2.1"},
        {"R610A-WRT", "5.0", "2.1"}, {"R610A-WL", "5.0", "2.1"}, {"R610A-WLT", "5.0", "2.1"},
        {"R630A-W", "5.0", "1.0"},   {"R630A-WT", "5.0", "1.0"}, {"R630A-WL", "5.0", "1.0"},
        {"R630A-WLT", "5.0", "1.0"}, {"R610A", "3.0", "2.1"},    {"R610A-MLR", "3.0", "2.1"},
    };
    std::set<int> listed;
    for (const Versions &row : rows) {
        SCOPED_TRACE(row.modelType);
        const auto type = modelTypeOf(row.modelType);
        if (!type) {
            // "R610A-WRT" is no text of the model type table: no sensor can carry it.
            EXPECT_STREQ(row.modelType, "R610A-WRT");
            continue;
        }
        listed.insert(*type);
        const SensorModelDefaults *found = findSensorModelDefaults(*type);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->firmware, row.firmware);
        EXPECT_STREQ(found->hardware, row.hardware);
    }
    for (int type = 0; type < 256; ++type) {
        EXPECT_EQ(findSensorModelDefaults(static_cast<std::uint8_t>(type)) != nullptr, listed.count(type) != 0) << type;
    }
}

// The mock device's load rule: four model types by text; its first two texts are none of the table's, so
// those rows never apply.
TEST(SensorModelDefaults, MockLoadRows)
{
    const Versions rows[] = {
        {"JUP-01", "3.0", "2.1"},   {"JUP-01-MLR", "3.0", "2.1"}, {"R610A-W", "5.0", "2.1"},
        {"R610A-WL", "5.0", "2.1"}, {"R630A-W", "5.0", "1.0"},    {"R630A-WL", "5.0", "1.0"},
    };
    std::set<int> listed;
    for (const Versions &row : rows) {
        SCOPED_TRACE(row.modelType);
        const auto type = modelTypeOf(row.modelType);
        if (!type) {
            EXPECT_EQ(std::string(row.modelType).rfind("JUP-01", 0), 0u);
            continue;
        }
        listed.insert(*type);
        const SensorModelDefaults *found = findSensorModelDefaults(*type);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->setOnMockLoad);
        EXPECT_STREQ(found->firmware, row.firmware);
        EXPECT_STREQ(found->hardware, row.hardware);
    }
    for (const SensorModelDefaults &row : sensorModelDefaultsTable()) {
        EXPECT_EQ(row.setOnMockLoad, listed.count(row.modelType) != 0) << int(row.modelType);
    }
}

// The identity of the mock's default JUP sensors by expected model type; the hardware id names the same type.
TEST(SensorModelDefaults, DefaultJupSensors)
{
    const struct {
        std::int32_t expectedType;
        const char *firmware;
        const char *hardware;
        std::uint32_t hwid;
        std::uint32_t extcap;
    } rows[] = {
        {3, "3.0", "2.1", 0xF0003, 6},        {4, "5.0", "2.1", 0x130005, 0x73}, {0x0504, "5.0", "2.1", 0x130005, 0x73},
        {5, "5.0", "1.0", 0x141005, 0x73},    {6, "5.0", "2.1", 0x1B0005, 0x77}, {0x0706, "5.0", "2.1", 0x1B0005, 0x77},
        {7, "5.0", "1.0", 0x1C1005, 0x77},    {0, "3.0", "2.1", 0xB0005, 3},     {2, "3.0", "2.1", 0xB0005, 3},
        {0x080504, "3.0", "2.1", 0xB0005, 3}, {9, "3.0", "2.1", 0xB0005, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.expectedType);
        const SensorModelDefaults &found = defaultJupSensor(row.expectedType);
        EXPECT_STREQ(found.firmware, row.firmware);
        EXPECT_STREQ(found.hardware, row.hardware);
        EXPECT_EQ(found.defaultHwid, row.hwid);
        EXPECT_EQ(found.defaultExtcap, row.extcap);
        EXPECT_EQ(getSensorModelType(found.defaultHwid), found.modelType);
    }
}

} // namespace
