// The response check of one command: a pair of checks of which the verify function calls the old one.
#pragma once

#include "IComHelperResponseCallback.h"

namespace Corvane {

class ComHelperResponseOldNewCallback : public IComHelperResponseCallback {
public:
    using CheckFunction = bool (*)(const ZANPacket *response, const ZANPacket *request);

    struct CheckPair {
        CheckFunction oldCheck;
        CheckFunction newCheck; // kept for the newer reply layouts; not called
    };

    ComHelperResponseOldNewCallback(VerifyFunction verifyFunction, CheckFunction oldCheck, CheckFunction newCheck);

    // The address of the check pair.
    void *getContext() override;

    // The verify function every command passes: runs the old check of the pair.
    static bool verifyWithOldCheck(void *context, const ZANPacket *response, const ZANPacket *request);

private:
    CheckPair _checks;
};

} // namespace Corvane
