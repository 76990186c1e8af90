/*
 * Checks the idle timing and locking that the interface's base class supplies, through a subclass
 * whose transfers do nothing. The two idle tests put a fake clock in place and advance it by hand,
 * so the limit can be hit to the millisecond, while the lock test uses a second thread and real
 * time.
 */
#include "FakeClock.h"
#include "ICtrlInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The base with every pure operation answered trivially.
class BareInterface : public ICtrlInterface {
public:
    bool supportsReadPolling() override { return true; }
    int write(const u8 *, u32 length) override { return static_cast<int>(length); }
    int read(u8 *, u32, u32) override { return 0; }
    int waitForReconnection() override { return 0; }
    bool supportsSecureUpdate() override { return false; }
    int writeTo(const void *, u8, const void *, u32, const u8 *, u32 length, int) override
    {
        return static_cast<int>(length);
    }
    int readFrom(const void *, u8 *, u32, u32) override { return 0; }
};

TEST(ICtrlInterface, NeverIdleUntilStamped)
{
    Corvane::Testing::ScopedFakeClock clock;
    BareInterface link;
    EXPECT_EQ(link.lastActivity(), ICtrlInterface::kNever);
    // A tick is 100 ns, so 30'000'000 ticks are the 3000 ms that the next test steps across.
    EXPECT_EQ(link.idlePeriod(), 30'000'000);
    clock.clock().advance(std::chrono::hours(24 * 365));
    EXPECT_FALSE(link.isIdleExpired());
}

TEST(ICtrlInterface, IdlePeriodBoundaryAndBaseKeepAlive)
{
    Corvane::Testing::ScopedFakeClock clock;
    BareInterface link;
    const std::int64_t stamped = link.touch();
    EXPECT_EQ(stamped, ICtrlInterface::nowTicks());
    clock.clock().advance(3000ms);
    EXPECT_FALSE(link.isIdleExpired()); // exactly the idle period: not yet
    clock.clock().advance(1ms);
    EXPECT_TRUE(link.isIdleExpired());

    // The base keep-alive sends nothing and restarts the idle period.
    EXPECT_EQ(link.keepAlive(), 0);
    EXPECT_FALSE(link.isIdleExpired());
    clock.clock().advance(3001ms);
    EXPECT_TRUE(link.isIdleExpired());

    // 50'000'000 ticks are 5000 ms, so 4000 ms after the stamp, past the old limit, the link has
    // not expired.
    link.setIdlePeriod(50'000'000);
    link.touch();
    clock.clock().advance(4000ms);
    EXPECT_FALSE(link.isIdleExpired());
}

TEST(ICtrlInterface, LockIsRecursiveAndReleasedAfterMatchingUnlocks)
{
    BareInterface link;
    EXPECT_EQ(link.lock(), 0);
    EXPECT_EQ(link.lock(), 0);
    std::atomic<bool> acquired{false};
    EXPECT_EQ(link.unlock(), 0);
    std::thread other([&] {
        link.lock();
        acquired = true;
        link.unlock();
    });
    // Gives the other thread time to reach lock(). If it starts late the flag is still false, so
    // slowness cannot fail the check.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(acquired); // still held once
    EXPECT_EQ(link.unlock(), 0);
    other.join();
    EXPECT_TRUE(acquired);
}

} // namespace
