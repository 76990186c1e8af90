#include "LogOperations.h"

#include "DeviceString.h"
#include "Log.h"
#include "MaintenanceManager.h"

#include <exception>
#include <memory>
#include <string>

namespace Corvane {

// The report named in text1 is checked by a manager of its own, which needs no connection. Making it binds the
// maintenance service to it; the service goes back to the manager it served before, so it never keeps the
// verifier once that is gone.
void verifyLog(OperationContext &c)
{
    IComManager *const maintained = MaintenanceManager::manager();
    std::unique_ptr<IComManager> verifier;
    bool verified = false;
    try {
        if (c.makeManager != nullptr) {
            verifier = (*c.makeManager)(TransportUsb);
        }
        verified = verifier && verifier->verifyLog(c.args.text1);
    } catch (const std::exception &e) {
        ZAN_LOG_ERROR("Log verification failed: %s", std::string(e.what()));
    }
    MaintenanceManager::Initialize(maintained);
    c.ok = verified;
    ZAN_LOG_INFO("Log verification: %d", verified ? 0 : -1);
}

} // namespace Corvane
