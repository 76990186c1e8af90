// The profile set that travels in the controller's external flash: four tables of tagged records, with the
// number of records in use of each and the sensor and set counts the records were laid out for. One set for the
// whole process, shared by every device manager of it and not guarded: only the service procedures touch it.
#pragma once

#include "RawSystemConfiguration.h"
#include "ZANPayloadStatus.h"
#include "ZANTypes.h"

#include <array>
#include <cstddef>

namespace Corvane {

template <std::size_t Words>
struct ExtFlashRecord {
    u8 tag = 0;
    std::array<u32, Words> words{};
};

struct ExtFlashProfiles {
    // The image the set is read into and built in.
    static constexpr u32 kImageSize = 8000;

    std::array<ExtFlashRecord<1>, 10> type1{};
    std::array<ExtFlashRecord<ZAN_PAYLOAD_SENSORS>, 3> type2{};
    std::array<ExtFlashRecord<4 * ZAN_PAYLOAD_SENSORS>, 5> type3{};
    std::array<ExtFlashRecord<4 * ZAN_PAYLOAD_SENSORS * kRawDynamicConfigs>, 2> type4{};
    // Records in use of the type-1 to type-4 tables; 0 until a profile set is written.
    std::array<u32, 4> counts{};
    // n (sensors) and m (sets) as the last profile write read them from the controller.
    u8 sensors = 0;
    u8 sets = 0;
};

ExtFlashProfiles &extFlashProfiles();

// Words of a record of `recordType` for n sensors and m sets (the header: 3 x n); 0 for other types.
u32 extFlashRecordWords(u8 recordType, u8 m, u8 n);
// Bytes of such a record in the image: its words and, for types 1 to 4, the tag byte in front.
u32 extFlashRecordBytes(u8 recordType, u8 m, u8 n);

} // namespace Corvane
