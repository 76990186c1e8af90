/*
 * Checks what a sensor record reports from the packed numbers set on it: version texts, the
 * connected state, capability flags and radio profiles. The tests fill a SensorInfo through its
 * setters and read the result from toJson or from the getters. Capabilities come from the model
 * bits of the hardware id together with the extcap bits, while the firmware text also depends on
 * the global capabilityFlags.
 */
#include "SensorInfo.h"

#include "CapabilityFlags.h"
#include "ScopedSessionRecord.h"

#include <gtest/gtest.h>

using namespace Corvane;
using nlohmann::json;

namespace {

// The raw model number starts at bit 18 of the hardware id, so model 6 gives 0x180000.
constexpr std::uint32_t hwidOfModel(std::uint32_t rawModel)
{
    return rawModel << 18;
}

json capabilitiesOf(std::uint32_t hwid, std::uint32_t extcap)
{
    SensorInfo info;
    info.setHwid(hwid);
    info.setExtcap(extcap);
    json out = json::object();
    info.toJson(out);
    return out["capabilities"];
}

} // namespace

TEST(SensorInfoTest, NewRecordTexts)
{
    const SensorInfo info;
    json out = json::object();
    EXPECT_TRUE(info.toJson(out));
    EXPECT_EQ(out["firmware_vers"], "n.a.");
    EXPECT_EQ(out["hardware_vers"], "n.a.");
    EXPECT_EQ(out["type"], "n.a.");
    EXPECT_EQ(out["connected"], false);
    EXPECT_EQ(out["firmware_vers_internal"], "0.0.0");
    EXPECT_EQ(out["serial_number"], "");
    for (const auto &item : out["capabilities"].items()) {
        EXPECT_EQ(item.value(), false) << item.key();
    }
    // The loop above would also pass on an empty object, so the number of flags is pinned as well.
    EXPECT_EQ(out["capabilities"].size(), 11u);
    EXPECT_EQ(info.getRadioProfileAtStartup(), "UNKNOWN");
    EXPECT_EQ(info.getRadioProfileInEeprom(), "UNKNOWN");
    EXPECT_EQ(info.getModelGeneration(), "n.a.");
}

TEST(SensorInfoTest, ConnectedNeedsBothVersions)
{
    SensorInfo info;
    info.setHardwareVers(0x10000);
    // A hardware version alone does not count as connected.
    EXPECT_FALSE(info.isConnected());
    info.setFirmwareVers(0x10001);
    EXPECT_TRUE(info.isConnected());
}

TEST(SensorInfoTest, CapabilitiesByModelAndBits)
{
    struct Case {
        std::uint32_t hwid;
        std::uint32_t extcap;
        json expectedTrue;
    };
    // Each row names the flags that must be true; the others must be false. Bit 0x10 gives
    // shape1_fields on model 2, but on model 6, which has rcs_editable, it also gives
    // rcs_editable_per_field. Models 39 and 40 mark an edge: the first has three flags, the second
    // none.
    const Case cases[] = {
        {hwidOfModel(6), 0, {"long_range", "rcs_editable"}},
        {hwidOfModel(6), 0x10, {"long_range", "rcs_editable", "rcs_editable_per_field", "shape1_fields"}},
        {hwidOfModel(4) | (1u << 27), 0, {"rcs_editable"}},
        {hwidOfModel(20), 0, {"static_objects_detection", "download_debug_info"}},
        {hwidOfModel(2), 0x10, {"shape1_fields"}},
        {0x4000000, 0, {"w_chirp_fcc"}},
        {hwidOfModel(39), 0, {"rcs_editable", "long_range", "teachin"}},
        {hwidOfModel(40), 0, json::array()},
        {0,
         0x1FF,
         {"reduced_power", "static_objects_detection", "rcs_editable", "rcs_editable_per_field", "download_debug_info",
          "shape1_fields", "w_chirp", "w_chirp_fcc", "environmental_robustness_2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.hwid) + "/" + std::to_string(c.extcap));
        const json capabilities = capabilitiesOf(c.hwid, c.extcap);
        for (const auto &item : capabilities.items()) {
            bool expected = false;
            for (const auto &name : c.expectedTrue) {
                expected = expected || name == item.key();
            }
            EXPECT_EQ(item.value(), expected) << item.key();
        }
    }
    SensorInfo r620;
    r620.setHwid(hwidOfModel(20));
    EXPECT_TRUE(r620.supportsLongSerialNumber());
    // No extcap was set on this record, so the model alone makes bit 7 count as present. The plain
    // record below needs the real bit, 0x80.
    EXPECT_TRUE(r620.hasExtcapBit7());
    SensorInfo plain;
    EXPECT_FALSE(plain.supportsLongSerialNumber());
    plain.setExtcap(0x80);
    EXPECT_TRUE(plain.supportsLongSerialNumber());
}

TEST(SensorInfoTest, FirmwareVersionFollowsTheRevision)
{
    const Testing::ScopedSessionRecord saved;
    SensorInfo info;
    info.setFamily(2);
    // The major number sits in the upper 16 bits and the minor in the lower 16. 261 is 0x105, so
    // keeping only its low byte gives the 5 expected once the flag is on.
    info.setFirmwareVers((261u << 16) | 7u);
    capabilityFlags.supportsParamRev28 = false;
    EXPECT_EQ(info.getFirmwareVersText(), "261.7");
    capabilityFlags.supportsParamRev28 = true;
    // The same record gives another text after the flag changes, so the text must be built when it
    // is read and not when the version is set.
    EXPECT_EQ(info.getFirmwareVersText(), "5.7");
}

TEST(SensorInfoTest, RadioProfilesInTheirArgumentOrder)
{
    SensorInfo info;
    // The EEPROM profile comes first and the startup profile second. Two different values are used
    // so that swapped arguments would be noticed.
    info.setRadioProfiles(2, 0);
    EXPECT_EQ(info.getRadioProfileInEeprom(), "W CHIRP");
    EXPECT_EQ(info.getRadioProfileAtStartup(), "FULL POWER");
}
