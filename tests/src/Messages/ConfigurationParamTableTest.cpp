// The table of the configuration record's simple parameters: the faults a new row could bring that the
// conversion tests would notice only for the members they happen to fill.
#include "ConfigurationParamTable.h"
#include "RawSystemConfiguration.h"
#include "ScopedSessionRecord.h"
#include "ZANControllerVariables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

namespace Corvane {
namespace {

using ConfigurationTable::Codec;
using ConfigurationTable::ConfigurationParam;
using ConfigurationTable::kConfigurationParams;
using ConfigurationTable::Step;

std::string nameOf(const ConfigurationParam &row)
{
    return std::to_string(row.index) + " " + row.member;
}

// Each index and each member once, within the record: a second row would write one parameter or one member
// twice, and the later row would silently win.
TEST(ConfigurationParamTable, EachParameterAndMemberOnceWithinTheRecord)
{
    std::set<std::size_t> indexes;
    std::set<std::string> members;
    for (const ConfigurationParam &row : kConfigurationParams) {
        EXPECT_LT(row.index, kRawParamCount) << nameOf(row);
        EXPECT_TRUE(indexes.insert(row.index).second) << "index twice: " << nameOf(row);
        EXPECT_TRUE(members.insert(row.member).second) << "member twice: " << nameOf(row);
    }
}

// The parameters the conversions write in code are no row: the row and the code would fight over them.
TEST(ConfigurationParamTable, NoRowForAParameterTheConversionsWriteInCode)
{
    namespace T = ConfigurationTable;
    std::set<std::size_t> code = {CORVANE_IDX_PARAM_NUM_SENSORS,
                                  CORVANE_IDX_PARAM_NUM_FIELD_SET,
                                  CORVANE_IDX_PARAM_MASKING_SENSITIVITY,
                                  CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE,
                                  CORVANE_IDX_PARAM_USER_WIZARD_STATUS,
                                  CORVANE_IDX_PARAM_MODBUS_ENABLE,
                                  CORVANE_IDX_PARAM_MODBUS_PORT,
                                  T::kParamPacketSize,
                                  T::kParamPacketCount,
                                  T::kParamFieldRestartModes,
                                  T::kParamOssdChecks1,
                                  T::kParamOssdChecks2,
                                  T::kParamAccelerometer,
                                  T::kParamMaskingDistance,
                                  T::kParamMaskingDistance34,
                                  T::kParamMaskingDistance56,
                                  T::kParamFieldsManagement,
                                  T::kParamSodSensitivity,
                                  T::kParamOutputGroup1Bits,
                                  T::kParamOutputGroup2Bits,
                                  T::kParamInterferenceRobustness,
                                  T::kParamAreaSizeX,
                                  T::kParamAreaSizeY};
    for (std::size_t id = 1; id <= 6; ++id) {
        code.insert(T::kParamSensorGroupBase + id);
        for (std::size_t k = 0; k < 6; ++k) {
            code.insert(T::kParamSensorPositionBase + 6 * (id - 1) + k);
        }
    }
    for (std::size_t index = CORVANE_IDX_PARAM_IP_ADDRESS; index <= CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS; ++index) {
        code.insert(index);
    }
    for (const ConfigurationParam &row : kConfigurationParams) {
        EXPECT_EQ(code.count(row.index), 0u) << nameOf(row);
    }
}

// A row has what its codec and its way need: a text codec its formatter, and its parser when the way to the
// record reads it; a scale above zero; the serial and flag codecs only on the way from the record.
TEST(ConfigurationParamTable, EachRowHasWhatItsCodecNeeds)
{
    for (const ConfigurationParam &row : kConfigurationParams) {
        const bool toRecord = row.step != Step::RecordOnly;
        switch (row.codec) {
        case Codec::Text:
            EXPECT_NE(row.format, nullptr) << nameOf(row);
            EXPECT_TRUE(!toRecord || row.parse != nullptr) << nameOf(row);
            break;
        case Codec::Scaled: EXPECT_GT(row.scale, 0u) << nameOf(row); break;
        case Codec::Serial:
        case Codec::Flag: EXPECT_FALSE(toRecord) << nameOf(row); break;
        case Codec::Number: break;
        }
        // Only a text may be left out on the way to the record.
        EXPECT_TRUE(!toRecord || row.missing != nullptr || row.codec == Codec::Text) << nameOf(row);
    }
}

// A row's first revision is one the capability flags tell apart: any other would hide the row at every
// revision, or show it one revision early.
TEST(ConfigurationParamTable, EachRowStartsAtItsOwnRevision)
{
    for (const ConfigurationParam &row : kConfigurationParams) {
        if (row.revision == 0) {
            Testing::ScopedRevision scoped(kMinSupportedParamVers);
            EXPECT_TRUE(ConfigurationTable::present(row)) << nameOf(row);
            continue;
        }
        {
            Testing::ScopedRevision scoped(row.revision - 1);
            EXPECT_FALSE(ConfigurationTable::present(row)) << nameOf(row) << " at " << row.revision - 1;
        }
        Testing::ScopedRevision scoped(row.revision);
        EXPECT_TRUE(ConfigurationTable::present(row)) << nameOf(row) << " at " << row.revision;
    }
}

} // namespace
} // namespace Corvane
