// Terms: the lexer, the error latch and the message table.
#include "Terms.h"

#include "Program.h"

#include <algorithm>
#include <array>

namespace {

// ccNone has to stay 0: MakeClasses starts from a zeroed table, so bytes it never assigns, such as
// 127..255, get this class and scan as tkInvalid.
enum CharClass : uint8_t { ccNone, ccSpace, ccPunct, ccDigit, ccLetter };

// The order of the loops matters: punctuation is laid over 33..126 first, then digits and letters
// overwrite their own ranges. '_' stays punctuation, so it ends a name.
constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> c{};
  for (int i = 9; i <= 13; ++i) c[i] = ccSpace;
  c[32] = ccSpace;
  for (int i = 33; i <= 126; ++i) c[i] = ccPunct;
  for (int i = '0'; i <= '9'; ++i) c[i] = ccDigit;
  for (int i = 'A'; i <= 'Z'; ++i) c[i] = ccLetter;
  for (int i = 'a'; i <= 'z'; ++i) c[i] = ccLetter;
  return c;
}
constexpr std::array<uint8_t, 256> Classes = MakeClasses();

// The cast keeps bytes from 128 up from becoming a negative index where char is signed.
inline uint8_t ClassOf(char ch) { return Classes[static_cast<unsigned char>(ch)]; }
inline bool IsDigit(char ch) { return ClassOf(ch) == ccDigit; }
inline bool IsAlnum(char ch) { uint8_t c = ClassOf(ch); return c == ccDigit || c == ccLetter; }
inline char Upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch; }

// Takes the run of letters and digits from index i (0-based) and returns the index after it.
inline size_t AlnumRun(const std::string& t, size_t i) {
  while (i < t.size() && IsAlnum(t[i])) ++i;
  return i;
}

// Names and labels are stored in upper case, so the checker's comparisons with words such as
// "THEN" ignore the case of the source.
void AssignUpper(std::string& token, const std::string& text, size_t from, size_t to) {
  token.assign(text, from, to - from);
  for (char& ch : token) ch = Upper(ch);
}

}  // namespace

// The position is the message number that ErrorText computes, so the order is tied to the error
// codes: erDivisionByZero, 0x2000A, gives 10 + 18 = 28.
const std::string_view ErrorMessages[MessageCount + 1] = {
    "",
    "Command expected here",
    "')' missing",
    "Illegal number",
    "Unexpected end of line",
    "'(' expected here",
    "Unterminated string",
    "']' is missing",
    "Numeric expression expected here",
    "String expression expected here",
    "':' expected here",
    "'=' expected here",
    "Identifier expected here",
    "'TO' statement expected here",
    "'THEN' statement expected here",
    "',' expected here",
    "ELSE without IF",
    "Reserved variable",
    "Unknown label",
    "Using SQRT with negative argument",
    "Undefined array",
    "Array too large",
    "Not enough memory",
    "Index out of range",
    "RETURN without GOSUB",
    "Stack overflow",
    "NEXT without FOR",
    "FOR without NEXT",
    "Division by zero",
    "Invalid argument",
    "Graphics is not opened",
    "Unknown graph",
    "Floating point error",
    "Cannot open the file",
    "File not opened",
    "Unable to write to file",
    "Unable to remove a file",
    "Floating point overflow",
    "Receiver returned error",
    "General error. Report the situation to author",
    "Program stopped by STOP command",
    "Program paused",
};

void TTerminals::Load(std::string_view text) {
  Text.assign(text);
  Text.append("  ");
  Cursor = 1;
  ErrorColumn = 0;
  ErrorCode = 0;
}

int ScanText(TTerminals& s) {
  const std::string& t = s.Text;
  const size_t length = t.size();
  // Work with a 0-based index i = Cursor - 1.
  size_t i = s.Cursor > 0 ? static_cast<size_t>(s.Cursor - 1) : 0;
  while (i < length && ClassOf(t[i]) == ccSpace) ++i;
  // Scanning again from here returns tkEnd again.
  if (i >= length) {
    s.Cursor = static_cast<int32_t>(i + 1);
    return tkEnd;
  }
  const char c = t[i];
  const size_t start = i;
  const auto done = [&](size_t next, int code) {
    s.Cursor = static_cast<int32_t>(next + 1);
    return code;
  };
  // Reads past i below stay inside Text: every text ends with two blanks, and every run stops at a blank.
  const auto at = [&](size_t k) { return k < length ? t[k] : ' '; };

  switch (ClassOf(c)) {
    case ccPunct: {
      ++i;
      const char next = at(i);
      if (c == '<' && next == '=') return done(i + 1, tkLessEqual);
      if (c == '>' && next == '=') return done(i + 1, tkGreaterEqual);
      if (c == '<' && next == '>') return done(i + 1, tkNotEqual);
      if (c == '@') {
        // The '@' is left out of the token: "@loop1" gives LOOP1. A lone '@' is still a label,
        // with an empty token.
        const size_t end = AlnumRun(t, i);
        AssignUpper(s.Token, t, i, end);
        return done(end, tkLabel);
      }
      if (c == '"') {
        // There is no escape: the next quote closes the literal, which keeps its case and loses
        // its quotes.
        const size_t close = t.find('"', i);
        if (close == std::string::npos) {
          s.Token.assign(t, i, std::string::npos);
          s.Cursor = static_cast<int32_t>(length + 1);
          // SetError clamps this column: for "ab with no closing quote, Text has 5 characters,
          // Cursor becomes 6 and the error column 4.
          SetError(s, erUnterminatedString, s.Cursor);
          return tkUnterminated;
        }
        s.Token.assign(t, i, close - i);
        return done(close + 1, tkString);
      }
      return done(i, static_cast<unsigned char>(c));
    }
    case ccDigit: {
      int result = tkInteger;
      while (IsDigit(at(i))) ++i;
      // A point counts only with a digit after it: "5." scans as the integer 5 and leaves the
      // point for the next call.
      if (at(i) == '.' && IsDigit(at(i + 1))) {
        i += 2;
        while (IsDigit(at(i))) ++i;
        result = tkReal;
      }
      // The E is taken only when digits follow, with or without a sign, so "10ELSE" scans as 10
      // and then the name ELSE.
      if (at(i) == 'E' || at(i) == 'e') {
        if (IsDigit(at(i + 1))) {
          i += 2;
          while (IsDigit(at(i))) ++i;
        } else if ((at(i + 1) == '+' || at(i + 1) == '-') && IsDigit(at(i + 2))) {
          i += 3;
          while (IsDigit(at(i))) ++i;
        }
      }
      s.Token.assign(t, start, i - start);
      return done(i, result);
    }
    case ccLetter: {
      size_t end = AlnumRun(t, i);
      const bool isString = at(end) == '$';
      if (isString) ++end;
      // The '$' stays in the token, so A$ and A are different names.
      AssignUpper(s.Token, t, start, end);
      return done(end, isString ? tkStrIdent : tkIdent);
    }
    default:
      // A byte of no class: its own code, the cursor left on it.
      s.Cursor = static_cast<int32_t>(i + 1);
      return tkInvalid;
  }
}

// The latch is ErrorColumn, not ErrorCode, so column must be at least 1. Checks may carry on after
// a failure, since later errors cannot replace the first.
void SetError(TTerminals& s, int32_t code, int32_t column) {
  const int32_t last = static_cast<int32_t>(s.Text.size()) - 1;
  if (column > last) column = last;
  if (s.ErrorColumn == 0) {
    s.ErrorColumn = column;
    s.ErrorCode = code;
  }
}

std::string ErrorText(const TTerminals& s) {
  int number = 0;
  if (s.ErrorCode & erSyntaxClass) {
    number = s.ErrorCode - erSyntaxClass + 1;
  } else if (s.ErrorCode & erRunTimeClass) {
    number = s.ErrorCode - erRunTimeClass + 18;
  }
  // With no error recorded the number stays 0 and ends here.
  if (number < 1 || number > MessageCount) return "Unknown error";
  std::string text(ErrorMessages[number]);
  if (number < 39) return "Error " + std::to_string(number) + ": " + text;
  return text;
}

// Text is left as it was; CompileLine assigns it after the commands are rebuilt.
void ClearLine(TLine& line) { line.Commands.clear(); }
