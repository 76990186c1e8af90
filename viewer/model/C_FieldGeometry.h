// One detection field of the sensor as the configuration application describes it, in cm and degrees.
#pragma once

#include <array>
#include <cstdint>

struct C_FieldGeometry {
    std::int32_t length = 0;
    std::int32_t cumulativeEnd = 0; // sum of the lengths of this field and all fields before it
    std::int32_t fovLeft = 0;
    std::int32_t fovRight = 0;
    std::int32_t corridorLeft = 0;
    std::int32_t corridorRight = 0;

    friend bool operator==(const C_FieldGeometry &, const C_FieldGeometry &) = default;
};

// The four fields of the sensor, and whether the configuration application has sent them.
struct C_FieldSet {
    bool received = false;
    std::array<C_FieldGeometry, 4> fields{};
};
