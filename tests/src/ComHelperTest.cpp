#include "ComHelper.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ComHelperCommandName, TableRowsAndGaps)
{
    const std::pair<int, const char *> rows[] = {
        {0, "ACK"},
        {17, "GET_BOOT"},
        {37, "GET_NEXT_EVENT_DIAGNISTIC_LOG"},
        {44, "NACK"},
        {45, "GET_DELAYED_RESPONSE"},
        {106, "ST_RESTORE_STATUS"},
        {107, "??"},
        {199, "??"},
        {200, "DO_CIP_SAFETY_ACTION"},
        {201, "??"},
        {254, "??"},
        {255, "UNAUTHORIZED"},
    };
    for (const auto &[id, name] : rows) {
        EXPECT_EQ(Corvane::ComHelper::getCommandName(static_cast<u8>(id)), name) << id;
    }
}

TEST(ComHelperCommandName, EveryNamedIdIsUniqueAndMatchesItsCode)
{
    std::set<std::string> names;
    int named = 0;
    for (int id = 0; id < 256; ++id) {
        const std::string name = Corvane::ComHelper::getCommandName(static_cast<u8>(id));
        if (name != "??") {
            ++named;
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    }
    EXPECT_EQ(named, 109);
    EXPECT_EQ(Corvane::ComHelper::getCommandName(ZAN_CMD_GET_STREAMED_CONFIG), "GET_STREAMED_CONFIG");
    EXPECT_EQ(Corvane::ComHelper::getCommandName(ZAN_CMD_HEARTBEAT), "HEARTBEAT");
}

} // namespace
