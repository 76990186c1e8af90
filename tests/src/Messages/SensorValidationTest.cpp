#include "FieldStatusParam.h"
#include "SensorValidation.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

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

    field.setTargetFound(false);
    json out = json::object();
    field.toJson(out);
    EXPECT_EQ(out, (json{{"id", 1}, {"alarm", true}, {"target_found", false}}));

    field.setTargetFound(true);
    out = json::object();
    field.toJson(out);
    EXPECT_EQ(out, (json{{"id", 1}, {"alarm", true}, {"target_found", true}, {"angle", -12}, {"distance", 3400},
                         {"sod", true}}));
    EXPECT_TRUE(out["angle"].is_number_integer() && !out["angle"].is_number_unsigned());
}

TEST(SensorValidationTest, FieldsArrayRoundTripsAndIsTraced)
{
    Testing::LogCapture capture(8);
    SensorValidation validation;
    validation.setId(2);
    json out = json::object();
    validation.toJson(out);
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

TEST(SensorValidationTest, FieldsHoldingAnObjectOrABadElement)
{
    SensorValidation validation;
    const json notArray = {{"id", 1}, {"fields", {{"id", 1}}}};
    validation.parse(&notArray);
    std::vector<SensorFieldValidation> read;
    EXPECT_FALSE(validation.getFields(read));
    json out = json::object();
    validation.toJson(out);
    EXPECT_FALSE(out.contains("fields"));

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
        field.setWorkingMode(c.bit);
        json out = json::object();
        field.toJson(out);
        EXPECT_EQ(out, (json{{"id", 2}, {"presence", true}, {"working_mode", c.text}})) << int(c.bit);
    }
    FieldStatusParam stored;
    const json zero = {{"working_mode", 0}};
    stored.parse(&zero);
    json out = json::object();
    stored.toJson(out);
    EXPECT_EQ(out, (json{{"working_mode", "NOTSET"}}));
}

TEST(SensorValidationTest, TracedParseLogsOnlyAtTraceLevelAndSurvivesInvalidUtf8)
{
    const json input = {{"id", 1}, {"note", std::string("a\xff")}};
    {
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
