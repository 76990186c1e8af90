/*
 * Pins how a device's announced name turns into a controller type number, a short model code and a
 * serial, and then the JSON that the network and USB discovery records build from those parts. The
 * same three helpers explain the model and serial values expected in the records. JSON is compared
 * as dumped text, so key names, key order and number formatting count as part of the contract.
 */
#include "DeviceDiscoveryInfoEth.h"
#include "DeviceDiscoveryInfoUsb.h"
#include "IDeviceDiscoveryInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Corvane;

// Matching is case sensitive and anchored at the start, so "k410a-pns" and "Printer K410A" give 0.
// Longer prefixes must win over the bare family name: "K410A-FX1 22" gives 3, while "K410A-PX1 9"
// falls back to the 1 of "K410A".
TEST(DeviceDiscoveryInfo, ControllerTypeFromNameTakesTheFirstMatchingPrefix)
{
    // clang-format off
    const std::vector<std::pair<std::string, int>> cases = {
        {"K410A-PNS 123", 1},   {"K410A-FX1 22", 3},  {"K410A-CX1", 2},      {"ZAN-B01 7", 1},
        {"K410A-PX1 9", 1},     {"K410A", 1},         {"K410", 0},           {"ZAN-02 5", 4},
        {"K420A-X1 1", 4},      {"K430A-X1 1", 5},    {"K410B-PX1 1", 6},    {"K410B-FX1 1", 8},
        {"K410B-CX1 1", 7},     {"K410B", 6},         {"K420B-X1", 9},       {"K430B-X1", 10},
        {"CP2130 USB- to-SPI Bridge", 1},            {"CP2130 USB-to-SPI Bridge", 0},
        {"k410a-pns", 0},       {"", 0},              {"Printer K410A", 0},
    };
    // clang-format on
    for (const auto &[name, type] : cases) {
        EXPECT_EQ(controllerTypeFromName(name), type) << name;
    }
}

TEST(DeviceDiscoveryInfo, CodesAndSerials)
{
    // The index is the type number. The empty entries at 0 and 11 cover the unknown type and the
    // first number past the last model.
    const std::vector<std::string> codes = {"",        "K410A-PNS", "K410A-C", "K410A-F", "K420A", "K430A",
                                            "K410B-P", "K410B-C",   "K410B-F", "K420B",   "K430B", ""};
    for (int type = 0; type < static_cast<int>(codes.size()); ++type) {
        EXPECT_EQ(controllerCodeFromType(type), codes[static_cast<std::size_t>(type)]) << type;
    }
    EXPECT_EQ(controllerCodeFromType(-1), "");
    // The serial is whatever follows the first space, so a later space belongs to it.
    EXPECT_EQ(serialFromName("K420A-X1 AB 12"), "AB 12");
    EXPECT_EQ(serialFromName("K420A-X1"), "");
    EXPECT_EQ(serialFromName("K420A-X1 "), "");
    EXPECT_EQ(serialFromName(" lead"), "lead");
}

TEST(DeviceDiscoveryInfo, NetworkRecordJson)
{
    DeviceDiscoveryInfoEth resolved("K420A-X1 SN-77", "ctrl-77.local.", 80, 4, "192.168.0.20", true);
    EXPECT_EQ(resolved.getProtoIdentifier(), "https");
    EXPECT_EQ(resolved.toJson().dump(),
              R"({"address":"192.168.0.20","connection_string":"https://192.168.0.20:80","host":"ctrl-77.local.",)"
              R"("model":"K420A","model_accurate":true,"name":"K420A-X1 SN-77","pingable":true,"port":80,)"
              R"("proto_identifier":"192.168.0.20:80","protocol":"https","serial":"SN-77"})");
    // A signed and an unsigned 80 dump to the same text, so the stored number type needs its own
    // check.
    EXPECT_TRUE(resolved.toJson()["port"].is_number_unsigned());

    // Not yet resolved, and a name that gives no type.
    const DeviceDiscoveryInfoEth unresolved("Mystery", "m.local.", 443, 0, "", false);
    EXPECT_EQ(unresolved.toJson().dump(),
              R"({"address":"","connection_string":"https://:443","host":"m.local.","model":"",)"
              R"("model_accurate":true,"name":"Mystery","pingable":false,"port":443,"proto_identifier":":443",)"
              R"("protocol":"https","serial":""})");

    // Records are plain values; a copy is independent of its original.
    DeviceDiscoveryInfoEth copy = resolved;
    resolved.setAddress("10.0.0.1");
    EXPECT_EQ(copy.address(), "192.168.0.20");
    const std::unique_ptr<IDeviceDiscoveryInfo> owned = std::make_unique<DeviceDiscoveryInfoEth>(copy);
    EXPECT_EQ(owned->toJson()["address"], "192.168.0.20");
}

TEST(DeviceDiscoveryInfo, UsbRecordJson)
{
    // No type is passed in: the record derives 8 from the "K410B-FX1" prefix, and 8 gives the
    // model "K410B-F".
    const DeviceDiscoveryInfoUsb bulk("K410B-FX1 TI 0007", "TI-0007", true);
    EXPECT_EQ(bulk.getProtoIdentifier(), "usb");
    EXPECT_EQ(bulk.controllerType(), 8);
    EXPECT_EQ(bulk.toJson().dump(),
              R"({"connection_string":"usb://TI-0007","model":"K410B-F","model_accurate":true,)"
              R"("name":"K410B-FX1 TI 0007","proto_identifier":"TI-0007","protocol":"usb","serial":"TI 0007"})");

    // The code of type 1 must itself be a recognised prefix, or a name built from it would lose
    // its model.
    const DeviceDiscoveryInfoUsb bridge(controllerCodeFromType(1) + " CP-0001", "CP-0001", false);
    EXPECT_EQ(bridge.toJson().dump(),
              R"({"connection_string":"usb://CP-0001","model":"K410A-PNS","model_accurate":false,)"
              R"("name":"K410A-PNS CP-0001","proto_identifier":"CP-0001","protocol":"usb","serial":"CP-0001"})");
}

} // namespace
