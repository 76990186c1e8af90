// Event, configuration and diagnostic logs and the CAN statistics.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ZanLog.h"

#include <algorithm>

namespace Corvane {

using namespace MockDetail;

int MockComManager::askEventLogRaw(const char *filePath)
{
    (void)filePath;
    return 0;
}

int MockComManager::askEventLog(const char *reportFilePath)
{
    (void)reportFilePath;
    ZAN_LOG_ERROR("The event log is not available on the mock device");
    return -1;
}

bool MockComManager::getSensorTestResults(u8 sensorCount, u32 *diagnostics)
{
    // Four words per sensor, for at most the six sensors a controller has: the caller's table ends there.
    if (diagnostics != nullptr) {
        std::fill(diagnostics, diagnostics + 4u * std::min<std::uint32_t>(sensorCount, kMaxSensors), 0u);
    }
    return true;
}

bool MockComManager::verifyLog(const char *reportFilePath)
{
    if (reportFilePath == nullptr) {
        return false;
    }
    return ZanLog::verifyAuthCode(reportFilePath) == 0;
}

bool MockComManager::askConfigurationLog(std::list<ConfigurationLogEntry> *entries)
{
    (void)entries;
    ZAN_LOG_ERROR("The configuration history is not available on the mock device");
    return false;
}

bool MockComManager::formatLog(u8 log)
{
    (void)log;
    return true;
}

bool MockComManager::getLogParameters(u8 first, u8 last, u32 *values)
{
    if (values != nullptr && last >= first) {
        std::fill(values, values + (last - first + 1), 0u);
    }
    return true;
}

bool MockComManager::resetCanStatistics()
{
    return true;
}

bool MockComManager::getCanStatistics(u32 *values)
{
    // 19 rows of 12 words.
    if (values != nullptr) {
        std::fill(values, values + 19 * 12, 0u);
    }
    return true;
}

bool MockComManager::getCanStatisticsNodes(u8 firstRow, u8 endRow, u32 *values)
{
    if (values != nullptr && endRow > firstRow) {
        std::fill(values, values + 12u * (endRow - firstRow), 0u);
    }
    return true;
}

} // namespace Corvane
