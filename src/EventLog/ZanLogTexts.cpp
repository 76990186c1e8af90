// The report's record lines: one line per event, detection or status record, with its time prefix.
#include "ZanLog.h"

#include "ZanLogInternal.h"
#include "CapabilityFlags.h"
#include "ModelDisplayNames.h"
#include "ParserAndFormatters.h"
#include "StatusHelper.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <string>

namespace Corvane {

using namespace ZanLogDetail;

namespace {

// Turns a six-bit angle code into whole degrees, 1.875 per step and centred between codes 31 and
// 32. The cast cuts toward zero, and taking 1 off positive results makes the scale symmetric: code
// 0 gives -58, codes 31 and 32 both give 0, and code 63 gives 59.5625, cut to 59 and lowered to
// 58.
int angleOf(std::uint32_t a)
{
    int angle = static_cast<int>(static_cast<double>(a) * 1.875 - 59.0625 + 0.5);
    if (angle > 0) {
        angle -= 1;
    }
    return angle;
}

// The decimal text of `value` right-aligned with spaces in `width` characters (wider when it needs more).
char *appendRightAligned(char *out, std::int32_t value, std::ptrdiff_t width)
{
    char digits[16];
    const char *end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    for (std::ptrdiff_t pad = width - (end - digits); pad > 0; --pad) {
        *out++ = ' ';
    }
    return std::copy(static_cast<const char *>(digits), end, out);
}

} // namespace

void ZanLog::clearReport()
{
    // Swapping with a temporary releases the old report's memory, which clear() would normally
    // keep allocated.
    std::string().swap(_report.text());
    // The extras and boot flags carry state from one record to later ones, so they are reset too;
    // otherwise the next report could begin with leftovers of this one.
    _accessExtraPending = false;
    _accessExtra = 0;
    _presenceExtraPending = false;
    _presenceExtra = 0;
    _jupBootCanFlags.fill(false);
}

std::string ZanLog::getReportText() const
{
    return _report.text();
}

// Unpacks the source bits that the line writers read from members, so it must run before
// writeEventLine(). Bits 0 to 2 are the sensor, bit 3 says a field is given, bits 4 and 5 hold the
// field number less one, and bit 6 marks the JUP family. Source 0x5A gives sensor 2, field 2, JUP.
void ZanLog::selectRecord(const EventLogRecord &record)
{
    _current = record;
    _sensorNumber = record.source & 0x07;
    _fieldPresent = record.source & 0x08;
    _fieldNumber = static_cast<std::uint8_t>(((record.source >> 4) & 0x03) + 1);
    _jupFamily = record.source & 0x40;
}

// Prepares the constant end of the line prefix for each severity and sensor number, which
// writeLinePrefix() then only looks up. It has to run before the first line, and again if the
// separator or the unit name changes.
void ZanLog::buildLineTails()
{
    for (std::size_t info = 0; info < _lineTails.size(); ++info) {
        for (std::size_t sensor = 0; sensor < _lineTails[info].size(); ++sensor) {
            std::string &tail = _lineTails[info][sensor];
            tail = _separator;
            tail += info != 0 ? "[INFO]" : "[ERROR]";
            tail += _separator;
            if (sensor == 0) {
                tail += _unitKindName;
                tail += _separator;
            } else {
                tail += "SENSOR #";
                tail += static_cast<char>('0' + sensor);
                tail += _separator;
                tail += _separator;
            }
        }
    }
}

void ZanLog::writeLinePrefix()
{
    // Appended straight to the body: a report has thousands of these prefixes.
    const std::uint32_t rel = _current.relTime;
    std::string &out = _report.text();
    char buffer[48];
    out.append(buffer, appendRightAligned(buffer, static_cast<std::int32_t>(rel), 10));
    out += _separator;
    // Without time synchronisation, or for a record with no absolute time, the column falls back
    // to the time since boot.
    if (_timeSyncEnabled && _current.absTime != 0) {
        appendLocalTime(out, static_cast<std::time_t>(_current.absTime) + kUnixTo2000);
    } else {
        // "Rel." and "<days> d hh:mm:ss" right-aligned in 15 characters.
        char time[24];
        // The day count needs at most five digits, 49710 for the largest 32-bit value. As an
        // example, rel 93784 is one day, 2 h, 3 min and 4 s, written as "1 d 02:03:04" and padded
        // with three spaces.
        char *t = std::to_chars(time, time + 11, rel / 86400).ptr;
        *t++ = ' ';
        *t++ = 'd';
        *t++ = ' ';
        t = appendTwoDigits(t, (rel % 86400) / 3600);
        *t++ = ':';
        t = appendTwoDigits(t, (rel % 3600) / 60);
        *t++ = ':';
        t = appendTwoDigits(t, rel % 60);
        // The buffer can be reused here because the first column has already been appended to the
        // report.
        char *line = std::copy_n("Rel.", 4, buffer);
        for (std::ptrdiff_t pad = 15 - (t - time); pad > 0; --pad) {
            *line++ = ' ';
        }
        out.append(buffer, std::copy(time, t, line));
    }
    const bool info = _current.code >= 30 && _current.code <= 52;
    out += _lineTails[info ? 1 : 0][_sensorNumber & 0x07];
}

void ZanLog::writeFieldPart()
{
    if (_fieldPresent != 0) {
        _report << "(field #" << static_cast<unsigned>(_fieldNumber) << ")";
    }
}

// Writes the bracketed position of a detection. The low seven bits of the parameter are the
// distance in steps of 100 mm, so 35 prints 3500 mm; with distance 0 only the field is written.
// JUP records add an angle from bits 8 to 13 and, when an extra record is pending, possibly a
// second one.
void ZanLog::writePositionPart(bool &pending, std::uint16_t extra)
{
    const std::uint16_t param = _current.param;
    const std::uint32_t distance = (param & 0x7Fu) * 100u;
    if (distance == 0) {
        writeFieldPart();
        return;
    }
    _report << "(";
    if (_fieldPresent != 0) {
        _report << "field #" << static_cast<unsigned>(_fieldNumber) << " | ";
    }
    _report << distance << " mm";
    if (_jupFamily != 0) {
        _report << " | " << angleOf((param >> 8) & 0x3Fu) << " deg";
        if (pending) {
            // The extra serves one line only, so it is used up even when its angle turns out not
            // to be valid.
            pending = false;
            // The second angle straddles both records: its low two bits are parameter bits 14 and
            // 15, its high four are bits 0 to 3 of the extra, and bit 4 of the extra marks it
            // valid. Extra 0x1A with parameter top bits 01 gives code 41, which prints 17 deg.
            const std::uint32_t v = (static_cast<std::uint32_t>(extra) << 16) | param;
            if ((v & (1u << 20)) != 0) {
                _report << " | " << angleOf((v >> 14) & 0x3Fu) << " deg";
            }
        }
    }
    _report << ")";
}

// Returns false only for a blank record; records that are deliberately kept without a line still
// return true.
bool ZanLog::writeEventLine()
{
    const EventLogRecord &r = _current;
    if (r.relTime == 0 && _sensorNumber == 0 && r.code == 0 && r.param == 0) {
        return false;
    }
    if (r.code < 30 || r.code > 52) {
        writeStatusLine();
        return true;
    }
    // This test comes before the prefix, or a kept record would leave half a line in the report.
    if (keptWithoutLine(r)) {
        return true;
    }
    writeLinePrefix();
    writeEventText(r.code, r.param);
    _report << "\n";
    return true;
}

// Code 49 stores the extra for the next access line (31) and code 50 the one for the next presence
// line (46), so an extra must come before its detection. A second extra of the same kind replaces
// the first.
bool ZanLog::keptWithoutLine(const EventLogRecord &r)
{
    // Clock settings and the extras of detection lines write no line of their own.
    switch (r.code) {
    case 38:
    case 39: return true;
    case 49:
        _accessExtra = r.param;
        _accessExtraPending = true;
        return true;
    case 50:
        _presenceExtra = r.param;
        _presenceExtraPending = true;
        return true;
    default: return false;
    }
}

void ZanLog::writeEventText(std::uint8_t code, std::uint16_t p)
{
    const char *tab = "\t";
    switch (code) {
    // This text brings its own newline on top of the one from writeEventLine(), so an empty line
    // follows each boot.
    case 30: _report << "System boot #" << p << "\n"; break;
    case 31:
        _report << "Detection access" << tab;
        writePositionPart(_accessExtraPending, _accessExtra);
        break;
    case 32:
        _report << "Detection exit" << tab << tab;
        writeFieldPart();
        break;
    case 33: _report << "Stop signal" << tab << (p != 0 ? "ACTIVATION" : "DEACTIVATION"); break;
    case 34: _report << "Restart signal" << tab << (p != 0 ? "WAITING" : "RECEIVED"); break;
    case 35: _report << "Dynamic configuration #" << p; break;
    case 36: _report << (p != 0 ? "Muting enabled" : "Muting disabled") << tab; break;
    case 37: _report << "System configuration #" << p; break;
    case 40: _report << "Factory reset" << tab; break;
    case 41: _report << "Fieldbus" << tab << (p == 1 ? "CONNECTED" : p == 2 ? "FAULT" : "DISCONNECTED"); break;
    case 42: _report << "Modbus" << tab << (p != 0 ? "CONNECTED" : "DISCONNECTED"); break;
    case 43:
        _report << "Session" << tab << tab << tab << tab;
        writeSessionDetail(p);
        break;
    case 44:
        _report << "Validation" << tab << tab;
        writeSessionDetail(p);
        break;
    case 45:
        _report << "Log download" << tab << tab;
        writeSessionDetail(p);
        break;
    case 46:
        _report << "Static object presence" << tab;
        writePositionPart(_presenceExtraPending, _presenceExtra);
        break;
    case 47:
        _report << "Static object removal" << tab;
        writeFieldPart();
        break;
    case 48: _report << "Firmware upgrade" << tab << "(param rev." << static_cast<unsigned>(_fieldNumber) << ")"; break;
    case 51:
        _report << "Teach-in" << tab << tab << tab;
        writeTeachInDetail(p);
        break;
    case 52: _report << "Antitampering reference grabbing - Type #" << p; break;
    default: break;
    }
}

// The parameter holds the action in bits 0 to 7, the interface in bits 8 to 10 (1 is Ethernet,
// anything else prints as USB) and the user in bits 11 to 15. For code 43, 0x1102 reads "[id 2]
// OPEN via ETH" where the controller records user ids.
void ZanLog::writeSessionDetail(std::uint16_t param)
{
    const unsigned action = param & 0xFFu;
    const char *suffix = ((param >> 8) & 0x07u) == 1 ? " via ETH" : " via USB";
    switch (_current.code) {
    case 43: {
        static const char *const actions[] = {
            "WRONG PASSWORD",  "UNSET PASSWORD", "OPEN",     "CLOSE",        "TIMEOUT",      "WRONG INTERFACE",
            "CHANGE PASSWORD", "CONNECTED",      "NEW USER", "USER DELETED", "USER UPDATED",
        };
        const unsigned userId = controllerHas(kEventWithoutUserIdRevision) ? 0u : (param >> 11);
        _report << "[id " << userId << "] " << (action < std::size(actions) ? actions[action] : "UNKNOWN");
        if (action != 4) {
            _report << suffix;
        }
        break;
    }
    case 44:
        if (action != 0) {
            _report << "STARTED" << suffix;
        } else {
            _report << "ENDED";
        }
        break;
    case 45: {
        static const char *const kinds[] = {"EVENT", "CONFIGURATION", "DIAGNOSTIC"};
        _report << (action < std::size(kinds) ? kinds[action] : "UNKNOWN") << suffix;
        break;
    }
    default: break;
    }
}

// Bits 0 to 2 give the kind, bits 3 to 5 a sensor, and bits 6 to 13 a distance or error number.
// Parameter 339 is 5 * 64 + 2 * 8 + 3: kind 3, sensor 2, error 5, "detection under min".
void ZanLog::writeTeachInDetail(std::uint16_t param)
{
    const unsigned kind = param & 0x07u;
    const unsigned sensor = (param >> 3) & 0x07u;
    const unsigned value = (param >> 6) & 0xFFu;
    switch (kind) {
    case 0:
        // Kinds 0 and 2 have two meanings: the record's own sensor number, not the one in the
        // parameter, tells a system-wide step from a distance for one sensor.
        if (_sensorNumber == 0) {
            _report << "VALIDATED";
        } else {
            _report << "SET DISTANCE(dm) " << value;
        }
        break;
    case 1: _report << "REQUESTED"; break;
    case 2:
        if (_sensorNumber == 0) {
            _report << "WAITING FOR VALIDATION";
        } else {
            _report << "READ DISTANCE(dm) " << value;
        }
        break;
    case 3:
        _report << "ERROR" << _separator;
        switch (value) {
        case 1: _report << "System is in fault"; break;
        case 2: _report << "System is in configuration"; break;
        case 3: _report << "No teach-in sensor available"; break;
        case 4: _report << "Internal fault during teach-in"; break;
        case 5: _report << "Sensor #" << sensor << " has detection under min"; break;
        case 6: _report << "Sensor #" << sensor << "has detection over max"; break;
        case 7: _report << "Sensor #" << sensor << "has detection out-of-range"; break;
        case 8: _report << "Internal fault during monitoring"; break;
        case 9: _report << "Internal fault during validation"; break;
        case 10: _report << "Invalid configuration parameters"; break;
        case 255: _report << "Generic internal fault"; break;
        default: _report << "Unknown internal fault (" << value << ")"; break;
        }
        break;
    default: _report << "UNKNOWN"; break;
    }
}

void ZanLog::writeStatusLine()
{
    // JUP sensors report a CAN error while they boot and its recovery right after; neither is a fault.
    if (_current.relTime < 30 && _jupFamily != 0 && _current.code == 6 && _sensorNumber < kJupBootFlagCount) {
        bool &flag = _jupBootCanFlags[_sensorNumber];
        if (_current.param == 0) {
            flag = true;
            return;
        }
        if (_current.param == 16 && flag) {
            flag = false;
            return;
        }
    }
    // The prefix must be written before the code is reduced below: status 160 becomes class 32,
    // which would fall in the event range and be tagged [INFO] instead of [ERROR].
    writeLinePrefix();
    _classText.clear();
    _detailText.clear();
    if (_current.code >= 128) {
        const auto statusClass = static_cast<std::uint8_t>(_current.code - 128);
        _current.code = statusClass;
        const SensorFamily family = _jupFamily != 0 ? SensorFamilyJup : SensorFamilyUlvarV2;
        StatusHelper::formatStatus(family, statusClass, _classText);
        StatusHelper::formatStatusDetail(family, statusClass, _current.param, true, _detailText);
    } else {
        StatusHelper::formatStatus(_current.code, _classText);
        StatusHelper::formatStatusDetail(_current.code, _current.param, true, _detailText);
    }
    _report << _classText << _separator << _detailText << _separator << "\n";
}

// Records must be handled in the order given, because extras and boot flags link a record to later
// ones. Blank records are skipped without ending the loop.
void ZanLog::writeRecords(const std::vector<EventLogRecord> &records)
{
    if (records.empty()) {
        _report << "\nEmpty\n";
        return;
    }
    for (const EventLogRecord &record : records) {
        selectRecord(record);
        writeEventLine();
    }
}

} // namespace Corvane
