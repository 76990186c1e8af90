// The report's statistics sections: the controller's timing, CAN and frame-rate counters, and each sensor's
// anti-tampering registers.
#include "ZanLog.h"

#include "ZANPayloadStatus.h"
#include "ZanLogInternal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

namespace Corvane {

using namespace ZanLogDetail;

namespace {

// Text of `width` characters or more comes back unchanged; the size test also keeps the unsigned
// subtraction from wrapping to a huge padding count.
std::string padLeft(const std::string &text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Prints a count of hundredths with two decimals: 981 gives "9.81" and 7 gives "0.07".
// std::to_chars ignores the locale, so the decimal mark stays a point.
std::string formatHundredths(std::uint32_t raw)
{
    const float value = static_cast<float>(raw) / 100.0f;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    return padLeft(std::string(buffer, result.ptr), 3);
}

// The statistics words, those the caller did not supply reading 0.
using StatisticsWords = std::array<std::uint32_t, ZanLog::kStatisticsWordCount>;

// The writers below take the report as a template parameter: its type is private to ZanLog.
template <typename Report>
void writeTitle(Report &report, const char *text)
{
    report << "\n" << text << "\n\n";
}

// Reads words 36 to 46, one counter per label: word 36 belongs to "> 10ms" and word 46 to "> 0ms".
// A label's position picks its word, so reordering the labels would mislabel the counters.
template <typename Report>
void writeMainLoopDurations(Report &report, const StatisticsWords &w)
{
    writeTitle(report, "Main loop duration");
    static const char *const loopLabels[] = {"> 10ms\t\t", "> 9ms\t\t", "> 8ms\t\t", "> 7ms\t\t",
                                             "> 6ms\t\t",  "> 5ms\t\t", "> 4ms\t\t", "> 3ms\t\t",
                                             "> 2ms\t\t",  "> 1ms\t\t", "> 0ms\t\t"};
    for (std::size_t c = 0; c < std::size(loopLabels); ++c) {
        report << loopLabels[c] << w[36 + c] << "\n";
    }
}

// Reads words 144 to 155, one per label. Word 156 already belongs to the first frame-rate
// histogram, so a thirteenth label would print a foreign value.
template <typename Report>
void writeFunctionDurations(Report &report, const StatisticsWords &w)
{
    writeTitle(report, "Max duration functions");
    static const char *const functionLabels[] = {
        "High diag.      \t\t", "Mid diag.       \t\t", "Low diag.       \t\t", "Fieldbus D.     \t\t",
        "Fieldbus Period.\t\t", "Log storing.    \t\t", "Fieldbus run    \t\t", "Controller run  \t\t",
        "Logger run      \t\t", "Periph period   \t\t", "Temp period(ms) \t\t", "Update sys st.  \t\t"};
    for (std::size_t c = 0; c < std::size(functionLabels); ++c) {
        report << functionLabels[c] << w[144 + c] << "\n";
    }
}

// Each figure has its own block indexed by sensor: maximum from word 120, minimum from 126, count
// from 132, average from 138. Sensor 2 therefore reads words 121, 127, 133 and 139.
template <typename Report>
void writeInterrogationPeriods(Report &report, const StatisticsWords &w)
{
    writeTitle(report, "Sensor interrogation period");
    for (std::size_t s = 1; s <= ZAN_PAYLOAD_SENSORS; ++s) {
        report << "Sensor " << s << "\tMax:" << w[120 + s - 1] << "\tMin:" << w[126 + s - 1]
               << "\tAve:" << w[138 + s - 1] << "\tCount:" << w[132 + s - 1] << "\n";
    }
}

// Three tables of twelve counters follow one another: RDY in words 0 to 11, TX in 12 to 23, RX in
// 24 to 35. Row k takes the same offset in each.
template <typename Report>
void writeCanMessageCounts(Report &report, const StatisticsWords &w)
{
    writeTitle(report, "CAN msg\t\t\t\tRDY\t\tTX\t\tRX");
    static const char *const canLabels[] = {
        "CORVANE_CAN_OK          \t\t",      "CORVANE_CAN_TIMEOUT_ERROR   \t\t",  "CORVANE_CAN_COMPARISON_ERROR\t\t",
        "CORVANE_CAN_SEQNUMBER_ERROR \t\t",  "CORVANE_CAN_CRC_ERROR       \t\t",  "CORVANE_CAN_COMMUNICATION_LOST\t",
        "CORVANE_CAN_PROTOCOL_ERROR   \t\t", "CORVANE_CAN_MSG_ID_ERROR     \t\t", "CORVANE_CAN_DATA_FORMAT_ERROR\t\t",
        "CORVANE_CAN_POLLING_TIMEOUT  \t\t", "CORVANE_CAN_GENERIC          \t\t", "UNKNOWN                       \t\t"};
    for (std::size_t k = 0; k < std::size(canLabels); ++k) {
        report << canLabels[k];
        // Only the OK row switches to millions, and its RX count alone decides for all three
        // columns. The division drops the remainder: an RX count of 2999999 prints 2 M, and an RDY
        // count below one million prints 0 M beside it.
        if (k == 0 && w[24] > 1000000u) {
            report << w[0] / 1000000u << " M\t" << w[12] / 1000000u << " M\t" << w[24] / 1000000u << " M\n";
            continue;
        }
        report << w[k] << "\t" << w[12 + k] << "\t" << w[24 + k] << (k == 0 ? " \n" : "\n");
    }
}

// These words are grouped by sensor: twelve from word 48 for the first, twelve from word 60 for
// the second, up to word 119. Each line picks one figure across the six groups, so figure 3 of the
// second sensor is word 48 + 12 + 3 = 63.
template <typename Report>
void writeSensorFigures(Report &report, const StatisticsWords &w)
{
    writeTitle(report, "Sensor statistics");
    // clang-format off
    static const char *const figureLabels[] = {
        "1st msg error\t",      "2nd msg error\t",     "max level msg error\t", "CAN max reply in us\t",
        "S max main loop ms\t", "S min main loop ms\t", nullptr,                "S ave main loop ms\t",
        "S max frame rate\t",   "S min frame rate\t",   "ZAN max frame rate\t", "ZAN min frame rate\t"};
    for (std::size_t f = 0; f < std::size(figureLabels); ++f) {
        // The null label holds its place in the table: dropping it would shift every later figure
        // to the wrong word.
        if (figureLabels[f] == nullptr) {
            continue;
        }
        if (f == 2 || f == 3 || f == 4 || f == 8) {
            report << "\n";
        }
        report << figureLabels[f];
        for (std::size_t s = 0; s < 6; ++s) {
            report << (s == 0 ? "" : "\t") << w[48 + 12 * s + f];
        }
        report << "\n";
    }
    // clang-format on
}

// One frame-rate histogram: six bins for each of six sensors, starting at word `first`.
template <typename Report>
void writeFrameRates(Report &report, const StatisticsWords &w, const char *title, std::size_t first)
{
    static const char *const binLabels[] = {">= 80 fpm\t\t", ">= 70 fpm\t\t", ">= 60 fpm\t\t",
                                            ">= 45 fpm\t\t", ">= 25 fpm\t\t", ">= 0 fpm\t\t"};
    writeTitle(report, title);
    for (std::size_t b = 0; b < std::size(binLabels); ++b) {
        report << binLabels[b];
        for (std::size_t s = 0; s < 6; ++s) {
            // The step is 12 although a histogram has six bins, because both histograms share each
            // sensor's group: six bins from word 156, then six from word 162. The last word read
            // is 162 + 60 + 5 = 227.
            report << (s == 0 ? "" : "\t") << w[first + 12 * s + b];
        }
        report << "\n";
    }
}

} // namespace

void ZanLog::writeStatistics(std::span<const std::uint32_t> words, std::uint8_t /*pages*/)
{
    // Words the caller did not supply read 0.
    StatisticsWords w{};
    // Taking the smaller size covers both cases: a short span leaves the remaining words at 0, and
    // words beyond the array are ignored.
    std::copy_n(words.begin(), std::min(words.size(), w.size()), w.begin());
    writeMainLoopDurations(_report, w);
    writeFunctionDurations(_report, w);
    writeInterrogationPeriods(_report, w);
    writeCanMessageCounts(_report, w);
    writeSensorFigures(_report, w);
    writeFrameRates(_report, w, "Frame rate (Sensor side)", 156);
    writeFrameRates(_report, w, "Frame rate (Controller side)", 162);
}

void ZanLog::writeSensorStatistics(std::int32_t sensorCount, std::span<const std::uint32_t> words)
{
    // The division counts complete groups, so a partly supplied last sensor is left out. The loop
    // reads four words per sensor, so kSensorWordsPerSensor must not be smaller than that.
    const std::size_t available = std::min<std::size_t>(words.size() / kSensorWordsPerSensor, ZAN_PAYLOAD_SENSORS);
    // Zero and negative counts are caught before the cast, which would turn -1 into a huge number
    // and select all available sensors.
    const std::size_t count = sensorCount <= 0 ? 0 : std::min(static_cast<std::size_t>(sensorCount), available);
    const char *lead = "Antitamper:\t\t";
    // A five-bit field can hold up to 31; values from 16 on are shown as 15.
    auto clamp15 = [](std::uint32_t v) { return std::min<std::uint32_t>(v, 15u); };
    // Reads nine bits as two's complement: 0x0FF gives 255, 0x100 gives -256 and 0x1FF gives -1.
    // The argument must already be masked to nine bits.
    auto signed9 = [](std::uint32_t v) { return (v & 0x100u) != 0 ? static_cast<int>(v) - 512 : static_cast<int>(v); };
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t w0 = words[4 * i];
        const std::uint32_t w1 = words[4 * i + 1];
        const std::uint32_t w2 = words[4 * i + 2];
        const std::uint32_t w3 = words[4 * i + 3];
        _report << "Sensor #" << i + 1 << "\n\n";
        _report << lead << "L.Fault Register =   0x" << toHexLower(w0) << "\n";
        _report << lead << "L.Fault Pitch =      " << clamp15(w0 & 0x1Fu) << "\n";
        _report << lead << "L.Fault Roll =       " << clamp15((w0 >> 5) & 0x1Fu) << "\n";
        _report << lead << "L.Fault Azimuth =    " << clamp15((w0 >> 10) & 0x1Fu) << "\n";
        _report << lead << "Current Register =   0x" << toHexLower(w1) << "\n";
        _report << lead << "Current Pitch =      " << signed9(w1 & 0x1FFu) << "\n";
        _report << lead << "Current Roll =       " << signed9((w1 >> 9) & 0x1FFu) << "\n";
        _report << lead << "Current Azimuth =    " << ((w1 >> 18) & 0x1FFu) << "\n";
        // Both acceleration words share one layout, ten-bit fields starting at bits 0, 10 and 20,
        // so the largest value printed is 10.23.
        for (const auto &[word, which] : {std::pair{w2, "L.Fault "}, std::pair{w3, "Current "}}) {
            _report << lead << which << "Register =   0x" << toHexLower(word) << "\n";
            _report << lead << which << "ACC-X =      " << formatHundredths(word & 0x3FFu) << "\n";
            _report << lead << which << "ACC-Y =      " << formatHundredths((word >> 10) & 0x3FFu) << "\n";
            _report << lead << which << "ACC-Z =      " << formatHundredths((word >> 20) & 0x3FFu) << "\n";
        }
    }
}

} // namespace Corvane
