// FixedTicks: a clock that moves only when the test moves it, for as long as the object lives. It steers the
// tick count and the finer reading alike, so that DELAY deadlines, the run loop's time slices and the Console's
// flush budget all go by it: under a clock that stands still, a window's slice ends only when its command waits
// or its run ends.
#pragma once

#include "Ticks.h"

#include <cstdint>

class TFixedTicks {
 public:
  explicit TFixedTicks(uint32_t start = 1000) {
    Now() = start;
    platform::SetTickSource(&Read);
  }
  ~TFixedTicks() { platform::SetTickSource(nullptr); }
  TFixedTicks(const TFixedTicks&) = delete;
  TFixedTicks& operator=(const TFixedTicks&) = delete;

  void Advance(uint32_t milliseconds) { Now() += milliseconds; }

 private:
  static uint32_t& Now() {
    static uint32_t ticks = 0;
    return ticks;
  }
  static uint32_t Read() { return Now(); }
};
