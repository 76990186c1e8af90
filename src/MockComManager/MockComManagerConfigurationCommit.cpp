// Configuration commit, the configuration session and the defaults; the configuration history that commit
// draws its hash from.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ConfigurationParams.h"
#include "DynamicConfigParam.h"
#include "ParserAndFormatters.h"
#include "SensorParam.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace MockDetail {

constexpr std::array<std::uint64_t, 24> kHistoryTimestamps = {
    1666165081, 1680419643, 1654822944, 1646698285, 1660960101, 1674419551, 1684497515, 1656057730,
    1653449371, 1649862354, 1673252656, 1671260276, 1692103419, 1689371577, 1648071861, 1646065207,
    1661951300, 1659669773, 1673991288, 1674717878, 1689206345, 1668159799, 1680635243, 1641091347,
};

const std::array<MockHistoryEntry, 24> &mockConfigurationHistory()
{
    // Built once, on the first call, and kept until the program ends, so references into it stay
    // valid.
    static const std::array<MockHistoryEntry, 24> history = [] {
        std::array<MockHistoryEntry, 24> entries{};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].timestamp = kHistoryTimestamps[i];
            // Fixed and distinct: the first byte alone differs between entries.
            for (std::size_t j = 0; j < 16; ++j) {
                // 37 is odd, so i * 37 does not repeat modulo 256 over the 24 entries: entry 0
                // starts with 0x5A, entry 1 with 0x7F.
                entries[i].hash[j] = static_cast<std::uint8_t>((i * 37 + j * 59 + (i * j) * 13 + 0x5A) & 0xFF);
            }
        }
        return entries;
    }();
    return history;
}

} // namespace MockDetail

bool MockComManager::commit(const char *, u8, std::string *hash)
{
    if (!configuration) {
        return false;
    }
    const auto &history = mockConfigurationHistory();
    const MockHistoryEntry &entry = history[static_cast<std::size_t>(std::rand()) % history.size()];
    // A configuration that did not reach the file was never committed: it has no hash.
    const bool saved = saveDeviceFile(*configuration, false, false);
    if (hash != nullptr) {
        *hash = saved ? formatBase64(entry.hash.data(), entry.hash.size()) : std::string();
    }
    return saved;
}

bool MockComManager::setConfigSession(u8)
{
    return true;
}

bool MockComManager::setDefaultParams(u8)
{
    if (!configuration) {
        return false;
    }
    fillDefaults(*configuration, true);
    return saveDeviceFile(*configuration, false, false);
}

bool MockComManager::setDefaultParamsDynamic()
{
    return guarded([&]() -> bool {
        if (!configuration) {
            return false;
        }
        std::int32_t family = 0;
        std::int32_t expectedType = 0;
        // Both texts are parsed before anything is filled, so one that cannot be read leaves the
        // configuration untouched.
        if (!parseSensorFamily(textOf(*configuration, "sensors_model"), &family) ||
            !parseExpectedSensorModelTypeAsRead(textOf(*configuration, "expected_sensors_model_type"), &expectedType)) {
            return false;
        }
        fillDefaultSensors(*configuration, family, expectedType);
        fillDefaultDynamicConfigs(*configuration, family);
        return saveDeviceFile(*configuration, false, false);
    });
}

bool MockComManager::setDefaultSensor(u8, u8, u32 *)
{
    return true;
}

} // namespace Corvane
