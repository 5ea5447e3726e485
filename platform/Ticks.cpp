// Ticks: the monotonic clock, or the tick count that a test put in its place.
#include "Ticks.h"

#include <chrono>

namespace platform {

namespace {

TickSource source = nullptr;
TFineReading fineReading = TFineReading::FollowsTicks;
// The replaced clock's ticks as a count that does not wrap: the last ticks read, and the milliseconds they
// stand for, which start 2^32 ms in so that a test's clock may also step back.
uint32_t sourceTicks = 0;
uint64_t sourceMilliseconds = 0;

uint64_t SteadyNanoseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

uint32_t GetTickCount() {
  if (source) return source();
  return static_cast<uint32_t>(SteadyNanoseconds() / 1'000'000);
}

uint64_t MonotonicNanoseconds() {
  if (!source || fineReading == TFineReading::Monotonic) return SteadyNanoseconds();
  const uint32_t ticks = source();
  sourceMilliseconds += static_cast<int64_t>(static_cast<int32_t>(ticks - sourceTicks));
  sourceTicks = ticks;
  return sourceMilliseconds * 1'000'000;
}

int32_t TicksUntil(uint32_t deadline) { return static_cast<int32_t>(deadline - GetTickCount()); }

void SetTickSource(TickSource replacement, TFineReading fine) {
  source = replacement;
  fineReading = fine;
  if (!source) return;
  sourceTicks = source();
  sourceMilliseconds = (uint64_t{1} << 32) + sourceTicks;
}

}  // namespace platform
