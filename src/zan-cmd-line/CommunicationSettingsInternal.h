// What the network, fieldbus and CIP operation files share: the pause before a commit and the named commit.
// Not for use outside those files.
#pragma once

#include "Clock.h"
#include "OperationContext.h"

#include <chrono>
#include <string>

namespace Corvane::CommunicationSettingsDetail {

inline constexpr long long kCommitPauseMs = 200;

inline void pause(long long milliseconds)
{
    processClock().sleepFor(std::chrono::milliseconds(milliseconds));
}

inline bool commitAs(OperationContext &c, const char *pcName)
{
    std::string hash;
    return c.manager().commit(pcName, 1, &hash);
}

// The pause, then the named commit; a failed commit answers with `failureWord`.
inline bool pauseAndCommit(OperationContext &c, const char *pcName, const char *failureWord)
{
    pause(kCommitPauseMs);
    c.ok = commitAs(c, pcName);
    if (!c.ok) {
        c.errorWord = failureWord;
    }
    return c.ok;
}

} // namespace Corvane::CommunicationSettingsDetail
