// Ticks: a millisecond tick count that wraps at 2^32.
#include "Ticks.h"

#include <chrono>

namespace platform {

namespace {
TickSource source = nullptr;
}

uint32_t GetTickCount() {
  if (source) return source();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetTickSource(TickSource replacement) { source = replacement; }

}  // namespace platform
