// Tests of the expression evaluator: levels, put-back, errors, variables, index lists and nesting.
#include "Execute.h"
#include "TextEvaluate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>

namespace {

// Loads expression texts into a TVariables and compares the value, the error code and column, and
// the text left unread. Num and Str call Load, which starts a new text without the previous error,
// and then evaluate from the cursor. The variables in VarStack outlive a Load, so a test can
// prepare them beforehand and inspect the ones an evaluation created. A failed evaluation returns
// 0 or an empty string, which are also valid results, so the error code has to be checked as well.
// Index lists, argument lists, nesting limits and number conversions are tested through their own
// functions too.
class EvaluateTest : public testing::Test {
 protected:
  TVariables v{nullptr, nullptr, nullptr};

  double Num(std::string_view text) {
    v.Load(text);
    return EvalNumExpr(v);
  }
  std::string Str(std::string_view text) {
    v.Load(text);
    return EvalStrExpr(v);
  }
  // What the evaluation left unread, without the two appended blanks' worth of trailing white space.
  std::string Rest() const {
    // Cursor counts from 1 and substr from 0. After "1 + 2 TO 5" the cursor is 6, and the rest
    // starts at offset 5 with " TO 5".
    std::string rest = v.Text.substr(static_cast<size_t>(v.Cursor - 1));
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    return rest;
  }
  // Makes an array of one dimension whose indices run from 0 to size - 1. A failed ASSERT leaves
  // only this helper, and the calling test goes on.
  void DimNum(const std::string& name, uint32_t size) { ASSERT_TRUE(v.VarStack->NewNumVar(name, 1, &size)); }
  void SetNum(const std::string& name, int32_t index, double value) {
    ASSERT_TRUE(v.VarStack->SetNumVar(name, 1, &index, value));
  }
};

struct NumCase {
  const char* text;
  double value;
  const char* rest;  // what is left unread
};

// GoogleTest finds this overload through the argument's type and prints the expression instead of
// the bytes of the struct.
void PrintTo(const NumCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Each parameter runs on a new fixture, so a variable created by one case, such as x in "x STEP
// 2", is unknown to the next.
class NumValueTest : public EvaluateTest, public testing::WithParamInterface<NumCase> {};

TEST_P(NumValueTest, ValueAndCursor) {
  const NumCase& c = GetParam();
  // The comparison is exact, so expected values that round, such as 0.1 + 0.2, are computed in
  // double arithmetic as well.
  EXPECT_EQ(Num(c.text), c.value);
  EXPECT_EQ(v.ErrorCode, 0) << ErrorText(v);
  EXPECT_EQ(Rest(), c.rest);
}

// Operators of one level group from the left: 8 / 2 / 2 is 2, not 8. A leading sign covers the
// first term only, so - 2 - 3 is -5 and not 1. A magnitude of 1e300 is still accepted, and results
// too small for a double become 0 without an error.
INSTANTIATE_TEST_SUITE_P(Arithmetic, NumValueTest,
                         testing::Values(NumCase{"2 + 3 * 4", 14, ""}, NumCase{"10 / 4", 2.5, ""},
                                         NumCase{"- 2 - 3", -5, ""}, NumCase{"-2 * 3", -6, ""},
                                         NumCase{"8 / 2 / 2", 2, ""}, NumCase{"+7", 7, ""},
                                         NumCase{"1 + 2 * 3 - 4 / 2", 5, ""}, NumCase{"(1 + 2) * 3", 9, ""},
                                         NumCase{"2 * (3 + (4 - 1)) / 3", 4, ""},
                                         NumCase{"1.5e3", 1500, ""}, NumCase{"0.1 + 0.2", 0.1 + 0.2, ""},
                                         NumCase{"2E5", 200000, ""},
                                         NumCase{"123456789012345678901234567890", 123456789012345678901234567890.0, ""},
                                         NumCase{"1e300", 1e300, ""}, NumCase{"1e300 + 1", 1e300, ""},
                                         NumCase{"1e-200 * 1e-200", 0, ""}, NumCase{"1e-400", 0, ""},
                                         NumCase{"007", 7, ""},
                                         // The magnitude test looks at each operand as it comes.
                                         NumCase{"1e-10 * 1e305", 1e-10 * 1e305, ""},
                                         NumCase{"1e-160 / 1e150", 1e-160 / 1e150, ""}));

// A comparison yields 1 or 0 and binds more loosely than arithmetic, so 1 + 1 = 2 compares 2 with
// 2.
INSTANTIATE_TEST_SUITE_P(Comparisons, NumValueTest,
                         testing::Values(NumCase{"1 < 2", 1, ""}, NumCase{"2 <= 1", 0, ""},
                                         NumCase{"1 <> 1", 0, ""}, NumCase{"3 >= 3", 1, ""},
                                         NumCase{"2 > 1", 1, ""}, NumCase{"2 = 2", 1, ""},
                                         NumCase{"1 + 1 = 2", 1, ""},
                                         // A second operator ends the expression.
                                         NumCase{"1 < 2 < 3", 1, " < 3"}));

// NOT binds more loosely than a comparison: NOT 1 = 2 negates the false comparison and gives 1.
// AND binds before OR, so 1 OR 0 AND 0 is 1, where plain left-to-right order would give 0.
// Operands count as true when they are not zero, even 0.5, and the result is 1 rather than a bit
// pattern.
INSTANTIATE_TEST_SUITE_P(Logic, NumValueTest,
                         testing::Values(NumCase{"NOT 0", 1, ""}, NumCase{"NOT 7", 0, ""},
                                         NumCase{"NOT NOT 7", 1, ""}, NumCase{"NOT 1 = 2", 1, ""},
                                         NumCase{"2 AND 3", 1, ""}, NumCase{"-1 OR 0", 1, ""},
                                         NumCase{"0 OR 0", 0, ""}, NumCase{"1 OR 0 AND 0", 1, ""},
                                         NumCase{"1 and 0", 0, ""}, NumCase{"0 Or 5", 1, ""},
                                         NumCase{"NoT 0", 1, ""}, NumCase{"0.5 AND 0.5", 1, ""}));

// A token that cannot continue the expression is given back together with the blank before it and
// raises no error, so the caller can read it next. The unknown x is created on the way and counts
// as 0.
INSTANTIATE_TEST_SUITE_P(PutBack, NumValueTest,
                         testing::Values(NumCase{"1 + 2 TO 5", 3, " TO 5"}, NumCase{"4 ) 5", 4, " ) 5"},
                                         NumCase{"7, 8", 7, ", 8"}, NumCase{"2 * 3 ]", 6, " ]"},
                                         NumCase{"x STEP 2", 0, " STEP 2"},
                                         // Words that read nothing leave an index list written after them.
                                         NumCase{"PI[1]", 3.141592653589793, "[1]"},
                                         NumCase{"3 THEN 4", 3, " THEN 4"}));

struct ErrorCase {
  const char* text;
  int32_t code;
  int32_t column;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NumErrorTest : public EvaluateTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(NumErrorTest, Fails) {
  const ErrorCase& c = GetParam();
  // The value is 0 after a failure even if part of the expression had already been computed.
  EXPECT_EQ(Num(c.text), 0);
  EXPECT_EQ(v.ErrorCode, c.code) << ErrorText(v);
  EXPECT_EQ(v.ErrorColumn, c.column);
}

// The limit applies well below the largest double: 1e300 passes, while 1e300 + 1e300 and 1e151 *
// 1e150 fail. The first error met wins, so 1e301 / 0 reports the overflow of its left operand,
// while 1 / 0 * 1e301 stays a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Overflow, NumErrorTest,
    testing::Values(ErrorCase{"1e301", erFloatingPointOverflow, 1}, ErrorCase{"1e300 * 10", erFloatingPointOverflow, 1},
                    ErrorCase{"0 * 1e301", erFloatingPointOverflow, 1},
                    ErrorCase{"1e200 / 1e-101", erFloatingPointOverflow, 1},
                    ErrorCase{"1e300 + 1e300", erFloatingPointOverflow, 1},
                    ErrorCase{"-1e300 - 1e300", erFloatingPointOverflow, 1},
                    ErrorCase{"1e151 * 1e150", erFloatingPointOverflow, 1},
                    ErrorCase{"1e150 / 1e-151", erFloatingPointOverflow, 1},
                    // The first factor is multiplied into 1 and fails on its own.
                    ErrorCase{"1e305 * 1e-10", erFloatingPointOverflow, 1},
                    ErrorCase{"5 / 0", erDivisionByZero, 1}, ErrorCase{"0 / 0", erDivisionByZero, 1},
                    ErrorCase{"1e301 / 0", erFloatingPointOverflow, 1},
                    ErrorCase{"1e400", erFloatingPointOverflow, 1},
                    ErrorCase{"1 / 0 * 1e301", erDivisionByZero, 1}));

// The unterminated string is reported just behind the text, which has 8 characters, hence column
// 9. The other cases report column 1. In LENGTH("abc" + 1 the number is joined as text, so only
// the missing parenthesis is an error.
INSTANTIATE_TEST_SUITE_P(Syntax, NumErrorTest,
                         testing::Values(ErrorCase{"(1 + 2", erRParenMissing, 1},
                                         ErrorCase{"((1 + 2) ", erRParenMissing, 1},
                                         ErrorCase{"LENGTH \"abc\"", erLParenExpected, 1},
                                         ErrorCase{"LENGTH(\"abc\"", erRParenMissing, 1},
                                         ErrorCase{"LENGTH(\"abc\" + 1", erRParenMissing, 1},
                                         ErrorCase{"2 + \"abc", erUnterminatedString, 9}));

TEST_F(EvaluateTest, LengthOfAString) {
  ASSERT_TRUE(v.VarStack->SetStrVar("S$", 0, nullptr, "abc"));
  EXPECT_EQ(Num("LENGTH(S$) + 10"), 13);
  EXPECT_EQ(Num("length(\"\")"), 0);
  // One, two and one characters: NL$ is a single newline.
  EXPECT_EQ(Num("LENGTH(\"a\" + \"bc\" + NL$)"), 4);
  EXPECT_EQ(v.ErrorCode, 0);
}

TEST_F(EvaluateTest, PiIsAWordEvenWhenAVariableHasItsName) {
  ASSERT_TRUE(v.VarStack->SetNumVar("PI", 0, nullptr, 3));
  // The word is recognised before variables are looked up, so the stored 3 is never read.
  EXPECT_EQ(Num("PI"), 3.141592653589793);
  EXPECT_EQ(Num("pi * 2"), 2 * 3.141592653589793);
}

TEST_F(EvaluateTest, LongerNamesAreNoWords) {
  // Each name starts with a word of the language, such as PI, OR or NOT. Matching a mere prefix
  // would read an operator or a function here instead of six new variables.
  EXPECT_EQ(Num("PIX + ORDER + NOTE + ANDY + SQRTX + LENGTHS"), 0);
  EXPECT_EQ(v.ErrorCode, 0);
  EXPECT_EQ(v.VarStack->Count(), 6u);
  // New variables are appended in reading order, so the last name of the expression is the last
  // item.
  EXPECT_EQ(v.VarStack->Items.back()->Name, "LENGTHS");
}

TEST_F(EvaluateTest, ANewNumericNameIsCreatedWithZero) {
  EXPECT_EQ(Num("zz + 1"), 1);
  ASSERT_EQ(v.VarStack->Count(), 1u);
  // Names are stored in upper case, which is why zz and ZZ are one variable.
  EXPECT_EQ(v.VarStack->Items[0]->Name, "ZZ");
  EXPECT_EQ(v.VarStack->Items[0]->Kind, skNumber);
  // A second read finds it rather than making another.
  EXPECT_EQ(Num("ZZ"), 0);
  EXPECT_EQ(v.VarStack->Count(), 1u);
}

TEST_F(EvaluateTest, ALongNameIsReadWhole) {
  const std::string name(300, 'Q');
  ASSERT_TRUE(v.VarStack->SetNumVar(name, 0, nullptr, 5));
  // 5 + 5 * 2 is 15. A name cut short would miss the stored variable and create another, which the
  // count below would show.
  EXPECT_EQ(Num(name + " + " + name + " * 2"), 15);
  EXPECT_EQ(v.VarStack->Count(), 1u);
}

TEST_F(EvaluateTest, AnUnknownArrayFailsAndCreatesNothing) {
  // A plain name is created on first use, but an indexed one must already exist, because reading
  // it gives no size to create it with.
  EXPECT_EQ(Num("zz[1]"), 0);
  EXPECT_EQ(v.ErrorCode, erUndefinedArray);
  EXPECT_EQ(v.ErrorColumn, 0);  // taken over from the stack, without a column
  EXPECT_EQ(v.VarStack->Count(), 0u);
}

TEST_F(EvaluateTest, IndicesAreTruncatedTowardZero) {
  DimNum("A", 5);
  SetNum("A", 0, 4);
  SetNum("A", 2, 7);
  // a[2.9] reads element 2 and a[-0.5] reads element 0. Indices beyond 32 bits, such as 3e9, must
  // fail and not wrap round into the array. A wrong number of indices, none or two for this one
  // dimension, gives erArrayTooLarge.
  struct {
    const char* text;
    double value;
    int32_t code;
  } cases[] = {
      {"a[2.9]", 7, 0},         {"a[-0.5]", 4, 0},
      {"A[1 + 1] * 2", 14, 0},  {"a[-1]", 0, erIndexOutOfRange},
      {"a[5]", 0, erIndexOutOfRange}, {"a[3e9]", 0, erIndexOutOfRange},
      {"a[-3e9]", 0, erIndexOutOfRange}, {"a", 0, erArrayTooLarge},
      {"a[1, 2]", 0, erArrayTooLarge},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Num(c.text), c.value) << c.text;
    EXPECT_EQ(v.ErrorCode, c.code) << c.text;
  }
}

TEST_F(EvaluateTest, AnIndexListWithoutItsBracketFailsBehindTheTokenFound) {
  DimNum("A", 5);
  // "]" missing at the end: the column is clamped to just after the text.
  EXPECT_EQ(Num("a[1"), 0);
  EXPECT_EQ(v.ErrorCode, erRBracketMissing);
  EXPECT_EQ(v.ErrorColumn, 4);
  // The 3 found in place of the bracket stands in column 9, so the error is reported in column 10.
  EXPECT_EQ(Num("a[1 + 2 3]"), 0);
  EXPECT_EQ(v.ErrorCode, erRBracketMissing);
  EXPECT_EQ(v.ErrorColumn, 10);
  // An error inside the list wins over the bracket.
  EXPECT_EQ(Num("a[1 / 0"), 0);
  EXPECT_EQ(v.ErrorCode, erDivisionByZero);
}

TEST_F(EvaluateTest, AStackErrorIsReplacedByALaterError) {
  // The unknown array leaves an error with column 0, and such an error does not block a later one.
  // OR still evaluates its right side, where LOG(0) puts its own error and column in place.
  EXPECT_EQ(Num("b[1] OR LOG(0)"), 0);
  EXPECT_EQ(v.ErrorCode, erFloatingPointError);
  EXPECT_EQ(v.ErrorColumn, 1);
}

TEST_F(EvaluateTest, OrAndAndEvaluateEveryOperandAfterAFailure) {
  // The operands after the failed one still create their variables.
  EXPECT_EQ(Num("1 / 0 OR fresh AND other"), 0);
  EXPECT_EQ(v.ErrorCode, erDivisionByZero);
  // There is no short cut after an error: FRESH and OTHER both exist, and the text has been read
  // to its end.
  EXPECT_EQ(v.VarStack->Count(), 2u);
  EXPECT_EQ(Rest(), "");
}

TEST_F(EvaluateTest, ALaterErrorDoesNotReplaceALatchedOne) {
  // The missing parenthesis is noticed after the division by zero, whose error has a column and
  // therefore stays.
  EXPECT_EQ(Num("(1 OR 1 / 0"), 0);
  EXPECT_EQ(v.ErrorCode, erDivisionByZero);
}

TEST_F(EvaluateTest, TheEvaluatorNeverClearsTheError) {
  v.Load("1 + 1");
  // An error set beforehand survives an evaluation that succeeds. Whoever starts a new evaluation
  // has to clear it, which Load does here.
  SetError(v, erToExpected, 3);
  EvalNumExpr(v);
  EXPECT_EQ(v.ErrorCode, erToExpected);
  EXPECT_EQ(v.ErrorColumn, 3);
}

TEST_F(EvaluateTest, EvaluationsFollowOneAnotherOnTheSameText) {
  v.Load("1 + 2, 3 * 4");
  EXPECT_EQ(EvalNumExpr(v), 3);
  // The first evaluation gave the comma back, so it is the next token; the second then starts
  // right behind it.
  EXPECT_EQ(ScanToken(v), ',');
  EXPECT_EQ(EvalNumExpr(v), 12);
  EXPECT_EQ(ScanToken(v), tkEnd);
}

TEST_F(EvaluateTest, UncheckedTokensTakeTheTextOfTheLastToken) {
  // tkEnd leaves Token as the last number read.
  EXPECT_EQ(Num("1 +"), 2);
  // No number can be read from the name of a string variable, so the first factor is 0 and so is
  // the product.
  EXPECT_EQ(Num("a$ * 3"), 0);
}

// ----- strings -----

TEST_F(EvaluateTest, StringFactors) {
  // Joining goes on while a plus follows, and the first other token stays unread with its blank:
  // "x" TO 3 leaves " TO 3". None of these cases raises an error, not even the plain name, which
  // gives an empty string.
  struct {
    const char* text;
    const char* value;
    const char* rest;
  } cases[] = {
      {"\"ab\" + \"cd\"", "abcd", ""},
      {"(\"ab\") + \"c\"", "abc", ""},
      {"\"a, b\" + NL$ + TAB$", "a, b\n\t", ""},
      {"\"x\" TO 3", "x", " TO 3"},
      {"\"x\" + \"y\", \"z\"", "xy", ", \"z\""},
      {"NL$[1]", "\n", "[1]"},
      // Unchecked text: a number as written, a plain name reads nothing.
      {"\"A\" + 10", "A10", ""},
      {"abc \"d\"", "", " \"d\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Str(c.text), c.value) << c.text;
    EXPECT_EQ(v.ErrorCode, 0) << c.text;
    EXPECT_EQ(Rest(), c.rest) << c.text;
  }
}

TEST_F(EvaluateTest, StringVariables) {
  // An unknown string variable is created empty, so only the exclamation mark remains.
  EXPECT_EQ(Str("new$ + \"!\""), "!");
  ASSERT_EQ(v.VarStack->Count(), 1u);
  EXPECT_EQ(v.VarStack->Items[0]->Name, "NEW$");
  EXPECT_EQ(v.VarStack->Items[0]->Kind, skString);

  // A$ and A are different variables.
  ASSERT_TRUE(v.VarStack->SetNumVar("A", 0, nullptr, 1));
  ASSERT_TRUE(v.VarStack->SetStrVar("A$", 0, nullptr, "text"));
  EXPECT_EQ(Str("a$ + a$"), "texttext");

  // Three elements give the indices 0 to 2, which makes s$[3] below the first one out of range.
  uint32_t size = 3;
  ASSERT_TRUE(v.VarStack->NewStrVar("S$", 1, &size));
  int32_t one = 1;
  ASSERT_TRUE(v.VarStack->SetStrVar("S$", 1, &one, "q"));
  // The index 0.7 is cut to 0, and that element is still empty, so the joined result is just "q".
  EXPECT_EQ(Str("s$[1] + s$[0.7]"), "q");
  EXPECT_EQ(Str("s$[1"), "");
  EXPECT_EQ(v.ErrorCode, erRBracketMissing);
  EXPECT_EQ(Str("s$[3]"), "");
  EXPECT_EQ(v.ErrorCode, erIndexOutOfRange);
  EXPECT_EQ(Str("t$[0]"), "");
  EXPECT_EQ(v.ErrorCode, erUndefinedArray);
}

TEST_F(EvaluateTest, AStringInParenthesesWithoutItsParenFailsJustAfterIt) {
  EXPECT_EQ(Str("(\"a\""), "");
  EXPECT_EQ(v.ErrorCode, erRParenMissing);
  EXPECT_EQ(v.ErrorColumn, 5);
  EXPECT_EQ(Str("(\"ab\" + \"c\" 1"), "");
  // The column is just behind the closing quote of "c", not behind the 1 found in column 13; a
  // missing bracket in an index list is reported behind the token found.
  EXPECT_EQ(v.ErrorColumn, 12);
}

TEST_F(EvaluateTest, AFailedStringExpressionDropsWhatWasJoined) {
  // The failure comes after "ab" was read, yet the result is empty: callers never get a
  // half-joined string.
  EXPECT_EQ(Str("\"ab\" + SUB$(\"x\", 1, 2000000) + \"c\""), "");
  EXPECT_EQ(v.ErrorCode, erInvalidArgument);
  EXPECT_EQ(Str("\"ab\" + z$[1]"), "");
  EXPECT_EQ(v.ErrorCode, erUndefinedArray);
}

// ----- arguments -----

TEST_F(EvaluateTest, NumericAndStringArguments) {
  // Each argument function reads its own parentheses and stops behind the closing one, so two
  // calls can follow each other on one text.
  v.Load("(1 + 2) (\"a\" + \"b\")");
  EXPECT_EQ(EvalNumArg(v), 3);
  EXPECT_EQ(EvalStrArg(v), "ab");
  EXPECT_EQ(v.ErrorCode, 0);

  struct {
    const char* text;
    bool numeric;
    int32_t code;
  } cases[] = {
      {"1", true, erLParenExpected},     {"(1", true, erRParenMissing},
      {"(1 / 0)", true, erDivisionByZero}, {"\"a\"", false, erLParenExpected},
      {"(\"a\"", false, erRParenMissing}, {"(z$[1])", false, erUndefinedArray},
  };
  for (const auto& c : cases) {
    v.Load(c.text);
    if (c.numeric)
      EXPECT_EQ(EvalNumArg(v), 0) << c.text;
    else
      EXPECT_EQ(EvalStrArg(v), "") << c.text;
    EXPECT_EQ(v.ErrorCode, c.code) << c.text;
  }
}

// The argument lists of the graph, file and function words: every argument is read before anything else, and
// nothing after an argument that failed, a stack error without a column included.
TEST_F(EvaluateTest, NamedArgumentLists) {
  struct {
    const char* text;
    int numbers;  // -1: "(" name "," text ")"
    int32_t code;
    const char* rest;
  } cases[] = {
      {"(\"g\", 1.5, 2) : x", 2, 0, " : x"},
      {"(\"g\") 1", 0, 0, " 1"},
      {"(\"f\", \"t\" + \"u\") 1", -1, 0, " 1"},
      {"\"g\", 1, 2)", 2, erLParenExpected, ", 1, 2)"},
      {"(\"g\" 1, 2)", 2, erCommaExpected, ", 2)"},
      {"(\"g\", 1 2)", 2, erCommaExpected, ")"},
      {"(\"g\", 1, 2, 3)", 2, erRParenMissing, " 3)"},
      {"(\"g\", 1, 2", 2, erRParenMissing, ""},
      {"(\"g\", 1 / 0, 2)", 2, erDivisionByZero, ", 2)"},
      {"(z$[1], 1, 2)", 2, erUndefinedArray, ", 1, 2)"},
      {"(\"f\" \"t\")", -1, erCommaExpected, ")"},
      {"(\"f\", z$[1])", -1, erUndefinedArray, ")"},
      {"(\"f\", \"t\"", -1, erRParenMissing, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    v.Load(c.text);
    std::string name, text;
    // Starting values that no case expects, so a number that was not stored cannot pass for one
    // that was read.
    double numbers[2] = {-1, -1};
    // The span covers just the first c.numbers elements. With 0 it is empty, and the list is a
    // name alone in parentheses.
    const bool read = c.numbers < 0 ? ReadNameAndText(v, name, text)
                                    : ReadNameAndNumbers(v, name, std::span<double>(numbers, c.numbers));
    EXPECT_EQ(read, c.code == 0);
    EXPECT_EQ(v.ErrorCode, c.code) << ErrorText(v);
    if (c.code == 0) {
      EXPECT_EQ(name, c.numbers < 0 ? "f" : "g");
      if (c.numbers == 2) {
        EXPECT_EQ(numbers[0], 1.5);
        EXPECT_EQ(numbers[1], 2);
      }
      if (c.numbers < 0) {
        EXPECT_EQ(text, "tu");
      }
    } else if (c.code < erRunTimeClass) {
      // Codes below erRunTimeClass are the syntax errors and carry column 1 here. Other failures
      // are left out of this check because a stack error has no column.
      EXPECT_EQ(v.ErrorColumn, 1);
    }
    // Shows how far reading went. An unexpected token has been consumed, so ("g" 1, 2) leaves ",
    // 2)", whereas a failed argument leaves the comma after it.
    EXPECT_EQ(Rest(), c.rest);
  }
}

// ----- index lists -----

TEST_F(EvaluateTest, IndexListReadsUpToItsEnd) {
  TIndexArray place;
  // The text starts behind the opening bracket, and the closing one is left unread: the caller
  // handles both.
  v.Load("2.9, -2.7, 1 + 1) rest");
  EXPECT_EQ(EvalIndexList(v, place), 3);
  ASSERT_TRUE(place);
  EXPECT_EQ(place[0], 2);
  EXPECT_EQ(place[1], -2);
  EXPECT_EQ(place[2], 2);
  EXPECT_EQ(Rest(), ") rest");

  // An array already in the place is used again.
  const int32_t* before = place.get();
  // A shorter list overwrites only the front of the array, so the returned count, not the array,
  // tells how many indices are valid.
  v.Load("7");
  EXPECT_EQ(EvalIndexList(v, place), 1);
  EXPECT_EQ(place.get(), before);
  EXPECT_EQ(place[0], 7);
}

TEST_F(EvaluateTest, IndexListCountsTheFailedIndex) {
  TIndexArray place;
  v.Load("1, 2 / 0, 3");
  // The list stops at the failed second index but counts it, and the 3 is not read. A caller must
  // look at ErrorCode before it uses the indices.
  EXPECT_EQ(EvalIndexList(v, place), 2);
  EXPECT_EQ(v.ErrorCode, erDivisionByZero);
}

TEST_F(EvaluateTest, IndexListTakesAtMostMaxIndices) {
  std::string list;
  // Builds "0,1,2" and so on, each index equal to its position, so the last one can be checked by
  // value.
  for (int i = 0; i < MaxIndices; ++i) list += (i ? "," : "") + std::to_string(i);
  TIndexArray place;
  v.Load(list);
  EXPECT_EQ(EvalIndexList(v, place), MaxIndices);
  EXPECT_EQ(v.ErrorCode, 0);
  EXPECT_EQ(place[MaxIndices - 1], MaxIndices - 1);

  v.Load(list + ",5");
  // The extra index is refused and the count stays at MaxIndices, so nothing is written behind the
  // array.
  EXPECT_EQ(EvalIndexList(v, place), MaxIndices);
  EXPECT_EQ(v.ErrorCode, erArrayTooLarge);
  EXPECT_EQ(v.ErrorColumn, 1);

  EXPECT_EQ(Num("a[" + list + ",1]"), 0);
  EXPECT_EQ(v.ErrorCode, erArrayTooLarge);
  EXPECT_EQ(v.ErrorColumn, 1);
}

// ----- nesting -----

std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
  // Nested(2, "(", "1", ")") gives "((1))". An empty close serves NOT, which has nothing to close.
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST_F(EvaluateTest, NestingUpToTheLimitIsEvaluated) {
  EXPECT_EQ(Num(Nested(MaxEvalDepth, "(", "1", ")")), 1);
  EXPECT_EQ(v.ErrorCode, 0);
  // Each NOT flips the value, so the expected 0 depends on MaxEvalDepth being even.
  EXPECT_EQ(Num(Nested(MaxEvalDepth, "NOT ", "0", "")), 0);
  EXPECT_EQ(v.ErrorCode, 0);
  EXPECT_EQ(Str(Nested(MaxEvalDepth, "(", "\"s\"", ")")), "s");
  EXPECT_EQ(v.ErrorCode, 0);
  // The innermost ABS turns -2 into 2 and the others leave it. One call counts as one level, even
  // with its parentheses.
  EXPECT_EQ(Num(Nested(MaxEvalDepth, "ABS(", "-2", ")")), 2);
  EXPECT_EQ(v.ErrorCode, 0);
}

TEST_F(EvaluateTest, DeeperNestingFailsWithStackOverflow) {
  // One level past the limit is the first depth to fail. The depth of 100000 shows that the
  // evaluator's own limit ends the recursion before the program's stack runs out, whichever
  // construct nests.
  const std::string deep[] = {
      Nested(MaxEvalDepth + 1, "(", "1", ")"), Nested(MaxEvalDepth + 1, "NOT ", "0", ""),
      Nested(100000, "(", "1", ")"),           Nested(100000, "NOT ", "1", ""),
      Nested(100000, "SQR(", "1", ")"),        Nested(100000, "a[", "1", "]"),
      Nested(100000, "1 + (", "1", ")"),
  };
  for (const auto& text : deep) {
    EXPECT_EQ(Num(text), 0) << text.substr(0, 20);
    // Only the start of the text goes into the message, since some of these run to hundreds of
    // thousands of characters.
    EXPECT_EQ(v.ErrorCode, erStackOverflow) << text.substr(0, 20);
    EXPECT_EQ(v.ErrorColumn, 1);
  }
  EXPECT_EQ(Str(Nested(100000, "(", "\"s\"", ")")), "");
  EXPECT_EQ(v.ErrorCode, erStackOverflow);
  EXPECT_EQ(Str(Nested(100000, "SUB$(", "\"s\"", ", 1, 1)")), "");
  EXPECT_EQ(v.ErrorCode, erStackOverflow);
  // The guard is released on the way out: a normal expression evaluates afterwards.
  EXPECT_EQ(Num(Nested(MaxEvalDepth, "(", "1", ")")), 1);
  EXPECT_EQ(v.ErrorCode, 0);
}

TEST_F(EvaluateTest, NestedIndexListsKeepTheirOwnIndices) {
  DimNum("A", 5);
  // Fills A with 1, 2, 3, 4, 0, so each element names the next one and a wrong index shows in the
  // result.
  for (int i = 0; i < 5; ++i) SetNum("A", i, (i + 1) % 5);
  // a[a[a[0]]] = a[a[1]] = a[2] = 3
  EXPECT_EQ(Num("a[a[a[0]]] + a[4]"), 3);
  uint32_t dims[2] = {3, 3};
  ASSERT_TRUE(v.VarStack->NewNumVar("M", 2, dims));
  int32_t at[2] = {2, 1};
  ASSERT_TRUE(v.VarStack->SetNumVar("M", 2, at, 9));
  // The indices are a[1] = 2 and a[0] * 1 = 1, the place of the 9. Reading the inner lists must
  // not overwrite the outer indices already collected.
  EXPECT_EQ(Num("m[a[1], a[0] * 1]"), 9);
}

// ----- conversions -----

TEST(Conversions, TruncToInt32) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Values outside the range are clamped to the nearest limit and NaN gives 0, because a plain C++
  // cast of them is undefined. 2147483647.9 is still in range once its fraction is cut off.
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {2.9, 2},          {-2.7, -2},         {-0.5, 0},
      {0, 0},            {nan, 0},           {2147483647.0, INT32_MAX},
      {2147483647.9, INT32_MAX}, {2147483648.0, INT32_MAX}, {3e9, INT32_MAX},
      {-2147483648.0, INT32_MIN}, {-2147483648.9, INT32_MIN}, {-3e9, INT32_MIN},
      {inf, INT32_MAX},  {-inf, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncToInt32(c.in), c.out) << c.in;
}

TEST(Conversions, TruncToInt64AndLow32) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(TruncToInt64(-2.9), -2);
  // The literal is 2^53 + 1, which a double cannot hold; it is rounded to the even neighbour
  // before the call.
  EXPECT_EQ(TruncToInt64(9007199254740993.0), 9007199254740992);
  EXPECT_EQ(TruncToInt64(nan), 0);
  EXPECT_EQ(TruncToInt64(1e19), INT64_MAX);
  EXPECT_EQ(TruncToInt64(-1e19), INT64_MIN);
  EXPECT_EQ(TruncToInt64(-9223372036854775808.0), INT64_MIN);

  EXPECT_EQ(TruncLow32(2.9), 2);
  EXPECT_EQ(TruncLow32(-2.9), -2);
  // Unlike TruncToInt32 this keeps the low 32 bits and wraps: 4294967297 is 2^32 + 1 and gives 1,
  // and 2147483648 gives INT32_MIN.
  EXPECT_EQ(TruncLow32(4294967297.0), 1);
  EXPECT_EQ(TruncLow32(2147483648.0), INT32_MIN);
  EXPECT_EQ(TruncLow32(3e9), static_cast<int32_t>(3000000000u));
  EXPECT_EQ(TruncLow32(nan), 0);
  EXPECT_EQ(TruncLow32(inf), -1);  // the low word of INT64_MAX
  // Minus infinity is first clamped to INT64_MIN, whose low 32 bits are all zero.
  EXPECT_EQ(TruncLow32(-inf), 0);
}

}  // namespace
