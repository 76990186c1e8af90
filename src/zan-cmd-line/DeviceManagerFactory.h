// Creates the device manager that a transport kind of the device string asks for.
#pragma once

#include "DeviceString.h"
#include "IComManager.h"

#include <memory>

namespace Corvane {

// None for a kind whose manager is not part of this build; the request loop then fails to connect.
std::unique_ptr<IComManager> createDeviceManager(std::int32_t kind);

} // namespace Corvane
