/*
 * Checks how a statistics record becomes named JSON counters and which output_control requests are
 * accepted. The statistics test fills an array of 32-bit words, hands it to the reply and reads
 * back the tree that fillParams builds. The output test builds requests as JSON, sends them
 * through createMessage and looks at the resulting object, the log or the exception.
 */
#include "GetStatisticReplyMessage.h"
#include "LogCapture.h"
#include "OperationTable.h"
#include "OutputControlMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace Corvane;
using nlohmann::json;

json paramsOf(GetStatisticReplyMessage &reply)
{
    json params = json::object();
    EXPECT_TRUE(reply.fillParams(params));
    return params;
}

TEST(StatisticsMessages, NamedWordsOfTheRecord)
{
    // Each word holds its own index, so a number expected below is the position in the record that
    // the member is read from.
    std::uint32_t words[GetStatisticReplyMessage::kWords];
    for (std::uint32_t i = 0; i < GetStatisticReplyMessage::kWords; ++i) {
        words[i] = i;
    }
    // The largest unsigned value shows whether the word is kept unsigned: read as signed, it would
    // be written as -1.
    words[151] = 4294967295u;
    GetStatisticReplyMessage reply;
    reply.setStatistics(words);
    const json params = paramsOf(reply);
    EXPECT_EQ(params["zan_can_timeout_TX"], 13);
    EXPECT_EQ(params["zan_can_ok_RX"], 24);
    EXPECT_EQ(params["max_zan_time_high_diag"], 144);
    EXPECT_EQ(params["max_zan_time_controller_run"].dump(), "4294967295") << "never negative";
    ASSERT_EQ(params["sensors_stat"].size(), 6u);
    EXPECT_EQ(params["sensors_stat"][0], (json{{"id", 1},
                                               {"max_level_msg_err", 48},
                                               {"msg_err_1st_level", 49},
                                               {"msg_err_2nd_level", 50},
                                               {"max_zan_frame_rate", 58},
                                               {"min_zan_frame_rate", 59},
                                               {"interrogation_period_max", 120},
                                               {"interrogation_period_min", 126},
                                               {"interrogation_period_ave", 132},
                                               {"interrogation_period_count", 138}}));
    // The error and frame rate words take 12 per sensor, so sensor 6 starts at 48 + 5 * 12 = 108.
    // The interrogation words are grouped by kind, one per sensor: 138 + 5 = 143.
    const json sixth = params["sensors_stat"][5];
    EXPECT_EQ(sixth["id"], 6);
    EXPECT_EQ(sixth["max_level_msg_err"], 108);
    EXPECT_EQ(sixth["min_zan_frame_rate"], 119);
    EXPECT_EQ(sixth["interrogation_period_count"], 143);

    // Without setStatistics the counters read as 0, and the six sensors are still listed with ids
    // from 1.
    GetStatisticReplyMessage zeros;
    const json empty = paramsOf(zeros);
    EXPECT_EQ(empty.size(), 15u) << "fourteen counters and the sensors";
    EXPECT_EQ(empty["sensors_stat"][3]["id"], 4);
    EXPECT_EQ(empty["sensors_stat"][3]["interrogation_period_ave"], 0);
}

std::unique_ptr<InputMessage> outputControl(const char *params)
{
    json request = {{"cmd", "output_control"}};
    if (params != nullptr) {
        request["params"] = json::parse(params);
    }
    return createMessage(request);
}

TEST(OutputControlMessages, IdsAndValues)
{
    struct Case {
        const char *params;
        bool accepted;
        int id;
        bool value;
    };
    // Ids 0 and 4 are the accepted edges. 260 would become 4 if cut to 8 bits, so it would pass
    // unless the range is checked on the full number. With params both members are needed; without
    // params the message is accepted with id 0 and false.
    const Case cases[] = {
        {R"({"id":4,"value":true})", true, 4, true},
        {R"({"id":0,"value":false})", true, 0, false},
        {R"({"id":5,"value":true})", false, 0, false},
        // Beyond 8 bits: refused, never wrapped onto output 4 or 5.
        {R"({"id":260,"value":true})", false, 0, false},
        {R"({"id":261,"value":true})", false, 0, false},
        {R"({"id":-1,"value":true})", false, 0, false},
        {R"({"value":true})", false, 0, false},
        {R"({"id":2})", false, 0, false},
        {nullptr, true, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params != nullptr ? c.params : "no params");
        const auto message = outputControl(c.params);
        // dynamic_cast of a null pointer gives null, so a refused request and a message of another
        // class both end up as null here.
        const auto *output = dynamic_cast<const OutputControlMessage *>(message.get());
        ASSERT_EQ(output != nullptr, c.accepted);
        if (output != nullptr) {
            EXPECT_EQ(output->getId(), c.id);
            EXPECT_EQ(output->getValue(), c.value);
        }
    }
    // Capture starts after the table has run, so the line found below comes from this one call.
    Testing::LogCapture log;
    outputControl(R"({"id":5,"value":true})");
    EXPECT_TRUE(log.contains("Invalid value 5 for output id"));
    // Stays 0 if nothing is thrown. Id 1 is in range, so the error comes from the value: the
    // number 1 is not taken as a boolean.
    int error = 0;
    try {
        outputControl(R"({"id":1,"value":1})");
    } catch (const json::type_error &e) {
        error = e.id;
    }
    EXPECT_EQ(error, 302);
}

} // namespace
