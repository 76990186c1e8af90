// Parses arbitrary bytes as an update manifest and walks its entries; a manifest that parses is written back and
// must parse again to the same fields.
#include "ZANUpdate.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

bool sameFields(const ZANManifestCtx &a, const ZANManifestCtx &b)
{
    return a.deviceFamily == b.deviceFamily && a.deviceModel == b.deviceModel && a.version == b.version &&
           a.versionTextLength == b.versionTextLength &&
           std::memcmp(a.versionText, b.versionText, sizeof(a.versionText)) == 0 && a.securityA == b.securityA &&
           a.infoLength == b.infoLength && std::memcmp(a.info, b.info, sizeof(a.info)) == 0 &&
           a.securityB == b.securityB && a.securityC == b.securityC && a.block10Length == b.block10Length &&
           std::memcmp(a.block10, b.block10, sizeof(a.block10)) == 0 && a.value11 == b.value11 &&
           a.value12 == b.value12 && a.value14 == b.value14 && a.entryCount == b.entryCount &&
           a.text16Length == b.text16Length && std::memcmp(a.text16, b.text16, sizeof(a.text16)) == 0 &&
           a.flag17 == b.flag17 && a.dst == b.dst;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const u32 length = size > 0xFFFFFu ? 0xFFFFFu : static_cast<u32>(size);
    ZANManifestCtx ctx;
    ZANUpdate_initManifestCtx(&ctx);
    u32 position = 0;
    const int r = ZANUpdate_parseManifest(&ctx, data, length, &position);
    if (position > length || ctx.versionTextLength > 32 || ctx.infoLength > 128 || ctx.block10Length > 128 ||
        ctx.text16Length > 32) {
        std::abort();
    }
    ZANUpdate_validateManifest(&ctx, 2);

    // Walk the entries one by one; every call either copies one entry or ends.
    u32 entryPosition = 0;
    i32 seen = 0;
    for (i32 wanted = 0; wanted < 1 << 16; ++wanted) {
        const u32 before = entryPosition;
        if (ZANUpdate_getManifestEntry(&ctx, data, length, &entryPosition, wanted, &seen) != 0) {
            break;
        }
        if (entryPosition <= before || entryPosition > length || ctx.entryLength > 32) {
            std::abort();
        }
    }
    if (r != 0) {
        return 0;
    }

    // Write back (tags 10 and entries have their own writers) in small pieces, then compare.
    u8 out[1024];
    u32 total = 0;
    u8 state = 0;
    u32 chunk = 40;
    for (int call = 0;; ++call) {
        u32 written = 0;
        const u32 left = static_cast<u32>(sizeof(out)) - total;
        const u32 room = left < chunk ? left : chunk;
        const int w = ZANUpdate_writeManifest(&ctx, out + total, room, &written, &state);
        total += written;
        if (w == 0) {
            break;
        }
        // A record that did not fit must go out whole into a larger buffer.
        if (w != -4 || call > 64 || (written == 0 && room == left)) {
            std::abort();
        }
        if (written == 0) {
            chunk = left;
        }
    }
    if (ctx.block10Seen != 0) {
        u32 written = 0;
        if (ZANUpdate_writeManifestTag10(&ctx, out + total, sizeof(out) - total, &written) != 0) {
            std::abort();
        }
        total += written;
    }
    ZANManifestCtx again;
    ZANUpdate_initManifestCtx(&again);
    u32 againPosition = 0;
    if (ZANUpdate_parseManifest(&again, out, total, &againPosition) != 0) {
        std::abort();
    }
    // Unset byte fields travel as empty ones.
    ZANManifestCtx expected = ctx;
    for (i32 *len : {&expected.versionTextLength, &expected.infoLength, &expected.text16Length}) {
        if (*len < 0) {
            *len = 0;
        }
    }
    if (!sameFields(expected, again) || again.fwFlavor != 0) {
        std::abort();
    }
    return 0;
}
