// "cip_fieldbus_reset_ownership": releases the CIP connection ownership. Any "params", or none, is accepted and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class CipFieldbusResetOwnershipMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "cip_fieldbus_reset_ownership";
    ~CipFieldbusResetOwnershipMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
