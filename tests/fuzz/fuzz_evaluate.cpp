// Fuzz target: arbitrary bytes as the value of a numeric and of a string assignment and as the condition of an
// IF, each command run twice compiled and twice scanned from its text; and as a watch's numeric and string
// expression, compiled and scanned in contexts kept from one input to the next. Both must leave the same results.
#include "Code.h"
#include "Execute.h"
#include "ReferenceExecute.h"
#include "TextEvaluate.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// What a command leaves: its result, the error, the counter and the variables on the stack.
std::string Outcome(const TExecute& e, int result) {
  std::string out = std::to_string(result) + " " + std::to_string(e.ErrorCode) + " " + std::to_string(e.ErrorColumn) +
                    " " + std::to_string(e.Prog->LineIndex) + "/" + std::to_string(e.Prog->CommandIndex);
  for (const auto& item : e.VarStack->Items) {
    out += " " + item->Name;
    if (item->Kind == skNumber) {
      const double x = item->Numbers[0];
      uint64_t bits = 0;
      if (x == x) std::memcpy(&bits, &x, sizeof bits);
      out += "=" + std::to_string(bits);
    }
    // A text as long as FORMAT$ makes them would take the time of the input to copy: its length and hash.
    if (item->Kind == skString)
      out += "=" + std::to_string(item->Strings[0].size()) + ":" +
             std::to_string(std::hash<std::string>{}(item->Strings[0]));
  }
  // The next input's texts may read it.
  return out + " " + e.Token;
}

// TIME$ and DATE$ read the clock, which may move on between the two runs.
bool ReadsTheClock(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return upper.find("TIME$") != std::string::npos || upper.find("DATE$") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (ReadsTheClock(text)) return 0;
  static TExecute* compiled = new TExecute(nullptr, nullptr, nullptr);
  static TExecute* scanned = new TExecute(nullptr, nullptr, nullptr);
  const struct {
    int32_t Code;
    const char* Prefix;
  } commands[] = {{cmLet, "X = "}, {cmLet, "S$ = "}, {cmIf, ""}};
  for (const auto& command : commands) {
    TLine line;
    line.Commands.push_back(TCommand{command.Code, command.Prefix + std::string(text)});
    for (TExecute* e : {compiled, scanned}) {
      ClearProgram(*e->Prog);
      e->Prog->AppendLine(line);
      ResetRunContext(*e);
    }
    // Twice, as a loop runs it: the second run meets the stack that the first one left.
    for (int run = 0; run < 2; ++run) {
      compiled->Prog->LineIndex = scanned->Prog->LineIndex = 0;
      compiled->Prog->CommandIndex = scanned->Prog->CommandIndex = 0;
      SeedRandom(1);
      const int a = ExecuteCommand(*compiled);
      SeedRandom(1);
      const int b = ReferenceExecuteCommand(*scanned);
      if (Outcome(*compiled, a) != Outcome(*scanned, b)) std::abort();
    }
  }
  // A watch: the contexts keep their Token, which a later text may read as its value.
  static TVariables* watched = new TVariables(nullptr, nullptr, nullptr);
  static TVariables* read = new TVariables(nullptr, nullptr, nullptr);
  for (const bool numeric : {true, false}) {
    const std::string expression(text);
    const std::shared_ptr<const TCode> code = CompileExpression(expression, numeric);
    std::string outcomes[2];
    for (TVariables* v : {watched, read}) {
      v->Load(expression);
      SeedRandom(1);
      const bool compiledRun = v == watched && code;
      std::string value;
      if (numeric) {
        const double x = compiledRun ? RunNumExpression(*v, *code) : EvalNumExpr(*v);
        uint64_t bits = 0;
        if (x == x) std::memcpy(&bits, &x, sizeof bits);
        value = std::to_string(bits);
      } else {
        value = compiledRun ? RunStrExpression(*v, *code) : EvalStrExpr(*v);
      }
      // The Watches show the error in place of a failed expression's value.
      if (v->ErrorCode != 0) value.clear();
      outcomes[v == watched ? 0 : 1] = value + " " + std::to_string(v->ErrorCode) + " " + v->Token + " " +
                                       std::to_string(v->VarStack->Count());
      v->VarStack->Items.resize(0);
    }
    if (outcomes[0] != outcomes[1]) std::abort();
  }
  return 0;
}
