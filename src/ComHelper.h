// Request and response engine over one transport.
#pragma once

#include "ZANTypes.h"

#include <string>

namespace Corvane {

class ComHelper {
public:
    // Name of a message id for log lines; "??" for an id without a name.
    static std::string getCommandName(u8 id);
};

} // namespace Corvane
