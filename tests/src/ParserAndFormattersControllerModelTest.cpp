// The controller's model names from its type and revision, and the names read back.
#include "ParserAndFormatters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

namespace {

using namespace Corvane;

TEST(ParserAndFormattersSensor, ControllerModel)
{
    // clang-format off
    const std::tuple<std::uint32_t, std::uint32_t, const char *> names[] = {
        {0, 0x12345678, "ULVAR-K22"}, {1, 0, "K410A-PNS"},          {1, 0x02010001, "K410A-PX1"},
        {1, 0x02000002, "UNK"},       {6, 0, "UNK"},                {6, 0x02000001, "K410B-P"},
        {7, 0x02010000, "K410B-C"},   {2, 0, "UNK"},                {2, 0x02010001, "K410A-C"},
        {11, 7, "K480A"},             {12, 0, "UNK"},               {10, 0x02010000, "K430B-X1"},
    };
    // clang-format on
    for (const auto &[type, revision, text] : names) {
        // Type and revision decide together: type 1 is "K410A-PNS" at revision 0 and "K410A-PX1"
        // at 0x02010001, but "UNK" at 0x02000002. An unknown pair gives that text, not an empty
        // one.
        EXPECT_EQ(formatControllerModel(type, revision, 0xFFFFFFFF), text) << type << " " << revision;
    }
    // Reading a name back yields the type alone; the revision that helped to choose the name is
    // not recovered.
    const std::pair<const char *, std::int32_t> types[] = {
        {"K410B-C", 7}, {"K410A-FX1", 3}, {"ULVAR-K22", 0}, {"K480A", 11}, {"K430B", 10}};
    for (const auto &[text, expected] : types) {
        std::int32_t type = -1;
        EXPECT_TRUE(parseControllerModel(text, &type)) << text;
        EXPECT_EQ(type, expected) << text;
    }
    std::int32_t type = -1;
    EXPECT_FALSE(parseControllerModel("", &type));
    EXPECT_FALSE(parseControllerModel("K410A", &type));
    EXPECT_FALSE(parseControllerModel("k410b-c", &type));
    // The length of 7 keeps the null byte and the K after it in the string, so a comparison that
    // stopped at the null byte would wrongly accept it.
    EXPECT_FALSE(parseControllerModel(std::string("K480A\0K", 7), &type));
    // One variable serves all four rejections, so this shows that none of them wrote to it.
    EXPECT_EQ(type, -1);
}

} // namespace
