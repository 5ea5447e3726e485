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

// The scanner: cursor and error state of the line or command being processed.
// Whoever loads it puts the text plus two blanks into Text, sets Cursor to 1 and clears the error.
struct TTerminals {
  int32_t ErrorColumn = 0;  // 1-based column of the first recorded error; 0 = none (the latch)
  int32_t ErrorCode = 0;    // erNone, a syntax or a run-time code
  int32_t Cursor = 1;       // 1-based index of the next character of Text
  std::string Token;        // text of the last number, literal, identifier or label
  std::string Text;         // the scanned text, always followed by two blanks

  // Loads a text for scanning: Text = text + two blanks, Cursor 1, no error.
  void Load(std::string_view text);
};

// Reads the next token as the scanner of the text does; moves Cursor past it and sets Token for the kinds that
// carry text.
int ScanText(TTerminals& scanner);

// Reads the next token as the scanner of the text does.
inline int ScanToken(TTerminals& s) { return ScanText(s); }

// Records an error unless one is already latched; the column is clamped to length(Text) - 1.
void SetError(TTerminals& scanner, int32_t code, int32_t column);

// The message for the recorded ErrorCode ("Error 6: Unterminated string", or the bare text for 39..41).
std::string ErrorText(const TTerminals& scanner);

// The message table, by message number 1..41 (index 0 unused).
extern const std::string_view ErrorMessages[MessageCount + 1];

struct TLine;
// Deletes every command of a line.
void ClearLine(TLine& line);
