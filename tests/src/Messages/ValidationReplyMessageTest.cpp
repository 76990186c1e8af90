/*
 * Checks that the validation reply's toJson gives exactly the text the JSON library would write
 * for the same content. Helpers build controller states, sensor states and field pictures, and
 * cases gathers them into labelled replies. For each one, the tree from fillParams is dumped as
 * the expected text and then compared with toJson, together with the log lines both produce.
 * Further tests cover invalid UTF-8 and reading field results back. Field pictures come either as
 * plain Result values or as SensorFieldValidation objects, here called bags, and both must print
 * alike.
 */
#include "ControllerStatus.h"
#include "SensorFieldValidation.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "ValidationReplyMessage.h"

#include "LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using nlohmann::json;
using Result = SensorFieldValidation::Result;

// These limits serve as angles, distances and ids below, to show that the longest numbers and the
// minus sign are written in full.
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kMaxUInt = std::numeric_limits<std::uint32_t>::max();

// The reply as the library writes the tree that fillParams builds: the form the written text must match.
std::string treeText(ValidationReplyMessage &reply, bool success, const char *error, int click)
{
    json root = json::object();
    root["success"] = success;
    // A null and an empty error word both leave the member out.
    if (error != nullptr && *error != '\0') {
        root["error_code"] = error;
    }
    // Three states in one number: -1 leaves click out, 0 writes false and 1 writes true.
    if (click >= 0) {
        root["click"] = click == 1;
    }
    // Starts as JSON null, so fillParams has to turn it into an object itself.
    json params;
    EXPECT_TRUE(reply.fillParams(params));
    root["params"] = std::move(params);
    return root.dump();
}

// systemError is set by its own call and does not follow from code: one case below has code 13
// with false. The fourth value handed on is fixed at 0.
ControllerStatus controllerOf(std::uint8_t code, std::uint16_t detail, std::uint8_t flags, std::uint8_t ossds,
                              std::uint8_t inputs, std::uint8_t channels, std::uint8_t configuration, bool systemError)
{
    ControllerStatus status;
    status.setFromSystemStatus(code, detail, flags, 0, ossds, inputs, channels, configuration);
    status.setSystemHasError(systemError);
    return status;
}

// Makes one sensor for each code, with ids counted from 0 and the same detail values for the whole
// list. Even ids are running, and a sensor whose code is not 0 also gets its level flag set.
std::vector<SensorStatus> sensorsOf(std::int32_t family, const std::vector<std::uint8_t> &codes, std::uint16_t detail,
                                    std::uint8_t configurationClass, std::uint16_t configurationDetail, bool inBoot,
                                    bool configuring)
{
    std::vector<SensorStatus> sensors;
    std::uint8_t id = 0;
    for (const std::uint8_t code : codes) {
        SensorStatus sensor;
        sensor.setId(id);
        sensor.setErrorContext(family);
        sensor.setRunning(id % 2 == 0);
        sensor.setError(code, detail, configurationClass, configurationDetail);
        // Only the sensor with id 1 can be in boot, so one list holds both kinds.
        sensor.setInBoot(inBoot && id == 1);
        sensor.setLevelAndConfiguring(code != 0, configuring);
        sensors.push_back(sensor);
        // After id 6 comes 255, so a list of eight codes gets the ids 0 to 6 and then 255.
        id = static_cast<std::uint8_t>(id == 6 ? 255 : id + 1);
    }
    return sensors;
}

// With withId false the id is ignored and stays unset, which is not the same as an id of 0.
SensorValidation fromResults(std::uint32_t id, bool withId, const std::vector<Result> &results)
{
    SensorValidation sensor;
    if (withId) {
        sensor.setId(id);
    }
    sensor.setFieldResults(results);
    return sensor;
}

// A sensor picture read from a request or a file rather than from a device.
SensorValidation parsedFrom(const json &value)
{
    SensorValidation sensor;
    // The result of parse is not looked at, so even an empty object gives a sensor that goes into
    // a reply.
    sensor.parse(&value);
    return sensor;
}

// One reply's content. A null error means that setErrorCode is not called at all.
struct Case {
    const char *label;
    bool success;
    const char *error;
    int click; // -1: not set
    ControllerStatus controller;
    std::vector<SensorStatus> sensors;
    std::vector<SensorValidation> validation;
};

// Builds the list anew on each call, so the second log level starts from content that the first
// run cannot have changed.
std::vector<Case> cases()
{
    // The values are id, alarm, target found, angle, distance and sod. The last two rows put the
    // extreme numbers where a target is found, so that they are printed.
    const std::vector<Result> edges = {
        {1, false, false, 0, 0, false},
        {2, true, false, -7, 99, true}, // no target: angle, distance and "sod" stay home
        {3, true, true, kMinInt, kMaxUInt, true},
        {kMaxUInt, false, true, kMaxInt, 0, false},
    };
    const std::vector<Result> picture = {
        {1, true, true, -59, 12700, true},
        {2, false, false, 0, 0, false},
        {3, false, true, 58, 100, false},
        {4, true, false, 0, 0, false},
    };
    std::vector<SensorValidation> six;
    for (std::uint32_t i = 1; i <= 6; ++i) {
        six.push_back(fromResults(i, true, picture));
    }
    // The same kind of content as a Result, but set member by member; sod is left unset.
    SensorFieldValidation bag;
    bag.setId(9);
    bag.setAlarm(true);
    bag.setTargetFound(true);
    bag.setAngle(-3);
    bag.setDistance(400);
    SensorValidation fromBags;
    fromBags.setId(7);
    fromBags.setFields({bag});
    // Results replaced by bags and bags replaced by results: the last one set is printed.
    SensorValidation replacedByBags = fromResults(8, true, edges);
    replacedByBags.setFields({bag});
    SensorValidation replacedByResults = fromBags;
    replacedByResults.setFieldResults(picture);

    // clang-format off
    const json odd = {{"id", 4.7},
                      {"note", "\xC3\xA9t\xC3\xA9"},
                      {"fields", json::array({json{{"id", 1.9}, {"alarm", false}, {"target_found", true},
                                                   {"angle", -3.7}, {"distance", 12}, {"sod", true}},
                                              json{{"target_found", false}, {"angle", 5}}})}};
    // Eight codes, so sensorsOf gives the last one, 255, the id 255 as well.
    const std::vector<std::uint8_t> allCodes = {0, 1, 2, 7, 13, 14, 136, 255};

    std::vector<Case> list;
    list.push_back({"empty reply", false, nullptr, -1, ControllerStatus(), {}, {}});
    // The quotes in the error word have to be escaped in the output, and click 0 has to appear as
    // false rather than be left out.
    list.push_back({"top-level members", true, "busy \"now\"", 0, ControllerStatus(), {}, {}});
    list.push_back({"non-ASCII error word", false, "d\xC3\xA9j\xC3\xA0", 1, ControllerStatus(), {}, {}});
    list.push_back({"running stream picture", true, nullptr, -1,
                    controllerOf(0, 0, 0xB0, 0x0F, 0x33, 0x05, 2, false),
                    sensorsOf(0, {0, 0, 0, 0, 0, 0}, 0, 0, 0, false, false), six});
    list.push_back({"all outputs and inputs on", true, nullptr, -1,
                    controllerOf(0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 255, true),
                    sensorsOf(2, {0, 1, 0, 136, 0, 255}, 1, 0, 0, false, false), six});
    list.push_back({"model-type errors", false, nullptr, -1, controllerOf(13, 0x0543 | 0x0040, 0xB0, 0, 0, 0, 1, true),
                    sensorsOf(3, allCodes, 2, 13, 0x003F, false, false), {fromResults(1, true, edges)}});
    list.push_back({"wrong model, every sensor named", false, nullptr, -1,
                    controllerOf(13, 0x02BF, 0x30, 0, 0, 0, 1, false),
                    sensorsOf(0, allCodes, 0xFFFF, 13, 0xFFFF, true, false), {}});
    list.push_back({"class 14 while configuring", true, nullptr, -1, controllerOf(14, 0x1234, 0x30, 0, 0, 0, 0, false),
                    sensorsOf(2, allCodes, 3, 0, 0, false, true), {}});
    list.push_back({"stop signal and restart wait", true, nullptr, -1,
                    controllerOf(0, 0, 0x80, 0xA5, 0x88, 0x0A, 32, false),
                    sensorsOf(3, {0, 0}, 0, 0, 0, false, false), {}});
    list.push_back({"controller codes", true, nullptr, -1, controllerOf(7, 0xFFFF, 0xB0, 0, 0, 0, 1, false), {}, {}});
    // Sets an unset id beside an id of 0, and no fields beside a full picture; the last sensor has
    // had nothing set.
    list.push_back({"sensors without fields or id", true, nullptr, -1, ControllerStatus(), {},
                    {fromResults(0, false, {}), fromResults(0, true, {}), fromResults(3, false, edges),
                     SensorValidation()}});
    list.push_back({"pictures from bags and from other input", true, nullptr, -1, ControllerStatus(), {},
                    {fromBags, replacedByBags, replacedByResults, parsedFrom(odd), parsedFrom(json::object())}});
    return list;
}

// The reply's text is the library's text of fillParams' tree, byte for byte, for every kind of content the
// reply can carry.
TEST(ValidationReplyMessageTest, WritesTheTextOfItsTree)
{
    // At level 7 nothing may be logged. At level 8 toJson has to log the same lines as building
    // the tree.
    for (const int level : {7, 8}) {
        for (Case &c : cases()) {
            Testing::LogCapture capture(level);
            ValidationReplyMessage reply;
            reply.setSuccess(c.success);
            if (c.error != nullptr) {
                reply.setErrorCode(c.error);
            }
            if (c.click >= 0) {
                reply.setClick(c.click == 1);
            }
            reply.setSensorsStatus(c.sensors, c.controller);
            reply.setValidation(c.validation);
            const std::string expected = treeText(reply, c.success, c.error, c.click);
            // The lines logged while the tree was built are put aside and the capture emptied, so
            // the later comparison sees only what toJson logs.
            const std::vector<std::string> treeTrace = capture.texts();
            capture.clear();
            // Old content shows that toJson replaces the string and does not append to it.
            std::string text = "left over";
            ASSERT_TRUE(reply.toJson(text)) << c.label;
            EXPECT_EQ(text, expected) << c.label << " at level " << level;
            // Tracing reads the fields through their bags either way, with the same lines.
            EXPECT_EQ(capture.texts(), treeTrace) << c.label << " at level " << level;
            if (level == 7) {
                EXPECT_TRUE(treeTrace.empty()) << c.label;
            }
        }
    }
    // clang-format on
}

TEST(ValidationReplyMessageTest, InvalidUtf8RaisesTheLibrarysError)
{
    ValidationReplyMessage reply;
    // FF cannot occur in UTF-8, so the library's dump throws on it.
    reply.setErrorCode("ok \xFF");
    reply.setValidation({fromResults(1, true, {{1, true, true, 2, 300, false}})});
    std::string library;
    try {
        treeText(reply, false, "ok \xFF", -1);
    } catch (const json::type_error &e) {
        library = e.what();
    }
    std::string ours;
    std::string text = "untouched";
    try {
        reply.toJson(text);
    } catch (const json::type_error &e) {
        ours = e.what();
    }
    // If neither side threw, both strings would be empty and the comparison below would pass, so
    // this check proves that an error was raised.
    EXPECT_FALSE(library.empty());
    EXPECT_EQ(ours, library);
    // The string is still as it was, so toJson must not write into it before it has met the bad
    // byte.
    EXPECT_EQ(text, "untouched");
}

// Results kept as they are read back as the bags' fields, so a caller of getFields sees what was set.
TEST(ValidationReplyMessageTest, KeptResultsReadBackAsFields)
{
    // The second result has no target but does have an angle and sod, so the comparison also
    // covers values that are left out in that case.
    const std::vector<Result> results = {{1, true, true, -12, 3400, true}, {2, false, false, 5, 0, true}};
    for (const int level : {7, 8}) {
        Testing::LogCapture capture(level);
        SensorValidation sensor = fromResults(4, true, results);
        std::vector<SensorFieldValidation> fields;
        ASSERT_TRUE(sensor.getFields(fields));
        ASSERT_EQ(fields.size(), results.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            json out = json::object();
            fields[i].toJson(out);
            // The field read back and the plain result go through two different toJson functions,
            // and their trees must be equal.
            EXPECT_EQ(out, SensorFieldValidation::toJson(results[i])) << i;
        }
        // A reply carries them as the sensor's tree.
        ValidationReplyMessage reply;
        reply.setValidation({sensor});
        std::string text;
        ASSERT_TRUE(reply.toJson(text));
        json tree = json::object();
        sensor.toJson(tree);
        // Only the validation was set, so controller is an empty object, sensors_status an empty
        // list and success false. The sensor's own dump has to appear in the text unchanged.
        EXPECT_EQ(text, R"({"params":{"controller":{},"sensors_status":[],"sensors_validation":[)" + tree.dump() +
                            R"(]},"success":false})");
    }
}

} // namespace
