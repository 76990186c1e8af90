// The simple parameters of the configuration record, between the bag and the record.
#include "ConfigurationParamTable.h"
#include "ConfigurationParamsInternal.h"

namespace Corvane::ConfigurationTable {

// Linear search; with two rows of one index the first would win.
const ConfigurationParam *paramAt(std::size_t index)
{
    for (const ConfigurationParam &row : kConfigurationParams) {
        if (row.index == index) {
            return &row;
        }
    }
    return nullptr;
}

bool present(const ConfigurationParam &row)
{
    // Revision 0 skips the controllerHas question, so such rows count as present on any
    // controller.
    return row.revision == 0 || controllerHas(row.revision);
}

namespace {

bool toRecord(const BaseJsonParam &bag, const ConfigurationParam &row, RawParams &params)
{
    std::uint32_t &parameter = params[row.index];
    switch (row.codec) {
    case Codec::Number: return ConfigurationDetail::readU32(bag, row.member, parameter, row.missing);
    case Codec::Scaled: {
        std::uint32_t value = 0;
        if (!ConfigurationDetail::readU32(bag, row.member, value, row.missing)) {
            return false;
        }
        // Integer division drops the remainder: with scale 10, 255 is stored as 25 and toBag gives
        // back 250.
        parameter = value / row.scale;
        return true;
    }
    case Codec::Text:
        if (row.missing == nullptr) {
            // Not required: a missing text leaves the parameter as it was. A text given is refused unless it
            // names a code, not written as another value.
            if (!bag.has(row.member)) {
                return true;
            }
            const std::string text = bag.getString(row.member);
            std::int32_t code = 0;
            if (!row.parse(text, &code)) {
                ZAN_LOG_ERROR("Unknown %s: %s", row.member, text);
                return false;
            }
            // The cast keeps the 32 bits, and toBag casts back to signed before formatting, so a
            // negative code survives.
            parameter = static_cast<std::uint32_t>(code);
            return true;
        }
        return ConfigurationDetail::readEnum(bag, row.member, row.parse, parameter, row.missing);
    // Success with nothing written: the table's Serial and Flag rows are RecordOnly.
    case Codec::Serial:
    case Codec::Flag: break;
    }
    return true;
}

} // namespace

// Must not be called with RecordOnly: the user_programming_tool row has no parser, and toRecord
// would call the null pointer if the bag has that member.
bool stepToRecord(const BaseJsonParam &bag, Step step, RawParams &params)
{
    for (const ConfigurationParam &row : kConfigurationParams) {
        // present comes before toRecord, so a member the revision lacks is not demanded. A failure
        // stops here, with earlier rows of the step already in params.
        if (row.step == step && present(row) && !toRecord(bag, row, params)) {
            return false;
        }
    }
    return true;
}

void toBag(BaseJsonParam &bag, const ConfigurationParam &row, std::uint32_t value)
{
    switch (row.codec) {
    case Codec::Number: bag.setUInt32(row.member, value); break;
    case Codec::Scaled: bag.setUInt32(row.member, value * row.scale); break;
    case Codec::Text: bag.setString(row.member, row.format(static_cast<std::int32_t>(value)).c_str()); break;
    case Codec::Serial: bag.setString(row.member, formatSerialNumber(value).c_str()); break;
    // Anything but 1 reads as 0, so a parameter of 2 also gives 0.
    case Codec::Flag: bag.setUInt32(row.member, value == 1 ? 1 : 0); break;
    }
}

void rowsToBag(BaseJsonParam &bag, const RawParams &params)
{
    for (const ConfigurationParam &row : kConfigurationParams) {
        if (present(row)) {
            toBag(bag, row, params[row.index]);
        }
    }
}

} // namespace Corvane::ConfigurationTable
