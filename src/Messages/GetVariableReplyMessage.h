// Reply to "var_get": the variable and its value.
#pragma once

#include "OutputMessage.h"

#include <cstdint>

namespace Corvane {

class GetVariableReplyMessage : public OutputMessage {
public:
    ~GetVariableReplyMessage() override;
    bool fillParams(nlohmann::json &params) override;

    void setId(std::uint8_t value) { id = value; }
    void setValue(std::uint32_t number) { value = number; }

private:
    std::uint8_t id = 0;
    std::uint32_t value = 0;
};

} // namespace Corvane
