// Terms: the lexer, the error latch and the message table.
#pragma once

#include "Stack.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Token codes returned by ScanToken. Punctuation characters are returned as their own code (33..126).
enum TTokenCode : int {
  tkUnterminated = 0,  // unterminated string literal (error recorded)
  tkEnd = 10,
  tkReal = 256,
  tkInteger = 257,
  tkString = 258,
  tkIdent = 259,
  tkStrIdent = 260,
  tkGreaterEqual = 261,
  tkLessEqual = 262,
  tkNotEqual = 263,
  tkLabel = 264,
  // A byte that belongs to no character class (control bytes, 128..255). The cursor stays on it.
  tkInvalid = 511,
};

// Error codes: syntax errors 0x10000 + k (messages 1..17), run-time errors 0x20000 + k (messages 18..41).
enum TErrorCode : int32_t {
  erNone = 0,
  erCommandExpected = 0x10000,
  erRParenMissing = 0x10001,
  erIllegalNumber = 0x10002,
  erUnexpectedEnd = 0x10003,
  erLParenExpected = 0x10004,
  erUnterminatedString = 0x10005,
  erRBracketMissing = 0x10006,
  erNumExprExpected = 0x10007,
  erStrExprExpected = 0x10008,
  erColonExpected = 0x10009,
  erEqualExpected = 0x1000A,
  erIdentExpected = 0x1000B,
  erToExpected = 0x1000C,
  erThenExpected = 0x1000D,
  erCommaExpected = 0x1000E,
  erElseWithoutIf = 0x1000F,
  erReservedVariable = 0x10010,
  erUnknownLabel = 0x20000,
  erSqrtNegative = 0x20001,
  erUndefinedArray = 0x20002,
  erArrayTooLarge = 0x20003,
  erNotEnoughMemory = 0x20004,
  erIndexOutOfRange = 0x20005,
  erReturnWithoutGosub = 0x20006,
  erStackOverflow = 0x20007,
  erNextWithoutFor = 0x20008,
  erForWithoutNext = 0x20009,
  erDivisionByZero = 0x2000A,
  erInvalidArgument = 0x2000B,
  erGraphicsNotOpened = 0x2000C,
  erUnknownGraph = 0x2000D,
  erFloatingPointError = 0x2000E,
  erCannotOpenFile = 0x2000F,
  erFileNotOpened = 0x20010,
  erUnableToWrite = 0x20011,
  erUnableToRemove = 0x20012,
  erFloatingPointOverflow = 0x20013,
  erReceiverError = 0x20014,
  erGeneralError = 0x20015,
  erStoppedBySTOP = 0x20016,
  erProgramPaused = 0x20017,
};

constexpr int32_t erSyntaxClass = 0x10000;
constexpr int32_t erRunTimeClass = 0x20000;
constexpr int MessageCount = 41;

// One token of a text as ScanToken reads it when it starts at Start: the code, the Cursor after it and, for the
// kinds that carry text, the Token it leaves. Word and Number belong to the evaluator (its word of a name, the
// value of a number), worked out once with the tape.
struct TTapeToken {
  int32_t Start = 0;
  int32_t Next = 0;
  int Code = 0;
  bool HasText = false;
  uint8_t Word = 0;
  double Number = 0;
  std::string Text;
  // The evaluator's note of the expression that starts with this token: -1 not looked at yet, 0 none that it
  // can run from the tape alone, else the index of the token that follows it.
  mutable int32_t Plan = -1;
  // For a name: what the last scalar or loop lookup of it from this token found on the stack.
  mutable TVarRef Ref;
};

// The tokens of one text, read once from its start, so that a command run again need not scan its text again.
// Reading from any Start on the tape gives exactly its token; reads from elsewhere, and an unterminated
// literal (which records an error), are scanned as usual.
struct TTokenTape {
  std::string Loaded;  // the text followed by two blanks
  std::vector<TTapeToken> Tokens;

  explicit TTokenTape(std::string_view text);
  bool Holds(std::string_view text) const {
    if (Loaded.size() != text.size() + 2) return false;
    // Command texts are short: compared in words of eight bytes, without a call.
    const char* a = Loaded.data();
    const char* b = text.data();
    size_t n = text.size();
    for (; n >= 8; n -= 8, a += 8, b += 8) {
      uint64_t x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      if (x != y) return false;
    }
    for (; n > 0; --n)
      if (*a++ != *b++) return false;
    return true;
  }
  // The token read from cursor, looked for first at index hint (the token after the last one read) and just
  // before it (the last one, read again after it was put back); nullptr when none starts there.
  const TTapeToken* Find(int32_t cursor, size_t hint) const {
    if (hint < Tokens.size() && Tokens[hint].Start == cursor) return &Tokens[hint];
    if (hint > 0 && hint <= Tokens.size() && Tokens[hint - 1].Start == cursor) return &Tokens[hint - 1];
    return Search(cursor);
  }

 private:
  const TTapeToken* Search(int32_t cursor) const;
};

// The scanner: cursor and error state of the line or command being processed.
// Whoever loads it puts the text plus two blanks into Text, sets Cursor to 1 and clears the error.
struct TTerminals {
  int32_t ErrorColumn = 0;  // 1-based column of the first recorded error; 0 = none (the latch)
  int32_t ErrorCode = 0;    // erNone, a syntax or a run-time code
  int32_t Cursor = 1;       // 1-based index of the next character of Text
  std::string Token;        // text of the last number, literal, identifier or label
  std::string Text;         // the scanned text, always followed by two blanks
  // The tape of Text, when one is attached (Load detaches it), and the token of the last read when it came from
  // the tape (nullptr after a read scanned as usual).
  const TTokenTape* Tape = nullptr;
  const TTapeToken* Taped = nullptr;

  // Loads a text for scanning: Text = text + two blanks, Cursor 1, no error.
  void Load(std::string_view text);
  // Loads the text of a tape and attaches the tape, which the evaluator reads only once PrepareTape has
  // worked out its part (Execute.h).
  void Load(const TTokenTape& tape);
};

// Reads the next token as the scanner of the text does; moves Cursor past it and sets Token for the kinds that
// carry text.
int ScanText(TTerminals& scanner);

// Token = text; a short text that fits copies without a call. Inlined: every read from a tape runs it.
[[gnu::always_inline]] inline void AssignToken(std::string& token, const std::string& text) {
  const size_t n = text.size();
  if (n <= 8 && token.size() >= n) {
    char* to = token.data();
    const char* from = text.data();
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
    token.resize(n);
  } else {
    token = text;
  }
}

// The token of the attached tape that starts at Cursor, or nullptr.
inline const TTapeToken* TapeToken(const TTerminals& s) {
  if (!s.Tape) return nullptr;
  const size_t hint = s.Taped ? static_cast<size_t>(s.Taped - s.Tape->Tokens.data()) + 1 : 0;
  return s.Tape->Find(s.Cursor, hint);
}

// Reads the next token: from the attached tape when one starts at Cursor, else by scanning the text.
// Inlined into every caller: it runs several times a command.
[[gnu::always_inline]] inline int ScanToken(TTerminals& s) {
  if (s.Tape) {
    if (const TTapeToken* t = TapeToken(s)) {
      s.Cursor = t->Next;
      if (t->HasText) AssignToken(s.Token, t->Text);
      s.Taped = t;
      return t->Code;
    }
  }
  s.Taped = nullptr;
  return ScanText(s);
}

// Records an error unless one is already latched; the column is clamped to length(Text) - 1.
void SetError(TTerminals& scanner, int32_t code, int32_t column);

// The message for the recorded ErrorCode ("Error 6: Unterminated string", or the bare text for 39..41).
std::string ErrorText(const TTerminals& scanner);

// The message table, by message number 1..41 (index 0 unused).
extern const std::string_view ErrorMessages[MessageCount + 1];

struct TLine;
// Deletes every command of a line.
void ClearLine(TLine& line);
