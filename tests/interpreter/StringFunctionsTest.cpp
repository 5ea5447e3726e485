// Tests of the string functions STR$, CHR$, SPC$, TAB$, TIME$, DATE$, SUB$ and FORMAT$.
#include "Code.h"
#include "Execute.h"
#include "TextEvaluate.h"

#include "Numbers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <string>

namespace {

// The text of the compiled expression, with its error in v; the reading of the text must give the same, and
// ReadTo is where it stopped.
class StringFunctionsTest : public testing::Test {
 protected:
  // Str runs both evaluations on this one object, so after a call it holds the error of the
  // compiled run, which the test bodies then check.
  TVariables v{nullptr, nullptr, nullptr};
  int32_t ReadTo = 0;  // the Cursor that the reading of the text left

  // Evaluates the text twice, first by reading it with EvalStrExpr, then in compiled form, and
  // returns the compiled result. The second run reuses v, so the error code, the column and the
  // cursor of the reading are copied out before the second Load.
  std::string Str(std::string_view text, bool compare = true) {
    v.Load(text);
    const std::string reference = EvalStrExpr(v);
    const int error = v.ErrorCode;
    const int column = v.ErrorColumn;
    ReadTo = v.Cursor;
    v.Load(text);
    std::string s = RunStrExpression(v, *CompileExpression(std::string(text), false));
    // Off for TIME$ and DATE$, whose value may change between the two runs.
    if (compare) {
      EXPECT_EQ(s, reference) << text;
      EXPECT_EQ(v.ErrorCode, error) << text;
      EXPECT_EQ(v.ErrorColumn, column) << text;
    }
    return s;
  }
};

struct TextCase {
  const char* text;
  const char* value;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TextValueTest : public StringFunctionsTest, public testing::WithParamInterface<TextCase> {};

TEST_P(TextValueTest, Value) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Str(c.text), c.value);
  EXPECT_EQ(v.ErrorCode, 0) << ErrorText(v);
  // The cursor counts from 1, so ReadTo - 1 is the offset of the first unread character. For
  // CHR$(65), eight characters long, a cursor of 9 starts the search at offset 8, where nothing is
  // left to find.
  EXPECT_EQ(v.Text.find_first_not_of(' ', static_cast<size_t>(ReadTo - 1)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Str, TextValueTest,
    testing::Values(TextCase{"STR$(5 * 8)", "40"}, TextCase{"STR$(-40)", "-40"}, TextCase{"STR$(0.5)", "0.5"},
                    TextCase{"STR$(1 / 3)", "0.333333333333333"}, TextCase{"STR$(2 / 3)", "0.666666666666667"},
                    TextCase{"STR$(123456789012345)", "123456789012345"}, TextCase{"STR$(1E15)", "1E15"},
                    TextCase{"STR$(1234567890123456)", "1.23456789012346E15"},
                    TextCase{"STR$(0.0001)", "0.0001"}, TextCase{"STR$(0.00001)", "1E-5"},
                    TextCase{"STR$(-0.000025)", "-2.5E-5"}, TextCase{"STR$(PI)", "3.14159265358979"},
                    TextCase{"STR$(100) + \"%\"", "100%"}, TextCase{"STR$(-0.25)", "-0.25"}));

// CHR$ drops the fraction and keeps the low byte: 321 - 256 and -191 + 256 both come to 65. SPC$
// gives an empty text for a count below 1, and also for 3e9, which exceeds a signed 32-bit
// integer.
INSTANTIATE_TEST_SUITE_P(
    ChrSpcTab, TextValueTest,
    testing::Values(TextCase{"CHR$(65)", "A"}, TextCase{"CHR$(321)", "A"}, TextCase{"CHR$(65.9)", "A"},
                    TextCase{"CHR$(-191)", "A"}, TextCase{"CHR$(66) + CHR$(67)", "BC"},
                    TextCase{"SPC$(3)", "   "}, TextCase{"SPC$(0)", ""}, TextCase{"SPC$(0.7)", ""},
                    TextCase{"SPC$(-5)", ""}, TextCase{"SPC$(3e9)", ""}, TextCase{"TAB$", "\t"},
                    TextCase{"\"a\" + TAB$ + \"b\"", "a\tb"}));

// The start counts from 1, and a start below 1 acts as 1. The result has the requested length,
// filled up with blanks: from 4 with length 5, LO is followed by three blanks. Fractions are
// dropped, so 2.9 counts as 2.
INSTANTIATE_TEST_SUITE_P(
    Sub, TextValueTest,
    testing::Values(TextCase{"SUB$(\"HELLO\", 2, 3)", "ELL"}, TextCase{"SUB$(\"HELLO\", 4, 5)", "LO   "},
                    TextCase{"SUB$(\"HELLO\", 0, 2)", "HE"}, TextCase{"SUB$(\"HELLO\", -5, 2)", "HE"},
                    TextCase{"SUB$(\"HELLO\", 7, 2)", "  "}, TextCase{"SUB$(\"HELLO\", 1, 0)", ""},
                    TextCase{"SUB$(\"HELLO\", 1, -1)", ""}, TextCase{"SUB$(\"HELLO\", 2.9, 2.9)", "EL"},
                    TextCase{"SUB$(\"HELLO\", 5, 1)", "O"}, TextCase{"SUB$(\"\", 1, 2)", "  "},
                    // A start near 2^31 needs no padded copy and still gives the blanks.
                    TextCase{"SUB$(\"HELLO\", 2147483600, 3)", "   "},
                    TextCase{"SUB$(\"HELLO\", 2147483647, 2)", "  "}));

// The decimal point isn't counted in the width: width 5 with 2 decimals gives six characters, but
// width 4 with none gives four. A number too long for its width is written in full, and a negative
// value that rounds to zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Format, TextValueTest,
    testing::Values(TextCase{"FORMAT$(3.14159, 5, 2)", "  3.14"},
                    // The width becomes the decimals plus one, and the target one more: no blank is left over.
                    TextCase{"FORMAT$(3.14159, 0, 2)", "3.14"}, TextCase{"FORMAT$(2.5, 4, 0)", "   3"},
                    TextCase{"FORMAT$(7, 1, 0)", "7"}, TextCase{"FORMAT$(1234.5, 2, 1)", "1234.5"},
                    TextCase{"FORMAT$(-12.345, 8, 1)", "    -12.3"}, TextCase{"FORMAT$(-0.001, 4, 2)", " 0.00"},
                    TextCase{"FORMAT$(0.5, 3, 0)", "  1"}, TextCase{"FORMAT$(12, 6, 3)", " 12.000"},
                    TextCase{"FORMAT$(1234.5, 6, -1)", "  1235"}, TextCase{"FORMAT$(0.2, 3, -1)", "   "},
                    TextCase{"FORMAT$(1234.5, 6, -3)", "  1235"}, TextCase{"FORMAT$(5, 0, -5)", "5"},
                    TextCase{"FORMAT$(1E20, 3, 2)", "1E20"}));

struct ErrorCase {
  const char* text;
  int32_t code;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TextErrorTest : public StringFunctionsTest, public testing::WithParamInterface<ErrorCase> {};

// The column is 1 even where the fault lies further in: in SUB$("a", 1 / 0, 2) the division starts
// at column 11, yet the error is placed at the start of the text.
TEST_P(TextErrorTest, FailsWithTheEmptyText) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(Str(c.text), "");
  EXPECT_EQ(v.ErrorCode, c.code) << ErrorText(v);
  EXPECT_EQ(v.ErrorColumn, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, TextErrorTest,
    testing::Values(ErrorCase{"STR$ 1", erLParenExpected}, ErrorCase{"STR$(1", erRParenMissing},
                    ErrorCase{"CHR$(1 / 0)", erDivisionByZero}, ErrorCase{"SPC$ 2", erLParenExpected},
                    ErrorCase{"SUB$ \"a\", 1, 2", erLParenExpected}, ErrorCase{"SUB$(\"a\" 1, 2)", erCommaExpected},
                    ErrorCase{"SUB$(\"a\", 1 2)", erCommaExpected}, ErrorCase{"SUB$(\"a\", 1, 2", erRParenMissing},
                    ErrorCase{"SUB$(\"a\", 1 / 0, 2)", erDivisionByZero},
                    ErrorCase{"FORMAT$ 1, 2, 3", erLParenExpected}, ErrorCase{"FORMAT$(1 2, 3)", erCommaExpected},
                    ErrorCase{"FORMAT$(1, 2 3)", erCommaExpected}, ErrorCase{"FORMAT$(1, 2, 3", erRParenMissing},
                    ErrorCase{"FORMAT$(1, 2, 1 / 0)", erDivisionByZero}));

// 1000001 is one more than the longest length that SUB$ accepts. In the last case the sum needs
// 2^28 + 1 bytes, so it is the joining that fails.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TextErrorTest,
    testing::Values(ErrorCase{"SUB$(\"HELLO\", 1, 1000001)", erInvalidArgument},
                    ErrorCase{"SUB$(\"HELLO\", 1, 5e9)", erInvalidArgument},
                    // Texts too large to build fail instead of exhausting memory.
                    ErrorCase{"SPC$(2147483647)", erNotEnoughMemory}, ErrorCase{"SPC$(1e9)", erNotEnoughMemory},
                    ErrorCase{"FORMAT$(1, 1e9, 0)", erNotEnoughMemory},
                    ErrorCase{"FORMAT$(1, 0, 2147483647)", erNotEnoughMemory},
                    // The longest text there is, and one byte more: as a program doubling a text would come to.
                    ErrorCase{"SPC$(268435456) + \"x\"", erNotEnoughMemory}));

TEST_F(StringFunctionsTest, SubOfTheLargestLengthIsPaddedWithBlanks) {
  const std::string s = Str("SUB$(\"HELLO\", 1, 1000000)");
  EXPECT_EQ(v.ErrorCode, 0);
  ASSERT_EQ(s.size(), 1000000u);
  EXPECT_EQ(s.substr(0, 5), "HELLO");
  EXPECT_EQ(s.find_first_not_of(' ', 5), std::string::npos);
}

TEST_F(StringFunctionsTest, SpcBuildsLongTexts) {
  EXPECT_EQ(Str("SPC$(100000)"), std::string(100000, ' '));
}

TEST_F(StringFunctionsTest, FormatPadsWideTargets) {
  const std::string s = Str("FORMAT$(1, 100, 2)");
  ASSERT_EQ(s.size(), 101u);
  EXPECT_EQ(s.substr(97), "1.00");
  EXPECT_EQ(s.find_first_not_of(' '), 97u);
}

TEST_F(StringFunctionsTest, ChrOfZeroIsOneByte) {
  // Built with an explicit length, because a string made from a plain literal would end at the
  // zero byte and be empty.
  EXPECT_EQ(Str("CHR$(0)"), std::string(1, '\0'));
  v.Load("LENGTH(CHR$(0))");
  EXPECT_EQ(RunNumExpression(v, *CompileExpression("LENGTH(CHR$(0))", true)), 1);
}

TEST_F(StringFunctionsTest, StrAndFormatWriteAPoint) {
  platform::DecimalSeparator() = ',';
  EXPECT_EQ(Str("STR$(0.5)"), "0.5");
  EXPECT_EQ(platform::DecimalSeparator(), '.');
  // Set again because the first evaluation has already put the point back; otherwise the FORMAT$
  // case would start from a point and prove nothing.
  platform::DecimalSeparator() = ',';
  EXPECT_EQ(Str("FORMAT$(0.5, 4, 2)"), " 0.50");
  EXPECT_EQ(platform::DecimalSeparator(), '.');
}

bool Matches(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // In the pattern, d stands for a digit and every other character for itself. The cast is
    // needed because isdigit is undefined for most negative values, which a plain char may hold.
    if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != pattern[i]) return false;
  }
  return true;
}

std::string Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  strftime(text, sizeof text, "%Y/%m/%d", &local);
  return text;
}

TEST_F(StringFunctionsTest, TimeIsTheLocalClockToTheMillisecond) {
  const std::string t = Str("TIME$", false);
  ASSERT_TRUE(Matches(t, "dd:dd:dd.ddd")) << t;
  EXPECT_LE(std::stoi(t.substr(0, 2)), 23);
  EXPECT_LE(std::stoi(t.substr(3, 2)), 59);
  // Seconds may reach 60, the value the C library uses for a leap second.
  EXPECT_LE(std::stoi(t.substr(6, 2)), 60);
}

TEST_F(StringFunctionsTest, DateIsTheLocalDate) {
  // Taken on both sides of the call, so that midnight passing in between can't fail the test.
  const std::string before = Today();
  const std::string d = Str("DATE$", false);
  const std::string after = Today();
  ASSERT_TRUE(Matches(d, "dddd/dd/dd")) << d;
  EXPECT_TRUE(d == before || d == after) << d;
}

}  // namespace
