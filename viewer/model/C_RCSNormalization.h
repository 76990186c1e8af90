// Turns a raw RCS value with the target's distance and azimuth into a compensated RCS in dB, by the range and
// azimuth factors of the sensor model and power mode chosen from the configuration application's parameters.
#pragma once

#include <cstdint>

class C_RCSNormalization {
public:
    enum class Model { R610, R630 };
    enum class PowerMode { Full, Reduced, WorldWide };

    static constexpr int kRangeBins = 128;
    static constexpr int kAzimuthBins = 64;

    // Compensated RCS in dB; 0.0 for a raw value of 0 or less (read as signed 32 bits) and for a position that
    // has no factor in the tables. The caller truncates it to whole dB.
    static float normalize(std::int32_t distanceCm, std::int32_t azimuthDeg, std::uint32_t rcsRaw);

    static void setDevice610();
    static void setDevice630();
    static void setPowerModeFull();
    static void setPowerModeReduced();
    static void setPowerModeWorldWide();

    static Model model();
    static PowerMode powerMode();

    // Table bins of a position; -1 when the tables hold no factor for it.
    static int rangeBin(std::int32_t distanceCm);
    static int azimuthBin(std::int32_t azimuthDeg);

    // Factors by bin; 0 outside the tables.
    static float rangeFactor(Model model, PowerMode mode, int bin);
    static float azimuthFactor(Model model, int bin);

    // The device layer hands the azimuth over as its raw byte: a signed 8-bit angle in degrees.
    static std::int32_t azimuthFromDeviceByte(std::uint8_t raw) { return static_cast<std::int8_t>(raw); }
};
