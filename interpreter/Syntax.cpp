// Syntax: the syntax checker and the line compiler.
#include "Syntax.h"

#include <array>
#include <iterator>
#include <string_view>

namespace {

using TArgsCheck = void (*)(TSyntax&);
// By shape, from shNone.
constexpr TArgsCheck ShapeChecks[] = {nullptr,     CheckArgsN,   CheckArgsNN,   CheckArgsNNN,   CheckArgsS,
                                      CheckArgsSS, CheckArgsSN,  CheckArgsSNN,  CheckArgsSNNN,  CheckArgsSNNNN};

// A word that stands for a value of the checker's own (a shape or a target kind).
template <size_t N>
constexpr std::array<TWord, N> Words(const TWord (&words)[N]) {
  std::array<TWord, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = words[i];
  return out;
}

#define VARNEX_WORD_SHAPE(id, word, shape, ...) {word, shape},
#define VARNEX_WORD_TARGET(id, word, shape, target, ...) {word, target},
#define VARNEX_RECEIVER_TARGET(word, set, read, conversion, target) {word, target},

// A function word's argument shape; shName (a variable to the checker) for any other name.
constexpr TWord NumericShapes[] = {VARNEX_NUMERIC_WORDS(VARNEX_WORD_SHAPE)};
constexpr TWord StringShapes[] = {VARNEX_STRING_WORDS(VARNEX_WORD_SHAPE)};
constexpr TWordTable NumericWords(Words(NumericShapes));
constexpr TWordTable StringWords(Words(StringShapes));

// What a name written as a target is: the words of every list that are not plain variables there.
constexpr TWord AllTargets[] = {VARNEX_NUMERIC_WORDS(VARNEX_WORD_TARGET) VARNEX_STRING_WORDS(VARNEX_WORD_TARGET)
                                    VARNEX_RECEIVER_WORDS(VARNEX_RECEIVER_TARGET)};

constexpr size_t CountTargets() {
  size_t n = 0;
  for (const TWord& w : AllTargets) n += w.Value != tgVariable;
  return n;
}

constexpr std::array<TWord, CountTargets()> TargetArray() {
  std::array<TWord, CountTargets()> out{};
  size_t n = 0;
  for (const TWord& w : AllTargets)
    if (w.Value != tgVariable) out[n++] = w;
  return out;
}
constexpr TWordTable TargetWords(TargetArray());

#undef VARNEX_WORD_SHAPE
#undef VARNEX_WORD_TARGET
#undef VARNEX_RECEIVER_TARGET

// How a command word's argument is checked and stored.
enum TRule : int {
  ruLet,      // target = value, trimmed
  ruDim,      // name [dimension list], trimmed
  ruString,   // S, from the word
  ruJump,     // one token: integer, label or identifier; its text
  ruNothing,  // no argument, empty text
  ruFor,
  ruNext,
  ruIf,
  ruLabel,
  ruRem,
  ruNumber,   // N, from the word
  ruInput,
  ruGet,
  ruArgs,     // a parenthesised argument list, from the word up to ")"
};

struct TCommandWord {
  int32_t Code;
  TRule Rule;
  TShape Shape;
};

// By code, from cmFirst.
constexpr TCommandWord CommandWords[] = {
#define VARNEX_COMMAND_RULE(name, code, words, rule, shape, ...) {name, rule, shape},
    VARNEX_COMMANDS(VARNEX_COMMAND_RULE)
#undef VARNEX_COMMAND_RULE
};

// Each command's words, blank separated.
constexpr std::string_view CommandWordLists[] = {
#define VARNEX_COMMAND_WORDS(name, code, words, ...) words,
    VARNEX_COMMANDS(VARNEX_COMMAND_WORDS)
#undef VARNEX_COMMAND_WORDS
};

// Calls each(word, index into CommandWords) for every command word.
template <typename Each>
constexpr void ForEachCommandWord(Each each) {
  for (size_t i = 0; i < std::size(CommandWordLists); ++i) {
    std::string_view list = CommandWordLists[i];
    while (!list.empty()) {
      const size_t blank = list.find(' ');
      each(list.substr(0, blank), static_cast<int>(i));
      list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
    }
  }
}

constexpr size_t CountCommandWords() {
  size_t n = 0;
  ForEachCommandWord([&n](std::string_view, int) { ++n; });
  return n;
}

constexpr std::array<TWord, CountCommandWords()> CommandWordArray() {
  std::array<TWord, CountCommandWords()> out{};
  size_t n = 0;
  ForEachCommandWord([&](std::string_view word, int index) { out[n++] = {word, index}; });
  return out;
}

// The words map to indices of CommandWords.
constexpr TWordTable CommandTable(CommandWordArray());
static_assert(CountCommandWords() == 38);

inline bool IsWord(const TSyntax& p, int token, std::string_view word) {
  return token == tkIdent && p.Token == word;
}

inline bool IsName(int token) { return token == tkIdent || token == tkStrIdent; }

// Scans a token and puts it back unless it is the one wanted.
inline bool Accept(TSyntax& p, int wanted) {
  const int32_t save = p.Cursor;
  if (ScanToken(p) == wanted) return true;
  p.Cursor = save;
  return false;
}

inline bool AcceptWord(TSyntax& p, std::string_view word) {
  const int32_t save = p.Cursor;
  if (IsWord(p, ScanToken(p), word)) return true;
  p.Cursor = save;
  return false;
}

// Scans the punctuation that a rule requires; records the error at the gap column when it is missing.
inline bool Expect(TSyntax& p, int wanted, int32_t code) {
  const int32_t gap = p.Cursor;
  if (ScanToken(p) == wanted) return true;
  SetError(p, code, gap);
  return false;
}

// Bounds the recursion of the checker: nested parentheses, NOT, lists and IF branches.
class TNesting {
 public:
  // column: the gap column of the token that opens the nested part.
  TNesting(TSyntax& p, int32_t column) : P(p), Entered(p.Depth < MaxSyntaxDepth) {
    if (Entered)
      ++P.Depth;
    else
      SetError(P, erStackOverflow, column);
  }
  ~TNesting() {
    if (Entered) --P.Depth;
  }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;
  explicit operator bool() const { return Entered; }

 private:
  TSyntax& P;
  bool Entered;
};

// The source between two cursor positions.
void Cut(const TSyntax& p, std::string& out, int32_t from, int32_t to) {
  const size_t size = p.Text.size();
  const size_t first = from > 1 ? static_cast<size_t>(from - 1) : 0;
  const size_t last = to > 1 ? static_cast<size_t>(to - 1) : 0;
  if (first >= size || last <= first) {
    out.clear();
    return;
  }
  out.assign(p.Text, first, (last < size ? last : size) - first);
}

// As Cut, without leading and trailing blanks and control characters.
void CutTrimmed(const TSyntax& p, std::string& out, int32_t from, int32_t to) {
  const auto isBlank = [&](int32_t column) { return static_cast<unsigned char>(p.Text[column - 1]) <= ' '; };
  const int32_t size = static_cast<int32_t>(p.Text.size());
  if (to > size + 1) to = size + 1;
  while (from < to && isBlank(from)) ++from;
  while (to > from && isBlank(to - 1)) --to;
  Cut(p, out, from, to);
}

// The rest of the source line from a position; leaves Cursor on the last appended blank.
void TakeRest(TSyntax& p, int32_t from) {
  const int32_t size = static_cast<int32_t>(p.Text.size());
  Cut(p, p.Current.Text, from, size - 1);
  p.Cursor = size;
}

// argument list: "(" element { "," element } ")", one N or S element per letter of shape
void CheckArgs(TSyntax& p, std::string_view shape) {
  const int32_t gap = p.Cursor;
  if (ScanToken(p) != '(') {
    SetError(p, erLParenExpected, gap);
    return;
  }
  TNesting nesting(p, gap);
  if (!nesting) return;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i > 0 && !Expect(p, ',', erCommaExpected)) return;
    if (shape[i] == 'N')
      CheckNumExpr(p);
    else
      CheckStrExpr(p);
  }
  Expect(p, ')', erRParenMissing);
}

// optional list: [ open numeric list close ]; a missing closer is reported at the far column
void CheckBracketList(TSyntax& p, int open, int close, int32_t code) {
  const int32_t gap = p.Cursor;
  if (!Accept(p, open)) return;
  TNesting nesting(p, gap);
  if (!nesting) return;
  CheckNumList(p);
  if (ScanToken(p) != close) SetError(p, code, p.Cursor);
}

// target of LET, INPUT and GET: name [index list]; reports a missing name at the gap or the far column
bool ScanTarget(TSyntax& p, bool farColumn, bool& isString) {
  const int32_t gap = p.Cursor;
  const int token = ScanToken(p);
  if (!IsName(token)) {
    SetError(p, erIdentExpected, farColumn ? p.Cursor : gap);
    return false;
  }
  isString = token == tkStrIdent;
  CheckTarget(p);
  return true;
}

// GOTO, GOSUB and LABEL: integer | @label | name; the stored text is the token's
void CheckJumpToken(TSyntax& p) {
  const int32_t gap = p.Cursor;
  const int token = ScanToken(p);
  if (token == tkInteger || token == tkLabel || token == tkIdent)
    p.Current.Text.assign(p.Token);
  else
    SetError(p, erIdentExpected, gap);
}

// LET target = value
void CheckLet(TSyntax& p, int32_t from) {
  bool isString = false;
  if (!ScanTarget(p, true, isString) || p.ErrorCode != 0) return;
  if (ScanToken(p) != '=') {
    SetError(p, erEqualExpected, p.Cursor);
    return;
  }
  if (isString)
    CheckStrExpr(p);
  else
    CheckNumExpr(p);
  CutTrimmed(p, p.Current.Text, from, p.Cursor);
}

// DIM name [(size, ...)]
void CheckDim(TSyntax& p, int32_t from) {
  if (!IsName(ScanToken(p))) {
    SetError(p, erIdentExpected, p.Cursor);
    return;
  }
  CheckDimList(p);
  CutTrimmed(p, p.Current.Text, from, p.Cursor);
}

// FOR name = start TO limit [STEP step]
void CheckFor(TSyntax& p, int32_t from) {
  const int32_t gap = p.Cursor;
  if (ScanToken(p) != tkIdent) {
    SetError(p, erIdentExpected, gap);
    return;
  }
  if (!Expect(p, '=', erEqualExpected)) return;
  CheckNumExpr(p);
  const int32_t beforeTo = p.Cursor;
  if (!IsWord(p, ScanToken(p), "TO")) {
    SetError(p, erToExpected, beforeTo);
    return;
  }
  CheckNumExpr(p);
  if (AcceptWord(p, "STEP")) CheckNumExpr(p);
  Cut(p, p.Current.Text, from, p.Cursor);
}

// IF condition THEN commands [ELSE commands]
void CheckIf(TSyntax& p, int32_t from) {
  CheckNumExpr(p);
  const int32_t end = p.Cursor;
  if (!IsWord(p, ScanToken(p), "THEN")) {
    SetError(p, erThenExpected, end);
    return;
  }
  Cut(p, p.Current.Text, from, end);
  p.Line->Commands.push_back(std::move(p.Current));
  CheckCommandList(p);
  p.Current = TCommand{};
  const int32_t gap = p.Cursor;
  const int token = ScanToken(p);
  if (token == tkEnd) {
    p.Cursor = gap;
  } else if (IsWord(p, token, "ELSE")) {
    p.Current.Code = cmElse;
    p.Line->Commands.push_back(std::move(p.Current));
    CheckCommandList(p);
    p.Current = TCommand{};
  } else {
    SetError(p, erCommaExpected, gap);
  }
}

// GET prompt, target
void CheckGet(TSyntax& p, int32_t from) {
  CheckStrExpr(p);
  if (!Expect(p, ',', erCommaExpected)) return;
  bool isString = false;
  if (!ScanTarget(p, false, isString) || p.ErrorCode != 0) return;
  Cut(p, p.Current.Text, from, p.Cursor);
}

// target = value, the assignment without LET; the target has just been scanned
void CheckAssignment(TSyntax& p, int32_t start, bool isString) {
  p.Current.Code = cmLet;
  CheckTarget(p);
  Expect(p, '=', erEqualExpected);
  if (isString)
    CheckStrExpr(p);
  else
    CheckNumExpr(p);
  Cut(p, p.Current.Text, start, p.Cursor);
}

void CheckWordCommand(TSyntax& p, const TCommandWord& word, int32_t start) {
  p.Current.Code = word.Code;
  const int32_t from = p.Cursor;  // the character after the word
  switch (word.Rule) {
    case ruLet:
      CheckLet(p, from);
      break;
    case ruDim:
      CheckDim(p, from);
      break;
    case ruString:
      CheckStrExpr(p);
      Cut(p, p.Current.Text, from, p.Cursor);
      break;
    case ruNumber:
      CheckNumExpr(p);
      Cut(p, p.Current.Text, from, p.Cursor);
      break;
    case ruJump:
    case ruLabel:
      CheckJumpToken(p);
      break;
    case ruNothing:
      break;
    case ruFor:
      CheckFor(p, from);
      break;
    case ruNext: {
      const int32_t gap = p.Cursor;
      if (ScanToken(p) == tkIdent)
        p.Current.Text.assign(p.Token);
      else
        SetError(p, erIdentExpected, gap);
      break;
    }
    case ruIf: {
      TNesting nesting(p, start);
      if (nesting) CheckIf(p, from);
      break;
    }
    case ruRem:
      TakeRest(p, from);
      break;
    case ruInput: {
      bool isString = false;
      if (ScanTarget(p, false, isString) && p.ErrorCode == 0) Cut(p, p.Current.Text, from, p.Cursor);
      break;
    }
    case ruGet:
      CheckGet(p, from);
      break;
    case ruArgs:
      ShapeChecks[word.Shape](p);
      Cut(p, p.Current.Text, from, p.Cursor);
      break;
  }
}

}  // namespace

// numeric expression: and-term { OR and-term }
void CheckNumExpr(TSyntax& p) {
  CheckAnd(p);
  while (AcceptWord(p, "OR")) CheckAnd(p);
}

// and-term: not-term { AND not-term }
void CheckAnd(TSyntax& p) {
  CheckNot(p);
  while (AcceptWord(p, "AND")) CheckNot(p);
}

// not-term: NOT not-term | comparison
void CheckNot(TSyntax& p) {
  const int32_t gap = p.Cursor;
  if (AcceptWord(p, "NOT")) {
    TNesting nesting(p, gap);
    if (nesting) CheckNot(p);
    return;
  }
  CheckCompare(p);
}

// comparison: sum [ ( < | > | = | <> | >= | <= ) sum ]
void CheckCompare(TSyntax& p) {
  CheckSum(p);
  const int32_t save = p.Cursor;
  switch (ScanToken(p)) {
    case '<':
    case '>':
    case '=':
    case tkNotEqual:
    case tkGreaterEqual:
    case tkLessEqual:
      CheckSum(p);
      break;
    default:
      p.Cursor = save;
  }
}

// sum: [ + | - ] product { ( + | - ) product }
void CheckSum(TSyntax& p) {
  if (!Accept(p, '+')) Accept(p, '-');
  CheckProduct(p);
  for (;;) {
    const int32_t save = p.Cursor;
    const int token = ScanToken(p);
    if (token != '+' && token != '-') {
      p.Cursor = save;
      return;
    }
    CheckProduct(p);
  }
}

// product: factor { ( * | / ) factor }
void CheckProduct(TSyntax& p) {
  CheckFactor(p);
  for (;;) {
    const int32_t save = p.Cursor;
    const int token = ScanToken(p);
    if (token != '*' && token != '/') {
      p.Cursor = save;
      return;
    }
    CheckFactor(p);
  }
}

// numeric factor: ( expression ) | number | function [arguments] | name [index list]
void CheckFactor(TSyntax& p) {
  const int32_t gap = p.Cursor;
  switch (ScanToken(p)) {
    case '(': {
      TNesting nesting(p, gap);
      if (!nesting) return;
      CheckNumExpr(p);
      Expect(p, ')', erRParenMissing);
      return;
    }
    case tkReal:
    case tkInteger:
      return;
    case tkIdent: {
      const int shape = NumericWords.Find(p.Token);
      if (shape > shNone)
        ShapeChecks[shape](p);
      else if (shape != shNone)  // a variable
        CheckIndexList(p);
      return;
    }
    default:
      SetError(p, erNumExprExpected, gap);
  }
}

// string expression: string factor { + string factor }
void CheckStrExpr(TSyntax& p) {
  CheckStrFactor(p);
  while (Accept(p, '+')) CheckStrFactor(p);
}

// string factor: ( string expression ) | literal | function arguments | name$ [index list]
void CheckStrFactor(TSyntax& p) {
  const int32_t gap = p.Cursor;
  switch (ScanToken(p)) {
    case '(': {
      TNesting nesting(p, gap);
      if (!nesting) return;
      CheckStrExpr(p);
      Expect(p, ')', erRParenMissing);
      return;
    }
    case tkString:
      return;
    case tkStrIdent: {
      const int shape = StringWords.Find(p.Token);
      if (shape > shNone)
        ShapeChecks[shape](p);
      else
        CheckIndexList(p);
      return;
    }
    default:
      SetError(p, erStrExprExpected, gap);
  }
}

// numeric list: expression { , expression }
void CheckNumList(TSyntax& p) {
  CheckNumExpr(p);
  while (Accept(p, ',')) CheckNumExpr(p);
}

// index list: [ "[" numeric list "]" ]
void CheckIndexList(TSyntax& p) { CheckBracketList(p, '[', ']', erRBracketMissing); }

// dimension list: [ "(" numeric list ")" ]
void CheckDimList(TSyntax& p) { CheckBracketList(p, '(', ')', erRParenMissing); }

// (N), (N, N), (N, N, N), (S), (S, S), (S, N), (S, N, N), (S, N, N, N), (S, N, N, N, N)
void CheckArgsN(TSyntax& p) { CheckArgs(p, "N"); }
void CheckArgsNN(TSyntax& p) { CheckArgs(p, "NN"); }
void CheckArgsNNN(TSyntax& p) { CheckArgs(p, "NNN"); }
void CheckArgsS(TSyntax& p) { CheckArgs(p, "S"); }
void CheckArgsSS(TSyntax& p) { CheckArgs(p, "SS"); }
void CheckArgsSN(TSyntax& p) { CheckArgs(p, "SN"); }
void CheckArgsSNN(TSyntax& p) { CheckArgs(p, "SNN"); }
void CheckArgsSNNN(TSyntax& p) { CheckArgs(p, "SNNN"); }
void CheckArgsSNNNN(TSyntax& p) { CheckArgs(p, "SNNNN"); }

// command list: command { : command }
void CheckCommandList(TSyntax& p) {
  do {
    p.Current = TCommand{};
    CheckCommand(p);
    p.Line->Commands.push_back(std::move(p.Current));
  } while (Accept(p, ':'));
}

// command: # comment | @label | word argument | target = value
void CheckCommand(TSyntax& p) {
  const int32_t start = p.Cursor;
  const int token = ScanToken(p);
  if (token == '#') {
    p.Current.Code = cmRem;
    TakeRest(p, p.Cursor);
    return;
  }
  if (token == tkLabel) {
    p.Current.Code = cmLabel;
    p.Current.Text.assign(p.Token);
    return;
  }
  if (!IsName(token)) {
    SetError(p, erCommandExpected, start);
    return;
  }
  const int word = token == tkIdent ? CommandTable.Find(p.Token) : -1;
  if (word >= 0)
    CheckWordCommand(p, CommandWords[word], start);
  else
    CheckAssignment(p, start, token == tkStrIdent);
}

// target: a read-only name is refused, a receiver word stands alone, any other name takes an index list
void CheckTarget(TSyntax& p) {
  switch (TargetWords.Find(p.Token)) {
    case tgReserved:
      SetError(p, erReservedVariable, p.Cursor);
      return;
    case tgReceiver:
      return;
    default:
      CheckIndexList(p);
  }
}

bool CompileLine(TSyntax& parser, std::string_view line) {
  TSyntax& p = parser;
  // The previous line is freed by emptying it: its storage is reused for the new one.
  if (p.Line) {
    ClearLine(*p.Line);
  } else {
    p.Line = std::make_unique<TLine>();
  }
  p.Load(line);
  p.Depth = 0;
  p.Current = TCommand{};
  if (ScanToken(p) == tkEnd) {
    p.Line->Commands.push_back(TCommand{});
  } else {
    p.Cursor = 1;
    CheckCommandList(p);
    Expect(p, tkEnd, erColonExpected);
  }
  p.Line->Text.assign(line);
  return p.ErrorCode == 0;
}

void FreeCompiledLine(TSyntax& parser) {
  if (!parser.Line) return;
  ClearLine(*parser.Line);
  parser.Line.reset();
}

bool TProgram::AddLine(std::string_view text) {
  // A UTF-8 file's byte-order mark belongs to the file, not to its first line, which the readers hand here first.
  if (Lines.empty() && Encoding != platform::TTextEncoding::Windows1250 && platform::StartsWithByteOrderMark(text))
    text.remove_prefix(platform::ByteOrderMark.size());
  if (!CompileLine(Parser, text)) return false;
  // The 16-bit program counter must be able to address every line and command, and stand one past the last line.
  if (Lines.size() >= MaxProgramLines || Parser.Line->Commands.size() > MaxLineCommands) {
    SetError(Parser, erArrayTooLarge, 1);
    return false;
  }
  const bool unchecked = Unchecked;
  AppendLine(*Parser.Line);
  Unchecked = unchecked;
  return true;
}
