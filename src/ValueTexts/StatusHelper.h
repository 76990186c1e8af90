// Texts of controller and sensor status: class text, detail text (names of the set detail bits), code text.
#pragma once

#include "ParserAndFormatters.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Corvane {

// A raw code below 128 is a controller class; 128 and above a sensor class (value minus 128).
// The public functions return false only when building the text failed; they never throw.
class StatusHelper {
public:
    static bool formatStatus(std::uint8_t statusClass, std::string &text);
    // Sensor class text; an unknown family leaves the text as it was and returns false.
    static bool formatStatus(SensorFamily family, std::uint8_t statusClass, std::string &text);
    static bool formatError(SensorFamily family, std::uint32_t rawCode, std::string &text);

    static bool formatStatusCodeDetail(std::uint8_t statusClass, std::uint16_t detail, std::string &text);
    static bool formatStatusCodeDetail(SensorFamily family, std::uint8_t statusClass, std::uint16_t detail,
                                       std::string &text);

    static bool formatStatusDetail(std::uint8_t statusClass, std::uint16_t detail, bool withCode, std::string &text);
    static bool formatStatusDetail(SensorFamily family, std::uint8_t statusClass, std::uint16_t detail, bool withCode,
                                   std::string &text);
    static bool formatStatusDetail(SensorFamily family, std::uint32_t rawCode, std::uint16_t detail, bool withCode,
                                   std::string &text);

    // Building blocks, each returning a new text.
    static std::string formatStatusCode(std::uint32_t statusClass, std::uint16_t detail);
    static std::string formatControllerStatusDetail(std::uint32_t statusClass, std::uint16_t detail);
    static std::string formatUlvarDetail(std::uint32_t statusClass, std::uint16_t detail);
    static std::string formatJupDetail(std::uint32_t statusClass, std::uint16_t detail);
    // Bits 0 to 15 name their rows; a set bit past the end of the list reads "Unknown".
    static std::string formatBitList(std::uint16_t detail, std::span<const char *const> list);
    // Sensor lists: bits 0 to 7 name their rows, any set bit 8 to 15 reads "Unknown".
    static std::string formatBitList8(std::uint16_t detail, std::span<const char *const> list);
    static std::string formatSensorConfigurationDetail(std::uint16_t detail);
    static std::vector<std::string> getSensorConfigurationErrors(std::uint16_t detail);
};

} // namespace Corvane
