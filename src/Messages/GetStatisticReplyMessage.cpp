/*
 * Turns a flat table of counter words into named JSON members. setStatistics copies the table in,
 * and fillParams picks words by fixed index, so the two must agree on the layout. Words without a
 * name here, such as 2 to 11, stay out of the reply.
 */
#include "GetStatisticReplyMessage.h"

#include "ZANPayloadStatus.h"

#include <algorithm>

namespace Corvane {

GetStatisticReplyMessage::~GetStatisticReplyMessage() = default;

void GetStatisticReplyMessage::setStatistics(const std::uint32_t (&words)[kWords])
{
    std::copy(std::begin(words), std::end(words), statistics.begin());
}

bool GetStatisticReplyMessage::fillParams(nlohmann::json &params)
{
    const auto &w = statistics;
    params["zan_can_ok_RDY"] = w[0];
    params["zan_can_timeout_RDY"] = w[1];
    params["zan_can_ok_TX"] = w[12];
    params["zan_can_timeout_TX"] = w[13];
    params["zan_can_ok_RX"] = w[24];
    params["zan_can_timeout_RX"] = w[25];
    params["max_zan_time_high_diag"] = w[144];
    params["max_zan_time_mid_diag"] = w[145];
    params["max_zan_time_low_diag"] = w[146];
    params["max_zan_time_fieldbus"] = w[147];
    params["max_zan_period_fieldbus"] = w[148];
    params["max_zan_time_logging"] = w[149];
    params["max_zan_time_fieldbus_run"] = w[150];
    params["max_zan_time_controller_run"] = w[151];
    nlohmann::json sensors = nlohmann::json::array();
    // Ids start at 1. Sensor 1 has its block of 12 words at 48 and sensor 2 at 60; each also has
    // one word in four tables six words apart, at 120, 126, 132 and 138 for sensor 1. An id of 7
    // would run into the next table.
    for (std::size_t n = 1; n <= ZAN_PAYLOAD_SENSORS; ++n) {
        nlohmann::json sensor = nlohmann::json::object();
        sensor["id"] = static_cast<std::int32_t>(n);
        sensor["max_level_msg_err"] = w[12 * n + 36];
        sensor["msg_err_1st_level"] = w[12 * n + 37];
        sensor["msg_err_2nd_level"] = w[12 * n + 38];
        sensor["max_zan_frame_rate"] = w[12 * n + 46];
        sensor["min_zan_frame_rate"] = w[12 * n + 47];
        sensor["interrogation_period_max"] = w[n + 119];
        sensor["interrogation_period_min"] = w[n + 125];
        sensor["interrogation_period_ave"] = w[n + 131];
        sensor["interrogation_period_count"] = w[n + 137];
        sensors.push_back(std::move(sensor));
    }
    params["sensors_stat"] = std::move(sensors);
    return true;
}

} // namespace Corvane
