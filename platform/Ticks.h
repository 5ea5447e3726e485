// Ticks: a millisecond tick count that wraps at 2^32.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of the monotonic clock, as an unsigned 32-bit count.
uint32_t GetTickCount();

// Tests replace the clock; nullptr restores it.
using TickSource = uint32_t (*)();
void SetTickSource(TickSource source);

}  // namespace platform
