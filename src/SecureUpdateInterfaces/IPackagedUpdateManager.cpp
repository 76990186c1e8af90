/*
 * Chooses the update manager that fits a link's run-time type and keeps the flag that decides
 * whether waitForReconnection passes on to the transport or returns at once.
 */
#include "IPackagedUpdateManager.h"

#include "BinaryNotSecureUpdateManager.h"
#include "BinarySecureUpdateManager.h"
#include "CtrlBulkUsbInterface.h"
#include "CtrlHttpInterface.h"
#include "CtrlHttpsInterface.h"
#include "CtrlUsbInterface.h"
#include "HttpJSONSecureUpdateManager.h"

namespace Corvane {

int IPackagedUpdateManager::waitForReconnection()
{
    if (!restartPending) {
        return 0;
    }
    return transport->waitForReconnection();
}

void IPackagedUpdateManager::setRestartPending(bool value)
{
    // The argument is the destination narrowed to bool: 0 raises the flag, and any other value
    // leaves it as it was.
    if (!value) {
        restartPending = true;
    }
}

std::unique_ptr<IPackagedUpdateManager> createPackagedUpdateManager(ICtrlInterface *transport)
{
    // The first cast that succeeds decides, so a type derived from another one tested here must be
    // tested before it. A null transport fails every cast and ends in the empty pointer.
    if (dynamic_cast<CtrlHttpsInterface *>(transport) != nullptr ||
        dynamic_cast<CtrlHttpInterface *>(transport) != nullptr) {
        return std::make_unique<HttpJSONSecureUpdateManager>(transport);
    }
    if (dynamic_cast<CtrlBulkUsbInterface *>(transport) != nullptr) {
        return std::make_unique<BinarySecureUpdateManager>(transport);
    }
    if (dynamic_cast<CtrlUsbInterface *>(transport) != nullptr) {
        return std::make_unique<BinaryNotSecureUpdateManager>(transport);
    }
    return nullptr;
}

} // namespace Corvane
