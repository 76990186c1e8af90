/*
 * Checks the identification lookups against fixed tables: controller model names and the way back
 * to their types, hardware and firmware compatibility, sensor names, and small list and bit
 * helpers. Each table row pairs an input with the expected result, and a loop prints the row that
 * failed. The checked functions with an int result return 0 for success and negative codes that
 * tell the failures apart. A failed name lookup can still leave a readable placeholder in the
 * buffer, so text is compared on failures too. The tests share no state and can run in any order.
 */
#include "ZANIdCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ZANIdCodesController, ModelNameByTypeAndRevision)
{
    struct Case {
        u32 type;
        u32 revision;
        // 0 for a listed pair, -2 for a known type with an unlisted revision, such as type 2 at
        // revision 0, and -3 for type 12, one past the last known type.
        int result;
        const char *text;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 0, "ULVAR-K22"},          {0, 0x02010001, 0, "ULVAR-K22"}, {1, 0, 0, "K410A-PNS"},
        {1, 0x02000001, 0, "K410A-PNS"}, {1, 0x02010001, 0, "K410A-PX1"}, {1, 0x02000002, -2, "UNK"},
        {2, 0, -2, "UNK"},               {2, 0x02010000, 0, "K410A-C"},   {3, 0x02010000, 0, "K410A-FX1"},
        {5, 0x01000000, 0, "K430A"},     {6, 0, -2, "UNK"},               {6, 0x02000000, 0, "K410B-P"},
        {6, 0x02010001, 0, "K410B-PX1"}, {7, 0x02000001, -2, "UNK"},      {7, 0x02010000, 0, "K410B-C"},
        {10, 0x02000001, 0, "K430B"},    {11, 0xFFFFFFFF, 0, "K480A"},    {12, 0, -3, "UNK"},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Filled with 'x' so that a missing terminator or an unpadded tail shows up in the checks
        // below.
        char out[40];
        std::memset(out, 'x', sizeof(out));
        EXPECT_EQ(ZANIdCodes_getControllerModelName(c.type, c.revision, 0, out, sizeof(out)), c.result)
            << c.type << "/" << std::hex << c.revision;
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(out[sizeof(out) - 1], '\0'); // zero-padded to the end
    }

    char small[32];
    // Size 31 is refused although "K410A-PNS" would fit: the limit is a fixed 32 bytes, not the
    // length of the name.
    EXPECT_EQ(ZANIdCodes_getControllerModelName(1, 0, 0, small, 31), -1);
    EXPECT_STREQ(small, "UNK");
    char tiny[3] = {'x', 'x', 'x'};
    EXPECT_EQ(ZANIdCodes_getControllerModelName(1, 0, 0, tiny, 3), -1);
    // Comparing three bytes as a std::string includes the zero byte, so the terminator itself is
    // checked without reading past the end of tiny.
    EXPECT_EQ(std::string(tiny, 3), std::string("UN\0", 3)); // cut, still terminated
    EXPECT_EQ(ZANIdCodes_getControllerModelName(1, 0, 0, nullptr, 32), -5);
}

TEST(ZANIdCodesController, TypeFromEveryCode)
{
    struct Case {
        const char *code;
        int result;
        i32 type;
    };
    // A failure stores type 0, which is also the type of ULVAR-K22, so only the result tells the
    // two apart. A bare K410A begins the names of types 1, 2 and 3 and is refused, while K430B-X1
    // is accepted as type 10 although the forward table has K430B.
    const Case cases[] = {
        {"K410B-C", 0, 7}, {"K410A-FX1", 0, 3}, {"ULVAR-K22", 0, 0}, {"K410A", -2, 0},
        {"K480A", 0, 11},  {"K430B-X1", 0, 10}, {"K410A-C", 0, 2},   {"", -2, 0},
    };
    for (const Case &c : cases) {
        // 99 is not a type in the table, so a failing call has to store 0 itself to pass.
        i32 type = 99;
        EXPECT_EQ(ZANIdCodes_getControllerModelType(c.code, &type), c.result) << c.code;
        EXPECT_EQ(type, c.type) << c.code;
    }
    // Every name the forward lookup produces maps back to its type.
    for (u32 type = 0; type < 12; ++type) {
        for (u32 revision : {0u, 0x02000000u, 0x02010000u}) {
            char out[32];
            // Pairs without a name are skipped: type 2 has none at revision 0, but at 0x02010000
            // it gives K410A-C, which must lead back to 2.
            if (ZANIdCodes_getControllerModelName(type, revision, 0, out, sizeof(out)) == 0) {
                i32 back = -1;
                EXPECT_EQ(ZANIdCodes_getControllerModelType(out, &back), 0);
                EXPECT_EQ(back, static_cast<i32>(type)) << out;
            }
        }
    }
    i32 type = 0;
    EXPECT_EQ(ZANIdCodes_getControllerModelType(nullptr, &type), -1);
    EXPECT_EQ(ZANIdCodes_getControllerModelType("K480A", nullptr), -1);
}

TEST(ZANIdCodesCompatibility, HardwareBootAndFlavour)
{
    // The top byte plays no part: 0x05020003 gives 3. A revision past the last known one,
    // 0x00020005, gives 0.
    EXPECT_EQ(ZANIdCodes_getHwIndex(0x05020003), 3u);
    EXPECT_EQ(ZANIdCodes_getHwIndex(0x00020001), 1u);
    EXPECT_EQ(ZANIdCodes_getHwIndex(0x00020004), 4u);
    EXPECT_EQ(ZANIdCodes_getHwIndex(0x00020005), 0u);

    struct Update {
        u32 hardware;
        u32 firmware;
        int result;
    };
    // The rows sit on both sides of each minimum: hardware 0x20003 refuses 0x0200003B and takes
    // 0x0200003C. Hardware 0x20000 refuses even the highest firmware, 0x20001 takes firmware 0,
    // and unknown hardware returns -2 instead of -1.
    const Update updates[] = {
        {0x20003, 0x0200003B, -1}, {0x20003, 0x0200003C, 0},  {0x20000, 0xFFFFFFFF, -1},
        {0x20001, 0, 0},           {0x20002, 0x0105FFFF, -1}, {0x20002, 0x01060000, 0},
        {0x20004, 0x01060069, -1}, {0x20004, 0x0106006A, 0},  {0x20005, 0x0200003C, -2},
    };
    for (const Update &u : updates) {
        // Firmware comes before hardware here, the reverse of the struct; both are u32, so the
        // compiler would not catch a swap.
        EXPECT_EQ(ZANIdCodes_isUpdateCompatible(nullptr, u.firmware, u.hardware), u.result)
            << std::hex << u.hardware << " " << u.firmware;
    }
    EXPECT_EQ(ZANIdCodes_checkBootRevision(0x20000), 0);
    EXPECT_EQ(ZANIdCodes_checkBootRevision(0x1FFFF), -1);

    struct Flavour {
        u32 family;
        u32 flavour;
        u32 model;
        int result;
    };
    // A model that does not fit returns -(flavour + 2): flavour 0 gives -2, flavour 3 gives -5 and
    // flavour 6 gives -8. Family 2 returns -1 even for flavour 6 with model 25, a pair that family
    // 11 accepts.
    const Flavour flavours[] = {
        {11, 6, 25, 0}, {11, 6, 2, -8}, {2, 6, 25, -1}, {11, 0, 2, 0}, {11, 0, 3, -2}, {11, 1, 3, 0},   {11, 2, 33, 0},
        {11, 3, 4, -5}, {11, 4, 37, 0}, {11, 5, 7, 0},  {11, 6, 8, 0}, {11, 6, 31, 0}, {11, 6, 32, -8}, {11, 7, 2, -9},
    };
    for (const Flavour &f : flavours) {
        EXPECT_EQ(ZANIdCodes_isFlavorCompatible(f.family, f.flavour, 0, f.model), f.result)
            << f.family << "/" << f.flavour << "/" << f.model;
    }
    // These answer true or false, unlike the checks above, where 0 means compatible.
    EXPECT_TRUE(ZANIdCodes_isFlavor2Hw(13));
    EXPECT_FALSE(ZANIdCodes_isFlavor2Hw(5));
    EXPECT_TRUE(ZANIdCodes_isFlavor3Hw(35));
    EXPECT_TRUE(ZANIdCodes_isFlavor4Hw(11));
    EXPECT_TRUE(ZANIdCodes_isFlavor5Hw(38));
    EXPECT_TRUE(ZANIdCodes_isFlavor6Hw(19));
    EXPECT_FALSE(ZANIdCodes_isFlavor6Hw(18));
}

TEST(ZANIdCodesSensor, ModelNamesByEdition)
{
    struct Case {
        u32 model;
        const char *customer;
        int result;
        const char *text;
    };
    // The start of the customer text selects the set of names: model 4 is ombrix3-W for KF0012 but
    // R610A-W for WW0001. A null customer gets R610A-W as well.
    const Case cases[] = {
        {4, "KF0012", 0, "ombrix3-W"},    {4, "WW0001", 0, "R610A-W"},
        {60, "WW", -1, "n.a."},           {4, nullptr, 0, "R610A-W"},
        {1, "JX", 0, "KWARN kv7.1"},      {6, "YQ1", 0, "ULVAR JUP650"},
        {7, "KF", 0, "ombrix3-WL"},       {9, "KF", -1, "n.a."},
        {8, "", 0, "R620A-MS"},           {50, "K", 0, "Y700"},
        {3, "JXZ", 0, "KWARN kv7.2-MLR"},
    };
    for (const Case &c : cases) {
        char out[32];
        EXPECT_EQ(ZANIdCodes_getSensorModelNameByCustomer(c.model, c.customer, out, sizeof(out)), c.result)
            << c.model << " " << (c.customer ? c.customer : "(null)");
        EXPECT_STREQ(out, c.text);
    }
    char out[32];
    EXPECT_EQ(ZANIdCodes_getSensorModelNameByCustomer(4, "KF", out, 31), -1);
    EXPECT_EQ(ZANIdCodes_getSensorModelNameByCustomer(4, "KF", nullptr, 32), -1);

    EXPECT_EQ(ZANIdCodes_getSensorModelName(21, out, sizeof(out)), 0);
    EXPECT_STREQ(out, "R620A-MV");
    EXPECT_EQ(ZANIdCodes_getSensorModelName(15, out, sizeof(out)), -1);
    EXPECT_STREQ(out, "n.a.");
    // A buffer that is too small returns -2 here and -1 in the lookup by customer, where -1 also
    // means that no name was found.
    EXPECT_EQ(ZANIdCodes_getSensorModelName(21, out, 31), -2);
    EXPECT_EQ(ZANIdCodes_getSensorModelName(21, nullptr, 32), -2);
}

TEST(ZANIdCodesHelpers, LookupListsAndBitSplits)
{
    // Key 5 appears twice to show that the first matching row wins.
    const ZANIdCodesNameRow rows[] = {{5, "five"}, {-1, "minus"}, {5, "second five"}};
    char out[8];
    EXPECT_EQ(ZANIdCodes_lookupName(5, rows, 3, out, sizeof(out)), 0);
    EXPECT_STREQ(out, "five");
    EXPECT_EQ(ZANIdCodes_lookupName(6, rows, 3, out, sizeof(out)), -1);
    EXPECT_STREQ(out, "n.a.");
    char cut[3];
    // Cutting the name still counts as success: "five" in three bytes becomes "fi" plus the
    // terminator, and the result stays 0.
    EXPECT_EQ(ZANIdCodes_lookupName(5, rows, 3, cut, sizeof(cut)), 0);
    EXPECT_STREQ(cut, "fi");
    EXPECT_EQ(ZANIdCodes_lookupName(5, nullptr, 3, out, sizeof(out)), -1);

    const i32 list[] = {3, -4, 9};
    EXPECT_EQ(ZANIdCodes_isInList(-4, list, 3), 0);
    // The count limits the search: 9 is the third entry, so a count of 2 does not reach it.
    EXPECT_EQ(ZANIdCodes_isInList(9, list, 2), -1);
    EXPECT_EQ(ZANIdCodes_isInList(3, nullptr, 3), -1);

    // One byte for each group, lowest bits first. The groups are 6, 6, 6, 8 and 6 bits wide and
    // together use all 32 bits.
    u8 six[5];
    // 26-31: 0x2A, 18-25: 0xC3, 12-17: 0x15, 6-11: 0x3F, 0-5: 0x01
    const u32 word = (0x2Au << 26) | (0xC3u << 18) | (0x15u << 12) | (0x3Fu << 6) | 0x01u;
    ASSERT_EQ(ZANIdCodes_splitBits6(word, six), 0);
    EXPECT_EQ(six[0], 0x01);
    EXPECT_EQ(six[1], 0x3F);
    EXPECT_EQ(six[2], 0x15);
    EXPECT_EQ(six[3], 0xC3);
    EXPECT_EQ(six[4], 0x2A);

    ZANIdCodesBits17 bits{};
    // The low 17 bits, the next 6 and the next 8 are kept. Bit 31 is set on purpose to show that
    // it does not leak into high.
    ASSERT_EQ(ZANIdCodes_splitBits17(0x80000000u | (0x5Au << 23) | (0x2Du << 17) | 0x1ABCDu, &bits), 0);
    EXPECT_EQ(bits.low, 0x1ABCDu);
    EXPECT_EQ(bits.mid, 0x2D);
    EXPECT_EQ(bits.high, 0x5A); // bit 31 is not part of any group
    EXPECT_EQ(ZANIdCodes_splitBits6(0, nullptr), -1);
    EXPECT_EQ(ZANIdCodes_splitBits17(0, nullptr), -1);
}

} // namespace
