// External flash: a region opened and closed around one checksummed image that travels in numbered blocks, the
// typed records such an image carries, the profile set and a write-and-read-back self-test.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "ExtFlashProfiles.h"
#include "Log.h"
#include "RawSystemConfiguration.h"
#include "SensorCount.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// Keeps one image in the controller's external flash by exchanging packets with the controller. An
// image is an eight-byte header, holding length and CRC-32, followed by records laid end to end.
// The profile writer asks the controller for its sensor and set counts, encodes the records and
// hands the image to the block writer; the profile reader runs the same path backwards. Both sides
// share one ExtFlashProfiles object, whose stored counts give the reader the layout to decode.
// Neither profile method opens the region, so a caller brackets them with the open and close
// calls, as the self-test does for its own transfers.
constexpr u32 kSectorSize = 4096;
constexpr u32 kHeaderSize = 8; // image length and CRC-32, big-endian
constexpr u32 kTestImageSize = 1200;
constexpr u32 kTestBufferSize = 2000;
// Sector numbers, not addresses: extFlashOpen multiplies them by 4096, so 600, 0 and 20 become
// 2457600, 0 and 81920.
constexpr u32 kTestSectors[3] = {600, 0, 20};

// Shared by the block writer and the block reader, so both directions keep the same pace and the
// same three attempts per block.
ExchangeArgs blockArgs()
{
    ExchangeArgs args;
    args.attempts = 3;
    args.preSendMs = 10;
    args.preReadMs = 10;
    args.readTimeoutMs = 500;
    return args;
}

// The payload bytes a reply carries, never more than its buffer holds.
u32 carriedBytes(const ZANPacket &packet)
{
    // Bounded by both the packet's own capacity and the protocol maximum, so the reader never
    // looks past the payload array.
    const u32 limit = std::min<u32>(packet.capacity, ZAN_PACKET_MAX_PAYLOAD);
    // A reply without a set length counts as full, while a stated length is cut to the limit: with
    // a limit of 200, a length of 50 gives 50 and a length of 300 gives 200.
    return packet.length == ZAN_PACKET_LENGTH_UNSET ? limit : std::min<u32>(packet.length, limit);
}

// The header is left out because it holds the CRC itself. An image of eight bytes or fewer has no
// content and yields 0, the same on the writing and the reading side.
u32 imageCrc(const u8 *image, u32 length)
{
    return length > kHeaderSize ? ZANUtils_crc32(0, image + kHeaderSize, length - kHeaderSize) : 0u;
}

// Appends at the running length and moves it by four. There is no bounds check here, so the caller
// must have made room beforehand.
void putWord(u8 *image, u32 *length, u32 value)
{
    ZANUtils_writeU32BE(value, image + *length);
    *length += 4;
}

// Counterpart of putWord: the position moves past the word just read, and the caller must have
// checked that four bytes remain.
u32 takeWord(const u8 *image, u32 *length)
{
    const u32 value = ZANUtils_readU32BE(image + *length);
    *length += 4;
    return value;
}

// Writes one log line per byte, so a full profile set produces as many lines as the image has
// bytes.
void logImage(const u8 *image, u32 length)
{
    for (u32 i = 0; i < length; ++i) {
        ZAN_LOG_INFO("Data[%?i]: %?i", i, static_cast<u32>(image[i]));
    }
}

} // namespace

// A function-local static gives one instance, built on the first call, through which a write hands
// its counts and sizes to a later read.
ExtFlashProfiles &extFlashProfiles()
{
    static ExtFlashProfiles profiles;
    return profiles;
}

// Counts the 32-bit words of a record without its tag byte. With m = 2 and n = 3, type 4 has 4 * 2
// * 3 = 24 words and type 0 has 9. An unknown type has none.
u32 extFlashRecordWords(u8 recordType, u8 m, u8 n)
{
    switch (recordType) {
    case 0: return 3u * n;
    case 1: return 1;
    case 2: return n;
    case 3: return 4u * n;
    case 4: return 4u * m * n;
    default: return 0;
    }
}

// Types 1 to 4 start with a tag byte and type 0 does not: with m = 2 and n = 3, type 0 takes 36
// bytes and type 4 takes 1 + 96 = 97. The size must match what extFlashEncode writes and
// extFlashDecode consumes, since both profile methods check their room with it.
u32 extFlashRecordBytes(u8 recordType, u8 m, u8 n)
{
    const u32 tag = recordType >= 1 && recordType <= 4 ? 1u : 0u;
    return tag + 4u * extFlashRecordWords(recordType, m, n);
}

// Sends three sector addresses and the access mode in one request. Sectors are checked before any
// packet is built, so an out-of-range one fails without traffic.
bool ComManager::extFlashOpen(u32 sectorA, u32 sectorB, u32 sectorC, bool write)
{
    // The quotient is 1048575, whose address 4294963200 still fits in 32 bits; the next sector
    // would wrap round to address 0.
    constexpr u32 kMaxSector = 0xFFFFFFFFu / kSectorSize;
    ZANPacket request{};
    ZANPacket reply{};
    // A sector whose address does not fit 32 bits would open another region than the one asked for.
    bool ok = sectorA <= kMaxSector && sectorB <= kMaxSector && sectorC <= kMaxSector &&
              beginRequest(request, ZAN_CMD_EXT_FLASH_OPEN, HeaderClass::Full);
    if (ok) {
        ZANUtils_writeU32BE(sectorA * kSectorSize, request.payload);
        ZANUtils_writeU32BE(sectorB * kSectorSize, request.payload + 4);
        ZANUtils_writeU32BE(sectorC * kSectorSize, request.payload + 8);
        // The mode byte follows the three four-byte addresses, hence index 12.
        request.payload[12] = write ? 1 : 0;
        ok = exchange(request, reply, acceptResponse, {});
    }
    if (ok) {
        ZAN_LOG_WARNING("External flash open ok");
    } else {
        ZAN_LOG_WARNING("External flash open NOT ok");
    }
    return ok;
}

bool ComManager::extFlashClose()
{
    ZANPacket reply{};
    bool ok = emptyExchange(ZAN_CMD_EXT_FLASH_CLOSE, HeaderClass::Full, acceptResponse, {}, reply);
    if (ok) {
        ZAN_LOG_WARNING("External flash close ok");
    } else {
        ZAN_LOG_WARNING("External flash close NOT ok");
    }
    return ok;
}

// Fills in the header inside the caller's buffer, so the first eight bytes of data are overwritten
// and must be reserved for it. The length counts those eight bytes too. Returns 0 once the last
// block is acknowledged and -1 on a bad argument or a failed block; blocks sent before a failure
// are not undone.
int ComManager::extFlashWrite(u8 *data, u32 length)
{
    // Exactly eight bytes is accepted: a header with no content, whose checksum is 0.
    if (data == nullptr || length < kHeaderSize) {
        ZAN_LOG_WARNING("Length too short %?i", length);
        return -1;
    }
    const u32 crc = imageCrc(data, length);
    ZANUtils_writeU32BE(length, data);
    ZANUtils_writeU32BE(crc, data + 4);
    ZAN_LOG_INFO("Checksum 0x%08X", crc);

    u32 position = 0;
    u8 block = 0;
    for (;;) {
        ZANPacket request{};
        ZANPacket reply{};
        const bool begun = beginRequest(request, ZAN_CMD_EXT_FLASH_WRITE, HeaderClass::Full);
        // One payload byte goes to the block number, the rest to image data. A capacity of 0 or 1
        // leaves no room for data and would keep the loop from advancing, so it ends the write.
        const u32 step = request.capacity > 1 ? request.capacity - 1u : 0u;
        if (!begun || step == 0) {
            ZAN_LOG_WARNING("Error in block %?i", static_cast<u32>(block));
            return -1;
        }
        const u32 end = position + step;
        const bool last = end >= length;
        // With a length of 1200 and a step of 500, the blocks carry 500, 500 and 200 bytes, and
        // the last is filled up with 300 bytes of 0xFF. A length that is an exact multiple of the
        // step needs no extra block, because end >= length already marks the last one.
        const u32 carried = last ? length - position : step;
        request.payload[0] = block;
        std::memcpy(request.payload + 1, data + position, carried);
        // Flash bytes after the image's end stay erased.
        std::memset(request.payload + 1 + carried, 0xFF, step - carried);
        // Even the last block goes out at full size, padding included.
        request.length = request.capacity;
        if (!exchange(request, reply, acceptResponse, blockArgs())) {
            ZAN_LOG_WARNING("Error in block %?i", static_cast<u32>(block));
            return -1;
        }
        ZAN_LOG_WARNING("Data %?i on %?i", end, length);
        if (last) {
            return 0;
        }
        position = end;
        ++block; // one byte on the wire: wraps after 255
    }
}

// Collects blocks until the length announced in the first one is reached, then verifies the
// checksum. Returns 0 on success, -1 for a null argument, a failed exchange or a wrong checksum,
// -2 for an image larger than the buffer, -3 for an unusable header, -4 for a wrong block number
// and -5 when a block brings no progress. After a wrong checksum the buffer and length stay
// filled, which lets the self-test list differing bytes; the other failures report length 0 if the
// pointer is given.
int ComManager::extFlashRead(u8 *buffer, u32 *length, u32 bufferSize)
{
    if (length != nullptr) {
        *length = 0;
    }
    if (buffer == nullptr || length == nullptr) {
        return -1;
    }
    // Stands at the buffer size only until the first block tells the real image length.
    u32 remaining = bufferSize;
    u32 received = 0;
    u32 imageLength = 0;
    u32 expectedCrc = 0;
    u8 block = 0;
    bool first = true;
    // The flag forces one request even for a zero-sized buffer, which then ends with -3 because no
    // header fits.
    while (first || remaining != 0) {
        ZANPacket request{};
        ZANPacket reply{};
        bool ok = beginRequest(request, ZAN_CMD_EXT_FLASH_READ, HeaderClass::Full);
        if (ok) {
            request.payload[0] = block;
            ok = exchange(request, reply, acceptResponse, blockArgs());
        }
        if (!ok) {
            ZAN_LOG_INFO("Error (step %?i)", static_cast<u32>(block));
            *length = 0;
            return -1;
        }
        const u32 carried = carriedBytes(reply);
        // An empty reply has no block number to compare; it falls through with a count of 0 and is
        // refused below, with -3 for the first block and -5 for a later one.
        if (carried != 0 && reply.payload[0] != block) {
            ZAN_LOG_WARNING("Wrong block id: RX step %?i, TX step %?i", static_cast<u32>(reply.payload[0]),
                            static_cast<u32>(block));
            *length = 0;
            return -4;
        }
        // Leaves out the block number and cuts the padding of the last block: with 200 bytes
        // remaining and 500 carried, only 200 are taken.
        u32 count = std::min(carried != 0 ? carried - 1u : 0u, remaining);
        ZAN_LOG_INFO("Index %?i Size %?i Expected Len %?i", received, count, remaining);
        if (first) {
            first = false;
            if (count < kHeaderSize) {
                ZAN_LOG_WARNING("Impossible to get the expected length and checksum");
                return -3;
            }
            // Byte 0 is the block number, so the header's length sits at bytes 1 to 4 and its CRC
            // at bytes 5 to 8.
            imageLength = ZANUtils_readU32BE(reply.payload + 1);
            expectedCrc = ZANUtils_readU32BE(reply.payload + 5);
            if (imageLength < kHeaderSize) {
                ZAN_LOG_WARNING("Impossible to get the expected length and checksum");
                return -3;
            }
            // Checked before the first copy, so an oversized image leaves the caller's buffer
            // untouched.
            if (imageLength > bufferSize) {
                ZAN_LOG_WARNING("Expected length longer than the buffer: %?i", imageLength);
                return -2;
            }
            *length = imageLength;
            // Bytes of the first block beyond the image's end are padding.
            count = std::min(count, imageLength);
            // From here the loop counts down the image, header included, since the header is
            // copied into the buffer like any other bytes.
            remaining = imageLength;
        } else if (count == 0) {
            // A block without image bytes before the image is complete: the controller would never finish it.
            *length = 0;
            return -5;
        }
        if (count > bufferSize - received) {
            *length = 0; // never reached while the image length is bounded by the buffer; kept as the guard
            return -5;
        }
        std::memcpy(buffer + received, reply.payload + 1, count);
        received += count;
        remaining -= count;
        ++block; // one byte on the wire: wraps after 255
    }
    ZAN_LOG_INFO("Ended, read lenght %?i", imageLength);
    const u32 computed = imageCrc(buffer, imageLength);
    ZAN_LOG_INFO("Len %?i", imageLength - kHeaderSize);
    if (computed != expectedCrc) {
        ZAN_LOG_INFO("Wrong checksum: expected 0x%08X, computed 0x%08X", expectedCrc, computed);
        return -1;
    }
    ZAN_LOG_INFO("Checksum ok 0x%08X", computed);
    return 0;
}

// Appends one record at *length and advances it. Type 0 ignores tag and values and asks the
// sensors instead; types 1 to 4 copy the tag and the given words; higher types succeed without
// writing. Capacity is not checked, so callers compare extFlashRecordBytes with the room left
// first. If a sensor query fails, the words already appended stay counted in *length.
bool ComManager::extFlashEncode(u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8 tag, const u32 *values)
{
    if (image == nullptr || length == nullptr) {
        return false;
    }
    if (recordType == 0) {
        struct Kind {
            u8 variable;
            const char *failure;
        };
        static constexpr Kind kinds[] = {
            {CORVANE_SENSOR_REV_FIRMWARE, "Cannot get sensor FW version"},
            {CORVANE_SENSOR_REV_HARDWARE_ID, "Cannot get sensor HW identifier"},
            {CORVANE_SENSOR_REV_EXTCAP, "Cannot get sensor extended capabilities"},
        };
        // Grouped by kind, then by sensor: for three sensors come three firmware words, three
        // hardware words and three capability words, nine in all.
        for (const Kind &kind : kinds) {
            // Sensors are numbered from 1. The counter is wider than n, so the loop still ends
            // when n is 255.
            for (u32 sensor = 1; sensor <= n; ++sensor) {
                u32 value = 0;
                if (!getFwHwRevSensor(static_cast<u8>(sensor), kind.variable, &value, true)) {
                    ZAN_LOG_ERROR(kind.failure);
                    return false;
                }
                putWord(image, length, value);
            }
        }
        return true;
    }
    if (recordType > 4) {
        return true;
    }
    if (values == nullptr) {
        return false;
    }
    image[(*length)++] = tag;
    const u32 words = extFlashRecordWords(recordType, m, n);
    for (u32 i = 0; i < words; ++i) {
        putWord(image, length, values[i]);
    }
    return true;
}

// Walks the layout extFlashEncode writes, moving *length as a read position. It needs room in
// values for every word of the record, type 0 included, and relies on the caller having checked
// that the whole record lies inside the image.
bool ComManager::extFlashDecode(const u8 *image, u32 *length, u8 recordType, u8 m, u8 n, u8, u32 *values)
{
    if (image == nullptr || length == nullptr) {
        return false;
    }
    if (recordType > 4) {
        return true;
    }
    if (values == nullptr) {
        return false;
    }
    if (recordType != 0) {
        ++*length; // the tag byte; the caller's entry keeps its own
    }
    const u32 words = extFlashRecordWords(recordType, m, n);
    for (u32 i = 0; i < words; ++i) {
        values[i] = takeWord(image, length);
    }
    return true;
}

// Builds the whole image in memory before sending, so a failed query or a full image stops it
// before any block goes out.
bool ComManager::extFlashWriteProfiles()
{
    u32 sets = 0;
    // Both counts shape every record: a set laid out for a guessed count would not read back.
    const std::optional<u32> reported = readReportedSensorCount(*this);
    const bool setsRead = getVariable(CORVANE_IDX_PARAM_NUM_FIELD_SET, CORVANE_IDX_PARAM_NUM_FIELD_SET, &sets);
    const u32 sensors = reported.value_or(0);
    if (!reported || !setsRead) {
        ZAN_LOG_ERROR("Cannot get sensor informations");
        return false;
    }
    // Checked before the narrowing to one byte below. The sensor limit also keeps the type 0
    // record within the fixed header array of extFlashReadProfiles.
    if (sensors > ZAN_PAYLOAD_SENSORS || sets > kRawDynamicConfigs) {
        ZAN_LOG_ERROR("Cannot get sensor informations");
        return false;
    }
    // The counts and table sizes are remembered here because the image does not carry them:
    // extFlashReadProfiles decodes with these values and does not ask the controller.
    ExtFlashProfiles &profiles = extFlashProfiles();
    const u8 n = static_cast<u8>(sensors);
    const u8 m = static_cast<u8>(sets);
    profiles.sensors = n;
    profiles.sets = m;
    profiles.counts = {static_cast<u32>(profiles.type1.size()), static_cast<u32>(profiles.type2.size()),
                       static_cast<u32>(profiles.type3.size()), static_cast<u32>(profiles.type4.size())};

    std::vector<u8> image(ExtFlashProfiles::kImageSize, 0);
    // Encoding starts behind the header, which extFlashWrite fills in once the final length is
    // known.
    u32 length = kHeaderSize;
    auto encode = [&](u8 type, u8 tag, const u32 *values) {
        // Tests the room before each record. Because no record passes this test without fitting,
        // length stays within the image size and the subtraction cannot wrap.
        if (extFlashRecordBytes(type, m, n) > ExtFlashProfiles::kImageSize - length) {
            return false;
        }
        return extFlashEncode(image.data(), &length, type, m, n, tag, values);
    };
    // Type 0 first, then tables 1 to 4; extFlashReadProfiles has to decode in the same order. Once
    // a record fails, ok keeps the later loops from starting.
    bool ok = encode(0, 0, nullptr);
    for (std::size_t i = 0; ok && i < profiles.type1.size(); ++i) {
        ok = encode(1, profiles.type1[i].tag, profiles.type1[i].words.data());
    }
    for (std::size_t i = 0; ok && i < profiles.type2.size(); ++i) {
        ok = encode(2, profiles.type2[i].tag, profiles.type2[i].words.data());
    }
    for (std::size_t i = 0; ok && i < profiles.type3.size(); ++i) {
        ok = encode(3, profiles.type3[i].tag, profiles.type3[i].words.data());
    }
    for (std::size_t i = 0; ok && i < profiles.type4.size(); ++i) {
        ok = encode(4, profiles.type4[i].tag, profiles.type4[i].words.data());
    }
    if (!ok) {
        return false;
    }
    if (extFlashWrite(image.data(), length) != 0) {
        ZAN_LOG_WARNING("Profile set NOT ok");
        return false;
    }
    logImage(image.data(), length);
    return true;
}

// Replaces the words in the tables while each entry keeps its own tag. Sensor count, set count and
// table sizes come from the shared object, so they must describe the image being read.
bool ComManager::extFlashReadProfiles()
{
    std::vector<u8> image(ExtFlashProfiles::kImageSize, 0);
    u32 length = 0;
    // A set that did not arrive whole, or whose checksum is wrong, leaves the tables as they were.
    if (extFlashRead(image.data(), &length, ExtFlashProfiles::kImageSize) != 0) {
        ZAN_LOG_WARNING("Profile set NOT ok");
        return false;
    }
    ExtFlashProfiles &profiles = extFlashProfiles();
    const u8 n = profiles.sensors;
    const u8 m = profiles.sets;
    u32 position = kHeaderSize;
    bool ok = true;
    // After the first record that does not fit, ok stays false and later calls do nothing.
    // Position starts at 8 and a successful read has at least 8 bytes, so the subtraction cannot
    // wrap.
    auto decode = [&](u8 type, u32 *values) {
        // Records are read only from the bytes that arrived.
        if (!ok || extFlashRecordBytes(type, m, n) > length - position) {
            ok = false;
            return;
        }
        ok = extFlashDecode(image.data(), &position, type, m, n, 0, values);
    };
    // Decoded only to move the position past the type 0 record; its values are not used.
    u32 header[3 * ZAN_PAYLOAD_SENSORS] = {};
    decode(0, header);
    auto decodeTable = [&](u8 type, auto &table, u32 count) {
        // A remembered count may exceed the table's present size. The entries that exist are
        // decoded, and the excess then marks the set as failed.
        const u32 fitting = std::min<u32>(count, static_cast<u32>(table.size()));
        for (u32 i = 0; i < fitting; ++i) {
            decode(type, table[i].words.data());
        }
        if (count > table.size()) {
            ok = false;
        }
    };
    decodeTable(1, profiles.type1, profiles.counts[0]);
    decodeTable(2, profiles.type2, profiles.counts[1]);
    decodeTable(3, profiles.type3, profiles.counts[2]);
    decodeTable(4, profiles.type4, profiles.counts[3]);
    if (!ok) {
        ZAN_LOG_WARNING("Profile set NOT ok");
        return false;
    }
    ZAN_LOG_INFO("Data length");
    logImage(image.data(), length);
    return true;
}

// Writes a pattern, reads it back in a second open and close, and compares byte by byte. The read
// is attempted even when the write failed, and the log then shows what the flash holds.
bool ComManager::extFlashTest()
{
    std::vector<u8> written(kTestBufferSize, 0);
    // Each byte is its own index modulo 256, so index 300 holds 44. The first eight bytes are left
    // for the header.
    for (u32 i = kHeaderSize; i < kTestImageSize; ++i) {
        written[i] = static_cast<u8>(i % 256);
    }
    ZAN_LOG_INFO(" ");
    ZAN_LOG_INFO("Write");
    int writeResult = -1;
    if (extFlashOpen(kTestSectors[0], kTestSectors[1], kTestSectors[2], true)) {
        writeResult = extFlashWrite(written.data(), kTestImageSize);
        extFlashClose();
    }

    ZAN_LOG_INFO(" ");
    ZAN_LOG_INFO("Read");
    std::vector<u8> read(kTestBufferSize, 0);
    u32 length = 0;
    int readResult = -1;
    if (extFlashOpen(kTestSectors[0], kTestSectors[1], kTestSectors[2], false)) {
        readResult = extFlashRead(read.data(), &length, kTestBufferSize);
        extFlashClose();
    }

    // The length comes from the flash, so it is limited to the buffer size before use. If nothing
    // was read, both checksums are 0 and match, but the length comparison below still fails the
    // test.
    const u32 writtenCrc = imageCrc(written.data(), std::min(length, kTestBufferSize));
    const u32 readCrc = imageCrc(read.data(), std::min(length, kTestBufferSize));
    ZAN_LOG_INFO(" ");
    ZAN_LOG_INFO("Comparing");
    ZAN_LOG_INFO("Crc: 0x%08X,  0x%08X", writtenCrc, readCrc);
    ZAN_LOG_INFO("Lengths: %?i,  %?i", kTestImageSize, length);
    bool same = length == kTestImageSize;
    // Starts at byte 0, so the header that extFlashWrite put into the written buffer is compared
    // too.
    for (u32 i = 0; i < std::min(length, kTestBufferSize); ++i) {
        if (written[i] != read[i]) {
            ZAN_LOG_INFO("Different in %?i: %?i,  %?i", i, static_cast<u32>(written[i]), static_cast<u32>(read[i]));
            same = false;
        }
    }
    // A pattern that was not written, or does not read back the same, fails the test.
    return writeResult == 0 && readResult == 0 && same;
}

} // namespace Corvane
