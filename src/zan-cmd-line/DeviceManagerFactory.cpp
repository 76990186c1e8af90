#include "DeviceManagerFactory.h"

namespace Corvane {

std::unique_ptr<IComManager> createDeviceManager(std::int32_t kind)
{
    switch (kind) {
    case TransportUsb:
    case TransportHttp:
    case TransportMock:
    default:
        return nullptr;
    }
}

} // namespace Corvane
