/*
 * Writes a raw configuration record to the information log as readable text.
 * printDynamicConfigurations drives the whole report: it takes the fieldset and sensor counts from
 * the record's own parameters, prints the sensors fieldset by fieldset, then the network block,
 * and in the long form goes on to checksums, revisions, parameters and hash. A sensor's field type
 * decides between the cuboid layout and the one-line field summary. The functions keep no state
 * and only read the record, so the order of the log calls is the layout of the report.
 */
#include "ConfigurationReports.h"

#include "Log.h"
#include "ParserAndFormatters.h"
#include "RevisionReports.h"
#include "ZANControllerVariables.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

namespace Corvane {

namespace {

constexpr const char *kSeparator = "----------------------";
constexpr const char *kEmpty = " ";
constexpr std::uint8_t kFieldTypeCuboid = 5;
// Flag values 0 and 255 have a meaning of their own; the values between them are reported as a
// forced threshold, so 12 prints as "FORCED to value: 12".
constexpr std::uint8_t kThresholdLocked = 0;
constexpr std::uint8_t kThresholdAutomatic = 255;

// Which members of the sensor block hold the installation data.
struct Installation {
    // Bytes 0 to 2 hold the codes, halves 0 to 2 the sensor's orientation, 3 to 5 the cuboids' and
    // 6 the height. The halves pass through int16_t before they widen to int, so 0xFFF6 reads as
    // -10 and not as 65526.
    explicit Installation(const RawSensorExtData &ext)
        : applicationType(ext.bytes[0]), thresholdFlag(ext.bytes[1]), usecaseType(ext.bytes[2]),
          tilt(static_cast<std::int16_t>(ext.halves[0])), roll(static_cast<std::int16_t>(ext.halves[1])),
          yaw(static_cast<std::int16_t>(ext.halves[2])), cuboidTilt(static_cast<std::int16_t>(ext.halves[3])),
          cuboidRoll(static_cast<std::int16_t>(ext.halves[4])), cuboidYaw(static_cast<std::int16_t>(ext.halves[5])),
          height(static_cast<std::int16_t>(ext.halves[6]))
    {
    }
    int applicationType;
    int thresholdFlag;
    int usecaseType;
    int tilt, roll, yaw;
    int cuboidTilt, cuboidRoll, cuboidYaw, height;
};

// A date the formatter cannot give is shown by its value, so the report still ends.
std::string scidDate(std::uint16_t days)
{
    try {
        return formatScidDate(days);
    } catch (const std::exception &) {
        // The caller also prints the hex value in brackets, so a date that cannot be formatted
        // shows the same hex text twice.
        return formatHex16(days);
    }
}

// Keeps the low 16 bits, so a negative number shows in its unsigned 16-bit form: 110 stays 110,
// but -10 becomes 65526. The field summary uses it; the cuboid report prints its angles without
// this wrap.
int asUnsigned(std::int32_t value)
{
    return static_cast<int>(static_cast<std::uint16_t>(value));
}

} // namespace

void printNetworkParams(const CipFieldbusRecord &cip)
{
    ZAN_LOG_INFO("Ethernet ip params:");
    ZAN_LOG_INFO("\t\tValidity=%u", static_cast<unsigned>(cip.valid));
    // One byte of settings is split here: the low four bits are the method, bit 4 is the DNS
    // switch. A value of 0x12 gives method 2 (DHCP) and DNSEnable 1.
    ZAN_LOG_INFO("\t\tConfigurationMethod=%u", static_cast<unsigned>(cip.configurationControl & 0x0Fu));
    ZAN_LOG_INFO("\t\t\t 0 = static address");
    ZAN_LOG_INFO("\t\t\t 1 = BOOTP");
    ZAN_LOG_INFO("\t\t\t 2 = DHCP");
    ZAN_LOG_INFO("\t\tDNSEnable=%u", static_cast<unsigned>((cip.configurationControl >> 4) & 1u));
    ZAN_LOG_INFO("\t\tEndianess=%u", static_cast<unsigned>(cip.endianness));
    ZAN_LOG_INFO("\t\tAddress=%s", formatIpAddress(cip.ipAddress));
    ZAN_LOG_INFO("\t\tNetmask=%s", formatIpAddress(cip.networkMask));
    ZAN_LOG_INFO("\t\tGateway=%s", formatIpAddress(cip.gateway));
    ZAN_LOG_INFO("\t\tServer1=%s", formatIpAddress(cip.nameServer1));
    ZAN_LOG_INFO("\t\tServer2=%s", formatIpAddress(cip.nameServer2));
    // A name that fills its whole array has no terminating zero, so the length is bounded by the
    // array size instead of relying on a terminator.
    ZAN_LOG_INFO("\t\tDomainName=%s", std::string(cip.domainName, strnlen(cip.domainName, sizeof cip.domainName)));
    ZAN_LOG_INFO("\t\tHostName=%s", std::string(cip.hostName, strnlen(cip.hostName, sizeof cip.hostName)));
    ZAN_LOG_INFO("\t\tSNN=%s", formatSnn(cip.snn));
    ZAN_LOG_INFO("Cip safety params:");
    ZAN_LOG_INFO("\t\tAlarmEnable=%u", static_cast<unsigned>(cip.alarmEnable));
    ZAN_LOG_INFO("\t\tWarningEnable=%u", static_cast<unsigned>(cip.warningEnable));
    ZAN_LOG_INFO("\t\tCFUNID");
    ZAN_LOG_INFO("\t\t NodeId=%s", formatIpAddress(cip.cfunidNodeId));
    ZAN_LOG_INFO("\t\t SNN=%s", formatSnn(cip.cfunidSnn));
    ZAN_LOG_INFO("\t\tOCPUNID");
    ZAN_LOG_INFO("\t\t NodeId=%s", formatIpAddress(cip.ocpunidNodeId));
    ZAN_LOG_INFO("\t\t SNN=%s", formatSnn(cip.ocpunidSnn));
    ZAN_LOG_INFO("\t\tSCID");
    ZAN_LOG_INFO("\t\t CRC=%s", formatHex32(cip.scidId));
    ZAN_LOG_INFO("\t\t Date=%s (%s)", scidDate(cip.scidDate), formatHex16(cip.scidDate));
    ZAN_LOG_INFO("\t\t Time=%s (%s)", formatScidTime(cip.scidTime), formatHex32(cip.scidTime));
    ZAN_LOG_INFO("\t\tTUNID");
    ZAN_LOG_INFO("\t\t NodeId=%s", formatIpAddress(cip.tunidNodeId));
    // The TUNID shares its network number with the Ethernet block above, while CFUNID and OCPUNID
    // have members of their own.
    ZAN_LOG_INFO("\t\t SNN=%s", formatSnn(cip.snn));
}

// `fields` must point to four records and `adjustments` to four values, unless it is null, which
// prints an adjustment of 0. The installation data is not used in this layout.
void printFieldSummary(const RawFieldRecord *fields, const RawSensorExtData &, const std::int16_t *adjustments)
{
    for (int k = 0; k < 4; ++k) {
        const RawFieldRecord &f = fields[k];
        // An unused slot still gets its line, so a field's number always matches its position in
        // the array.
        if (f.isUsed == 0) {
            ZAN_LOG_INFO("\tField %1?i => NOT USED", k + 1);
            continue;
        }
        ZAN_LOG_INFO("\tField %1?i => WM: %1?i RT: %5?i FOV:%3?i (%3?i, %3?i) R(cm) min %3?i, max %3?i C(cm): "
                     "(%3?i,%3?i) STOD: %1?i RCS: %?i adj %?i",
                     k + 1, static_cast<int>(f.workingMode), static_cast<int>(f.restartTimeout),
                     asUnsigned(f.rightEnd - f.leftStart), asUnsigned(f.leftStart), asUnsigned(f.rightEnd),
                     static_cast<int>(f.minRangeCm), static_cast<int>(f.maxRangeCm), asUnsigned(f.leftCorridor),
                     asUnsigned(f.rightCorridor), static_cast<int>(f.staticObjDetEnable), static_cast<int>(f.RCSGain),
                     asUnsigned(adjustments != nullptr ? adjustments[k] : 0));
    }
}

// `installationStored` governs the installation block alone: when it is 0, two notes take the
// block's place, and the four fields are printed either way.
void printSensorConfiguration(std::uint8_t installationStored, const RawFieldRecord *fields,
                              const RawSensorExtData &installation)
{
    const Installation in(installation);
    if (installationStored != 0) {
        ZAN_LOG_INFO("\tUsecase type: %s (Code %?i)", formatUsecaseType(in.usecaseType), in.usecaseType);
        ZAN_LOG_INFO("\tApplication type: %s (Code %?i)", formatApplicationType(in.applicationType),
                     in.applicationType);
        ZAN_LOG_INFO(kEmpty);
        ZAN_LOG_INFO("\tSensor installation orientation:");
        ZAN_LOG_INFO("\t    tilt/elevation %3?i", in.tilt);
        ZAN_LOG_INFO("\t    roll           %3?i", in.roll);
        ZAN_LOG_INFO("\t    yaw/azimuth    %3?i", in.yaw);
        ZAN_LOG_INFO(kEmpty);
        ZAN_LOG_INFO("\tCuboids references and anchors:");
        ZAN_LOG_INFO("\t    height(cm)     %3?i", in.height);
        ZAN_LOG_INFO("\t    tilt/elevation %3?i", in.cuboidTilt);
        ZAN_LOG_INFO("\t    roll           %3?i", in.cuboidRoll);
        ZAN_LOG_INFO("\t    yaw/azimuth    %3?i", in.cuboidYaw);
        ZAN_LOG_INFO(kEmpty);
        if (in.thresholdFlag == kThresholdLocked) {
            ZAN_LOG_INFO("\tSensor threshold opt flag: LOCKED (no optimizations are applied)");
        } else if (in.thresholdFlag == kThresholdAutomatic) {
            ZAN_LOG_INFO("\tSensor threshold opt flag: AUTOMATIC (rules on controller or sensor)");
        } else {
            ZAN_LOG_INFO("\tSensor threshold opt flag: FORCED to value: %?i", in.thresholdFlag);
        }
    } else {
        ZAN_LOG_INFO("\tInstallation params NOT STORED in this fieldset (try to fieldset #0)");
        ZAN_LOG_INFO("\tSensor position params NOT STORED in this fieldset (try to fieldset #0)");
    }
    ZAN_LOG_INFO(kEmpty);
    for (int k = 0; k < 4; ++k) {
        const RawFieldRecord &f = fields[k];
        if (f.isUsed == 0) {
            ZAN_LOG_INFO("\tField %1?i => NOT USED", k + 1);
            continue;
        }
        ZAN_LOG_INFO("\tField %1?i => WM: %1?i RT: %5?i STOD: %1?i RCS: %?i", k + 1, static_cast<int>(f.workingMode),
                     static_cast<int>(f.restartTimeout), static_cast<int>(f.staticObjDetEnable),
                     static_cast<int>(f.RCSGain));
        ZAN_LOG_INFO("\t            range:  min %3?i  max %3?i (in cm)", static_cast<int>(f.minRangeCm),
                     static_cast<int>(f.maxRangeCm));
        // Each width is end minus start, so limits of -55 and 55 give 110. The corridor members
        // serve as elevation limits here, while printFieldSummary prints the same two members
        // under C(cm).
        ZAN_LOG_INFO("\t            FOV:  az %3?i (%3?i, %3?i) el %3?i (%3?i, %3?i)", f.rightEnd - f.leftStart,
                     static_cast<int>(f.leftStart), static_cast<int>(f.rightEnd), f.rightCorridor - f.leftCorridor,
                     static_cast<int>(f.leftCorridor), static_cast<int>(f.rightCorridor));
        // The shape values are reinterpreted as signed 16-bit numbers, because a cuboid's limits
        // can lie on the negative side of an axis. Entries 0 to 5 form the x, y and z pairs.
        const auto cub = [&](int i) { return static_cast<int>(static_cast<std::int16_t>(f.shapeExtra[i])); };
        ZAN_LOG_INFO("\t            cub:  x (%3?i, %3?i) y (%3?i, %3?i) z (%3?i, %3?i)  tail:%3?i", cub(0), cub(1),
                     cub(2), cub(3), cub(4), cub(5), static_cast<int>(f.shapeTail));
    }
}

void printSensorFieldsetsDetailed(std::uint32_t fieldsets, std::uint32_t sensors, const RawSystemConfiguration &record)
{
    // Both counts are capped before they serve as array indexes, so a direct caller may pass
    // larger ones. Zero for either prints nothing.
    fieldsets = std::min<std::uint32_t>(fieldsets, kRawDynamicConfigs);
    sensors = std::min<std::uint32_t>(sensors, ZAN_PAYLOAD_SENSORS);
    for (std::uint32_t f = 0; f < fieldsets; ++f) {
        for (std::uint32_t s = 0; s < sensors; ++s) {
            ZAN_LOG_INFO("");
            ZAN_LOG_INFO(kSeparator);
            // Indexes start at 0 but the report counts from 1: s = 0 and f = 1 print as "Sensor 1
            // Fieldset 2".
            ZAN_LOG_INFO("Sensor %1?i Fieldset %1?i:", s + 1, f + 1);
            ZAN_LOG_INFO(kSeparator);
            // The type is stored per sensor, not per fieldset, so a sensor keeps one layout
            // throughout. Its validity and installation data are per sensor too, and the cuboid
            // report repeats them for each fieldset.
            if (record.fieldType[s] == kFieldTypeCuboid) {
                printSensorConfiguration(record.sensorValidity[s], record.fieldSets[f][s], record.sensorExtData[s]);
            } else {
                printFieldSummary(record.fieldSets[f][s], record.sensorExtData[s], record.rcsReduction[f][s]);
            }
        }
    }
}

void printDynamicConfigurations(const RawSystemConfiguration &record, bool shortForm)
{
    // The counts are read from the record being printed and may exceed its arrays. They are capped
    // here as well as in printSensorFieldsetsDetailed, because the checksum and revision loops
    // below index with them directly.
    const std::uint32_t fieldsets =
        std::min<std::uint32_t>(record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET], kRawDynamicConfigs);
    const std::uint32_t sensors =
        std::min<std::uint32_t>(record.params[CORVANE_IDX_PARAM_NUM_SENSORS], ZAN_PAYLOAD_SENSORS);
    ZAN_LOG_INFO(kSeparator);
    ZAN_LOG_INFO("Dynamic Configurations");
    ZAN_LOG_INFO(kSeparator);
    printSensorFieldsetsDetailed(fieldsets, sensors, record);
    ZAN_LOG_INFO(kEmpty);
    ZAN_LOG_INFO(kSeparator);
    ZAN_LOG_INFO("Cip Safety");
    ZAN_LOG_INFO(kSeparator);
    printNetworkParams(record.cipFieldbus);
    ZAN_LOG_INFO(kEmpty);
    if (shortForm) {
        return;
    }
    ZAN_LOG_INFO(kSeparator);
    ZAN_LOG_INFO("Dyn.Config. CRC32  ");
    ZAN_LOG_INFO(kSeparator);
    for (std::uint32_t f = 0; f < fieldsets; ++f) {
        ZAN_LOG_INFO("0x%08X", record.fieldSetCrcs[f]);
    }
    ZAN_LOG_INFO(kSeparator);
    ZAN_LOG_INFO("Controller revisions  ");
    ZAN_LOG_INFO(kSeparator);
    printControllerRevisions(0, 13, record.controllerRevisions);
    ZAN_LOG_INFO(kEmpty);
    // The loop counts from 1 because the number goes into the heading and to printSensorRevisions;
    // the array starts at 0, hence the index i - 1.
    for (std::uint32_t i = 1; i <= sensors; ++i) {
        ZAN_LOG_INFO(kSeparator);
        ZAN_LOG_INFO("Sensor %?i revisions", i);
        ZAN_LOG_INFO(kSeparator);
        const std::uint32_t *words = record.sensorRevisions[i - 1];
        for (std::uint8_t kind = 0; kind < 8; ++kind) {
            // Word 3 goes along with each of the eight words, itself included, so it must be read
            // from the same sensor's row.
            printSensorRevisions(static_cast<std::int32_t>(words[3]), static_cast<std::uint8_t>(i), kind, words[kind]);
        }
        ZAN_LOG_INFO(kEmpty);
    }
    ZAN_LOG_INFO(kSeparator);
    ZAN_LOG_INFO("Parameters");
    ZAN_LOG_INFO(kSeparator);
    // Fifty rows of five cover parameters 0 to 249: the last row has n = 49 and b = 245. The rows
    // do not depend on the sensor or fieldset counts, so `params` needs at least 250 entries.
    for (std::uint32_t n = 0; n < 50; ++n) {
        const std::uint32_t b = 5 * n;
        const std::uint32_t *p = record.params;
        ZAN_LOG_INFO("p[%?i] = %?i ;\tp[%?i] = %?i ;\tp[%?i] = %?i ;\tp[%?i] = %?i;\tp[%?i] = %?i", b, p[b], b + 1,
                     p[b + 1], b + 2, p[b + 2], b + 3, p[b + 3], b + 4, p[b + 4]);
    }
    ZAN_LOG_INFO(kSeparator);
    ZAN_LOG_INFO("Hash  ");
    ZAN_LOG_INFO(kSeparator);
    ZAN_LOG_INFO("%s", record.configHash);
    ZAN_LOG_INFO(kSeparator);
    ZAN_LOG_INFO("Global CRC32  ");
    ZAN_LOG_INFO(kSeparator);
    // Padded with zeros to eight digits, so 0x1A2B prints as 0x00001A2B.
    ZAN_LOG_INFO("0x%08X", record.globalCrc);
}

} // namespace Corvane
