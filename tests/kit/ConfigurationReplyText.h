// The "params" text of the reply line that carries a configuration, as the program prints it, for holding it
// against the compact text of the bag's own tree.
#pragma once

#include "ConfigurationParams.h"

#include <string>

namespace Corvane::Testing {

// Raises what the reply's writer raises; gives the whole line when it does not have the expected frame.
std::string configurationReplyParams(const ConfigurationParams &bag);

} // namespace Corvane::Testing
