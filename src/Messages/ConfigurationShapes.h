// The JSON kind of the lists and objects of a configuration. Their readers pass over a member of another kind as
// if it were absent, so a text where the sensors or the nicknames belong would be written as none of them.
#pragma once

#include "BaseJsonParam.h"

#include <string>

namespace Corvane::ConfigurationShapes {

// The first list or object of `configuration` that is of another JSON kind (its sensors, dynamic configurations
// with their sensor parts and fields, the communication settings, the nicknames with their list of names), as its
// path ("dynamic_configs[0].sensor_configs"); empty when each is of its kind. A member left out, or null, is absent.
// The lists of sensors, field sets, sensor parts and fields are of their kind with at least one element, each an
// object with at least one member.
std::string firstMisshapen(const BaseJsonParam::Map &configuration);

} // namespace Corvane::ConfigurationShapes
