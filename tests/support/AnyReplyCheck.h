// The reply check of tests that are about an exchange rather than a reply's contents: whatever the controller
// answers counts as verified.
#pragma once

#include "ComHelperResponseOldNewCallback.h"
#include "ZANPacket.h"

namespace Corvane::Testing {

inline bool acceptAnyReply(const ZANPacket *, const ZANPacket *)
{
    return true;
}

// The check as the engine takes it; kept by the caller for the length of its exchanges.
inline ComHelperResponseOldNewCallback anyReplyCheck()
{
    return {ComHelperResponseOldNewCallback::verifyWithOldCheck, acceptAnyReply, nullptr};
}

} // namespace Corvane::Testing
