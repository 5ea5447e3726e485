// Ticks: the system's one clock. Deadlines are kept in its millisecond tick count, which wraps at 2^32; short
// spans (a time slice, a flush's budget) are measured in its finer reading.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of the monotonic clock, as an unsigned 32-bit count.
uint32_t GetTickCount();
// Nanoseconds of the same clock; it never wraps.
uint64_t MonotonicNanoseconds();
// Milliseconds from now until the deadline, a tick count: positive while it is ahead, 0 or less once it is due.
// The count wraps; every deadline lies less than 2^31 milliseconds ahead, so the signed distance holds across
// the wrap.
int32_t TicksUntil(uint32_t deadline);

// Tests replace the clock with a tick count of their own, which then steers both readings (the finer one
// follows the ticks, carried across their wrap); nullptr restores the monotonic clock. A clock whose ticks
// move a step per command, as a headless runner's does, keeps the finer reading on the monotonic clock, or a
// time slice would hold only a few commands.
using TickSource = uint32_t (*)();
enum class TFineReading : uint8_t { FollowsTicks, Monotonic };
void SetTickSource(TickSource source, TFineReading fine = TFineReading::FollowsTicks);

}  // namespace platform
