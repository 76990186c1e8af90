// Firmware update of the fieldbus module: the blocks on each link and the faults.
#include "ComManagerFirmwareUpdateFixture.h"

#include "CapabilityFlags.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

class FirmwareUpdateFieldbusTest : public FirmwareUpdateTest {};

TEST_P(FirmwareUpdateFieldbusTest, FieldbusModuleUpdateStreamsTheFileInBlockUnits)
{
    struct Case {
        u32 length;
        std::vector<u16> blocks; // on this link
    };
    const bool http = link() == Link::Http;
    const std::vector<Case> cases = http ? std::vector<Case>{{2000, {992, 992, 16}}, {1984, {992, 992, 0}}}
                                         : std::vector<Case>{{90, {45, 45, 0}}, {100, {45, 45, 10}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<u8> bytes(c.length);
        u32 sum = 0;
        for (u32 i = 0; i < c.length; ++i) {
            bytes[i] = static_cast<u8>(i * 31 + 7);
            sum += bytes[i];
        }
        const std::string path = file("a-very-long-module-firmware-name.nxf", bytes);
        forget();
        ASSERT_TRUE(manager.runFwUpdateNetx(path));
        const auto fw = controller.state().firmware;
        EXPECT_EQ(fw.netxImage, bytes);
        EXPECT_EQ(fw.netxBlockSizes, c.blocks);
        EXPECT_EQ(fw.netxCounters, (std::vector<u8>{0, 1, 2}));
        EXPECT_EQ(fw.netxChecksums.back(), sum);
        // u8 0, the length, the name's first 20 bytes without a terminator.
        ASSERT_GE(fw.netxStartPayload.size(), 25u);
        EXPECT_EQ(ZANUtils_readU32BE(fw.netxStartPayload.data() + 1), c.length);
        EXPECT_EQ(std::string(fw.netxStartPayload.begin() + 5, fw.netxStartPayload.begin() + 25),
                  "a-very-long-module-f");
        EXPECT_EQ(controller.state().resetNextArguments, (std::vector<u8>{1, 1}));
        controller.configure([](SimulatedController::State &s) { s.resetNextArguments.clear(); });
    }
}

TEST_P(FirmwareUpdateFieldbusTest, FieldbusModuleFailures)
{
    const std::string path = file("fw.nxf", std::vector<u8>(100, 3));
    // A refused checksum: the module did not take the file.
    deviateTimes(ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION, SimDeviation::nack(4), 2);
    EXPECT_FALSE(manager.runFwUpdateNetx(path));
    EXPECT_TRUE(controller.state().firmware.netxImage.empty());

    // The CP2130 link moves 45-byte blocks whatever unit the module names, 0 included. Over HTTP a unit of 0,
    // one larger than a packet, or a start reply too short to carry one leaves no block size: no data goes,
    // but the module, reset already, gets its close and its final reset.
    struct UnitCase {
        u32 unit;
        bool shortReply;
    };
    for (const UnitCase &u : {UnitCase{0, false}, UnitCase{1008, false}, UnitCase{16, true}}) {
        SCOPED_TRACE(u.unit);
        if (u.shortReply && link() != Link::Http) {
            continue; // the bridge's fixed packets always carry the whole reply
        }
        controller.configure([&u](SimulatedController::State &s) {
            s.firmware.netxBlockUnit = u.unit;
            s.firmware.netxBlockSizes.clear();
            s.resetNextArguments.clear();
        });
        if (u.shortReply) {
            deviateTimes(ZAN_CMD_NETX_FWUPDATE_START_SESSION, SimDeviation::ack({0, 0}), 1);
        }
        forget();
        if (link() == Link::Http) {
            EXPECT_FALSE(manager.runFwUpdateNetx(path));
            EXPECT_TRUE(controller.requests(ZAN_CMD_NETX_FWUPDATE_DATA).empty());
            EXPECT_FALSE(controller.requests(ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION).empty());
            EXPECT_TRUE(log.contains("Block unit " + std::to_string(u.shortReply ? 0 : u.unit) + " refused"));
        } else {
            EXPECT_TRUE(manager.runFwUpdateNetx(path));
            EXPECT_EQ(controller.state().firmware.netxBlockSizes, (std::vector<u16>{45, 45, 10}));
        }
        EXPECT_EQ(controller.state().resetNextArguments, (std::vector<u8>{1, 1}));
    }

    // A refused start: no data, no close and no final reset.
    controller.configure([](SimulatedController::State &s) {
        s.firmware.netxBlockUnit = 16;
        s.resetNextArguments.clear();
    });
    deviateTimes(ZAN_CMD_NETX_FWUPDATE_START_SESSION, SimDeviation::nack(4), 2);
    forget();
    EXPECT_FALSE(manager.runFwUpdateNetx(path));
    EXPECT_TRUE(controller.requests(ZAN_CMD_NETX_FWUPDATE_DATA).empty());
    EXPECT_TRUE(controller.requests(ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION).empty());
    EXPECT_EQ(controller.state().resetNextArguments, (std::vector<u8>{1}));
    EXPECT_TRUE(log.contains("Session open command fail"));

    // A refused block stops the transfer; close and reset still follow.
    controller.configure([](SimulatedController::State &s) { s.firmware.netxBlockUnit = 16; });
    deviateTimes(ZAN_CMD_NETX_FWUPDATE_DATA, SimDeviation::nack(4), 5);
    controller.configure([](SimulatedController::State &s) { s.resetNextArguments.clear(); });
    forget();
    EXPECT_FALSE(manager.runFwUpdateNetx(path));
    EXPECT_FALSE(controller.requests(ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION).empty());
    EXPECT_TRUE(controller.state().resetNextArguments.size() >= 2);
    EXPECT_EQ(controller.state().resetNextArguments, (std::vector<u8>{1, 1}));
    EXPECT_TRUE(capabilityFlags.fastTiming);
}

INSTANTIATE_TEST_SUITE_P(Links, FirmwareUpdateFieldbusTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
