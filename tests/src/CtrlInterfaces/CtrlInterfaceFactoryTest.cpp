/*
 * Checks that CtrlInterfaceFactory turns a device type and an address into the matching opened
 * transport, or into null with one error line. USB devices come from a fake backend and the http
 * peer is a simulator, so no hardware is needed. For "usb" the type alone does not decide: the
 * device found under the serial number selects between the bridge and the bulk transport.
 */
#include "ControllerSimulator.h"
#include "CtrlBulkUsbInterface.h"
#include "CtrlHttpInterface.h"
#include "CtrlHttpsInterface.h"
#include "CtrlInterfaceFactory.h"
#include "CtrlUsbInterface.h"
#include "FakeUsbFixture.h"

#include <Poco/Message.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Corvane::Testing;

std::vector<std::string> errors(const LogCapture &log)
{
    std::vector<std::string> result;
    for (const auto &[priority, text] : log.entries()) {
        // The skipped line is an additional message of the USB search. Without this exception the
        // unknown serial number would yield two errors instead of one.
        if (priority == Poco::Message::PRIO_ERROR && text != "ERROR: Device not found") {
            result.push_back(text);
        }
    }
    return result;
}

// Each transport says itself whether it carries the long command forms: only the CP2130 bridge does not.
TEST(CtrlInterfaceFactory, EachTransportAnswersHttpOrBulkUsb)
{
    // The objects are asked without being opened, so the answer depends on the type and not on a
    // connection.
    EXPECT_FALSE(CtrlUsbInterface("CP-0001", 500).isHttpOrBulkUsb());
    EXPECT_TRUE(CtrlBulkUsbInterface("ST-0042", 500, Corvane::Testing::kStVendorId, Corvane::Testing::kStProductId)
                    .isHttpOrBulkUsb());
    EXPECT_TRUE(CtrlHttpInterface().isHttpOrBulkUsb());
    EXPECT_TRUE(CtrlHttpsInterface().isHttpOrBulkUsb());
}

TEST(CtrlInterfaceFactory, OpensTheTransportOfTheDeviceType)
{
    ScopedFakeClock clock;
    // Declared before the transports and therefore destroyed after them, so it is still there when
    // they release their handles.
    FakeUsbBackend usb;
    usb.add(std::make_shared<FakeCp2130UsbDevice>("CP-0001"));
    usb.add(Corvane::Testing::makeStBulkDevice());
    ControllerSimulator sim;

    std::unique_ptr<ICtrlInterface> bridge = CtrlInterfaceFactory::open("usb", "CP-0001");
    ASSERT_NE(bridge, nullptr);
    EXPECT_NE(dynamic_cast<CtrlUsbInterface *>(bridge.get()), nullptr);
    EXPECT_FALSE(bridge->isHttpOrBulkUsb());

    std::unique_ptr<ICtrlInterface> bulk = CtrlInterfaceFactory::open("usb", "ST-0042");
    ASSERT_NE(bulk, nullptr);
    EXPECT_NE(dynamic_cast<CtrlBulkUsbInterface *>(bulk.get()), nullptr);

    LogCapture log;
    std::unique_ptr<ICtrlInterface> http = CtrlInterfaceFactory::open("http", sim.address());
    ASSERT_NE(http, nullptr);
    // The cast has to fail here, which rules out that "http" was served by the TLS transport.
    EXPECT_EQ(dynamic_cast<CtrlHttpsInterface *>(http.get()), nullptr);
    EXPECT_TRUE(log.contains("Opening http connection"));
    // Opened means the connect test ran.
    EXPECT_EQ(sim.requestCount("/loopback"), 1u);
    // Both USB transports must be gone before the handles are counted, as an open one still holds
    // its handle.
    bridge.reset();
    bulk.reset();
    EXPECT_EQ(usb.liveHandles, 0);
}

TEST(CtrlInterfaceFactory, RefusalsGiveNoTransportAndOneErrorLine)
{
    ScopedFakeClock clock;
    FakeUsbBackend usb;
    const struct {
        const char *type;
        const char *address;
        const char *error;
    } rows[] = {
        {"", "", "Cannot recognize device type"},
        {"mock", "", "Cannot recognize device type"},
        {"HTTPS", "127.0.0.1", "Cannot recognize device type"},
        {"usb", "NO-SUCH-SERIAL", "No USB device found"},
        {"https", "127.0.0.1:", "Cannot parse connection address"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.address);
        LogCapture log;
        EXPECT_EQ(CtrlInterfaceFactory::open(row.type, row.address), nullptr);
        EXPECT_EQ(errors(log), std::vector<std::string>{row.error});
    }
}

} // namespace
