// Parses arbitrary bytes as an update manifest and walks its entries; a manifest that parses is written back and
// must parse again to the same fields.
#include "RecordEquality.h"
#include "ZANUpdate.h"

#include <cstdlib>
#include <initializer_list>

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
    if (!Corvane::Testing::sameRecord(expected, again) || again.fwFlavor != 0) {
        std::abort();
    }
    return 0;
}
