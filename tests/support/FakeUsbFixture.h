// What the tests of the USB transports set up alike: virtual time, a log capture and the fake bus, the
// controllers they put on it, and at the end the check that nothing the host opened stays open.
#pragma once

#include "AnyReplyCheck.h"
#include "ComHelper.h"
#include "FakeBulkUsbDevice.h"
#include "FakeClock.h"
#include "FakeCp2130UsbDevice.h"
#include "FakeUsbBackend.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Corvane::Testing {

// The vendor and product of a controller's own bulk port (ST) and of the older one (TI).
inline constexpr u16 kStVendorId = 0x0483;
inline constexpr u16 kStProductId = 0xA437;
inline constexpr u16 kTiVendorId = 0x0451;
inline constexpr u16 kTiProductId = 0x030B;

// A controller on its own bulk port, its product string naming its model and serial number.
inline std::shared_ptr<FakeBulkUsbDevice> makeStBulkDevice(const std::string &serial = "ST-0042")
{
    return std::make_shared<FakeBulkUsbDevice>(kStVendorId, kStProductId, serial, "K420B-X1 " + serial);
}

// No handle, context or device list left open on `usb`.
inline void expectNothingOpen(const FakeUsbBackend &usb)
{
    EXPECT_EQ(usb.liveHandles, 0);
    EXPECT_EQ(usb.liveContexts, 0);
    EXPECT_EQ(usb.liveLists, 0);
}

// One exchange through the engine whose reply counts as verified whatever it holds; the engine's result.
inline int sendAcceptingAnyReply(ComHelper &helper, ZANPacket &request, ZANPacket &response, u32 attempts,
                                 u32 preSendMs, u32 preReadMs, u32 readTimeoutMs)
{
    ComHelperResponseOldNewCallback check = anyReplyCheck();
    return helper.sendCommand(&request, &response, attempts, preSendMs, preReadMs, readTimeoutMs, &check);
}

// A fixture on the fake bus; `closeLinks` lets a test's own transports go before the check.
template <class Base = ::testing::Test>
class FakeUsbFixture : public Base {
protected:
    void TearDown() override
    {
        // Whatever a test did, nothing stays open behind it.
        closeLinks();
        expectNothingOpen(usb);
    }
    virtual void closeLinks() {}

    ScopedFakeClock clock;
    LogCapture log;
    FakeUsbBackend usb;
};

} // namespace Corvane::Testing
