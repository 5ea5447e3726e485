// The lexer: tokens, token texts and the cursor on tricky input; the error latch.
#include "Terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Cursor is one-based and counts the two blanks that Load appends. An empty text therefore ends at
// 3, and "x1$y" (4 characters, 6 with the blanks) ends at 7.
struct TScanned {
  int code;
  std::string token;  // Token after the call (unchanged texts carry over from the token before)
  int32_t cursor;     // Cursor after the call

  bool operator==(const TScanned&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and prints a mismatching token list
// readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const TScanned& s) {
  return out << "{" << s.code << ", \"" << s.token << "\", " << s.cursor << "}";
}

// Scans up to and including the first tkEnd (or at most 20 tokens).
std::vector<TScanned> ScanAll(std::string_view text) {
  TTerminals s;
  s.Load(text);
  std::vector<TScanned> result;
  // The bound is needed because tkInvalid does not advance the cursor, so a loop waiting for tkEnd
  // alone would never finish on such a byte. The longest case below yields 8 tokens, well under
  // the limit.
  for (int i = 0; i < 20; ++i) {
    const int code = ScanToken(s);
    result.push_back({code, s.Token, s.Cursor});
    if (code == tkEnd) break;
  }
  return result;
}

struct TLexCase {
  std::string text;
  std::vector<TScanned> tokens;
};

// Names and labels come back in upper case while numbers keep their spelling ("1.5e-3"). The
// decimal point, not the exponent, makes a tkReal: "2E5" is still tkInteger. A point or an E joins
// the number only if digits complete it, so "3e+" splits into 3, E and '+', with the cursor going
// back to just behind the 3.
TEST(ScanToken, CutsTrickyInputIntoTokens) {
  const TLexCase cases[] = {
      {"", {{tkEnd, "", 3}}},
      {" \t ", {{tkEnd, "", 6}}},
      {"\ta\r\n=\v1\f", {{tkIdent, "A", 3}, {'=', "A", 6}, {tkInteger, "1", 8}, {tkEnd, "1", 11}}},
      {"a<=b", {{tkIdent, "A", 2}, {tkLessEqual, "A", 4}, {tkIdent, "B", 5}, {tkEnd, "B", 7}}},
      {"a=<b", {{tkIdent, "A", 2}, {'=', "A", 3}, {'<', "A", 4}, {tkIdent, "B", 5}, {tkEnd, "B", 7}}},
      {"<>>=><", {{tkNotEqual, "", 3}, {tkGreaterEqual, "", 5}, {'>', "", 6}, {'<', "", 7}, {tkEnd, "", 9}}},
      {"x1$y", {{tkStrIdent, "X1$", 4}, {tkIdent, "Y", 5}, {tkEnd, "Y", 7}}},
      {"a$$", {{tkStrIdent, "A$", 3}, {'$', "A$", 4}, {tkEnd, "A$", 6}}},
      {"a_b", {{tkIdent, "A", 2}, {'_', "A", 3}, {tkIdent, "B", 4}, {tkEnd, "B", 6}}},
      {"12AB", {{tkInteger, "12", 3}, {tkIdent, "AB", 5}, {tkEnd, "AB", 7}}},
      {"1.5e-3", {{tkReal, "1.5e-3", 7}, {tkEnd, "1.5e-3", 9}}},
      {"2E5", {{tkInteger, "2E5", 4}, {tkEnd, "2E5", 6}}},
      {"1E+5x", {{tkInteger, "1E+5", 5}, {tkIdent, "X", 6}, {tkEnd, "X", 8}}},
      {"3E", {{tkInteger, "3", 2}, {tkIdent, "E", 3}, {tkEnd, "E", 5}}},
      {"3e+", {{tkInteger, "3", 2}, {tkIdent, "E", 3}, {'+', "E", 4}, {tkEnd, "E", 6}}},
      {"1.", {{tkInteger, "1", 2}, {'.', "1", 3}, {tkEnd, "1", 5}}},
      {"1..2", {{tkInteger, "1", 2}, {'.', "1", 3}, {'.', "1", 4}, {tkInteger, "2", 5}, {tkEnd, "2", 7}}},
      {".5", {{'.', "", 2}, {tkInteger, "5", 3}, {tkEnd, "5", 5}}},
      {"1.2.3", {{tkReal, "1.2", 4}, {'.', "1.2", 5}, {tkInteger, "3", 6}, {tkEnd, "3", 8}}},
      {"@loop:", {{tkLabel, "LOOP", 6}, {':', "LOOP", 7}, {tkEnd, "LOOP", 9}}},
      {"@", {{tkLabel, "", 2}, {tkEnd, "", 4}}},
      {"@a$", {{tkLabel, "A", 3}, {'$', "A", 4}, {tkEnd, "A", 6}}},
      {"@1st", {{tkLabel, "1ST", 5}, {tkEnd, "1ST", 7}}},
      {"\"a, b  C\"", {{tkString, "a, b  C", 10}, {tkEnd, "a, b  C", 12}}},
      {"\"x\"\"y\"", {{tkString, "x", 4}, {tkString, "y", 7}, {tkEnd, "y", 9}}},
      {"\"\"", {{tkString, "", 3}, {tkEnd, "", 5}}},
      {"(a,b)", {{'(', "", 2}, {tkIdent, "A", 3}, {',', "A", 4}, {tkIdent, "B", 5}, {')', "B", 6}, {tkEnd, "B", 8}}},
      {"#[]*/+-", {{'#', "", 2}, {'[', "", 3}, {']', "", 4}, {'*', "", 5}, {'/', "", 6}, {'+', "", 7}, {'-', "", 8},
                   {tkEnd, "", 10}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanAll(c.text), c.tokens) << c.text;
}

// Callers may keep asking after the end: each further call gives tkEnd again and leaves the last
// token text in place.
TEST(ScanToken, EndOfTextRepeats) {
  TTerminals s;
  s.Load("x");
  EXPECT_EQ(ScanToken(s), tkIdent);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ScanToken(s), tkEnd);
    EXPECT_EQ(s.Token, "X");
  }
}

TEST(ScanToken, UnterminatedStringRecordsTheColumnAfterTheSourceText) {
  TTerminals s;
  s.Load("a = \"open, text");
  EXPECT_EQ(ScanToken(s), tkIdent);
  EXPECT_EQ(ScanToken(s), '=');
  EXPECT_EQ(ScanToken(s), tkUnterminated);
  // With no closing quote the literal runs to the end of Text, so it also takes in the two blanks
  // that Load appended.
  EXPECT_EQ(s.Token, "open, text  ");
  EXPECT_EQ(s.ErrorCode, erUnterminatedString);
  // The source has 15 characters, so the column is held at 15 + 1 = 16 although the scan ran on
  // through the appended blanks.
  EXPECT_EQ(s.ErrorColumn, 16);
  EXPECT_EQ(ErrorText(s), "Error 6: Unterminated string");
  EXPECT_EQ(ScanToken(s), tkEnd);
}

// A byte of no class is reported as tkInvalid and the cursor stays on it, at every call.
TEST(ScanToken, ByteOfNoClassLeavesTheCursorOnIt) {
  // The two leading blanks put the byte at position 3. Blanks are skipped before the byte is
  // rejected, hence a cursor of 3 and not 1. For the two-byte text, scanning stops at its first
  // byte.
  for (const char* text : {"\x01", "\x08", "\x0e", "\x1f", "\x7f", "\x80", "\xc3\xa9", "\xff"}) {
    TTerminals s;
    s.Load(std::string("  ") + text + "x");
    s.Token = "before";
    for (int i = 0; i < 2; ++i) {
      // Without the cast to unsigned char, bytes from 0x80 up would print as negative numbers
      // where char is signed.
      EXPECT_EQ(ScanToken(s), tkInvalid) << int(static_cast<unsigned char>(text[0]));
      EXPECT_EQ(s.Cursor, 3);
      EXPECT_EQ(s.Token, "before");
    }
  }
  TTerminals s;
  // The explicit length keeps the zero byte and the b; a string built from the bare literal would
  // end after the a.
  s.Load(std::string("a\0b", 3));
  EXPECT_EQ(ScanToken(s), tkIdent);
  EXPECT_EQ(ScanToken(s), tkInvalid);
  EXPECT_EQ(s.Cursor, 2);
  // Inside a literal the same bytes are taken unchanged.
  s.Load("\"\x01\xc3\xa9\x7f\"");
  EXPECT_EQ(ScanToken(s), tkString);
  EXPECT_EQ(s.Token, "\x01\xc3\xa9\x7f");
}

TEST(ScanToken, NameEndsAtAByteOfNoClass) {
  // Exactly two calls are made because the second one stays on byte 0xC3 at position 4 and tkEnd
  // is never reached.
  const std::vector<TScanned> expected = {{tkIdent, "CAF", 4}, {tkInvalid, "CAF", 4}};
  TTerminals s;
  s.Load("caf\xc3\xa9");
  std::vector<TScanned> got;
  for (int i = 0; i < 2; ++i) {
    const int code = ScanToken(s);
    got.push_back({code, s.Token, s.Cursor});
  }
  EXPECT_EQ(got, expected);
}

// The earliest error is nearest to the cause, so a later SetError must change neither the code nor
// the column.
TEST(SetError, TheFirstRecordedErrorWins) {
  TTerminals s;
  s.Load("x = 1");
  SetError(s, erNumExprExpected, 3);
  SetError(s, erColonExpected, 5);
  EXPECT_EQ(s.ErrorCode, erNumExprExpected);
  EXPECT_EQ(s.ErrorColumn, 3);
}

// The limit is the source length plus one, without the appended blanks: for "abc" it is 3 + 1 = 4.
TEST(SetError, ClampsTheColumnToJustAfterTheSourceText) {
  TTerminals s;
  s.Load("abc");
  SetError(s, erRBracketMissing, 100);
  EXPECT_EQ(s.ErrorColumn, 4);
}

// A code taken over from elsewhere without a column does not latch.
TEST(SetError, ReplacesACodeStoredWithoutAColumn) {
  TTerminals s;
  s.Load("a[1]");
  // Writing the field directly leaves ErrorColumn at the 0 set by Load. The latch goes by that
  // column and not by the code, so the next SetError still takes effect.
  s.ErrorCode = erIndexOutOfRange;
  SetError(s, erDivisionByZero, 1);
  EXPECT_EQ(s.ErrorCode, erDivisionByZero);
  EXPECT_EQ(s.ErrorColumn, 1);
}

TEST(TerminalsLoad, AppendsTwoBlanksAndClearsTheError) {
  TTerminals s;
  s.Load("x");
  // The error and the moved cursor are leftovers that the second Load has to wipe; a fresh object
  // would not show whether Load resets them.
  SetError(s, erCommandExpected, 1);
  s.Cursor = 5;
  s.Load("ab");
  EXPECT_EQ(s.Text, "ab  ");
  EXPECT_EQ(s.Cursor, 1);
  EXPECT_EQ(s.ErrorColumn, 0);
  EXPECT_EQ(s.ErrorCode, 0);
}

}  // namespace
