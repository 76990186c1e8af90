/*
 * Checks how CtrlUsbDetector finds, lists and creates USB transports, mostly on a fake bus. A
 * device is accepted by vendor and product number, and then matched by serial number if one is
 * given. Tests attach the fixture's devices as needed and set error fields on them to make single
 * libusb calls fail. Later tests go through ComHelper to see how these failures reach the user,
 * and the last one uses the real libusb.
 */
#include "ComHelper.h"
#include "CtrlBulkUsbInterface.h"
#include "CtrlUsbDetector.h"
#include "CtrlUsbInterface.h"
#include "FakeUsbFixture.h"
#include "IDeviceDiscoveryInfo.h"

#include <gtest/gtest.h>

namespace {

using namespace Corvane::Testing;

// Owns the raw pointers that listDevices appends and deletes them even when an assertion leaves
// the test early. It must not be copied, since both copies would delete the same records.
struct Records {
    std::vector<Corvane::IDeviceDiscoveryInfo *> list;
    ~Records()
    {
        for (auto *record : list) {
            delete record;
        }
    }
};

// The devices are only created here. Each test adds the ones it needs, and the order of adding
// matters for searches and listings.
class DetectorTest : public FakeUsbFixture<> {
protected:
    // Its product string resembles that of an accepted model, but its vendor and product numbers
    // do not belong to one, so it must be passed over.
    std::shared_ptr<FakeUsbDevice> other =
        std::make_shared<FakeBulkUsbDevice>(0x1234, 0x5678, "OTHER-1", "K420B-X1 OTHER-1");
    std::shared_ptr<FakeCp2130UsbDevice> bridge = std::make_shared<FakeCp2130UsbDevice>("CP-0001");
    std::shared_ptr<FakeBulkUsbDevice> st = makeStBulkDevice();
    std::shared_ptr<FakeBulkUsbDevice> ti =
        std::make_shared<FakeBulkUsbDevice>(kTiVendorId, kTiProductId, "TI-0007", "K410B-F TI-0007");
};

TEST_F(DetectorTest, ChoosesTheTransportByVendorAndProductAndFindsBySerial)
{
    // Added first, so a search without a serial number has to skip it before it reaches the
    // bridge.
    usb.add(other);
    usb.add(bridge);
    usb.add(st);
    usb.add(ti);
    struct Case {
        std::string serial;
        u16 vendor;
        u16 product;
        bool bulk;
    };
    // The empty serial number has to stay the first case: its check that nothing was opened relies
    // on the counters still being zero, and a search by serial number opens devices to read it.
    for (const Case &c :
         {Case{"", 0x10C4, 0x87A0, false}, Case{"CP-0001", 0x10C4, 0x87A0, false},
          Case{"ST-0042", kStVendorId, kStProductId, true}, Case{"TI-0007", kTiVendorId, kTiProductId, true}}) {
        SCOPED_TRACE(c.serial);
        u16 vendor = 0;
        u16 product = 0;
        ASSERT_EQ(CtrlUsbDetector::findDevice(c.serial, vendor, product), 0);
        EXPECT_EQ(vendor, c.vendor);
        EXPECT_EQ(product, c.product);
        auto transport = CtrlUsbDetector::createInterface(c.serial);
        ASSERT_NE(transport, nullptr);
        EXPECT_FALSE(transport->isOpen());
        // The transport keeps the serial number as requested, so an empty one stays empty even
        // though a device was found.
        EXPECT_EQ(transport->serialNumber(), c.serial);
        EXPECT_EQ(transport->transferTimeoutMs(), 500);
        auto *bulk = dynamic_cast<CtrlBulkUsbInterface *>(transport.get());
        EXPECT_EQ(bulk != nullptr, c.bulk);
        EXPECT_EQ(dynamic_cast<CtrlUsbInterface *>(transport.get()) != nullptr, !c.bulk);
        if (bulk != nullptr) {
            EXPECT_EQ(bulk->vendorId(), c.vendor);
            EXPECT_EQ(bulk->productId(), c.product);
        }
        if (c.serial.empty()) {
            // The first accepted device is taken without opening any.
            EXPECT_EQ(bridge->opens + st->opens + ti->opens + other->opens, 0);
        }
    }
    // After all searches the foreign device is still unopened: it is ruled out by its numbers
    // alone, before its serial number is read.
    EXPECT_EQ(other->opens, 0);
}

TEST_F(DetectorTest, ErrorCodes)
{
    u16 vendor = 0;
    u16 product = 0;
    usb.add(other);
    EXPECT_EQ(CtrlUsbDetector::findDevice("", vendor, product), -19);
    EXPECT_TRUE(log.contains("ERROR: Device not found"));
    EXPECT_EQ(CtrlUsbDetector::createInterface(""), nullptr);

    usb.add(st);
    EXPECT_EQ(CtrlUsbDetector::findDeviceBySerial("ST-0042"), 0);
    EXPECT_EQ(CtrlUsbDetector::findDeviceBySerial("ST-0043"), -19);
    // A device that cannot be opened is logged and skipped. The caller sees the same -19 as for an
    // absent device, and only the log tells them apart.
    st->openError = LIBUSB_ERROR_ACCESS;
    log.clear();
    EXPECT_EQ(CtrlUsbDetector::findDeviceBySerial("ST-0042"), -19);
    EXPECT_TRUE(log.contains("ERROR: Could not open device - Access denied (insufficient permissions)"));
    // Cleared first so that the open succeeds and the failure comes from reading the serial
    // number.
    st->openError = 0;
    st->serialError = LIBUSB_ERROR_IO;
    log.clear();
    EXPECT_EQ(CtrlUsbDetector::findDeviceBySerial("ST-0042"), -19);
    EXPECT_TRUE(log.contains("ERROR: Could get device id - Input/Output Error"));

    const int initsBefore = usb.inits;
    // Unlike findDevice, which takes an empty serial number as "first accepted device", this
    // function rejects it with -22. The unchanged counter shows that it does so before libusb is
    // initialised.
    EXPECT_EQ(CtrlUsbDetector::findDeviceBySerial(""), -22);
    EXPECT_EQ(usb.inits, initsBefore);

    usb.initError = LIBUSB_ERROR_OTHER;
    log.clear();
    EXPECT_EQ(CtrlUsbDetector::findDevice("ST-0042", vendor, product), -14);
    EXPECT_TRUE(log.contains("ERROR: Cannot init libusb - Other error"));
    Records records;
    // Listing has its own codes: -1 when libusb cannot start, -2 when the device list fails. An
    // empty bus, tried below by detaching both devices, also gives -2.
    EXPECT_EQ(CtrlUsbDetector::listDevices(records.list), -1);
    usb.initError = 0;
    usb.listError = LIBUSB_ERROR_NO_MEM;
    EXPECT_EQ(CtrlUsbDetector::listDevices(records.list), -2);
    usb.listError = 0;
    st->setAttached(false);
    other->setAttached(false);
    EXPECT_EQ(CtrlUsbDetector::listDevices(records.list), -2);
    EXPECT_TRUE(records.list.empty());
}

TEST_F(DetectorTest, ListsAcceptedDevicesThatAnswerAsRecords)
{
    auto mute = makeStBulkDevice("ST-0099");
    mute->productError = LIBUSB_ERROR_PIPE;
    auto closed = std::make_shared<FakeBulkUsbDevice>(kTiVendorId, kTiProductId, "TI-0098", "K410B-F TI-0098");
    closed->openError = LIBUSB_ERROR_ACCESS;
    bridge->productError = LIBUSB_ERROR_PIPE; // the bridge needs no product string
    // Six devices go in and three records come out. The foreign one is not accepted, the mute one
    // gives no product string and the closed one cannot be opened. The records follow the order of
    // adding: bridge, ST, TI.
    for (const auto &device : std::vector<std::shared_ptr<FakeUsbDevice>>{other, bridge, mute, st, closed, ti}) {
        usb.add(device);
    }
    Records records;
    ASSERT_EQ(CtrlUsbDetector::listDevices(records.list), 0);
    ASSERT_EQ(records.list.size(), 3u);
    // The bridge gets a fixed model name marked as not accurate, because its product string is not
    // needed. The ST device takes its name from the product string, where "K420B-X1" is shortened
    // to the model "K420B".
    EXPECT_EQ(records.list[0]->toJson().dump(),
              R"({"connection_string":"usb://CP-0001","model":"K410A-PNS","model_accurate":false,)"
              R"("name":"K410A-PNS CP-0001","proto_identifier":"CP-0001","protocol":"usb","serial":"CP-0001"})");
    EXPECT_EQ(records.list[1]->toJson().dump(),
              R"({"connection_string":"usb://ST-0042","model":"K420B","model_accurate":true,)"
              R"("name":"K420B-X1 ST-0042","proto_identifier":"ST-0042","protocol":"usb","serial":"ST-0042"})");
    // Here the suffix stays: "-F" is kept in the model, whereas "-X1" was dropped above.
    EXPECT_EQ(records.list[2]->toJson()["model"], "K410B-F");
    EXPECT_TRUE(log.contains("ERROR: Could not get device product string - Pipe error"));
    EXPECT_TRUE(log.contains("ERROR: Could not open device - Access denied (insufficient permissions)"));
}

TEST_F(DetectorTest, ComHelperReportsAMissingOrUnopenableDevice)
{
    int owner = 0;
    Corvane::ComHelper helper([](void *, ZANPacket *) { return false; }, &owner);
    EXPECT_FALSE(helper.open("usb", "CP-0001"));
    EXPECT_TRUE(log.contains("No USB device found"));
    EXPECT_EQ(helper.getCtrlInterface(), nullptr);

    usb.add(bridge);
    // The device is now found, but claiming it fails, so the message changes from "No USB device
    // found" to a failed open.
    bridge->claimError = LIBUSB_ERROR_BUSY;
    log.clear();
    EXPECT_FALSE(helper.open("usb", "CP-0001"));
    EXPECT_TRUE(log.contains("Cannot open USB channel"));
    EXPECT_EQ(helper.getCtrlInterface(), nullptr);
    // With no transport held after the failure, the helper answers false.
    EXPECT_FALSE(helper.isHttpOrBulkUsb());

    bridge->claimError = 0;
    // The same helper opens normally once the device is free, so the two failures left nothing
    // behind that blocks it.
    EXPECT_TRUE(helper.open("usb", "CP-0001"));
    helper.close();
}

// The real libusb behind the seam: with no controller attached nothing is listed and opening fails cleanly.
TEST(RealLibusb, NoControllerAttachedListsNothingAndOpeningFails)
{
    // No fake backend is set up in this test, so the calls below reach the libusb of the machine.
    LogCapture log;
    u16 vendor = 0;
    u16 product = 0;
    const int found = CtrlUsbDetector::findDevice("", vendor, product);
    if (found == 0) {
        GTEST_SKIP() << "a controller is attached to this machine";
    }
    // Machines differ: -19 means that no device matched, -14 that libusb could not be initialised,
    // for instance where USB is not available.
    EXPECT_TRUE(found == -19 || found == -14) << found;
    EXPECT_EQ(CtrlUsbDetector::createInterface("NO-SUCH-SERIAL"), nullptr);

    Records records;
    const int listed = CtrlUsbDetector::listDevices(records.list);
    EXPECT_TRUE(listed == 0 || listed == -1 || listed == -2) << listed;
    EXPECT_TRUE(records.list.empty());

    // Built directly, past the detector, to show that open itself fails for an unknown serial
    // number.
    CtrlUsbInterface bridge("NO-SUCH-SERIAL", 500);
    EXPECT_FALSE(bridge.open());
    EXPECT_FALSE(bridge.isOpen());
    CtrlBulkUsbInterface bulk("NO-SUCH-SERIAL", 500, kStVendorId, kStProductId);
    EXPECT_FALSE(bulk.open());
    const u8 data[4] = {1, 2, 3, 4};
    // The transport was never opened, so both transfers must return a negative value.
    EXPECT_EQ(bulk.write(data, 4), -1);
    u8 buffer[64];
    EXPECT_LT(bulk.read(buffer, sizeof buffer, 10), 0);

    int owner = 0;
    Corvane::ComHelper helper([](void *, ZANPacket *) { return false; }, &owner);
    EXPECT_FALSE(helper.open("usb", ""));
    EXPECT_TRUE(log.contains("No USB device found"));
}

} // namespace
