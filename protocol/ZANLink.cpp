/*
 * Builds and parses CRC-checked link frames and runs notifications, requests and polls over a
 * session's callbacks. A request encodes a frame under a fresh sequence number, sends it and keeps
 * receiving until a response with that number arrives; other frames that decode go to the caller's
 * handler through deliverFrame. A poll runs a single receive and takes the same handler path. Both
 * ways of receiving hold the session's busy flag, so one receive at a time runs per session, while
 * sends do not look at it. The callbacks have to be set before a session can carry anything.
 */
#include "ZANLink.h"

#include "ZANUtils.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Shared by all sessions and atomic, so calls on different threads draw different numbers until
// the 16 bits wrap.
std::atomic<u16> g_linkSequence{0};

// Either flag puts the two sequence bytes into a frame. Encoder and decoder test this same mask;
// if they differed, the fields behind the flags would be read at shifted positions.
constexpr u8 kSequenceFlags = ZAN_LINK_FLAG_RESPONSE | ZAN_LINK_FLAG_WANTS_RESPONSE;

// How often a request looks again whether another receive on its session has ended.
constexpr std::chrono::milliseconds kBusyPollInterval{1};

bool tryTakeBusy(ZANLinkSession *session)
{
    // The strong exchange fails only when the flag is really taken, which matters to
    // ZANLink_receiveOnce: it tries once and gives up.
    u8 expected = 0;
    return session->busy.compare_exchange_strong(expected, 1);
}

// Nothing checks who holds the flag, so only the call that took it may clear it. Each return after
// a successful take has to pass through here first; otherwise later polls return false and later
// requests that want a response time out.
void releaseBusy(ZANLinkSession *session)
{
    session->busy.store(0);
}

// Hands a frame from another node to the handler and answers it when it asks for an answer. The answer goes back
// with the two address bytes exchanged, so that its first byte is the receiver's own (as ZANLink_initHeader does).
void deliverFrame(ZANLinkSession *session, const ZANLinkHeader &frameHeader, u16 frameSeq, u8 linkAddr0, u8 linkAddr1,
                  const u8 *payload, u32 length, ZANLinkHandler handler, ZANLinkHandlerEx handlerEx, void *context)
{
    // In an unaddressed frame the header still holds what ZANLink_initHeader put there, this
    // node's own address, so the peer has to come from the link below.
    const bool addressed = (frameHeader.flags & ZAN_LINK_FLAG_ADDRESSED) != 0;
    const u8 peer0 = addressed ? frameHeader.addr0 : linkAddr0;
    const u8 peer1 = addressed ? frameHeader.addr1 : linkAddr1;
    const bool wantsResponse = (frameHeader.flags & ZAN_LINK_FLAG_WANTS_RESPONSE) != 0;

    u8 answer[ZAN_LINK_MAX_PAYLOAD] = {};
    int answerLength = 0;
    // handlerEx wins when both are given, and it alone can fill the answer. With a plain handler,
    // or none, a frame that wants a response still gets an empty one.
    if (handlerEx != nullptr) {
        handlerEx(peer0, peer1, payload, length, context, wantsResponse, answer, &answerLength);
    } else if (handler != nullptr) {
        handler(peer0, peer1, payload, length, context);
    }
    if (!wantsResponse) {
        return;
    }
    // A negative length counts as empty, and 2000 is cut to 1489, the most that
    // ZANLink_encodeFrame accepts.
    const u32 answerSize =
        answerLength <= 0 ? 0u : std::min(static_cast<u32>(answerLength), static_cast<u32>(ZAN_LINK_MAX_PAYLOAD));
    // A frame addressed 5, 9 is answered with 9, 5. Of the flags only ADDRESSED is carried over;
    // keeping WANTS_RESPONSE would make the answer ask for an answer itself.
    const ZANLinkHeader answerHeader{peer1, peer0, static_cast<u8>(frameHeader.flags & ZAN_LINK_FLAG_ADDRESSED)};
    ZANLink_sendResponse(session, &answerHeader, frameSeq, answer, answerSize);
}

} // namespace

// Writes the fields front to back and checks the room before each, so pos never passes capacity
// and the unsigned capacity - pos cannot wrap. A failure part-way leaves the fields written so far
// in out. Three payload bytes with sequence number and addresses take 1 + 2 + 2 + 2 + 3 + 4 = 14
// bytes; the largest payload gives 1489 + 11 = 1500, the largest frame.
int ZANLink_encodeFrame(const ZANLinkHeader *header, const u8 *payload, u32 length, u32 capacity, u8 *out, u16 seq)
{
    if (length > ZAN_LINK_MAX_PAYLOAD) {
        return -1;
    }
    // A null payload is refused even when length is 0, so an empty frame still needs a valid
    // pointer.
    if (payload == nullptr || header == nullptr || out == nullptr) {
        return -2;
    }
    if (capacity == 0) {
        return -3;
    }
    u32 pos = 0;
    out[pos++] = header->flags;
    if ((header->flags & kSequenceFlags) != 0) {
        if (capacity - pos < 2) {
            return -3;
        }
        ZANUtils_writeU16BE(seq, out + pos);
        pos += 2;
    }
    if ((header->flags & ZAN_LINK_FLAG_ADDRESSED) != 0) {
        if (capacity - pos < 2) {
            return -3;
        }
        out[pos++] = header->addr0;
        out[pos++] = header->addr1;
    }
    if (capacity - pos < 2) {
        return -4;
    }
    ZANUtils_writeU16BE(static_cast<u16>(length), out + pos);
    pos += 2;
    if (capacity - pos < length) {
        return -5;
    }
    if (length > 0) {
        std::memcpy(out + pos, payload, length);
    }
    pos += length;
    if (capacity - pos < 4) {
        return -6;
    }
    // The CRC covers all bytes before it, so damage to flags, addresses or length is caught as
    // well as damage to the payload.
    ZANUtils_writeU32BE(ZANUtils_crc32(0, out, pos), out + pos);
    pos += 4;
    return static_cast<int>(pos);
}

// Reads the fields in the order the encoder writes them. Flags, sequence number and addresses are
// stored before the CRC is checked, so after a negative result they may hold unverified values.
// Fields that the flags leave out keep what the caller put there.
int ZANLink_decodeFrame(const u8 *data, u32 dataLength, u32 maxPayload, u8 *payloadOut, ZANLinkHeader *header,
                        u16 *seqOut)
{
    if (data == nullptr || payloadOut == nullptr || header == nullptr) {
        return -1;
    }
    if (dataLength == 0) {
        return -5;
    }
    header->flags = data[0];
    u32 pos = 1;
    if ((header->flags & kSequenceFlags) != 0) {
        if (seqOut == nullptr) {
            return -2;
        }
        if (dataLength < 3) {
            return -6;
        }
        *seqOut = ZANUtils_readU16BE(data + 1);
        pos = 3;
    }
    if ((header->flags & ZAN_LINK_FLAG_ADDRESSED) != 0) {
        // Four bytes rather than two: the addresses and the length field that has to follow them
        // are checked together.
        if (dataLength - pos < 4) {
            return -7;
        }
        header->addr0 = data[pos];
        header->addr1 = data[pos + 1];
        pos += 2;
    }
    if (dataLength - pos < 2) {
        return -7;
    }
    const u32 length = ZANUtils_readU16BE(data + pos);
    pos += 2;
    if (length > maxPayload) {
        return -3;
    }
    if (dataLength - pos < length) {
        return -8;
    }
    // The check before this one proved that length fits, so the subtraction cannot wrap. Bytes
    // behind the CRC are ignored.
    if (dataLength - pos - length < 4) {
        return -9;
    }
    if (ZANUtils_readU32BE(data + pos + length) != ZANUtils_crc32(0, data, pos + length)) {
        return -4;
    }
    // memmove: a caller may decode a frame into the buffer that holds it.
    if (length > 0) {
        std::memmove(payloadOut, data + pos, length);
    }
    return static_cast<int>(length);
}

u16 ZANLink_nextSequence()
{
    // fetch_add returns the value before the addition, hence the + 1; a former value of 65535
    // gives 65536, which the cast turns into 0.
    return static_cast<u16>(g_linkSequence.fetch_add(1) + 1);
}

bool ZANLink_initSession(ZANLinkSession *session)
{
    if (session == nullptr) {
        return false;
    }
    session->ownAddress = 0;
    session->send = nullptr;
    session->receive = nullptr;
    session->busy.store(0);
    return true;
}

bool ZANLink_setOwnAddress(ZANLinkSession *session, u8 address)
{
    if (session == nullptr) {
        return false;
    }
    session->ownAddress = address;
    return true;
}

// Null pointers are accepted and disable that direction: calls that need the callback then fail
// before using it. The fields are written without locking, so set them before another thread uses
// the session.
bool ZANLink_setIoCallbacks(ZANLinkSession *session, ZANLinkSendFn send, ZANLinkReceiveFn receive)
{
    if (session == nullptr) {
        return false;
    }
    session->send = send;
    session->receive = receive;
    return true;
}

bool ZANLink_setClockCallback(ZANLinkSession *session, ZANLinkClockFn clock)
{
    if (session == nullptr) {
        return false;
    }
    session->clock = clock;
    return true;
}

bool ZANLink_initHeader(const ZANLinkSession *session, ZANLinkHeader *header)
{
    if (session == nullptr || header == nullptr) {
        return false;
    }
    *header = ZANLinkHeader{session->ownAddress, 0, 0};
    return true;
}

// A sequence number is used up even when the call fails. It travels in the frame only if the
// header carries the RESPONSE flag, but seqOut receives it after every successful send.
int ZANLink_sendNotification(ZANLinkSession *session, const ZANLinkHeader *header, const u8 *payload, u32 length,
                             u32 *seqOut)
{
    if (session == nullptr || header == nullptr) {
        return ZAN_LINK_STATUS_BAD_ARGS;
    }
    const u16 seq = ZANLink_nextSequence();
    u8 frame[ZAN_LINK_MAX_FRAME];
    const int size = ZANLink_encodeFrame(header, payload, length, sizeof(frame), frame, seq);
    if (size < 0 || session->send == nullptr) {
        return ZAN_LINK_STATUS_BAD_ARGS;
    }
    // Tested after encoding, so a frame that cannot be encoded is reported as bad arguments even
    // if it also asks for a response.
    if ((header->flags & ZAN_LINK_FLAG_WANTS_RESPONSE) != 0) {
        return ZAN_LINK_STATUS_NOT_SENT;
    }
    // Both sides are signed, so a negative result from the callback also counts as a short send.
    if (session->send(header->addr0, header->addr1, frame, static_cast<u32>(size)) < size) {
        return ZAN_LINK_STATUS_SHORT;
    }
    if (seqOut != nullptr) {
        *seqOut = seq;
    }
    return ZAN_LINK_STATUS_OK;
}

// seq is the number of the frame being answered, not a new one; ZANLink_transact on the other side
// finds its response by it.
int ZANLink_sendResponse(ZANLinkSession *session, const ZANLinkHeader *header, u16 seq, const u8 *payload, u32 length)
{
    if (session == nullptr || header == nullptr) {
        return ZAN_LINK_STATUS_BAD_ARGS;
    }
    ZANLinkHeader responseHeader = *header;
    responseHeader.flags |= ZAN_LINK_FLAG_RESPONSE;
    static const u8 kEmpty = 0;
    // ZANLink_encodeFrame refuses a null payload, so an empty response points at a dummy byte that
    // is never copied.
    if (payload == nullptr && length == 0) {
        payload = &kEmpty;
    }
    u8 frame[ZAN_LINK_MAX_FRAME];
    const int size = ZANLink_encodeFrame(&responseHeader, payload, length, sizeof(frame), frame, seq);
    if (size < 0 || session->send == nullptr) {
        return ZAN_LINK_STATUS_BAD_ARGS;
    }
    if (session->send(responseHeader.addr0, responseHeader.addr1, frame, static_cast<u32>(size)) < size) {
        return ZAN_LINK_STATUS_SHORT;
    }
    return ZAN_LINK_STATUS_OK;
}

// Common body of the request functions. All three callbacks are required even when the header does
// not ask for a response, although such a call ends right after the send.
int ZANLink_transact(ZANLinkSession *session, const ZANLinkHeader *header, const u8 *payload, u32 length, u32 timeout,
                     u32 responseCapacity, u8 *responseBuffer, int *responseLength, ZANLinkHandler handler,
                     ZANLinkHandlerEx handlerEx)
{
    if (session == nullptr || header == nullptr) {
        return ZAN_LINK_STATUS_BAD_ARGS;
    }
    const u16 seq = ZANLink_nextSequence();
    // Used twice: it holds the outgoing frame until the send is done, then each receive overwrites
    // it.
    u8 work[ZAN_LINK_MAX_FRAME];
    const int size = ZANLink_encodeFrame(header, payload, length, sizeof(work), work, seq);
    if (size < 0 || session->send == nullptr || session->receive == nullptr || session->clock == nullptr) {
        return ZAN_LINK_STATUS_BAD_ARGS;
    }
    if (session->send(header->addr0, header->addr1, work, static_cast<u32>(size)) < size) {
        return ZAN_LINK_STATUS_SHORT;
    }
    if ((header->flags & ZAN_LINK_FLAG_WANTS_RESPONSE) == 0) {
        return ZAN_LINK_STATUS_OK;
    }

    // Another receive on this session may hold it; wait for it no longer than for the response itself.
    const u64 waitStart = session->clock();
    // Handlers run while the flag is held, so a request for a response made inside a handler on
    // the same session cannot get it and times out here.
    while (!tryTakeBusy(session)) {
        if (session->clock() - waitStart >= timeout) {
            return ZAN_LINK_STATUS_TIMEOUT;
        }
        std::this_thread::sleep_for(kBusyPollInterval);
    }

    // Without a response buffer the payload lands in a scratch area of the largest payload.
    u8 scratch[ZAN_LINK_MAX_PAYLOAD];
    // Each frame that decodes puts its payload here, not only the awaited response, so the
    // response buffer is meaningful only after ZAN_LINK_STATUS_OK.
    u8 *const destination = responseBuffer != nullptr ? responseBuffer : scratch;
    const u32 maxPayload = responseBuffer != nullptr
                               ? responseCapacity
                               : std::min(responseCapacity, static_cast<u32>(ZAN_LINK_MAX_PAYLOAD));

    // Time counts anew once the session is held. It is checked at the end of each round, so a
    // time-out of 0 still gets one receive.
    const u64 start = session->clock();
    for (;;) {
        u8 linkAddr0 = 0;
        u8 linkAddr1 = 0;
        const int received = session->receive(work, sizeof(work), timeout, &linkAddr0, &linkAddr1);
        if (received > 0) {
            // The whole frame is measured, not just its payload: a 10-byte payload in an
            // unaddressed response arrives as 1 + 2 + 2 + 10 + 4 = 19 bytes and needs a
            // responseCapacity of at least 19.
            if (static_cast<u32>(received) > responseCapacity) {
                releaseBusy(session);
                return ZAN_LINK_STATUS_SHORT;
            }
            // A size beyond the work buffer cannot be a frame that arrived in it.
            if (static_cast<u32>(received) <= sizeof(work)) {
                // Reset per frame, so a time-out after frames that were not the response leaves 0
                // here.
                if (responseLength != nullptr) {
                    *responseLength = 0;
                }
                ZANLinkHeader frameHeader{};
                ZANLink_initHeader(session, &frameHeader);
                u16 frameSeq = 0;
                const int decoded = ZANLink_decodeFrame(work, static_cast<u32>(received), maxPayload, destination,
                                                        &frameHeader, &frameSeq);
                if (decoded >= 0) {
                    // A late response to an earlier request carries another number and goes to the
                    // handler like any other frame. Handlers called from a request get a null
                    // context.
                    if ((frameHeader.flags & ZAN_LINK_FLAG_RESPONSE) != 0 && frameSeq == seq) {
                        if (responseLength != nullptr) {
                            *responseLength = decoded;
                        }
                        releaseBusy(session);
                        return ZAN_LINK_STATUS_OK;
                    }
                    deliverFrame(session, frameHeader, frameSeq, linkAddr0, linkAddr1, destination,
                                 static_cast<u32>(decoded), handler, handlerEx, nullptr);
                }
            }
        }
        if (session->clock() - start >= timeout) {
            releaseBusy(session);
            return ZAN_LINK_STATUS_TIMEOUT;
        }
    }
}

int ZANLink_request(ZANLinkSession *session, const ZANLinkHeader *header, const u8 *payload, u32 length, u32 timeout,
                    u32 responseCapacity, u8 *responseBuffer, int *responseLength, ZANLinkHandler handler)
{
    return ZANLink_transact(session, header, payload, length, timeout, responseCapacity, responseBuffer, responseLength,
                            handler, nullptr);
}

int ZANLink_requestEx(ZANLinkSession *session, const ZANLinkHeader *header, const u8 *payload, u32 length, u32 timeout,
                      u32 responseCapacity, u8 *responseBuffer, int *responseLength, ZANLinkHandlerEx handlerEx)
{
    return ZANLink_transact(session, header, payload, length, timeout, responseCapacity, responseBuffer, responseLength,
                            nullptr, handlerEx);
}

// responseCapacity stands before timeout here, the reverse of the other request functions; both
// are u32, so the compiler does not notice a swap. The capacity still limits the size of incoming
// frames.
int ZANLink_requestDiscard(ZANLinkSession *session, const ZANLinkHeader *header, const u8 *payload, u32 length,
                           u32 responseCapacity, u32 timeout, int *responseLength, ZANLinkHandlerEx handlerEx)
{
    return ZANLink_transact(session, header, payload, length, timeout, responseCapacity, nullptr, responseLength,
                            nullptr, handlerEx);
}

// Returns true even if nothing arrived or the frame failed to decode; false means bad arguments or
// a session already held by another receive.
bool ZANLink_receiveOnce(ZANLinkSession *session, u8 *buffer, u32 capacity, ZANLinkHandler handler,
                         ZANLinkHandlerEx handlerEx, void *context)
{
    if (session == nullptr || session->receive == nullptr || session->clock == nullptr || buffer == nullptr ||
        capacity == 0) {
        return false;
    }
    if (!tryTakeBusy(session)) {
        return false;
    }
    u8 linkAddr0 = 0;
    u8 linkAddr1 = 0;
    const int received = session->receive(buffer, capacity, ZAN_LINK_NO_TIMEOUT, &linkAddr0, &linkAddr1);
    if (received > 0 && static_cast<u32>(received) <= capacity) {
        // Kept apart from buffer, so the raw frame is still in buffer while the handler runs and
        // after the return.
        u8 payload[ZAN_LINK_MAX_PAYLOAD];
        ZANLinkHeader frameHeader{};
        ZANLink_initHeader(session, &frameHeader);
        u16 frameSeq = 0;
        const int decoded = ZANLink_decodeFrame(buffer, static_cast<u32>(received), ZAN_LINK_MAX_PAYLOAD, payload,
                                                &frameHeader, &frameSeq);
        if (decoded >= 0) {
            deliverFrame(session, frameHeader, frameSeq, linkAddr0, linkAddr1, payload, static_cast<u32>(decoded),
                         handler, handlerEx, context);
        }
    }
    releaseBusy(session);
    return true;
}

bool ZANLink_poll(ZANLinkSession *session, ZANLinkHandler handler, void *context)
{
    // Large enough for any frame that ZANLink_encodeFrame can build.
    u8 buffer[ZAN_LINK_MAX_FRAME];
    return ZANLink_receiveOnce(session, buffer, sizeof(buffer), handler, nullptr, context);
}

bool ZANLink_pollEx(ZANLinkSession *session, ZANLinkHandlerEx handler, void *context)
{
    u8 buffer[ZAN_LINK_MAX_FRAME];
    return ZANLink_receiveOnce(session, buffer, sizeof(buffer), nullptr, handler, context);
}

// capacity limits the frame size: a receive that reports more bytes than this is dropped without
// reaching the handler.
bool ZANLink_pollBuffer(ZANLinkSession *session, u8 *buffer, u32 capacity, ZANLinkHandler handler, void *context)
{
    return ZANLink_receiveOnce(session, buffer, capacity, handler, nullptr, context);
}

bool ZANLink_pollBufferEx(ZANLinkSession *session, u8 *buffer, u32 capacity, ZANLinkHandlerEx handler, void *context)
{
    return ZANLink_receiveOnce(session, buffer, capacity, nullptr, handler, context);
}
