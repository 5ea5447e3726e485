// Evaluate: the run-time expression evaluator, which computes while it reads the text.
#include "Execute.h"

#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <new>

namespace {

TReadFrame& CurrentFrame(TVariables& v) {
  TEvalState& state = v.Eval;
  if (!state.Frames) state.Frames = std::make_unique<TReadFrame[]>(MaxEvalDepth + 2);
  const int depth = state.Depth < 0 ? 0 : (state.Depth > MaxEvalDepth + 1 ? MaxEvalDepth + 1 : state.Depth);
  return state.Frames[depth];
}

// Enters one nesting level; fails with "Stack overflow" beyond MaxEvalDepth levels.
class TDepthGuard {
 public:
  explicit TDepthGuard(TVariables& v) : depth_(v.Eval.Depth), ok_(depth_ <= MaxEvalDepth) {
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
  TEvalState& state = v.Eval;
  if (state.Held && state.At == v.Cursor) {
    state.Held = false;
    v.Cursor = state.Next;
    return state.Code;
  }
  state.Held = false;
  return ScanToken(v);
}

// Sets Cursor back to before, where the token of that code was read.
inline void PutBack(TVariables& v, int32_t before, int code) {
  TEvalState& state = v.Eval;
  state.Held = true;
  state.At = before;
  state.Next = v.Cursor;
  state.Code = code;
  v.Cursor = before;
}

inline void DropPutBack(TVariables& v) { v.Eval.Held = false; }

inline bool Equals(const std::string& token, const char* word, size_t length) {
  return token.size() == length && std::memcmp(token.data(), word, length) == 0;
}

template <size_t N>
inline bool IsWord(const std::string& token, const char (&word)[N]) {
  return Equals(token, word, N - 1);
}


// LENGTH ( string )
double FuncLength(TVariables& v) {
  const std::string text = EvalStrArg(v);
  return v.ErrorCode != 0 ? 0 : static_cast<double>(text.size());
}

double FuncPi(TVariables&) { return 3.141592653589793; }

std::string FuncNl(TVariables&) { return std::string(1, '\n'); }

#define VARNEX_WORD_TEXT(id, word, ...) word,
#define VARNEX_WORD_FUNCTION(id, word, shape, target, function) function,
constexpr std::string_view NumericWordTexts[] = {VARNEX_NUMERIC_WORDS(VARNEX_WORD_TEXT)};
constexpr std::string_view StringWordTexts[] = {VARNEX_STRING_WORDS(VARNEX_WORD_TEXT)};
constexpr TWordTable NumericWords(NumberedWords(NumericWordTexts, nwNone + 1));
constexpr TWordTable StringWords(NumberedWords(StringWordTexts, swNone + 1));

// The word functions by word, from nwNone and swNone (no function).
using TNumericFunction = double (*)(TVariables&);
using TStringFunction = std::string (*)(TVariables&);
constexpr TNumericFunction NumericFunctions[] = {nullptr, VARNEX_NUMERIC_WORDS(VARNEX_WORD_FUNCTION)};
constexpr TStringFunction StringFunctions[] = {nullptr, VARNEX_STRING_WORDS(VARNEX_WORD_FUNCTION)};
static_assert(std::size(NumericFunctions) == nwCount && std::size(StringFunctions) == swCount);
#undef VARNEX_WORD_TEXT
#undef VARNEX_WORD_FUNCTION

// The built-in numeric word that a name is.
TNumWord NumWord(const std::string& t) { return static_cast<TNumWord>(NumericWords.Find(t, nwNone)); }

TStrWord StrWord(const std::string& t) { return static_cast<TStrWord>(StringWords.Find(t, swNone)); }

}  // namespace

// Short integers are exact and need no parser.
double NumberTokenValue(const std::string& token) {
  if (token.size() <= 15) {
    int64_t n = 0;
    size_t i = 0;
    for (; i < token.size(); ++i) {
      const unsigned digit = static_cast<unsigned char>(token[i]) - '0';
      if (digit > 9) break;
      n = n * 10 + digit;
    }
    if (i == token.size() && i > 0) return static_cast<double>(n);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error == std::errc() && end == token.data() + token.size()) return value;
  return platform::Atof(token);
}

namespace {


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
  if (const TNumWord word = NumWord(v.Token); word != nwNone) return NumericFunctions[word](v);
  TReadFrame& frame = CurrentFrame(v);
  const std::string& name = KeepName(v, frame);
  double value = 0;
  if (ReadReceiverNumber(v, name, value)) return value;
  return ReadVariable<double>(v, frame, [&](uint32_t count, const int32_t* indices, double& value) {
    return v.VarStack->GetNumVar(name, count, indices, value);
  });
}

std::string StringName(TVariables& v) {
  const TStrWord word = StrWord(v.Token);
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

TNumWord NumWordOf(const std::string& name) { return NumWord(name); }
TStrWord StrWordOf(const std::string& name) { return StrWord(name); }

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

int64_t TruncToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (value < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

int32_t TruncLow32(double value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(TruncToInt64(value))));
}
