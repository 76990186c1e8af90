// What the network, fieldbus and CIP operation files share: the pause before a commit, the named commit and the
// reading of an address text. Not for use outside those files.
#pragma once

#include "Clock.h"
#include "Log.h"
#include "OperationContext.h"
#include "ParserAndFormatters.h"

#include <chrono>
#include <cstdint>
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

// An address text that does not read as an address refuses the request, so a typing error never becomes 0.0.0.0
// on the controller, nor does a typing error after the fourth number pass as the address before it; so does a
// missing or empty one that is `required`, which would leave the interface without an address. One that may be
// left out gives 0. Every address a request writes is read here.
inline bool readAddress(const std::string &text, std::uint32_t &out, const char *what, bool required = true)
{
    out = 0;
    if (text.empty() && !required) {
        return true;
    }
    if (text.empty() || !parseWholeIpAddress(text, &out)) {
        ZAN_LOG_ERROR("Unrecognized %s value", std::string(what));
        return false;
    }
    return true;
}

} // namespace Corvane::CommunicationSettingsDetail
