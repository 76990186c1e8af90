// Logs from the controller: the event and diagnostic logs (the signed report and the raw record dump), clearing
// a log, the log parameters, the configuration history and the sensors' internal debug information, and the
// sensors-model parameter that is set right when both logs are cleared.
#include "ComManager.h"

#include "AtomicFileWriter.h"
#include "CapabilityFlags.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "ConfigurationLogEntry.h"
#include "ConfigurationParams.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "RawSystemConfiguration.h"
#include "SensorCount.h"
#include "SensorInfo.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANPayloadStatus.h"
#include "ZANUtils.h"
#include "ZanLog.h"

#include <Poco/Buffer.h>
#include <Poco/DateTime.h>
#include <Poco/LocalDateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <sstream>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

constexpr u8 kSerialNumberNode = 0;
constexpr u8 kCustomerCodeNode = 10;

constexpr u32 kMaxEventRecords = 3500;
constexpr u32 kMaxDiagnosticRecords = 1000;
// Failed requests of one block in a row that end a log's download.
constexpr u32 kMaxFailedBlockRequests = 40;
// A controller ends its logs with an end record; a stream that never does ends here.
constexpr u32 kMaxLogBlocks = 4096;
constexpr std::size_t kCanStatisticsWords = 19 * 12;

constexpr std::size_t kHistoryRecordSize = 64;
constexpr u32 kMaxHistoryRequests = 512;
constexpr u64 kHistoryEndMarker = 0xFFFFFFFFFFFFFFFFull;
constexpr u64 kFirstValidHistoryTime = 946684800; // 2000-01-01 00:00:00 UTC
constexpr std::size_t kHistoryTextSize = 24;

constexpr std::size_t kDebugChunkHeader = 3;
constexpr std::size_t kDebugItemSize = 6;
// Debug information of one sensor is a few kilobytes; a sensor that keeps sending stops here.
constexpr std::size_t kMaxDebugInfoBytes = 64u * 1024u * 1024u;
// Chunks without data and without the last-chunk flag, in a row, before a sensor counts as stuck.
constexpr u32 kMaxEmptyDebugChunks = 256;

bool allBytes(const u8 *data, std::size_t length, u8 value)
{
    return std::all_of(data, data + length, [value](u8 b) { return b == value; });
}

// How a block download ended: the end of the log; a block asked 40 times in a row without an answer after at
// least one block came (what came stands); or a log that could not be read: no block came, or the stream broke
// one of the bounds below, and nothing of it may be taken for the log.
enum class BlockLoopEnd { Complete, Abandoned, Failed };

// Whether a block carries at least one record that is not empty (eight 0x00 bytes).
bool holdsRecord(const ZANByteSpan &block)
{
    for (std::size_t offset = 0; offset + ZanLog::kRecordSize <= block.length; offset += ZanLog::kRecordSize) {
        if (!allBytes(block.data + offset, ZanLog::kRecordSize, 0x00)) {
            return true;
        }
    }
    return false;
}

// Asks for blocks 0, 1, ... until `consume` says the log is complete; a block that does not come is asked again,
// up to 40 times in a row. A block shorter than one record, more blocks than any controller keeps, or more empty
// records in a row than the log holds (`maxRecords`) mean a stream that is no log: failed.
BlockLoopEnd runBlockLoop(const std::function<bool(u32 block, ZANPacket &reply)> &fetch,
                          const std::function<bool(const ZANByteSpan &block)> &consume,
                          const std::function<void()> &onFailedRequest, u32 maxRecords)
{
    u32 failures = 0;
    u32 emptyRecords = 0;
    for (u32 block = 0; block < kMaxLogBlocks;) {
        ZANPacket reply{};
        if (!fetch(block, reply)) {
            onFailedRequest();
            if (++failures >= kMaxFailedBlockRequests) {
                ZAN_LOG_ERROR("Log block %?i not received after %?i requests", block, failures);
                return block == 0 ? BlockLoopEnd::Failed : BlockLoopEnd::Abandoned;
            }
            continue;
        }
        failures = 0;
        ZANByteSpan span{};
        ZANPayload_getPayloadSpan(&reply, &span);
        ZAN_LOG_INFO("Downloaded block %?i with maximum size %?i", block, span.length);
        if (span.data == nullptr || span.length < ZanLog::kRecordSize) {
            ZAN_LOG_ERROR("Log block %?i holds no record", block);
            return BlockLoopEnd::Failed;
        }
        ++block;
        if (consume(span)) {
            return BlockLoopEnd::Complete;
        }
        if (holdsRecord(span)) {
            emptyRecords = 0;
            continue;
        }
        emptyRecords += static_cast<u32>(span.length / ZanLog::kRecordSize);
        if (emptyRecords > maxRecords) {
            ZAN_LOG_ERROR("Log holds more empty records in a row than it keeps records: %?i", emptyRecords);
            return BlockLoopEnd::Failed;
        }
    }
    ZAN_LOG_ERROR("Log has no end after %?i blocks", kMaxLogBlocks);
    return BlockLoopEnd::Failed;
}

ZanLog::SystemInfo systemInfoOf(const ConfigurationParams &bag)
{
    return ZanLog::systemInfoFrom([&bag](const char *key) { return bag.getString(key); });
}

std::vector<ZanLog::SensorEntry> sensorEntriesOf(const std::vector<SensorInfo> &sensors)
{
    std::vector<ZanLog::SensorEntry> entries;
    entries.reserve(sensors.size());
    for (const SensorInfo &sensor : sensors) {
        ZanLog::SensorEntry entry;
        entry.id = sensor.getId();
        entry.modelTypeText = sensor.getModelTypeText();
        entry.serialNumber = sensor.getSerialNumber();
        entry.firmwareVersText = sensor.getFirmwareVersText();
        entry.hardwareVersText = sensor.getHardwareVersText();
        entry.hwid = sensor.getHwid();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Whether the path names a file in a folder that exists.
bool hasFolder(const std::string &fileName)
{
    std::error_code error;
    const std::filesystem::path target(fileName);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    return !fileName.empty() && target.has_filename() && std::filesystem::is_directory(folder, error);
}

bool isKeptSystemEvent(const char *text)
{
    static constexpr const char *kKinds[] = {
        "factory-reset",     "network-params",     "modbus-params",          "fieldbus-params", "sys-recondition-f",
        "sys-recondition-i", "restore-via-sdcard", "restore-nsr-via-sdcard", "fw-upgrade",
    };
    return std::any_of(std::begin(kKinds), std::end(kKinds),
                       [text](const char *kind) { return std::strncmp(text, kind, std::strlen(kind)) == 0; });
}

// What the report tells of the controller beside its logs: who it is, how it is set up and its sensors.
struct ControllerFacts {
    std::string serialText;
    std::string customerCode;
    u32 sensorsModel = 0;
    u32 logMode = 0;
    ConfigurationParams bag;
    std::vector<SensorInfo> sensors;
};

// The serial number, customer code, sensors model (and the expected model type from revision 28), log mode and
// the revisions; any that fails ends the download.
bool readControllerIdentity(IComManager &com, ControllerFacts &facts)
{
    u32 number = 0;
    if (!com.getSerialNumber(kSerialNumberNode, &number, &facts.serialText, false)) {
        ZAN_LOG_ERROR("Read SerialNumber FAILED");
        return false;
    }
    if (!com.getSerialNumber(kCustomerCodeNode, &number, &facts.customerCode, false)) {
        ZAN_LOG_ERROR("Read CustomerCode FAILED");
        return false;
    }
    if (!com.getVariable(CORVANE_IDX_PARAM_SENSOR_MODEL, CORVANE_IDX_PARAM_SENSOR_MODEL, &facts.sensorsModel)) {
        ZAN_LOG_ERROR("Read SensorModel FAILED");
        return false;
    }
    facts.bag.setSensorsModel(formatSensorFamily(static_cast<std::int32_t>(facts.sensorsModel)).c_str());
    if (controllerHas(kExpectedSensorModelRevision)) {
        u32 expected = 0;
        if (!com.getVariable(CORVANE_IDX_PARAM_EXPECTED_SENSOR_MODEL_TYPE, CORVANE_IDX_PARAM_EXPECTED_SENSOR_MODEL_TYPE,
                             &expected)) {
            ZAN_LOG_ERROR("Read ExpectedSensorModelType FAILED");
            return false;
        }
        facts.bag.setExpectedSensorsModelType(
            formatExpectedSensorModelType(static_cast<std::int32_t>(expected)).c_str());
    }
    if (!com.getVariable(CORVANE_IDX_PARAM_LOG_MODE, CORVANE_IDX_PARAM_LOG_MODE, &facts.logMode)) {
        ZAN_LOG_ERROR("Read LOG_MODE FAILED");
        return false;
    }
    if (!com.getSystemInfo(&facts.bag)) {
        ZAN_LOG_ERROR("Read SystemRev FAILED");
        return false;
    }
    return true;
}

// The sensor places the controller counts; a count that cannot be read is taken as none.
u32 readSensorCountOrNone(IComManager &com)
{
    const std::optional<u32> places = readSensorCount(com);
    if (!places) {
        ZAN_LOG_WARNING("Read NumSensors FAILED, assuming 0");
    }
    return places.value_or(0);
}

// The connected sensors; a list that cannot be read leaves the report without them.
void readSensorList(IComManager &com, std::vector<SensorInfo> &sensors)
{
    const u32 sensorCount = readSensorCountOrNone(com);
    if (!readSensorRecords(com, sensors, sensorCount)) {
        ZAN_LOG_WARNING(controllerHas(kSensorHardwareIdRevision) ? "Read SensorsInfoRev FAILED, ignoring"
                                                                 : "Read SensorsRev FAILED, ignoring");
    }
}

// The configuration's hash and the checksum of each field set, from revision 23; empty before it.
struct ConfigurationChecksums {
    std::string hash;
    u32 fieldsets = 0;
    std::array<u32, kRawDynamicConfigs> fieldsetCrcs{};
};

bool readConfigurationChecksums(IComManager &com, ConfigurationChecksums &sums)
{
    if (!controllerHas(kConfigurationHashRevision)) {
        return true;
    }
    if (!com.getConfigurationHash(&sums.hash)) {
        ZAN_LOG_ERROR("Read CfgHash FAILED");
        return false;
    }
    if (!com.getVariable(CORVANE_IDX_PARAM_NUM_FIELD_SET, CORVANE_IDX_PARAM_NUM_FIELD_SET, &sums.fieldsets)) {
        ZAN_LOG_ERROR("Read NumFieldsets FAILED");
        return false;
    }
    sums.fieldsets = std::min<u32>(sums.fieldsets, kRawDynamicConfigs);
    const u32 step = std::max<u32>(capabilityFlags.variablesPerRequest, 1);
    for (u32 first = 0; first < sums.fieldsets; first += step) {
        const u32 last = std::min(first + step, sums.fieldsets) - 1;
        // The checksums land at their own indexes; the global one is not asked for here.
        u32 scratch = 0;
        if (!com.getConfigurationCrc(static_cast<u8>(first), static_cast<u8>(last), sums.fieldsetCrcs.data(),
                                     &scratch)) {
            ZAN_LOG_ERROR("Read CfgCRC FAILED");
            return false;
        }
    }
    return true;
}

// One log of the report: how its blocks are parsed, how many records it keeps, the progress phase its record
// count is reported under and what a failed block request logs.
struct LogPass {
    using BlockParser = bool (ZanLog::*)(const std::uint8_t *, std::uint16_t, std::uint32_t);
    const char *phase;
    BlockParser parse;
    u32 maxRecords;
    const char *failure;
};

// The blocks of one log into `log`. A log that could not be read is no report's content: the report is not
// written (the file the user has stays as it was), where an empty section would sign the log as empty. That is a
// failed download, not a report that could not be saved: the file is not to blame.
bool downloadLogBlocks(IComManager &com, ZanLog &log, const std::function<bool(u32 block, ZANPacket &reply)> &fetch,
                       const LogPass &pass)
{
    log.resetRecordCount();
    const BlockLoopEnd end = runBlockLoop(
        fetch,
        [&com, &log, &pass](const ZANByteSpan &block) {
            const bool done = (log.*pass.parse)(block.data, static_cast<u16>(block.length), pass.maxRecords);
            com.sendProgress(pass.phase, log.getRecordCount(), 0);
            return done;
        },
        [&pass] { ZAN_LOG_ERROR(pass.failure); }, pass.maxRecords);
    if (end == BlockLoopEnd::Failed) {
        ZAN_LOG_ERROR("Log not read: report not written");
        ZAN_LOG_ERROR("File not saved");
    }
    return end != BlockLoopEnd::Failed;
}

// The statistics the log mode asks for: the CAN bus's (bit 0) and, with JUP sensors, the sensors' test results
// (bit 1).
struct LogStatistics {
    std::array<u32, kCanStatisticsWords> can{};
    u8 canPages = 0;
    u32 sensors = 0;
    std::array<u32, ZanLog::kSensorWordsPerSensor * ZAN_PAYLOAD_SENSORS> sensorWords{};
};

void readLogStatistics(IComManager &com, const ControllerFacts &facts, LogStatistics &statistics)
{
    if ((facts.logMode & 1u) != 0) {
        com.sendProgress("event-log-download-statistics", 0, 0);
        ZAN_LOG_INFO("CanStatistics");
        (void)com.getCanStatistics(statistics.can.data());
        statistics.canPages = controllerHas(kLongCanStatisticsRevision) ? 19 : 5;
        ZAN_LOG_INFO("pageNum: %?i", statistics.canPages);
    }

    com.sendProgress("event-log-download-antitampering", 0, 0);
    if ((facts.logMode & 2u) != 0 && facts.sensorsModel == SensorFamilyJup) {
        statistics.sensors = readSensorCountOrNone(com);
        ZAN_LOG_INFO("SensorStatistics");
        (void)com.getSensorTestResults(static_cast<u8>(statistics.sensors), statistics.sensorWords.data());
    }
}

// Whether a configuration log record is kept: a dated one with a hash and a readable PC name (the first-start
// wizard's aside), an undated one when it tells a kept system event. Each refusal says why in the log.
bool keptConfigurationRecord(u64 timestamp, const u8 *record, char *text)
{
    if (timestamp == 0) {
        ZAN_LOG_INFO("Timestamp is null");
        return isKeptSystemEvent(text);
    }
    if (timestamp < kFirstValidHistoryTime) {
        ZAN_LOG_ERROR("Configuration entry contains invalid date");
    } else if (allBytes(record + 8, ConfigurationLogEntry::kHashSize, 0)) {
        ZAN_LOG_ERROR("Configuration entry contains invalid hash");
    } else if (std::strstr(text, "first-start-wi") != nullptr) {
        ZAN_LOG_INFO("Skipping first-start-wizard entry");
    } else if (checkAsciiText(text, static_cast<u8>(kHistoryTextSize))) {
        return true;
    } else {
        ZAN_LOG_ERROR("Configuration entry contains invalid PC-NAME");
    }
    return false;
}

} // namespace

int ComManager::askEventLog(const char *reportFilePath)
{
    if (reportFilePath == nullptr) {
        return -2;
    }
    // A report that has nowhere to go could not be written: that is known before the long download.
    if (!hasFolder(reportFilePath)) {
        ZAN_LOG_ERROR("Cannot open output file: %s", std::string(reportFilePath));
        ZAN_LOG_ERROR("File not saved");
        return -3;
    }
    ZAN_LOG_INFO("askEventLog START %s", std::string(reportFilePath));
    ZanLog log;
    ControllerFacts facts;
    sendProgress("event-log-download-params", 0, 0);
    if (!readControllerIdentity(*this, facts)) {
        return -1;
    }
    readSensorList(*this, facts.sensors);

    sendProgress("event-log-download-checksums", 0, 0);
    ConfigurationChecksums sums;
    if (!readConfigurationChecksums(*this, sums)) {
        return -1;
    }

    sendProgress("event-log-download", 0, 0);
    ZAN_LOG_INFO("Asking event log");
    ZANPacket reply{};
    // Without the controller's time the report's times would all be wrong.
    bool ok = emptyExchange(ZAN_CMD_GET_EVENT_LOG_START, HeaderClass::NoMirroring, acceptResponse, {}, reply) &&
              carries(reply, ZAN_PAYLOAD_LOG_START_SIZE);
    if (!ok) {
        ZAN_LOG_ERROR("LogStart FAILED");
        return -1;
    }
    u32 deviceSeconds = 0;
    ZANPayload_unpackGetEventLogStart(&reply, &deviceSeconds);
    ZAN_LOG_INFO("Log download started...");
    log.init(facts.serialText, deviceSeconds, controllerHas(kEventLogTimeSyncRevision), facts.customerCode);

    const auto blocksOf = [this](u8 command) {
        return [this, command](u32 block, ZANPacket &out) { return logBlockExchange(command, block, out); };
    };
    if (!downloadLogBlocks(*this, log, blocksOf(ZAN_CMD_GET_NEXT_EVENT_LOG),
                           {"event-log-download", &ZanLog::parseEventBlock, kMaxEventRecords, "LogGet FAILED"})) {
        return -1;
    }
    log.fillAbsoluteTimes();
    waitMs(1000);

    sendProgress("event-log-download-diagnostics", 0, 0);
    ZAN_LOG_INFO("Asking diagnostic log");
    reply = ZANPacket{};
    if (!emptyExchange(ZAN_CMD_GET_DIAGNOSTIC_LOG_START, HeaderClass::NoMirroring, acceptResponse, {}, reply)) {
        ZAN_LOG_ERROR("DiagStart FAILED");
        return -1;
    }
    ZAN_LOG_INFO("Diagnostic download started...");
    if (!downloadLogBlocks(*this, log, blocksOf(ZAN_CMD_GET_NEXT_EVENT_DIAGNISTIC_LOG),
                           {"event-log-download-diagnostics", &ZanLog::parseDiagnosticBlock, kMaxDiagnosticRecords,
                            "DiagGet FAILED"})) {
        return -1;
    }

    LogStatistics statistics;
    readLogStatistics(*this, facts, statistics);
    ZAN_LOG_INFO("askEventLog download completed");

    if (log.writeReport(reportFilePath, static_cast<std::int32_t>(statistics.sensors), statistics.sensorWords,
                        statistics.can, statistics.canPages, systemInfoOf(facts.bag), sums.hash, sums.fieldsets,
                        sums.fieldsetCrcs, sensorEntriesOf(facts.sensors)) != 0) {
        ZAN_LOG_ERROR("File not saved");
        return -3;
    }
    sendProgress("completed", 100, 100);
    ZAN_LOG_INFO("askEventLog completed");
    return 0;
}

bool ComManager::logBlockExchange(u8 command, u32 block, ZANPacket &reply)
{
    ZANPacket request{};
    if (!beginRequest(request, command, HeaderClass::NoMirroring)) {
        return false;
    }
    ZANPayload_packU32(&request, block);
    return exchange(request, reply, acceptResponse, {});
}

int ComManager::askEventLogRaw(const char *filePath)
{
    sendProgress("event-log-download", 0, 0);
    ZAN_LOG_INFO("Asking event log");
    ZANPacket reply{};
    bool ok = emptyExchange(ZAN_CMD_GET_EVENT_LOG_START, HeaderClass::NoMirroring, acceptResponse, {}, reply);
    if (!ok) {
        return -1;
    }
    ZAN_LOG_INFO("Log download started...");

    // The lines are kept and written at the end, so a file is there whole or not at all.
    std::string lines;
    u32 lineCount = 0;
    const BlockLoopEnd end = runBlockLoop(
        [this](u32 block, ZANPacket &out) { return logBlockExchange(ZAN_CMD_GET_NEXT_EVENT_LOG, block, out); },
        [&lines, &lineCount](const ZANByteSpan &block) {
            const std::size_t whole = block.length - block.length % ZanLog::kRecordSize;
            for (std::size_t offset = whole; offset >= ZanLog::kRecordSize; offset -= ZanLog::kRecordSize) {
                const u8 *record = block.data + offset - ZanLog::kRecordSize;
                if (allBytes(record, ZanLog::kRecordSize, 0xFF)) {
                    return true;
                }
                if (allBytes(record, ZanLog::kRecordSize, 0x00)) {
                    continue;
                }
                lines += std::to_string(ZANUtils_readU16BE(record + 6)) + "," + std::to_string(record[5]) + "," +
                         std::to_string(record[4]) + "," + std::to_string(ZANUtils_readU32BE(record)) + ",0\n";
                if (++lineCount >= kMaxEventRecords) {
                    return true;
                }
            }
            return false;
        },
        [] {}, kMaxEventRecords);
    ZAN_LOG_INFO("download completed");
    bool saved = end == BlockLoopEnd::Complete;
    if (saved && filePath != nullptr) {
        const AtomicWriteResult written = writeFileAtomically(filePath, {lines});
        if (!written) {
            ZAN_LOG_ERROR("Cannot write %s: %s", std::string(filePath), written.reason());
            saved = false;
        }
    } else if (filePath == nullptr) {
        saved = false;
    }
    if (!saved) {
        ZAN_LOG_ERROR("File not saved");
    }
    sendProgress("completed", 100, 100);
    return saved ? 0 : -1;
}

bool ComManager::formatLog(u8 log)
{
    ExchangeArgs args;
    args.readTimeoutMs = 1500;
    ZANPacket reply{};
    return varValueExchange(ZAN_CMD_FORMAT_LOG, HeaderClass::Full, 0, log, checkPayloadByte0Zero, args, reply);
}

bool ComManager::getLogParameters(u8 first, u8 last, u32 *values)
{
    const u32 capacity = payloadCapacity(HeaderClass::Full);
    u32 wantedLast = last;
    if ((static_cast<u32>(last) - first + 1u) * 4u > capacity - 2u) {
        wantedLast = first + (capacity - 2u) / 4u - 1u;
    }
    wantedLast = std::min<u32>(wantedLast, CORVANE_IDX_PARAM_HIGHEST);
    const int byteCount = (static_cast<int>(wantedLast) - static_cast<int>(first)) * 4 + 4;
    // A first parameter past the last one names no range at all.
    if (byteCount <= 0 || byteCount > 1012) {
        ZAN_LOG_FATAL("Data size too big");
        return false;
    }
    ZANPacket reply{};
    const bool ok = varRangeExchange(ZAN_CMD_GET_LOG_PARAMETERS, first, static_cast<u8>(wantedLast), nullptr,
                                     checkFirstPayloadByte, reply);
    // A reply that stops short of the range would report zeros for the values it left out.
    if (!ok || !replyCarries(reply, 2u + static_cast<u32>(byteCount))) {
        ZAN_LOG_WARNING("Var get NOT ok");
        return false;
    }
    ZANVarRange range{};
    ZANPayload_unpackVarRange(&reply, &range);
    const u32 count = static_cast<u32>(byteCount) / 4u;
    for (u32 i = 0; i < count; ++i) {
        if (values != nullptr) {
            values[i] = range.values[i];
        }
        ZAN_LOG_INFO("Variable %?i is %?i (0x%08X)", first + i, range.values[i],
                     static_cast<unsigned>(range.values[i]));
    }
    return true;
}

// A saved report is checked without the device.
bool ComManager::verifyLog(const char *reportFilePath)
{
    if (reportFilePath == nullptr) {
        return false;
    }
    return ZanLog::verifyAuthCode(reportFilePath) == 0;
}

bool ComManager::takeConfigurationLogBlock(const ZANByteSpan &span, std::list<ConfigurationLogEntry> &kept,
                                           u32 &keptCount)
{
    const std::size_t whole = span.length - span.length % kHistoryRecordSize;
    for (std::size_t offset = whole; offset >= kHistoryRecordSize; offset -= kHistoryRecordSize) {
        const u8 *record = span.data + offset - kHistoryRecordSize;
        const u64 timestamp = ZANUtils_readU64BE(record);
        if (timestamp == kHistoryEndMarker) {
            ZAN_LOG_INFO("Configuration download completed");
            return true;
        }
        char text[kHistoryTextSize];
        std::memcpy(text, record + 24, kHistoryTextSize);
        text[kHistoryTextSize - 1] = '\0';
        if (keptConfigurationRecord(timestamp, record, text)) {
            ConfigurationLogEntry entry;
            entry.timestamp = timestamp;
            entry.setHash(record + 8, ConfigurationLogEntry::kHashSize);
            entry.pcName = std::string(text, strnlen(text, kHistoryTextSize - 1));
            kept.push_back(std::move(entry));
            ++keptCount;
        }
        sendProgress("configuration-log-download", keptCount, 0);
    }
    return false;
}

bool ComManager::askConfigurationLog(std::list<ConfigurationLogEntry> *entries)
{
    std::list<ConfigurationLogEntry> scratch;
    std::list<ConfigurationLogEntry> &kept = entries != nullptr ? *entries : scratch;
    kept.clear();
    sendProgress("configuration-log-download", 0, 0);
    ZAN_LOG_INFO("Asking configuration log");
    ZANPacket reply{};
    bool ok =
        emptyExchange(ZAN_CMD_GET_EVENT_CONFIGURATION_LOG_START, HeaderClass::NoMirroring, acceptResponse, {}, reply);
    if (!ok) {
        return false;
    }
    ZAN_LOG_INFO("Download started...");

    bool endRead = false;
    bool cutRecord = false;
    u32 block = 0;
    u32 keptCount = 0;
    for (u32 attempt = 0; !endRead && !cutRecord && attempt < kMaxHistoryRequests; ++attempt) {
        ZANPacket blockRequest{};
        ZANPacket blockReply{};
        if (!beginRequest(blockRequest, ZAN_CMD_GET_NEXT_EVENT_CONFIGURATION_LOG, HeaderClass::NoMirroring)) {
            break;
        }
        ZANPayload_packU32(&blockRequest, block);
        // A block that does not come is asked again; every request counts against the limit.
        if (!exchange(blockRequest, blockReply, acceptResponse, {})) {
            continue;
        }
        ZAN_LOG_INFO("Download attempt %?i", attempt);
        ZANByteSpan span{};
        ZANPayload_getPayloadSpan(&blockReply, &span);
        // A link whose packets are shorter than a record cuts it: part of a record is never taken for one.
        if (span.data == nullptr || span.length < kHistoryRecordSize) {
            ZAN_LOG_ERROR("Configuration log block %?i holds no whole record", block);
            cutRecord = true;
            break;
        }
        endRead = takeConfigurationLogBlock(span, kept, keptCount);
        ++block;
    }
    if (!endRead && !cutRecord) {
        ZAN_LOG_ERROR("Configuration log without end after %?i requests", kMaxHistoryRequests);
    }
    sendProgress("completed", 100, 100);
    ZAN_LOG_INFO("Event log event completed");
    ZAN_LOG_INFO("Donwloaded items: %?i", keptCount);
    return endRead;
}

bool ComManager::getSingleSensorDebugInfo(u8 node, Poco::Buffer<char> *buffer)
{
    if (buffer == nullptr) {
        return false;
    }
    const ZANNodeVarValue query{node, 0, 0};
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_JUP_INTERNAL_INFO_START, HeaderClass::NoMirroring)) {
        return false;
    }
    ZANPayload_packNodeVarValue(&request, &query);
    ExchangeArgs startArgs;
    startArgs.attempts = 1;
    startArgs.readTimeoutMs = 1500;
    if (!exchange(request, reply, acceptResponse, startArgs)) {
        return false;
    }
    ExchangeArgs chunkArgs;
    chunkArgs.attempts = 1;
    chunkArgs.preSendMs = 10;
    chunkArgs.preReadMs = 10;
    chunkArgs.readTimeoutMs = 1500;
    std::size_t total = 0;
    u32 emptyChunks = 0;
    // The size cap bounds the chunks that carry data; a run of empty ones is bounded on its own.
    while (emptyChunks < kMaxEmptyDebugChunks) {
        if (comSessionState.httpOrBulkUsb && !keepAliveSession(nullptr)) {
            return false;
        }
        ZANPacket chunkRequest{};
        ZANPacket chunk{};
        if (!beginRequest(chunkRequest, ZAN_CMD_JUP_INTERNAL_INFO_GET, HeaderClass::NoMirroring)) {
            return false;
        }
        ZANPayload_packNodeVarValue(&chunkRequest, &query);
        if (!exchange(chunkRequest, chunk, acceptResponse, chunkArgs)) {
            ZAN_LOG_WARNING("Error");
            return false;
        }
        const std::size_t items = chunk.payload[1];
        const std::size_t bytes = items * kDebugItemSize;
        const std::size_t length = chunk.length == ZAN_PACKET_LENGTH_UNSET ? 0 : chunk.length;
        if (kDebugChunkHeader + bytes > length) {
            ZAN_LOG_ERROR("Debug information chunk of %?i bytes announces %?i", length, bytes);
            return false;
        }
        if (total + bytes > kMaxDebugInfoBytes) {
            ZAN_LOG_ERROR("Debug information of sensor %?i exceeds %?i bytes", node, kMaxDebugInfoBytes);
            return false;
        }
        total += bytes;
        emptyChunks = bytes == 0 ? emptyChunks + 1 : 0;
        ZAN_LOG_INFO("> %?i / %?i / %?i", bytes, total, length);
        if (bytes > 0) {
            if (buffer->size() + bytes > buffer->capacity()) {
                buffer->setCapacity(std::max(buffer->capacity() * 2, buffer->size() + bytes));
            }
            buffer->append(reinterpret_cast<const char *>(chunk.payload + kDebugChunkHeader), bytes);
        }
        if (chunk.payload[2] != 0) {
            ZAN_LOG_INFO("Internal sensor information size is %?i bytes", total);
            return true;
        }
    }
    ZAN_LOG_ERROR("Debug information of sensor %?i has no end", node);
    return false;
}

bool ComManager::getSensorDebugInfo(u8 firstSensor, u8 lastSensor, const char *zipFilePath)
{
    const std::string fileName = zipFilePath != nullptr ? zipFilePath : "";
    if (!hasFolder(fileName)) {
        ZAN_LOG_ERROR("Cannot open output file: %s", fileName);
        return false;
    }
    // The archive is built in memory and written whole, so a failure leaves no partial archive.
    std::ostringstream archive(std::ios::binary);
    bool result = false;
    int files = 0;
    try {
        Poco::Zip::Compress zip(archive, true, false);
        for (int sensor = firstSensor; sensor <= lastSensor; ++sensor) {
            try {
                Poco::Buffer<char> bytes(0);
                if (!getSingleSensorDebugInfo(static_cast<u8>(sensor), &bytes)) {
                    continue;
                }
                std::istringstream content(std::string(bytes.begin(), bytes.size()), std::ios::binary);
                const Poco::LocalDateTime local;
                const Poco::DateTime modified(local.year(), local.month(), local.day(), local.hour(), local.minute(),
                                              local.second());
                zip.addFile(content, modified, Poco::Path("Sensor" + std::to_string(sensor) + ".bin"),
                            Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_MAXIMUM);
                ++files;
                result = true;
            } catch (const std::exception &e) {
                ZAN_LOG_ERROR("Exception downloading debug log for sensor %i: %s", sensor, std::string(e.what()));
            }
        }
        ZAN_LOG_INFO("Zip archive %s created with %i file(s): ", fileName, files);
        zip.close();
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Cannot build the archive %s: %s", fileName, std::string(e.what()));
        return false;
    }
    // Without a single sensor's information the download failed: the file the user has stays as it was, and
    // none is made.
    if (!result) {
        ZAN_LOG_ERROR("No sensor debug information, %s not written", fileName);
        return false;
    }
    const std::string bytes = archive.str();
    const AtomicWriteResult written = writeFileAtomically(fileName, {bytes});
    if (!written) {
        ZAN_LOG_ERROR("Cannot write %s: %s", fileName, written.reason());
        return false;
    }
    return true;
}

bool ComManager::programSensorsModel()
{
    if (!formatLog(0)) {
        ZAN_LOG_ERROR("Cannot format event log");
        return false;
    }
    if (!formatLog(2)) {
        ZAN_LOG_ERROR("Cannot format diagnostic event log");
        return false;
    }
    u32 model = 0;
    if (!getVariable(CORVANE_IDX_PARAM_SENSOR_MODEL, CORVANE_IDX_PARAM_SENSOR_MODEL, &model)) {
        ZAN_LOG_ERROR("Cannot read the sensors model");
        return false;
    }
    if (model == SensorFamilyJup) {
        return true;
    }
    u32 version = 0;
    if (!getControllerFwHwRev(CORVANE_CTRL_REV_FIRMWARE, CORVANE_CTRL_REV_FIRMWARE, &version)) {
        ZAN_LOG_ERROR("Cannot read the FW version");
        return false;
    }
    const u32 wanted = version < 0x01010000 ? SensorFamilyUlvarV1 : SensorFamilyUlvarV2;
    if (wanted == model) {
        return true;
    }
    if (!setVariable(CORVANE_IDX_PARAM_SENSOR_MODEL, CORVANE_IDX_PARAM_SENSOR_MODEL, &wanted)) {
        ZAN_LOG_ERROR("Cannot set the correct sensors model");
        return false;
    }
    waitMs(2000);
    setDefaultParamsDynamic();
    return true;
}

} // namespace Corvane
