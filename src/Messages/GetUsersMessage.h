// "users_get": lists the controller's users. "params", when present, must be an object; its members are
// ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetUsersMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "users_get";
    ~GetUsersMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
