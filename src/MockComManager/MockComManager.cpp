// The mock device object: construction, progress callbacks, the transport lock and what connect found out.
#include "MockComManager.h"

#include "ComSessionState.h"
#include "ConfigurationParams.h"

#include <utility>

namespace Corvane {

MockComManager::MockComManager() = default;

// Defined here because the header only forward-declares ConfigurationParams, and the unique_ptr
// that owns it needs the complete type to delete it.
MockComManager::~MockComManager() = default;

bool MockComManager::isProtocolSupported()
{
    return comSessionState.protocolSupported;
}

bool MockComManager::isHttpOrBulkUsb()
{
    return comSessionState.httpOrBulkUsb;
}

bool MockComManager::setUpdateProgressCallback(UpdateProgressCallback fn)
{
    // The qualified name reaches the base implementation; unqualified, this override would call
    // itself without end.
    return IComManager::setUpdateProgressCallback(fn);
}

bool MockComManager::setComProgressCallback(ComProgressCallback fn)
{
    return IComManager::setComProgressCallback(fn);
}

void MockComManager::sendProgress(std::string phase, u32 done, u32 total)
{
    IComManager::sendProgress(std::move(phase), done, total);
}

int MockComManager::lock()
{
    // Nothing is acquired, so the pair gives callers no mutual exclusion; 0 is returned every
    // time.
    return 0;
}

int MockComManager::unlock()
{
    return 0;
}

} // namespace Corvane
