/*
 * Turns the numeric identity words of a controller and its sensors into model names, hardware
 * indexes and compatibility answers, by searching constant tables or comparing against fixed
 * thresholds. The sensor name lookups choose a table and hand it to ZANIdCodes_lookupName, while
 * the flavour checks go through inFlavor to ZANIdCodes_isInList. Nothing is kept between calls, so
 * their order does not matter. The int functions return 0 for success or a match and a negative
 * number otherwise; ZANIdCodes_getHwIndex differs, its 0 meaning unknown hardware.
 */
#include "ZANIdCodes.h"

#include "ZANFirmwareVersions.h"
#include "ZANUpdate.h"

#include <cstring>

namespace {

// Firmware versions under which a type goes by its plain code; plainFits turns each value into a
// comparison.
enum class PlainRange { Any, UpTo2001, Only2000And2001, None };

struct ControllerRow {
    u32 typeId;
    const char *plain; // null when the type has no plain code
    PlainRange plainRange;
    const char *x1; // null when the type has no X1 code
};

// Type ids must stay unique, because the name lookup decides on the first row whose id matches.
// Codes must be unique too, since the reverse lookup goes from text to type id.
constexpr ControllerRow kControllerRows[] = {
    {0, "ULVAR-K22", PlainRange::Any, nullptr},
    {1, "K410A-PNS", PlainRange::UpTo2001, "K410A-PX1"},
    {2, nullptr, PlainRange::None, "K410A-C"},
    {3, "K410A-F", PlainRange::UpTo2001, "K410A-FX1"},
    {4, "K420A", PlainRange::UpTo2001, "K420A-X1"},
    {5, "K430A", PlainRange::UpTo2001, "K430A-X1"},
    {6, "K410B-P", PlainRange::Only2000And2001, "K410B-PX1"},
    {7, nullptr, PlainRange::None, "K410B-C"},
    {8, "K410B-F", PlainRange::Only2000And2001, "K410B-FX1"},
    {9, "K420B", PlainRange::Only2000And2001, "K420B-X1"},
    {10, "K430B", PlainRange::Only2000And2001, "K430B-X1"},
    {11, "K480A", PlainRange::Any, nullptr},
};

constexpr ZANIdCodesNameRow kSensorNames[] = {
    {1, "ULVAR"},      {2, "R610A"},      {3, "R610A-MLR"},  {4, "R610A-W"},    {5, "R630A-W"},    {7, "R630A-WL"},
    {6, "R610A-WL"},   {9, "R610A-WT"},   {10, "R630A-WT"},  {11, "R610A-WLT"}, {12, "R630A-WLT"}, {13, "R610A-WR"},
    {14, "R630A-WR"},  {22, "R620A-M1"},  {23, "R620A-M2"},  {24, "R620A-M3"},  {19, "R620A-M4"},  {25, "R620A-MC1"},
    {26, "R620A-MC2"}, {27, "R620A-MC3"}, {20, "R620A-MC4"}, {21, "R620A-MV"},  {8, "R620A-MS"},   {50, "Y700"},
};

// The customer editions cover ids 1 to 7 and replace the default table completely: id 9 has a name
// in kSensorNames but gives "n.a." here. Several ids may share one name, as 4 and 5 do.
constexpr ZANIdCodesNameRow kSensorNamesJX[] = {
    {1, "KWARN kv7.1"},    {2, "KWARN kv7.2"},   {3, "KWARN kv7.2-MLR"}, {4, "KWARN kv7.2-W"},
    {6, "KWARN kv7.2-WL"}, {5, "KWARN kv7.2-W"}, {7, "KWARN kv7.2-WL"},
};

constexpr ZANIdCodesNameRow kSensorNamesKF[] = {
    {1, "ombrix"},     {2, "ombrix3"},   {3, "ombrix3-MLR"}, {4, "ombrix3-W"},
    {6, "ombrix3-WL"}, {5, "ombrix3-W"}, {7, "ombrix3-WL"},
};

constexpr ZANIdCodesNameRow kSensorNamesYQ[] = {
    {1, "ULVAR R-01"},   {2, "ULVAR JUP-01"}, {3, "ULVAR JUP-01"}, {4, "ULVAR JUP610"},
    {6, "ULVAR JUP650"}, {5, "ULVAR JUP-01"}, {7, "ULVAR JUP-01"},
};

// No sensor type appears in two of these lists, so a type belongs to at most one flavour.
constexpr i32 kFlavor0[] = {2};
constexpr i32 kFlavor1[] = {3};
constexpr i32 kFlavor2[] = {4, 9, 13, 32, 33};
constexpr i32 kFlavor3[] = {5, 10, 14, 34, 35};
constexpr i32 kFlavor4[] = {6, 11, 36, 37};
constexpr i32 kFlavor5[] = {7, 12, 38, 39};
constexpr i32 kFlavor6[] = {8, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

struct FlavorList {
    const i32 *types;
    u32 count;
};

// The flavour number is the index into this table. Each count is written by hand and must follow
// its list, or the search would miss entries or read past the end.
constexpr FlavorList kFlavors[] = {
    {kFlavor0, 1}, {kFlavor1, 1}, {kFlavor2, 5}, {kFlavor3, 5}, {kFlavor4, 4}, {kFlavor5, 4}, {kFlavor6, 14},
};

// Taking the array by reference lets the compiler supply the row count and rejects a plain
// pointer.
template <size_t N>
constexpr u32 rowsOf(const ZANIdCodesNameRow (&)[N])
{
    return static_cast<u32>(N);
}

void copyText(const char *text, char *out, u32 outSize)
{
    if (out == nullptr || outSize == 0) {
        return;
    }
    std::strncpy(out, text, outSize);
    // strncpy leaves no terminator when the text fills the buffer, so the last byte is forced to
    // zero.
    out[outSize - 1] = '\0';
}

bool plainFits(PlainRange range, u32 revision)
{
    switch (range) {
    case PlainRange::Any: return true;
    case PlainRange::UpTo2001: return revision <= kFirmware201;
    case PlainRange::Only2000And2001: return revision == kFirmware200 || revision == kFirmware201;
    case PlainRange::None: return false;
    }
    return false;
}

// The caller must keep flavour within 0 to 6, as the table is indexed without a check here.
bool inFlavor(u32 flavour, u32 sensorModelType)
{
    return ZANIdCodes_isInList(static_cast<i32>(sensorModelType), kFlavors[flavour].types, kFlavors[flavour].count) ==
           0;
}

} // namespace

int ZANIdCodes_getControllerModelName(u32 typeId, u32 revision, u32 spare, char *out, u32 outSize)
{
    (void)spare;
    if (out == nullptr) {
        return -5;
    }
    if (outSize < ZAN_ID_CODES_TEXT_SIZE) {
        // A short buffer still receives as much of "UNK" as fits; with size 0 nothing is written.
        copyText("UNK", out, outSize);
        return -1;
    }
    for (const ControllerRow &row : kControllerRows) {
        if (row.typeId != typeId) {
            continue;
        }
        if (row.plain != nullptr && plainFits(row.plainRange, revision)) {
            copyText(row.plain, out, outSize);
            return 0;
        }
        if (row.x1 != nullptr && (revision == kFirmware210 || revision == kFirmware211)) {
            copyText(row.x1, out, outSize);
            return 0;
        }
        copyText("UNK", out, outSize);
        return -2;
    }
    copyText("UNK", out, outSize);
    return -3;
}

// Either spelling of a code is accepted, whatever the firmware. On failure typeId becomes 0, which
// is also a real type, so callers must look at the return value.
int ZANIdCodes_getControllerModelType(const char *code, i32 *typeId)
{
    if (code == nullptr || typeId == nullptr) {
        return -1;
    }
    for (const ControllerRow &row : kControllerRows) {
        if ((row.plain != nullptr && std::strcmp(code, row.plain) == 0) ||
            (row.x1 != nullptr && std::strcmp(code, row.x1) == 0)) {
            *typeId = static_cast<i32>(row.typeId);
            return 0;
        }
    }
    *typeId = 0;
    return -2;
}

u32 ZANIdCodes_getHwIndex(u32 hardwareId)
{
    // The top byte is masked off because it can carry a flag: 0x01020003 still gives index 3.
    switch (hardwareId & 0x00FFFFFFu) {
    case 0x020001u: return 1;
    case 0x020002u: return 2;
    case 0x020003u: return 3;
    case 0x020004u: return 4;
    default: return 0;
    }
}

// The hardware word is compared whole, so a bit set above the low 24 leads to -2. Otherwise each
// revision has its own minimum firmware, and 0x20000 is refused for every version. On 0x20004,
// 0x01060069 gives -1 and 0x0106006A gives 0. versionText has no influence.
int ZANIdCodes_isUpdateCompatible(const char *versionText, u32 firmwareVersion, u32 hardwareRevision)
{
    (void)versionText;
    switch (hardwareRevision) {
    case 0x20000u: return -1;
    case 0x20001u: return 0;
    case 0x20002u: return firmwareVersion >= 0x01060000u ? 0 : -1;
    case 0x20003u: return firmwareVersion >= 0x0200003Cu ? 0 : -1;
    case 0x20004u: return firmwareVersion >= 0x0106006Au ? 0 : -1;
    default: return -2;
    }
}

int ZANIdCodes_checkBootRevision(u32 bootRevision)
{
    return bootRevision >= 0x20000u ? 0 : -1;
}

int ZANIdCodes_isFlavorCompatible(u32 deviceFamily, u32 flavour, u32 spare, u32 sensorModelType)
{
    (void)spare;
    if (deviceFamily != ZAN_MANIFEST_FAMILY_FLAVOURED_SENSORS) {
        return -1;
    }
    if (flavour > 6) {
        return -9;
    }
    // A mismatch encodes the flavour, from -2 for flavour 0 to -8 for flavour 6, which keeps it
    // distinct from -1 (other family) and -9 (flavour out of range).
    return inFlavor(flavour, sensorModelType) ? 0 : -static_cast<int>(flavour + 2);
}

int ZANIdCodes_getSensorModelName(u32 modelType, char *out, u32 outSize)
{
    if (out == nullptr || outSize < ZAN_ID_CODES_TEXT_SIZE) {
        return -2;
    }
    return ZANIdCodes_lookupName(modelType, kSensorNames, rowsOf(kSensorNames), out, outSize);
}

int ZANIdCodes_getSensorModelNameByCustomer(u32 modelType, const char *customerCode, char *out, u32 outSize)
{
    if (out == nullptr || outSize < ZAN_ID_CODES_TEXT_SIZE) {
        return -1;
    }
    // A null or unrecognised customer code keeps the default table. Just the first two characters
    // count, and case matters.
    const ZANIdCodesNameRow *table = kSensorNames;
    u32 rows = rowsOf(kSensorNames);
    if (customerCode != nullptr) {
        if (std::strncmp(customerCode, "JX", 2) == 0) {
            table = kSensorNamesJX;
            rows = rowsOf(kSensorNamesJX);
        } else if (std::strncmp(customerCode, "KF", 2) == 0) {
            table = kSensorNamesKF;
            rows = rowsOf(kSensorNamesKF);
        } else if (std::strncmp(customerCode, "YQ", 2) == 0) {
            table = kSensorNamesYQ;
            rows = rowsOf(kSensorNamesYQ);
        }
    }
    return ZANIdCodes_lookupName(modelType, table, rows, out, outSize);
}

// The first row with the id and a non-null name wins. A miss, or a null table, writes "n.a." and
// returns -1, so the buffer holds a readable text either way.
int ZANIdCodes_lookupName(u32 id, const ZANIdCodesNameRow *table, u32 rows, char *out, u32 outSize)
{
    if (table != nullptr) {
        for (u32 i = 0; i < rows; ++i) {
            if (table[i].id == static_cast<i32>(id) && table[i].name != nullptr) {
                copyText(table[i].name, out, outSize);
                return out != nullptr && outSize > 0 ? 0 : -1;
            }
        }
    }
    copyText("n.a.", out, outSize);
    return -1;
}

int ZANIdCodes_isInList(i32 key, const i32 *list, u32 count)
{
    if (list == nullptr) {
        return -1;
    }
    for (u32 i = 0; i < count; ++i) {
        if (list[i] == key) {
            return 0;
        }
    }
    return -1;
}

bool ZANIdCodes_isFlavor2Hw(u32 sensorModelType)
{
    return inFlavor(2, sensorModelType);
}

bool ZANIdCodes_isFlavor3Hw(u32 sensorModelType)
{
    return inFlavor(3, sensorModelType);
}

bool ZANIdCodes_isFlavor4Hw(u32 sensorModelType)
{
    return inFlavor(4, sensorModelType);
}

bool ZANIdCodes_isFlavor5Hw(u32 sensorModelType)
{
    return inFlavor(5, sensorModelType);
}

bool ZANIdCodes_isFlavor6Hw(u32 sensorModelType)
{
    return inFlavor(6, sensorModelType);
}

// The fields are 6, 6, 6, 8 and 6 bits wide from the lowest bit and together use all 32; the
// fourth is the wider one. For example, 0x04040041 splits into 1, 1, 0, 1, 1.
int ZANIdCodes_splitBits6(u32 word, u8 out[5])
{
    if (out == nullptr) {
        return -1;
    }
    out[0] = static_cast<u8>(word & 0x3Fu);
    out[1] = static_cast<u8>((word >> 6) & 0x3Fu);
    out[2] = static_cast<u8>((word >> 12) & 0x3Fu);
    out[3] = static_cast<u8>((word >> 18) & 0xFFu);
    out[4] = static_cast<u8>((word >> 26) & 0x3Fu);
    return 0;
}

// Takes 17, 6 and 8 bits from the lowest upwards; bit 31 is dropped. For example, 0x00820005 gives
// low 5, mid 1 and high 1.
int ZANIdCodes_splitBits17(u32 word, ZANIdCodesBits17 *out)
{
    if (out == nullptr) {
        return -1;
    }
    out->low = word & 0x1FFFFu;
    out->mid = static_cast<u8>((word >> 17) & 0x3Fu);
    out->high = static_cast<u8>((word >> 23) & 0xFFu);
    return 0;
}
