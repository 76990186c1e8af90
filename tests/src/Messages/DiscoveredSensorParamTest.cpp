/*
 * Checks that a packed sensor model code is written as a model name and hardware revision, and
 * that an unset model writes neither.
 */
#include "DiscoveredSensorParam.h"

#include "ParserAndFormatters.h"

#include <gtest/gtest.h>

using Corvane::DiscoveredSensorParam;
using nlohmann::json;

TEST(DiscoveredSensorParamTest, ModelCodeGivesModelAndRevisionTexts)
{
    DiscoveredSensorParam oldFirmware;
    // This value is matched as a whole. Split into the bit ranges used below it would read as
    // model 1, revision 63, but the output has a fixed name and no hw_rev.
    oldFirmware.setModel(0xFFFFFF);
    oldFirmware.setSerialNumber("AB123");
    oldFirmware.setId(4);
    json out = json::object();
    oldFirmware.toJson(out);
    EXPECT_EQ(out, (json{{"serial_number", "AB123"}, {"model_type", "R610A(FW V3.x)"}, {"id", 4}}));
    EXPECT_EQ(oldFirmware.getModelName(), "R610A(FW V3.x)");

    // Model 6 in bits 23-30, revision 2 in bits 17-22.
    const std::uint32_t code = (6u << 23) | (2u << 17);
    DiscoveredSensorParam sensor;
    sensor.setModel(code);
    out = json::object();
    sensor.toJson(out);
    EXPECT_EQ(out["model_type"], "R610A-WL");
    EXPECT_EQ(out["hw_rev"], Corvane::formatSensorHwVersion(6, 2));

    // The name must also be readable from a copy.
    const DiscoveredSensorParam copy = sensor;
    EXPECT_EQ(copy.getModelName(), "R610A-WL");
}

TEST(DiscoveredSensorParamTest, UnsetModelWritesNoModelTexts)
{
    DiscoveredSensorParam sensor;
    json out = json::object();
    sensor.toJson(out);
    EXPECT_EQ(out, json::object());
}
