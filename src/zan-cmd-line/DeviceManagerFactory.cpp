#include "DeviceManagerFactory.h"

#include "MockComManager.h"

namespace Corvane {

std::unique_ptr<IComManager> createDeviceManager(std::int32_t kind)
{
    switch (kind) {
    case TransportMock:
        return std::make_unique<MockComManager>();
    case TransportUsb:
    case TransportHttp:
    default:
        // The USB and network manager is not part of this build yet.
        return nullptr;
    }
}

} // namespace Corvane
