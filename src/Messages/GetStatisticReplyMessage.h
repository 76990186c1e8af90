// Reply to "statistics_get": named words of the statistics record (19 rows of 12 words): bus counters, the
// controller's worst task times and one entry per sensor 1 to 6.
#pragma once

#include "OutputMessage.h"

#include <array>
#include <cstdint>

namespace Corvane {

class GetStatisticReplyMessage : public OutputMessage {
public:
    static constexpr std::size_t kWords = 19 * 12;

    ~GetStatisticReplyMessage() override;
    void setStatistics(const std::uint32_t (&words)[kWords]);
    bool fillParams(nlohmann::json &params) override;

private:
    std::array<std::uint32_t, kWords> statistics{};
};

} // namespace Corvane
