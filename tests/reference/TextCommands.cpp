// TextCommands: the command handlers that read their commands' texts as they run.
#include "TextEvaluate.h"

#include <string>
#include <string_view>

namespace {

// Searches the program from its first command for the label held in e.Token; the counter stays on it.
// Not found: the counter goes back to where it was and the jump fails.
void JumpToLabel(TExecute& e, uint16_t line, uint16_t command) {
  TProgram& prog = *e.Prog;
  prog.LineIndex = 0;
  prog.CommandIndex = 0;
  do {
    const TCommand* c = prog.CurrentCommand();
    if (c && c->Code == cmLabel && c->Text == e.Token) return;
  } while (prog.NextCommand());
  prog.LineIndex = line;
  prog.CommandIndex = command;
  SetError(e, erUnknownLabel, 1);
}

bool IsWord(int token, const TTerminals& s, std::string_view word) { return token == tkIdent && s.Token == word; }

// A variable to store into: name [ "[" index-list "]" ], its indices in the context's index array.
bool ReadTarget(TExecute& e, TTarget& target) {
  target.Kind = ScanToken(e);
  if (target.Kind != tkIdent && target.Kind != tkStrIdent) {
    SetError(e, erIdentExpected, 1);
    return false;
  }
  target.Name = e.Token;
  return ReadTargetIndices(e, target.Count);
}

}  // namespace

// [LET] target[[index, ...]] = value
void ExecLet(TExecute& e) {
  const int kind = ScanToken(e);
  std::string scratch;
  const std::string& target = KeepToken(e, scratch);
  const int32_t afterTarget = e.Cursor;
  int32_t count = 0;
  // The token after the name is read once: either the "[" of the indices or, most often, the "=".
  int next = ScanToken(e);
  if (next == '[') {
    e.Cursor = afterTarget;
    if (!ReadTargetIndices(e, count)) return;
    next = ScanToken(e);
  }
  if (next != '=') {
    SetError(e, erEqualExpected, afterTarget);
    return;
  }
  const uint32_t n = static_cast<uint32_t>(count);
  const int32_t* indices = count ? e.Indices.get() : nullptr;
  if (kind == tkIdent) {
    const double value = EvalNumExpr(e);
    if (e.ErrorCode != 0) return;
    if (IsReceiverSetWord(target)) {
      SetReceiverNumber(e, target, value);
    } else if (!e.VarStack->SetNumVar(target, n, indices, value)) {
      e.ErrorCode = e.VarStack->LastError;
      return;
    }
  } else if (kind == tkStrIdent) {
    const std::string value = EvalStrExpr(e);
    if (e.ErrorCode != 0) return;
    if (IsReceiverSetWord(target)) {
      SetReceiverText(e, target, value);
    } else if (!e.VarStack->SetStrVar(target, n, indices, value)) {
      e.ErrorCode = e.VarStack->LastError;
      return;
    }
  } else {
    SetError(e, erGeneralError, 1);
  }
  if (e.ErrorCode == 0) e.Prog->NextCommand();
}

bool ReadTargetIndices(TExecute& e, int32_t& count) {
  count = 0;
  const int32_t afterName = e.Cursor;
  if (ScanToken(e) != '[') {
    e.Cursor = afterName;
    return true;
  }
  count = EvalIndexList(e, e.Indices);
  if (e.ErrorCode != 0) return false;
  if (ScanToken(e) == ']') return true;
  SetError(e, erRBracketMissing, e.Cursor);
  return false;
}

// DIM name [( dim, dim, ... )]
void ExecDim(TExecute& e) {
  const int kind = ScanToken(e);
  if (kind != tkIdent && kind != tkStrIdent) {
    SetError(e, erGeneralError, 1);
    return;
  }
  std::string scratch;
  const std::string& name = KeepToken(e, scratch);
  const int32_t afterName = e.Cursor;
  int32_t count = 0;
  if (ScanToken(e) == '(') {
    count = EvalIndexList(e, e.Indices);
    if (e.ErrorCode != 0) return;
    if (ScanToken(e) != ')') {
      SetError(e, erRParenMissing, 1);
      return;
    }
  } else {
    e.Cursor = afterName;
  }
  // Dimensions arrive truncated to signed integers; the stack reads them as unsigned sizes.
  const auto* sizes = count ? reinterpret_cast<const uint32_t*>(e.Indices.get()) : nullptr;
  const uint32_t n = static_cast<uint32_t>(count);
  const bool made = kind == tkIdent ? e.VarStack->NewNumVar(name, n, sizes) : e.VarStack->NewStrVar(name, n, sizes);
  if (!made) e.ErrorCode = e.VarStack->LastError;
  if (e.ErrorCode == 0) e.Prog->NextCommand();
}

// FOR name = start TO limit [STEP step]
void ExecFor(TExecute& e) {
  if (ScanToken(e) != tkIdent) {
    SetError(e, erIdentExpected, 1);
    return;
  }
  std::string scratch;
  const std::string& name = KeepToken(e, scratch);
  if (ScanToken(e) != '=') {
    SetError(e, erEqualExpected, 1);
    return;
  }
  const double start = EvalNumExpr(e);
  if (e.ErrorCode != 0) return;
  if (!IsWord(ScanToken(e), e, "TO")) {
    SetError(e, erToExpected, 1);
    return;
  }
  const double limit = EvalNumExpr(e);
  if (e.ErrorCode != 0) return;
  double step = 1.0;
  const int32_t afterLimit = e.Cursor;
  if (IsWord(ScanToken(e), e, "STEP")) {
    step = EvalNumExpr(e);
    if (e.ErrorCode != 0) return;
  } else {
    e.Cursor = afterLimit;
  }
  StartLoop(e, name, start, limit, step);
}

// NEXT name
void ExecNext(TExecute& e) {
  if (ScanToken(e) != tkIdent) {
    SetError(e, erIdentExpected, 1);
    return;
  }
  uint16_t line = 0;
  uint16_t command = 0;
  const int step = e.VarStack->NextFor(e.Token, line, command);
  FinishNext(e, step, line, command);
}

// GOTO label
void ExecGoto(TExecute& e) {
  const uint16_t line = e.Prog->LineIndex;
  const uint16_t command = e.Prog->CommandIndex;
  ScanToken(e);
  JumpToLabel(e, line, command);
}

// GOSUB label: the frame is pushed before the label is searched, and stays when it is not found.
void ExecGosub(TExecute& e) {
  const uint16_t line = e.Prog->LineIndex;
  const uint16_t command = e.Prog->CommandIndex;
  ScanToken(e);
  if (!e.VarStack->PushGosub(line, command)) {
    e.ErrorCode = e.VarStack->LastError;
    return;
  }
  JumpToLabel(e, line, command);
}

// IF condition THEN commands [ELSE commands]: only exactly 1 is true.
void ExecIf(TExecute& e) {
  const double condition = EvalNumExpr(e);
  if (e.ErrorCode != 0) return;
  BranchIf(e, condition);
}

// DELAY milliseconds: the counter stays until ExecuteCommand sees the deadline pass. A negative time waits
// no more than 0, and a deadline that falls on 0, which means none, is taken a millisecond later.
void ExecDelay(TExecute& e) {
  const double milliseconds = EvalNumExpr(e);
  if (e.ErrorCode == 0) StartDelay(e, milliseconds);
}

// PRINT text
void ExecPrint(TExecute& e) {
  const std::string text = EvalStrExpr(e);
  if (e.ErrorCode != 0) return;
  PrintLine(e, text);
}

// DISP text
void ExecDisp(TExecute& e) {
  const std::string text = EvalStrExpr(e);
  if (e.ErrorCode != 0) return;
  DispLine(e, text);
}

// INPUT name [ "[" index-list "]" ]
void ExecInput(TExecute& e) {
  TTarget target;
  if (ReadTarget(e, target)) InputInto(e, target);
}

// GET prompt "," name [ "[" index-list "]" ]
void ExecGet(TExecute& e) {
  const std::string prompt = EvalStrExpr(e);
  if (e.ErrorCode != 0) return;
  if (ScanToken(e) != ',') {
    SetError(e, erCommaExpected, 1);
    return;
  }
  TTarget target;
  if (ReadTarget(e, target)) GetInto(e, prompt, target);
}

// MESSAGE text
void ExecMessage(TExecute& e) {
  const std::string text = EvalStrExpr(e);
  if (e.ErrorCode == 0) ShowMessage(e, text);
}

// END: ReferenceExecuteCommand returns 1 before it gets here.
void ExecEnd(TExecute&) {}
