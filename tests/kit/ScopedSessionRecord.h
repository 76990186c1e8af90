// The process-wide session record (the session state and the capability flags derived from it) saved for the
// life of a scope and put back when it ends, also when a test fails half-way.
#pragma once

#include "CapabilityFlags.h"
#include "ComSessionState.h"

#include <cstdint>

namespace Corvane::Testing {

class ScopedSessionRecord {
public:
    // Keep: the scope starts from the record as it is. Clear: from no connected controller.
    enum class Start { Keep, Clear };

    explicit ScopedSessionRecord(Start start = Start::Keep);
    ~ScopedSessionRecord();
    ScopedSessionRecord(const ScopedSessionRecord &) = delete;
    ScopedSessionRecord &operator=(const ScopedSessionRecord &) = delete;

    // The flags of a connected controller of this protocol revision and model type, refreshed the way a
    // connection refreshes them; the session state itself stays as it is.
    static void useRevision(std::uint32_t paramVers, std::uint32_t controllerModelType = 1);

private:
    ComSessionState _session;
    CapabilityFlags _flags;
};

// The capability flags of a connected controller of this revision and model type for the life of a scope; the
// whole record is put back when it ends.
class ScopedRevision {
public:
    explicit ScopedRevision(std::uint32_t paramVers, std::uint32_t controllerModelType = 1)
    {
        ScopedSessionRecord::useRevision(paramVers, controllerModelType);
    }

private:
    ScopedSessionRecord _saved;
};

} // namespace Corvane::Testing
