// Logs: the simulated event log as a signed report and its verification, clearing a log, the log parameters,
// the configuration history, the sensors' debug information and the sensors-model parameter.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "CapabilityFlags.h"
#include "ConfigurationLogEntry.h"
#include "ConfigurationParams.h"
#include "DynamicConfigParam.h"
#include "EventLogRecord.h"
#include "ZANPayloadStatus.h"
#include "ZanLog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace {

// The fixed catalogue of the simulated event log: source 0 is the control unit, source 1 sensor 1.
struct MockEventGroup {
    std::uint8_t source;
    std::uint8_t code;
    // Each value becomes a record of its own, with the group's source and code.
    std::vector<std::uint16_t> params;
};

// Expands the groups into single records in table order, so {0, 2, {2, 1}} gives one record with
// param 2 and then one with param 1. The 20 groups make 60 records. The list is built on the first
// call and shared afterwards, so the returned reference stays valid between calls.
const std::vector<EventLogRecord> &mockEventRecords()
{
    static const std::vector<EventLogRecord> records = [] {
        const MockEventGroup groups[] = {
            {0, 30, {1}},
            {1, 31, {15}},
            {0, 32, {15}},
            {1, 31, {271}},
            {0, 32, {15}},
            {0, 33, {1, 0}},
            {0, 34, {0, 1}},
            {0, 35, {1}},
            {1, 36, {1}},
            {1, 37, {1}},
            {0, 1, {1024, 128, 64, 8, 4, 2, 1, 512, 256, 32, 16}},
            {0, 2, {2, 1}},
            {0, 3, {1, 2, 4, 8}},
            {0, 4, {1, 2}},
            {1, 6, {1, 2, 4, 8, 16, 32, 64, 128, 256}},
            {0, 7, {1, 2, 4, 8, 16}},
            {0, 8, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}},
            {0, 9, {1}},
            {0, 10, {1}},
            {0, 11, {1}},
        };
        std::vector<EventLogRecord> list;
        for (const MockEventGroup &group : groups) {
            for (const std::uint16_t param : group.params) {
                EventLogRecord record;
                // Both times are the same in all records, so only the position in the list tells
                // their order.
                record.relTime = 1;
                record.absTime = 1;
                record.source = group.source;
                record.code = group.code;
                record.param = param;
                list.push_back(record);
            }
        }
        return list;
    }();
    return records;
}

// The user and computer that every simulated history entry names.
constexpr const char *kMockHistoryComputer = "service@CORVANE-PC";
// Upper limit for the checksums askEventLog passes to the report.
constexpr std::size_t kMaxReportChecksums = 32;

} // namespace

// Reports success without writing to the given path.
int MockComManager::askEventLogRaw(const char *)
{
    return 0;
}

// Builds a log from the fixed records and the configuration and writes it as a report. Returns 0
// when the report was written, and -1 without a path, without a configuration or when writing
// fails.
int MockComManager::askEventLog(const char *reportFilePath)
{
    if (reportFilePath == nullptr || !configuration) {
        ZAN_LOG_ERROR("File not saved");
        return -1;
    }
    const ConfigurationParams &bag = *configuration;
    ZanLog log;
    log.init(textOf(bag, "controller_id"), 0, controllerHas(kEventLogTimeSyncRevision),
             textOf(bag, "controller_producer"));
    log.resetRecordCount();
    for (const EventLogRecord &record : mockEventRecords()) {
        log.addEventRecord(record);
    }
    // Runs after the loop because it works on the records added there; the report is written last.
    log.fillAbsoluteTimes();
    log.resetRecordCount();

    // Stays 0 when the member cannot be read, and then no checksums are reported.
    std::uint32_t configCount = 0;
    uint32Of(bag, "num_dynamic_configs", configCount);
    std::vector<DynamicConfigParam> configs;
    tolerant([&] { return bag.getDynamicConfigs(configs); });
    // The smallest of the three wins, which keeps the index below within the stored configs. A
    // count of 5 with 3 stored configs gives 3 checksums, and 40 with 35 stored gives 32. The
    // report still receives the unreduced count.
    const std::size_t checksumCount = std::min<std::size_t>({configCount, configs.size(), kMaxReportChecksums});
    std::vector<std::uint32_t> checksums(checksumCount, 0);
    for (std::size_t k = 0; k < checksumCount; ++k) {
        // A checksum of the wrong type stays 0 but keeps its place, so the later ones still match
        // their configs.
        tolerant([&] { return configs[k].getChecksum(checksums[k]); });
    }

    // Read tolerantly: the device file is the user's to edit.
    const ZanLog::SystemInfo system = ZanLog::systemInfoFrom([&bag](const char *key) { return textOf(bag, key); });
    if (log.writeReport(reportFilePath, 0, {}, {}, 0, system, textOf(bag, "config_hash"), configCount, checksums, {}) !=
        0) {
        ZAN_LOG_ERROR("File not saved");
        return -1;
    }
    return 0;
}

bool MockComManager::verifyLog(const char *reportFilePath)
{
    if (reportFilePath == nullptr) {
        return false;
    }
    // verifyAuthCode signals a match with 0, which is turned into true here.
    return ZanLog::verifyAuthCode(reportFilePath) == 0;
}

bool MockComManager::askConfigurationLog(std::list<ConfigurationLogEntry> *entries)
{
    // Without a list there is nothing to fill, and the call still counts as a success.
    if (entries == nullptr) {
        return true;
    }
    // The caller's list is replaced, not extended; the entries then follow the order of the
    // history table.
    entries->clear();
    for (const MockHistoryEntry &history : mockConfigurationHistory()) {
        ConfigurationLogEntry entry;
        entry.timestamp = history.timestamp;
        entry.hash = history.hash;
        entry.pcName = kMockHistoryComputer;
        entries->push_back(std::move(entry));
    }
    return true;
}

bool MockComManager::formatLog(u8)
{
    return true;
}

bool MockComManager::getLogParameters(u8 first, u8 last, u32 *values)
{
    // The range includes both ends, so first 0 and last 3 clear four values, and the buffer must
    // hold that many. With last below first nothing is written.
    if (values != nullptr && last >= first) {
        std::fill(values, values + (last - first + 1), 0u);
    }
    return true;
}

bool MockComManager::programSensorsModel()
{
    return true;
}

bool MockComManager::getSensorDebugInfo(u8, u8, const char *)
{
    return true;
}

// Succeeds without touching the buffer, so the caller keeps whatever it held.
bool MockComManager::getSingleSensorDebugInfo(u8, Poco::Buffer<char> *)
{
    return true;
}

} // namespace Corvane
