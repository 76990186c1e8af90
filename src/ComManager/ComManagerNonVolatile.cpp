// Non-volatile items: FEE pages, the CIP fieldbus page, non-safe strings and CIP Safety actions.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "ConfigStreamDecoder.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// Moves stored settings between the caller and the controller as request and reply exchanges. Page
// data goes through feeCommand: readFeePage and writeFeePage open a page, transfer it chunk by
// chunk and close it, and the fieldbus getter and setter add the translation between a record and
// its 181-byte big-endian image. Chunk requests do not name their page, so they depend on the open
// that came before them. The string and safety action methods need no page and do a single
// exchange each.
constexpr u8 kCipPage = 9;
// Bytes 0 to 138, which end with the host name field (75 + 64 = 139).
constexpr u32 kCipFirstPartSize = 139;
// Start of the last ten bytes of the image: a 4-byte node id at 171 and a 6-byte SNN at 175,
// ending at 181.
constexpr u32 kTunidAddress = 171;
constexpr u32 kTunidSize = 10;
constexpr u32 kFeePageLimit = 0x10000; // addresses are 16 bits wide

// The whole 181-byte page-9 image of a record.
void encodeCipFieldbusImage(const CipFieldbusRecord &in, u8 *image)
{
    // The zero fill matters because the texts are copied without a terminator, so the unused rest
    // of each field must already be clear.
    std::memset(image, 0, kCipFieldbusPageSize);
    image[0] = in.valid;
    image[1] = in.configurationControl;
    image[2] = in.endianness;
    ZANUtils_writeU32BE(in.ipAddress, image + 3);
    ZANUtils_writeU32BE(in.networkMask, image + 7);
    ZANUtils_writeU32BE(in.gateway, image + 11);
    ZANUtils_writeU32BE(in.nameServer1, image + 15);
    ZANUtils_writeU32BE(in.nameServer2, image + 19);
    // The length goes in front of the text as a 16-bit value. A domain name "abc" gives 00 03 at
    // 23 and 24, the letters at 25 to 27 and zeros up to 72. The maximum must stay within 48
    // bytes, or the text would run into the host name length at 73.
    const std::size_t domainLength = strnlen(in.domainName, CipFieldbusRecord::kMaxDomainNameLength);
    ZANUtils_writeU16BE(static_cast<u16>(domainLength), image + 23);
    std::memcpy(image + 25, in.domainName, domainLength);
    const std::size_t hostLength = strnlen(in.hostName, CipFieldbusRecord::kMaxHostNameLength);
    ZANUtils_writeU16BE(static_cast<u16>(hostLength), image + 73);
    std::memcpy(image + 75, in.hostName, hostLength);
    image[139] = in.alarmEnable;
    image[140] = in.warningEnable;
    ZANUtils_writeU32BE(in.cfunidNodeId, image + 141);
    std::memcpy(image + 145, in.cfunidSnn, CipFieldbusRecord::kSnnSize);
    ZANUtils_writeU32BE(in.ocpunidNodeId, image + 151);
    std::memcpy(image + 155, in.ocpunidSnn, CipFieldbusRecord::kSnnSize);
    ZANUtils_writeU32BE(in.scidId, image + 161);
    ZANUtils_writeU32BE(in.scidTime, image + 165);
    ZANUtils_writeU16BE(in.scidDate, image + 169);
    ZANUtils_writeU32BE(in.tunidNodeId, image + 171);
    // The record's SNN is as parseSnn made it.
    snnInPageOrder(in.snn, image + 175);
}

} // namespace

// Builds and exchanges one page command. The page and mode are used by the open command alone, and
// chunk by read and write alone, so open and close may pass null for it.
bool ComManager::feeCommand(u8 command, const ZANFeePage *chunk, u8 page, u8 mode, ZANPacket &reply)
{
    ZANPacket request{};
    if (!beginRequest(request, command, HeaderClass::Full)) {
        return false;
    }
    if (command == ZAN_CMD_FEE_OPEN) {
        request.payload[0] = page;
        request.payload[1] = mode;
    } else if (command == ZAN_CMD_FEE_CLOSE) {
        request.length = 0;
    } else {
        ZANPayload_packFee(&request, chunk);
        // If the length still holds the unset marker after packing, the call fails before anything
        // is sent.
        if (request.length == ZAN_PACKET_LENGTH_UNSET) {
            return false;
        }
    }
    return exchange(request, reply, acceptResponse, {});
}

bool ComManager::readFeePage(u8 page, u8 *data, u32 address, u32 length)
{
    // The length is compared with the space left instead of adding it to the address, since a sum
    // could wrap in 32 bits. At address 0xFFF0 at most 16 bytes are accepted.
    if (data == nullptr || address >= kFeePageLimit || length > kFeePageLimit - address) {
        return false;
    }
    ZANPacket reply{};
    if (!feeCommand(ZAN_CMD_FEE_OPEN, nullptr, page, 0, reply)) {
        ZAN_LOG_WARNING("Read FEE page - Open error");
        return false;
    }
    // Four payload bytes are kept back from the data, as many as the chunk's 16-bit address and
    // length take. If the step were 100, a 181-byte read would use chunks of 100 and 81.
    const u32 step = payloadCapacity(HeaderClass::Full) - 4u;
    ZAN_LOG_DEBUG("Read FEE page - stepSize %?i", step);
    bool ok = true;
    for (u32 offset = 0; offset < length; offset += step) {
        const u32 chunkLength = std::min(step, length - offset);
        ZANFeePage chunk{static_cast<u16>(address + offset), static_cast<u16>(chunkLength), nullptr};
        // The controller may answer fewer bytes than asked (a page shorter than the range); what it says it sends
        // must be there, or bytes that never came would be taken as the page's.
        ZANFeePage answer{0, 0, nullptr};
        bool read = feeCommand(ZAN_CMD_FEE_READ, &chunk, page, 0, reply) && carries(reply, ZAN_PAYLOAD_FEE_HEADER_SIZE);
        if (read) {
            // The first unpack has no data pointer and a limit of 0, so it serves to learn the
            // announced length. The bytes are taken by the second unpack, after the reply is known
            // to hold them.
            ZANPayload_unpackFee(&reply, &answer, 0);
            read = carries(reply, ZAN_PAYLOAD_FEE_HEADER_SIZE + u32{answer.length});
        }
        if (!read) {
            ZAN_LOG_WARNING("Read FEE page - Read error");
            ok = false;
            break;
        }
        answer.data = data + address + offset;
        ZANPayload_unpackFee(&reply, &answer, chunkLength);
    }
    // The loop breaks instead of returning, so the page is closed after a failed read too. A
    // failed close fails the call even if the data arrived.
    if (!feeCommand(ZAN_CMD_FEE_CLOSE, nullptr, page, 0, reply)) {
        ZAN_LOG_WARNING("Read FEE page - Close error");
        return false;
    }
    return ok;
}

// Sends the range in chunks under one open page. A failure partway does not undo chunks already
// written. With a length of 0 the page is just opened and closed, and data may be null.
bool ComManager::writeFeePage(u8 page, const u8 *data, u32 address, u32 length)
{
    if ((data == nullptr && length != 0) || address >= kFeePageLimit || length > kFeePageLimit - address) {
        return false;
    }
    ZANPacket reply{};
    if (!feeCommand(ZAN_CMD_FEE_OPEN, nullptr, page, 1, reply)) {
        ZAN_LOG_WARNING("Write FEE page - Open error");
        return false;
    }
    const u32 step = payloadCapacity(HeaderClass::Full) - 4u;
    bool ok = true;
    for (u32 offset = 0; offset < length; offset += step) {
        const u32 chunkLength = std::min(step, length - offset);
        // ZANFeePage holds a plain pointer because reads fill through it, hence the cast; the
        // write path must not modify the caller's data.
        ZANFeePage chunk{static_cast<u16>(address + offset), static_cast<u16>(chunkLength),
                         const_cast<u8 *>(data + offset)};
        if (!feeCommand(ZAN_CMD_FEE_WRITE, &chunk, page, 1, reply)) {
            ZAN_LOG_WARNING("Write FEE page - Write error");
            ok = false;
            break;
        }
    }
    // The page is closed after a failed write as well, so the controller is not left with an open page.
    if (!feeCommand(ZAN_CMD_FEE_CLOSE, nullptr, page, 1, reply)) {
        ZAN_LOG_WARNING("Write FEE page - Close error");
        return false;
    }
    return ok;
}

// Bytes 0 to 180 of a page-9 image; texts are bounded by their fields whatever length the image gives.
void ComManager::decodeCipFieldbusPage(CipFieldbusRecord &out, const u8 *image)
{
    // Resetting comes before the null check, so a null image leaves a default record instead of
    // old values.
    out = CipFieldbusRecord{};
    if (image == nullptr) {
        return;
    }
    out.valid = image[0];
    out.configurationControl = image[1];
    out.endianness = image[2];
    out.ipAddress = ZANUtils_readU32BE(image + 3);
    out.networkMask = ZANUtils_readU32BE(image + 7);
    out.gateway = ZANUtils_readU32BE(image + 11);
    out.nameServer1 = ZANUtils_readU32BE(image + 15);
    out.nameServer2 = ZANUtils_readU32BE(image + 19);
    const std::size_t domainLength =
        std::min<std::size_t>(ZANUtils_readU16BE(image + 23), CipFieldbusRecord::kMaxDomainNameLength);
    std::memcpy(out.domainName, image + 25, domainLength);
    const std::size_t hostLength =
        std::min<std::size_t>(ZANUtils_readU16BE(image + 73), CipFieldbusRecord::kMaxHostNameLength);
    std::memcpy(out.hostName, image + 75, hostLength);
    out.alarmEnable = image[139];
    out.warningEnable = image[140];
    out.cfunidNodeId = ZANUtils_readU32BE(image + 141);
    std::memcpy(out.cfunidSnn, image + 145, CipFieldbusRecord::kSnnSize);
    out.ocpunidNodeId = ZANUtils_readU32BE(image + 151);
    std::memcpy(out.ocpunidSnn, image + 155, CipFieldbusRecord::kSnnSize);
    out.scidId = ZANUtils_readU32BE(image + 161);
    out.scidTime = ZANUtils_readU32BE(image + 165);
    out.scidDate = ZANUtils_readU16BE(image + 169);
    out.tunidNodeId = ZANUtils_readU32BE(image + 171);
    std::memcpy(out.snn, image + 175, CipFieldbusRecord::kSnnSize);
}

bool ComManager::getCipFieldbusParams(CipFieldbusRecord &record)
{
    // A failed read leaves the caller with a default record, not the previous contents.
    record = CipFieldbusRecord{};
    // Starts as zeros, so if the controller answers fewer bytes than asked, the missing ones
    // decode as zero.
    u8 image[kCipFieldbusPageSize] = {};
    if (!readFeePage(kCipPage, image, 0, kCipFieldbusPageSize)) {
        return false;
    }
    decodeCipFieldbusPage(record, image);
    return true;
}

// Writes two separate ranges, 0 to 138 and 171 to 180. Bytes 139 to 170 are not sent, so the alarm
// and warning enables and the cfunid, ocpunid and scid values of the record do not reach the
// controller. Each range has its own open and close, and if the second fails the first stays
// written.
bool ComManager::setCipFieldbusParams(const CipFieldbusRecord &record)
{
    u8 image[kCipFieldbusPageSize] = {};
    encodeCipFieldbusImage(record, image);
    if (!writeFeePage(kCipPage, image, 0, kCipFirstPartSize)) {
        return false;
    }
    const u8 *snn = record.snn;
    // The SNN counts as unset when its first four bytes or its last two are all 0xFF. For example,
    // FF FF FF FF 00 01 is unset.
    const bool snnSet =
        !(snn[0] == 0xFF && snn[1] == 0xFF && snn[2] == 0xFF && snn[3] == 0xFF) && !(snn[4] == 0xFF && snn[5] == 0xFF);
    u8 tunid[kTunidSize] = {};
    // The node id sent is the IP address, or all ones for an unset SNN; the record's tunidNodeId
    // is not used here.
    ZANUtils_writeU32BE(snnSet ? record.ipAddress : 0xFFFFFFFFu, tunid);
    snnInPageOrder(snn, tunid + 4);
    return writeFeePage(kCipPage, tunid, kTunidAddress, kTunidSize);
}

// The buffer must hold kNonSafeStringMax bytes. It is left untouched on failure, because it is
// written after the last check.
bool ComManager::getNonSafeString(u8 id, char *text)
{
    if (text == nullptr) {
        return false;
    }
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_GET_NSAFE_STRING, HeaderClass::NoMirroring)) {
        return false;
    }
    const ZANByteU16 query{id, static_cast<u16>(kNonSafeStringMax)};
    ZANPayload_packByteU16(&request, &query);
    // The header must be present before the length in payload[1] can be relied on.
    if (!exchange(request, reply, acceptResponse, {}) || !carries(reply, ZAN_PAYLOAD_NSAFE_HEADER_SIZE)) {
        return false;
    }
    ZANNsafeString answer{};
    ZANPayload_unpackGetNsafeString(&reply, &answer);
    // A text cut by the reply's end is not the text the controller keeps.
    if (!carries(reply, ZAN_PAYLOAD_NSAFE_HEADER_SIZE + std::min<u32>(reply.payload[1], kNonSafeStringMax))) {
        ZAN_LOG_WARNING("Non-safe string reply of %?i bytes", replyLength(reply));
        return false;
    }
    // A full slot gives up its last byte to the terminator, so the text always ends inside the 32 bytes; a
    // byte beyond ASCII cuts it there.
    const std::size_t length = std::min<std::size_t>(answer.length, kNonSafeStringMax);
    // Clearing the whole buffer also terminates shorter texts: with a length of 5, text[5] is
    // already zero.
    std::memset(text, 0, kNonSafeStringMax);
    std::memcpy(text, answer.text, length);
    if (length == kNonSafeStringMax) {
        text[length - 1] = '\0';
    }
    checkAsciiText(text, static_cast<u8>(length));
    return true;
}

bool ComManager::setNonSafeString(u8 id, const char *text)
{
    if (text == nullptr) {
        return false;
    }
    // Looking one byte past the maximum tells a text of exactly 32 characters, which is accepted,
    // from a longer one, which is refused instead of cut.
    const std::size_t length = strnlen(text, kNonSafeStringMax + 1);
    if (length > kNonSafeStringMax) {
        return false;
    }
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_SET_NSAFE_STRING, HeaderClass::NoMirroring)) {
        return false;
    }
    ZANNsafeString value{};
    value.id = id;
    value.length = static_cast<u8>(length);
    std::memcpy(value.text, text, length);
    ZANPayload_packSetNsafeString(&request, &value);
    if (!exchange(request, reply, acceptResponse, {})) {
        ZAN_LOG_INFO("Set error");
        return false;
    }
    ZANByteU16 echo{};
    ZANPayload_unpackByteU16(&reply, &echo);
    if (echo.id == id && echo.value == length) {
        ZAN_LOG_INFO("Result %d", static_cast<int>(echo.id));
    }
    return true;
}

bool ComManager::doCipSafetyAction(u8 action)
{
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_DO_CIP_SAFETY_ACTION, HeaderClass::Full);
    if (ok) {
        request.payload[0] = action;
        request.length = 1;
        ExchangeArgs args;
        // A single attempt keeps one call from requesting the action twice, as a resend after a
        // lost reply could.
        args.attempts = 1;
        ok = exchange(request, reply, acceptResponse, args);
    }
    if (!ok) {
        ZAN_LOG_WARNING("Cip safety NOT ok");
        return false;
    }
    ZAN_LOG_INFO("Cip safety ok");
    return true;
}

} // namespace Corvane
