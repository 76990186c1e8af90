/*
 * Turns a configuration that arrives in blocks into a filled RawSystemConfiguration. feed()
 * appends the blocks to one buffer, and decode() runs step() until a reader wants more bytes, the
 * stream ends or an error is noted. The state moves from the global header through each section's
 * header, items and trailer, until the announced number of trailers has been read. Readers write
 * to the record before the trailer's CRC is known, so the record counts only once ended() is true.
 * An error stays in _retFunc and stops further decoding.
 */
#include "ConfigStreamDecoder.h"

#include "ComManager.h"
#include "Log.h"
#include "ZANControllerVariables.h"
#include "ZANPayloadStatus.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace Corvane {

namespace {

// 10957 days of 86400 seconds: 30 years with the leap days of 1972, 1976, 1980, 1984, 1988, 1992
// and 1996.
constexpr std::time_t kSecondsFrom1970To2000 = 946684800;
constexpr u32 kMaxSectionCount = 0xFFFF; // the readers count items in 16 bits

// Doubles as the test for a known section: openSection() refuses an id for which this returns
// null. A new section therefore needs a line here as well as a state there.
const char *sectionLine(u8 id)
{
    switch (id) {
    case ZANP_SECTION_HASH: return "Decoding ZANP_SECTION_HASH: %?i items";
    case ZANP_SECTION_PARAMETERS: return "Decoding ZANP_SECTION_PARAMETERS: %?i items";
    case ZANP_SECTION_FIELDSETS: return "Decoding ZANP_SECTION_FIELDSETS: %?i items";
    case ZANP_SECTION_FIELDSETS_CRC32: return "Decoding ZANP_SECTION_FIELDSETS_CRC32: %?i items";
    case ZANP_SECTION_SENS_REV: return "Decoding ZANP_SECTION_SENS_REV: %?i items";
    case ZANP_SECTION_CU_REV: return "Decoding ZANP_SECTION_CU_REV: %?i items";
    case ZANP_SECTION_USER_INFO: return "Decoding ZANP_SECTION_USER_INFO: %?i items";
    case ZANP_SECTION_CIP_SAFETY: return "Decoding ZANP_SECTION_CIP_SAFETY: %?i items";
    case ZANP_SECTION_GLOBAL_CRC32: return "Decoding ZANP_SECTION_GLOBAL_CRC32: %?i items";
    default: return nullptr;
    }
}

// The controller counts from 2000, so the offset brings the value to the Unix epoch; 0 becomes
// 2000/01/01 00:00:00 UTC, shown in the time zone of this process. The sum is made in time_t, not
// in 32 bits. A date that cannot be converted gives "?", as it is only logged.
std::string formatDate(u32 secondsSince2000)
{
    const std::time_t t = static_cast<std::time_t>(secondsSince2000) + kSecondsFrom1970To2000;
    std::tm local{};
    char text[32] = {};
    if (localtime_r(&t, &local) == nullptr || std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local) == 0) {
        return "?";
    }
    return text;
}

} // namespace

ConfigStreamDecoder::ConfigStreamDecoder(RawSystemConfiguration &record, bool chainRanges, Progress progress)
    : _record(record), _chainRanges(chainRanges), _progress(std::move(progress))
{
    // The context works on this object's own buffer and later calls pass the context alone, so a
    // decoder must stay where it was built.
    ZANConfigStream_init(&_ctx, _buffer.data(), kBufferSize);
}

void ConfigStreamDecoder::progress(const char *phase, u32 done, u32 total) const
{
    // Calling an empty std::function would throw, and the callback is optional.
    if (_progress) {
        _progress(phase, done, total);
    }
}

// Errors are final: later calls return false and take nothing. Data after the end of the stream is
// ignored with true. True after the last block does not mean that the stream was whole, since a
// stream cut short is no error here; ended() tells.
bool ConfigStreamDecoder::feed(const u8 *data, u32 length, bool lastBlock)
{
    if (_retFunc != 0 || _state == State::End) {
        return _retFunc == 0;
    }
    if (length > 0 && data == nullptr) {
        _retFunc = -1;
        return false;
    }
    // Make room first: what is already buffered is decoded and only its unread tail kept.
    if (length > kBufferSize - _filled) {
        decode();
        if (_retFunc != 0) {
            return false;
        }
        // decode() has moved the unread tail to the front, so the room is counted anew. The
        // subtraction cannot wrap, because _filled never exceeds kBufferSize.
        if (_state != State::End && length > kBufferSize - _filled) {
            ZAN_LOG_ERROR("Configuration block of %?i bytes does not fit the stream buffer", length);
            _retFunc = -1;
            return false;
        }
    }
    if (_state == State::End) {
        return true;
    }
    if (length > 0) {
        std::memcpy(_buffer.data() + _filled, data, length);
        _filled += length;
    }
    // Decodes early when another block of this size would not fit. With blocks of 1400 bytes, 23
    // of them fill 32200 of 32768 bytes; the 568 left are too few for the next, so decoding starts
    // now. A larger next block is caught by the check above.
    if (lastBlock || kBufferSize - _filled < length) {
        decode();
    }
    return _retFunc == 0;
}

void ConfigStreamDecoder::decode()
{
    // The readers must know how many bytes of the buffer are valid before the first step, as
    // feed() has appended to it behind the context's back.
    ZANConfigStream_setLength(&_ctx, _filled);
    while (_retFunc == 0 && _state != State::End && step()) {
    }
    // After a reader asked for more, the unread tail sits at the buffer's start and the length is its size; after
    // an end or an error nothing more is read.
    _filled = (_state == State::End || _retFunc != 0) ? 0 : ZANConfigStream_getLength(&_ctx);
}

// Starts the section whose header was just read. It returns nothing: a refusal is written to
// _retFunc, which step() looks at after the reader itself has reported success.
void ConfigStreamDecoder::openSection(u8 id, u32 count)
{
    ++_sectionsOpened;
    _closeReceived = false;
    _itemIndex = 0;
    _itemCount = count;
    const char *line = sectionLine(id);
    if (line == nullptr) {
        ZAN_LOG_INFO("UNKNOWN: sectionId %?i items %?i", static_cast<int>(id), count);
        _retFunc = -1;
        return;
    }
    ZAN_LOG_INFO(line, count);
    if (count > kMaxSectionCount) {
        _retFunc = -1;
        return;
    }
    // A section without items goes straight to its trailer, which must not be read as an item.
    if (count == 0) {
        toClose();
        return;
    }
    switch (id) {
    case ZANP_SECTION_HASH: _state = State::Hash; break;
    case ZANP_SECTION_PARAMETERS: _state = State::Parameters; break;
    case ZANP_SECTION_FIELDSETS: _state = State::Fieldsets; break;
    case ZANP_SECTION_FIELDSETS_CRC32: _state = State::FieldsetsCrc; break;
    case ZANP_SECTION_SENS_REV: _state = State::SensRev; break;
    case ZANP_SECTION_CU_REV: _state = State::CuRev; break;
    case ZANP_SECTION_USER_INFO: _state = State::UserInfo; break;
    case ZANP_SECTION_CIP_SAFETY: _state = State::CipSafety; break;
    // Only ZANP_SECTION_GLOBAL_CRC32 gets here, since an id without a log line was refused above.
    default: _state = State::GlobalCrc; break;
    }
}

// Runs one reader and tells decode() whether to go on. A reader that wants more bytes leaves the
// state as it is, so the same reader is called again after the next blocks.
bool ConfigStreamDecoder::step()
{
    bool more = false;
    int ret = 0;
    switch (_state) {
    case State::Global: ret = readGlobalHeader(more); break;
    case State::OpenSection: ret = readSectionHeader(more); break;
    case State::Hash: ret = readHash(more); break;
    case State::Parameters: ret = readParameters(more); break;
    case State::Fieldsets: ret = readFieldset(more); break;
    case State::FieldsetsCrc: ret = readFieldsetCrcs(more); break;
    case State::SensRev: ret = readSensorRevision(more); break;
    case State::CuRev: ret = readControllerRevisions(more); break;
    case State::UserInfo: ret = skipUserInfo(more); break;
    case State::CipSafety: ret = readCipSafety(more); break;
    case State::GlobalCrc: ret = readGlobalCrc(more); break;
    case State::CloseSection: ret = readSectionTrailer(more); break;
    case State::End: return false;
    }
    if (ret != 0) {
        _retFunc = ret;
        return false;
    }
    // _retFunc is tested again because openSection() can refuse a section although ret is 0.
    return !more && _retFunc == 0;
}

// The global header only opens the stream: its count is the number of sections to follow, and it
// is not itself counted among the opened sections. With a count of 0 the stream ends here, as no
// trailer would come to end it.
int ConfigStreamDecoder::readGlobalHeader(bool &more)
{
    u8 id = 0;
    u32 count = 0;
    bool complete = false;
    const int ret = ZANConfigStream_readOpenSection(&_ctx, &id, &count, &more, &complete);
    if (ret != 0 || !complete) {
        return ret;
    }
    if (id != ZANP_SECTION_GLOBAL) {
        ZAN_LOG_ERROR("Error decoding ZANP_SECTION_GLOBAL");
        return -1;
    }
    _sectionCount = count;
    _closes = 0;
    _sectionsOpened = 0;
    ZAN_LOG_INFO("Decoding ZANP_SECTION_GLOBAL: %?i sections", count);
    _state = count == 0 ? State::End : State::OpenSection;
    return 0;
}

int ConfigStreamDecoder::readSectionHeader(bool &more)
{
    u8 id = 0;
    u32 count = 0;
    bool complete = false;
    const int ret = ZANConfigStream_readOpenSection(&_ctx, &id, &count, &more, &complete);
    if (ret == 0 && complete) {
        openSection(id, count);
    }
    return ret;
}

int ConfigStreamDecoder::readHash(bool &more)
{
    bool complete = false;
    const int ret = ZANConfigStream_readHash(&_ctx, _hash.data(), static_cast<u16>(_hash.size()), &more, &complete);
    if (ret == 0 && complete) {
        // The item is big-endian: number at 0, date at 4, the 16 hash bytes from 8, and the total
        // length at 24.
        ZAN_LOG_INFO("Total configuration length: %?i in bytes", ZANUtils_readU32BE(_hash.data() + 24));
        ZAN_LOG_INFO("Configuration number: %?i", ZANUtils_readU32BE(_hash.data()));
        ZAN_LOG_INFO("Configuration date: %s", formatDate(ZANUtils_readU32BE(_hash.data() + 4)));
        toClose();
    }
    return ret;
}

int ConfigStreamDecoder::readParameters(bool &more)
{
    bool complete = false;
    const int ret =
        ZANConfigStream_readParameters(&_ctx, _record.params, static_cast<u8>(kRawParamCount), &more, &complete);
    ZAN_LOG_DEBUG("CONFIG_STREAM_ST_PARAMETERS: ret %?i isEmpty %?i complete %?i", ret, more, complete);
    if (ret == 0 && complete) {
        // From here on the progress total is the number of field sets plus 2. With 8 sets the
        // parameters report 1 of 10, sets 0 to 7 report 2 to 9, and the status sections 9 of 10.
        // Until the parameters are read the base is 32.
        _progressBase = _record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET];
        progress("system-params-get", 1, _progressBase + 2);
        toClose();
    }
    return ret;
}

// Takes one field set of one sensor per call. The locals start afresh each time, so an item that
// is not complete leaves nothing behind in the record.
int ConfigStreamDecoder::readFieldset(bool &more)
{
    u8 type = 0;
    u8 configIndex = 0;
    u8 sensorIndex = 0;
    ZANFieldset item{};
    bool complete = false;
    const int ret = ZANConfigStream_readFieldset(&_ctx, &type, &configIndex, &sensorIndex, &item, &more, &complete);
    if (ret == 0 && complete) {
        placeFieldset(type, configIndex, sensorIndex, item);
        progress("dynamic-params-get", static_cast<u32>(configIndex) + 2, _progressBase + 2);
        // An item that placeFieldset() ignored counts too; otherwise the trailer would be read as
        // one more item.
        if (++_itemIndex >= _itemCount) {
            toClose();
        }
    }
    return ret;
}

int ConfigStreamDecoder::readFieldsetCrcs(bool &more)
{
    bool complete = false;
    const int ret =
        ZANConfigStream_readCrcList(&_ctx, _record.fieldSetCrcs, static_cast<u8>(kRawDynamicConfigs), &more, &complete);
    if (ret == 0 && complete) {
        progress("system-status-get", _progressBase + 1, _progressBase + 2);
        toClose();
    }
    return ret;
}

int ConfigStreamDecoder::readSensorRevision(bool &more)
{
    u8 sensor = 0;
    u32 values[ZAN_CONFIG_STREAM_SENSOR_REV_COUNT] = {};
    bool complete = false;
    const int ret =
        ZANConfigStream_readSensorRev(&_ctx, &sensor, values, ZAN_CONFIG_STREAM_SENSOR_REV_COUNT, &more, &complete);
    if (ret != 0 || !complete) {
        return ret;
    }
    // An item for a sensor the record has no room for is dropped but still counted below, which
    // keeps the reading in step with the stream.
    if (sensor < ZAN_PAYLOAD_SENSORS) {
        u32 *words = _record.sensorRevisions[sensor];
        // Clears the whole row first, so words that the item does not carry are zero instead of
        // left from an earlier read.
        std::memset(words, 0, sizeof(u32) * kRawRevisionWords);
        std::memcpy(words, values, sizeof values);
    }
    if (++_itemIndex >= _itemCount) {
        progress("system-status-get", _progressBase + 1, _progressBase + 2);
        toClose();
    }
    return 0;
}

int ConfigStreamDecoder::readControllerRevisions(bool &more)
{
    bool complete = false;
    const int ret = ZANConfigStream_readCuRev(&_ctx, _record.controllerRevisions, static_cast<u8>(kRawRevisionWords),
                                              &more, &complete);
    if (ret == 0 && complete) {
        progress("system-status-get", _progressBase + 1, _progressBase + 2);
        toClose();
    }
    return ret;
}

int ConfigStreamDecoder::skipUserInfo(bool &more)
{
    // The user data is consumed and not kept. A reader error still stops the read: an item larger than its table
    // cannot be skipped in step with the stream.
    bool complete = false;
    const int ret =
        ZANConfigStream_readUserInfo(&_ctx, _userInfo.data(), static_cast<u16>(_userInfo.size()), &more, &complete);
    if (ret == 0 && complete) {
        toClose();
    }
    return ret;
}

int ConfigStreamDecoder::readCipSafety(bool &more)
{
    bool complete = false;
    const int ret = ZANConfigStream_readValues(&_ctx, _record.cipSafetyParams, static_cast<u8>(kRawCipSafetyParams),
                                               &more, &complete);
    ZAN_LOG_DEBUG("CONFIG_STREAM_ST_CIP_SAFETY: ret %?i isEmpty %?i complete %?i", ret, more, complete);
    if (ret == 0 && complete) {
        // The page decoder expects bytes, so the values go back to big-endian order. By the
        // header's count of 46 values this makes 184 bytes, enough for the 181 of a fieldbus page.
        u8 image[kRawCipSafetyParams * 4] = {};
        for (std::size_t i = 0; i < kRawCipSafetyParams; ++i) {
            ZANUtils_writeU32BE(_record.cipSafetyParams[i], image + 4 * i);
        }
        ComManager::decodeCipFieldbusPage(_record.cipFieldbus, image);
        toClose();
    }
    return ret;
}

// The CRC is only stored in the record; nothing is compared with it here.
int ConfigStreamDecoder::readGlobalCrc(bool &more)
{
    bool complete = false;
    const int ret = ZANConfigStream_readValues(&_ctx, &_record.globalCrc, 1, &more, &complete);
    if (ret == 0 && complete) {
        progress("system-status-get", _progressBase + 1, _progressBase + 2);
        toClose();
    }
    return ret;
}

int ConfigStreamDecoder::readSectionTrailer(bool &more)
{
    bool crcOk = false;
    bool complete = false;
    const int ret = ZANConfigStream_readCloseSection(&_ctx, &crcOk, &more, &complete);
    if (ret != 0 || !complete) {
        return ret;
    }
    ZAN_LOG_INFO("Decoding CLOSE SECTION: crc is %?i ", crcOk ? 1 : 0);
    // Set and counted before the CRC is judged: closeReceived() is true also for a section that
    // fails with -3, which tells a bad CRC from a stream that stopped inside the section.
    _closeReceived = true;
    ++_closes;
    if (!crcOk) {
        return -3;
    }
    // With 9 sections announced, trailers 1 to 8 lead to another section header and the ninth ends
    // the stream.
    _state = _closes < _sectionCount ? State::OpenSection : State::End;
    return 0;
}

// Spreads one item over the record. What belongs to the sensor as a whole is taken from set 0
// alone, while the fields and the aux byte are kept per set. An index outside the record's tables
// is ignored without an error.
void ConfigStreamDecoder::placeFieldset(u8 fieldType, u8 configIndex, u8 sensorIndex, const ZANFieldset &item)
{
    if (configIndex >= kRawDynamicConfigs || sensorIndex >= ZAN_PAYLOAD_SENSORS) {
        return;
    }
    // Types 4 and 5 carry their own type byte and the flag for a sensor block; for the others the
    // field type itself is stored and the flag is 0. The aux byte comes with type 5 only.
    const bool extended = fieldType == ZANP_FIELD_TYPE_4 || fieldType == ZANP_FIELD_TYPE_5;
    const u8 byte0 = extended ? item.paramTypeAndRev : fieldType;
    const u8 byte1 = extended ? item.hasSensorBlock : 0;
    const u8 byte2 = fieldType == ZANP_FIELD_TYPE_5 ? item.aux2 : 0;
    if (configIndex == 0) {
        _record.fieldType[sensorIndex] = byte0;
        _record.sensorValidity[sensorIndex] = byte1;
    }
    _record.fieldSetAux[configIndex][sensorIndex] = byte2;
    RawFieldRecord *fields = _record.fieldSets[configIndex][sensorIndex];
    // Type 0 brings two fields, the other types four.
    const u32 carried = fieldType == ZANP_FIELD_TYPE_0 ? 2 : 4;
    for (u32 i = 0; i < carried; ++i) {
        RawFieldRecord field = item.fields[i];
        // Must come before the chaining, which replaces the received minimum. A field received as
        // 50 to 50 is unused, but after a previous end of 100 it would read 100 to 150 and seem
        // used.
        field.isUsed = field.maxRangeCm != field.minRangeCm ? 1 : 0;
        if (_chainRanges && i != 0) {
            // Reads the previous field as stored, already chained, so the lengths add up: maxima
            // received as 100, 50 and 30 become ranges ending at 100, 150 and 180, each starting
            // where the one before ends.
            const u16 previousEnd = fields[i - 1].maxRangeCm;
            field.minRangeCm = previousEnd;
            field.maxRangeCm = static_cast<u16>(field.maxRangeCm + previousEnd);
        }
        fields[i] = field;
        ZAN_LOG_DEBUG("paramTypeAndRev %?i", static_cast<int>(byte0));
        ZAN_LOG_DEBUG("fields[%?i].isUsed %?i", i, static_cast<int>(field.isUsed));
        ZAN_LOG_DEBUG("fields[%?i].sen.fovShapeType %?i", i, static_cast<int>(field.fovShapeType));
        ZAN_LOG_DEBUG("fields[%?i].sen.fovShape.coneFieldSet.leftStart %?i", i, static_cast<int>(field.leftStart));
        ZAN_LOG_DEBUG("fields[%?i].sen.fovShape.coneFieldSet.rightEnd %?i", i, static_cast<int>(field.rightEnd));
        ZAN_LOG_DEBUG("fields[%?i].sen.fovShape.coneFieldSet.maxRangeCm %?i", i, static_cast<int>(field.maxRangeCm));
        ZAN_LOG_DEBUG("fields[%?i].sen.fovShape.coneFieldSet.minRangeCm %?i", i, static_cast<int>(field.minRangeCm));
        ZAN_LOG_DEBUG("fieldType %?i", static_cast<int>(fieldType));
    }
    if (carried == 2) {
        // Clears the two fields that type 0 lacks, so none of an earlier, larger set stay in the
        // record.
        fields[2] = RawFieldRecord{};
        fields[3] = RawFieldRecord{};
    }
    if (configIndex == 0) {
        RawSensorExtData &ext = _record.sensorExtData[sensorIndex];
        // Cleared even when no block came, so a sensor without one does not keep old data. The
        // copies take their sizes from the record, and the item's arrays must be at least as long.
        ext = RawSensorExtData{};
        if (byte1 != 0) {
            std::memcpy(ext.bytes, item.blockBytes, sizeof ext.bytes);
            std::memcpy(ext.words, item.blockWords, sizeof ext.words);
            std::memcpy(ext.halves, item.blockHalves, sizeof ext.halves);
            std::memcpy(ext.tail, item.blockTail, sizeof ext.tail);
            std::memcpy(ext.values, item.blockValues, sizeof ext.values);
        }
    }
}

} // namespace Corvane
