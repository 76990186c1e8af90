/*
 * Checks how dynamic configurations are parsed, written and merged at two levels: a configuration
 * holds parts per sensor, and each part holds fields. On a merge the incoming list decides which
 * elements remain and in which order, while the stored elements only fill in values the incoming
 * ones lack. An incoming element whose id isn't stored is completed from the first stored element.
 * Both levels follow this rule, so a change to one usually has to be made in the other.
 */
#include "DynamicConfigParam.h"

#include <gtest/gtest.h>

using namespace Corvane;
using nlohmann::json;

namespace {

// Parses a JSON value into a bag. Several callers pass a temporary and use the bag after it is
// gone, so the tests count on the bag holding its own values.
template <class Bag>
Bag bagOf(const json &value)
{
    Bag bag;
    bag.parse(&value);
    return bag;
}

template <class Bag>
json written(const Bag &bag)
{
    json out = json::object();
    bag.toJson(out);
    return out;
}

} // namespace

TEST(DynamicConfigParamTest, ChildArraysAreWrittenThroughTheirBags)
{
    EXPECT_EQ(written(bagOf<DynamicConfigParam>({{"id", 1}, {"checksum", 7}})), (json{{"id", 1}, {"checksum", 7}}));
    // An empty list is written as an empty list, whereas the bag above, which has no such key,
    // writes none.
    EXPECT_EQ(written(bagOf<DynamicConfigParam>({{"id", 1}, {"sensor_configs", json::array()}})),
              (json{{"id", 1}, {"sensor_configs", json::array()}}));

    // The unknown "note" is dropped on writing, and shape_type appears although the input doesn't
    // have it.
    const json field = {{"id", 1}, {"distance", 500}, {"note", "x"}};
    const auto part = bagOf<SensorDynamicConfigParam>({{"sensor_id", 1}, {"fields", json::array({field})}});
    EXPECT_EQ(written(part), (json{{"sensor_id", 1},
                                   {"fields", json::array({{{"id", 1}, {"distance", 500}, {"shape_type", "cone"}}})}}));

    // Parsing accepts a list element that isn't an object. The type error comes only when the list
    // is read, and the output vector stays empty.
    const auto bad = bagOf<DynamicConfigParam>({{"sensor_configs", json::array({1})}});
    std::vector<SensorDynamicConfigParam> parts;
    EXPECT_THROW(bad.getSensorDynamicConfigs(parts), json::type_error);
    EXPECT_TRUE(parts.empty());
}

TEST(DynamicConfigParamTest, MergeTakesTheIncomingSensorsInTheirOrder)
{
    const json fields1 = json::array({{{"id", 1}, {"distance", 100}}});
    const json fields2 = json::array({{{"id", 1}, {"distance", 200}}});
    auto mine = bagOf<DynamicConfigParam>({{"id", 1},
                                           {"checksum", 5},
                                           {"sensor_configs", json::array({{{"sensor_id", 1}, {"fields", fields1}},
                                                                           {{"sensor_id", 2}, {"fields", fields2}}})}});
    // Sensor 2 is known to the stored configuration, sensor 3 is not, and sensor 1 is absent here
    // and therefore disappears from the result.
    const auto other = bagOf<DynamicConfigParam>(
        {{"sensor_configs",
          json::array({{{"sensor_id", 2}, {"fields", json::array({{{"id", 1}, {"fov_left", 10}}})}},
                       {{"sensor_id", 3}, {"fields", json::array({{{"id", 1}, {"fov_left", 20}}})}}})}});
    ASSERT_TRUE(mine.update(other));
    std::uint32_t checksum = 0;
    ASSERT_TRUE(mine.getChecksum(checksum));
    EXPECT_EQ(checksum, 5u); // other has none

    const json out = written(mine);
    ASSERT_EQ(out["sensor_configs"].size(), 2u);
    EXPECT_EQ(out["sensor_configs"][0]["sensor_id"], 2);
    // Sensor 2 keeps its stored distance and gains the incoming fov_left.
    EXPECT_EQ(out["sensor_configs"][0]["fields"][0]["distance"], 200);
    EXPECT_EQ(out["sensor_configs"][0]["fields"][0]["fov_left"], 10);
    EXPECT_EQ(out["sensor_configs"][1]["sensor_id"], 3);
    EXPECT_EQ(out["sensor_configs"][1]["fields"][0]["distance"], 100); // from the first part
    EXPECT_EQ(out["sensor_configs"][1]["fields"][0]["fov_left"], 20);

    // An empty incoming list still counts as a list, so the update succeeds and takes the new
    // checksum. Without the list key the update reports false.
    ASSERT_TRUE(mine.update(bagOf<DynamicConfigParam>({{"checksum", 9}, {"sensor_configs", json::array()}})));
    ASSERT_TRUE(mine.getChecksum(checksum));
    EXPECT_EQ(checksum, 9u);
    EXPECT_FALSE(mine.update(bagOf<DynamicConfigParam>({{"checksum", 1}})));
}

// The stored sensor 2 has no fields to merge with, so the incoming part is completed from the
// first stored part instead, which is where distance 1 comes from.
TEST(DynamicConfigParamTest, MatchingSensorWithoutFieldsCountsAsUnmatched)
{
    auto mine = bagOf<DynamicConfigParam>(
        {{"sensor_configs", json::array({{{"sensor_id", 1}, {"fields", json::array({{{"id", 1}, {"distance", 1}}})}},
                                         {{"sensor_id", 2}}})}});
    const auto other = bagOf<DynamicConfigParam>(
        {{"sensor_configs",
          json::array({{{"sensor_id", 2}, {"fields", json::array({{{"id", 1}, {"fov_left", 5}}})}}})}});
    ASSERT_TRUE(mine.update(other));
    const json out = written(mine);
    ASSERT_EQ(out["sensor_configs"].size(), 1u);
    EXPECT_EQ(out["sensor_configs"][0]["sensor_id"], 2);
    EXPECT_EQ(out["sensor_configs"][0]["fields"][0]["distance"], 1);
    EXPECT_EQ(out["sensor_configs"][0]["fields"][0]["fov_left"], 5);
}

// With nothing stored there is no first element to complete from, so the incoming elements are
// taken as they are. This holds for the sensor list and for the field list inside a part.
TEST(DynamicConfigParamTest, MergeIntoAnEmptyListKeepsTheIncomingElements)
{
    auto mine = bagOf<DynamicConfigParam>({{"sensor_configs", json::array()}});
    const json incoming = {{"sensor_id", 4}, {"fields", json::array({{{"id", 2}, {"distance", 300}}})}};
    ASSERT_TRUE(mine.update(bagOf<DynamicConfigParam>({{"sensor_configs", json::array({incoming})}})));
    const json out = written(mine);
    ASSERT_EQ(out["sensor_configs"].size(), 1u);
    EXPECT_EQ(
        out["sensor_configs"][0],
        (json{{"sensor_id", 4}, {"fields", json::array({{{"id", 2}, {"distance", 300}, {"shape_type", "cone"}}})}}));

    auto part = bagOf<SensorDynamicConfigParam>({{"sensor_id", 1}, {"fields", json::array()}});
    ASSERT_TRUE(
        part.update(bagOf<SensorDynamicConfigParam>({{"fields", json::array({{{"id", 3}, {"fov_right", 7}}})}})));
    EXPECT_EQ(written(part)["fields"], json::array({{{"id", 3}, {"fov_right", 7}, {"shape_type", "cone"}}}));
}

// Field 4 matches neither stored field, so it takes distance 100 from field 1. Its own fov_left 45
// wins over the stored 30, and fields 1 and 2 are gone afterwards.
TEST(SensorDynamicConfigParamTest, UnmatchedFieldIsCompletedFromTheFirstField)
{
    auto mine = bagOf<SensorDynamicConfigParam>(
        {{"sensor_id", 1},
         {"fields", json::array({{{"id", 1}, {"distance", 100}, {"fov_left", 30}}, {{"id", 2}, {"distance", 200}}})}});
    const auto other = bagOf<SensorDynamicConfigParam>({{"fields", json::array({{{"id", 4}, {"fov_left", 45}}})}});
    ASSERT_TRUE(mine.update(other));
    const json out = written(mine);
    EXPECT_EQ(out["sensor_id"], 1);
    EXPECT_EQ(out["fields"], json::array({{{"id", 4}, {"distance", 100}, {"fov_left", 45}, {"shape_type", "cone"}}}));
    // Without a field list in the incoming part there is nothing to merge, and the update reports
    // false.
    EXPECT_FALSE(mine.update(bagOf<SensorDynamicConfigParam>({{"sensor_id", 1}})));
}
