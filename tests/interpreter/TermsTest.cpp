// The message texts of the error codes.
#include "Terms.h"

#include <gtest/gtest.h>

namespace {

// Each case sets a code in a fresh TTerminals and compares the whole text that ErrorText gives.
struct ErrorTextCase {
  int32_t code;
  const char* text;
};

TEST(ErrorText, EveryClassOfMessage) {
  // The low half counts from 0 within its class: 0x10005 is Error 5 + 1 = 6, 0x2000A is Error 10 +
  // 18 = 28.
  const ErrorTextCase cases[] = {
      {0x10000, "Error 1: Command expected here"},
      {0x10005, "Error 6: Unterminated string"},
      {0x10010, "Error 17: Reserved variable"},
      {0x20000, "Error 18: Unknown label"},
      {0x2000A, "Error 28: Division by zero"},
      {0x20014, "Error 38: Receiver returned error"},
      {0x20015, "General error. Report the situation to author"},
      {0x20016, "Program stopped by STOP command"},
      {0x20017, "Program paused"},
  };
  for (const auto& c : cases) {
    TTerminals s;
    s.ErrorCode = c.code;
    EXPECT_EQ(ErrorText(s), c.text) << std::hex << c.code;
  }
}

TEST(ErrorText, TableHoldsFortyOneMessages) {
  // Messages are numbered from 1, so MessageCount is itself an index.
  for (int i = 1; i <= MessageCount; ++i) EXPECT_FALSE(ErrorMessages[i].empty()) << i;
}

}  // namespace
