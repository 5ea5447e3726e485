// TextEvaluate: the expression evaluator that computes while it reads the text, and the word functions that read
// their arguments from it.
#include "TextEvaluate.h"

#include "Numbers.h"

#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <new>

namespace {

// Scratch of one variable read: the name (Token is overwritten by the reads that follow it) and the index
// array, kept from one read to the next so that a read allocates nothing once warm.
struct TReadFrame {
  std::string Name;
  TIndexArray Indices;
};

// The reading's working state. One reading runs at a time on a thread; a reading entered while another waits in
// a host call (another context's) nests on top of it, its levels counted on from the waiting one's.
struct TReadState {
  int Depth = 0;  // nesting level of the evaluation in progress
  // The last token read and put back (Held), kept so that the next read, which starts at the same place, costs
  // nothing: the context and the Cursor it was read at, the Cursor after it and its code.
  bool Held = false;
  const TVariables* Owner = nullptr;
  int32_t At = 0;
  int32_t Next = 0;
  int Code = 0;
  // One read frame per nesting level (MaxEvalDepth + 2 of them), made at the first variable read.
  std::unique_ptr<TReadFrame[]> Frames;
};

thread_local TReadState State;

TReadFrame& CurrentFrame(TVariables&) {
  TReadState& state = State;
  if (!state.Frames) state.Frames = std::make_unique<TReadFrame[]>(MaxEvalDepth + 2);
  const int depth = state.Depth < 0 ? 0 : (state.Depth > MaxEvalDepth + 1 ? MaxEvalDepth + 1 : state.Depth);
  return state.Frames[depth];
}

// Enters one nesting level; fails with "Stack overflow" beyond MaxEvalDepth levels.
class TDepthGuard {
 public:
  explicit TDepthGuard(TVariables& v) : depth_(State.Depth), ok_(depth_ <= MaxEvalDepth) {
    ++depth_;
    if (!ok_) SetError(v, erStackOverflow, 1);
  }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;
  ~TDepthGuard() { --depth_; }
  bool Ok() const { return ok_; }

 private:
  int& depth_;
  bool ok_;
};

// The put-back token is used only by the reads of this file, and none is held while other code runs (word
// functions are entered right after a read, every entry point drops it on return), so between the put-back
// and the next read neither Text nor Token can have changed.
inline int Read(TVariables& v) {
  TReadState& state = State;
  if (state.Held && state.Owner == &v && state.At == v.Cursor) {
    state.Held = false;
    v.Cursor = state.Next;
    return state.Code;
  }
  state.Held = false;
  return ScanToken(v);
}

// Sets Cursor back to before, where the token of that code was read.
inline void PutBack(TVariables& v, int32_t before, int code) {
  TReadState& state = State;
  state.Held = true;
  state.Owner = &v;
  state.At = before;
  state.Next = v.Cursor;
  state.Code = code;
  v.Cursor = before;
}

inline void DropPutBack(TVariables&) { State.Held = false; }

inline bool Equals(const std::string& token, const char* word, size_t length) {
  return token.size() == length && std::memcmp(token.data(), word, length) == 0;
}

template <size_t N>
inline bool IsWord(const std::string& token, const char (&word)[N]) {
  return Equals(token, word, N - 1);
}

}  // namespace

// LENGTH ( string )
double FuncLength(TVariables& v) {
  const std::string text = EvalStrArg(v);
  return v.ErrorCode != 0 ? 0 : static_cast<double>(text.size());
}

double FuncPi(TVariables&) { return 3.141592653589793; }

std::string FuncNl(TVariables&) { return std::string(1, '\n'); }

namespace {

// The word functions by word, from nwNone and swNone (no function).
#define VARNEX_WORD_FUNCTION(id, word, shape, target, function) function,
using TNumericFunction = double (*)(TVariables&);
using TStringFunction = std::string (*)(TVariables&);
constexpr TNumericFunction NumericFunctions[] = {nullptr, VARNEX_NUMERIC_WORDS(VARNEX_WORD_FUNCTION)};
constexpr TStringFunction StringFunctions[] = {nullptr, VARNEX_STRING_WORDS(VARNEX_WORD_FUNCTION)};
static_assert(std::size(NumericFunctions) == nwCount && std::size(StringFunctions) == swCount);
#undef VARNEX_WORD_FUNCTION

// Reads a token; when it is not the word it is put back.
template <size_t N>
inline bool ReadWord(TVariables& v, const char (&word)[N]) {
  const int32_t before = v.Cursor;
  const int code = Read(v);
  if (code == tkIdent && IsWord(v.Token, word)) return true;
  PutBack(v, before, code);
  return false;
}

// sum = sum op p for a sum's '+' or '-'. False with the error recorded.
inline bool AddStep(TVariables& v, int op, double& sum, double p) {
  sum = op == '+' ? sum + p : sum - p;
  if (!IsOverflow(sum)) return true;
  SetError(v, erFloatingPointOverflow, 1);
  return false;
}

double NumExpr(TVariables& v);
double EvalAnd(TVariables& v);
double EvalNot(TVariables& v);
double EvalCompare(TVariables& v);
double EvalSum(TVariables& v);
double EvalProduct(TVariables& v);
double EvalFactor(TVariables& v);
std::string StrExpr(TVariables& v);
std::string EvalStrFactor(TVariables& v);
int32_t IndexList(TVariables& v, TIndexArray& place);

// The name just read, for the rest of the read: a copy in the frame of this level.
inline const std::string& KeepName(TVariables& v, TReadFrame& frame) {
  frame.Name = v.Token;
  return frame.Name;
}

// name [ [ index, ... ] ], read with the name already kept.
template <typename T, typename Get>
T ReadVariable(TVariables& v, TReadFrame& frame, Get get) {
  T value{};
  const int32_t before = v.Cursor;
  int32_t count = 0;
  const int code = Read(v);
  if (code == '[') {
    count = IndexList(v, frame.Indices);
    if (v.ErrorCode != 0) return T{};
    if (Read(v) != ']') {
      SetError(v, erRBracketMissing, v.Cursor);
      return T{};
    }
  } else {
    PutBack(v, before, code);
  }
  if (!get(static_cast<uint32_t>(count), count ? frame.Indices.get() : nullptr, value)) {
    // A stack error keeps no column, so a later error of the same command replaces it.
    v.ErrorCode = v.VarStack->LastError;
    return T{};
  }
  return value;
}

// The word functions of the other files are entered with no token put back (the word was just read), and
// whatever they evaluate goes through the public entry points, which drop their put-back on the way out.
double NumericName(TVariables& v) {
  if (const TNumWord word = NumWordOf(v.Token); word != nwNone) return NumericFunctions[word](v);
  TReadFrame& frame = CurrentFrame(v);
  const std::string& name = KeepName(v, frame);
  double value = 0;
  if (ReadReceiverNumber(v, name, value)) return value;
  return ReadVariable<double>(v, frame, [&](uint32_t count, const int32_t* indices, double& value) {
    return v.VarStack->GetNumVar(name, count, indices, value);
  });
}

std::string StringName(TVariables& v) {
  const TStrWord word = StrWordOf(v.Token);
  if (word != swNone) return StringFunctions[word](v);
  TReadFrame& frame = CurrentFrame(v);
  const std::string& name = KeepName(v, frame);
  std::string text;
  if (ReadReceiverText(v, name, text)) return text;
  return ReadVariable<std::string>(v, frame, [&](uint32_t count, const int32_t* indices, std::string& value) {
    return v.VarStack->GetStrVar(name, count, indices, value);
  });
}

inline bool IsComparison(int code) {
  return code == '<' || code == '=' || code == '>' || code == tkGreaterEqual || code == tkLessEqual ||
         code == tkNotEqual;
}

// and-term { OR and-term }
double NumExpr(TVariables& v) {
  TDepthGuard guard(v);
  if (!guard.Ok()) return 0;
  double x = EvalAnd(v);
  while (ReadWord(v, "OR")) {
    // No short cut: the second operand is read and evaluated, with its effects, whatever the first gave.
    const double w = EvalAnd(v);
    x = (x != 0 || w != 0) ? 1 : 0;
  }
  return x;
}

// not-term { AND not-term }
double EvalAnd(TVariables& v) {
  double x = EvalNot(v);
  while (ReadWord(v, "AND")) {
    const double w = EvalNot(v);
    x = (x != 0 && w != 0) ? 1 : 0;
  }
  return x;
}

// NOT not-term | comparison
double EvalNot(TVariables& v) {
  if (ReadWord(v, "NOT")) {
    TDepthGuard guard(v);
    if (!guard.Ok()) return 0;
    return EvalNot(v) == 0 ? 1 : 0;
  }
  return EvalCompare(v);
}

// sum [ ( < | = | > | >= | <= | <> ) sum ]
double EvalCompare(TVariables& v) {
  const double a = EvalSum(v);
  if (v.ErrorCode != 0) return 0;
  const int32_t before = v.Cursor;
  const int op = Read(v);
  if (!IsComparison(op)) {
    PutBack(v, before, op);
    return a;
  }
  const double b = EvalSum(v);
  if (v.ErrorCode != 0) return 0;
  return CompareValues(op, a, b);
}

// [ + | - ] product { ( + | - ) product }
double EvalSum(TVariables& v) {
  int32_t before = v.Cursor;
  int op = Read(v);
  if (op != '+' && op != '-') {
    PutBack(v, before, op);
    op = '+';
  }
  double sum = 0;
  for (;;) {
    const double p = EvalProduct(v);
    if (v.ErrorCode != 0 || !AddStep(v, op, sum, p)) return 0;
    before = v.Cursor;
    op = Read(v);
    if (op != '+' && op != '-') {
      PutBack(v, before, op);
      return sum;
    }
  }
}

// factor { ( * | / ) factor }
double EvalProduct(TVariables& v) {
  double r = 1;
  int op = '*';
  for (;;) {
    const double b = EvalFactor(v);
    if (v.ErrorCode != 0 || !MultiplyStep(v, op, r, b)) return 0;
    const int32_t before = v.Cursor;
    op = Read(v);
    if (op != '*' && op != '/') {
      PutBack(v, before, op);
      return r;
    }
  }
}

// ( expression ) | number | word | name [ [ indices ] ]
double EvalFactor(TVariables& v) {
  switch (Read(v)) {
    case '(': {
      const double x = NumExpr(v);
      if (v.ErrorCode != 0) return 0;
      if (Read(v) != ')') {
        SetError(v, erRParenMissing, 1);
        return 0;
      }
      return x;
    }
    case tkIdent: return NumericName(v);
    case tkInteger:
    case tkReal: return NumberTokenValue(v.Token);
    default:
      // Only unchecked text (a watch) gets here: a literal, a string name, or the text of the last token read.
      return platform::Atof(v.Token);
  }
}

// string-factor { + string-factor }
std::string StrExpr(TVariables& v) {
  TDepthGuard guard(v);
  if (!guard.Ok()) return {};
  std::string s = EvalStrFactor(v);
  if (v.ErrorCode != 0) return {};
  for (;;) {
    const int32_t before = v.Cursor;
    const int code = Read(v);
    if (code != '+') {
      PutBack(v, before, code);
      return s;
    }
    const std::string f = EvalStrFactor(v);
    if (v.ErrorCode != 0) return {};
    // A text doubled in a loop would otherwise take all the host's memory before an allocation failed.
    if (static_cast<int64_t>(s.size() + f.size()) > MaxTextLength) {
      SetError(v, erNotEnoughMemory, 1);
      return {};
    }
    s += f;
  }
}

// ( string-expression ) | literal | word | name$ [ [ indices ] ]
std::string EvalStrFactor(TVariables& v) {
  switch (Read(v)) {
    case '(': {
      std::string s = StrExpr(v);
      if (v.ErrorCode != 0) return {};
      const int32_t noted = v.Cursor;
      if (Read(v) != ')') {
        SetError(v, erRParenMissing, noted);
        return {};
      }
      return s;
    }
    case tkStrIdent: return StringName(v);
    case tkIdent: return {};
    default:
      // A literal's characters; in unchecked text also a number as written or the text of the last token.
      return v.Token;
  }
}

// expression { , expression }, at most MaxIndices of them; an array already in the place is used again.
int32_t IndexList(TVariables& v, TIndexArray& place) {
  if (!place) {
    place.reset(new (std::nothrow) int32_t[MaxIndices]);
    if (!place) {
      SetError(v, erNotEnoughMemory, 1);
      return 0;
    }
  }
  int32_t n = 0;
  for (;;) {
    const double x = NumExpr(v);
    place[n++] = TruncToInt32(x);
    if (v.ErrorCode != 0) return n;
    const int32_t before = v.Cursor;
    const int code = Read(v);
    if (code != ',') {
      PutBack(v, before, code);
      return n;
    }
    if (n == MaxIndices) {
      SetError(v, erArrayTooLarge, 1);
      return n;
    }
  }
}

// Runs one level for a caller outside this file, and drops the put-back before the caller reads on.
// A text that cannot be allocated fails the expression instead of throwing.
template <typename Level>
auto Entry(TVariables& v, Level level) -> decltype(level(v)) {
  decltype(level(v)) result{};
  try {
    result = level(v);
  } catch (const std::exception&) {
    SetError(v, erNotEnoughMemory, 1);
    result = {};
  }
  DropPutBack(v);
  return result;
}

}  // namespace

double EvalNumExpr(TVariables& v) { return Entry(v, NumExpr); }
std::string EvalStrExpr(TVariables& v) { return Entry(v, StrExpr); }

int32_t EvalIndexList(TVariables& v, TIndexArray& place) {
  return Entry(v, [&place](TVariables& context) { return IndexList(context, place); });
}

bool ReadListOpen(TVariables& v) {
  DropPutBack(v);
  if (ScanToken(v) == '(') return true;
  SetError(v, erLParenExpected, 1);
  return false;
}

bool ReadListComma(TVariables& v) {
  if (v.ErrorCode != 0) return false;
  if (ScanToken(v) == ',') return true;
  SetError(v, erCommaExpected, 1);
  return false;
}

bool ReadListClose(TVariables& v) {
  if (v.ErrorCode != 0) return false;
  if (ScanToken(v) == ')') return true;
  SetError(v, erRParenMissing, 1);
  return false;
}

// ( numeric-expression )
double EvalNumArg(TVariables& v) {
  if (!ReadListOpen(v)) return 0;
  const double x = EvalNumExpr(v);
  return ReadListClose(v) ? x : 0;
}

// ( string-expression )
std::string EvalStrArg(TVariables& v) {
  if (!ReadListOpen(v)) return {};
  std::string s = EvalStrExpr(v);
  if (!ReadListClose(v)) return {};
  return s;
}

// ( name { , number } )
bool ReadNameAndNumbers(TVariables& v, std::string& name, std::span<double> numbers) {
  if (!ReadListOpen(v)) return false;
  name = EvalStrExpr(v);
  for (double& number : numbers) {
    if (!ReadListComma(v)) return false;
    number = EvalNumExpr(v);
  }
  return ReadListClose(v);
}

// ( number { , number } )
bool ReadNumbers(TVariables& v, std::span<double> numbers) {
  if (!ReadListOpen(v)) return false;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0 && !ReadListComma(v)) return false;
    numbers[i] = EvalNumExpr(v);
  }
  return ReadListClose(v);
}

// ( name , text )
bool ReadNameAndText(TVariables& v, std::string& name, std::string& text) {
  if (!ReadListOpen(v)) return false;
  name = EvalStrExpr(v);
  if (!ReadListComma(v)) return false;
  text = EvalStrExpr(v);
  return ReadListClose(v);
}

bool ReadArguments(TVariables& v, std::string_view shape, TArguments& arguments) {
  if (!ReadListOpen(v)) return false;
  size_t texts = 0;
  size_t numbers = 0;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i > 0 && !ReadListComma(v)) return false;
    if (shape[i] == 'S')
      arguments.Texts[texts++] = EvalStrExpr(v);
    else
      arguments.Numbers[numbers++] = EvalNumExpr(v);
  }
  return ReadListClose(v);
}

// The word functions: their arguments read, the values of the production's value functions.

double FuncSqr(TVariables& v) { return SqrOf(v, EvalNumArg(v)); }
double FuncSqrt(TVariables& v) { return SqrtOf(v, EvalNumArg(v)); }
double FuncAbs(TVariables& v) { return AbsOf(v, EvalNumArg(v)); }

double FuncVal(TVariables& v) {
  const std::string s = EvalStrArg(v);
  return v.ErrorCode != 0 ? 0 : ValOf(v, s);
}

double FuncAsc(TVariables& v) {
  const std::string s = EvalStrArg(v);
  return v.ErrorCode != 0 ? 0 : AscOf(v, s);
}

// RND
double FuncRnd(TVariables&) { return NextRandom(); }

double FuncComp(TVariables& v) {
  std::string a;
  std::string b;
  if (!ReadNameAndText(v, a, b)) return 0;
  return CompOf(a, b);
}

double FuncPow(TVariables& v) {
  double operands[2];  // base, exponent
  if (!ReadNumbers(v, operands)) return 0;
  return PowOf(v, operands[0], operands[1]);
}

double FuncExp(TVariables& v) { return ExpOf(v, EvalNumArg(v)); }
double FuncLog(TVariables& v) { return LogOf(v, EvalNumArg(v)); }
double FuncLn(TVariables& v) { return LnOf(v, EvalNumArg(v)); }
double FuncSin(TVariables& v) { return SinOf(v, EvalNumArg(v)); }
double FuncCos(TVariables& v) { return CosOf(v, EvalNumArg(v)); }
double FuncTan(TVariables& v) { return TanOf(v, EvalNumArg(v)); }
double FuncTrunc(TVariables& v) { return TruncOf(v, EvalNumArg(v)); }
double FuncArcTan(TVariables& v) { return ArcTanOf(v, EvalNumArg(v)); }
double FuncArcSin(TVariables& v) { return ArcSinOf(v, EvalNumArg(v)); }
double FuncArcCos(TVariables& v) { return ArcCosOf(v, EvalNumArg(v)); }

double FuncPoint(TVariables& v) {
  TArguments a;
  if (!ReadArguments(v, "SNN", a)) return 0;
  return PointOf(v, a.Texts[0], a.Numbers[0], a.Numbers[1]);
}

double FuncEof(TVariables& v) {
  std::string name = EvalStrArg(v);
  return v.ErrorCode != 0 ? 0 : EofOf(v, name);
}

std::string FuncStr(TVariables& v) { return StrOf(v, EvalNumArg(v)); }
std::string FuncChr(TVariables& v) { return ChrOf(v, EvalNumArg(v)); }
std::string FuncSpc(TVariables& v) { return SpcOf(v, EvalNumArg(v)); }
std::string FuncTab(TVariables&) { return TabText(); }
std::string FuncTime(TVariables&) { return TimeText(); }
std::string FuncDate(TVariables&) { return DateText(); }

std::string FuncSub(TVariables& v) {
  std::string a;
  double numbers[2] = {};
  if (!ReadNameAndNumbers(v, a, numbers)) return {};
  return SubOf(v, a, numbers[0], numbers[1]);
}

std::string FuncFormat(TVariables& v) {
  double arguments[3];  // value, width, decimals
  if (!ReadNumbers(v, arguments)) return {};
  return FormatOf(v, arguments[0], arguments[1], arguments[2]);
}

std::string FuncRead(TVariables& v) {
  std::string name = EvalStrArg(v);
  if (v.ErrorCode != 0) return {};
  return ReadOf(v, name);
}
