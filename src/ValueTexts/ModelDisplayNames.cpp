/*
 * Finds the name under which an edition shows a control unit or sensor. The customer code picks a
 * row through getEditionIndex, the model picks a column, and row * columns + column addresses a
 * flat table. Row 0 holds the own edition's names, which for controllers also serve as the keys
 * that a model code is looked up by. A new edition or model therefore needs its table cells, its
 * index and the column count changed together.
 */
#include "ModelDisplayNames.h"

#include "ProcessConstants.h"

#include <string_view>

namespace Corvane {

// clang-format off
const std::array<const char *, kSensorModelColumns * kSensorModelRows> SensorModelNames{{
    // row 0: the maker's own edition
    "R510A", "R610A", "R610A-MLR", "R610A-W", "R610A-WL", "R630A-W", "R630A-WL", "R620A",
    // row 1: KF
    "ombrix", "ombrix3", "ombrix3-MLR", "ombrix3-W", "ombrix3-WL", "ombrix3-W", "ombrix3-WL", "----------",
    // row 2: JX
    "KWARN kv7.1", "KWARN kv7.2", "KWARN kv7.2-MLR", "KWARN kv7.2-W", "KWARN kv7.2-WL", "KWARN kv7.2-W",
    "KWARN kv7.2-WL", "----------",
    // row 3: YQ
    "ULVAR R-01", "ULVAR JUP-01", "ULVAR JUP-01", "ULVAR JUP610", "ULVAR JUP650", "ULVAR JUP-01", "ULVAR JUP-01",
    "----------",
}};
// clang-format on

namespace {

// Matches are exact and case-sensitive. The column numbers must follow the cell order of
// SensorModelNames.
std::size_t jupSensorColumn(const std::string &model)
{
    static constexpr std::string_view kColumns[] = {"R610A-MLR", "R610A-W", "R610A-WL", "R630A-W", "R630A-WL"};
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        if (model == kColumns[i]) {
            // Columns 0 and 1 are taken by the ULVAR sensor and the plain R610A, so "R630A-W" at i
            // = 3 lands in column 5.
            return i + 2;
        }
    }
    static constexpr std::string_view kR620Models[] = {"R620A-M1",  "R620A-M2",  "R620A-M3",  "R620A-M4", "R620A-MC1",
                                                       "R620A-MC2", "R620A-MC3", "R620A-MC4", "R620A-MV", "R620A-MS"};
    for (std::string_view r620 : kR620Models) {
        if (model == r620) {
            return 7;
        }
    }
    // An unlisted JUP model is shown under the name in the R610A column.
    return 1;
}

} // namespace

std::int32_t getEditionIndex(std::string customerCode)
{
    // The view below reads two characters, so a shorter code must leave here; it counts as the own
    // edition.
    if (customerCode.size() < 2) {
        return 0;
    }
    const std::string_view prefix(customerCode.data(), 2);
    if (prefix == "KF") {
        return 1;
    }
    if (prefix == "JX") {
        return 2;
    }
    if (prefix == "YQ") {
        return 3;
    }
    return 0;
}

std::string getControllerDisplayName(std::string customerCode, std::string modelCode)
{
    const auto row = static_cast<std::size_t>(getEditionIndex(customerCode));
    for (std::size_t column = 0; column < kControllerModelColumns; ++column) {
        // The search runs over row 0 whatever the edition, and only the result is taken from the
        // edition's own row.
        if (modelCode == ControllerModelNames[column]) {
            return ControllerModelNames[row * kControllerModelColumns + column];
        }
    }
    // The own edition names a controller by its code: an unlisted code stays what it is rather than
    // borrowing the name of the first listed model.
    if (row == 0) {
        return modelCode;
    }
    // In the other editions an unlisted code gets the first name of the row.
    return ControllerModelNames[row * kControllerModelColumns];
}

// The model matters only for the family "JUP"; any other family takes column 0. "JX", "JUP" and
// "R630A-W" give 2 * 8 + 5 = 21, which is "KWARN kv7.2-W".
std::string getSensorDisplayName(std::string customerCode, std::string sensorFamily, std::string sensorModel)
{
    const auto row = static_cast<std::size_t>(getEditionIndex(customerCode));
    std::size_t column = 0;
    if (sensorFamily == "JUP") {
        column = jupSensorColumn(sensorModel);
    }
    return SensorModelNames[row * kSensorModelColumns + column];
}

std::string getUnitKindName(std::string customerCode)
{
    // 2 is the row of "JX" in getEditionIndex and must change with it.
    return getEditionIndex(customerCode) == 2 ? "ANALYSING UNIT" : "CONTROL UNIT";
}

} // namespace Corvane
