/*
 * Stores two reply checks and exposes them as an untyped context, which the static verify function
 * casts back to a pair.
 */
#include "ComHelperResponseOldNewCallback.h"

namespace Corvane {

ComHelperResponseOldNewCallback::ComHelperResponseOldNewCallback(VerifyFunction verifyFunction, CheckFunction oldCheck,
                                                                 CheckFunction newCheck)
    : IComHelperResponseCallback(verifyFunction), _checks{oldCheck, newCheck}
{
}

void *ComHelperResponseOldNewCallback::getContext()
{
    // Points into this object, so it is valid only while the callback lives.
    return &_checks;
}

bool ComHelperResponseOldNewCallback::verifyWithOldCheck(void *context, const ZANPacket *response,
                                                         const ZANPacket *request)
{
    const auto *checks = static_cast<const CheckPair *>(context);
    // A null old check rejects the reply, even when newCheck is set.
    if (checks == nullptr || checks->oldCheck == nullptr) {
        return false;
    }
    return checks->oldCheck(response, request);
}

} // namespace Corvane
