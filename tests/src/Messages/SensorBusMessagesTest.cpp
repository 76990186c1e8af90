/*
 * Checks the messages that assign, reset, discover and configure sensors on the bus. A request can
 * end in one of three ways: a null message when a member is missing or not allowed, a type error
 * when a member has the wrong JSON type, or a message whose values are read through getters. Some
 * numbers that do not fit are still accepted and merely marked, through sensorsNumFits or
 * getOutOfRange, so the code that uses such a message must ask before acting. The last tests
 * follow one field set from JSON into its fixed-width record.
 */
#include "AddSensorsAutomaticMessage.h"
#include "DiscoveredSensorParam.h"
#include "MessageRequests.h"
#include "ResetSensorsIdMessage.h"
#include "SensorsDiscoveryMessage.h"
#include "SensorsDiscoveryReplyMessage.h"
#include "SetR620ASensorConfigurationMessage.h"
#include "SetSensorIdMessage.h"
#include "SetSensorsIdAutomaticMessage.h"
#include "SetSensorsModelMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using Corvane::Testing::make;
using Corvane::Testing::typeErrorOf;
using nlohmann::json;

// Builds a message and hands it over as its concrete type. The result is null both when the
// request is refused and when the message is of another class, so a caller cannot tell the two
// apart.
template <class T>
std::unique_ptr<T> makeAs(const std::string &cmd, const char *params)
{
    std::unique_ptr<InputMessage> message = make(cmd, params);
    // Casting a null pointer gives null, so a refused request needs no check of its own.
    auto *typed = dynamic_cast<T *>(message.get());
    if (typed == nullptr) {
        return nullptr;
    }
    // Ownership moves only after the cast has succeeded; on the early return above, the first
    // owner still deletes the message. Without the release both owners would delete the same
    // object.
    message.release();
    return std::unique_ptr<T>(typed);
}

TEST(SensorBusMessages, AcceptedAndRefused)
{
    struct Case {
        const char *cmd;
        const char *params; // null: no "params"
        bool accepted;
    };
    // Leaving out "params" is accepted for sensor_id_assign, although an object without
    // new_node_id is refused. The j delimiter on some raw strings is needed because a model name
    // ending in a bracket and a quote would close a plain raw string early. For r620a_cfg_set, 0
    // passes as field set and as sensor, while 33 and 7 are refused, and "fields" must be present
    // even if it is empty.
    const Case cases[] = {
        {"sensor_id_assign", R"({"serial_number":"AB123"})", false},
        {"sensor_id_assign", R"({"new_node_id":3})", true},
        {"sensor_id_assign", R"({"new_node_id":258})", false}, // no node is 258: refused, not wrapped to 2
        {"sensor_id_assign", R"({"new_node_id":-1})", false},
        {"sensor_id_assign", nullptr, true},
        {"sensors_id_reset", "{}", true},
        {"sensors_id_assign_automatic", "{}", true},
        {"sensors_add_automatic", R"({"anything":1})", true},
        {"sensors_discovery", nullptr, true},
        {"sensors_model_set", "{}", false},
        {"sensors_model_set", R"j({"sensors_model":"ULVAR(V2)"})j", true},
        {"sensors_model_set", R"j({"sensors_model":"ulvar(v1)","sensors_num":3})j", false},
        {"sensors_model_set", R"({"sensors_model":"JUP","expected_sensors_model_type":"ANY"})", true},
        {"sensors_model_set", R"({"sensors_model":"JUP","expected_sensors_model_type":"nothing"})", false},
        {"r620a_cfg_set", R"({"fieldset_id":33,"sensor_id":1,"shape_type":"cone","fov_type":"","fields":[]})", false},
        {"r620a_cfg_set", R"({"fieldset_id":1,"sensor_id":7,"shape_type":"cone","fov_type":"","fields":[]})", false},
        {"r620a_cfg_set", R"({"fieldset_id":0,"sensor_id":0,"shape_type":"cone","fov_type":"","fields":[]})", true},
        {"r620a_cfg_set", R"({"fieldset_id":1,"sensor_id":1,"shape_type":"cone","fov_type":""})", false},
        {"r620a_cfg_set", R"({"fieldset_id":1,"sensor_id":1,"shape_type":"cone","fields":[]})", false},
        {"r620a_cfg_set", R"({"fieldset_id":1,"sensor_id":1,"shape_type":"cone","fov_type":"","fields":[{"id":5}]})",
         false},
    };
    // A refusal in this table is a null message; the requests that throw instead are kept for the
    // next test.
    for (const Case &c : cases) {
        EXPECT_EQ(make(c.cmd, c.params) != nullptr, c.accepted) << c.cmd << " " << (c.params ? c.params : "-");
    }
}

TEST(SensorBusMessages, TypeErrors)
{
    // The boolean is read strictly: the number 1 is not taken as true.
    EXPECT_NE(typeErrorOf("sensor_id_assign", R"({"new_node_id":1,"skip_return_cfg":1})")
                  .text.find("type must be boolean, but is number"),
              std::string::npos);
    EXPECT_NE(typeErrorOf("sensors_add_automatic", "[1]").text.find("type must be object, but is array"),
              std::string::npos);
    EXPECT_NE(typeErrorOf("sensors_model_set", R"({"sensors_model":3})").text.find("type must be string"),
              std::string::npos);
    // A boolean gain is refused with a type error, whereas new_node_id and sensors_num take true
    // as 1. The two kinds of number are read by different rules.
    const char *const rcsBool =
        R"({"fieldset_id":1,"sensor_id":1,"shape_type":"cone","fov_type":"","fields":[{"id":1,"working_mode":0,)"
        R"("restart_timeout":0,"static_objects_detection":false,"rcs_gain":true}]})";
    EXPECT_NE(typeErrorOf("r620a_cfg_set", rcsBool).text.find("type must be number"), std::string::npos);
    // The array [1,2] is a valid element of "fields" as far as JSON goes, but a field has to be an
    // object with named members.
    const char *const fieldNotObject =
        R"({"fieldset_id":1,"sensor_id":1,"shape_type":"cone","fov_type":"","fields":[[1,2]]})";
    EXPECT_NE(typeErrorOf("r620a_cfg_set", fieldNotObject).text.find("type must be object"), std::string::npos);
}

TEST(SensorBusMessages, NodeIdAndDiscoveryMembers)
{
    // The fraction is cut off and not rounded, so 3.9 becomes node 3.
    auto assign = makeAs<SetSensorIdMessage>("sensor_id_assign", R"({"new_node_id":3.9,"sensors_num":2})");
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->getNewNodeId(), 3);
    // An absent serial number reads as an empty string and not as null, so callers can use it
    // without a null check.
    EXPECT_STREQ(assign->getSerialNumber(), "");
    EXPECT_EQ(assign->getSensorsNum(), 2);
    EXPECT_FALSE(assign->getSkipReturnCfg());
    EXPECT_EQ(makeAs<SetSensorIdMessage>("sensor_id_assign", R"({"new_node_id":true})")->getNewNodeId(), 1);

    auto reset = makeAs<ResetSensorsIdMessage>("sensors_id_reset", "{}");
    // Without the member in the request, the number of sendings is 5.
    EXPECT_EQ(reset->getSendingTimeNumber(), 5);
    EXPECT_FALSE(reset->getSkipReturnCfg());

    // The sensor count follows the same rule as the node id: 2.7 is cut to 2, and true in the next
    // check counts as 1.
    EXPECT_EQ(makeAs<SensorsDiscoveryMessage>("sensors_discovery", R"({"sensors_num":2.7})")->getSensorsNum(), 2);
    EXPECT_EQ(makeAs<SensorsDiscoveryMessage>("sensors_discovery", R"({"sensors_num":true})")->getSensorsNum(), 1);
    EXPECT_EQ(
        makeAs<SetSensorsIdAutomaticMessage>("sensors_id_assign_automatic", R"({"sensors_num":4})")->getSensorsNum(),
        4);

    // An empty discovery still writes its "sensors" array, so a reader can tell that nothing was
    // found from a reply without parameters.
    SensorsDiscoveryReplyMessage empty;
    empty.setSuccess(true);
    std::string text;
    ASSERT_TRUE(empty.toJson(text));
    EXPECT_EQ(text, R"({"params":{"sensors":[]},"success":true})");
}

// The number of sensors is written to a 32-bit variable: either form of its 32 bits is taken, a number beyond
// them is flagged rather than written as its low bits, and an absent one fits.
TEST(SensorBusMessages, SensorsNumBeyondThirtyTwoBitsIsFlagged)
{
    struct Case {
        const char *number;
        bool fits;
    };
    // The limits sit on both sides of a 32-bit variable: 4294967295 is the largest unsigned value
    // and -2147483648 the smallest signed one, and one step beyond either no longer fits. The
    // value 1e12 covers a number that JSON holds as a floating-point value.
    for (const Case &c : {Case{"", true}, Case{R"(,"sensors_num":4294967295)", true},
                          Case{R"(,"sensors_num":-2147483648)", true}, Case{R"(,"sensors_num":4294967296)", false},
                          Case{R"(,"sensors_num":-2147483649)", false}, Case{R"(,"sensors_num":1e12)", false}}) {
        const std::string number = c.number;
        SCOPED_TRACE(number);
        // The result is used without a null check because a count that does not fit still gives a
        // message. The caller has to ask sensorsNumFits before it relies on the count.
        EXPECT_EQ(makeAs<SetSensorIdMessage>("sensor_id_assign", ("{\"new_node_id\":1" + number + "}").c_str())
                      ->sensorsNumFits(),
                  c.fits);
        EXPECT_EQ(
            makeAs<SetSensorsModelMessage>("sensors_model_set", ("{\"sensors_model\":\"JUP\"" + number + "}").c_str())
                ->sensorsNumFits(),
            c.fits);
        // The fragments begin with a comma so that they can follow another member. On its own that
        // comma would be invalid JSON, so it is cut off: ,"sensors_num":4294967296 becomes
        // {"sensors_num":4294967296}.
        const std::string alone = number.empty() ? "{}" : "{" + number.substr(1) + "}";
        EXPECT_EQ(makeAs<SensorsDiscoveryMessage>("sensors_discovery", alone.c_str())->sensorsNumFits(), c.fits);
        EXPECT_EQ(makeAs<SetSensorsIdAutomaticMessage>("sensors_id_assign_automatic", alone.c_str())->sensorsNumFits(),
                  c.fits);
    }
}

TEST(SensorBusMessages, SensorsModel)
{
    struct Case {
        const char *params;
        int model, type, count;
        bool assign, reset;
    };
    // Without an expected type, the type follows from the model: 1 for the ULVAR names and 2 for
    // JUP, while an explicit "ANY" gives 0. A missing sensor count reads as 1. In the third row
    // reset_node_ids is true but assign_node_ids is false, and the reset is dropped, so resetting
    // counts only together with assigning.
    const Case cases[] = {
        {R"j({"sensors_model":"ULVAR(V2)"})j", 3, 1, 1, false, false},
        {R"j({"sensors_model":"ULVAR(V1)","sensors_num":4,"assign_node_ids":true,"reset_node_ids":true})j", 0, 1, 4,
         true, true},
        {R"({"sensors_model":"JUP","assign_node_ids":false,"reset_node_ids":true})", 2, 2, 1, false, false},
        {R"({"sensors_model":"JUP","expected_sensors_model_type":"ANY","assign_node_ids":true})", 2, 0, 1, true, false},
    };
    for (const Case &c : cases) {
        auto m = makeAs<SetSensorsModelMessage>("sensors_model_set", c.params);
        ASSERT_NE(m, nullptr) << c.params;
        EXPECT_EQ(m->getSensorsModel(), c.model) << c.params;
        EXPECT_EQ(m->getExpectedSensorsModelType(), c.type) << c.params;
        EXPECT_EQ(m->getSensorsNum(), c.count) << c.params;
        EXPECT_EQ(m->getAssignNodeIds(), c.assign) << c.params;
        EXPECT_EQ(m->getResetNodeIds(), c.reset) << c.params;
    }
}

TEST(SensorBusMessages, R620AFieldSetRecord)
{
    // Several values are chosen to overflow or go negative, so that the checks below show the
    // width and sign of the record members.
    const char *const cone3d = R"({"fieldset_id":1,"sensor_id":3,"shape_type":"cone3d","fov_type":"cuboid_h",
        "sensor_el":-5,"sensor_az":10,"sensor_ro":2,"sensor_height":150,"position_el":1,"position_az":-2,
        "position_ro":3,"position_x":-1000,"position_y":2000,"position_z":70000,
        "fields":[{"id":2,"working_mode":1,"restart_timeout":70000,"static_objects_detection":true,"rcs_gain":-20,
                   "min_range_cm":10,"max_range_cm":500,"az_fov_min":-45,"az_fov_max":45,"el_fov_min":-10,
                   "el_fov_max":10,"x_min":1,"x_max":2,"y_min":3,"y_max":4,"z_min":5,"z_max":6,"cuboid_tail":258}]})";
    auto m = makeAs<SetR620ASensorConfigurationMessage>("r620a_cfg_set", cone3d);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getFieldsetId(), 1);
    EXPECT_EQ(m->getSensorId(), 3);
    const R620ASensorConfig c = m->getSensorConfig();
    // The shape decides the code: 5 for "cone3d" here, 4 for "cone2d" further down. The marker and
    // the member called one also differ between the two shapes.
    EXPECT_EQ(c.shapeCode, 5);
    // This is a flag and not the number itself: field set 1 gives 1, and field set 2 below gives
    // 0.
    EXPECT_EQ(c.firstFieldset, 1);
    EXPECT_EQ(c.fovKind, 2);
    EXPECT_EQ(c.marker, 255);
    EXPECT_EQ(c.one, 1u);
    // Negative angles are kept as unsigned 16-bit values: -5 becomes 65536 - 5 = 65531.
    EXPECT_EQ(c.sensorEl, 65531);
    EXPECT_EQ(c.sensorHeight, 150);
    EXPECT_EQ(c.positionAz, 65534);
    // Positions keep their sign and hold more than 16 bits, as -1000 here and 70000 on the next
    // line show.
    EXPECT_EQ(c.positionX, -1000);
    EXPECT_EQ(c.positionZ, 70000);
    // A field goes to the slot of its id minus one, not to its place in the request. The one field
    // has id 2, so slot 1 is used and slot 0 stays marked as unused.
    EXPECT_EQ(c.fields[0].used, 0);
    const R620AFieldRecord &f = c.fields[1];
    EXPECT_EQ(f.used, 1);
    EXPECT_EQ(f.is3d, 1);
    EXPECT_EQ(f.workingMode, 1);
    // 70000 does not fit 16 bits, and the record keeps 70000 - 65536 = 4464.
    EXPECT_EQ(f.restartTimeout, 70000 & 0xFFFF);
    EXPECT_EQ(f.staticObjectsDetection, 1);
    // The gain is stored in hundredths above an offset of 2000: -20 * 100 + 2000 = 0. A gain of 0
    // is therefore stored as 2000, as the 2D case shows.
    EXPECT_EQ(f.rcsGain, 0);
    EXPECT_EQ(f.azFovMin, 65491);
    // Two record members are shared between the shapes. Here the slot holds el_fov_max, and under
    // a 2D shape it holds corridor_right, so it cannot be read without knowing the shape.
    EXPECT_EQ(f.elFovMaxOrCorridorRight, 10);
    EXPECT_EQ(f.box[5], 6);
    // The tail is one byte wide, so 258 is cut to 258 - 256 = 2.
    EXPECT_EQ(f.cuboidTail, 2);
    // Taken, and cut as the widths say, but marked for the operation to refuse.
    EXPECT_EQ(m->getOutOfRange(), "fields[0].restart_timeout 70000");

    // The 2D shapes read corridors instead of the elevation and box members; the 3D-only members stay 0.
    const char *const cone2d = R"({"fieldset_id":2,"sensor_id":1,"shape_type":"cone2d","fov_type":"ignored",
        "fields":[{"id":1,"working_mode":0,"restart_timeout":3,"static_objects_detection":false,"rcs_gain":0,
                   "min_range_cm":0,"max_range_cm":300,"az_fov_min":-30,"az_fov_max":30,"corridor_left":40,
                   "corridor_right":50}]})";
    // The kind of field of view is not judged for this shape, so the word "ignored" is accepted,
    // while the 3D shape refuses a word it does not know.
    auto flat = makeAs<SetR620ASensorConfigurationMessage>("r620a_cfg_set", cone2d);
    ASSERT_NE(flat, nullptr);
    const R620ASensorConfig d = flat->getSensorConfig();
    EXPECT_EQ(d.shapeCode, 4);
    EXPECT_EQ(d.firstFieldset, 0);
    EXPECT_EQ(d.marker, 0);
    EXPECT_EQ(d.one, 0u);
    EXPECT_EQ(d.fields[0].rcsGain, 2000);
    EXPECT_EQ(d.fields[0].is3d, 0);
    // The left corridor lands in the slot that holds the lower elevation limit under the 3D shape.
    EXPECT_EQ(d.fields[0].elFovMinOrCorridorLeft, 40);
    EXPECT_EQ(d.fields[0].elFovMaxOrCorridorRight, 50);
    EXPECT_EQ(flat->getOutOfRange(), "");

    // Under the 3D shape a field without its box tail, or an unknown field-of-view kind, is refused.
    std::string missingTail = cone3d;
    // The 18 characters include the leading comma, so the object stays valid JSON and the refusal
    // can be put down to the missing member alone.
    missingTail.replace(missingTail.find(R"(,"cuboid_tail":258)"), 18, "");
    EXPECT_EQ(make("r620a_cfg_set", missingTail.c_str()), nullptr);
    std::string box = cone3d;
    box.replace(box.find("cuboid_h"), 8, "box");
    EXPECT_EQ(make("r620a_cfg_set", box.c_str()), nullptr);
    // The 3D shape's box tail is a byte of its record.
    std::string wideTail = cone3d;
    // The timeout is brought into range first because only the first value out of range is named.
    // In the original text it hides the tail value of 258 that this case is about.
    wideTail.replace(wideTail.find("\"restart_timeout\":70000"), 23, "\"restart_timeout\":5");
    auto tail = makeAs<SetR620ASensorConfigurationMessage>("r620a_cfg_set", wideTail.c_str());
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->getOutOfRange(), "fields[0].cuboid_tail 258");
}

// Every value of a field set is held to what the field record keeps and what the configuration reads back; the
// first that is not is named, and the request is still taken.
TEST(SensorBusMessages, R620AValuesOutsideTheRecordAreNamed)
{
    // A field that passes unchanged; a case then replaces or adds just the members it names, so a
    // report can be traced to that change.
    const json base = {
        {"id", 1},          {"working_mode", 1},   {"restart_timeout", 5}, {"static_objects_detection", false},
        {"rcs_gain", 0},    {"min_range_cm", 100}, {"max_range_cm", 300},  {"az_fov_min", -45},
        {"az_fov_max", 40}, {"corridor_left", 0},  {"corridor_right", 0}};
    // clang-format off
    const std::vector<std::pair<json, std::string>> cases = {
        {json::object(), ""},
        {{{"working_mode", 255}, {"restart_timeout", 65535}, {"rcs_gain", 635.35}, {"az_fov_min", -32767},
          {"az_fov_max", -32768}, {"corridor_left", -3276}, {"corridor_right", 3276}, {"max_range_cm", 65535}},
         ""},
        {{{"min_range_cm", 300}}, ""},
        // The geometry is the controller's to judge: a near end beyond the far end is taken as given.
        {{{"min_range_cm", 500}, {"max_range_cm", 100}}, ""},
        // A signed 16-bit value may come as its unsigned form (-45 as 65491); the cone has no box tail.
        {{{"az_fov_min", 65491}, {"az_fov_max", 65535}, {"corridor_left", 65535 - 3275}, {"cuboid_tail", 300}}, ""},
        {{{"az_fov_min", 32768}}, "fields[0].az_fov_min 32768"},
        {{{"az_fov_min", 65536}}, "fields[0].az_fov_min 65536"},
        {{{"corridor_left", 65535 - 3276}}, "fields[0].corridor_left 62259"},
        {{{"working_mode", 300}}, "fields[0].working_mode 300"},
        {{{"restart_timeout", 70000}}, "fields[0].restart_timeout 70000"},
        {{{"az_fov_min", -40000}}, "fields[0].az_fov_min -40000"},
        {{{"az_fov_min", -32768}}, "fields[0].az_fov_min -32768"},
        {{{"rcs_gain", 1000}}, "fields[0].rcs_gain 1000"},
        {{{"corridor_left", 40000}}, "fields[0].corridor_left 40000"},
        {{{"corridor_right", -3277}}, "fields[0].corridor_right -3277"},
        {{{"max_range_cm", -1}}, "fields[0].max_range_cm -1"},
    };
    // clang-format on
    for (const auto &[change, expected] : cases) {
        json field = base;
        // The limits follow from the record. The gain 635.35 is stored as 635.35 * 100 + 2000 =
        // 65535, the largest 16-bit value, so 1000 is out. For the corridors, 62260 stands for
        // -3276 and passes, while 62259 stands for -3277 and is named. An az_fov_min of -32768 is
        // refused although az_fov_max accepts it, so the two ends of the angle do not share one
        // lower limit.
        field.update(change);
        const json params = {{"fieldset_id", 1},
                             {"sensor_id", 1},
                             {"shape_type", "cone"},
                             {"fov_type", "classic"},
                             {"fields", json::array({field})}};
        // The request goes through text and is parsed again by make, so the numbers take the same
        // path as in a real request.
        const std::string text = params.dump();
        auto m = makeAs<SetR620ASensorConfigurationMessage>("r620a_cfg_set", text.c_str());
        ASSERT_NE(m, nullptr) << text;
        // The index in the name is the position in the request's array and not the slot in the
        // record, and an empty string means that no value was out of range.
        EXPECT_EQ(m->getOutOfRange(), expected) << text;
    }
}

} // namespace
