/*
 * Checks how a customer code and a model code become the name shown to a user. The start of the
 * customer code selects an edition, and that edition selects the row of names: the own edition,
 * index 0, mostly shows the code itself, while the others show a name of their own or an
 * unsupported text. The tests compare literal tables of inputs and names, and one loop also walks
 * the controller table so that a new column is covered without a new case.
 */
#include "ModelDisplayNames.h"

#include "ProcessConstants.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Corvane;

TEST(ModelDisplayNames, EditionIndexAndUnitKind)
{
    // The match is on two upper-case letters at the start, so "JX" alone is enough for 2, while
    // "K", "kf123" and "XKF" fall back to 0, the own edition.
    const std::pair<const char *, std::int32_t> editions[] = {
        {"KF123", 1}, {"JX", 2}, {"YQ000", 3}, {"WW000", 0}, {"kf123", 0}, {"K", 0}, {"", 0}, {"XKF", 0},
    };
    for (const auto &[code, row] : editions) {
        EXPECT_EQ(getEditionIndex(code), row) << code;
    }
    EXPECT_EQ(getUnitKindName("JX"), "ANALYSING UNIT");
    EXPECT_EQ(getUnitKindName("JX001"), "ANALYSING UNIT");
    // Anything that does not start with "JX" counts as a control unit, including a cut or
    // lower-case code.
    EXPECT_EQ(getUnitKindName("J"), "CONTROL UNIT");
    EXPECT_EQ(getUnitKindName("KF001"), "CONTROL UNIT");
    EXPECT_EQ(getUnitKindName("jx001"), "CONTROL UNIT");
}

TEST(ModelDisplayNames, ControllerNames)
{
    struct Case {
        const char *customer;
        const char *model;
        const char *name;
    };
    const Case cases[] = {
        {"KF001", "K420A", "ombrix3 Control"},
        {"KF001", "K420A-X1", "Unsupported control unit"},
        {"JX001", "K430B", "KWARN kv7.x"},
        {"JX001", "K430B-X1", "Unsupported analysing unit"},
        {"WW000", "K430B", "K430B"},
        {"WW000", "K430B-X1", "K430B-X1"},
        {"YQ001", "K999Z", "ULVAR ZAN BUS PS"},
        {"YQ001", "K410B-C", "JUP ZAN710E"},
        {"KF001", "k420a", "ombrix3 Control PROFINET"},
        {"kf001", "K420A", "K420A"},
        // The own edition keeps an unlisted code rather than naming another model.
        {"WW000", "K480A", "K480A"},
        {"", "UNK", "UNK"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(getControllerDisplayName(c.customer, c.model), c.name) << c.customer << " " << c.model;
    }
    // Every listed code names itself in the own edition and the table's entry in the others.
    for (std::size_t column = 0; column < kControllerModelColumns; ++column) {
        const std::string code = ControllerModelNames[column];
        // The names lie in one flat array, row after row. The first row holds the codes, and row 3
        // belongs to "YQ", the index that getEditionIndex gives for it.
        EXPECT_EQ(getControllerDisplayName("WW000", code), code);
        EXPECT_EQ(getControllerDisplayName("YQ000", code), ControllerModelNames[3 * kControllerModelColumns + column]);
    }
}

TEST(ModelDisplayNames, SensorNames)
{
    struct Case {
        const char *customer;
        const char *family;
        const char *model;
        const char *name;
    };
    const Case cases[] = {
        {"JX001", "JUP", "R620A-MC2", "----------"},  {"YQ001", "JUP", "R610A-WL", "ULVAR JUP650"},
        {"", "ULVAR(V2)", "R630A-W", "R510A"},        {"", "JUP", "R610A-WT", "R610A"},
        {"", "JUP", "R630A-WL", "R630A-WL"},          {"", "JUP", "R620A-MS", "R620A"},
        {"KF001", "JUP", "R610A-MLR", "ombrix3-MLR"}, {"KF001", "ULVAR(V1)", "R610A-W", "ombrix"},
        {"KF001", "jup", "R610A-W", "ombrix"},        {"JX001", "", "", "KWARN kv7.1"},
        {"JX001", "JUP", "", "KWARN kv7.2"},          {"YQ001", "JUP", "R630A-W", "ULVAR JUP-01"},
        {"YQ001", "JUP", "R610A-W", "ULVAR JUP610"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(getSensorDisplayName(c.customer, c.family, c.model), c.name)
            << c.customer << " " << c.family << " " << c.model;
    }
    for (const char *model : {"R620A-M1", "R620A-M2", "R620A-M3", "R620A-M4", "R620A-MC1", "R620A-MC2", "R620A-MC3",
                              "R620A-MC4", "R620A-MV", "R620A-MS"}) {
        // In the own edition the variants collapse into one name, and for "KF" they show dashes
        // instead of a name.
        EXPECT_EQ(getSensorDisplayName("WW", "JUP", model), "R620A") << model;
        EXPECT_EQ(getSensorDisplayName("KF", "JUP", model), "----------") << model;
    }
}

} // namespace
