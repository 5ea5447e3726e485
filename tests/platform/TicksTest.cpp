// The clock: the tick count, its finer reading, the distance to a deadline, and a test's clock in its place.
#include "FixedTicks.h"
#include "Ticks.h"

#include <gtest/gtest.h>

namespace {

TEST(Ticks, AReplacedClockSteersBothReadingsAndTheMonotonicOneComesBack) {
  {
    TFixedTicks ticks(0xFFFFFFF0u);
    EXPECT_EQ(platform::GetTickCount(), 0xFFFFFFF0u);
    const uint64_t before = platform::MonotonicNanoseconds();
    EXPECT_EQ(platform::MonotonicNanoseconds(), before);  // it moves only when the test moves it
    ticks.Advance(0x20);                                   // past the wrap of the ticks
    EXPECT_EQ(platform::GetTickCount(), 0x10u);
    EXPECT_EQ(platform::MonotonicNanoseconds() - before, 0x20u * 1'000'000);
  }
  const uint32_t a = platform::GetTickCount();
  const uint64_t fine = platform::MonotonicNanoseconds();
  const uint32_t b = platform::GetTickCount();
  EXPECT_LE(static_cast<uint32_t>(b - a), 1000u);
  // Both readings are of one clock: the ticks are the fine reading's milliseconds.
  EXPECT_LE(static_cast<uint32_t>(static_cast<uint32_t>(fine / 1'000'000) - a), static_cast<uint32_t>(b - a));
}

// The signed distance holds across the wrap: a deadline is ahead while less than 2^31 ms lie before it.
TEST(Ticks, TicksUntilADeadlineIsItsSignedDistanceAcrossTheWrap) {
  struct TCase {
    uint32_t Now;
    uint32_t Deadline;
    int32_t Until;
  };
  const TCase cases[] = {
      {1000, 1500, 500},
      {1500, 1500, 0},
      {1501, 1500, -1},
      {0xFFFFFF00u, 0x100u, 0x200},
      {0x100u, 0xFFFFFF00u, -0x200},
      {0, 0x7FFFFFFFu, 0x7FFFFFFF},
  };
  for (const TCase& c : cases) {
    TFixedTicks ticks(c.Now);
    EXPECT_EQ(platform::TicksUntil(c.Deadline), c.Until) << c.Now << " to " << c.Deadline;
  }
}

}  // namespace
