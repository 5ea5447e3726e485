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

uint32_t frozenTicks = 5000;
uint32_t FrozenClock() { return frozenTicks; }

// A runner's clock that steps per command steers the ticks alone: its slices are measured on the monotonic clock.
TEST(Ticks, AClockOfTicksAloneLeavesTheFineReadingMonotonic) {
  platform::SetTickSource(FrozenClock, platform::TFineReading::Monotonic);
  EXPECT_EQ(platform::GetTickCount(), 5000u);
  const uint64_t before = platform::MonotonicNanoseconds();
  uint64_t after = before;
  while (after == before) after = platform::MonotonicNanoseconds();  // it moves though the ticks stand still
  EXPECT_GT(after, before);
  EXPECT_EQ(platform::GetTickCount(), 5000u);
  platform::SetTickSource(nullptr);
  platform::SetTickSource(FrozenClock);  // the default again: the fine reading follows the ticks
  EXPECT_EQ(platform::MonotonicNanoseconds(), platform::MonotonicNanoseconds());
  platform::SetTickSource(nullptr);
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
