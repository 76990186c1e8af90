/*
 * Checks the sensor parameter object, which keeps a map of JSON members and writes them back with
 * fixed types and derived entries. Stored JSON goes in through parse, or values come in through
 * setFieldOutputGroup, setSensorInfo and update, and toJson or the map shows the outcome. A key
 * that is absent is treated differently from one that holds zero, above all for capabilities.
 * Refused calls must leave the map as it was.
 */
#include "SensorParam.h"

#include <gtest/gtest.h>

using namespace Corvane;
using nlohmann::json;

namespace {

constexpr std::uint32_t hwidOfModel(std::uint32_t rawModel)
{
    return rawModel << 18;
}

json written(const json &stored)
{
    SensorParam sensor;
    sensor.parse(&stored);
    json out = json::object();
    sensor.toJson(out);
    return out;
}

// Capability flags are written even when they are false, so the expected object has to list them
// with that value.
json noCapabilities()
{
    json capabilities = json::object();
    for (const char *key :
         {"reduced_power", "static_objects_detection", "rcs_editable", "rcs_editable_per_field", "download_debug_info",
          "long_range", "shape1_fields", "w_chirp", "w_chirp_fcc", "environmental_robustness_2", "teachin"}) {
        capabilities[key] = false;
    }
    return capabilities;
}

} // namespace

TEST(SensorParamTest, EmptySensorWritesTheAlwaysKeysOnly)
{
    // clang-format off
    const json expected = {{"status", ""},          {"status_detail", ""}, {"model", ""},
                           {"firmware_vers", ""},   {"firmware_vers_internal", ""},
                           {"hardware_vers", ""},   {"serial_number", ""}, {"type", "n.a."},
                           {"capabilities", noCapabilities()}};
    // The whole object is compared, so an extra key such as "id" or "connected" would fail as much
    // as a missing one.
    EXPECT_EQ(written(json::object()), expected);
}

TEST(SensorParamTest, CapabilitiesNeedTheirKeysPresent)
{
    // Rows come in groups that differ by one key. With extcap 0x4 alone rcs_editable is false, and
    // adding hwid 0 makes it true, so presence counts and not the value. By contrast long_range
    // and teachin need only hwid, and reduced_power, shape1_fields, w_chirp and
    // environmental_robustness_2 need only extcap.
    struct Case {
        json stored;
        const char *capability;
        bool expected;
    };
    // clang-format on
    const Case cases[] = {
        {{{"extcap", 0x4}}, "rcs_editable", false},
        {{{"extcap", 0x4}, {"hwid", 0}}, "rcs_editable", true},
        {{{"extcap", 0x14}, {"hwid", 0}}, "rcs_editable_per_field", true},
        {{{"hwid", hwidOfModel(8)}}, "static_objects_detection", false},
        {{{"hwid", hwidOfModel(8)}, {"extcap", 0}}, "static_objects_detection", true},
        {{{"hwid", hwidOfModel(8)}}, "download_debug_info", false},
        {{{"hwid", hwidOfModel(8)}, {"extcap", 0}}, "download_debug_info", true},
        {{{"hwid", hwidOfModel(6)}}, "long_range", true},
        {{{"hwid", hwidOfModel(6)}}, "rcs_editable", false},
        {{{"hwid", hwidOfModel(11)}}, "teachin", true},
        {{{"hwid", 0x4000000u}}, "w_chirp_fcc", false},
        {{{"hwid", 0x4000000u}, {"extcap", 0}}, "w_chirp_fcc", true},
        {{{"extcap", 0x1}}, "reduced_power", true},
        {{{"extcap", 0x10}}, "shape1_fields", true},
        {{{"extcap", 0x20}}, "w_chirp", true},
        {{{"extcap", 0x100}}, "environmental_robustness_2", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.dump() + " " + c.capability);
        EXPECT_EQ(written(c.stored)["capabilities"][c.capability], c.expected);
    }
    // The type name needs no extcap, unlike rcs_editable for the same model.
    EXPECT_EQ(written({{"hwid", hwidOfModel(6)}})["type"], "R610A-WL");
}

TEST(SensorParamTest, NumbersAreWrittenWithTheirSignedness)
{
    // Groups are written as signed 32-bit numbers and pitch as signed 16-bit, so 4294967294
    // becomes -2 and 65535 becomes -1. The x value is unsigned 16-bit, which turns -1 into 65535.
    // An acc_enable of 2 means off, and an empty masking_sensitivity is left out.
    const json out = written({{"group", 4294967295u},
                              {"field2_output_group", 4294967294u},
                              {"pitch", 65535},
                              {"x", -1},
                              {"acc_enable", 2},
                              {"connected", 1},
                              {"masking_sensitivity", ""}});
    EXPECT_EQ(out["group"], -1);
    EXPECT_EQ(out["field2_output_group"], -2);
    EXPECT_EQ(out["pitch"], -1);
    EXPECT_EQ(out["x"], 65535);
    EXPECT_EQ(out["acc_enable"], false);
    EXPECT_EQ(out["connected"], true);
    EXPECT_FALSE(out.contains("masking_sensitivity"));
}

TEST(SensorParamTest, FieldOutputGroupIndexIsBounded)
{
    SensorParam sensor;
    EXPECT_TRUE(sensor.setFieldOutputGroup(3, 9));
    std::uint32_t group = 0;
    ASSERT_TRUE(sensor.getFieldOutputGroup(3, group));
    EXPECT_EQ(group, 9u);
    // The index counts from 0 but the key counts from 1, so index 3 is stored as
    // field4_output_group and is the last one accepted.
    EXPECT_EQ(sensor.getMap().count("field4_output_group"), 1u);

    // Plain auto takes a copy here; a reference to the live map would compare it with itself
    // below.
    const auto before = sensor.getMap();
    EXPECT_FALSE(sensor.setFieldOutputGroup(4, 1));
    EXPECT_EQ(sensor.getMap(), before);
    EXPECT_FALSE(sensor.getFieldOutputGroup(4, group));
}

TEST(SensorParamTest, UpdateMergesBySensorId)
{
    SensorParam mine;
    const json own = {
        {"id", 2}, {"firmware_vers", "1.2"}, {"firmware_vers_internal", "0.1.2"}, {"x", 10}, {"acc_enable", 1}};
    mine.parse(&own);
    SensorParam other;
    const json theirs = {{"id", 2}, {"acc_enable", 2}, {"x", 20}, {"status", "Running"}};
    other.parse(&theirs);
    ASSERT_TRUE(mine.update(other));
    // The incoming 2 is stored as 0, in line with 2 being written as false.
    EXPECT_EQ(mine.getMap().at("acc_enable"), 0);
    EXPECT_EQ(mine.getString("firmware_vers"), "1.2");
    // This key is an exception to the merge: the other sensor does not carry it, yet the old
    // "0.1.2" is gone, while firmware_vers keeps its text.
    EXPECT_EQ(mine.getString("firmware_vers_internal"), "");
    EXPECT_EQ(mine.getString("status"), "Running");
    std::uint16_t x = 0;
    mine.getX(x);
    EXPECT_EQ(x, 20);

    const auto before = mine.getMap();
    SensorParam stranger;
    const json three = {{"id", 3}, {"x", 99}};
    stranger.parse(&three);
    EXPECT_FALSE(mine.update(stranger));
    // A sensor without an id is refused just like one with another id.
    EXPECT_FALSE(mine.update(SensorParam()));
    EXPECT_EQ(mine.getMap(), before);
}

TEST(SensorParamTest, SensorInfoGivesTheIdentityKeys)
{
    SensorInfo info;
    info.setSerialNumber("AB123", 42);
    info.setFamily(0);
    info.setFirmwareVers(0x00030002);
    info.setHardwareVers(0x00010000);
    info.setFirmwareVersInternal(0x00010203);
    SensorParam sensor;
    sensor.setSensorInfo(info);
    json out = json::object();
    sensor.toJson(out);
    EXPECT_EQ(out["serial_number"], "AB123");
    // The expected text is taken from the record because the firmware text can change with the
    // global capabilityFlags.
    EXPECT_EQ(out["firmware_vers"], info.getFirmwareVersText());
    EXPECT_EQ(out["hardware_vers"], info.getHardwareVersText());
    // The three low bytes each give one number: 0x00010203 reads as 1.2.3.
    EXPECT_EQ(out["firmware_vers_internal"], "1.2.3");
    EXPECT_EQ(out["model"], "ULVAR(V1)");
    EXPECT_EQ(out["connected"], true);
}
