// The controller's clock.
#include "MockComManagerFixture.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace Corvane::Testing::MockTest;

TEST_F(MockComManagerTest, Timestamp)
{
    auto mock = connected();

    // Nineteen characters and the terminating zero fill this buffer exactly, so a longer text
    // would need a larger array here.
    char timestamp[20];
    std::uint64_t seconds = 0;
    EXPECT_TRUE(mock->getTimestamp(timestamp, &seconds));
    EXPECT_EQ(std::strlen(timestamp), 19u);
    EXPECT_NE(seconds, 0u);
}

} // namespace
