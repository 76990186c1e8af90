/*
 * Reads the identity records of the configured sensors, then either answers with their revisions
 * or rewrites old serial numbers into a 32-bit form. Both operations start from the same list read
 * and report through the context's ok flag and error word; only the revision query also builds a
 * reply, while the conversion shows its results in the log. Conversion handles one sensor at a
 * time: it reads two serial variables, lets longSerialNumberOf decide whether a new value exists,
 * and writes only then.
 */
#include "SensorOperations.h"

#include "ErrorWords.h"
#include "GetSensorRevReplyMessage.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "RequestIntake.h"
#include "SensorCount.h"
#include "SensorInfo.h"
#include "ZANControllerVariables.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

namespace {

constexpr std::uint32_t kLargest24BitSerial = 0xFFFFFF;
constexpr std::size_t kShortSerialLength = 5;

// The configured sensor count and the identity records of sensors 1 to that count (at most 6).
bool readSensorList(IComManager &device, std::vector<SensorInfo> &list, std::uint32_t &count)
{
    // An unreadable count becomes 0 and fails the whole read, so the records are not requested
    // without a known count.
    const std::optional<u32> places = readSensorCount(device);
    count = places.value_or(0);
    return places && readSensorRecords(device, list, count);
}

// The number of the leading decimal digits of a text; 0 when it starts with anything else.
std::uint32_t leadingNumber(const std::string &text)
{
    // Stops at the first non-digit, so "12A45" gives 12.
    std::uint32_t n = 0;
    for (const char ch : text) {
        if (std::isdigit(static_cast<unsigned char>(ch)) == 0) {
            break;
        }
        n = n * 10 + static_cast<std::uint32_t>(ch - '0');
    }
    return n;
}

bool fiveDigits(const std::string &text)
{
    return text.size() == kShortSerialLength &&
           std::all_of(text.begin(), text.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
}

void logSensor(const SensorInfo &sensor)
{
    ZAN_LOG_INFO(" ");
    ZAN_LOG_INFO("Sensor #%?i", static_cast<int>(sensor.getId()));
    ZAN_LOG_INFO("--------------");
    ZAN_LOG_INFO(sensor.isConnected() ? "Connected" : "Disconnected");
    ZAN_LOG_INFO("S/N is    %s", sensor.getSerialNumber());
    ZAN_LOG_INFO("HW ID is  0x%08X", sensor.getHwid());
    ZAN_LOG_INFO("Ext.cap. (0x%08X) are:", sensor.getExtcap());
    ZAN_LOG_INFO(" - 32 bit S/N     -> %?i", sensor.hasExtcapBit7() ? 1 : 0);
}

// Converts one sensor; false when a write failed. The old code is kept as the board serial number before the
// new one replaces it, and nothing is written when the board serial number could not be read.
bool convertSensor(IComManager &device, const SensorInfo &sensor)
{
    const u8 node = sensor.getId();
    std::uint32_t code = 0;
    std::uint32_t board = 0;
    const bool codeRead = device.getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_SERIAL_CODE, &code);
    const bool boardRead = device.getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_BOARD_SERIAL_CODE, &board);
    // A failed read is logged as 0; codeRead and boardRead still tell that apart from a stored 0.
    if (!codeRead) {
        code = 0;
    }
    if (!boardRead) {
        board = 0;
    }
    const std::string text24 = formatSerialNumber(code);
    ZAN_LOG_INFO("Code S/N  0x%08X", code);
    ZAN_LOG_INFO("Code PCB S/N  0x%08X", board);
    ZAN_LOG_INFO("24-bit format serial number %s", text24);
    ZAN_LOG_INFO("Numeric S/N  %u", leadingNumber(text24));

    // A non-zero board serial number means the place for the old code is taken, so a sensor
    // converted earlier is left alone on a second run. Skipping counts as success.
    if (!sensor.hasExtcapBit7() || !codeRead || !boardRead || board != 0) {
        return true;
    }
    // 0 is the "nothing to convert" answer and must be caught before the writes, or it would
    // replace a valid code.
    const std::uint32_t converted = longSerialNumberOf(code, sensor.getHwid());
    if (converted == 0) {
        return true;
    }
    ZAN_LOG_INFO("Code 32 bit S/N (first part) 0x%08X", converted >> 17);
    ZAN_LOG_INFO("Code 32 bit S/N  0x%08X", converted);
    ZAN_LOG_INFO("32-bit format serial number %s", formatSerialNumber(converted));
    if (!device.setVariableSensor(node, CORVANE_IDX_SENSOR_VAR_BOARD_SERIAL_CODE, code)) {
        ZAN_LOG_ERROR("Sensor #%?i: the old serial number could not be kept; serial number not converted",
                      static_cast<int>(node));
        return false;
    }
    if (!device.setVariableSensor(node, CORVANE_IDX_SENSOR_VAR_SERIAL_CODE, converted)) {
        ZAN_LOG_ERROR("Sensor #%?i: the 32-bit serial number could not be written", static_cast<int>(node));
        return false;
    }
    return true;
}

} // namespace

// Returns 0 for each code it cannot convert; callers test for that instead of an error flag.
std::uint32_t longSerialNumberOf(std::uint32_t code24, std::uint32_t hwid)
{
    if (code24 > kLargest24BitSerial) {
        return 0; // already in the long form
    }
    const std::string text = formatSerialNumber(code24);
    if (!fiveDigits(text)) {
        return 0;
    }
    const std::uint32_t n = leadingNumber(text);
    if (n == 0) {
        return 0;
    }
    // Bits 12 to 25 of the hardware id move up to bits 17 to 30, leaving the low 17 bits for the
    // number. Five digits reach at most 99999, below the mask's 131071, so no digit is lost.
    // Example: hwid 0x01234000 and text "12345" (0x3039) give 0x24680000 | 0x3039 = 0x24683039.
    return ((hwid & 0x3FFF000u) << 5) | (n & 0x1FFFFu);
}

void readSensorRevisions(OperationContext &c)
{
    std::vector<SensorInfo> list;
    std::uint32_t count = 0;
    std::uint32_t family = 3;
    // The model is asked for only after the list was read; a failure of either ends with the same
    // error word and no reply.
    c.ok = readSensorList(c.manager(), list, count) &&
           c.manager().getVariable(CORVANE_IDX_PARAM_SENSOR_MODEL, CORVANE_IDX_PARAM_SENSOR_MODEL, &family);
    if (!c.ok) {
        c.errorWord = ErrorWord::GetSensorRevisionError;
        return;
    }
    if (family == SensorFamilyJup) {
        // Starts zeroed, so an entry the call leaves unwritten is reported as version 0.
        std::array<std::uint32_t, ZAN_PAYLOAD_SENSORS> versions{};
        c.manager().getSensorsInternalFw(count, versions.data());
        // The list and the configured count may differ in length; the smaller one bounds the copy.
        const std::size_t filled = std::min<std::size_t>(list.size(), count);
        for (std::size_t i = 0; i < filled; ++i) {
            list[i].setFirmwareVersInternal(versions[i]);
        }
    }
    auto reply = std::make_unique<GetSensorRevReplyMessage>();
    reply->setSensorsRevision(list);
    c.reply = std::move(reply);
}

void convertSensorSerials(OperationContext &c)
{
    std::vector<SensorInfo> list;
    std::uint32_t count = 0;
    if (!readSensorList(c.manager(), list, count)) {
        c.ok = false;
        c.errorWord = ErrorWord::GetSensorRevisionError;
        return;
    }
    c.ok = true;
    for (const SensorInfo &sensor : list) {
        // With a count of 3, a record with id 4 is neither logged nor converted.
        if (sensor.getId() > count) {
            continue;
        }
        logSensor(sensor);
        if (!convertSensor(c.manager(), sensor)) {
            c.ok = false; // the other sensors are still converted
        }
    }
}

} // namespace Corvane
