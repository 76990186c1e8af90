// Decodes arbitrary bytes as a secure-update command record; a record that decodes is encoded again and must
// decode to the same fields, with byte fields pointing inside the buffer they came from.
#include "ZANUpdate.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool inside(const u8 *p, u32 length, const u8 *data, size_t size)
{
    return p >= data && static_cast<size_t>(p - data) <= size && length <= size - static_cast<size_t>(p - data);
}

bool sameBytes(const u8 *a, u32 aLength, const u8 *b, u32 bLength)
{
    if ((a == nullptr) != (b == nullptr)) {
        return false;
    }
    return a == nullptr || (aLength == bLength && (aLength == 0 || std::memcmp(a, b, aLength) == 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const u32 length = size > 0xFFFFFu ? 0xFFFFFu : static_cast<u32>(size);
    ZANSecureUpdateCmd cmd;
    ZANUpdate_initCommand(&cmd);
    if (ZANUpdate_decodeCommand(&cmd, data, length) != 0) {
        return 0;
    }
    if ((cmd.data != nullptr && !inside(cmd.data, cmd.dataLength, data, length)) ||
        (cmd.data2 != nullptr && !inside(cmd.data2, cmd.data2Length, data, length))) {
        std::abort();
    }
    // A length of -1 marks the field unset, so such a field is not sent again.
    if (cmd.dataLength == 0xFFFFFFFFu) {
        cmd.data = nullptr;
    }
    if (cmd.data2Length == 0xFFFFFFFFu) {
        cmd.data2 = nullptr;
    }
    std::vector<u8> out(static_cast<size_t>(length) + 64);
    u32 written = 0;
    if (ZANUpdate_encodeCommand(&cmd, out.data(), static_cast<u32>(out.size()), &written) != 0 ||
        written > out.size()) {
        std::abort();
    }
    ZANSecureUpdateCmd again;
    ZANUpdate_initCommand(&again);
    if (ZANUpdate_decodeCommand(&again, out.data(), written) != 0) {
        std::abort();
    }
    if (again.command != cmd.command || again.param2 != cmd.param2 || again.param4 != cmd.param4 ||
        again.param5 != cmd.param5 || again.param6 != cmd.param6 || again.param7 != cmd.param7 ||
        again.param8 != cmd.param8 || again.param9 != cmd.param9 ||
        !sameBytes(cmd.data, cmd.dataLength, again.data, again.dataLength) ||
        !sameBytes(cmd.data2, cmd.data2Length, again.data2, again.data2Length)) {
        std::abort();
    }
    return 0;
}
