// Result of a configuration write and of its hidden-parameter steps: success, or failure with an error word.
#pragma once

#include <string>
#include <utility>

namespace Corvane {

struct ErrCodeRetVal_t {
    bool ok;
    std::string errorCode;

    ErrCodeRetVal_t() : ok(true) {}
    explicit ErrCodeRetVal_t(std::string error) : ok(false), errorCode(std::move(error)) {}
};

} // namespace Corvane
