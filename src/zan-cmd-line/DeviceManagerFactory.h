// Creates the device manager that a transport kind of the device string asks for.
#pragma once

#include "DeviceString.h"
#include "IComManager.h"

#include <functional>
#include <memory>

namespace Corvane {

// The real manager for USB (1) and HTTP or HTTPS (3), registered with the maintenance service; the mock
// device for 2; none for any other kind, and the request loop then fails to connect.
std::unique_ptr<IComManager> createDeviceManager(std::int32_t kind);

using DeviceManagerMaker = std::function<std::unique_ptr<IComManager>(std::int32_t kind)>;

} // namespace Corvane
