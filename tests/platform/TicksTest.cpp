// The tick count and its replaceable source.
#include "Ticks.h"

#include <gtest/gtest.h>

namespace {

uint32_t FixedTicks() { return 0xFFFFFFF0u; }

TEST(Ticks, SourceCanBeReplacedAndRestored) {
  platform::SetTickSource(&FixedTicks);
  EXPECT_EQ(platform::GetTickCount(), 0xFFFFFFF0u);
  platform::SetTickSource(nullptr);
  const uint32_t a = platform::GetTickCount();
  const uint32_t b = platform::GetTickCount();
  EXPECT_LE(static_cast<uint32_t>(b - a), 1000u);
}

}  // namespace
