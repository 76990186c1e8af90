// What the two USB transports (the CP2130 bridge and the bulk link) do alike, as one table run for each: opening
// and closing, the kernel driver, open failures, reads on a closed link, time-outs handed to libusb and an
// exchange through the engine. What only one of them does is in CtrlUsbInterfaceTest and CtrlBulkUsbInterfaceTest.
#include "ComHelper.h"
#include "CtrlBulkUsbInterface.h"
#include "CtrlUsbInterface.h"
#include "FakeUsbFixture.h"
#include "PacketBuilders.h"
#include "ZANCommandCodes.h"
#include "ZANPacket.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Corvane::Testing;

constexpr const char *kSerial = "SN-0001";

struct UsbTransport {
    const char *name;
    // A controller on the bus with this serial number.
    std::function<std::shared_ptr<FakeUsbDevice>(const std::string &serial)> device;
    // The transport for the controller with this serial number (empty: the first one found).
    std::function<std::unique_ptr<ICtrlUsbInterface>(const std::string &serial, int timeoutMs)> link;
    // Makes the device answer every packet written to it with an ACK of the same sequence number.
    std::function<void(FakeUsbDevice &)> answerWithAck;
    const char *connectingLine;
    bool httpOrBulk;
};

const UsbTransport kTransports[] = {
    {"Cp2130", [](const std::string &serial) { return std::make_shared<FakeCp2130UsbDevice>(serial); },
     [](const std::string &serial, int timeoutMs) { return std::make_unique<CtrlUsbInterface>(serial, timeoutMs); },
     [](FakeUsbDevice &device) {
         dynamic_cast<FakeCp2130UsbDevice &>(device).setResponder(
             [](const std::vector<u8> &written) { return Corvane::Testing::encodedReply(written, ZAN_CMD_ACK); });
     },
     "Connecting to CP2130 (Using library: libusb)", false},
    {"Bulk", [](const std::string &serial) { return Corvane::Testing::makeStBulkDevice(serial); },
     [](const std::string &serial, int timeoutMs) {
         return std::make_unique<CtrlBulkUsbInterface>(serial, timeoutMs, Corvane::Testing::kStVendorId,
                                                       Corvane::Testing::kStProductId);
     },
     [](FakeUsbDevice &device) {
         dynamic_cast<FakeBulkUsbDevice &>(device).setResponder([](const FakeBulkUsbDevice::Request &request) {
             return Corvane::Testing::encodedReply(request.payload, ZAN_CMD_ACK);
         });
     },
     "Connecting to ST/TIVA Bulk (Using library: libusb)", true},
};

// Test names and failure messages show the transport by its name.
void PrintTo(const UsbTransport &transport, std::ostream *out)
{
    *out << transport.name;
}

bool logStartsWith(const LogCapture &log, const std::string &start)
{
    for (const std::string &text : log.texts()) {
        if (text.rfind(start, 0) == 0) {
            return true;
        }
    }
    return false;
}

class UsbTransportTest : public FakeUsbFixture<::testing::TestWithParam<UsbTransport>> {
protected:
    void SetUp() override { usb.add(device); }
    void closeLinks() override { link.reset(); }

    std::shared_ptr<FakeUsbDevice> device = GetParam().device(kSerial);
    std::unique_ptr<ICtrlUsbInterface> link = GetParam().link(kSerial, 500);
};

TEST_P(UsbTransportTest, OpenClaimsInterfaceZeroAndCloseReleasesIt)
{
    ASSERT_TRUE(link->open());
    EXPECT_TRUE(link->isOpen());
    EXPECT_EQ(device->claimed, std::vector<int>{0});
    EXPECT_TRUE(log.contains(GetParam().connectingLine));
    EXPECT_TRUE(log.contains("Freeing device list"));
    link.reset();
    EXPECT_EQ(device->released, std::vector<int>{0});
    EXPECT_EQ(device->attaches, 0);
}

TEST_P(UsbTransportTest, KernelDriverIsDetachedAndGivenBackOnClose)
{
    struct Case {
        int answer;
        bool logsCheck;
    };
    for (const Case c : {Case{1, true}, Case{LIBUSB_ERROR_NOT_SUPPORTED, false}, Case{0, false}}) {
        SCOPED_TRACE(c.answer);
        FakeUsbBackend backend;
        const std::shared_ptr<FakeUsbDevice> controller = GetParam().device(kSerial);
        controller->kernelDriverAnswer = c.answer;
        backend.add(controller);
        log.clear();
        std::unique_ptr<ICtrlUsbInterface> opened = GetParam().link("", 500);
        ASSERT_TRUE(opened->open());
        opened.reset();
        EXPECT_EQ(logStartsWith(log, "ERROR: Error checking kernel access"), c.logsCheck);
        EXPECT_EQ(controller->detaches, c.answer != 0 ? 1 : 0);
        EXPECT_EQ(controller->attaches, c.answer != 0 ? 1 : 0);
        EXPECT_FALSE(log.contains("ERROR: Error detaching kernel access - Operation not supported or unimplemented "
                                  "on this platform"));
        EXPECT_EQ(backend.liveHandles, 0);
    }
}

TEST_P(UsbTransportTest, OpenFailuresLeaveNothingOpen)
{
    struct Case {
        const char *name;
        std::function<void(FakeUsbBackend &, FakeUsbDevice &)> fault;
        const char *serial; // the one the transport asks for
        const char *message;
    };
    const std::vector<Case> cases = {
        {"libusb down", [](FakeUsbBackend &b, FakeUsbDevice &) { b.initError = LIBUSB_ERROR_NO_MEM; }, kSerial,
         "ERROR: Cannot init libusb - "},
        {"serial unreadable", [](FakeUsbBackend &, FakeUsbDevice &d) { d.serialError = LIBUSB_ERROR_IO; }, kSerial,
         "ERROR: Could get device id - "},
        {"cannot open", [](FakeUsbBackend &, FakeUsbDevice &d) { d.openError = LIBUSB_ERROR_ACCESS; }, kSerial,
         "ERROR: Could not open device - "},
        {"other serial", [](FakeUsbBackend &, FakeUsbDevice &) {}, "SN-0002", "ERROR: Device not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeUsbBackend backend;
        const std::shared_ptr<FakeUsbDevice> controller = GetParam().device(kSerial);
        backend.add(controller);
        c.fault(backend, *controller);
        log.clear();
        const std::unique_ptr<ICtrlUsbInterface> refused = GetParam().link(c.serial, 500);
        EXPECT_FALSE(refused->open());
        EXPECT_FALSE(refused->isOpen());
        EXPECT_EQ(refused->serialNumber(), c.serial);
        EXPECT_TRUE(logStartsWith(log, c.message)) << c.message;
        EXPECT_EQ(backend.liveHandles, 0);
        EXPECT_EQ(backend.liveContexts, 0);
        EXPECT_EQ(backend.liveLists, 0);
    }
}

TEST_P(UsbTransportTest, ReadOnAClosedLinkFailsWithoutTouchingUsb)
{
    u8 buffer[64];
    EXPECT_EQ(link->read(buffer, sizeof buffer, 500), -1);
    EXPECT_EQ(usb.inits, 0);
}

// libusb waits without limit on a time-out of 0; no transfer may get one, whatever the caller passed.
TEST_P(UsbTransportTest, ZeroTimeOutsNeverReachLibusb)
{
    GetParam().answerWithAck(*device);
    link = GetParam().link(kSerial, 0);
    ZANPacket request = makePacket(ZAN_CMD_GET_PARAM_REV, 0, 1, 0);
    u8 encoded[ZAN_PACKET_MAX_ENCODED];
    u16 length = 0;
    ASSERT_EQ(ZANPacket_encode(&request, encoded, sizeof encoded, &length), ZAN_PACKET_OK);
    ASSERT_EQ(link->write(encoded, length), length);
    u8 buffer[1024];
    EXPECT_GT(link->read(buffer, sizeof buffer, 0), 0);
    // Nothing is left: this read runs into its (short) time-out.
    EXPECT_LT(link->read(buffer, sizeof buffer, 0), 0);
    ASSERT_FALSE(usb.bulkTimeouts.empty());
    for (unsigned int timeout : usb.bulkTimeouts) {
        EXPECT_GT(timeout, 0u);
    }
}

// The engine finds the controller on USB, by its serial number or as the first one, and exchanges a packet.
TEST_P(UsbTransportTest, ComHelperOpensTheLinkAndExchangesAPacket)
{
    link.reset();
    GetParam().answerWithAck(*device);
    for (const std::string serial : {"", kSerial}) {
        SCOPED_TRACE(serial);
        log.clear();
        int owner = 0;
        Corvane::ComHelper helper([](void *, ZANPacket *) { return false; }, &owner);
        ASSERT_TRUE(helper.open("usb", serial));
        EXPECT_TRUE(log.contains(serial.empty() ? std::string("Opening USB channel from first available device")
                                                : "Opening USB channel to device #" + serial));
        EXPECT_EQ(helper.isHttpOrBulkUsb(), GetParam().httpOrBulk);

        ZANPacket request = makePacket(ZAN_CMD_GET_PARAM_REV, 0, helper.nextSequence(), 0);
        ZANPacket response{};
        ASSERT_EQ(sendAcceptingAnyReply(helper, request, response, 3, 20, 100, 500), 0);
        EXPECT_EQ(response.msgId, ZAN_CMD_ACK);
        EXPECT_EQ(response.seq, request.seq);
        helper.close();
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, UsbTransportTest, ::testing::ValuesIn(kTransports),
                         [](const ::testing::TestParamInfo<UsbTransport> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
