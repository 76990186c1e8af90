/*
 * Checks the bulk USB link against a fake device on a fake bus: opening and closing, framing of
 * requests, gathering and refusing of replies, and the wait for a device that restarts. A test
 * sets faults, queued replies or a responder on the device, calls the link, then compares the
 * returned code with what the device and the log recorded. The last two tests go through ComHelper
 * instead, which opens a link of its own to the same device. Waits are measured on the fixture's
 * clock, so minutes of absence can be scheduled.
 */
#include "CapabilityFlags.h"
#include "ComHelper.h"
#include "CtrlBulkUsbInterface.h"
#include "FakeUsbFixture.h"
#include "PacketBuilders.h"
#include "ScopedSessionRecord.h"
#include "ZANCommandCodes.h"
#include "ZANLink.h"
#include "ZANLinkStuffing.h"
#include "ZANPacket.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace Corvane::Testing;

// Each byte is 7 more than the one before, modulo 256. From 0x10 the first 0x01 is at index 71
// (0x10 + 497 = 0x201) and the first 0x00 at index 144 (0x10 + 1008 = 0x400), so only longer runs
// hold them.
std::vector<u8> bytes(std::size_t count, u8 first = 0x10)
{
    std::vector<u8> data(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Zeros and ones among the bytes, so that stuffing has work to do.
        data[i] = static_cast<u8>(first + i * 7);
    }
    return data;
}

class BulkTest : public FakeUsbFixture<> {
protected:
    void SetUp() override { usb.add(device); }
    // Resetting an empty pointer does nothing, so a test may have dropped the link itself before
    // this runs.
    void closeLinks() override { link.reset(); }

    // The bus is given this same object in SetUp. Tests that need a fresh device therefore assign
    // to *device; a new pointer would leave the old device on the bus.
    std::shared_ptr<FakeBulkUsbDevice> device = makeStBulkDevice();
    std::unique_ptr<CtrlBulkUsbInterface> link =
        std::make_unique<CtrlBulkUsbInterface>("", 500, kStVendorId, kStProductId);
};

TEST_F(BulkTest, OpenClaimsEveryInterfaceAndNamesTheDeviceItFound)
{
    device->interfaceCount = 2;
    // To libusb, 1 means that a kernel driver is active on the interface, so each of the two
    // claims needs a detach first.
    device->kernelDriverAnswer = 1;
    ASSERT_TRUE(link->open());
    EXPECT_EQ(link->serialNumber(), "ST-0042");
    EXPECT_EQ(device->claimed, (std::vector<int>{0, 1}));
    EXPECT_EQ(device->detaches, 2);
    link->close();
    EXPECT_EQ(device->released, std::vector<int>{0});
    EXPECT_EQ(device->attaches, 1);
}

// The failures the CP2130 bridge shares are in UsbTransportsTest.
TEST_F(BulkTest, OpenFailuresUndoEverything)
{
    // The faults capture by reference and act on the link and device of the current round, which
    // is why the loop renews both before it calls one.
    struct Case {
        const char *name;
        std::function<void()> fault;
        const char *message; // null: no message
    };
    const std::vector<Case> cases = {
        {"other ids", [&] { link = std::make_unique<CtrlBulkUsbInterface>("", 500, 0x0451, 0x030B); },
         "ERROR: Device not found"},
        {"empty bus", [&] { device->setAttached(false); }, nullptr},
        {"configuration unreadable", [&] { device->configError = LIBUSB_ERROR_IO; },
         "ERROR: Could not read configuration - "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link = std::make_unique<CtrlBulkUsbInterface>("", 500, kStVendorId, kStProductId);
        *device = *makeStBulkDevice();
        // This comes after the renewal, because the first case replaces the link with one that
        // looks for other ids.
        c.fault();
        // Without this, a message left by an earlier case could satisfy the search below.
        log.clear();
        const std::string serialBefore = link->serialNumber();
        EXPECT_FALSE(link->open());
        EXPECT_EQ(link->serialNumber(), serialBefore);
        if (c.message != nullptr) {
            bool found = false;
            for (const auto &text : log.texts()) {
                // Only the start is compared, as the last message goes on with the text of the
                // libusb error.
                found = found || text.rfind(c.message, 0) == 0;
            }
            EXPECT_TRUE(found) << c.message;
        }
        Corvane::Testing::expectNothingOpen(usb);
    }
}

// A refused claim is logged but does not fail the open, unlike the unreadable configuration above.
TEST_F(BulkTest, ClaimFailureStillOpens)
{
    device->claimError = LIBUSB_ERROR_BUSY;
    EXPECT_TRUE(link->open());
    EXPECT_TRUE(log.contains("ERROR: Could not claim interface - Resource busy"));
}

TEST_F(BulkTest, A56BytePacketTravelsAsOneStuffedFrameInPacketsOf64And5)
{
    const auto packet = bytes(56);
    // Nothing has opened the link yet: the write does it itself.
    ASSERT_EQ(link->write(packet.data(), 56), 56);
    // The 69 stuffed bytes are one full packet of 64 and a short one of 5.
    EXPECT_EQ(device->outPacketSizes, (std::vector<int>{64, 5}));
    ASSERT_EQ(device->requests.size(), 1u);
    const auto &request = device->requests[0];
    EXPECT_EQ(request.endpoint, 0x01);
    EXPECT_EQ(request.addr0, 4);
    EXPECT_EQ(request.kind, 3);
    EXPECT_EQ(request.flags, ZAN_LINK_FLAG_ADDRESSED);
    EXPECT_EQ(request.payload, packet);

    // The exact bytes: the frame codec and the stuffing of the protocol library.
    const ZANLinkHeader header{4, 3, 4};
    u8 frame[1500];
    // The frame adds 9 bytes to the 56 of the payload, and the stuffed form another 4, which gives
    // the 69 that went out.
    const int frameLength = ZANLink_encodeFrame(&header, packet.data(), 56, sizeof frame, frame, 0);
    ASSERT_EQ(frameLength, 65);
    u8 stuffed[1524];
    ASSERT_EQ(ZANLink_stuffFrame(frame, 65, stuffed, sizeof stuffed), 69);
    ASSERT_EQ(device->stuffedRequests.size(), 1u);
    EXPECT_EQ(device->stuffedRequests[0], std::vector<u8>(stuffed, stuffed + 69));
}

TEST_F(BulkTest, WriteToPutsTheExtraBytesFirstAndUsesTheKindAndEndpoint)
{
    const u8 endpoint = 0x02;
    const std::vector<u8> extra{0xAA, 0x00, 0x01};
    const auto data = bytes(200);
    // The result counts the data alone, 200, although 203 payload bytes travel. The extra bytes
    // include 0x00 and 0x01, which mark the end and start of a frame and so must come through the
    // stuffing intact.
    ASSERT_EQ(link->writeTo(&endpoint, 7, extra.data(), 3, data.data(), 200, 0), 200);
    ASSERT_EQ(device->requests.size(), 1u);
    EXPECT_EQ(device->requests[0].endpoint, 0x02);
    EXPECT_EQ(device->requests[0].kind, 7);
    std::vector<u8> expected = extra;
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(device->requests[0].payload, expected);
}

TEST_F(BulkTest, DataThatDoesNotFitTheFrameIsRefusedBeforeAnythingHappens)
{
    const auto big = bytes(1500);
    const std::vector<u8> extra(10, 0x55);
    // The limit holds for extra bytes and data together: 1490 is one too many, whether it comes as
    // 1490 + 0 or as 10 + 1480, while 10 + 1479 = 1489 still fits.
    EXPECT_EQ(link->write(big.data(), 1490), -2);
    EXPECT_EQ(link->writeTo(nullptr, 3, extra.data(), 10, big.data(), 1480, 0), -2);
    EXPECT_EQ(link->write(nullptr, 5), -2);
    // The size is checked before the link opens itself, so libusb was not even initialised.
    EXPECT_EQ(usb.inits, 0);
    EXPECT_TRUE(device->outPacketSizes.empty());
    // The largest payload still goes.
    EXPECT_EQ(link->writeTo(nullptr, 3, extra.data(), 10, big.data(), 1479, 0), 1479);
    EXPECT_EQ(device->requests.at(0).payload.size(), 1489u);
}

TEST_F(BulkTest, SendFailureReturnsTheLibusbCode)
{
    ASSERT_TRUE(link->open());
    device->failNextOut = LIBUSB_ERROR_PIPE;
    const auto data = bytes(8);
    EXPECT_EQ(link->write(data.data(), 8), LIBUSB_ERROR_PIPE);
    EXPECT_TRUE(log.contains("snd err: -9 - LIBUSB_ERROR_PIPE"));
}

TEST_F(BulkTest, StaleInputIsFlushedBeforeASend)
{
    ASSERT_TRUE(link->open());
    // This reply answers nothing that was asked. If the write left it in place, the read below
    // would return its 20 bytes instead of the 30 echoed ones.
    device->queueReply(bytes(20));
    device->setResponder([](const FakeBulkUsbDevice::Request &r) { return r.payload; });
    const auto data = bytes(30, 0x80);
    ASSERT_EQ(link->write(data.data(), 30), 30);
    EXPECT_TRUE(log.contains("Old USB response flushed (maybe from previous command"));
    u8 buffer[1024];
    ASSERT_EQ(link->read(buffer, sizeof buffer, 500), 30);
    EXPECT_EQ(std::vector<u8>(buffer, buffer + 30), data);
}

TEST_F(BulkTest, AReplyIsGatheredFromSeveral64BytePackets)
{
    ASSERT_TRUE(link->open());
    const auto payload = bytes(150);
    // 163 bytes arrive as packets of 64, 64 and 35, hence three reads, the last of them ended by a
    // short packet.
    ASSERT_EQ(device->stuffedReply(payload).size(), 163u);
    device->queueReply(payload);
    u8 buffer[1024];
    ASSERT_EQ(link->read(buffer, sizeof buffer, 250), 150);
    EXPECT_EQ(std::vector<u8>(buffer, buffer + 150), payload);
    // The first packet waits the caller's time-out, the next ones 30 ms.
    EXPECT_EQ(device->inTimeouts, (std::vector<unsigned>{250, 30, 30}));
}

// 128 bytes fill two packets exactly, so no short packet marks the end. The receiver has to
// recognise it by the closing 0x00, or it would wait for a third packet that does not come.
TEST_F(BulkTest, AReplyOfExactly128StuffedBytesIsNotLost)
{
    ASSERT_TRUE(link->open());
    const auto payload = bytes(115);
    ASSERT_EQ(device->stuffedReply(payload).size(), 128u);
    device->queueReply(payload);
    u8 buffer[1024];
    const auto before = clock.clock().totalSlept();
    ASSERT_EQ(link->read(buffer, sizeof buffer, 500), 115);
    EXPECT_EQ(std::vector<u8>(buffer, buffer + 115), payload);
    // The frame was whole after the second packet: no third read waits for a short packet.
    EXPECT_EQ(device->inTimeouts.size(), 2u);
    EXPECT_EQ(clock.clock().totalSlept(), before);

    // Shifted by a stray byte, the end falls into a third full packet: the frame is taken there.
    auto stuffed = device->stuffedReply(payload);
    // The closing 0x00 is taken off, which leaves 127 bytes. The stray byte makes them 128 again,
    // and the 0x00 put back lands at index 128, the first byte of the third packet.
    std::vector<u8> padded(stuffed.begin(), stuffed.end() - 1);
    padded.insert(padded.begin(), 0x33); // one stray byte first: the 0x00 now starts the third packet
    padded.push_back(0x00);
    // Filling the third packet to 64 bytes makes sure that the 0x00, not a short packet, ends the
    // read.
    padded.resize(128 + 64, 0x44);
    device->queueRaw(padded);
    // The list still holds the two reads of the first reply.
    device->inTimeouts.clear();
    ASSERT_EQ(link->read(buffer, sizeof buffer, 500), 115);
    EXPECT_EQ(device->inTimeouts, (std::vector<unsigned>{500, 30, 30}));
}

TEST_F(BulkTest, HostileAndBrokenRepliesGiveTheirCodes)
{
    ASSERT_TRUE(link->open());
    const auto good = device->stuffedReply(bytes(40));
    auto badCrc = good;
    // The choice of two values guarantees a change whatever the byte was. Neither is a start or
    // end mark, so the frame keeps its bounds and fails on its checksum.
    badCrc[10] = badCrc[10] == 0x55 ? 0x56 : 0x55;
    std::vector<u8> tooLong{0x01};
    tooLong.insert(tooLong.end(), 1600, 0x20);
    tooLong.push_back(0x00);
    struct Case {
        const char *name;
        std::vector<u8> raw;
        u8 kind;
        int expected;
    };
    // The codes tell the stages apart: -1 for more bytes than a frame may have, -2 for no complete
    // frame, -3 for wrong stuffing, -4 for a wrong checksum. Silence gives libusb's own time-out
    // code.
    const std::vector<Case> cases = {
        {"nothing at all", {}, 4, LIBUSB_ERROR_TIMEOUT},
        {"no start", {0x20, 0x00, 0x30}, 4, -2},
        {"start without end", {0x01, 0x20, 0x30}, 4, -2},
        {"bad stuffing", {0x01, 0x02, 0x02, 0x00}, 4, -3},
        {"bad crc", badCrc, 4, -4},
        {"too long", tooLong, 4, -1},
    };
    u8 buffer[1024];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        device->queueRaw(c.raw);
        EXPECT_EQ(link->read(buffer, sizeof buffer, 100), c.expected);
    }

    // Stray bytes and a 0x00 before the frame are skipped; a second 0x01 restarts it.
    std::vector<u8> noisy{0x20, 0x00, 0x01, 0x30};
    // The 0x01 0x30 before it looks like a frame that has begun. The good frame's own 0x01 must
    // discard it, or the 0x30 would end up in front of the 40 bytes.
    noisy.insert(noisy.end(), good.begin(), good.end());
    device->queueRaw(noisy);
    EXPECT_EQ(link->read(buffer, sizeof buffer, 100), 40);

    // The frame itself is sound, but a reply has to be of kind 4; requests go out as kind 3.
    device->replyKind = 3;
    device->queueReply(bytes(40));
    EXPECT_EQ(link->read(buffer, sizeof buffer, 100), -5);

    // With the right kind restored, only the size is wrong: 100 bytes do not fit the 50 that the
    // caller offers, which gives the same -4 as a bad checksum.
    device->replyKind = 4;
    device->queueReply(bytes(100));
    EXPECT_EQ(link->read(buffer, 50, 100), -4);
}

// libusb waits without limit on a time-out of 0: the addressed forms hand it none either (the plain ones are in
// UsbTransportsTest).
TEST_F(BulkTest, AddressedTransfersWithZeroTimeOutsNeverReachLibusb)
{
    // The link's own time-out is 0 as well, so neither it nor the calls below offer a usable value
    // to fall back on.
    link = std::make_unique<CtrlBulkUsbInterface>("", 0, kStVendorId, kStProductId);
    device->setResponder([](const FakeBulkUsbDevice::Request &r) { return r.payload; });
    const auto data = bytes(100);
    u8 buffer[1024];
    ASSERT_EQ(link->writeTo(nullptr, 3, nullptr, 0, data.data(), 100, 0), 100);
    EXPECT_EQ(link->readFrom(nullptr, buffer, sizeof buffer, 0), 100);
    // Nothing is left: this read runs into its (short) time-out.
    EXPECT_EQ(link->read(buffer, sizeof buffer, 0), LIBUSB_ERROR_TIMEOUT);
    ASSERT_FALSE(usb.bulkTimeouts.empty());
    for (unsigned int timeout : usb.bulkTimeouts) {
        EXPECT_GT(timeout, 0u);
    }
}

TEST_F(BulkTest, AChatteringDeviceCannotHoldTheReceiveForEver)
{
    ASSERT_TRUE(link->open());
    // There are 200 full packets without a start byte. The read has to give up by its own limit,
    // at most 48 packets, long before this input runs out.
    device->queueRaw(std::vector<u8>(64 * 200, 0x20));
    u8 buffer[1024];
    EXPECT_EQ(link->read(buffer, sizeof buffer, 100), -2);
    EXPECT_LE(device->inTimeouts.size(), 48u);
}

TEST_F(BulkTest, WaitForReconnectionFollowsTheDeviceThroughARestart)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds leave;
        std::chrono::milliseconds back;
        int expected;
        bool reopened;
        bool open;
        std::chrono::milliseconds minimumWait;
    };
    // An absence of 10 minutes lies beyond the 70 s any wait may take, so it stands for never. The
    // wait lasts at least 5 s even if the device is back after 2 s, and a device that stays away
    // gives -19 after 65 s or more.
    const std::vector<Case> cases = {
        {"stays", 10min, 20min, 0, false, true, 5s},
        {"restarts", 1s, 8s, 0, true, true, 8s},
        {"back within 5 s", 1s, 2s, 0, true, true, 5s},
        {"never back", 1s, 10min, -19, false, false, 65s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        *device = *makeStBulkDevice();
        link = std::make_unique<CtrlBulkUsbInterface>("", 500, kStVendorId, kStProductId);
        ASSERT_TRUE(link->open());
        device->scheduleAbsence(c.leave, c.back);
        // Taken after the open above, so that only the opens made during the wait count.
        const int opensBefore = device->opens;
        const auto start = clock.clock().now();
        EXPECT_EQ(link->waitForReconnection(), c.expected);
        EXPECT_GE(clock.clock().now() - start, c.minimumWait);
        EXPECT_LE(clock.clock().now() - start, 70s);
        EXPECT_EQ(link->isOpen(), c.open);
        // The searches open and close the device to read its serial number; a reopen claims it again.
        EXPECT_EQ(device->claimed.size(), c.reopened ? 2u : 1u);
        EXPECT_GT(device->opens, opensBefore);
        if (c.open) {
            device->setResponder([](const FakeBulkUsbDevice::Request &r) { return r.payload; });
            const auto data = bytes(12);
            EXPECT_EQ(link->write(data.data(), 12), 12);
        }
    }
}

TEST_F(BulkTest, DelayedPollOnADeviceThatLeftDoesNotSpin)
{
    // ComHelper opens its own link to this device, so the fixture's link gives it up first.
    link.reset();
    // Every command is "in progress"; the device leaves the bus half a second later, during the poll.
    device->setResponder([](const FakeBulkUsbDevice::Request &r) {
        // The refusal repeats the id and sequence number of the request, so that it belongs to the
        // command being polled.
        return Corvane::Testing::encodedReply(r.payload, ZAN_CMD_NACK, [](const ZANPacket &request) {
            return std::vector<u8>{request.msgId, request.seq, 0, 0, 3};
        });
    });
    // An absence of 24 hours outlasts the whole deadline, so every send after the first half
    // second meets a missing device.
    device->scheduleAbsence(500ms, 24h);
    // Fast timing over the bulk link waits nothing before a send: a send that fails at once must still pause.
    Corvane::Testing::ScopedSessionRecord session(Corvane::Testing::ScopedSessionRecord::Start::Clear);
    Corvane::capabilityFlags.fastTiming = true;
    Corvane::capabilityFlags.fastRetryDelayMs = 100;
    int owner = 0;
    Corvane::ComHelper helper([](void *, ZANPacket *) { return false; }, &owner);
    ASSERT_TRUE(helper.open("usb", ""));

    ZANPacket commit = makePacket(ZAN_CMD_COMMIT, ZAN_PACKET_FLAG_VARIABLE_LENGTH, helper.nextSequence(), 0);
    ZANPacket response{};
    const auto start = clock.clock().now();
    EXPECT_EQ(sendAcceptingAnyReply(helper, commit, response, 1, 20, 100, 500), -1);
    // The poll must go on to its deadline and not end at the first failed send.
    EXPECT_GE(clock.clock().now() - start, Corvane::ComHelper::kDelayedResponseDeadline);
    EXPECT_TRUE(log.contains("Delayed response failed!"));
    std::size_t failedSends = 0;
    for (const std::string &text : log.texts()) {
        failedSends += text.rfind("Send command 45 failed", 0) == 0 ? 1 : 0;
    }
    // Without a failed send the upper limit below would hold trivially and prove nothing.
    EXPECT_GT(failedSends, 0u);
    // At most one failed send per pause over the whole deadline, not thousands per second.
    EXPECT_LE(failedSends, 180'000u / 100u + 10u);
    helper.close();
}

// A request longer than one USB packet, and a reply with a payload, through the engine.
TEST_F(BulkTest, ComHelperExchangesAVariableLengthPacket)
{
    link.reset();
    device->setResponder([](const FakeBulkUsbDevice::Request &r) {
        return Corvane::Testing::encodedReply(r.payload, ZAN_CMD_ACK, [](const ZANPacket &) {
            return std::vector<u8>{9, 8, 7};
        });
    });
    int owner = 0;
    Corvane::ComHelper helper([](void *, ZANPacket *) { return false; }, &owner);
    ASSERT_TRUE(helper.open("usb", ""));

    // Every payload byte is 0x01, the start mark, so none of the 100 can travel as it is and the
    // stuffing is put to full use.
    ZANPacket request = makePacket(ZAN_CMD_GET_PARAM_REV, ZAN_PACKET_FLAG_VARIABLE_LENGTH, helper.nextSequence(), 0,
                                   std::vector<u8>(100, 0x01));
    ZANPacket response{};
    ASSERT_EQ(sendAcceptingAnyReply(helper, request, response, 3, 20, 100, 500), 0);
    EXPECT_EQ(response.msgId, ZAN_CMD_ACK);
    EXPECT_EQ(response.length, 3);
    EXPECT_EQ(response.payload[0], 9);
    // A single request shows that the first answer was accepted, with no repeat, although the
    // request took more than one USB packet.
    ASSERT_EQ(device->requests.size(), 1u);
    EXPECT_GT(device->outPacketSizes.size(), 1u);
    helper.close();
}

} // namespace
