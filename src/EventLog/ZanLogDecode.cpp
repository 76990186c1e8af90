// The event log's binary blocks as records: the scan of one block from its newest record back, and the
// absolute times rebuilt from the clock records.
#include "ZanLog.h"

#include "ZanLogInternal.h"
#include "ModelDisplayNames.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Corvane {

using namespace ZanLogDetail;

namespace {

// Turns raw log blocks into records, stored newest first, and gives event records their absolute
// times. init sets the clock offset and empties both lists; the parse calls then pass block after
// block to parseBlock until it returns true. Event records go through rebuildClock on the way,
// which carries the offset backwards in time from block to block. fillAbsoluteTimes belongs after
// the last block, because it overwrites that offset.
bool allBytes(const std::uint8_t *slot, std::uint8_t value)
{
    return std::all_of(slot, slot + ZanLog::kRecordSize, [value](std::uint8_t b) { return b == value; });
}

} // namespace

// _customerCode is declared before _unitKindName, so it is already constructed when the name is
// made from it.
ZanLog::ZanLog() : _unitKindName(getUnitKindName(_customerCode)), _separator("\t")
{
    buildLineTails();
}

void ZanLog::init(std::string nidText, std::uint32_t deviceSeconds, bool timeSyncEnabled, std::string customerCode)
{
    _nidText = std::move(nidText);
    _timeSyncEnabled = timeSyncEnabled;
    _customerCode = std::move(customerCode);
    _unitKindName = getUnitKindName(_customerCode);
    buildLineTails();
    // With the system at 1700000000 and the device at 1000 the offset is 753314200, so relTime 400
    // becomes absTime 753314600. State 0xFF marks the offset as complete.
    _clockOffset = static_cast<std::uint32_t>(systemSecondsNow() - deviceSeconds - kUnixTo2000);
    _clockState = 0xFF;
    _recordCount = 0;
    _events.clear();
    _diagnostics.clear();
}

// The count runs on across blocks, and a scan ended by the 0xFF marker leaves it standing.
void ZanLog::resetRecordCount()
{
    _recordCount = 0;
}

std::uint32_t ZanLog::getRecordCount() const
{
    return _recordCount;
}

bool ZanLog::parseEventBlock(const std::uint8_t *data, std::uint16_t size, std::uint32_t maxRecords)
{
    return parseBlock(data, size, maxRecords, true, _events);
}

bool ZanLog::parseDiagnosticBlock(const std::uint8_t *data, std::uint16_t size, std::uint32_t maxRecords)
{
    return parseBlock(data, size, maxRecords, false, _diagnostics);
}

bool ZanLog::parseBlock(const std::uint8_t *data, std::uint16_t size, std::uint32_t maxRecords, bool withClock,
                        std::vector<EventLogRecord> &target)
{
    if (data == nullptr) {
        return false;
    }
    // Drops a trailing partial record: size 20 gives end 16, so the slots at 8 and 0 are read.
    const std::size_t end = size & 0xFFF8u;
    // The newest record of a block lies at its end.
    for (std::size_t offset = end; offset >= kRecordSize; offset -= kRecordSize) {
        const std::uint8_t *slot = data + offset - kRecordSize;
        if (allBytes(slot, 0xFF)) {
            return true;
        }
        if (allBytes(slot, 0x00)) {
            continue;
        }
        _current.relTime = ZANUtils_readU32BE(slot);
        _current.source = slot[4];
        _current.code = slot[5];
        _current.param = ZANUtils_readU16BE(slot + 6);
        _current.absTime = 0;
        if (withClock && _timeSyncEnabled) {
            rebuildClock();
        }
        target.push_back(_current);
        ++_recordCount;
        // At least: a count left over from an earlier scan must not run past the limit.
        if (_recordCount >= maxRecords) {
            _recordCount = 0;
            return true;
        }
    }
    return false;
}

void ZanLog::rebuildClock()
{
    if (_clockState == 0xFF) {
        _current.absTime = _current.relTime + _clockOffset;
    } else {
        switch (_current.code) {
        case 37: _clockState = 0; break;
        // Codes 38 and 39 bring the upper and lower half in either order: onto a zero offset,
        // 0x2D00 and 0x1234 make 0x2D001234.
        case 38:
            _clockOffset |= static_cast<std::uint32_t>(_current.param) << 16;
            _clockState |= 0xF0;
            break;
        case 39:
            _clockOffset |= _current.param;
            _clockState |= 0x0F;
            break;
        default: break;
        }
        if ((_current.code == 38 || _current.code == 39) && _clockState == 0xFF) {
            _current.absTime = _current.relTime + _clockOffset;
        }
    }
    // The record itself is dated first; older ones count from an earlier boot, so the offset no
    // longer fits them.
    if (_current.code == 30) {
        _clockState = 0;
        _clockOffset = 0;
    }
}

void ZanLog::fillAbsoluteTimes()
{
    // The reverse walk runs from oldest to newest. A record with absTime 1000 and relTime 100
    // gives offset 900, so a following undated one at relTime 160 becomes 1060.
    for (auto it = _events.rbegin(); it != _events.rend(); ++it) {
        if (it->code == 30) {
            _clockOffset = 0;
        }
        if (it->absTime != 0) {
            _clockOffset = it->absTime - it->relTime;
        } else if (_clockOffset != 0) {
            it->absTime = it->relTime + _clockOffset;
        }
    }
}

bool ZanLog::addEventRecord(const EventLogRecord &record)
{
    _events.push_back(record);
    return true;
}

} // namespace Corvane
