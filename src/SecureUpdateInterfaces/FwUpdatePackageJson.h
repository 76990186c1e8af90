// The descriptor of one firmware-package component ("package.json"): which entry holds the binary, and the
// version fields that travel with it.
#pragma once

#include "ZANTypes.h"

#include <string>

namespace Corvane {

class FwUpdatePackageJson {
public:
    // The descriptor buffer holds at most this much text and a terminating zero.
    static constexpr u32 kMaxTextSize = 1023;

    FwUpdatePackageJson() = default;
    virtual ~FwUpdatePackageJson() = default;

    // True when every required key is present. Text that is not JSON, or a value of the wrong type, raises the
    // JSON library's exception; a null value leaves its field as it was.
    virtual bool fromJson(const char *text);

    std::string getFile() const { return f; }

    u8 dst = 0;
    std::string f;
    std::string v;
    i32 vc = 0;
    i32 df = 0;
    i32 dm = 0;
    i32 ff = 0;
};

} // namespace Corvane
