// Fuzz target: arbitrary bytes as a numeric and as a string expression for the evaluator.
#include "Execute.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TVariables v(nullptr, nullptr, nullptr);
  v.Load(text);
  EvalNumExpr(v);
  v.Load(text);
  EvalStrExpr(v);
  return 0;
}
