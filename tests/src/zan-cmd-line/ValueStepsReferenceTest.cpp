// The table of steps of the command reference (docs/commands.md, note 3) is the code's table
// (ConfigurationValueSteps.h): the same members in the same order with the same steps, and each "A gave B" of the
// reference is what the code's table computes for A. The muting times that the record keeps scaled are in it.
#include "CommandReferenceRows.h"
#include "ConfigurationParamTable.h"
#include "ConfigurationValueSteps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using Corvane::Testing::readReference;
using Corvane::Testing::ReferenceRow;
using nlohmann::json;

// The rows of the reference's table of steps.
std::vector<ReferenceRow> referenceSteps()
{
    std::ifstream in(ZAN_COMMAND_REFERENCE);
    EXPECT_TRUE(in) << "cannot read " << ZAN_COMMAND_REFERENCE;
    return readReference(in).steps;
}

std::string stepText(const ValueSteps::ValueStep &step)
{
    if (step.rounding == ValueSteps::Rounding::Decibels) {
        return "decibels";
    }
    std::ostringstream out;
    out << step.step;
    return out.str();
}

TEST(ValueStepsReferenceTest, TheReferencesTableOfStepsIsTheCodesTable)
{
    const std::vector<ReferenceRow> rows = referenceSteps();
    ASSERT_EQ(rows.size(), std::size(ValueSteps::kValueSteps)) << "one table of steps, a row for each member";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ValueSteps::ValueStep &step = ValueSteps::kValueSteps[i];
        SCOPED_TRACE("docs/commands.md:" + std::to_string(rows[i].line));
        const auto cell = [&row = rows[i]](const char *name) {
            const auto found = row.cells.find(name);
            return found != row.cells.end() ? found->second : std::string();
        };
        EXPECT_EQ(rows[i].words, std::vector<std::string>{step.member});
        EXPECT_EQ(cell("step"), stepText(step));
        // Each "A gave B" is what the table computes for A.
        static const std::regex gave(R"((-?[0-9.]+) gave (-?[0-9.]+))");
        const std::string readBack = cell("read back");
        for (std::sregex_iterator it(readBack.begin(), readBack.end(), gave), end; it != end; ++it) {
            const json given = json::parse((*it)[1].str());
            EXPECT_EQ(ValueSteps::keptAs(step, given), json::parse((*it)[2].str())) << it->str();
        }
    }
}

TEST(ValueStepsReferenceTest, EveryMemberTheRecordKeepsScaledHasItsStep)
{
    for (const ConfigurationTable::ConfigurationParam &row : ConfigurationTable::kConfigurationParams) {
        if (row.codec != ConfigurationTable::Codec::Scaled) {
            continue;
        }
        SCOPED_TRACE(row.member);
        const ValueSteps::ValueStep *step = ValueSteps::stepOf(row.member);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->step, static_cast<double>(row.scale));
    }
    EXPECT_EQ(ValueSteps::stepOf("sensors[3].x"), ValueSteps::stepOf("sensors[].x"));
    EXPECT_EQ(ValueSteps::stepOf("/sensors/3/x"), ValueSteps::stepOf("sensors[].x"));
    EXPECT_EQ(ValueSteps::stepOf("/dynamic_configs/0/sensor_configs/5/fields/3/rcs_gain"),
              ValueSteps::stepOf("dynamic_configs[].sensor_configs[].fields[].rcs_gain"));
    EXPECT_EQ(ValueSteps::stepOf("sensors[3].pitch"), nullptr);
    EXPECT_EQ(ValueSteps::stepOf("/area_size_x"), ValueSteps::stepOf("area_size_x"));
}

} // namespace
