// "user_reset": sets a user's password; its user object is read as "user_set" reads it.
#pragma once

#include "SetUserMessage.h"

namespace Corvane {

class ResetUserMessage : public SetUserMessage {
public:
    static constexpr const char kCommand[] = "user_reset";
    ~ResetUserMessage() override;
};

} // namespace Corvane
