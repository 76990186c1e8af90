/*
 * Compares records member by member, so that padding between members cannot make equal records
 * differ. The larger comparisons rest on the smaller ones: field sets compare their fields, and a
 * whole device record compares its field sets. A member added to one of these records has to be
 * added here too, or a difference in it goes unseen.
 */
#include "RecordEquality.h"

#include "ZANPayloadStatus.h"

#include <cstring>

namespace Corvane::Testing {

namespace {

// Taking the arrays by reference keeps their full size for sizeof, where a plain pointer parameter
// would give the size of a pointer. Arrays of different lengths do not compile.
template <class T, std::size_t N>
bool sameArray(const T (&a)[N], const T (&b)[N])
{
    return std::memcmp(a, b, sizeof a) == 0;
}

} // namespace

// A field with isUsed off gets no special treatment: its other members still have to match.
bool sameRecord(const ZANConfigField &a, const ZANConfigField &b)
{
    return a.isUsed == b.isUsed && a.workingMode == b.workingMode && a.restartTimeout == b.restartTimeout &&
           a.staticObjDetEnable == b.staticObjDetEnable && a.RCSGain == b.RCSGain && a.fovShapeType == b.fovShapeType &&
           a.maxRangeCm == b.maxRangeCm && a.minRangeCm == b.minRangeCm && a.leftStart == b.leftStart &&
           a.rightEnd == b.rightEnd && a.leftCorridor == b.leftCorridor && a.rightCorridor == b.rightCorridor &&
           sameArray(a.shapeExtra, b.shapeExtra) && a.shapeTail == b.shapeTail;
}

bool sameRecord(const ZANFieldset &a, const ZANFieldset &b)
{
    // The nested fields go through their own overload, since a memcmp over the structures would
    // include padding.
    for (int i = 0; i < 4; ++i) {
        if (!sameRecord(a.fields[i], b.fields[i])) {
            return false;
        }
    }
    return a.paramTypeAndRev == b.paramTypeAndRev && a.hasSensorBlock == b.hasSensorBlock && a.aux2 == b.aux2 &&
           sameArray(a.blockBytes, b.blockBytes) && sameArray(a.blockWords, b.blockWords) &&
           sameArray(a.blockHalves, b.blockHalves) && sameArray(a.blockTail, b.blockTail) &&
           sameArray(a.blockValues, b.blockValues);
}

bool sameRecord(const ZANManifestCtx &a, const ZANManifestCtx &b)
{
    // The text and byte buffers are compared in full, not just up to their stored lengths, so
    // leftover bytes past the length make two records differ.
    return a.deviceFamily == b.deviceFamily && a.deviceModel == b.deviceModel && a.version == b.version &&
           a.versionTextLength == b.versionTextLength && sameArray(a.versionText, b.versionText) &&
           a.securityA == b.securityA && a.infoLength == b.infoLength && sameArray(a.info, b.info) &&
           a.securityB == b.securityB && a.securityC == b.securityC && a.block10Length == b.block10Length &&
           sameArray(a.block10, b.block10) && a.value11 == b.value11 && a.value12 == b.value12 &&
           a.value14 == b.value14 && a.entryCount == b.entryCount && a.text16Length == b.text16Length &&
           sameArray(a.text16, b.text16) && a.flag17 == b.flag17 && a.dst == b.dst;
}

bool sameRecord(const ZANPacket &a, const ZANPacket &b)
{
    // The bound on the length is tested before memcmp runs, so a corrupt length cannot cause a
    // read past the payload. A packet with such a length equals nothing, not even itself.
    return a.msgId == b.msgId && a.flags == b.flags && a.seq == b.seq && a.token == b.token && a.length == b.length &&
           a.length <= ZAN_PACKET_MAX_PAYLOAD && std::memcmp(a.payload, b.payload, a.length) == 0;
}

bool sameParameters(const RawSystemConfiguration &a, const RawSystemConfiguration &b)
{
    return sameArray(a.params, b.params);
}

bool sameFieldSets(const RawSystemConfiguration &a, const RawSystemConfiguration &b)
{
    // Walks every slot of the table, configured or not, and stops at the first difference.
    for (std::size_t d = 0; d < kRawDynamicConfigs; ++d) {
        for (std::size_t s = 0; s < ZAN_PAYLOAD_SENSORS; ++s) {
            for (std::size_t f = 0; f < kRawFieldsPerSensor; ++f) {
                if (!sameRecord(a.fieldSets[d][s][f], b.fieldSets[d][s][f])) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace Corvane::Testing
