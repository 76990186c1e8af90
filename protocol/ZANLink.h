// Link frame of the USB bulk link (flags, optional sequence number and addresses, length, payload, CRC-32)
// and a small request/response session over send, receive and clock callbacks.
#pragma once

#include "ZANTypes.h"

#include <atomic>

enum : u8 {
    ZAN_LINK_FLAG_RESPONSE = 0x01,
    ZAN_LINK_FLAG_WANTS_RESPONSE = 0x02,
    ZAN_LINK_FLAG_ADDRESSED = 0x04,
};

enum : u32 {
    ZAN_LINK_MAX_PAYLOAD = 1489,
    ZAN_LINK_MAX_FRAME = 1500,
    ZAN_LINK_NO_TIMEOUT = 0xFFFFFFFFu,
};

// Session results.
enum : int {
    ZAN_LINK_STATUS_OK = 0,
    ZAN_LINK_STATUS_SHORT = 2,    // short send, or a response larger than the response buffer
    ZAN_LINK_STATUS_TIMEOUT = 3,  // no response within the time-out
    ZAN_LINK_STATUS_NOT_SENT = 4, // a notification that asks for a response
    ZAN_LINK_STATUS_BAD_ARGS = 5, // null session, a frame that cannot be encoded, or a missing callback
};

struct ZANLinkHeader {
    u8 addr0; // the sender's own address when made by ZANLink_initHeader
    u8 addr1;
    u8 flags;
};

// Writes one frame; returns the number of bytes written.
using ZANLinkSendFn = int (*)(u8 addr0, u8 addr1, const u8 *bytes, u32 count);
// Reads one frame within the time-out; returns its size (0 or less: nothing) and may report the address bytes
// of the link below.
using ZANLinkReceiveFn = int (*)(u8 *buffer, u32 capacity, u32 timeout, u8 *addr0, u8 *addr1);
// Current time in the unit of the time-outs.
using ZANLinkClockFn = u64 (*)();

// A handler's payload pointer is valid only during the call.
using ZANLinkHandler = void (*)(u8 peer0, u8 peer1, const u8 *payload, u32 length, void *context);
// The answer buffer holds ZAN_LINK_MAX_PAYLOAD bytes; answerLength starts at 0.
using ZANLinkHandlerEx = void (*)(u8 peer0, u8 peer1, const u8 *payload, u32 length, void *context, bool wantsResponse,
                                  u8 *answerBuffer, int *answerLength);

struct ZANLinkSession {
    u8 ownAddress;
    ZANLinkSendFn send;
    ZANLinkReceiveFn receive;
    ZANLinkClockFn clock;
    std::atomic<u8> busy; // set while a receive is in progress
};

// Frame codec. encodeFrame: the frame size, or -1 payload too long, -2 null pointer, -3 no room (capacity 0,
// sequence number or addresses), -4 length field, -5 payload, -6 CRC does not fit.
int ZANLink_encodeFrame(const ZANLinkHeader *header, const u8 *payload, u32 length, u32 capacity, u8 *out, u16 seq);
// The payload length, or -1 null pointer, -2 sequence number without seqOut, -3 payload above maxPayload,
// -4 CRC differs, -5 no bytes, -6 sequence number cut short, -7 addresses or length field cut short,
// -8 payload cut short, -9 CRC cut short. Nothing is written to payloadOut unless the frame is sound.
int ZANLink_decodeFrame(const u8 *data, u32 dataLength, u32 maxPayload, u8 *payloadOut, ZANLinkHeader *header,
                        u16 *seqOut);
// Library-wide frame counter: the first value is 1; 65535 is followed by 0.
u16 ZANLink_nextSequence();

// Session set-up; each returns false and changes nothing for a null session.
bool ZANLink_initSession(ZANLinkSession *session);
bool ZANLink_setOwnAddress(ZANLinkSession *session, u8 address);
bool ZANLink_setIoCallbacks(ZANLinkSession *session, ZANLinkSendFn send, ZANLinkReceiveFn receive);
bool ZANLink_setClockCallback(ZANLinkSession *session, ZANLinkClockFn clock);
bool ZANLink_initHeader(const ZANLinkSession *session, ZANLinkHeader *header);

int ZANLink_sendNotification(ZANLinkSession *session, const ZANLinkHeader *header, const u8 *payload, u32 length,
                             u32 *seqOut);
int ZANLink_sendResponse(ZANLinkSession *session, const ZANLinkHeader *header, u16 seq, const u8 *payload, u32 length);
int ZANLink_transact(ZANLinkSession *session, const ZANLinkHeader *header, const u8 *payload, u32 length, u32 timeout,
                     u32 responseCapacity, u8 *responseBuffer, int *responseLength, ZANLinkHandler handler,
                     ZANLinkHandlerEx handlerEx);
int ZANLink_request(ZANLinkSession *session, const ZANLinkHeader *header, const u8 *payload, u32 length, u32 timeout,
                    u32 responseCapacity, u8 *responseBuffer, int *responseLength, ZANLinkHandler handler);
int ZANLink_requestEx(ZANLinkSession *session, const ZANLinkHeader *header, const u8 *payload, u32 length, u32 timeout,
                      u32 responseCapacity, u8 *responseBuffer, int *responseLength, ZANLinkHandlerEx handlerEx);
// Without a response buffer: a response payload is decoded into a scratch area and dropped; responseLength still
// receives its length.
int ZANLink_requestDiscard(ZANLinkSession *session, const ZANLinkHeader *header, const u8 *payload, u32 length,
                           u32 responseCapacity, u32 timeout, int *responseLength, ZANLinkHandlerEx handlerEx);

// One receive round; true when a round ran.
bool ZANLink_receiveOnce(ZANLinkSession *session, u8 *buffer, u32 capacity, ZANLinkHandler handler,
                         ZANLinkHandlerEx handlerEx, void *context);
bool ZANLink_poll(ZANLinkSession *session, ZANLinkHandler handler, void *context);
bool ZANLink_pollEx(ZANLinkSession *session, ZANLinkHandlerEx handler, void *context);
bool ZANLink_pollBuffer(ZANLinkSession *session, u8 *buffer, u32 capacity, ZANLinkHandler handler, void *context);
bool ZANLink_pollBufferEx(ZANLinkSession *session, u8 *buffer, u32 capacity, ZANLinkHandlerEx handler, void *context);
