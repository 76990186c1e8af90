// A sensor's hardware id: its parts, the model type and the hardware version of each sensor line.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersInternal.h"

#include <cstdint>
#include <string>

namespace Corvane {

using namespace ParserAndFormattersDetail;

namespace {

bool isR610Line(std::uint32_t model)
{
    // clang-format off
    switch (model) {
    case 2: case 3: case 4: case 6: case 9: case 11: case 13: case 15: case 16: case 32: case 33: case 36: case 37:
        return true;
    default:
        return false;
    }
    // clang-format on
}

bool isR630Line(std::uint32_t model)
{
    // clang-format off
    switch (model) {
    case 5: case 7: case 10: case 12: case 14: case 17: case 18: case 34: case 35: case 38: case 39:
        return true;
    default:
        return false;
    }
    // clang-format on
}

bool isR620Line(std::uint32_t model)
{
    return model == 8 || (model >= 19 && model <= 31);
}

} // namespace

// The model type is the eight bits from bit 18. Raw type 4 with bit 27 set counts as type 13:
// 0x08100000 gives 13, while 0x00100000 gives 4. Both belong to the same line in isR610Line, so
// the version lookups treat them alike.
std::uint8_t getSensorModelType(std::uint32_t hwid)
{
    const auto raw = static_cast<std::uint8_t>((hwid >> 18) & 0xFF);
    if (raw == 4 && (hwid & (1u << 27)) != 0) {
        return 13;
    }
    return raw;
}

// Every output is optional and null skips it. The raw and the final model type differ only in the
// case that getSensorModelType remaps. No field is range checked, so the result is true for any
// word.
bool unpackSensorHwInfo(std::uint32_t hwid, std::uint32_t *bom, std::uint32_t *hwRevision, std::uint32_t *rawModelType,
                        std::uint32_t *modelType, bool *fccFlag, bool *rcsThresholdFlag)
{
    if (bom != nullptr) {
        *bom = hwid & 0x3F;
    }
    if (hwRevision != nullptr) {
        *hwRevision = (hwid >> 12) & 0x3F;
    }
    if (rawModelType != nullptr) {
        *rawModelType = (hwid >> 18) & 0xFF;
    }
    if (modelType != nullptr) {
        *modelType = getSensorModelType(hwid);
    }
    if (fccFlag != nullptr) {
        *fccFlag = (hwid & (1u << 26)) != 0;
    }
    if (rcsThresholdFlag != nullptr) {
        *rcsThresholdFlag = (hwid & (1u << 27)) != 0;
    }
    return true;
}

std::string formatSensorHwVersion(std::uint32_t modelType, std::uint32_t revision)
{
    // This line's revisions are the character codes 48 and 49, while the other two lines count
    // from the plain number 1. getSensorHwVersionCode tests the same values.
    if (isR610Line(modelType)) {
        if (revision == '0') {
            return "2.1";
        }
        if (revision == '1') {
            return "2.2";
        }
    } else if (isR630Line(modelType)) {
        if (revision == 1) {
            return "1.0";
        }
    } else if (isR620Line(modelType)) {
        if (revision == 1) {
            return "1.1";
        }
    }
    return kNotAvailable;
}

std::uint32_t getSensorHwVersionCode(std::uint32_t modelType, std::uint32_t serialNumber, std::uint32_t fallback)
{
    // A short serial number carries no model or revision, so only the fallback can decide.
    if (serialNumber < 0x1000000u) {
        return fallback == 1 ? 0x20001u : fallback;
    }
    const std::uint32_t r = (serialNumber >> 17) & 0x3F;
    if (isR610Line(modelType)) {
        // Codes hold the major number in the upper 16 bits and the minor in the lower: 0x20001
        // stands for 2.1. An unlisted revision gives 0, which formatVersion prints as "n.a.".
        return r == 48 ? 0x20001u : (r == 49 ? 0x20002u : 0u);
    }
    if (isR630Line(modelType)) {
        return r == 1 ? 0x10000u : 0u;
    }
    if (isR620Line(modelType)) {
        return r == 1 ? 0x10001u : 0u;
    }
    return 0;
}

} // namespace Corvane
