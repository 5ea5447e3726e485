// Execute: the run context, statement execution and expression evaluation.
#pragma once

#include "HostCalls.h"
#include "Helpstruct.h"
#include "Program.h"
#include "Stack.h"
#include "Terms.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TForm5;

constexpr int32_t MaxIndices = 1000;
using TIndexArray = std::unique_ptr<int32_t[]>;
// Deepest nesting that an expression may have; deeper text fails with "Stack overflow".
constexpr int MaxEvalDepth = 200;
// Longest text that an expression builds (SPC$, FORMAT$, a sum of texts): a longer one fails with "Not enough
// memory" instead of exhausting the host's memory.
constexpr int64_t MaxTextLength = int64_t{256} << 20;

// Compiled code's working state in a context. Each context keeps its own, so that an evaluation suspended in a
// host call or a dialog is left as it was while another context evaluates meanwhile.
struct TEvalState {
  // Whether a failed evaluation stopped reading before the end of a node, and the Cursor there.
  bool StopSet = false;
  int32_t Stop = 0;
  int32_t StopNode = -1;  // the node whose End Stop is
  int32_t FailedRoot = -1;  // the expression whose evaluation failed last, until LeaveToken takes it
};

// The evaluation context: what an expression may read.
struct TVariables : TTerminals {
  Tstack* VarStack = nullptr;  // owned, unless borrowed (the Watches' context)
  TGrafList* Grafs = nullptr;  // owned, unless borrowed
  TFileList* Files = nullptr;  // owned
  QWidget* Plugin = nullptr;   // the plug-in's main window (not owned)
  THostParams Params = nullptr;  // the main window's copy of the host parameter block (not owned)
  THostCallback Callback = nullptr;
  TEvalState Eval;

  // A stand-alone context with its own empty stack, graph list and file list.
  TVariables(QWidget* plugin, THostParams params, THostCallback callback);
  TVariables(const TVariables&) = delete;
  TVariables& operator=(const TVariables&) = delete;
  ~TVariables();

  // Calls the host: Callback(Plugin, message, wparam, lparam, data); HostFailure when there is no callback.
  int32_t CallHost(int32_t message, int32_t wparam, int32_t lparam, void* data) const;

 protected:
  void Destroy();
};

// The run context of a main window.
struct TExecute : TVariables {
  uint32_t DelayUntil = 0;   // GetTickCount deadline of a pending DELAY; 0 = none
  TProgram* Prog = nullptr;  // owned
  TForm5* Console = nullptr; // owned
  // The index array (a TIndexArray) of the command handlers' targets and dimensions, kept from one command to
  // the next so that an element assignment allocates nothing.
  std::unique_ptr<int32_t[]> Indices;
  // The index (platform::IDialogs::OpenDialogs) of the box that a GET or MESSAGE has open; -1 = none. Its
  // window ends the box when it closes.
  int OpenDialog = -1;

  TExecute(QWidget* plugin, THostParams params, THostCallback callback);
  ~TExecute();
};

void ResetRunContext(TExecute& context);
// The program's text encoding (TProgram::Encoding), which its Console follows for its lines and its entry.
void SetProgramEncoding(TExecute& context, platform::TTextEncoding encoding);

// Statement execution: 0 = done or waiting, 1 = end of program, -1 = error in ErrorCode.
int ExecuteCommand(TExecute& context);

// What the command at the counter waits for after ExecuteCommand returned 0: nothing (call again at once), a
// DELAY whose deadline (a GetTickCount value) is still ahead, or an INPUT without an accepted Console entry.
enum class TWaitKind : uint8_t { None, Delay, Input };
struct TCommandWait {
  TWaitKind Kind = TWaitKind::None;
  uint32_t Until = 0;  // the DELAY's deadline
};
TCommandWait PendingWait(const TExecute& context);

// The value of a number token, as atof reads it.
double NumberTokenValue(const std::string& token);
// The numeric and string word of a name, nwNone and swNone for none.
TNumWord NumWordOf(const std::string& name);
TStrWord StrWordOf(const std::string& name);

// The evaluated arguments of a command: its texts and its numbers, each in the order of the list.
struct TArguments {
  std::string Texts[2];
  double Numbers[4] = {};
};
// A result beyond 1e300 in magnitude, or NaN: it fails with "Floating point overflow".
inline bool IsOverflow(double x) { return !(x <= 1e300 && x >= -1e300); }

// The arithmetic of the levels.
// log10 of the magnitude; 0 counts as magnitude 0.
inline double Magnitude(double x) { return x == 0 ? 0 : std::log10(std::fabs(x)); }

// Below these bounds log10 needs no evaluation: two such magnitudes cannot differ or add up beyond 300.
constexpr double SafeHigh = 1e149;
constexpr double SafeLow = 1e-149;

// r = r op b for a product's '*' or '/': the magnitude test precedes every operation, the first factor's
// included, so none can overflow. False with the error recorded.
inline bool MultiplyStep(TVariables& v, int op, double& r, double b) {
  if (op == '*') {
    if (!(std::fabs(r) < SafeHigh && std::fabs(b) < SafeHigh) && Magnitude(r) + Magnitude(b) > 300) {
      SetError(v, erFloatingPointOverflow, 1);
      return false;
    }
    r *= b;
    return true;
  }
  if (b == 0 || std::isnan(b)) {
    SetError(v, erDivisionByZero, 1);
    return false;
  }
  if (!(std::fabs(r) < SafeHigh && std::fabs(b) > SafeLow) && Magnitude(r) - Magnitude(b) > 300) {
    SetError(v, erFloatingPointOverflow, 1);
    return false;
  }
  r /= b;
  return true;
}

// a op b for a comparison's code: 1 or 0.
inline double CompareValues(int op, double a, double b) {
  switch (op) {
    case '<': return a < b ? 1 : 0;
    case '=': return a == b ? 1 : 0;
    case '>': return a > b ? 1 : 0;
    case tkGreaterEqual: return a >= b ? 1 : 0;
    case tkLessEqual: return a <= b ? 1 : 0;
    default: return a != b ? 1 : 0;
  }
}

// Conversions.
// Toward zero; NaN gives 0, out of range saturates. Inline: every index and dimension passes through it.
inline int32_t TruncToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
int64_t TruncToInt64(double value);  // toward zero; NaN gives 0, out of range saturates
// The lower 32 bits of the 64-bit truncation, as a signed number.
int32_t TruncLow32(double value);

// Random generator of RND, one per module.
void SeedRandom(uint32_t seed);
double NextRandom();

// The values of the numeric and string words from their evaluated arguments: those of one numeric argument
// take the 0 of a failed argument with the error recorded, the others only arguments read without error.
double SqrOf(TVariables& v, double n);
// SQRT ( n )
inline double SqrtOf(TVariables& v, double n) {
  if (v.ErrorCode != 0) return 0;
  if (n >= 0) return std::sqrt(n);
  SetError(v, erSqrtNegative, 1);
  return 0;
}
double AbsOf(TVariables& v, double n);
double ValOf(TVariables& v, const std::string& s);
double AscOf(TVariables& v, const std::string& s);
double CompOf(const std::string& a, const std::string& b);
double PowOf(TVariables& v, double base, double exponent);
double ExpOf(TVariables& v, double n);
double LogOf(TVariables& v, double n);
double LnOf(TVariables& v, double n);
inline double SinOf(TVariables&, double n) { return std::sin(n); }
inline double CosOf(TVariables&, double n) { return std::cos(n); }
inline double TanOf(TVariables&, double n) { return std::tan(n); }
// TRUNC ( n ): toward minus infinity.
inline double TruncOf(TVariables&, double n) { return std::floor(n); }
inline double ArcTanOf(TVariables&, double n) { return std::atan(n); }
double ArcSinOf(TVariables& v, double n);
double ArcCosOf(TVariables& v, double n);
std::string StrOf(TVariables& v, double n);
std::string ChrOf(TVariables& v, double n);
std::string SpcOf(TVariables& v, double n);
std::string SubOf(TVariables& v, const std::string& a, double start, double length);
std::string FormatOf(TVariables& v, double value, double width, double decimals);

// TAB$, TIME$ (hh:mm:ss.zzz of the local time) and DATE$ (yyyy/mm/dd of the local date).
std::string TabText();
std::string TimeText();
std::string DateText();

// Receiver words.
extern const char* const ModeNames[15];
struct TSquelchRecord {
  int32_t Level = 0;
  uint8_t Reserved[24] = {};
};
static_assert(sizeof(TSquelchRecord) == 28);
double ReadSquelch(TVariables& v);
// Whether name is a word of the receiver list; one that a factor reads (numeric, or a string word for text);
// one that an assignment sets.
bool IsReceiverWord(std::string_view name);
bool IsReceiverReadWord(std::string_view name, bool text);
bool IsReceiverSetWord(std::string_view name);
// The requests of an assignment to a receiver word.
void SetReceiverNumber(TExecute& e, std::string_view name, double value);
void SetReceiverText(TExecute& e, std::string_view name, const std::string& value);
// A numeric receiver read word: true and the value when name is one, else false.
bool ReadReceiverNumber(TVariables& v, const std::string& name, double& value);
// A string receiver read word (RMODE$, RXMODEL$, ...): true and the text when name is one.
bool ReadReceiverText(TVariables& v, const std::string& name, std::string& text);

// The target of INPUT and GET, its indices read into TExecute::Indices.
struct TTarget {
  int Kind = 0;  // tkIdent or tkStrIdent
  std::string Name;
  int32_t Count = 0;
};

// What the commands do once their arguments are read.
void ActOpenGraph(TExecute& e, const TArguments& a);
void ActCloseGraph(TExecute& e, const TArguments& a);
void ActSetPoint(TExecute& e, const TArguments& a);
void ActSetColor(TExecute& e, const TArguments& a);
void ActPlot(TExecute& e, const TArguments& a);
void ActLine(TExecute& e, const TArguments& a);
void ActClear(TExecute& e, const TArguments& a);
void ActClearH(TExecute& e, const TArguments& a);
void ActClearV(TExecute& e, const TArguments& a);
void ActStart(TExecute& e, const TArguments& a);
void ShowMessage(TExecute& e, const std::string& text);
void StartDelay(TExecute& e, double milliseconds);
void InputInto(TExecute& e, const TTarget& target);
void GetInto(TExecute& e, const std::string& prompt, const TTarget& target);
void ActOpenRead(TExecute& e, const TArguments& a);
void ActOpenWrite(TExecute& e, const TArguments& a);
void ActWrite(TExecute& e, const TArguments& a);
void ActRemoveFile(TExecute& e, const TArguments& a);
void ActClose(TExecute& e, const TArguments& a);
void ActSetFilePos(TExecute& e, const TArguments& a);
void ActSetupComPort(TExecute& e, const TArguments& a);
// POINT's, EOF's and READ$'s values from their arguments.
double PointOf(TVariables& v, const std::string& name, double x, double y);
double EofOf(TVariables& v, const std::string& name);
std::string ReadOf(TVariables& v, const std::string& name);

// The steps that compiled commands share.
// FOR's loop, its values read: starts it, or skips its body.
void StartLoop(TExecute& e, const std::string& name, double start, double limit, double step);
// NEXT's move after the step of its loop variable (Tstack::NextFor's result): back into the loop, past the
// position of its FOR; on past NEXT; or the stack's error.
inline void FinishNext(TExecute& e, int step, uint16_t line, uint16_t command) {
  TProgram& prog = *e.Prog;
  switch (step) {
    case 0:
      prog.LineIndex = line;
      prog.CommandIndex = command;
      prog.NextCommand();
      break;
    case 1:
      prog.NextCommand();
      break;
    default:
      e.ErrorCode = e.VarStack->LastError;
      break;
  }
}
// IF's branch on the value of its condition.
void BranchIf(TExecute& e, double condition);
// PRINT's and DISP's Console line, the text evaluated.
void PrintLine(TExecute& e, const std::string& text);
void DispLine(TExecute& e, const std::string& text);
// RETURN: after the command of the newest GOSUB frame. Inline, as the empty command is, for compiled code.
inline void ExecReturn(TExecute& e) {
  uint16_t line = 0;
  uint16_t command = 0;
  if (!e.VarStack->PopGosub(line, command)) {
    e.ErrorCode = e.VarStack->LastError;
    return;
  }
  TProgram& prog = *e.Prog;
  prog.LineIndex = line;
  prog.CommandIndex = command;
  prog.NextCommand();
}
// Empty command, LABEL, REM
inline void ExecNop(TExecute& e) { e.Prog->NextCommand(); }
void ExecElse(TExecute& e);
void ExecBeep(TExecute& e);
void ExecStop(TExecute& e);
