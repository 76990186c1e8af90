/*
 * Drives the USB link against a fake CP2130 bridge that records control requests, outgoing
 * transfers and read lengths, so the exact bytes on the wire can be compared. The first tests work
 * on the link itself: opening, choosing a bridge by serial, framing writes, polling for a reply,
 * and closing or reopening after errors. The last two go through ComHelper, which opens its own
 * link to the same fake and adds waits, polls and repeated sends. Waiting is measured on the
 * fixture's clock as time slept. A test must add its bridge to the fake bus before anything opens
 * or writes.
 */
#include "CapabilityFlags.h"
#include "ComHelper.h"
#include "CtrlUsbInterface.h"
#include "FakeUsbFixture.h"
#include "PacketBuilders.h"
#include "ZANCommandCodes.h"
#include "ZANPacket.h"

#include <gtest/gtest.h>

namespace {

using namespace Corvane::Testing;

// Builds a rising pattern, so a lost, shifted or swapped byte shows up in a comparison: bytes(3)
// gives 0x10, 0x11, 0x12. Values wrap after 0xFF; from the default start the first zero would come
// at index 240, well past the lengths used here.
std::vector<u8> bytes(u32 count, u8 first = 0x10)
{
    std::vector<u8> data(count);
    for (u32 i = 0; i < count; ++i) {
        data[i] = static_cast<u8>(first + i);
    }
    return data;
}

// The controller's answer to a packet: an ACK with the same sequence number and flags.
std::vector<u8> ackFor(const std::vector<u8> &written)
{
    return Corvane::Testing::encodedReply(written, ZAN_CMD_ACK);
}

// The link is built before the bridge is on the bus, so the device is looked up on opening, not on
// construction. Tests that use ComHelper drop this link first; resetting it again in closeLinks is
// then harmless.
class Cp2130Test : public FakeUsbFixture<> {
protected:
    void closeLinks() override { link.reset(); }

    std::shared_ptr<FakeCp2130UsbDevice> bridge = std::make_shared<FakeCp2130UsbDevice>("CP-0001");
    std::unique_ptr<CtrlUsbInterface> link = std::make_unique<CtrlUsbInterface>("CP-0001", 500);
};

// Opening and closing as the bulk link does: UsbTransportsTest.
TEST_F(Cp2130Test, OpenSetsChipSelectAndSpiMode)
{
    usb.add(bridge);
    ASSERT_TRUE(link->open());
    // Exactly two requests, and their order counts: chip select first, then the SPI mode.
    ASSERT_EQ(bridge->controlRequests.size(), 2u);
    EXPECT_EQ(bridge->controlRequests[0].requestType, 0x40);
    EXPECT_EQ(bridge->controlRequests[0].request, 0x25);
    EXPECT_EQ(bridge->controlRequests[0].data, (std::vector<u8>{0x00, 0x02}));
    EXPECT_EQ(bridge->controlRequests[1].request, 0x31);
    EXPECT_EQ(bridge->controlRequests[1].data, (std::vector<u8>{0x00, 0x0B}));
    EXPECT_EQ(bridge->controlRequests[1].timeoutMs, 1000u);
}

// The failures the bulk link shares are in UsbTransportsTest.
TEST_F(Cp2130Test, OpenFailuresLeaveNothingOpen)
{
    struct Case {
        const char *name;
        std::function<void(FakeUsbBackend &, FakeCp2130UsbDevice &)> fault;
        const char *message;
    };
    // Messages are matched as prefixes, so a row can leave out a tail that varies. The last row
    // holds the whole code: LIBUSB_ERROR_PIPE is -9, which prints as 0xFFFFFFF7 in 32-bit
    // hexadecimal.
    const std::vector<Case> cases = {
        {"no device", [](FakeUsbBackend &, FakeCp2130UsbDevice &d) { d.setAttached(false); },
         "ERROR: Device not found"},
        {"cannot claim", [](FakeUsbBackend &, FakeCp2130UsbDevice &d) { d.claimError = LIBUSB_ERROR_BUSY; },
         "ERROR: Could not claim interface - "},
        {"control refused", [](FakeUsbBackend &, FakeCp2130UsbDevice &d) { d.controlError = LIBUSB_ERROR_PIPE; },
         "ERROR: Could not set CS - 0xFFFFFFF7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new bus and device for each row keep one row's fault from reaching the next; the fault
        // must be set before the link opens.
        FakeUsbBackend backend;
        auto device = std::make_shared<FakeCp2130UsbDevice>("CP-0001");
        backend.add(device);
        c.fault(backend, *device);
        log.clear();
        CtrlUsbInterface bridgeLink("CP-0001", 500);
        EXPECT_FALSE(bridgeLink.open());
        EXPECT_FALSE(bridgeLink.isOpen());
        bool found = false;
        for (const auto &text : log.texts()) {
            // Searching backwards from position 0 can only match at the start of the text, which
            // makes this a prefix test.
            found = found || text.rfind(c.message, 0) == 0;
        }
        EXPECT_TRUE(found) << c.message;
        Corvane::Testing::expectNothingOpen(backend);
    }
}

TEST_F(Cp2130Test, EmptySerialTakesTheFirstBridgeWithoutReadingSerials)
{
    auto second = std::make_shared<FakeCp2130UsbDevice>("CP-0002");
    usb.add(bridge);
    usb.add(second);
    CtrlUsbInterface first("", 500);
    ASSERT_TRUE(first.open());
    EXPECT_EQ(bridge->claimed, std::vector<int>{0});
    EXPECT_EQ(bridge->serialReads + second->serialReads, 0);
    first.close();

    CtrlUsbInterface named("CP-0002", 500);
    ASSERT_TRUE(named.open());
    EXPECT_EQ(second->claimed, std::vector<int>{0});
    // Still the single claim made by the first link: choosing by serial passed over the bridge
    // added earlier without claiming it.
    EXPECT_EQ(bridge->claimed.size(), 1u);
}

TEST_F(Cp2130Test, WriteSendsOneCommandHeaderWithTheDataCutTo56Bytes)
{
    usb.add(bridge);
    struct Case {
        u32 length;
        int sent;
    };
    for (const Case c : {Case{20, 20}, Case{56, 56}, Case{64, 56}}) {
        SCOPED_TRACE(c.length);
        bridge->outTransfers.clear();
        const auto data = bytes(c.length);
        // No open() comes before this, so the first write opens the link itself. For 64 bytes it
        // returns 56, which tells the caller that the last 8 did not go.
        ASSERT_EQ(link->write(data.data(), c.length), c.sent);
        ASSERT_EQ(bridge->outTransfers.size(), 1u);
        // The fifth byte carries the length after the cut, not the length asked for: 64 bytes of
        // input give 56 here, and 8 header bytes plus 56 of data make a 64-byte transfer.
        std::vector<u8> expected{0x00, 0x00, 0x01, 0x00, static_cast<u8>(c.sent), 0x00, 0x00, 0x00};
        expected.insert(expected.end(), data.begin(), data.begin() + c.sent);
        EXPECT_EQ(bridge->outTransfers[0], expected);
    }
}

TEST_F(Cp2130Test, ReadPollsZeroPacketsUntilTheReplyIsReady)
{
    usb.add(bridge);
    const auto reply = bytes(56, 0x40);
    bridge->setResponder([&](const std::vector<u8> &) { return reply; });
    bridge->zeroReadsBeforeReply = 2;
    const auto request = bytes(56);
    ASSERT_EQ(link->write(request.data(), 56), 56);

    u8 buffer[1024];
    // With two zero reads set, the first two calls return -4, meaning nothing yet, and the third
    // delivers the reply.
    EXPECT_EQ(link->read(buffer, sizeof buffer, 500), -4);
    EXPECT_EQ(link->read(buffer, sizeof buffer, 500), -4);
    // Neither the successful write nor an empty poll counts as activity; only received data moves
    // this time.
    EXPECT_EQ(link->lastActivity(), ICtrlInterface::kNever);
    EXPECT_TRUE(log.contains("Received packet is empty"));
    ASSERT_EQ(link->read(buffer, sizeof buffer, 500), 56);
    EXPECT_EQ(std::vector<u8>(buffer, buffer + 56), reply);
    EXPECT_NE(link->lastActivity(), ICtrlInterface::kNever);
    // Every read asked the bridge for at most 56 bytes with a read command header.
    EXPECT_EQ(bridge->readLengths, (std::vector<u32>{56, 56, 56}));
    // A read also sends a header on the out endpoint. It differs from a write's in the third byte,
    // 0x00 instead of 0x01, and asks for 56 although the buffer holds 1024.
    EXPECT_EQ(bridge->outTransfers.back(), (std::vector<u8>{0x00, 0x00, 0x00, 0x00, 56, 0x00, 0x00, 0x00}));
}

TEST_F(Cp2130Test, WriteFailureClosesOnLinkErrorsOnlyAndTheNextWriteReopens)
{
    usb.add(bridge);
    ASSERT_TRUE(link->open());
    const auto data = bytes(10);

    bridge->failNextOut = LIBUSB_ERROR_ACCESS;
    EXPECT_EQ(link->write(data.data(), 10), -1);
    // A refused access fails this write but keeps the handle, while the time-out below closes the
    // link.
    EXPECT_TRUE(link->isOpen());

    bridge->failNextOut = LIBUSB_ERROR_TIMEOUT;
    EXPECT_EQ(link->write(data.data(), 10), -1);
    EXPECT_TRUE(log.contains("ERROR: Error in bulk transfer"));
    EXPECT_FALSE(link->isOpen());
    EXPECT_EQ(usb.liveHandles, 0);

    EXPECT_EQ(link->write(data.data(), 10), 10);
    EXPECT_TRUE(link->isOpen());
    // Two requests from the first open and two from the reopening, so the bridge is configured
    // afresh each time.
    EXPECT_EQ(bridge->controlRequests.size(), 4u);
}

TEST_F(Cp2130Test, ComHelperExchangesA56BytePacketAndPollsUntilTheReplyComes)
{
    usb.add(bridge);
    bridge->setResponder(ackFor);
    bridge->zeroReadsBeforeReply = 3;
    link.reset();
    auto callbackOwner = 0;
    Corvane::ComHelper helper([](void *, ZANPacket *) { return false; }, &callbackOwner);
    ASSERT_TRUE(helper.open("usb", "CP-0001"));

    ZANPacket request = makePacket(ZAN_CMD_GET_PARAM_REV, 0, helper.nextSequence(), 0);
    ZANPacket response{};
    const auto before = clock.clock().totalSlept();
    ASSERT_EQ(sendAcceptingAnyReply(helper, request, response, 3, 20, 100, 500), 0);
    EXPECT_EQ(response.msgId, ZAN_CMD_ACK);
    EXPECT_EQ(response.seq, request.seq);

    // One write only: the empty polls led to more reads, not to sending the request again.
    ASSERT_EQ(bridge->spiWrites.size(), 1u);
    u8 encoded[ZAN_PACKET_MAX_ENCODED];
    u16 length = 0;
    ASSERT_EQ(ZANPacket_encode(&request, encoded, sizeof encoded, &length), ZAN_PACKET_OK);
    ASSERT_EQ(length, 56);
    EXPECT_EQ(bridge->spiWrites[0], std::vector<u8>(encoded, encoded + 56));
    // Three empty polls and the reply, each asking for 56 bytes; the polls took time on the clock.
    EXPECT_EQ(bridge->readLengths, (std::vector<u32>{56, 56, 56, 56}));
    // The waits of 20 and 100 ms passed to the send, plus 1 ms for each of the three empty polls,
    // make 123.
    EXPECT_GE(clock.clock().totalSlept() - before, std::chrono::milliseconds(123));
    helper.close();
}

TEST_F(Cp2130Test, ComHelperPollingEndsAtTheReadTimeOutWhenTheReplyNeverComes)
{
    usb.add(bridge);
    link.reset();
    int owner = 0;
    Corvane::ComHelper helper([](void *, ZANPacket *) { return false; }, &owner);
    ASSERT_TRUE(helper.open("usb", ""));
    ZANPacket request = makePacket(ZAN_CMD_GET_PARAM_REV, 0, helper.nextSequence(), 0);
    ZANPacket response{};
    // No responder is set, so both attempts run out: 2 attempts of 50 ms at 1 ms a poll give the
    // 100 reads expected below, with room for 10 more.
    EXPECT_EQ(sendAcceptingAnyReply(helper, request, response, 2, 0, 0, 50), -1);
    EXPECT_EQ(bridge->spiWrites.size(), 2u);
    // About 50 one-millisecond polls per attempt, not an endless spin.
    EXPECT_GE(bridge->readLengths.size(), 100u);
    EXPECT_LE(bridge->readLengths.size(), 110u);
    helper.close();
}

} // namespace
