/*
 * Copies the two global session records on construction and writes them back on destruction.
 * Nested scopes therefore unwind correctly, the inner one first.
 */
#include "ScopedSessionRecord.h"

namespace Corvane::Testing {

ScopedSessionRecord::ScopedSessionRecord(Start start) : _session(comSessionState), _flags(capabilityFlags)
{
    if (start == Start::Clear) {
        comSessionState = {};
        capabilityFlags = {};
    }
}

ScopedSessionRecord::~ScopedSessionRecord()
{
    comSessionState = _session;
    capabilityFlags = _flags;
}

void ScopedSessionRecord::useRevision(std::uint32_t paramVers, std::uint32_t controllerModelType)
{
    // A local session feeds the refresh, so only the global flags change and comSessionState stays
    // untouched.
    ComSessionState session;
    session.paramVers = paramVers;
    session.controllerModelType = controllerModelType;
    refreshCapabilityFlags(session, capabilityFlags);
}

} // namespace Corvane::Testing
