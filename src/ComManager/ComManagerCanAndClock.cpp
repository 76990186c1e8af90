// CAN statistics, the controller's clock and RESET_NEXT.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "Log.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

constexpr u32 kStatisticsColumns = 12;
constexpr u32 kStatisticsRowsRev25 = 19;
constexpr u32 kStatisticsRowsOlder = 5;
constexpr std::time_t kSecondsFrom1970To2000 = 946684800;

// Makes emptyExchange refuse a reply without the four bytes that getTimestamp reads as its u32.
bool checkTimestampReply(const ZANPacket *response, const ZANPacket *)
{
    return carries(*response, 4);
}

} // namespace

// Fetches the rows from firstRow up to but not including endRow, twelve big-endian words to a row.
// With firstRow 0 and endRow 19 that is 19 * 12 = 228 words, or 912 reply bytes, and values must
// have room for that many words. A null values just has the reply checked.
bool ComManager::getCanStatisticsNodes(u8 firstRow, u8 endRow, u32 *values)
{
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_GET_CAN_STATISTICS, HeaderClass::NoMirroring)) {
        return false;
    }
    request.payload[0] = firstRow;
    request.payload[1] = firstRow;
    ZANUtils_writeU32BE(0, request.payload + 2);
    request.length = 6;
    const u32 rows = endRow > firstRow ? static_cast<u32>(endRow - firstRow) : 0u;
    const u32 words = rows * kStatisticsColumns;
    // A reply shorter than the rows asked for is no answer.
    const u32 needed = 4u * words;
    // Rows that outgrow the packet's capacity are refused before anything is sent.
    if (needed > request.capacity) {
        return false;
    }
    if (!exchange(request, reply, acceptResponse, {})) {
        return false;
    }
    if (!carries(reply, needed)) {
        ZAN_LOG_WARNING("CAN statistics reply too short");
        return false;
    }
    if (values != nullptr) {
        for (u32 i = 0; i < words; ++i) {
            values[i] = ZANUtils_readU32BE(reply.payload + 4 * i);
        }
    }
    return true;
}

bool ComManager::getCanStatistics(u32 *values)
{
    const u32 rows = controllerHas(kLongCanStatisticsRevision) ? kStatisticsRowsRev25 : kStatisticsRowsOlder;
    if (comSessionState.httpOrBulkUsb) {
        return getCanStatisticsNodes(0, static_cast<u8>(rows), values);
    }
    // Other links get one row, 48 bytes, per request. Row 2 lands at values + 24, the place it
    // would have in a single reply; a null pointer is passed on as null instead of being offset. A
    // failure part-way leaves the earlier rows filled in.
    for (u32 row = 0; row < rows; ++row) {
        if (!getCanStatisticsNodes(static_cast<u8>(row), static_cast<u8>(row + 1),
                                   values != nullptr ? values + kStatisticsColumns * row : nullptr)) {
            return false;
        }
    }
    return true;
}

bool ComManager::resetCanStatistics()
{
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_RESET_CAN_STATISTICS, HeaderClass::NoMirroring);
    if (ok) {
        ok = exchange(request, reply, acceptResponse, {});
    }
    if (ok) {
        ZAN_LOG_WARNING("Reset ok");
    } else {
        ZAN_LOG_WARNING("Reset NOT ok");
    }
    return ok;
}

bool ComManager::getTimestamp(char *text, u64 *seconds)
{
    ZANPacket reply{};
    if (!emptyExchange(ZAN_CMD_GET_TIMESTAMP, HeaderClass::NoMirroring, checkTimestampReply, {}, reply)) {
        return false;
    }
    // The controller counts from the start of 2000 and the caller gets Unix time: a reading of 0
    // becomes 946684800. Widening to u64 first keeps late readings from wrapping at 32 bits.
    const u64 time = static_cast<u64>(ZANUtils_readU32BE(reply.payload)) + kSecondsFrom1970To2000;
    if (seconds != nullptr) {
        *seconds = time;
    }
    char buffer[20] = {};
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    // strftime leaves the buffer's contents undefined when it returns 0, so a failed conversion is
    // turned into an empty text. The call still succeeds, since the seconds are valid.
    if (localtime_r(&t, &local) == nullptr || std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local) == 0) {
        buffer[0] = '\0';
    }
    if (text != nullptr) {
        // The whole buffer is copied, so text must have room for 20 bytes: 19 characters and the
        // terminator.
        std::copy(buffer, buffer + sizeof buffer, text);
    }
    ZAN_LOG_INFO("RTC on the device is %s", std::string(buffer));
    return true;
}

bool ComManager::setTimestamp()
{
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_SET_TIMESTAMP, HeaderClass::NoMirroring)) {
        return false;
    }
    const std::time_t nowSeconds = std::time(nullptr);
    // std::time reports failure as -1, which would become a huge number once unsigned.
    const u64 seconds = nowSeconds > 0 ? static_cast<u64>(nowSeconds) : 0u;
    ZANUtils_writeU64BE(seconds, request.payload);
    request.length = 8;
    return exchange(request, reply, acceptResponse, {});
}

bool ComManager::resetNext(u8 value)
{
    ZANPacket reply{};
    return varValueExchange(ZAN_CMD_RESET_NEXT, HeaderClass::NoMirroring, value, 0, acceptResponse, {}, reply);
}

} // namespace Corvane
