// Creates the device manager that a transport kind of the device string asks for.
#pragma once

#include "DeviceString.h"
#include "IComManager.h"

#include <functional>
#include <memory>

namespace Corvane {

// None for a kind whose manager is not part of this build; the request loop then fails to connect.
std::unique_ptr<IComManager> createDeviceManager(std::int32_t kind);

using DeviceManagerMaker = std::function<std::unique_ptr<IComManager>(std::int32_t kind)>;

} // namespace Corvane
