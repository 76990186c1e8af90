// The reply of one request of the controller's HTTP update interface: {"error":N[,"maxChunkSize":N]}.
#pragma once

#include "ZANTypes.h"

#include <string>

namespace Corvane {

class UpdateResponse {
public:
    // True when the reply is a JSON object with "error". Text that is not JSON, or numbers of another type,
    // raise the JSON library's exception.
    bool parse(const char *text);

    i32 getError() const { return error; }
    i32 getMaxChunkSize() const { return maxChunkSize; }
    const std::string &getMessage() const { return message; }

private:
    i32 error = 0;
    i32 maxChunkSize = 0;
    std::string message;
};

} // namespace Corvane
