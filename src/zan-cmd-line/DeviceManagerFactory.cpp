#include "DeviceManagerFactory.h"

#include "ComManager.h"
#include "MockComManager.h"

namespace Corvane {

std::unique_ptr<IComManager> createDeviceManager(std::int32_t kind)
{
    switch (kind) {
    case TransportMock: return std::make_unique<MockComManager>();
    case TransportUsb:
    case TransportHttp:
        // The real manager, bound to the maintenance service of the process.
        return createComManager();
    default: return nullptr;
    }
}

} // namespace Corvane
