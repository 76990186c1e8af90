// The receiving end of the streamed configuration read: blocks are appended to one fixed 32 KiB buffer and the
// sections are decoded in place into a RawSystemConfiguration as soon as the buffer would overflow or the last
// block has arrived. Kept apart from the exchanges so any block sequence can be fed to it directly.
#pragma once

#include "RawSystemConfiguration.h"
#include "ZANConfigStream.h"
#include "ZANPayloadStatus.h"
#include "ZANTypes.h"

#include <array>
#include <functional>

namespace Corvane {

// Page 9 of the non-volatile storage, the CIP fieldbus settings; the CIP section of the stream has the same layout
// and is decoded by ComManager::decodeCipFieldbusPage as well.
constexpr u32 kCipFieldbusPageSize = 181;

class ConfigStreamDecoder {
public:
    static constexpr u32 kBufferSize = 0x8000;

    // The largest stream a controller sends: the global header and all nine sections, each with its header,
    // trailer and the most items the record holds (250 parameters, 32 fieldsets of 6 sensors at the largest
    // item, 32 fieldset CRCs, 6 sensor revision items, 16 revision words, the user data, 46 CIP values and the
    // global CRC).
    static constexpr u32 kMaxStreamBytes = [] {
        constexpr u32 frame = 2 * ZAN_CONFIG_STREAM_ITEM_SIZE;
        constexpr u32 item = ZAN_CONFIG_STREAM_ITEM_SIZE;
        constexpr u32 sensors = ZAN_PAYLOAD_SENSORS;
        return ZAN_CONFIG_STREAM_ITEM_SIZE + (frame + ZAN_CONFIG_STREAM_HASH_SIZE) + (frame + 250 * item) +
               (frame + kRawDynamicConfigs * sensors * ZAN_CONFIG_STREAM_FIELDSET_MAX_SIZE) +
               (frame + kRawDynamicConfigs * item) + (frame + sensors * ZAN_CONFIG_STREAM_SENSOR_REV_SIZE) +
               (frame + ZAN_CONFIG_STREAM_CU_REV_COUNT * item) + (frame + ZAN_CONFIG_STREAM_USER_INFO_SIZE) +
               (frame + 46 * item) + (frame + item);
    }();

    enum class State {
        Global,
        OpenSection,
        Hash,
        Parameters,
        Fieldsets,
        FieldsetsCrc,
        SensRev,
        CuRev,
        UserInfo,
        CipSafety,
        GlobalCrc,
        CloseSection,
        End,
    };

    using Progress = std::function<void(const char *phase, u32 done, u32 total)>;

    // `chainRanges`: below revision 34 each field's range travels as a length that continues the previous field.
    ConfigStreamDecoder(RawSystemConfiguration &record, bool chainRanges, Progress progress = {});

    // One block's data. False when the stream cannot go on: a decoding error, or a block that does not fit the
    // buffer even after everything decodable has been decoded.
    bool feed(const u8 *data, u32 length, bool lastBlock);

    State state() const { return _state; }
    bool ended() const { return _state == State::End; }
    int result() const { return _retFunc; }
    bool closeReceived() const { return _closeReceived; }
    u32 sectionsAnnounced() const { return _sectionCount; }
    u32 sectionsOpened() const { return _sectionsOpened; }
    // The HASH item: number, date, 16-byte hash, total length; zero until read.
    const std::array<u8, ZAN_CONFIG_STREAM_HASH_SIZE> &hashItem() const { return _hash; }

private:
    // Decodes from the buffer's start until the readers want more bytes, the stream ends or fails.
    void decode();
    // One element; false when decoding must stop (more bytes needed, ended or failed).
    bool step();
    // One reader call for the current state. Each returns the reader's status, or the code of a fault found in
    // what was read (-1 not the global section, -3 a section's CRC), and sets `more` when the reader wants more
    // bytes.
    int readGlobalHeader(bool &more);
    int readSectionHeader(bool &more);
    int readHash(bool &more);
    int readParameters(bool &more);
    int readFieldset(bool &more);
    int readFieldsetCrcs(bool &more);
    int readSensorRevision(bool &more);
    int readControllerRevisions(bool &more);
    int skipUserInfo(bool &more);
    int readCipSafety(bool &more);
    int readGlobalCrc(bool &more);
    int readSectionTrailer(bool &more);
    void openSection(u8 id, u32 count);
    void placeFieldset(u8 fieldType, u8 configIndex, u8 sensorIndex, const ZANFieldset &item);
    void toClose() { _state = State::CloseSection; }
    void progress(const char *phase, u32 done, u32 total) const;

    RawSystemConfiguration &_record;
    bool _chainRanges;
    Progress _progress;
    std::array<u8, kBufferSize> _buffer{};
    ZANConfigStreamCtx _ctx{};
    u32 _filled = 0;
    State _state = State::Global;
    int _retFunc = 0;
    u32 _sectionCount = 0;
    u32 _closes = 0;
    u32 _sectionsOpened = 0;
    bool _closeReceived = false;
    u32 _itemCount = 0;
    u32 _itemIndex = 0;
    u32 _progressBase = 32;
    std::array<u8, ZAN_CONFIG_STREAM_HASH_SIZE> _hash{};
    std::array<u8, ZAN_CONFIG_STREAM_USER_INFO_SIZE> _userInfo{};
};

} // namespace Corvane
