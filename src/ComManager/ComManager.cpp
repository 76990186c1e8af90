// The manager object: construction, progress callbacks, the transport lock, the capability refresh and the
// command exchange that every operation group runs through.
#include "ComManager.h"

#include "ComHelper.h"
#include "ComHelperResponseOldNewCallback.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "ICtrlInterface.h"
#include "MaintenanceManager.h"

#include <atomic>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

std::atomic<CapabilityScope> g_capabilityScope{CapabilityScope::ConsoleProgram};

} // namespace

ComManager::ComManager() = default;

// The owner disconnects first; a connection still held here is closed by its own destructor.
ComManager::~ComManager() = default;

bool ComManager::isProtocolSupported()
{
    return comSessionState.protocolSupported;
}

bool ComManager::isHttpOrBulkUsb()
{
    return comSessionState.httpOrBulkUsb;
}

bool ComManager::setUpdateProgressCallback(UpdateProgressCallback fn)
{
    return IComManager::setUpdateProgressCallback(fn);
}

bool ComManager::setComProgressCallback(ComProgressCallback fn)
{
    return IComManager::setComProgressCallback(fn);
}

void ComManager::sendProgress(std::string phase, u32 done, u32 total)
{
    IComManager::sendProgress(std::move(phase), done, total);
}

// Without a connection there is no transport to hold: refused.
int ComManager::lock()
{
    if (!connection || connection->getCtrlInterface() == nullptr) {
        return -1;
    }
    return connection->getCtrlInterface()->lock();
}

int ComManager::unlock()
{
    if (!connection || connection->getCtrlInterface() == nullptr) {
        return -1;
    }
    return connection->getCtrlInterface()->unlock();
}

void ComManager::refreshCapabilities()
{
    refreshCapabilityFlags(comSessionState, capabilityFlags, g_capabilityScope.load());
}

void ComManager::setCapabilityScope(CapabilityScope scope)
{
    g_capabilityScope.store(scope);
}

bool ComManager::beginRequest(ZANPacket &request, u8 command, HeaderClass headerClass)
{
    if (!connection) {
        return false;
    }
    const u32 token = comSessionState.sessionToken;
    const u8 sequence = connection->nextSequence();
    ZANPacket_initHeader(&request, command, headerFlags(headerClass), sequence, token);
    return true;
}

bool ComManager::exchange(ZANPacket &request, ZANPacket &reply, ResponseCheck check, const ExchangeArgs &args)
{
    if (!connection) {
        return false;
    }
    ComHelperResponseOldNewCallback callback(ComHelperResponseOldNewCallback::verifyWithOldCheck, check, check);
    return connection->sendCommand(&request, &reply, args.attempts, args.preSendMs, args.preReadMs,
                                   args.readTimeoutMs, &callback) == 0;
}

std::unique_ptr<IComManager> createComManager()
{
    auto manager = std::make_unique<ComManager>();
    MaintenanceManager::Initialize(manager.get());
    return manager;
}

} // namespace Corvane
