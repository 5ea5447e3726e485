// ExecuteStatements: the command loop step and the control-flow commands.
#include "Code.h"
#include "Execute.h"
#include "Ticks.h"
#include "Unit5.h"

#include <QApplication>

#include <algorithm>
#include <exception>
#include <string>

namespace {

// The system beep. Without an application object (benchmarks) there is nothing to beep with.
void MessageBeep() {
  if (QCoreApplication::instance()) QApplication::beep();
}

// Whether the tick count has yet to reach a deadline.
bool DeadlineAhead(uint32_t deadline) { return platform::TicksUntil(deadline) > 0; }

}  // namespace

// ELSE, reached after the THEN part has run: the ELSE part, the rest of the line, is skipped.
void ExecElse(TExecute& e) {
  ++e.Prog->LineIndex;
  e.Prog->CommandIndex = 0;
}

// BEEP
void ExecBeep(TExecute& e) {
  MessageBeep();
  e.Prog->NextCommand();
}

// STOP: reported as an error; the next call moves past it.
void ExecStop(TExecute& e) { SetError(e, erStoppedBySTOP, 1); }

namespace {

// The scanner as a command's code finds it: cleared, with no error.
inline void ClearScanner(TExecute& e) {
  e.Cursor = 1;
  e.ErrorColumn = 0;
  e.ErrorCode = 0;
}

// The step before a command's code runs, in full: a pending DELAY, the step past STOP, the end of the program, a
// command compiled at its first run, a scanner text to widen. The code to run, or nullptr with the step's result.
[[gnu::noinline]] const TCode* PrepareStep(TExecute& e, int& result) {
  TProgram& prog = *e.Prog;
  if (e.DelayUntil != 0) {
    if (DeadlineAhead(e.DelayUntil)) {
      result = 0;
      return nullptr;
    }
    e.DelayUntil = 0;
    prog.NextCommand();
  }
  if (e.ErrorCode == erStoppedBySTOP) prog.NextCommand();
  const TCommand* command = prog.CurrentCommand();
  if (!command) {
    result = 1;
    return nullptr;
  }
  if (!command->Tried) {
    command->Compiled = CompileCommand(*command);
    command->Tried = true;
  }
  // Compiled code reads no text: the scanner is only cleared. Its errors take column 1, which the clamp of
  // SetError keeps for any text of two characters or more.
  if (e.Text.size() < 2) e.Text.assign("  ");
  const TCode* code = command->Compiled.get();
  if (!code) {
    // Every text compiles: only memory can have failed it.
    ClearScanner(e);
    SetError(e, erNotEnoughMemory, 1);
    result = -1;
  }
  return code;
}

// A command of a program that no line compiler checked: its code, then the Token that its text's reading leaves,
// which a later command's text may read.
[[gnu::noinline]] int RunUnchecked(TExecute& e, const TCode& code) {
  const TCommand& command = *e.Prog->CurrentCommand();
  const int result = code.Run(e, code);
  LeaveToken(e, command);
  return result;
}

}  // namespace

int ExecuteCommand(TExecute& e) {
  // Most steps run compiled code with nothing before it to see to.
  const TProgram& prog = *e.Prog;
  const TCode* code = prog.CurrentCode();
  if (!code || prog.Unchecked || e.DelayUntil != 0 || e.ErrorCode == erStoppedBySTOP || e.Text.size() < 2)
      [[unlikely]] {
    int result = 0;
    code = PrepareStep(e, result);
    if (!code) return result;
    if (prog.Unchecked) {
      ClearScanner(e);
      return RunUnchecked(e, *code);
    }
  }
  ClearScanner(e);
  return code->Run(e, *code);
}

void StartLoop(TExecute& e, const std::string& name, double start, double limit, double step) {
  TProgram& prog = *e.Prog;
  Tstack& stack = *e.VarStack;
  stack.LastError = 0;
  if (stack.StartFor(name, start, limit, step, prog.LineIndex, prog.CommandIndex)) {
    prog.NextCommand();
    return;
  }
  // A loop variable that could not be made is no reason to skip the body.
  if (stack.LastError == erNotEnoughMemory) {
    e.ErrorCode = stack.LastError;
    return;
  }
  for (;;) {
    if (!prog.NextCommand()) {
      SetError(e, erForWithoutNext, 1);
      return;
    }
    const TCommand* c = prog.CurrentCommand();
    if (c && c->Code == cmNext && c->Text == name) break;
  }
  prog.NextCommand();
}

void BranchIf(TExecute& e, double condition) {
  TProgram& prog = *e.Prog;
  if (condition == 1.0) {
    prog.NextCommand();
    return;
  }
  // A false condition goes on after the first ELSE of the line, whichever IF it belongs to (so with a false a,
  // IF a THEN IF b THEN x ELSE y runs y), or else at the next line.
  const uint16_t line = prog.LineIndex;
  while (prog.LineIndex == line) {
    if (!prog.NextCommand()) return;
    const TCommand* c = prog.CurrentCommand();
    if (c && c->Code == cmElse) {
      prog.NextCommand();
      return;
    }
  }
}

TCommandWait PendingWait(const TExecute& e) {
  if (e.DelayUntil != 0 && DeadlineAhead(e.DelayUntil)) return {TWaitKind::Delay, e.DelayUntil};
  if (e.Console && e.Console->WaitsForEntry()) {
    const TCommand* command = e.Prog->CurrentCommand();
    if (command && command->Code == cmInput) return {TWaitKind::Input, 0};
  }
  return {};
}

void StartDelay(TExecute& e, double milliseconds) {
  const uint32_t deadline = static_cast<uint32_t>(std::max(TruncToInt32(milliseconds), 0)) + platform::GetTickCount();
  e.DelayUntil = deadline != 0 ? deadline : 1;
}
