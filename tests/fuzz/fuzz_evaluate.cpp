// Fuzz target: arbitrary bytes as a numeric expression (twice) and as a string expression for the evaluator,
// each evaluated once scanned from the text and once read from its token tape; the two must leave the same
// results.
#include "Execute.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "fuzz_evaluate";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
  return 0;
}

namespace {

// What an evaluation leaves: the scanner's state and the variables on the stack.
std::string Outcome(const TVariables& v) {
  std::string out = std::to_string(v.Cursor) + " " + v.Token + " " + std::to_string(v.ErrorCode) + " " +
                    std::to_string(v.ErrorColumn);
  for (const auto& item : v.VarStack->Items) out += " " + item->Name;
  return out;
}

// TIME$ and DATE$ read the clock, which may move on between the two evaluations.
bool ReadsTheClock(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return upper.find("TIME$") != std::string::npos || upper.find("DATE$") != std::string::npos;
}

bool SameNumber(double a, double b) {
  return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TVariables v(nullptr, nullptr, nullptr);
  TVariables w(nullptr, nullptr, nullptr);
  TTokenTape tape(text);
  PrepareTape(tape);
  // The text and the tape evaluate the same numeric expression alike; RND draws the same numbers for both.
  const auto compareNumbers = [&] {
    v.Load(text);
    w.Load(tape);
    SeedRandom(1);
    const double a = EvalNumExpr(v);
    SeedRandom(1);
    const double b = EvalNumExpr(w);
    if (!SameNumber(a, b) || Outcome(v) != Outcome(w)) std::abort();
  };
  compareNumbers();
  // Again, as a loop runs it: the tape now holds the lookups of the first run, which must follow what that
  // run did to the stack.
  compareNumbers();
  v.Load(text);
  w.Load(tape);
  SeedRandom(1);
  const std::string s = EvalStrExpr(v);
  SeedRandom(1);
  const std::string t = EvalStrExpr(w);
  if ((s != t && !ReadsTheClock(text)) || Outcome(v) != Outcome(w)) std::abort();
  return 0;
}
