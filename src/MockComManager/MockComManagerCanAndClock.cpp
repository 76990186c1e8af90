// CAN statistics, the controller's clock and RESET_NEXT.
#include "MockComManager.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace Corvane {

// Answers the CAN statistics, clock and reset calls with no device behind them: counters read as
// zeros, the time is the host's local clock, setting or resetting changes nothing, and every call
// returns true, even for null pointers.
bool MockComManager::resetNext(u8)
{
    return true;
}

bool MockComManager::getTimestamp(char *text, u64 *seconds)
{
    const std::time_t now = std::time(nullptr);
    if (seconds != nullptr) {
        *seconds = static_cast<u64>(now);
    }
    if (text != nullptr) {
        std::tm local{};
        localtime_r(&now, &local);
        // The text is 19 characters plus the terminator, so the caller's buffer must hold 20
        // bytes.
        if (std::strftime(text, 20, "%Y/%m/%d %H:%M:%S", &local) == 0) {
            text[0] = '\0';
        }
    }
    return true;
}

bool MockComManager::setTimestamp()
{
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
        // endRow is exclusive and values starts at firstRow's data: firstRow 2 and endRow 5 clear
        // 3 * 12 = 36 words from values[0].
        std::fill(values, values + 12u * (endRow - firstRow), 0u);
    }
    return true;
}

} // namespace Corvane
