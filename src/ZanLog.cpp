/*
 * Turns raw 8-byte log slots into a text report whose first line holds a keyed digest of the rest,
 * and checks such files again. The work starts with init; the block parsers then append records
 * newest first to an event list and a diagnostic list, and fillAbsoluteTimes adds times that
 * become known only later in the scan. writeReport builds the whole body in memory, computes the
 * digest over it and writes both. The line writers take no record argument: they read _current and
 * the fields selectRecord derives from it. Clock offset, clock state and record count live on
 * between blocks, so the order of the calls matters.
 */
#include "ZanLog.h"

#include "AtomicFileWriter.h"
#include "CapabilityFlags.h"
#include "Log.h"
#include "ModelDisplayNames.h"
#include "ParserAndFormatters.h"
#include "ProcessConstants.h"
#include "StatusHelper.h"

#include "ZANUtils.h"

#include <Poco/Path.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace Corvane {

namespace {

// Width of the label column in section 0. A longer label is not cut; it pushes its value to the
// right.
constexpr std::size_t kLabelWidth = 38;
// Written by writeFile and looked for by verifyAuthCode. A change here makes files written earlier
// fail with -3.
constexpr const char *kAuthPrefix = "Auth Code: ";
constexpr std::size_t kMaxDynamicConfigurations = 32;
// A first line longer than this cannot hold a code we wrote; it is not read into memory whole.
constexpr std::size_t kMaxFirstLine = 64 * 1024;
// What a report body takes beside its record lines (sections, statistics), and about what one line takes.
constexpr std::size_t kReportHeadroom = 16 * 1024;
// An estimate for reserving memory, not a limit: 1,000 records reserve 16,384 + 112,000 = 128,384
// bytes, and longer lines just make the string grow.
constexpr std::size_t kReportBytesPerRecord = 112;

// Streaming HMAC-SHA256 with the report key.
class ReportMac {
public:
    // Leaves a context that is ready for update, or throws. If it throws, the members already set
    // are still released by their deleters.
    ReportMac()
    {
        _mac.reset(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
        if (_mac) {
            _ctx.reset(EVP_MAC_CTX_new(_mac.get()));
        }
        // A failed fetch leaves _ctx empty as well, so this one test covers both steps.
        if (!_ctx) {
            throw std::runtime_error("Cannot create the HMAC context");
        }
        // A writable array, because the OpenSSL call takes a plain char pointer. The size 0 passed
        // with it makes OpenSSL measure the string itself.
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end(),
        };
        const auto *key = reinterpret_cast<const unsigned char *>(EventLogHmacKey);
        // The key length comes from strlen, so a key ends at its first zero byte.
        if (EVP_MAC_init(_ctx.get(), key, std::strlen(EventLogHmacKey), params) != 1) {
            throw std::runtime_error("Cannot start the HMAC");
        }
    }

    // May be called many times. Splitting the data differently gives the same digest, which lets
    // verifyAuthCode read in chunks what computeAuthCode passes in one piece.
    void update(const char *data, std::size_t size)
    {
        if (size != 0 && EVP_MAC_update(_ctx.get(), reinterpret_cast<const unsigned char *>(data), size) != 1) {
            throw std::runtime_error("Cannot compute the HMAC");
        }
    }

    // Finishes the computation, so call it once and after the last update. SHA-256 gives 32 bytes,
    // hence 64 characters. They must stay lower case, because verifyAuthCode compares the text
    // exactly.
    std::string hexDigest()
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        std::size_t length = 0;
        if (EVP_MAC_final(_ctx.get(), out, &length, sizeof(out)) != 1) {
            throw std::runtime_error("Cannot compute the HMAC");
        }
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(length * 2);
        for (std::size_t i = 0; i < length; ++i) {
            // High half first: byte 0xA7 becomes "a7".
            hex.push_back(digits[out[i] >> 4]);
            hex.push_back(digits[out[i] & 0x0F]);
        }
        return hex;
    }

private:
    struct MacFree {
        void operator()(EVP_MAC *mac) const { EVP_MAC_free(mac); }
    };
    struct CtxFree {
        void operator()(EVP_MAC_CTX *ctx) const { EVP_MAC_CTX_free(ctx); }
    };
    // Declared before _ctx so that the context is destroyed first.
    std::unique_ptr<EVP_MAC, MacFree> _mac;
    std::unique_ptr<EVP_MAC_CTX, CtxFree> _ctx;
};

std::string padRight(std::string text, std::size_t width)
{
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

std::string padLeft(const std::string &text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// No leading zeros: 0x00FF gives "ff". A 32-bit value needs at most 8 digits and the end mark, so
// the buffer is large enough.
std::string toHexLower(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%x", value);
    return buffer;
}

// Thread-safe local time; the format is "%Y/%m/%d %H:%M:%S".
std::string formatLocalTime(std::time_t seconds)
{
    std::tm parts{};
    // localtime_r fails when the year does not fit its result. The report then shows a placeholder
    // instead of stopping.
    if (localtime_r(&seconds, &parts) == nullptr) {
        return "n.a.";
    }
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof(buffer), "%Y/%m/%d %H:%M:%S", &parts);
    return std::string(buffer, length);
}

// "~" as a shell expands it: the HOME variable first, then the account's home folder.
std::filesystem::path homeFolder()
{
    const char *home = std::getenv("HOME");
    // An empty HOME counts as not set.
    if (home != nullptr && *home != '\0') {
        return home;
    }
    return Poco::Path::home();
}

std::int64_t systemSecondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Turns a 6-bit index into whole degrees, 1.875 per step, centred between 31 and 32. The cast cuts
// toward zero after 0.5 is added, which would leave positive angles one too high; the subtraction
// restores the symmetry. Index 0 gives -58.5625, so -58; index 63 gives 59.5625, so 59 and then
// 58; 31 and 32 both give 0.
int angleOf(std::uint32_t a)
{
    int angle = static_cast<int>(static_cast<double>(a) * 1.875 - 59.0625 + 0.5);
    if (angle > 0) {
        angle -= 1;
    }
    return angle;
}

// to_chars ignores the locale, so the decimal mark is a point everywhere. The callers pass 10-bit
// fields, so the largest text is 1023 as "10.23".
std::string formatHundredths(std::uint32_t raw)
{
    const float value = static_cast<float>(raw) / 100.0f;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    return padLeft(std::string(buffer, result.ptr), 3);
}

// The decimal text of `value` right-aligned with spaces in `width` characters (wider when it needs more).
char *appendRightAligned(char *out, std::int32_t value, std::ptrdiff_t width)
{
    // The longest 32-bit number, with its sign, has 11 characters. The output buffer must hold the
    // larger of that and `width`; no end mark is written, and the returned pointer is the new end.
    char digits[16];
    const char *end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    for (std::ptrdiff_t pad = width - (end - digits); pad > 0; --pad) {
        *out++ = ' ';
    }
    return std::copy(static_cast<const char *>(digits), end, out);
}

// At least two digits, as "%02u" writes them.
char *appendTwoDigits(char *out, std::uint32_t value)
{
    // 7 gives "07", 12 gives "12", and larger values keep all their digits.
    if (value < 10) {
        *out++ = '0';
    }
    return std::to_chars(out, out + 12, value).ptr;
}

// Tells the two kinds of slot that hold no record: parseBlock ends its scan at all 0xFF and steps
// over all 0x00.
bool allBytes(const std::uint8_t *slot, std::uint8_t value)
{
    return std::all_of(slot, slot + ZanLog::kRecordSize, [value](std::uint8_t b) { return b == value; });
}

} // namespace

ZanLog::ZanLog() : _separator("\t")
{
    // With the classic locale numbers get no thousands separators, whatever the global locale is.
    // clearReport leaves this setting in place.
    _report.imbue(std::locale::classic());
}

// Starts a new download: both lists, the count and the clock state of an earlier one are dropped.
// Call it before the first block, because the offset is measured against the clock at this moment.
void ZanLog::init(std::string nidText, std::uint32_t deviceSeconds, bool timeSyncEnabled, std::string customerCode)
{
    _nidText = std::move(nidText);
    _timeSyncEnabled = timeSyncEnabled;
    _customerCode = std::move(customerCode);
    // What must be added to a device time to get seconds since 2000. If the host stands at
    // 800,000,000 and the device at 5,000, the offset is 799,995,000, and a record at 4,000 falls
    // at 799,999,000.
    _clockOffset = static_cast<std::uint32_t>(systemSecondsNow() - deviceSeconds - kUnixTo2000);
    // 0xFF means that both halves of the offset are known. The offset just measured therefore
    // holds for the newest records, back to the first boot record met.
    _clockState = 0xFF;
    _recordCount = 0;
    _events.clear();
    _diagnostics.clear();
}

// Both block parsers share this count. A scan that ended on an erased slot leaves it standing, so
// it must be reset before another log is scanned.
void ZanLog::resetRecordCount()
{
    _recordCount = 0;
}

// Also reads 0 after a scan that reached its limit, since parseBlock clears the count there.
std::uint32_t ZanLog::getRecordCount() const
{
    return _recordCount;
}

// Pass the blocks from newest to oldest; rebuildClock depends on meeting the records in that
// order. The result has the same meaning as in parseBlock.
bool ZanLog::parseEventBlock(const std::uint8_t *data, std::uint16_t size, std::uint32_t maxRecords)
{
    return parseBlock(data, size, maxRecords, true, _events);
}

// Diagnostic records get no absolute time, so their lines show the time since boot.
bool ZanLog::parseDiagnosticBlock(const std::uint8_t *data, std::uint16_t size, std::uint32_t maxRecords)
{
    return parseBlock(data, size, maxRecords, false, _diagnostics);
}

// Returns true when the log is finished, by an erased slot or by the limit, and false when older
// blocks may still follow. Null data also returns false and adds nothing.
bool ZanLog::parseBlock(const std::uint8_t *data, std::uint16_t size, std::uint32_t maxRecords, bool withClock,
                        std::vector<EventLogRecord> &target)
{
    if (data == nullptr) {
        return false;
    }
    // Drops an incomplete slot at the end: a size of 1,027 is read as 1,024. The loop below
    // compares before it subtracts, so the unsigned offset cannot wrap, even for a size of 0.
    const std::size_t end = size & 0xFFF8u;
    // The newest record of a block lies at its end.
    for (std::size_t offset = end; offset >= kRecordSize; offset -= kRecordSize) {
        const std::uint8_t *slot = data + offset - kRecordSize;
        // An erased slot ends the scan: nothing older is expected in front of it.
        if (allBytes(slot, 0xFF)) {
            return true;
        }
        // A zeroed slot is passed over without counting toward the limit.
        if (allBytes(slot, 0x00)) {
            continue;
        }
        // Big-endian layout: 4 bytes time, source, code, 2 bytes parameter. The bytes 00 00 00 3C
        // 09 1F 00 0A give time 60, source 9, code 31 and parameter 10.
        _current.relTime = ZANUtils_readU32BE(slot);
        _current.source = slot[4];
        _current.code = slot[5];
        _current.param = ZANUtils_readU16BE(slot + 6);
        // 0 stands for "not known". Without this reset the time of the previous record would stay
        // in _current.
        _current.absTime = 0;
        if (withClock && _timeSyncEnabled) {
            rebuildClock();
        }
        target.push_back(_current);
        ++_recordCount;
        // At least: a count left over from an earlier scan must not run past the limit.
        if (_recordCount >= maxRecords) {
            // Leaves the count ready for the next scan.
            _recordCount = 0;
            return true;
        }
    }
    return false;
}

// Finds absolute times while walking back in time. Device times restart at boot, so each boot
// needs its own offset, which codes 38 and 39 hold as upper and lower half. Parameters 0x2FAF and
// 0x0800 give 0x2FAF0800, or 800,000,000. Records newer than that pair are met before the offset
// is known and keep 0 until fillAbsoluteTimes.
void ZanLog::rebuildClock()
{
    if (_clockState == 0xFF) {
        _current.absTime = _current.relTime + _clockOffset;
    } else {
        switch (_current.code) {
        case 37:
            _clockState = 0;
            break;
        case 38:
            _clockOffset |= static_cast<std::uint32_t>(_current.param) << 16;
            // The upper four bits mark the upper half as seen, the lower four bits the lower half,
            // so the two records may come in either order.
            _clockState |= 0xF0;
            break;
        case 39:
            _clockOffset |= _current.param;
            _clockState |= 0x0F;
            break;
        default:
            break;
        }
        // Gives a time to the record that completes the pair. Older records of the same boot take
        // the branch at the top.
        if ((_current.code == 38 || _current.code == 39) && _clockState == 0xFF) {
            _current.absTime = _current.relTime + _clockOffset;
        }
    }
    // Comes last so that the boot record itself still gets its time. Everything older belongs to
    // an earlier boot. The offset must go to 0 too, because the halves are joined by OR and old
    // bits would mix in.
    if (_current.code == 30) {
        _clockState = 0;
        _clockOffset = 0;
    }
}

// Walks the list backwards, from oldest to newest, and carries each known offset forward to the
// untimed records after it. A record at 100 timed 800,000,100 gives the offset 800,000,000, so a
// later one at 160 becomes 800,000,160. Run it after the last event block: it overwrites the
// offset that rebuildClock still needs.
void ZanLog::fillAbsoluteTimes()
{
    for (auto it = _events.rbegin(); it != _events.rend(); ++it) {
        // An offset must not cross a boot. This is tested first, so a boot record with a time of
        // its own sets the offset again.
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

// Adds at the end of the list, the place of the oldest record. The record count and the clock
// state stay as they are.
bool ZanLog::addEventRecord(const EventLogRecord &record)
{
    _events.push_back(record);
    return true;
}

void ZanLog::clearReport()
{
    _report.str(std::string());
    // str() replaces the text only; this call resets the stream's error flags, without which later
    // output could be dropped.
    _report.clear();
    // Extras and boot flags left over from one report must not reach the first lines of the next.
    _accessExtraPending = false;
    _accessExtra = 0;
    _presenceExtraPending = false;
    _presenceExtra = 0;
    _jupBootCanFlags.fill(false);
}

std::string ZanLog::getReportText() const
{
    return _report.str();
}

// Must run before the line writers. Source 0x5A means sensor 2 (bits 0 to 2), field present (bit
// 3), field number 1 + 1 = 2 (bits 4 and 5) and the JUP family (bit 6). Sensor number 0 stands for
// the unit itself.
void ZanLog::selectRecord(const EventLogRecord &record)
{
    _current = record;
    _sensorNumber = record.source & 0x07;
    _fieldPresent = record.source & 0x08;
    _fieldNumber = static_cast<std::uint8_t>(((record.source >> 4) & 0x03) + 1);
    _jupFamily = record.source & 0x40;
}

void ZanLog::writeLinePrefix()
{
    // Formed in one string and written once: a report has thousands of these prefixes.
    const std::uint32_t rel = _current.relTime;
    std::string prefix;
    prefix.reserve(128);
    char buffer[48];
    prefix.append(buffer, appendRightAligned(buffer, static_cast<std::int32_t>(rel), 10));
    prefix += _separator;
    // Stored times count from 2000, so the constant brings them back to Unix time. Without a known
    // time the line shows the time since boot.
    if (_timeSyncEnabled && _current.absTime != 0) {
        prefix += formatLocalTime(static_cast<std::time_t>(_current.absTime) + kUnixTo2000);
    } else {
        // "Rel." and "<days> d hh:mm:ss" right-aligned in 15 characters.
        char *t = std::to_chars(buffer, buffer + 16, rel / 86400).ptr;
        *t++ = ' ';
        *t++ = 'd';
        *t++ = ' ';
        // 93,784 seconds are 1 day, 2 hours, 3 minutes and 4 seconds, written "1 d 02:03:04".
        t = appendTwoDigits(t, (rel % 86400) / 3600);
        *t++ = ':';
        t = appendTwoDigits(t, (rel % 3600) / 60);
        *t++ = ':';
        t = appendTwoDigits(t, rel % 60);
        prefix += "Rel.";
        const std::ptrdiff_t length = t - buffer;
        // That example has 12 characters and gets 3 spaces in front; a text of 15 or more gets
        // none.
        if (length < 15) {
            prefix.append(static_cast<std::size_t>(15 - length), ' ');
        }
        prefix.append(buffer, t);
    }
    prefix += _separator;
    // The same range as in writeEventLine. The code must still be the raw one here, see
    // writeStatusLine.
    prefix += (_current.code >= 30 && _current.code <= 52) ? "[INFO]" : "[ERROR]";
    prefix += _separator;
    if (_sensorNumber == 0) {
        prefix += getUnitKindName(_customerCode);
        prefix += _separator;
    } else {
        prefix += "SENSOR #";
        prefix += static_cast<char>('0' + _sensorNumber); // 1 to 7
        prefix += _separator;
        prefix += _separator;
    }
    _report.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
}

void ZanLog::writeFieldPart()
{
    if (_fieldPresent != 0) {
        _report << "(field #" << static_cast<unsigned>(_fieldNumber) << ")";
    }
}

// The low 7 bits of the parameter are the distance in steps of 100 mm, at most 12,700 mm; bits 8
// to 13 are an angle index. For JUP a waiting extra adds a second angle. Parameter 0x600F with
// extra 0x0018 gives "1500 mm | 0 deg | 2 deg".
void ZanLog::writePositionPart(bool &pending, std::uint16_t extra)
{
    const std::uint16_t param = _current.param;
    const std::uint32_t distance = (param & 0x7Fu) * 100u;
    // Distance 0 means that no position was recorded, so at most the field is shown. A waiting
    // extra is left waiting.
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
            // Cleared even when the extra holds no second angle, so that it serves a single line.
            pending = false;
            // The second index lies across both words: bits 14 and 15 of the parameter are its low
            // part, the low four bits of the extra its high part. Bit 4 of the extra says whether
            // it is there. In the example above the index is 8 * 4 + 1 = 33.
            const std::uint32_t v = (static_cast<std::uint32_t>(extra) << 16) | param;
            if ((v & (1u << 20)) != 0) {
                _report << " | " << angleOf((v >> 14) & 0x3Fu) << " deg";
            }
        }
    }
    _report << ")";
}

// Returns false for an empty record, which writes nothing. True does not promise a line: clock
// settings, extras and hidden boot messages also return true.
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
    // Clock settings and the extras of detection lines write no line of their own.
    switch (r.code) {
    case 38:
    case 39:
        return true;
    // The extra waits for the next access line in the list. A second one that arrives before it
    // replaces the first.
    case 49:
        _accessExtra = r.param;
        _accessExtraPending = true;
        return true;
    case 50:
        _presenceExtra = r.param;
        _presenceExtraPending = true;
        return true;
    default:
        break;
    }

    writeLinePrefix();
    const std::uint16_t p = r.param;
    const char *tab = "\t";
    switch (r.code) {
    case 30:
        // Together with the line end after the switch this leaves an empty line, which sets the
        // runs of the device apart.
        _report << "System boot #" << p << "\n";
        break;
    case 31:
        _report << "Detection access" << tab;
        writePositionPart(_accessExtraPending, _accessExtra);
        break;
    case 32:
        _report << "Detection exit" << tab << tab;
        writeFieldPart();
        break;
    case 33:
        _report << "Stop signal" << tab << (p != 0 ? "ACTIVATION" : "DEACTIVATION");
        break;
    case 34:
        _report << "Restart signal" << tab << (p != 0 ? "WAITING" : "RECEIVED");
        break;
    case 35:
        _report << "Dynamic configuration #" << p;
        break;
    case 36:
        _report << (p != 0 ? "Muting enabled" : "Muting disabled") << tab;
        break;
    case 37:
        _report << "System configuration #" << p;
        break;
    case 40:
        _report << "Factory reset" << tab;
        break;
    case 41:
        _report << "Fieldbus" << tab << (p == 1 ? "CONNECTED" : p == 2 ? "FAULT" : "DISCONNECTED");
        break;
    case 42:
        _report << "Modbus" << tab << (p != 0 ? "CONNECTED" : "DISCONNECTED");
        break;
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
    case 48:
        // Here the field bits of the source carry the parameter revision, so it reads 1 to 4.
        _report << "Firmware upgrade" << tab << "(param rev." << static_cast<unsigned>(_fieldNumber) << ")";
        break;
    case 51:
        _report << "Teach-in" << tab << tab << tab;
        writeTeachInDetail(p);
        break;
    case 52:
        _report << "Antitampering reference grabbing - Type #" << p;
        break;
    default:
        break;
    }
    _report << "\n";
    return true;
}

// The low byte is the action, bits 8 to 10 the interface (1 is Ethernet, anything else reads USB),
// bits 11 to 15 the user. For a session, 0x1902 gives "[id 3] OPEN via ETH".
void ZanLog::writeSessionDetail(std::uint16_t param)
{
    const unsigned action = param & 0xFFu;
    const char *suffix = ((param >> 8) & 0x07u) == 1 ? " via ETH" : " via USB";
    switch (_current.code) {
    case 43: {
        static const char *const actions[] = {
            "WRONG PASSWORD", "UNSET PASSWORD",  "OPEN",     "CLOSE",        "TIMEOUT",      "WRONG INTERFACE",
            "CHANGE PASSWORD", "CONNECTED",      "NEW USER", "USER DELETED", "USER UPDATED",
        };
        // With this capability the upper bits are not read as a user, and the id shows as 0.
        const unsigned userId = capabilityFlags.supportsParamRev33 ? 0u : (param >> 11);
        _report << "[id " << userId << "] " << (action < std::size(actions) ? actions[action] : "UNKNOWN");
        // Action 4, the timeout, is shown without an interface.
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
    default:
        break;
    }
}

// Bits 0 to 2 are the kind, 3 to 5 a sensor, 6 to 13 a value. 0x0153 is kind 3, sensor 2, value 5:
// "Sensor #2 has detection under min".
void ZanLog::writeTeachInDetail(std::uint16_t param)
{
    const unsigned kind = param & 0x07u;
    const unsigned sensor = (param >> 3) & 0x07u;
    const unsigned value = (param >> 6) & 0xFFu;
    switch (kind) {
    case 0:
        // Kinds 0 and 2 read differently by origin: from the unit they tell the state of the
        // validation, from a sensor they carry a distance.
        if (_sensorNumber == 0) {
            _report << "VALIDATED";
        } else {
            _report << "SET DISTANCE(dm) " << value;
        }
        break;
    case 1:
        _report << "REQUESTED";
        break;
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
    default:
        _report << "UNKNOWN";
        break;
    }
}

void ZanLog::writeStatusLine()
{
    // JUP sensors report a CAN error while they boot and its recovery right after; neither is a fault.
    if (_current.relTime < 30 && _jupFamily != 0 && _current.code == 6 && _sensorNumber < kJupBootFlagCount) {
        bool &flag = _jupBootCanFlags[_sensorNumber];
        // The list runs newest first, so the recovery (parameter 0) is met before its error
        // (parameter 16). It sets the flag, and the flag then hides one error of that sensor. An
        // error with no recovery after it is still written.
        if (_current.param == 0) {
            flag = true;
            return;
        }
        if (_current.param == 16 && flag) {
            flag = false;
            return;
        }
    }
    writeLinePrefix();
    std::string classText;
    std::string detailText;
    if (_current.code >= 128) {
        const auto statusClass = static_cast<std::uint8_t>(_current.code - 128);
        // Done after the prefix, which judges the raw code. Code 160 is sensor class 32; had it
        // been reduced earlier, the line would be marked "[INFO]" instead of "[ERROR]".
        _current.code = statusClass;
        const SensorFamily family = _jupFamily != 0 ? SensorFamilyJup : SensorFamilyUlvarV2;
        StatusHelper::formatStatus(family, statusClass, classText);
        StatusHelper::formatStatusDetail(family, statusClass, _current.param, true, detailText);
    } else {
        StatusHelper::formatStatus(_current.code, classText);
        StatusHelper::formatStatusDetail(_current.code, _current.param, true, detailText);
    }
    _report << classText << _separator << detailText << _separator << "\n";
}

// Reads a fixed table: words 0 to 35 CAN counters, 36 to 46 loop times, 48 to 119 sensor figures,
// 120 to 143 interrogation periods, 144 to 155 function times, from 156 frame rates. The highest
// index used is 227. The order of each label list is the order of its words, so a label cannot be
// moved alone.
void ZanLog::writeStatistics(std::span<const std::uint32_t> words, std::uint8_t /*pages*/)
{
    // Words the caller did not supply read 0.
    std::array<std::uint32_t, kStatisticsWordCount> w{};
    std::copy_n(words.begin(), std::min(words.size(), w.size()), w.begin());
    auto title = [this](const char *text) { _report << "\n" << text << "\n\n"; };

    title("Main loop duration");
    static const char *const loopLabels[] = {"> 10ms\t\t", "> 9ms\t\t", "> 8ms\t\t", "> 7ms\t\t",
                                             "> 6ms\t\t",  "> 5ms\t\t", "> 4ms\t\t", "> 3ms\t\t",
                                             "> 2ms\t\t",  "> 1ms\t\t", "> 0ms\t\t"};
    for (std::size_t c = 0; c < std::size(loopLabels); ++c) {
        _report << loopLabels[c] << w[36 + c] << "\n";
    }

    title("Max duration functions");
    static const char *const functionLabels[] = {
        "High diag.      \t\t", "Mid diag.       \t\t", "Low diag.       \t\t", "Fieldbus D.     \t\t",
        "Fieldbus Period.\t\t", "Log storing.    \t\t", "Fieldbus run    \t\t", "Controller run  \t\t",
        "Logger run      \t\t", "Periph period   \t\t", "Temp period(ms) \t\t", "Update sys st.  \t\t"};
    for (std::size_t c = 0; c < std::size(functionLabels); ++c) {
        _report << functionLabels[c] << w[144 + c] << "\n";
    }

    title("Sensor interrogation period");
    for (std::size_t s = 1; s <= 6; ++s) {
        // Stored as maxima, minima, counts, averages, six words each; the average is printed
        // before the count.
        _report << "Sensor " << s << "\tMax:" << w[120 + s - 1] << "\tMin:" << w[126 + s - 1]
                << "\tAve:" << w[138 + s - 1] << "\tCount:" << w[132 + s - 1] << "\n";
    }

    title("CAN msg\t\t\t\tRDY\t\tTX\t\tRX");
    static const char *const canLabels[] = {
        "CORVANE_CAN_OK          \t\t",        "CORVANE_CAN_TIMEOUT_ERROR   \t\t",
        "CORVANE_CAN_COMPARISON_ERROR\t\t",    "CORVANE_CAN_SEQNUMBER_ERROR \t\t",
        "CORVANE_CAN_CRC_ERROR       \t\t",    "CORVANE_CAN_COMMUNICATION_LOST\t",
        "CORVANE_CAN_PROTOCOL_ERROR   \t\t",   "CORVANE_CAN_MSG_ID_ERROR     \t\t",
        "CORVANE_CAN_DATA_FORMAT_ERROR\t\t",   "CORVANE_CAN_POLLING_TIMEOUT  \t\t",
        "CORVANE_CAN_GENERIC          \t\t",   "UNKNOWN                       \t\t"};
    for (std::size_t k = 0; k < std::size(canLabels); ++k) {
        _report << canLabels[k];
        // The received count alone decides whether the first row is shown in millions. The
        // division cuts off: 2,750,000 reads "2 M".
        if (k == 0 && w[24] > 1000000u) {
            _report << w[0] / 1000000u << " M\t" << w[12] / 1000000u << " M\t" << w[24] / 1000000u << " M\n";
            continue;
        }
        _report << w[k] << "\t" << w[12 + k] << "\t" << w[24 + k] << (k == 0 ? " \n" : "\n");
    }

    title("Sensor statistics");
    static const char *const figureLabels[] = {
        "1st msg error\t",      "2nd msg error\t",     "max level msg error\t", "CAN max reply in us\t",
        "S max main loop ms\t", "S min main loop ms\t", nullptr,                "S ave main loop ms\t",
        "S max frame rate\t",   "S min frame rate\t",   "ZAN max frame rate\t", "ZAN min frame rate\t"};
    for (std::size_t f = 0; f < std::size(figureLabels); ++f) {
        // This word is not printed. Its place in the list must stay, or the labels after it would
        // name the wrong words.
        if (figureLabels[f] == nullptr) {
            continue;
        }
        // Starts a new group with an empty line.
        if (f == 2 || f == 3 || f == 4 || f == 8) {
            _report << "\n";
        }
        _report << figureLabels[f];
        for (std::size_t s = 0; s < 6; ++s) {
            // Twelve words per sensor: figure 4 of the third sensor is word 48 + 24 + 4 = 76.
            _report << (s == 0 ? "" : "\t") << w[48 + 12 * s + f];
        }
        _report << "\n";
    }

    static const char *const binLabels[] = {">= 80 fpm\t\t", ">= 70 fpm\t\t", ">= 60 fpm\t\t",
                                            ">= 45 fpm\t\t", ">= 25 fpm\t\t", ">= 0 fpm\t\t"};
    // Each sensor has twelve words, six bins from the sensor side and then six from the controller
    // side. That is why the two tables start only 6 words apart, at 156 and 162, yet step by 12.
    auto frameRates = [&](std::size_t first) {
        for (std::size_t b = 0; b < std::size(binLabels); ++b) {
            _report << binLabels[b];
            for (std::size_t s = 0; s < 6; ++s) {
                _report << (s == 0 ? "" : "\t") << w[first + 12 * s + b];
            }
            _report << "\n";
        }
    };
    title("Frame rate (Sensor side)");
    frameRates(156);
    title("Frame rate (Controller side)");
    frameRates(162);
}

// Prints four words per sensor: last fault angles, current angles, last fault acceleration,
// current acceleration.
void ZanLog::writeSensorStatistics(std::int32_t sensorCount, std::span<const std::uint32_t> words)
{
    // An incomplete group at the end is not shown: 10 words are enough for 2 sensors, whatever
    // count was asked for.
    const std::size_t available = std::min(words.size() / kSensorWordsPerSensor, kMaxStatisticsSensors);
    const std::size_t count = sensorCount <= 0 ? 0 : std::min(static_cast<std::size_t>(sensorCount), available);
    const char *lead = "Antitamper:\t\t";
    // The 5-bit fields can hold 31, but the report shows 15 at most.
    auto clamp15 = [](std::uint32_t v) { return std::min<std::uint32_t>(v, 15u); };
    // Reads 9 bits as a signed number: 0x0FF is 255, 0x100 is -256 and 0x1FF is -1.
    auto signed9 = [](std::uint32_t v) { return (v & 0x100u) != 0 ? static_cast<int>(v) - 512 : static_cast<int>(v); };
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t w0 = words[4 * i];
        const std::uint32_t w1 = words[4 * i + 1];
        const std::uint32_t w2 = words[4 * i + 2];
        const std::uint32_t w3 = words[4 * i + 3];
        _report << "Sensor #" << i + 1 << "\n\n";
        _report << lead << "L.Fault Register =   0x" << toHexLower(w0) << "\n";
        _report << lead << "L.Fault Pitch =      " << clamp15(w0 & 0x1Fu) << "\n";
        _report << lead << "L.Fault Roll =       " << clamp15((w0 >> 5) & 0x1Fu) << "\n";
        _report << lead << "L.Fault Azimuth =    " << clamp15((w0 >> 10) & 0x1Fu) << "\n";
        _report << lead << "Current Register =   0x" << toHexLower(w1) << "\n";
        _report << lead << "Current Pitch =      " << signed9(w1 & 0x1FFu) << "\n";
        _report << lead << "Current Roll =       " << signed9((w1 >> 9) & 0x1FFu) << "\n";
        // Unlike pitch and roll, this one is shown unsigned, from 0 to 511.
        _report << lead << "Current Azimuth =    " << ((w1 >> 18) & 0x1FFu) << "\n";
        // Both words share one layout, three fields of 10 bits each, in hundredths.
        for (const auto &[word, which] : {std::pair{w2, "L.Fault "}, std::pair{w3, "Current "}}) {
            _report << lead << which << "Register =   0x" << toHexLower(word) << "\n";
            _report << lead << which << "ACC-X =      " << formatHundredths(word & 0x3FFu) << "\n";
            _report << lead << which << "ACC-Y =      " << formatHundredths((word >> 10) & 0x3FFu) << "\n";
            _report << lead << which << "ACC-Z =      " << formatHundredths((word >> 20) & 0x3FFu) << "\n";
        }
    }
}

// "Empty" depends on the list, not on the output: a list holding just clock settings writes
// neither lines nor that word.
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

// Puts the sections together in the order in which they are read. It empties both record lists on
// the way, so a second call without new parsing reports "Empty" for them.
std::string ZanLog::buildBody(std::int32_t sensorCount, std::span<const std::uint32_t> sensorWords,
                              std::span<const std::uint32_t> statistics, std::uint8_t statisticsPages,
                              const SystemInfo &system, const std::string &configurationHash,
                              std::uint32_t dynamicConfigurationCount,
                              std::span<const std::uint32_t> dynamicConfigurationChecksums,
                              const std::vector<SensorEntry> &sensors)
{
    clearReport();
    // Room for the whole body from the start: growing a string of some hundred kilobytes step by step copies
    // it again and again, each time into fresh pages.
    std::string room;
    room.reserve(kReportHeadroom + (_events.size() + _diagnostics.size()) * kReportBytesPerRecord);
    _report.str(std::move(room));
    _report << "Event logs of NID " << _nidText << " updated "
            << formatLocalTime(static_cast<std::time_t>(systemSecondsNow())) << "\n";
    _report << "\n[Section 0 - System information]\n";
    if (!system.model.empty()) {
        _report << padRight("Model:", kLabelWidth) << getControllerDisplayName(_customerCode, system.model) << "\n";
    }
    const std::pair<const char *, const std::string *> versions[] = {
        {"HW Version:", &system.hardwareVers},
        {"FW Version:", &system.firmwareVers},
        {"Boot Version:", &system.bootVers},
        {"ETH Version:", &system.secureEthVers},
    };
    for (const auto &[label, value] : versions) {
        if (!value->empty()) {
            _report << padRight(label, kLabelWidth) << *value << "\n";
        }
    }
    if (!system.fieldbusStackVariant.empty() && !system.fieldbusStackVers.empty()) {
        _report << padRight("Fieldbus stack:", kLabelWidth) << system.fieldbusStackVariant << "@"
                << system.fieldbusStackVers << "\n";
    }
    _report << "\n";

    // These two models give their hardware version as text; for others the numeric id is shown in
    // hex.
    const bool ulvar = system.sensorsModel == "ULVAR(V1)" || system.sensorsModel == "ULVAR(V2)";
    for (const SensorEntry &sensor : sensors) {
        _report << padRight("Sensor #" + std::to_string(sensor.id) + ":", kLabelWidth)
                << getSensorDisplayName(_customerCode, system.sensorsModel, sensor.modelTypeText) << "; SID "
                << sensor.serialNumber << "; FW " << sensor.firmwareVersText;
        if (ulvar) {
            _report << "; HW V" << sensor.hardwareVersText;
        } else {
            _report << "; HW ID 0x" << toHexLower(sensor.hwid);
        }
        _report << "\n";
    }
    _report << "\n";

    if (!configurationHash.empty()) {
        _report << padRight("Configuration report hash:", kLabelWidth) << configurationHash << "\n";
        // The smallest of the stated count, the checksums supplied and the cap of 32, so the loop
        // cannot read past the span.
        const std::size_t count = std::min<std::size_t>(
            {dynamicConfigurationCount, dynamicConfigurationChecksums.size(), kMaxDynamicConfigurations});
        if (dynamicConfigurationCount != 0) {
            _report << "\n";
        }
        for (std::size_t i = 0; i < count; ++i) {
            char buffer[64];
            // The text before "0x" is 38 characters long with a two-digit number, the same as
            // kLabelWidth, so the values line up with those above.
            std::snprintf(buffer, sizeof(buffer), "Dynamic Configuration %02u checksum:    0x%08X\n",
                          static_cast<unsigned>(i + 1), dynamicConfigurationChecksums[i]);
            _report << buffer;
        }
    }

    _report << "\n[Section 1 - Events log]\n";
    writeRecords(_events);
    _report << "\n[Section 2 - Diagnostic events log]\n";
    writeRecords(_diagnostics);
    _events.clear();
    _diagnostics.clear();

    if (statisticsPages != 0 && !statistics.empty()) {
        _report << "\n[Section 3 - " << toLowerCase(getUnitKindName(_customerCode)) << " statistics]\n";
        writeStatistics(statistics, statisticsPages);
    }
    // A negative count is no sensor.
    if (sensorCount > 0 && !sensorWords.empty()) {
        _report << "\n[Section 4 - sensor statistics]\n\n";
        writeSensorStatistics(sensorCount, sensorWords);
    }
    // The body leaves the stream without a copy; the stream is empty afterwards.
    return std::move(_report).str();
}

// Covers the body alone. The first line cannot be part of it, since it carries the result.
std::string ZanLog::computeAuthCode(const std::string &body)
{
    ReportMac mac;
    mac.update(body.data(), body.size());
    return mac.hexDigest();
}

namespace {

// The failure texts of the report's steps, as the caller reports them.
const char *failureText(const AtomicWriteResult &result)
{
    // Failures other than open and close share the text for a failed write.
    switch (result.failed) {
    case AtomicWriteResult::Step::Open: return "Cannot open file for writing";
    case AtomicWriteResult::Step::Close: return "Cannot close file";
    default: return "Cannot write data to file";
    }
}

} // namespace

// Writes the first line and the body, and throws if no place accepts them. Just the default report
// name gets a second try, in the home folder.
void ZanLog::writeFile(const std::string &fileName, const std::string &path, const std::string &authCode,
                       const std::string &body)
{
    // verifyAuthCode starts its digest after this line end, so nothing else may come between it
    // and the body.
    const std::string firstLine = std::string(kAuthPrefix) + authCode + "\n";
    std::filesystem::path target(path);
    AtomicWriteResult written = writeFileAtomically(target.string(), {firstLine, body});
    if (written) {
        return;
    }
    if (written.failed == AtomicWriteResult::Step::Open) {
        ZAN_LOG_ERROR("Cannot open file for writing: %s", path);
    }
    // The default report name has a second place, the home folder, whatever kept it from the first.
    if (!target.has_filename() || fileName != "eventLog.txt") {
        throw std::runtime_error(failureText(written));
    }
    // A failed open was logged above; other failures are logged here, because on this path no
    // exception carries their text.
    if (written.failed != AtomicWriteResult::Step::Open) {
        ZAN_LOG_ERROR("Cannot write data to file: %s", path);
    }
    // Keeps the file name and drops the folder: /data/eventLog.txt becomes eventLog.txt in the
    // home folder.
    target = homeFolder() / target.filename();
    ZAN_LOG_INFO("Writing data to: %s", target.string());
    written = writeFileAtomically(target.string(), {firstLine, body});
    if (!written) {
        throw std::runtime_error(failureText(written));
    }
}

// Returns 0 on success and -1 on failure; exceptions end here and are logged. Once the body is
// built the parsed records are gone, so a retry after a failed write needs a new download.
std::int32_t ZanLog::writeReport(const std::string &fileName, std::int32_t sensorCount,
                                 std::span<const std::uint32_t> sensorWords,
                                 std::span<const std::uint32_t> statistics, std::uint8_t statisticsPages,
                                 SystemInfo system, std::string configurationHash,
                                 std::uint32_t dynamicConfigurationCount,
                                 std::span<const std::uint32_t> dynamicConfigurationChecksums,
                                 std::vector<SensorEntry> sensors)
{
    try {
        // The digest is taken from the very string that is written, so both cover the same bytes.
        const std::string body =
            buildBody(sensorCount, sensorWords, statistics, statisticsPages, system, configurationHash,
                      dynamicConfigurationCount, dynamicConfigurationChecksums, sensors);
        const std::string authCode = computeAuthCode(body);
        const std::string path = Poco::Path(fileName).makeAbsolute().toString();
        ZAN_LOG_INFO("Writing data to: %s", path);
        writeFile(fileName, path, authCode, body);
        return 0;
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Error during log file generation: %s", std::string(e.what()));
        return -1;
    } catch (...) {
        ZAN_LOG_ERROR("Error during log file generation: %s", std::string("unknown error"));
        return -1;
    }
}

// Returns 0 for a match, -1 if the file cannot be opened, -2 if it is empty, -3 without the
// prefix, -4 if the code differs or the first line is too long, and -5 on an error while computing
// or reading.
std::int32_t ZanLog::verifyAuthCode(const std::string &fileName)
{
    try {
        // Binary mode, so that the bytes are digested as they are stored.
        std::ifstream file(fileName, std::ios::in | std::ios::binary);
        if (!file.is_open()) {
            return -1;
        }
        std::string firstLine;
        bool lineEnded = false;
        char c = 0;
        // The size is tested before a character is taken, so at the limit none is read and lost.
        while (firstLine.size() <= kMaxFirstLine && file.get(c)) {
            if (c == '\n') {
                lineEnded = true;
                break;
            }
            firstLine.push_back(c);
        }
        // True just for a file without a single byte. A file that starts with an empty line goes
        // on and fails with -3.
        if (firstLine.empty() && !lineEnded) {
            return -2;
        }
        const std::string prefix = kAuthPrefix;
        const std::size_t at = firstLine.find(prefix);
        if (firstLine.size() < prefix.size() || at == std::string::npos) {
            return -3;
        }
        if (firstLine.size() > kMaxFirstLine) {
            return -4;
        }
        // The rest of the line must equal the digest exactly; a trailing space or carriage return
        // makes it differ.
        const std::string expected = firstLine.substr(at + prefix.size());

        ReportMac mac;
        std::vector<char> buffer(64 * 1024);
        // The last read usually comes up short and fails, but its bytes still count, which gcount
        // shows. A body of 150,000 bytes arrives as 65,536, 65,536 and 18,928.
        while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0) {
            mac.update(buffer.data(), static_cast<std::size_t>(file.gcount()));
        }
        // The loop ends the same way at the end of the file and on a read error. This tells them
        // apart, so a broken read gives -5 and not a mismatch.
        if (file.bad()) {
            throw std::runtime_error("Cannot read file");
        }
        return mac.hexDigest() == expected ? 0 : -4;
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Error during log file generation: %s", std::string(e.what()));
        return -5;
    }
}

} // namespace Corvane
