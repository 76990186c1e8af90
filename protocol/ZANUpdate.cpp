/*
 * Reads and writes two tag-length-value formats: manifests, whose records carry a one-byte length,
 * and secure-update commands, whose fields carry a four-byte little-endian length. A manifest is
 * parsed into a context prepared by ZANUpdate_initManifestCtx, its entries are fetched one at a
 * time from the same data, and writing can pause and resume through a state byte. A command is
 * encoded from a struct whose all-ones or null fields count as absent, and decoded back into such
 * a struct. Tags outside the built-in command set go to a pair of extension callbacks shared by
 * all commands.
 */
#include "ZANUpdate.h"

#include <cstring>

namespace {

// All ones means "not set". Command encoding leaves such a field out, so a real value of
// 0xFFFFFFFF cannot be sent there; the manifest writer has no such test and writes the four FF
// bytes.
constexpr u32 kUnsetU32 = 0xFFFFFFFFu;
constexpr u8 kUnsetU8 = 0xFFu;
constexpr u8 kUnsetDst = 255;

u32 readU32LE(const u8 *p)
{
    // Built with shifts, so the result does not depend on the host's byte order: 78 56 34 12 gives
    // 0x12345678.
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

void writeU32LE(u32 value, u8 *out)
{
    out[0] = static_cast<u8>(value);
    out[1] = static_cast<u8>(value >> 8);
    out[2] = static_cast<u8>(value >> 16);
    out[3] = static_cast<u8>(value >> 24);
}

// A byte field's stored length as it goes on the wire: unset counts as empty, and never more than the field holds.
u8 fieldLength(i32 length, u32 capacity)
{
    if (length < 0) {
        return 0;
    }
    // Capacities have to stay at 255 or below, because the result is cut to the single length byte
    // of a manifest record.
    return static_cast<u8>(static_cast<u32>(length) > capacity ? capacity : static_cast<u32>(length));
}

// A shorter value is zero-extended: the field is cleared before the value lands in it.
int readBytesField(const u8 *p, u32 left, u8 *field, u32 capacity, i32 *fieldLen)
{
    u32 length = 0;
    // The value lands here first, so a record that is cut short or too long leaves the field as it
    // was. The capacity passed in must not exceed ZAN_MANIFEST_BLOCK_SIZE, since up to that many
    // bytes are copied into this buffer.
    u8 scratch[ZAN_MANIFEST_BLOCK_SIZE];
    const int r = ZANUpdate_readTlvValue(p, left, scratch, &length, static_cast<u8>(capacity));
    if (r < 0) {
        return r;
    }
    std::memset(field, 0, capacity);
    std::memcpy(field, scratch, length);
    *fieldLen = static_cast<i32>(length);
    return r;
}

bool isKnownManifestTag(u8 tag)
{
    // A range test, so a tag added after the last one needs this bound moved as well as its own
    // case in readManifestValue.
    return tag >= ZAN_MANIFEST_TAG_DEVICE_FAMILY && tag <= ZAN_MANIFEST_TAG_FW_FLAVOR;
}

// Stores one record's value in its field; the bytes consumed after the tag, or a negative code.
int readManifestValue(ZANManifestCtx *ctx, u8 tag, const u8 *p, u32 left)
{
    switch (tag) {
    case ZAN_MANIFEST_TAG_DEVICE_FAMILY: return ZANUpdate_readTlvU32(p, left, &ctx->deviceFamily);
    case ZAN_MANIFEST_TAG_DEVICE_MODEL: return ZANUpdate_readTlvU32(p, left, &ctx->deviceModel);
    case ZAN_MANIFEST_TAG_VERSION: return ZANUpdate_readTlvU32(p, left, &ctx->version);
    case ZAN_MANIFEST_TAG_VERSION_TEXT:
        return readBytesField(p, left, ctx->versionText, sizeof(ctx->versionText), &ctx->versionTextLength);
    case ZAN_MANIFEST_TAG_SECURITY_A: return ZANUpdate_readTlvU8(p, left, &ctx->securityA);
    case ZAN_MANIFEST_TAG_INFO: return readBytesField(p, left, ctx->info, sizeof(ctx->info), &ctx->infoLength);
    case ZAN_MANIFEST_TAG_SECURITY_B: return ZANUpdate_readTlvU8(p, left, &ctx->securityB);
    case ZAN_MANIFEST_TAG_SECURITY_C: return ZANUpdate_readTlvU8(p, left, &ctx->securityC);
    // Entries are only stepped over while parsing; ZANUpdate_getManifestEntry reads them later
    // from the same data.
    case ZAN_MANIFEST_TAG_ENTRY: return ZANUpdate_skipTlvValue(p, left);
    case ZAN_MANIFEST_TAG_BLOCK10:
        return readBytesField(p, left, ctx->block10, sizeof(ctx->block10), &ctx->block10Length);
    case ZAN_MANIFEST_TAG_VALUE11: return ZANUpdate_readTlvU32(p, left, &ctx->value11);
    case ZAN_MANIFEST_TAG_VALUE12: return ZANUpdate_readTlvU32(p, left, &ctx->value12);
    // This tag stands alone, with no length byte or value, so nothing is consumed after it.
    case ZAN_MANIFEST_TAG_ENTRIES_START: return 0;
    case ZAN_MANIFEST_TAG_VALUE14: return ZANUpdate_readTlvU32(p, left, &ctx->value14);
    case ZAN_MANIFEST_TAG_ENTRY_COUNT: return ZANUpdate_readTlvU32(p, left, &ctx->entryCount);
    case ZAN_MANIFEST_TAG_TEXT16: return readBytesField(p, left, ctx->text16, sizeof(ctx->text16), &ctx->text16Length);
    case ZAN_MANIFEST_TAG_FLAG17: return ZANUpdate_readTlvU8(p, left, &ctx->flag17);
    case ZAN_MANIFEST_TAG_DST: return ZANUpdate_readTlvU8(p, left, &ctx->dst);
    case ZAN_MANIFEST_TAG_FW_FLAVOR: return ZANUpdate_readTlvU32(p, left, &ctx->fwFlavor);
    default: return -3;
    }
}

// Writes the record of one tag; the bytes written or -4.
int writeManifestRecord(const ZANManifestCtx *ctx, u8 tag, u8 *out, u32 left)
{
    switch (tag) {
    case ZAN_MANIFEST_TAG_DEVICE_FAMILY: return ZANUpdate_putManifestU32(out, left, tag, ctx->deviceFamily);
    case ZAN_MANIFEST_TAG_DEVICE_MODEL: return ZANUpdate_putManifestU32(out, left, tag, ctx->deviceModel);
    case ZAN_MANIFEST_TAG_VERSION: return ZANUpdate_putManifestU32(out, left, tag, ctx->version);
    case ZAN_MANIFEST_TAG_VERSION_TEXT:
        return ZANUpdate_putManifestTlv(out, left, tag, ctx->versionText,
                                        fieldLength(ctx->versionTextLength, sizeof(ctx->versionText)));
    case ZAN_MANIFEST_TAG_SECURITY_A: return ZANUpdate_putManifestU8(out, left, tag, ctx->securityA);
    case ZAN_MANIFEST_TAG_INFO:
        return ZANUpdate_putManifestTlv(out, left, tag, ctx->info, fieldLength(ctx->infoLength, sizeof(ctx->info)));
    case ZAN_MANIFEST_TAG_SECURITY_B: return ZANUpdate_putManifestU8(out, left, tag, ctx->securityB);
    case ZAN_MANIFEST_TAG_SECURITY_C: return ZANUpdate_putManifestU8(out, left, tag, ctx->securityC);
    case ZAN_MANIFEST_TAG_VALUE11: return ZANUpdate_putManifestU32(out, left, tag, ctx->value11);
    case ZAN_MANIFEST_TAG_VALUE12: return ZANUpdate_putManifestU32(out, left, tag, ctx->value12);
    case ZAN_MANIFEST_TAG_VALUE14: return ZANUpdate_putManifestU32(out, left, tag, ctx->value14);
    case ZAN_MANIFEST_TAG_ENTRY_COUNT: return ZANUpdate_putManifestU32(out, left, tag, ctx->entryCount);
    case ZAN_MANIFEST_TAG_TEXT16:
        return ZANUpdate_putManifestTlv(out, left, tag, ctx->text16,
                                        fieldLength(ctx->text16Length, sizeof(ctx->text16)));
    case ZAN_MANIFEST_TAG_FLAG17: return ZANUpdate_putManifestU8(out, left, tag, ctx->flag17);
    case ZAN_MANIFEST_TAG_DST: return ZANUpdate_putManifestU8(out, left, tag, ctx->dst);
    case ZAN_MANIFEST_TAG_FW_FLAVOR: return ZANUpdate_putManifestU32(out, left, tag, 0); // always 0
    // The entry, block 10 and entries-start tags have no case above because
    // ZANUpdate_writeManifestEntry and ZANUpdate_writeManifestTag10 write them.
    default: return -3;
    }
}

// Both callbacks start out null, which turns extensions off. The setters refuse null, so a
// callback can be replaced through them but not removed.
ZANUpdateEncodeExtension g_encodeExtension = nullptr;
ZANUpdateDecodeExtension g_decodeExtension = nullptr;

// ---- Secure-update command fields ----

// A one-byte field (tags 1, 2 and 7) holds exactly one byte.
int decodeCommandByte(ZANSecureUpdateCmd *cmd, u8 tag, u32 length, const u8 *data, u32 size, u32 *position)
{
    u8 value = 0;
    // The length is tested first, so a field of the wrong size fails before the position moves or
    // the command changes.
    if (length != 1 || ZANUpdate_copyValue(&value, 1, data, size, position) != 0) {
        return -1;
    }
    (tag == 1 ? cmd->command : tag == 2 ? cmd->param2 : cmd->param7) = value;
    return 0;
}

// A four-byte field (tags 4, 5, 6, 8 and 9) holds exactly four bytes.
int decodeCommandWord(ZANSecureUpdateCmd *cmd, u8 tag, u32 length, const u8 *data, u32 size, u32 *position)
{
    u8 bytes[4];
    if (length != 4 || ZANUpdate_copyValue(bytes, 4, data, size, position) != 0) {
        return -1;
    }
    const u32 value = readU32LE(bytes);
    switch (tag) {
    case 4: cmd->param4 = value; break;
    case 5: cmd->param5 = value; break;
    case 6: cmd->param6 = value; break;
    case 8: cmd->param8 = value; break;
    // Tag 9 lands here; decodeCommandField sends no tag but 4, 5, 6, 8 and 9 to this function.
    default: cmd->param9 = value; break;
    }
    return 0;
}

// A byte block (tags 3 and 10) points into the data, which must hold all of it.
int decodeCommandBlock(ZANSecureUpdateCmd *cmd, u8 tag, u32 length, const u8 *data, u32 size, u32 *position)
{
    const u8 *value = nullptr;
    // Nothing is copied, so the caller's data must outlive any use of the pointers stored in the
    // command.
    if (ZANUpdate_refValue(&value, length, data, size, position) != 0) {
        return -1;
    }
    if (tag == 3) {
        cmd->data = value;
        cmd->dataLength = length;
    } else {
        cmd->data2 = value;
        cmd->data2Length = length;
    }
    return 0;
}

// Any other tag is the extension's, when the record has one and an extension decoder is set.
int decodeCommandExtension(ZANSecureUpdateCmd *cmd, u8 tag, u32 length, const u8 *data, u32 size, u32 *position)
{
    // An unknown tag is not skipped: without an extension it fails the whole decode. As
    // ZANUpdate_initCommand clears cmd->extension, the caller has to set it between that call and
    // decoding.
    if (cmd->extension == nullptr || g_decodeExtension == nullptr) {
        return -3;
    }
    const u32 valueStart = *position;
    // The position already stands at the value. The callback has to move it past the value itself,
    // because the next header is read from wherever it is left.
    const int r = g_decodeExtension(cmd, tag, length, data, size, position);
    if (r != 0) {
        return r;
    }
    // An extension must not move the reader backwards or past the data.
    if (*position < valueStart || *position > size) {
        return -1;
    }
    return 0;
}

// One field's value after its header; 0, or the code the whole record fails with.
int decodeCommandField(ZANSecureUpdateCmd *cmd, u8 tag, u32 length, const u8 *data, u32 size, u32 *position)
{
    switch (tag) {
    case 1:
    case 2:
    case 7: return decodeCommandByte(cmd, tag, length, data, size, position);
    case 4:
    case 5:
    case 6:
    case 8:
    case 9: return decodeCommandWord(cmd, tag, length, data, size, position);
    case 3:
    case 10: return decodeCommandBlock(cmd, tag, length, data, size, position);
    default: return decodeCommandExtension(cmd, tag, length, data, size, position);
    }
}

} // namespace

// ---- Manifest ----

ZANManifestCtx *ZANUpdate_initManifestCtx(ZANManifestCtx *ctx)
{
    if (ctx == nullptr) {
        return nullptr;
    }
    // Also clears the hooks, the seen flags and the byte counters. Parsing and entry writing
    // continue from whatever those counters hold, so a context needs this call before each new
    // manifest.
    std::memset(ctx, 0, sizeof(*ctx));
    ctx->deviceFamily = kUnsetU32;
    ctx->deviceModel = kUnsetU32;
    ctx->version = kUnsetU32;
    // A length of -1 means unset, as distinct from an empty value of length 0. The difference
    // matters in ZANUpdate_writeManifestEntry, which sends a full-size entry for -1 and an empty
    // one for 0.
    ctx->versionTextLength = -1;
    ctx->infoLength = -1;
    ctx->entryLength = -1;
    ctx->block10Length = -1;
    ctx->value11 = kUnsetU32;
    ctx->value12 = kUnsetU32;
    ctx->value14 = kUnsetU32;
    ctx->entryCount = kUnsetU32;
    ctx->text16Length = -1;
    ctx->dst = kUnsetDst;
    ctx->fwFlavor = kUnsetU32;
    return ctx;
}

// Starts at offset 0 whatever *position holds on entry; that argument is output only. On success
// it equals size, and on a bad record it is the offset of that record's tag, with the earlier
// records already stored in the context. If a tag is repeated, the later value replaces the
// earlier one. Empty data succeeds and changes no field.
int ZANUpdate_parseManifest(ZANManifestCtx *ctx, const u8 *data, u32 size, u32 *position)
{
    if (ctx == nullptr || position == nullptr || (data == nullptr && size > 0)) {
        return -1;
    }
    u32 pos = 0;
    while (pos < size) {
        const u32 record = pos;
        const u8 tag = data[pos];
        if (!isKnownManifestTag(tag)) {
            *position = record;
            return -3;
        }
        const int r = readManifestValue(ctx, tag, data + pos + 1, size - pos - 1);
        if (r < 0) {
            *position = record;
            return r;
        }
        // The tag byte plus what the reader consumed: a four-byte number has 1 length byte and 4
        // value bytes, so r is 5 and the record takes 6.
        const u32 used = 1 + static_cast<u32>(r);
        // Counts the bytes ahead of the entries-start tag, leaving out the tag itself. A 6-byte
        // version record and a 3-byte dst record before it give headerBytes 9.
        if (ctx->tag13Seen == 0) {
            if (tag == ZAN_MANIFEST_TAG_ENTRIES_START) {
                ctx->tag13Seen = 1;
            } else {
                ctx->headerBytes += used;
            }
        }
        // The same count up to block 10, but here the entries-start tag and the entries are
        // included if they come first. Without a block 10 record it covers the whole manifest.
        if (ctx->block10Seen == 0) {
            if (tag == ZAN_MANIFEST_TAG_BLOCK10) {
                ctx->block10Seen = 1;
            } else {
                ctx->bytesBeforeBlock10 += used;
            }
        }
        pos += used;
    }
    *position = pos;
    return 0;
}

int ZANUpdate_validateManifest(const ZANManifestCtx *ctx, u8 expectedDst)
{
    if (ctx == nullptr) {
        return -1;
    }
    // The first failing check decides the code. A context that never received a dst record still
    // holds 255, so it passes here only if 255 is expected; missing security and flag values stay
    // at 0 from the init and pass their limits.
    if (ctx->dst != expectedDst) {
        return -2;
    }
    if (ctx->securityC > 2) {
        return -4;
    }
    if (ctx->flag17 > 2) {
        return -5;
    }
    if (ctx->securityA > 2) {
        return -6;
    }
    if (ctx->securityB > 1) {
        return -7;
    }
    return 0;
}

// Fetches entry number `wanted`, counted from 0, into ctx->entry. The caller sets *position and
// *seen to 0 before the first call and hands both back unchanged, so asking for 0, 1, 2 in turn
// walks the data once. Starting at 0 with wanted 2, two entries are skipped, the third is copied
// and *seen becomes 3. Asking for a number below *seen finds nothing unless both are reset.
int ZANUpdate_getManifestEntry(ZANManifestCtx *ctx, const u8 *data, u32 size, u32 *position, i32 wanted, i32 *seen)
{
    if (ctx == nullptr || data == nullptr || position == nullptr || seen == nullptr) {
        return -1;
    }
    while (*position < size) {
        const u32 pos = *position;
        const u8 tag = data[pos];
        const u8 *value = data + pos + 1;
        const u32 left = size - pos - 1;
        // Has to be handled before the generic skip, which would take the byte after this lone tag
        // for a length.
        if (tag == ZAN_MANIFEST_TAG_ENTRIES_START) {
            *position = pos + 1;
            continue;
        }
        if (!isKnownManifestTag(tag)) {
            return -3;
        }
        if (tag == ZAN_MANIFEST_TAG_ENTRY && *seen == wanted) {
            u32 length = 0;
            // Read into a local buffer first, so an oversized or truncated entry leaves
            // ctx->entry, *position and *seen unchanged.
            u8 scratch[ZAN_MANIFEST_ENTRY_SIZE];
            const int r = ZANUpdate_readTlvValue(value, left, scratch, &length, ZAN_MANIFEST_ENTRY_SIZE);
            if (r < 0) {
                return r;
            }
            std::memset(ctx->entry, 0, sizeof(ctx->entry));
            std::memcpy(ctx->entry, scratch, length);
            ctx->entryLength = static_cast<i32>(length);
            *position = pos + 1 + static_cast<u32>(r);
            ++*seen;
            return 0;
        }
        const int r = ZANUpdate_skipTlvValue(value, left);
        if (r < 0) {
            return -1;
        }
        // Skipped entries count too, which keeps *seen equal to the number of the next entry in
        // the data.
        if (tag == ZAN_MANIFEST_TAG_ENTRY) {
            ++*seen;
        }
        *position = pos + 1 + static_cast<u32>(r);
    }
    // The data ended before the wanted entry, which a caller walking all entries can take as the
    // end of the list.
    return -1;
}

// Writes the header records in tag order, with *state holding the next tag to write. When a record
// does not fit, the result is -4, *written covers the complete records so far and *state still
// names the one left over, so the caller can empty the buffer and call again. With 10 bytes of
// room and two 6-byte records due, the first goes out, *written is 6 and the second waits for the
// next call.
int ZANUpdate_writeManifest(const ZANManifestCtx *ctx, u8 *out, u32 size, u32 *written, u8 *state)
{
    if (ctx == nullptr || out == nullptr || written == nullptr || state == nullptr) {
        return -1;
    }
    *written = 0;
    // Zero is not a tag; it lets a caller start with a cleared state byte.
    if (*state == 0) {
        *state = 1;
    }
    if (*state > ZAN_MANIFEST_STATE_DONE) {
        return -3;
    }
    while (*state < ZAN_MANIFEST_STATE_DONE) {
        const u8 tag = *state;
        // Stepped over without output, so the caller has to add the entries and block 10 through
        // their own functions.
        if (tag == ZAN_MANIFEST_TAG_ENTRY || tag == ZAN_MANIFEST_TAG_BLOCK10 || tag == ZAN_MANIFEST_TAG_ENTRIES_START) {
            ++*state;
            continue;
        }
        const int r = writeManifestRecord(ctx, tag, out + *written, size - *written);
        if (r < 0) {
            return r;
        }
        *written += static_cast<u32>(r);
        ++*state;
    }
    return 0;
}

int ZANUpdate_writeManifestEntry(ZANManifestCtx *ctx, u8 *out, u32 size, u32 *written)
{
    if (ctx == nullptr || out == nullptr || written == nullptr) {
        return -1;
    }
    *written = 0;
    // While writing, headerBytes counts the entries already written, not bytes. It must be 0
    // before the first entry, so a context that was just parsed, where it holds a byte count,
    // cannot be used here as it is. An entryCount left unset is 0xFFFFFFFF and so sets no
    // practical limit.
    if (ctx->headerBytes >= ctx->entryCount) {
        return -5;
    }
    const u8 length = ctx->entryLength >= 0 ? fieldLength(ctx->entryLength, ZAN_MANIFEST_ENTRY_SIZE)
                                            : static_cast<u8>(ZAN_MANIFEST_ENTRY_SIZE);
    // Only the first entry is preceded by the entries-start tag. A 32-byte entry therefore needs 1
    // + 2 + 32 = 35 bytes the first time and 34 after that.
    const u32 lead = ctx->headerBytes == 0 ? 1 : 0;
    // The tag 13 and the first entry go out together, so a full buffer leaves nothing half written.
    if (size < lead + 2u + length) {
        return -4;
    }
    if (lead != 0) {
        // The result can be ignored because the size check above has already made sure of the
        // room.
        ZANUpdate_putTag(out, size, ZAN_MANIFEST_TAG_ENTRIES_START);
    }
    const int r = ZANUpdate_putManifestTlv(out + lead, size - lead, ZAN_MANIFEST_TAG_ENTRY, ctx->entry, length);
    if (r < 0) {
        return r;
    }
    *written = lead + static_cast<u32>(r);
    // Advanced only after a successful write, so a call that failed with -4 can be repeated with a
    // larger buffer and the same entry.
    ++ctx->headerBytes;
    return 0;
}

int ZANUpdate_writeManifestTag10(const ZANManifestCtx *ctx, u8 *out, u32 size, u32 *written)
{
    if (ctx == nullptr || out == nullptr || written == nullptr) {
        return -1;
    }
    *written = 0;
    // An unset block 10 still produces a record, made of just the tag and a zero length.
    const int r = ZANUpdate_putManifestTlv(out, size, ZAN_MANIFEST_TAG_BLOCK10, ctx->block10,
                                           fieldLength(ctx->block10Length, sizeof(ctx->block10)));
    if (r < 0) {
        return r;
    }
    *written = static_cast<u32>(r);
    return 0;
}

bool ZANUpdate_getDefaultManifestCtx(ZANManifestCtx **out)
{
    if (out == nullptr) {
        return false;
    }
    // One context for the whole process, built on the first call. Every caller gets the same
    // object, so a change made through one pointer shows through all of them, and it must not be
    // freed.
    static ZANManifestCtx defaultCtx = [] {
        ZANManifestCtx ctx;
        ZANUpdate_initManifestCtx(&ctx);
        return ctx;
    }();
    *out = &defaultCtx;
    return true;
}

bool ZANUpdate_setHooksA01(ZANManifestCtx *ctx, void *hook0, void *hook1)
{
    // A null hook rejects the whole call before anything is stored, so the slots change together
    // or not at all. The other hook setters follow the same rule.
    if (ctx == nullptr || hook0 == nullptr || hook1 == nullptr) {
        return false;
    }
    ctx->hooksA[0] = hook0;
    ctx->hooksA[1] = hook1;
    return true;
}

int ZANUpdate_setHooksA02(ZANManifestCtx *ctx, void *hook0, void *hook2)
{
    if (ctx == nullptr || hook0 == nullptr || hook2 == nullptr) {
        return 0;
    }
    // Slot 0 is shared with ZANUpdate_setHooksA01, so whichever of the two runs last decides it.
    // Success is 1 here.
    ctx->hooksA[0] = hook0;
    ctx->hooksA[2] = hook2;
    return 1;
}

bool ZANUpdate_setHooksB(ZANManifestCtx *ctx, void *hook0, void *hook1, void *hook2)
{
    if (ctx == nullptr || hook0 == nullptr || hook1 == nullptr || hook2 == nullptr) {
        return false;
    }
    ctx->hooksB[0] = hook0;
    ctx->hooksB[1] = hook1;
    ctx->hooksB[2] = hook2;
    return true;
}

bool ZANUpdate_setHookC0(ZANManifestCtx *ctx, void *hook)
{
    if (ctx == nullptr || hook == nullptr) {
        return false;
    }
    ctx->hooksC[0] = hook;
    return true;
}

int ZANUpdate_setHookC1(ZANManifestCtx *ctx, void *hook)
{
    if (ctx == nullptr || hook == nullptr) {
        return -1;
    }
    // Success is 0 and failure -1, the reverse sense of the bool setters around it, so the result
    // must not be tested as a truth value.
    ctx->hooksC[1] = hook;
    return 0;
}

bool ZANUpdate_setHooksC2to5(ZANManifestCtx *ctx, void *hook2, void *hook3, void *hook4, void *hook5)
{
    if (ctx == nullptr || hook2 == nullptr || hook3 == nullptr || hook4 == nullptr || hook5 == nullptr) {
        return false;
    }
    ctx->hooksC[2] = hook2;
    ctx->hooksC[3] = hook3;
    ctx->hooksC[4] = hook4;
    ctx->hooksC[5] = hook5;
    return true;
}

int ZANUpdate_readTag(const u8 *p, u32 left, u8 *tag)
{
    if (p == nullptr || tag == nullptr || left == 0) {
        return -1;
    }
    *tag = p[0];
    return 1;
}

// Reads a length byte and its value, with p just after the tag. The result counts the length byte
// too: 03 61 62 63 gives *length 3 and returns 4. With a null dst the value is only measured and
// max is ignored. A value longer than max gives -2, and one running past the data gives -1;
// neither writes to dst or *length.
int ZANUpdate_readTlvValue(const u8 *p, u32 left, void *dst, u32 *length, u8 max)
{
    if (p == nullptr || length == nullptr || left == 0) {
        return -1;
    }
    const u32 n = p[0];
    if (dst != nullptr && n > max) {
        return -2;
    }
    // Cannot wrap, since left is at least 1 here.
    if (left - 1 < n) {
        return -1;
    }
    *length = n;
    if (dst != nullptr && n > 0) {
        std::memcpy(dst, p + 1, n);
    }
    return static_cast<int>(n + 1);
}

int ZANUpdate_readTlvU32(const u8 *p, u32 left, u32 *dst)
{
    // Zeroed because shorter values are accepted: the two bytes 34 12 read as 0x1234, and an empty
    // value as 0. Five bytes or more give -2.
    u8 bytes[4] = {0, 0, 0, 0};
    u32 length = 0;
    const int r = ZANUpdate_readTlvValue(p, left, bytes, &length, 4);
    if (r >= 0 && dst != nullptr) {
        *dst = readU32LE(bytes);
    }
    return r;
}

int ZANUpdate_readTlvU8(const u8 *p, u32 left, u8 *dst)
{
    // An empty value is accepted and reads as 0.
    u8 byte = 0;
    u32 length = 0;
    const int r = ZANUpdate_readTlvValue(p, left, &byte, &length, 1);
    if (r >= 0 && dst != nullptr) {
        *dst = byte;
    }
    return r;
}

int ZANUpdate_skipTlvValue(const u8 *p, u32 left)
{
    u32 length = 0;
    // With a null destination the limit of 0 does not apply, so a value of any length is skipped
    // as long as the data holds all of it.
    return ZANUpdate_readTlvValue(p, left, nullptr, &length, 0);
}

int ZANUpdate_putManifestTlv(u8 *out, u32 left, u8 tag, const void *value, u8 length)
{
    if (out == nullptr || (value == nullptr && length > 0)) {
        return -1;
    }
    // Checked before the first byte is written, so -4 leaves the buffer untouched; resuming in
    // ZANUpdate_writeManifest relies on that.
    if (left < 2u + length) {
        return -4;
    }
    out[0] = tag;
    out[1] = length;
    if (length > 0) {
        std::memcpy(out + 2, value, length);
    }
    return 2 + length;
}

int ZANUpdate_putManifestU32(u8 *out, u32 left, u8 tag, u32 value)
{
    u8 bytes[4];
    writeU32LE(value, bytes);
    return ZANUpdate_putManifestTlv(out, left, tag, bytes, 4);
}

int ZANUpdate_putManifestU8(u8 *out, u32 left, u8 tag, u8 value)
{
    return ZANUpdate_putManifestTlv(out, left, tag, &value, 1);
}

int ZANUpdate_putTag(u8 *out, u32 left, u8 tag)
{
    if (out == nullptr) {
        return -1;
    }
    if (left == 0) {
        return -4;
    }
    out[0] = tag;
    return 1;
}

// ---- Secure-update command records ----

int ZANUpdate_initCommand(ZANSecureUpdateCmd *cmd)
{
    if (cmd == nullptr) {
        return -1;
    }
    // These unset values are what the encoder tests for, so a command has to pass through here
    // before its fields are filled in. Zero would not do as a marker, because it is a value that
    // can be sent.
    cmd->command = kUnsetU8;
    cmd->param2 = kUnsetU8;
    cmd->dataLength = kUnsetU32;
    cmd->data = nullptr;
    cmd->param4 = kUnsetU32;
    cmd->param5 = kUnsetU32;
    cmd->param6 = kUnsetU32;
    cmd->param7 = kUnsetU8;
    cmd->data2 = nullptr;
    cmd->data2Length = kUnsetU32;
    cmd->param8 = kUnsetU32;
    cmd->param9 = kUnsetU32;
    cmd->extension = nullptr;
    return 0;
}

// Writes the set fields in ascending tag order, then any extension fields, then the end field.
// With just the command byte set, that is a 5-byte header and 1 byte, then the same again for the
// end field: 12 bytes. On failure the fields before the failing one remain in the buffer, so the
// output is usable only when the result is 0.
int ZANUpdate_encodeCommand(const ZANSecureUpdateCmd *cmd, u8 *buffer, u32 capacity, u32 *written)
{
    if (cmd == nullptr || buffer == nullptr || written == nullptr) {
        return -1;
    }
    *written = 0;
    // A byte field counts as set only with both its data and a length.
    const u8 *data = cmd->dataLength != kUnsetU32 ? cmd->data : nullptr;
    const u8 *data2 = cmd->data2Length != kUnsetU32 ? cmd->data2 : nullptr;
    int r = ZANUpdate_putU8Field(1, cmd->command, buffer, capacity, written);
    if (r == 0)
        r = ZANUpdate_putU8Field(2, cmd->param2, buffer, capacity, written);
    if (r == 0)
        r = ZANUpdate_putBytesField(3, data, cmd->dataLength, buffer, capacity, written);
    if (r == 0)
        r = ZANUpdate_putU32Field(4, cmd->param4, buffer, capacity, written);
    if (r == 0)
        r = ZANUpdate_putU32Field(5, cmd->param5, buffer, capacity, written);
    if (r == 0)
        r = ZANUpdate_putU32Field(6, cmd->param6, buffer, capacity, written);
    if (r == 0)
        r = ZANUpdate_putU8Field(7, cmd->param7, buffer, capacity, written);
    if (r == 0)
        r = ZANUpdate_putU32Field(8, cmd->param8, buffer, capacity, written);
    if (r == 0)
        r = ZANUpdate_putU32Field(9, cmd->param9, buffer, capacity, written);
    if (r == 0)
        r = ZANUpdate_putBytesField(10, data2, cmd->data2Length, buffer, capacity, written);
    if (r != 0) {
        return r;
    }
    if (cmd->extension != nullptr && g_encodeExtension != nullptr) {
        // The callback works on a copy, so changing its members does not alter the caller's
        // command. The copy is shallow: data and data2 still point to the same bytes.
        const ZANSecureUpdateCmd copy = *cmd;
        r = g_encodeExtension(&copy, buffer, capacity, written);
        if (r != 0) {
            return r;
        }
        // The callback moves *written itself, so its result is checked before more is written
        // behind it.
        if (*written > capacity) {
            return -1;
        }
    }
    // Tag 0 with a single zero byte ends the record, and ZANUpdate_decodeCommand stops there.
    const u8 terminator = 0;
    return ZANUpdate_putTlv(0, &terminator, 1, buffer, capacity, written);
}

// Fields missing from the data keep what the command held before, so call ZANUpdate_initCommand
// first to tell absent from present. A repeated tag overwrites the earlier value, and on failure
// the fields decoded so far stay in the command.
int ZANUpdate_decodeCommand(ZANSecureUpdateCmd *cmd, const u8 *data, u32 size)
{
    if (cmd == nullptr || data == nullptr || size == 0) {
        return -1;
    }
    u32 position = 0;
    int result = -1;
    while (position < size) {
        u8 tag = 0;
        u32 length = 0;
        if (ZANUpdate_getTlvHeader(&tag, &length, data, size, &position) != 0) {
            return -1;
        }
        if (tag == 0) {
            const u8 *ignored = nullptr;
            // Only checks that the end field's value lies within the data; its content and any
            // bytes after it are ignored.
            return ZANUpdate_refValue(&ignored, length, data, size, &position);
        }
        const int r = decodeCommandField(cmd, tag, length, data, size, &position);
        if (r != 0) {
            return r;
        }
        // The end field is optional: data that stops exactly after a complete field also decodes
        // with 0.
        result = 0;
    }
    return result;
}

int ZANUpdate_setEncodeExtension(ZANUpdateEncodeExtension callback)
{
    if (callback == nullptr) {
        return -1;
    }
    g_encodeExtension = callback;
    return 0;
}

int ZANUpdate_setDecodeExtension(ZANUpdateDecodeExtension callback)
{
    if (callback == nullptr) {
        return -1;
    }
    g_decodeExtension = callback;
    return 0;
}

// Appends one field at *position and moves it only on success. With capacity 12 and *position 6, a
// 1-byte value just fits, as 6 + 1 + 5 is 12; a 2-byte value is refused with nothing written.
int ZANUpdate_putTlv(u8 tag, const void *value, u32 length, u8 *buffer, u32 capacity, u32 *position)
{
    if (buffer == nullptr || position == nullptr || (value == nullptr && length > 0)) {
        return -1;
    }
    // Summed in 64 bits so that no length near 2^32 wraps past the check.
    if (static_cast<u64>(*position) + length + ZAN_SECURE_UPDATE_HEADER_SIZE > capacity) {
        return -1;
    }
    u8 *out = buffer + *position;
    out[0] = tag;
    writeU32LE(length, out + 1);
    if (length > 0) {
        std::memcpy(out + ZAN_SECURE_UPDATE_HEADER_SIZE, value, length);
    }
    *position += ZAN_SECURE_UPDATE_HEADER_SIZE + length;
    return 0;
}

int ZANUpdate_putU32Field(u8 tag, u32 value, u8 *buffer, u32 capacity, u32 *position)
{
    // Leaving out an unset field counts as success, so ZANUpdate_encodeCommand carries on with the
    // next one.
    if (value == kUnsetU32) {
        return 0;
    }
    u8 bytes[4];
    writeU32LE(value, bytes);
    return ZANUpdate_putTlv(tag, bytes, 4, buffer, capacity, position);
}

int ZANUpdate_putU8Field(u8 tag, u8 value, u8 *buffer, u32 capacity, u32 *position)
{
    // For the same reason a one-byte field cannot carry 255.
    if (value == kUnsetU8) {
        return 0;
    }
    return ZANUpdate_putTlv(tag, &value, 1, buffer, capacity, position);
}

int ZANUpdate_putBytesField(u8 tag, const void *value, u32 length, u8 *buffer, u32 capacity, u32 *position)
{
    // Null means absent, while a non-null pointer with length 0 still writes a field made of the
    // header alone.
    if (value == nullptr) {
        return 0;
    }
    return ZANUpdate_putTlv(tag, value, length, buffer, capacity, position);
}

int ZANUpdate_getTlvHeader(u8 *tag, u32 *length, const u8 *data, u32 size, u32 *position)
{
    if (tag == nullptr || length == nullptr || data == nullptr || position == nullptr) {
        return -1;
    }
    // The first test keeps the subtraction from wrapping when the position is already past the
    // end. The length read below is not compared with the remaining data here; ZANUpdate_copyValue
    // and ZANUpdate_refValue do that.
    if (*position > size || size - *position < ZAN_SECURE_UPDATE_HEADER_SIZE) {
        return -1;
    }
    const u8 *in = data + *position;
    *tag = in[0];
    *length = readU32LE(in + 1);
    *position += ZAN_SECURE_UPDATE_HEADER_SIZE;
    return 0;
}

int ZANUpdate_copyValue(void *dst, u32 length, const u8 *data, u32 size, u32 *position)
{
    if (data == nullptr || position == nullptr || (dst == nullptr && length > 0)) {
        return -1;
    }
    // Compared by subtraction because position + length could overflow 32 bits. With size 20 and
    // position 15, lengths up to 5 pass.
    if (*position > size || length > size - *position) {
        return -1;
    }
    if (length > 0) {
        std::memcpy(dst, data + *position, length);
    }
    *position += length;
    return 0;
}

// Like ZANUpdate_copyValue, but hands out a pointer into the data. For length 0 at the very end it
// points one past the last byte, so it must be read only together with its length.
int ZANUpdate_refValue(const u8 **out, u32 length, const u8 *data, u32 size, u32 *position)
{
    if (out == nullptr || data == nullptr || position == nullptr) {
        return -1;
    }
    if (*position > size || length > size - *position) {
        return -1;
    }
    *out = data + *position;
    *position += length;
    return 0;
}
