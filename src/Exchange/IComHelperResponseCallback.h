// How the caller of the engine verifies an acknowledged reply against its request.
#pragma once

#include "ZANPacket.h"

namespace Corvane {

class IComHelperResponseCallback {
public:
    using VerifyFunction = bool (*)(void *context, const ZANPacket *response, const ZANPacket *request);

    explicit IComHelperResponseCallback(VerifyFunction verifyFunction) : verify(verifyFunction) {}
    virtual ~IComHelperResponseCallback() = default;

    // The context handed to `verify`.
    virtual void *getContext() = 0;

    VerifyFunction verify;
};

} // namespace Corvane
