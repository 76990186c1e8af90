/*
 * Checks the link layer in two stages: the frame codec with its byte layout, limits and error
 * codes, then a session that exchanges frames through scripted callbacks. The fixture points a
 * static FakeLink pointer at its own link; send records frames there, receive hands out queued
 * ones, and the clock moves on with each reading, so waits end without real time passing. Handlers
 * store what they get in g_delivered, which is emptied before each session test. Sequence numbers
 * come from one counter for the whole process, so tests work out the expected number just before a
 * call instead of assuming a start value.
 */
#include "ZANLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

Bytes encode(ZANLinkHeader header, const Bytes &payload, u16 seq, u32 capacity = 1600, int *result = nullptr)
{
    Bytes out(capacity + 1, 0xEE);
    // data() of an empty vector may be null, and the encoder refuses a null payload even with
    // length 0, so an empty payload needs a real address.
    static const u8 kNone = 0;
    const int size = ZANLink_encodeFrame(&header, payload.empty() ? &kNone : payload.data(),
                                         static_cast<u32>(payload.size()), capacity, out.data(), seq);
    if (result != nullptr) {
        *result = size;
    }
    out.resize(size > 0 ? size : 0);
    return out;
}

const Bytes kAbc = {0x61, 0x62, 0x63};
// Flags 06, sequence 00 01, addresses 01 02, length 00 03 with the high byte first, the payload,
// then four CRC bytes. With flags 00 the sequence and the addresses are left out, as in the next
// constant.
const Bytes kAddressedFrame = {0x06, 0x00, 0x01, 0x01, 0x02, 0x00, 0x03, 0x61, 0x62, 0x63, 0x11, 0x51, 0x85, 0x2E};
const Bytes kPlainFrame = {0x00, 0x00, 0x03, 0x61, 0x62, 0x63, 0x69, 0x12, 0x96, 0x9D};

// ---- Frame codec ----

TEST(ZANLinkFrame, ByteExamplesEncodeAndDecode)
{
    struct Case {
        ZANLinkHeader header;
        u16 seq;
        const Bytes *frame;
    };
    for (const Case &c : {Case{{1, 2, 6}, 1, &kAddressedFrame}, Case{{0, 0, 0}, 0, &kPlainFrame}}) {
        SCOPED_TRACE(static_cast<int>(c.header.flags));
        EXPECT_EQ(encode(c.header, kAbc, c.seq), *c.frame);

        // These start values differ from those in the frames, so it shows whether the decoder
        // wrote a field or left it alone.
        ZANLinkHeader decoded{0x77, 0x88, 0};
        u16 seq = 0xBEEF;
        Bytes payload(16, 0);
        ASSERT_EQ(
            ZANLink_decodeFrame(c.frame->data(), static_cast<u32>(c.frame->size()), 16, payload.data(), &decoded, &seq),
            3);
        payload.resize(3);
        EXPECT_EQ(payload, kAbc);
        EXPECT_EQ(decoded.flags, c.header.flags);
        if (c.header.flags & ZAN_LINK_FLAG_ADDRESSED) {
            EXPECT_EQ(decoded.addr0, 1);
            EXPECT_EQ(decoded.addr1, 2);
            EXPECT_EQ(seq, 1);
        } else {
            // No address bytes on the wire: the caller's stay.
            EXPECT_EQ(decoded.addr0, 0x77);
            EXPECT_EQ(decoded.addr1, 0x88);
            EXPECT_EQ(seq, 0xBEEF);
        }
    }
}

TEST(ZANLinkFrame, LargestPayloadFillsFifteenHundredBytes)
{
    int result = 0;
    // The fields around the payload take 1 + 2 + 2 + 2 + 4 = 11 bytes, and 1489 + 11 = 1500.
    EXPECT_EQ(encode({1, 2, 7}, Bytes(1489, 0x5A), 9, 1500, &result).size(), 1500u);
    EXPECT_EQ(result, 1500);
    // A capacity of 1600 would hold the 1501 bytes, so it is the frame limit that refuses this
    // payload, not the buffer.
    encode({1, 2, 7}, Bytes(1490, 0x5A), 9, 1600, &result);
    EXPECT_EQ(result, -1);
}

TEST(ZANLinkFrame, EncodeErrorsNeverWritePastCapacity)
{
    struct Case {
        u32 capacity;
        int expected;
    };
    // Header {1, 2, 6} with "abc": 1 flags + 2 seq + 2 addresses + 2 length + 3 payload + 4 CRC = 14.
    for (const Case &c :
         {Case{0, -3}, Case{2, -3}, Case{4, -3}, Case{6, -4}, Case{9, -5}, Case{13, -6}, Case{14, 14}}) {
        SCOPED_TRACE(c.capacity);
        // Four guard bytes behind the stated capacity reveal a write past it.
        Bytes out(c.capacity + 4, 0xEE);
        const ZANLinkHeader header{1, 2, 6};
        EXPECT_EQ(ZANLink_encodeFrame(&header, kAbc.data(), 3, c.capacity, out.data(), 1), c.expected);
        for (size_t i = c.capacity; i < out.size(); ++i) {
            EXPECT_EQ(out[i], 0xEE) << "byte " << i;
        }
    }
    const ZANLinkHeader header{0, 0, 0};
    u8 out[32];
    // A null payload is refused even with length 0; ZANLink_sendResponse, tested further down,
    // accepts that pair.
    EXPECT_EQ(ZANLink_encodeFrame(&header, nullptr, 0, sizeof(out), out, 0), -2);
    EXPECT_EQ(ZANLink_encodeFrame(nullptr, kAbc.data(), 3, sizeof(out), out, 0), -2);
}

TEST(ZANLinkFrame, DecodeErrorsHaveTheirCodes)
{
    Bytes payload(64, 0);
    ZANLinkHeader header{};
    u16 seq = 0;
    // Passing null as seqOut selects the local seq, so the test of a null sequence pointer below
    // has to call the decoder directly.
    auto decode = [&](const Bytes &frame, u32 maxPayload = 64, u16 *seqOut = nullptr) {
        static const u8 kNone = 0;
        return ZANLink_decodeFrame(frame.empty() ? &kNone : frame.data(), static_cast<u32>(frame.size()), maxPayload,
                                   payload.data(), &header, seqOut != nullptr ? seqOut : &seq);
    };
    Bytes corrupted = kAddressedFrame;
    // Offset 8 is the second payload byte, after 1 flags, 2 sequence, 2 address and 2 length
    // bytes. The lengths still fit, so just the CRC can notice the change.
    corrupted[8] ^= 0x01;
    struct Case {
        const char *name;
        Bytes frame;
        u32 maxPayload;
        int expected;
    };
    const Case cases[] = {
        {"payload above the limit", kAddressedFrame, 2, -3},
        {"CRC cut short", Bytes(kAddressedFrame.begin(), kAddressedFrame.end() - 1), 64, -9},
        {"payload byte changed", corrupted, 64, -4},
        {"no bytes", {}, 64, -5},
        {"sequence cut short", {0x02, 0x00}, 64, -6},
        {"addresses cut short", {0x04, 0x01, 0x02, 0x00}, 64, -7},
        {"length cut short", {0x00, 0x00}, 64, -7},
        {"payload cut short", {0x00, 0x00, 0x05, 0x61}, 64, -8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy from before the call shows that the payload is written out after the checks have
        // passed, not while the frame is being read.
        const Bytes before = payload;
        EXPECT_EQ(decode(c.frame, c.maxPayload), c.expected);
        EXPECT_EQ(payload, before); // nothing is delivered from a frame that failed
    }
    EXPECT_EQ(ZANLink_decodeFrame(kAddressedFrame.data(), 14, 64, payload.data(), &header, nullptr), -2);
    EXPECT_EQ(ZANLink_decodeFrame(nullptr, 14, 64, payload.data(), &header, &seq), -1);

    // Bytes after the CRC are ignored.
    Bytes trailing = kPlainFrame;
    trailing.push_back(0xFF);
    EXPECT_EQ(decode(trailing), 3);
}

TEST(ZANLinkFrame, RandomFramesRoundTrip)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        // Values 0 to 7 cover each combination of the three flag bits.
        const ZANLinkHeader header{static_cast<u8>(rng()), static_cast<u8>(rng()), static_cast<u8>(rng() % 8)};
        const u16 seq = static_cast<u16>(rng());
        // 0 to 1489 bytes, so the longest payload still fits in a frame of 1500.
        Bytes payload(rng() % 1490);
        for (u8 &b : payload) {
            b = static_cast<u8>(rng());
        }
        const Bytes frame = encode(header, payload, seq, 1500);
        ASSERT_FALSE(frame.empty());
        Bytes out(1489, 0);
        ZANLinkHeader decoded{};
        u16 decodedSeq = 0;
        ASSERT_EQ(
            ZANLink_decodeFrame(frame.data(), static_cast<u32>(frame.size()), 1489, out.data(), &decoded, &decodedSeq),
            static_cast<int>(payload.size()));
        out.resize(payload.size());
        EXPECT_EQ(out, payload);
        EXPECT_EQ(decoded.flags, header.flags);
        // Addresses and sequence travel just when their flags are set; otherwise the decoded
        // fields keep the zeros they started with and cannot be compared.
        if (header.flags & ZAN_LINK_FLAG_ADDRESSED) {
            EXPECT_EQ(decoded.addr0, header.addr0);
            EXPECT_EQ(decoded.addr1, header.addr1);
        }
        if (header.flags & (ZAN_LINK_FLAG_RESPONSE | ZAN_LINK_FLAG_WANTS_RESPONSE)) {
            EXPECT_EQ(decodedSeq, seq);
        }
    }
}

TEST(ZANLinkFrame, SequenceCounterWrapsToZero)
{
    // Other tests draw from the same counter, so the first number is unknown and just the steps
    // from it can be checked.
    const u16 first = ZANLink_nextSequence();
    EXPECT_EQ(ZANLink_nextSequence(), static_cast<u16>(first + 1));
    u16 value = first;
    // A 16-bit counter passes 0xFFFF within 65536 steps; the bound of 70000 stops the loop if it
    // never gets there.
    for (int i = 0; i < 70000 && value != 0xFFFF; ++i) {
        value = ZANLink_nextSequence();
    }
    ASSERT_EQ(value, 0xFFFF);
    EXPECT_EQ(ZANLink_nextSequence(), 0);
}

// ---- Session over scripted callbacks ----

struct Sent {
    u8 addr0;
    u8 addr1;
    Bytes bytes;
};

// One scripted reception: the raw frame and the addresses that the lower link reports beside it,
// which matter when the frame carries none.
struct Incoming {
    Bytes frame;
    u8 addr0;
    u8 addr1;
};

// The callbacks carry no context, so the fake link lives here; each test starts it afresh.
struct FakeLink {
    std::vector<Sent> sent;
    std::deque<Incoming> incoming;
    // Number of bytes by which send under-reports, to act out a short write; the whole frame is
    // still recorded.
    int shortBy = 0;
    int receiveCalls = 0;
    u64 now = 0;
    // How far each clock reading moves the time. It must not be 0, or a wait measured with this
    // clock would not end.
    u64 tick = 10;

    static FakeLink *current;

    static int send(u8 addr0, u8 addr1, const u8 *bytes, u32 count)
    {
        current->sent.push_back({addr0, addr1, Bytes(bytes, bytes + count)});
        return static_cast<int>(count) - current->shortBy;
    }

    static int receive(u8 *buffer, u32 capacity, u32 /*timeout*/, u8 *addr0, u8 *addr1)
    {
        ++current->receiveCalls;
        // An empty queue returns 0, meaning that nothing arrived, and leaves both addresses as
        // they were.
        if (current->incoming.empty()) {
            return 0;
        }
        const Incoming next = current->incoming.front();
        current->incoming.pop_front();
        // At most capacity bytes are copied, but the full frame length is returned, so a caller
        // can see that a frame was larger than its buffer.
        const u32 count = std::min(capacity, static_cast<u32>(next.frame.size()));
        std::copy(next.frame.begin(), next.frame.begin() + count, buffer);
        *addr0 = next.addr0;
        *addr1 = next.addr1;
        return static_cast<int>(next.frame.size());
    }

    static u64 clock()
    {
        // Time moves before it is returned, so the first reading is 10 and no two readings are
        // equal.
        current->now += current->tick;
        return current->now;
    }
};

FakeLink *FakeLink::current = nullptr;

struct Delivered {
    u8 peer0;
    u8 peer1;
    Bytes payload;
    void *context;
    bool wantsResponse;
};

std::vector<Delivered> g_delivered;

void plainHandler(u8 peer0, u8 peer1, const u8 *payload, u32 length, void *context)
{
    // This handler type is not told whether the sender wants an answer, so false is stored in any
    // case.
    g_delivered.push_back({peer0, peer1, Bytes(payload, payload + length), context, false});
}

void answeringHandler(u8 peer0, u8 peer1, const u8 *payload, u32 length, void *context, bool wantsResponse, u8 *answer,
                      int *answerLength)
{
    // The payload is copied because the pointer is not known to stay valid after the handler
    // returns.
    g_delivered.push_back({peer0, peer1, Bytes(payload, payload + length), context, wantsResponse});
    // The answer goes into a buffer that the caller provides, and its length is reported through
    // answerLength.
    answer[0] = 'o';
    answer[1] = 'k';
    *answerLength = 2;
}

class ZANLinkSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeLink::current = &link;
        g_delivered.clear();
        // ZANLink_initSession keeps the clock that is already set, so it is cleared first to give
        // each test the same start.
        session.clock = nullptr;
        // This has to come before the setters, because it resets the own address and the send
        // callback.
        ASSERT_TRUE(ZANLink_initSession(&session));
        ASSERT_TRUE(ZANLink_setOwnAddress(&session, 0x21));
        ASSERT_TRUE(ZANLink_setIoCallbacks(&session, &FakeLink::send, &FakeLink::receive));
        ASSERT_TRUE(ZANLink_setClockCallback(&session, &FakeLink::clock));
    }

    // The link is a member of the fixture and goes away with it, so the static pointer must not
    // outlive the test.
    void TearDown() override { FakeLink::current = nullptr; }

    // The number the next frame of the session will carry.
    static u16 upcomingSequence() { return static_cast<u16>(ZANLink_nextSequence() + 1); }

    // Returns the link addresses together with the decoded payload, so bytes holds the payload
    // here and not the whole frame. The header starts with 0xEE addresses, which remain if the
    // frame carries none.
    static Sent decodeSent(const Sent &sent, ZANLinkHeader *header, u16 *seq)
    {
        Bytes payload(ZAN_LINK_MAX_PAYLOAD);
        *header = ZANLinkHeader{0xEE, 0xEE, 0};
        const int length = ZANLink_decodeFrame(sent.bytes.data(), static_cast<u32>(sent.bytes.size()),
                                               ZAN_LINK_MAX_PAYLOAD, payload.data(), header, seq);
        EXPECT_GE(length, 0);
        payload.resize(length > 0 ? length : 0);
        return {sent.addr0, sent.addr1, payload};
    }

    FakeLink link;
    ZANLinkSession session{};
};

TEST_F(ZANLinkSessionTest, SetUpKeepsTheClockAndRefusesNull)
{
    // SetUp has already filled the session, so this second call shows what is reset and what is
    // kept.
    EXPECT_TRUE(ZANLink_initSession(&session));
    EXPECT_EQ(session.clock, &FakeLink::clock);
    EXPECT_EQ(session.send, nullptr);
    EXPECT_EQ(session.ownAddress, 0);
    EXPECT_FALSE(ZANLink_initSession(nullptr));
    EXPECT_FALSE(ZANLink_setOwnAddress(nullptr, 1));
    EXPECT_FALSE(ZANLink_setIoCallbacks(nullptr, &FakeLink::send, &FakeLink::receive));
    EXPECT_FALSE(ZANLink_setClockCallback(nullptr, &FakeLink::clock));
    // The nines show that each of the three fields is overwritten: addr0 with the own address, the
    // others with 0.
    ZANLinkHeader header{9, 9, 9};
    EXPECT_FALSE(ZANLink_initHeader(nullptr, &header));
    ASSERT_TRUE(ZANLink_setOwnAddress(&session, 5));
    ASSERT_TRUE(ZANLink_initHeader(&session, &header));
    EXPECT_EQ(header.addr0, 5);
    EXPECT_EQ(header.addr1, 0);
    EXPECT_EQ(header.flags, 0);
}

TEST_F(ZANLinkSessionTest, NotificationSendsOneFrameWithItsNumber)
{
    const ZANLinkHeader header{0x21, 0x04, ZAN_LINK_FLAG_ADDRESSED | ZAN_LINK_FLAG_RESPONSE};
    // upcomingSequence takes a number itself and returns the one after it. Any other use of the
    // counter before the send would make the expected value wrong.
    const u16 expectedSeq = upcomingSequence();
    u32 seq = 0;
    ASSERT_EQ(ZANLink_sendNotification(&session, &header, kAbc.data(), 3, &seq), ZAN_LINK_STATUS_OK);
    EXPECT_EQ(seq, expectedSeq);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].addr0, 0x21);
    EXPECT_EQ(link.sent[0].addr1, 0x04);
    // Encoding the same input with the expected number and comparing all bytes covers sequence,
    // addresses and CRC at once.
    EXPECT_EQ(link.sent[0].bytes, encode(header, kAbc, expectedSeq));
}

TEST_F(ZANLinkSessionTest, NotificationFailures)
{
    // Asking for a response is not a notification: nothing goes out, but the number is used up.
    const u16 expectedSeq = upcomingSequence();
    const ZANLinkHeader wants{0x21, 0, ZAN_LINK_FLAG_WANTS_RESPONSE};
    u32 seq = 0;
    EXPECT_EQ(ZANLink_sendNotification(&session, &wants, kAbc.data(), 3, &seq), ZAN_LINK_STATUS_NOT_SENT);
    EXPECT_TRUE(link.sent.empty());
    // The refused call used expectedSeq, so the counter gives the number after it; had the call
    // taken none, this would return expectedSeq itself.
    EXPECT_EQ(ZANLink_nextSequence(), static_cast<u16>(expectedSeq + 1));

    const ZANLinkHeader plain{0x21, 0, 0};
    // The link accepts one byte less than the frame has, which is reported as SHORT and not as
    // NOT_SENT.
    link.shortBy = 1;
    EXPECT_EQ(ZANLink_sendNotification(&session, &plain, kAbc.data(), 3, &seq), ZAN_LINK_STATUS_SHORT);
    link.shortBy = 0;
    EXPECT_EQ(ZANLink_sendNotification(&session, &plain, nullptr, 3, &seq), ZAN_LINK_STATUS_BAD_ARGS);
    EXPECT_EQ(ZANLink_sendNotification(nullptr, &plain, kAbc.data(), 3, &seq), ZAN_LINK_STATUS_BAD_ARGS);
    // Without a send callback the arguments count as bad, even though the receive callback is set.
    ZANLink_setIoCallbacks(&session, nullptr, &FakeLink::receive);
    EXPECT_EQ(ZANLink_sendNotification(&session, &plain, kAbc.data(), 3, &seq), ZAN_LINK_STATUS_BAD_ARGS);
}

TEST_F(ZANLinkSessionTest, ResponseSetsTheResponseBitAndAllowsAnEmptyPayload)
{
    const ZANLinkHeader header{0x21, 0x30, ZAN_LINK_FLAG_ADDRESSED};
    // The sequence is given by the caller, since a response repeats the number of its request and
    // takes none from the counter.
    EXPECT_EQ(ZANLink_sendResponse(&session, &header, 0x1234, nullptr, 0), ZAN_LINK_STATUS_OK);
    ASSERT_EQ(link.sent.size(), 1u);
    // The caller passed just ADDRESSED; the RESPONSE bit is added on the way out.
    const ZANLinkHeader expected{0x21, 0x30, ZAN_LINK_FLAG_ADDRESSED | ZAN_LINK_FLAG_RESPONSE};
    EXPECT_EQ(link.sent[0].bytes, encode(expected, {}, 0x1234));
    link.shortBy = 2;
    EXPECT_EQ(ZANLink_sendResponse(&session, &header, 1, kAbc.data(), 3), ZAN_LINK_STATUS_SHORT);
    EXPECT_EQ(ZANLink_sendResponse(nullptr, &header, 1, kAbc.data(), 3), ZAN_LINK_STATUS_BAD_ARGS);
}

TEST_F(ZANLinkSessionTest, RequestWithoutResponseFlagReturnsAfterSending)
{
    const ZANLinkHeader header{0x21, 0x04, 0};
    // -7 is not a possible length, so finding it again shows that the call did not touch it.
    int responseLength = -7;
    u8 response[64];
    EXPECT_EQ(
        ZANLink_request(&session, &header, kAbc.data(), 3, 100, sizeof(response), response, &responseLength, nullptr),
        ZAN_LINK_STATUS_OK);
    EXPECT_EQ(link.sent.size(), 1u);
    // Without the flag that asks for a response there is nothing to wait for, so not even one
    // receive is tried.
    EXPECT_EQ(link.receiveCalls, 0);
    EXPECT_EQ(responseLength, -7);
}

TEST_F(ZANLinkSessionTest, RequestDeliversOtherFramesAndTakesItsResponse)
{
    const u16 seq = upcomingSequence();
    // First a notification from another node (addresses from the link below), then a stale response, then ours.
    link.incoming.push_back({encode({0x40, 0x21, 0}, {0x10, 0x11}, 0), 0x40, 0x21});
    // The previous number marks a response to an older request. It does not end this request and
    // goes to the handler like any other frame.
    link.incoming.push_back(
        {encode({0x04, 0x21, ZAN_LINK_FLAG_ADDRESSED | ZAN_LINK_FLAG_RESPONSE}, {0x99}, static_cast<u16>(seq - 1)), 0,
         0});
    link.incoming.push_back({Bytes{0x01, 0x02, 0x03}, 0, 0}); // does not decode: dropped
    link.incoming.push_back({encode({0x04, 0x21, ZAN_LINK_FLAG_ADDRESSED | ZAN_LINK_FLAG_RESPONSE}, kAbc, seq), 0, 0});

    const ZANLinkHeader header{0x21, 0x04, ZAN_LINK_FLAG_ADDRESSED | ZAN_LINK_FLAG_WANTS_RESPONSE};
    u8 response[64] = {};
    int responseLength = -1;
    const u8 request = 0x55;
    ASSERT_EQ(ZANLink_request(&session, &header, &request, 1, 1000, sizeof(response), response, &responseLength,
                              &plainHandler),
              ZAN_LINK_STATUS_OK);
    // The first three queued frames had to be passed over before the fourth, with the matching
    // number, ended the wait.
    EXPECT_EQ(responseLength, 3);
    EXPECT_EQ(Bytes(response, response + 3), kAbc);
    // The notification and the stale response were delivered; the undecodable frame and the
    // awaited response were not.
    ASSERT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(g_delivered[0].peer0, 0x40);
    EXPECT_EQ(g_delivered[0].peer1, 0x21);
    EXPECT_EQ(g_delivered[0].payload, (Bytes{0x10, 0x11}));
    // A request has no context parameter, so its handler gets null.
    EXPECT_EQ(g_delivered[0].context, nullptr);
    EXPECT_EQ(g_delivered[1].payload, (Bytes{0x99}));
    EXPECT_EQ(link.sent.size(), 1u); // nothing asked for an answer
    // The busy mark has to be released on each way out, or later receives on this session would be
    // locked out.
    EXPECT_EQ(session.busy.load(), 0);
}

TEST_F(ZANLinkSessionTest, RequestAnswersAFrameThatAsksForAnAnswer)
{
    const u16 seq = upcomingSequence();
    link.incoming.push_back(
        {encode({0x40, 0x21, ZAN_LINK_FLAG_ADDRESSED | ZAN_LINK_FLAG_WANTS_RESPONSE}, {0x77}, 0x0BAD), 0, 0});
    // Empty payload and no addresses: the sequence and the response flag are enough to match it,
    // and a length of 0 is a valid response.
    link.incoming.push_back({encode({0x04, 0x21, ZAN_LINK_FLAG_RESPONSE}, {}, seq), 0, 0});

    const ZANLinkHeader header{0x21, 0x04, ZAN_LINK_FLAG_WANTS_RESPONSE};
    u8 response[64];
    int responseLength = -1;
    ASSERT_EQ(ZANLink_requestEx(&session, &header, kAbc.data(), 3, 1000, sizeof(response), response, &responseLength,
                                &answeringHandler),
              ZAN_LINK_STATUS_OK);
    EXPECT_EQ(responseLength, 0);
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_TRUE(g_delivered[0].wantsResponse);
    // The request comes first and the answer second, sent while the request was still waiting for
    // its own response.
    ASSERT_EQ(link.sent.size(), 2u);
    ZANLinkHeader answerHeader{};
    u16 answerSeq = 0;
    const Sent answer = decodeSent(link.sent[1], &answerHeader, &answerSeq);
    EXPECT_EQ(answer.bytes, (Bytes{'o', 'k'}));
    // The answer repeats the number of the frame it belongs to, so the other side can match it.
    EXPECT_EQ(answerSeq, 0x0BAD);
    EXPECT_EQ(answerHeader.flags, ZAN_LINK_FLAG_ADDRESSED | ZAN_LINK_FLAG_RESPONSE);
    // Back to the sender: the two address bytes exchanged.
    EXPECT_EQ(answerHeader.addr0, 0x21);
    EXPECT_EQ(answerHeader.addr1, 0x40);
}

TEST_F(ZANLinkSessionTest, RequestEndsWithTimeoutOrOversizedResponse)
{
    const ZANLinkHeader header{0x21, 0x04, ZAN_LINK_FLAG_WANTS_RESPONSE};
    u8 response[8];
    int responseLength = -1;
    // Nothing is queued, so receive keeps returning 0 until the advancing clock uses up the wait.
    EXPECT_EQ(
        ZANLink_request(&session, &header, kAbc.data(), 3, 100, sizeof(response), response, &responseLength, nullptr),
        ZAN_LINK_STATUS_TIMEOUT);
    EXPECT_GE(link.receiveCalls, 1);
    EXPECT_EQ(session.busy.load(), 0);

    // A frame larger than the response buffer ends the request.
    link.incoming.push_back({encode({0, 0, ZAN_LINK_FLAG_RESPONSE}, Bytes(20, 1), 0), 0, 0});
    EXPECT_EQ(
        ZANLink_request(&session, &header, kAbc.data(), 3, 100, sizeof(response), response, &responseLength, nullptr),
        ZAN_LINK_STATUS_SHORT);
    EXPECT_EQ(session.busy.load(), 0);

    // The wait is measured with the clock callback, so a request that needs a response is refused
    // without one.
    ZANLink_setClockCallback(&session, nullptr);
    EXPECT_EQ(
        ZANLink_request(&session, &header, kAbc.data(), 3, 100, sizeof(response), response, &responseLength, nullptr),
        ZAN_LINK_STATUS_BAD_ARGS);
}

TEST_F(ZANLinkSessionTest, BusySessionSkipsRoundsAndBoundsTheRequestWait)
{
    // Stands for another receive in progress on the same session.
    session.busy.store(1);
    EXPECT_FALSE(ZANLink_poll(&session, &plainHandler, nullptr));
    const ZANLinkHeader header{0x21, 0x04, ZAN_LINK_FLAG_WANTS_RESPONSE};
    u8 response[64];
    int responseLength = -1;
    EXPECT_EQ(
        ZANLink_request(&session, &header, kAbc.data(), 3, 50, sizeof(response), response, &responseLength, nullptr),
        ZAN_LINK_STATUS_TIMEOUT);
    // The request never got hold of the session, so it gave up by the clock alone without touching
    // the receive callback.
    EXPECT_EQ(link.receiveCalls, 0);
    EXPECT_EQ(session.busy.load(), 1); // the other receive still holds it
}

TEST_F(ZANLinkSessionTest, RequestDiscardReportsTheLengthOnly)
{
    const u16 seq = upcomingSequence();
    link.incoming.push_back({encode({0, 0, ZAN_LINK_FLAG_RESPONSE}, Bytes(40, 7), seq), 0, 0});
    const ZANLinkHeader header{0x21, 0x04, ZAN_LINK_FLAG_WANTS_RESPONSE};
    int responseLength = -1;
    // No response buffer is passed; the 40 payload bytes are dropped and just their count comes
    // back.
    EXPECT_EQ(ZANLink_requestDiscard(&session, &header, kAbc.data(), 3, 1500, 100, &responseLength, nullptr),
              ZAN_LINK_STATUS_OK);
    EXPECT_EQ(responseLength, 40);
}

TEST_F(ZANLinkSessionTest, ReceiveRoundDeliversWithContextAndAnswers)
{
    // Its address is what matters: the handler must get this very pointer back.
    int context = 0;
    // Addresses from the link below when the frame carries none.
    link.incoming.push_back({encode({0, 0, 0}, kAbc, 0), 0x61, 0x21});
    ASSERT_TRUE(ZANLink_poll(&session, &plainHandler, &context));
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].peer0, 0x61);
    EXPECT_EQ(g_delivered[0].peer1, 0x21);
    EXPECT_EQ(g_delivered[0].payload, kAbc);
    EXPECT_EQ(g_delivered[0].context, &context);
    EXPECT_TRUE(link.sent.empty());

    link.incoming.push_back(
        {encode({0x62, 0x21, ZAN_LINK_FLAG_ADDRESSED | ZAN_LINK_FLAG_WANTS_RESPONSE}, {1}, 0x4242), 0, 0});
    // Room for a full frame, owned by the caller; the calls without Buffer in their name take no
    // such argument.
    u8 buffer[ZAN_LINK_MAX_FRAME];
    ASSERT_TRUE(ZANLink_pollBufferEx(&session, buffer, sizeof(buffer), &answeringHandler, &context));
    // One frame in total, since the first round had a plain handler and sent nothing.
    ASSERT_EQ(link.sent.size(), 1u);
    ZANLinkHeader answerHeader{};
    u16 answerSeq = 0;
    EXPECT_EQ(decodeSent(link.sent[0], &answerHeader, &answerSeq).bytes, (Bytes{'o', 'k'}));
    EXPECT_EQ(answerSeq, 0x4242);
    // The addresses are exchanged for the way back: the frame came from 0x62 to 0x21, so the
    // answer carries 0x21 first.
    EXPECT_EQ(answerHeader.addr0, 0x21);
    EXPECT_EQ(answerHeader.addr1, 0x62);

    // Nothing arrived: the round still ran. A frame that fails to decode reaches no handler.
    EXPECT_TRUE(ZANLink_pollEx(&session, &answeringHandler, nullptr));
    link.incoming.push_back({Bytes{0x00, 0x00, 0x01, 0x41, 0, 0, 0, 0}, 0, 0});
    // True means that the round ran, not that something was delivered, so an undecodable frame
    // still gives true.
    EXPECT_TRUE(ZANLink_pollBuffer(&session, buffer, sizeof(buffer), &plainHandler, nullptr));
    // Still the two deliveries from above: neither the empty round nor the bad frame added one.
    EXPECT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(session.busy.load(), 0);

    ZANLink_setClockCallback(&session, nullptr);
    // A round needs the clock too and returns false without it, just as it does for a busy or null
    // session.
    EXPECT_FALSE(ZANLink_poll(&session, &plainHandler, nullptr));
    EXPECT_FALSE(ZANLink_poll(nullptr, &plainHandler, nullptr));
}

} // namespace
