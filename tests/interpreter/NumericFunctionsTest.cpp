// Tests of the numeric functions and the random generator of RND.
#include "Code.h"
#include "Execute.h"
#include "TextEvaluate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The value of the compiled expression, with its error in v; the reading of the text must give the same, and
// ReadTo is where it stopped.
class NumericFunctionsTest : public testing::Test {
 protected:
  TVariables v{nullptr, nullptr, nullptr};
  int32_t ReadTo = 0;  // the Cursor that the reading of the text left

  // Evaluates the text twice, first by reading it directly and then by running its compiled form,
  // and returns the compiled result. The error fields of v afterwards belong to the compiled run.
  // Pass false for compare when the expression draws random numbers, since the two evaluations
  // then differ by design.
  double Num(std::string_view text, bool compare = true) {
    v.Load(text);
    const double reference = EvalNumExpr(v);
    // Error, column and cursor are copied out here because the second Load resets all three.
    const int error = v.ErrorCode;
    const int column = v.ErrorColumn;
    ReadTo = v.Cursor;
    v.Load(text);
    const double x = RunNumExpression(v, *CompileExpression(std::string(text), true));
    if (compare) {
      // Comparing the bit patterns is stricter than ==: it tells 0 from -0, and it also lets two
      // identical NaNs count as equal.
      EXPECT_EQ(std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(reference)) << text;
      EXPECT_EQ(v.ErrorCode, error) << text;
      EXPECT_EQ(v.ErrorColumn, column) << text;
    }
    return x;
  }
};

constexpr double Pi = 3.141592653589793;

struct ValueCase {
  const char* text;
  double value;
};

// GoogleTest calls PrintTo to describe a parameter. Without it the struct would be shown as a dump
// of its bytes, including a pointer that changes between runs.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FunctionValueTest : public NumericFunctionsTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(FunctionValueTest, Value) {
  const ValueCase& c = GetParam();
  // The tolerance of 4 units in the last place covers differences in the mathematical library; the
  // exact match between the two evaluations is checked inside Num.
  EXPECT_DOUBLE_EQ(Num(c.text), c.value);
  EXPECT_EQ(v.ErrorCode, 0) << ErrorText(v);
  // ReadTo is one-based, hence the - 1 to get a string index. From there only blanks may remain,
  // which shows that the reading used up the whole expression and did not stop early with a
  // plausible value.
  EXPECT_EQ(v.Text.find_first_not_of(' ', static_cast<size_t>(ReadTo - 1)), std::string::npos)
      << "left unread: " << v.Text.substr(static_cast<size_t>(ReadTo - 1));
}

// TRUNC rounds towards minus infinity, so -2.5 gives -3. 4503599627370497 is 2^52 + 1, which a
// detour through a 32-bit integer would destroy. In POW(-8, 1 / 3 * 3) the exponent rounds to
// exactly 1, so the negative base is accepted. EXP(-800) underflows to 0 without an error.
INSTANTIATE_TEST_SUITE_P(
    Math, FunctionValueTest,
    testing::Values(ValueCase{"SQR(1E149)", 1e149 * 1e149}, ValueCase{"SQR(-3)", 9}, ValueCase{"SQRT(0)", 0},
                    ValueCase{"SQRT(16)", 4}, ValueCase{"ABS(-0.5)", 0.5}, ValueCase{"ABS(2)", 2},
                    ValueCase{"LOG(100)", 2}, ValueCase{"LN(1)", 0}, ValueCase{"LN(EXP(2))", 2},
                    ValueCase{"EXP(0)", 1}, ValueCase{"EXP(690)", std::exp(690.0)}, ValueCase{"EXP(-800)", 0},
                    ValueCase{"POW(2, 10)", 1024}, ValueCase{"POW(-8, 1 / 3 * 3)", -8}, ValueCase{"POW(0, 0)", 1},
                    ValueCase{"SIN(0)", 0}, ValueCase{"COS(0)", 1}, ValueCase{"TAN(0)", 0},
                    ValueCase{"SIN(PI / 2)", 1}, ValueCase{"ARCTAN(1)", Pi / 4}, ValueCase{"ARCSIN(1)", Pi / 2},
                    ValueCase{"ARCCOS(-1)", Pi}, ValueCase{"ARCCOS(1)", 0}, ValueCase{"TRUNC(2.7)", 2},
                    ValueCase{"TRUNC(-2.5)", -3}, ValueCase{"TRUNC(-3)", -3},
                    ValueCase{"TRUNC(4503599627370497)", 4503599627370497.0},
                    ValueCase{"sqr(2) + Sqrt(4) * abs(-1)", 6}));

// VAL takes the longest leading number and ignores the rest, so "12.5abc" is 12.5, and a text
// without a number is 0, not an error. COMP yields -1, 0 or 1, and a text that is a prefix of the
// other is the smaller one. ASC gives 0 both for an empty text and for a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, FunctionValueTest,
    testing::Values(ValueCase{"VAL(\"12.5abc\")", 12.5}, ValueCase{"VAL(\"  -3E2\")", -300},
                    ValueCase{"VAL(\"abc\")", 0}, ValueCase{"VAL(\"\")", 0}, ValueCase{"VAL(\"1,5\")", 1},
                    ValueCase{"VAL(\"1\" + \"5\") * 2", 30}, ValueCase{"COMP(\"ABC\", \"ABD\")", -1},
                    ValueCase{"COMP(\"abc\", \"ABC\")", 1}, ValueCase{"COMP(\"AB\", \"ABC\")", -1},
                    ValueCase{"COMP(\"ABC\", \"AB\")", 1}, ValueCase{"COMP(\"\", \"\")", 0},
                    ValueCase{"COMP(\"x\" + \"y\", \"xy\")", 0},
                    // Bytes compare unsigned: 200 is above 'A'.
                    ValueCase{"COMP(CHR$(200), \"A\")", 1}, ValueCase{"ASC(\"A\")", 65},
                    ValueCase{"ASC(\"AB\")", 65}, ValueCase{"ASC(\"\")", 0}, ValueCase{"ASC(CHR$(200))", 200},
                    ValueCase{"ASC(CHR$(0))", 0}));

struct ErrorCase {
  const char* text;
  int32_t code;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FunctionErrorTest : public NumericFunctionsTest, public testing::WithParamInterface<ErrorCase> {};

// A failed expression evaluates to 0 and reports column 1 wherever the fault lies: in "POW(2 3)"
// the comma is missing around column 6, yet the column is still 1.
TEST_P(FunctionErrorTest, Fails) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(Num(c.text), 0);
  EXPECT_EQ(v.ErrorCode, c.code) << ErrorText(v);
  EXPECT_EQ(v.ErrorColumn, 1);
}

// The results are limited to a magnitude of 1e300: SQR(1E151) would be 1e302, and e^691 is about
// 1.3e300 while e^690 stays below the limit. POW reports every bad result as overflow, including
// the NaN of POW(-8, 0.5) and the infinity of POW(0, -1).
INSTANTIATE_TEST_SUITE_P(
    Guards, FunctionErrorTest,
    testing::Values(ErrorCase{"SQR(1E151)", erFloatingPointOverflow}, ErrorCase{"SQRT(-1)", erSqrtNegative},
                    ErrorCase{"SQRT(-0.0001)", erSqrtNegative}, ErrorCase{"LOG(0)", erFloatingPointError},
                    ErrorCase{"LN(-1)", erFloatingPointError}, ErrorCase{"ARCCOS(1.0000001)", erFloatingPointError},
                    ErrorCase{"ARCSIN(-1.5)", erFloatingPointError}, ErrorCase{"EXP(691)", erFloatingPointOverflow},
                    ErrorCase{"POW(10, 301)", erFloatingPointOverflow},
                    ErrorCase{"POW(-10, 301)", erFloatingPointOverflow},
                    ErrorCase{"POW(-8, 0.5)", erFloatingPointOverflow},
                    ErrorCase{"POW(0, -1)", erFloatingPointOverflow},
                    // The guard of LOG sees the 0 of the failed argument and replaces the stack's error.
                    ErrorCase{"LOG(A[1])", erFloatingPointError}, ErrorCase{"LN(A[1])", erFloatingPointError}));

// Missing parentheses and commas each have their own code. In the last two cases the argument
// itself fails, and its division error must survive the enclosing function.
INSTANTIATE_TEST_SUITE_P(
    Lists, FunctionErrorTest,
    testing::Values(ErrorCase{"SQR 2", erLParenExpected}, ErrorCase{"SQRT(4", erRParenMissing},
                    ErrorCase{"SIN 1", erLParenExpected}, ErrorCase{"VAL \"1\"", erLParenExpected},
                    ErrorCase{"VAL(\"1\"", erRParenMissing}, ErrorCase{"ASC(\"1\"", erRParenMissing},
                    ErrorCase{"POW 2, 3", erLParenExpected}, ErrorCase{"POW(2 3)", erCommaExpected},
                    ErrorCase{"POW(2, 3", erRParenMissing}, ErrorCase{"COMP(\"a\" \"b\")", erCommaExpected},
                    ErrorCase{"COMP(\"a\", \"b\"", erRParenMissing}, ErrorCase{"ABS(1 / 0)", erDivisionByZero},
                    ErrorCase{"POW(1 / 0, 2)", erDivisionByZero}));

// In contrast to LOG and LN, whose guards overwrite an argument's error, the functions taking
// texts pass it on unchanged.
TEST_F(NumericFunctionsTest, AFailedTextArgumentKeepsItsError) {
  EXPECT_EQ(Num("COMP(z$[1], \"b\")"), 0);
  EXPECT_EQ(v.ErrorCode, erUndefinedArray);
  EXPECT_EQ(Num("VAL(z$[1])"), 0);
  EXPECT_EQ(v.ErrorCode, erUndefinedArray);
}

TEST_F(NumericFunctionsTest, ResultGuardsAcceptTheirBounds) {
  // SQR(1E150) is 1e300 to within a rounding: the result passes or fails by that exact value.
  const double square = 1e150 * 1e150;
  // The limit itself is accepted, because only a value above 1e300 fails. The expectation is
  // computed from the same product, so the test holds whichever way that product rounds.
  EXPECT_EQ(Num("SQR(1E150)"), square > 1e300 ? 0 : square);
  EXPECT_EQ(v.ErrorCode, square > 1e300 ? erFloatingPointOverflow : 0);
  EXPECT_EQ(Num("POW(10, 300)"), std::pow(10.0, 300.0));
  EXPECT_EQ(v.ErrorCode, 0);
  // An odd exponent keeps the sign: about -1e299 passes, so the guard looks at the magnitude and
  // does not reject negative results.
  EXPECT_EQ(Num("POW(-10, 299)"), std::pow(-10.0, 299.0));
  EXPECT_EQ(v.ErrorCode, 0);
}

TEST_F(NumericFunctionsTest, AFunctionValueGoesThroughTheProductTest) {
  // 1e300 passes POW's guard, then fails the magnitude test of the product.
  EXPECT_EQ(Num("POW(10, 300) * 10"), 0);
  EXPECT_EQ(v.ErrorCode, erFloatingPointOverflow);
}

TEST_F(NumericFunctionsTest, TrigonometryWithoutGuardsReturnsTheLibraryValue) {
  EXPECT_DOUBLE_EQ(Num("SIN(1E20)"), std::sin(1e20));
  // Pi / 2 as a double lies slightly off the true pole, so the tangent is a huge finite number
  // (about 1.6e16) and raises no error.
  EXPECT_DOUBLE_EQ(Num("TAN(PI / 2)"), std::tan(Pi / 2));
  EXPECT_EQ(v.ErrorCode, 0);
}

TEST_F(NumericFunctionsTest, RndReadsNothing) {
  const double r = Num("RND[1]", false);  // the reading draws another number
  EXPECT_GE(r, 0);
  EXPECT_LE(r, 1);
  // RND takes up three characters, so the reading stops with the cursor at 4, and the text from
  // index 3 must still be "[1]".
  EXPECT_EQ(v.Text.substr(static_cast<size_t>(ReadTo - 1), 3), "[1]");
}

// ----- RND -----

// The generator written out independently: a 128-bit product reduced modulo 2^64.
struct ReferenceGenerator {
  uint64_t state;
  // Scrambles the seed with one linear step and keeps the low 32 bits, so the upper half of the
  // state starts at zero. Seed 0 gives state 1. The 64-bit product cannot overflow, as the factor
  // is below 2^25.
  explicit ReferenceGenerator(uint32_t seed) {
    const uint32_t low = static_cast<uint32_t>((static_cast<uint64_t>(seed) * 22695477ull + 1ull) & 0xFFFFFFFFull);
    state = low;
  }
  // Advances the state first and then returns bits 32 to 62 of it. From state 1 (seed 0) the
  // product is 346 * 2^32 + 20022, so the first draw is 346.
  uint32_t Next() {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(state) * ((static_cast<unsigned __int128>(346) << 32) | 20021u) + 1u;
    // The narrowing cast is the reduction modulo 2^64.
    state = static_cast<uint64_t>(product);
    return static_cast<uint32_t>(state >> 32) & 0x7FFFFFFFu;
  }
};

TEST(RandomGenerator, FollowsTheSequenceOfItsSeed) {
  for (const uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu, 1700000000u}) {
    // The generator under test keeps one state shared by the whole process, so each sequence has
    // to begin with its own seeding and no test may rely on what another one left.
    SeedRandom(seed);
    ReferenceGenerator reference(seed);
    for (int i = 0; i < 1000; ++i) {
      const uint32_t g = reference.Next();
      const double r = NextRandom();
      // Multiplying by 2147483647 and rounding recovers the integer draw exactly, which pins the
      // sequence itself. The ASSERT forms leave at the first mismatch instead of reporting up to a
      // thousand follow-up failures.
      ASSERT_EQ(std::llround(r * 2147483647.0), g) << "seed " << seed << " draw " << i;
      // The tolerance is just above 2^-52, enough for a last-bit difference in how the division is
      // carried out.
      ASSERT_NEAR(r, g / 2147483647.0, 2.5e-16);
      ASSERT_GE(r, 0);
      ASSERT_LE(r, 1);
    }
  }
}

// The range of RND is closed at both ends: 2147483647 / 2147483647 is exactly 1. Code that scales
// a draw to an index must therefore expect the upper end as well.
TEST(RandomGenerator, TheLargestDrawGivesExactlyOne) {
  // Seeds whose first draw is 2147483647 and 0.
  SeedRandom(1262181733u);
  // Confirms with the independent generator that the seed really produces the extreme draw, so
  // that a failure of the next check points at NextRandom.
  EXPECT_EQ(ReferenceGenerator(1262181733u).Next(), 0x7FFFFFFFu);
  EXPECT_EQ(NextRandom(), 1.0);
  SeedRandom(3840612678u);
  EXPECT_EQ(ReferenceGenerator(3840612678u).Next(), 0u);
  EXPECT_EQ(NextRandom(), 0.0);
}

TEST(RandomGenerator, ReseedingRepeatsTheSequence) {
  SeedRandom(42);
  const double a = NextRandom();
  const double b = NextRandom();
  SeedRandom(42);
  EXPECT_EQ(NextRandom(), a);
  EXPECT_EQ(NextRandom(), b);
  // Rules out a generator that returns one constant, which would pass the two checks above.
  EXPECT_NE(a, b);
}

}  // namespace
