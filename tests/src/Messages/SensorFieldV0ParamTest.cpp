/*
 * Checks how sensor fields and generic parameters turn loosely typed JSON into fixed-width numbers
 * and back. Several tests send an object through parse and toJson, so narrowing and the derived
 * shape_type show in the output. Others call setters, getters and update on one object, whose
 * stored map is the state those calls share. The last test sets the static writeJson on a JsonView
 * beside the parse and toJson route and wants the same text or the same error.
 */
#include "GenericParam.h"
#include "SensorFieldV0Param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Corvane;
using nlohmann::json;

namespace {

json written(const json &stored)
{
    SensorFieldV0Param field;
    field.parse(&stored);
    json out = json::object();
    field.toJson(out);
    return out;
}

} // namespace

// The type is derived while writing, so even an empty object gets one. A single non-zero width is
// enough for a corridor.
TEST(SensorFieldV0ParamTest, ShapeTypeFollowsTheCorridorWidths)
{
    EXPECT_EQ(written(json::object())["shape_type"], "cone");
    EXPECT_EQ(written({{"corridor_left", 0}, {"corridor_right", 0}})["shape_type"], "cone");
    EXPECT_EQ(written({{"corridor_right", 150}})["shape_type"], "corridor");
    EXPECT_EQ(written({{"corridor_left", 65536}})["shape_type"], "cone"); // only the 16 bits count
}

TEST(SensorFieldV0ParamTest, WrittenValuesAreNormalisedToTheDeviceWidths)
{
    struct Case {
        const char *key;
        json stored;
        json expected;
    };
    // The gain passes through an unsigned 16-bit count of hundredths above -20, with the fraction
    // dropped: -0.005 gives 1999.5, then 1999, then -0.01. Below -20 it wraps: -20.5 gives -50,
    // then 65486, then 634.86. For working_mode only the low byte stays, so 258 becomes 2.
    const Case cases[] = {
        {"rcs_gain", 1.234, 1.23},       {"rcs_gain", -0.005, -0.01},
        {"rcs_gain", -19.94, -19.94},    {"rcs_gain", -20.5, 634.86},
        {"rcs_gain", 20, 20.0},          {"fov_left", 65535, -1},

        {"restart_timeout", -1, 65535u}, {"id", 3.7, 3u},
        {"working_mode", 258, 2u},       {"static_objects_detection", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.stored.dump());
        const json out = written({{c.key, c.stored}});
        // Must stop the test here, because operator[] on a const json has no defined result for a
        // missing key.
        ASSERT_TRUE(out.contains(c.key));
        EXPECT_EQ(out[c.key], c.expected);
        // Json numbers compare equal across their kinds (3 == 3u), so the kind needs its own
        // check.
        EXPECT_EQ(out[c.key].type(), c.expected.type());
    }
}

TEST(SensorFieldV0ParamTest, RcsGainRawValueConversions)
{
    SensorFieldV0Param field;
    // The setter takes the raw count while the map holds the scaled gain: 2000 / 100 - 20 is 0.0.
    field.setRcsGain(2000);
    EXPECT_EQ(field.getMap().at("rcs_gain").get<double>(), 0.0);
    field.setRcsGain(0);
    EXPECT_EQ(field.getMap().at("rcs_gain").get<double>(), -20.0);
    const json stored = {{"rcs_gain", 20.0}};
    field.parse(&stored);
    std::uint16_t raw = 0;
    ASSERT_TRUE(field.getRcsGain(raw));
    EXPECT_EQ(raw, 4000);
}

TEST(SensorFieldV0ParamTest, UpdateCopiesPresentKeysOfTheSameField)
{
    SensorFieldV0Param mine;
    const json own = {{"id", 1}, {"distance", 500}, {"fov_left", 45}};
    mine.parse(&own);
    SensorFieldV0Param other;
    const json theirs = {{"id", 1}, {"rcs_gain", 0.285}, {"fov_left", -30}, {"note", "x"}};
    other.parse(&theirs);
    ASSERT_TRUE(mine.update(other));
    json out = json::object();
    mine.toJson(out);
    // The distance stays because the other field lacks it, "note" is not written, and 0.285 is cut
    // to 0.28.
    EXPECT_EQ(out, (json{{"id", 1}, {"distance", 500}, {"fov_left", -30}, {"rcs_gain", 0.28}, {"shape_type", "cone"}}));

    SensorFieldV0Param otherId;
    const json two = {{"id", 2}, {"distance", 1}};
    otherId.parse(&two);
    EXPECT_FALSE(mine.update(otherId));
    EXPECT_FALSE(mine.update(SensorFieldV0Param()));
    // Starting at 0 makes a lost key visible, just as a 1 taken over from the refused field would
    // be.
    std::uint32_t distance = 0;
    mine.getDistance(distance);
    EXPECT_EQ(distance, 500);
}

TEST(GenericParamTest, ValueIsSixteenBitsWidenedWithoutSign)
{
    GenericParam param;
    const json stored = {{"id", 1}, {"value", -1}, {"extra", true}};
    param.parse(&stored);
    std::uint32_t value = 0;
    ASSERT_TRUE(param.getValue(value));
    // Widening with the sign would give 4294967295 here; the value is cut to 16 bits first and
    // then filled with zeros.
    EXPECT_EQ(value, 65535u);
    json out = json::object();
    param.toJson(out);
    EXPECT_EQ(out, (json{{"id", 1}, {"value", 65535}}));

    GenericParam empty;
    EXPECT_FALSE(empty.getValue(value));
    empty.setId(7);
    empty.setValue(12);
    out = json::object();
    empty.toJson(out);
    EXPECT_EQ(out, (json{{"id", 7}, {"value", 12}}));
}

// A field read in place writes what the bag that copied the same members writes, and refuses a wrong type with
// the bag's error, for numbers of every JSON kind at and beyond the device widths.
TEST(SensorFieldV0ParamTest, FieldReadInPlaceWritesAsTheBag)
{
    // clang-format off
    const json stored[] = {
        json::object(),
        json({{"id", 4}, {"working_mode", 1}, {"restart_timeout", 500}, {"distance", 1200}, {"rcs_gain", 0.28},
               {"static_objects_detection", true}, {"fov_left", 45}, {"fov_right", 40}, {"corridor_left", 300},
               {"corridor_right", 300}}),
        json({{"id", -1}, {"working_mode", 256.9}, {"restart_timeout", 65536}, {"distance", -70000},
               {"rcs_gain", -20.5}, {"fov_left", 32768}, {"fov_right", -32769}, {"corridor_left", 1e300},
               {"corridor_right", -1e300}}),
        json({{"id", true}, {"rcs_gain", 18446744073709551615u}, {"fov_left", -9223372036854775807LL - 1},
               {"distance", 0.999999}, {"corridor_left", 0}, {"corridor_right", 65536}, {"note", "kept out"}}),
        json({{"rcs_gain", 635.35}, {"fov_right", false}, {"restart_timeout", std::nan("")}}),
        json({{"distance", "1200"}}),
        json({{"static_objects_detection", 1}}),
        json({{"rcs_gain", nullptr}}),
        json({{"corridor_right", json::array()}}),
    };
    // clang-format on
    for (const json &object : stored) {
        SCOPED_TRACE(object.dump());
        std::string bagText;
        std::string bagError;
        try {
            bagText = written(object).dump();
        } catch (const json::exception &e) {
            bagError = e.what();
        }
        json inPlace = json::object();
        std::string viewError;
        try {
            SensorFieldV0Param::writeJson(SensorFieldV0Param::JsonView(object), inPlace);
        } catch (const json::exception &e) {
            viewError = e.what();
        }
        // Both strings stay empty on success, so an error on only one route fails here too.
        EXPECT_EQ(viewError, bagError);
        if (bagError.empty()) {
            // The text is compared because dump tells 1 from 1.0, which == on json does not.
            EXPECT_EQ(inPlace.dump(), bagText);
        }
    }
}
