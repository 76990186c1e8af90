/*
 * Checks the results of a sensor validation run, from single fields up to the array that a
 * SensorValidation holds, and the working mode text of a field status. Values enter through
 * setters, through parse or as plain Result structs, and toJson must give the same members
 * whichever way was taken. Several tests also read trace lines through a LogCapture, which has to
 * exist before the traced calls are made. Trace lines are expected at level 8 and none at level 7.
 */
#include "FieldStatusParam.h"
#include "SensorValidation.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using namespace Corvane;
using nlohmann::json;

TEST(SensorValidationTest, TargetDetailsOnlyTravelWhenATargetWasFound)
{
    SensorFieldValidation field;
    field.setId(1);
    field.setAlarm(true);
    field.setAngle(-12);
    field.setDistance(3400);
    field.setSod(true);

    // The details set above stay in the object; toJson only leaves them out, so the same object
    // writes them once the flag turns true.
    field.setTargetFound(false);
    json out = json::object();
    field.toJson(out);
    EXPECT_EQ(out, (json{{"id", 1}, {"alarm", true}, {"target_found", false}}));

    field.setTargetFound(true);
    out = json::object();
    field.toJson(out);
    EXPECT_EQ(
        out,
        (json{{"id", 1}, {"alarm", true}, {"target_found", true}, {"angle", -12}, {"distance", 3400}, {"sod", true}}));
    // An unsigned json number also answers true to is_number_integer, so both checks are needed to
    // prove the signed kind.
    EXPECT_TRUE(out["angle"].is_number_integer() && !out["angle"].is_number_unsigned());
}

TEST(SensorValidationTest, FieldsArrayRoundTripsAndIsTraced)
{
    Testing::LogCapture capture(8);
    SensorValidation validation;
    validation.setId(2);
    json out = json::object();
    validation.toJson(out);
    // Fields that were never set give no key, whereas the empty vector set further down gives an
    // empty array.
    EXPECT_EQ(out, (json{{"id", 2}}));

    SensorFieldValidation field;
    field.setId(3);
    validation.setFields({field});
    EXPECT_TRUE(capture.contains("Adding sensor field {\"id\":3}"));
    std::vector<SensorFieldValidation> read;
    ASSERT_TRUE(validation.getFields(read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(capture.contains("Scanning sensor fields array"));
    EXPECT_TRUE(capture.contains("Parsing sensor fields obj"));
    EXPECT_TRUE(capture.contains("Parsing done"));

    validation.setFields({});
    out = json::object();
    validation.toJson(out);
    EXPECT_EQ(out, (json{{"id", 2}, {"fields", json::array()}}));
}

// The device's results go to their JSON form without bags: the same members, of the same number types, and the
// same trace lines as bags holding those values give; a field object is printed as its bag would print it.
TEST(SensorValidationTest, ResultsWriteWhatTheirBagsWrite)
{
    const SensorFieldValidation::Result results[] = {
        {1, false, false, 0, 0, false},
        {2, true, false, -7, 0, true}, // no target: angle and "sod" stay home
        {3, true, true, -12, 3400, true},
        {4, false, true, 0, 100, false},
    };
    std::vector<SensorFieldValidation> bags;
    for (const auto &r : results) {
        SensorFieldValidation field;
        field.setId(r.id);
        field.setAlarm(r.alarm);
        field.setTargetFound(r.targetFound);
        field.setAngle(r.angle);
        field.setDistance(r.distance);
        field.setSod(r.sod);
        bags.push_back(field);
    }
    std::vector<std::string> traced[2];
    json printed[2];
    for (int tracing = 0; tracing < 2; ++tracing) {
        // The first round captures at level 7 and the second at level 8, so the output is compared
        // with tracing off and on.
        Testing::LogCapture capture(tracing == 1 ? 8 : 7);
        SensorValidation fromBags;
        fromBags.setId(5);
        fromBags.setFields(bags);
        SensorValidation fromResults;
        fromResults.setId(5);
        fromResults.setFieldResults(std::vector<SensorFieldValidation::Result>(std::begin(results), std::end(results)));
        for (int which = 0; which < 2; ++which) {
            json out = json::object();
            (which == 0 ? fromBags : fromResults).toJson(out);
            printed[which] = out;
        }
        EXPECT_EQ(printed[0].dump(), printed[1].dump());
        EXPECT_EQ(printed[0]["fields"][1], (json{{"id", 2}, {"alarm", true}, {"target_found", false}}));
        EXPECT_TRUE(printed[1]["fields"][2]["angle"].is_number_integer() &&
                    !printed[1]["fields"][2]["angle"].is_number_unsigned());
        // The lines are copied out because the capture ends with this round of the loop.
        traced[tracing] = capture.texts();
    }
    EXPECT_TRUE(traced[0].empty());
    // With tracing on, each field is traced once as it is added by either path, and read back through its bag.
    const auto count = [&](const std::string &text) { return std::count(traced[1].begin(), traced[1].end(), text); };
    // Two hits mean one for each way of adding the field. The keys stand in alphabetical order
    // because json objects are sorted by key.
    EXPECT_EQ(count("Adding sensor field {\"alarm\":true,\"id\":2,\"target_found\":false}"), 2);
    // Four fields are read back in each of the two toJson calls, which makes eight.
    EXPECT_EQ(count("Parsing sensor fields obj"), 8);

    // A stored field object with members of other number types prints as its bag would.
    const json stored = {{"id", 1.9}, {"alarm", false}, {"target_found", true}, {"angle", -3.7}, {"distance", 12}};
    SensorValidation parsed;
    const json input = {{"fields", json::array({stored})}};
    parsed.parse(&input);
    json out = json::object();
    parsed.toJson(out);
    SensorFieldValidation bag;
    bag.parse(&stored);
    json expected = json::object();
    bag.toJson(expected);
    // The expected text comes from the bag itself, so this checks that both agree and not which
    // numbers 1.9 and -3.7 turn into.
    EXPECT_EQ(out["fields"][0].dump(), expected.dump());
}

TEST(SensorValidationTest, FieldsHoldingAnObjectOrABadElement)
{
    SensorValidation validation;
    // Braces around a single key and value pair build an object, so "fields" holds {"id":1} here
    // and not an array.
    const json notArray = {{"id", 1}, {"fields", {{"id", 1}}}};
    validation.parse(&notArray);
    std::vector<SensorFieldValidation> read;
    EXPECT_FALSE(validation.getFields(read));
    json out = json::object();
    validation.toJson(out);
    EXPECT_FALSE(out.contains("fields"));

    // The good element stands first on purpose: a reader that filled the vector as it went would
    // have left one entry behind when the 5 made it throw.
    const json badElement = {{"fields", json::array({json{{"id", 1}}, 5})}};
    validation.parse(&badElement);
    EXPECT_THROW(validation.getFields(read), json::type_error);
    EXPECT_TRUE(read.empty()); // a failed reader leaves the vector as it was
}

TEST(FieldStatusParamTest, WorkingModeFromTheStatusBit)
{
    struct Case {
        std::uint8_t bit;
        const char *text;
    };
    for (const Case c : {Case{1, "ACCESS"}, Case{0, "RESTART"}, Case{7, "NOTSET"}}) {
        FieldStatusParam field;
        field.setId(2);
        field.setPresence(true);
        // The setter takes a status bit, not the stored mode: 1 gives ACCESS, 0 gives RESTART and
        // other values such as 7 give NOTSET.
        field.setWorkingMode(c.bit);
        json out = json::object();
        field.toJson(out);
        // The cast makes a failure print a number, since a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(out, (json{{"id", 2}, {"presence", true}, {"working_mode", c.text}})) << int(c.bit);
    }
    FieldStatusParam stored;
    // A parsed 0 is already the stored mode and reads NOTSET, unlike bit 0 passed to the setter,
    // which reads RESTART.
    const json zero = {{"working_mode", 0}};
    stored.parse(&zero);
    json out = json::object();
    stored.toJson(out);
    EXPECT_EQ(out, (json{{"working_mode", "NOTSET"}}));
}

TEST(SensorValidationTest, TracedParseLogsOnlyAtTraceLevelAndSurvivesInvalidUtf8)
{
    // The byte 0xFF is never valid UTF-8, and json's default dump throws on it. Parsing must still
    // succeed with tracing on, and the trace shows the replacement character EF BF BD in its
    // place.
    const json input = {{"id", 1}, {"note", std::string("a\xff")}};
    {
        // The inner block ends this capture before the one at level 8 begins.
        Testing::LogCapture capture(7);
        SensorFieldValidation field;
        ASSERT_TRUE(field.parse(&input));
        EXPECT_TRUE(capture.texts().empty());
    }
    Testing::LogCapture capture(8);
    SensorFieldValidation field;
    ASSERT_TRUE(field.parse(&input));
    EXPECT_EQ(capture.texts(),
              (std::vector<std::string>{"Param to be parsed: {\"id\":1,\"note\":\"a\xEF\xBF\xBD\"}", "Parse ok"}));
    EXPECT_FALSE(field.parse(nullptr));
}
