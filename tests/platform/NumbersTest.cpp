// Number parsing and formatting: Atof, FloatToStr, FormatFloat, DecimalSeparator, AnsiUpperCase.
#include "Numbers.h"

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using platform::Atof;
using platform::DecimalSeparator;
using platform::FloatToStr;
using platform::FormatFloat;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every formatting test starts from '.' and gives back the separator it found.
class NumbersTest : public testing::Test {
 protected:
  // The current value must be saved before '.' is written over it: DecimalSeparator() hands out
  // the setting itself, so the assignment outlasts the test.
  void SetUp() override {
    saved_ = DecimalSeparator();
    DecimalSeparator() = '.';
  }
  // Runs after a failed assertion too, so a test that sets ',' does not pass it on. The
  // DecimalSeparator test below relies on this, because it compares the setting with the system's
  // locale.
  void TearDown() override { DecimalSeparator() = saved_; }

 private:
  char saved_ = '.';
};

// Switches the process locale for one test and restores it afterwards.
class ProcessLocale {
 public:
  // A null name only queries the locale. The returned pointer may be invalidated by the next
  // setlocale call, so the name is copied into a string before the body switches.
  explicit ProcessLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    // setlocale returns null for a locale that is not installed and leaves the current one in
    // place, so the destructor then restores what is already set.
    active_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  // Also runs when GTEST_SKIP or a failed ASSERT leaves the test early.
  ~ProcessLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  // A copy would restore the locale a second time, at the end of its own lifetime.
  ProcessLocale(const ProcessLocale&) = delete;
  ProcessLocale& operator=(const ProcessLocale&) = delete;
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

struct AtofCase {
  // A std::string with an explicit length can hold a NUL inside the text, which a plain char
  // pointer would end at.
  std::string text;
  double expected;
};

// Reads white space, one sign, digits with at most one point, and an exponent only if it has
// digits. "1e+" therefore gives 1, and "2.5E+1.5" stops at the second point and gives 2.5E+1 = 25.
TEST(Atof, LongestDecimalPrefix) {
  // Some literals are split on purpose: in one piece, the 5 after \xA0 would be taken as a further
  // hex digit, and the 5 after \0 as an octal one.
  const AtofCase cases[] = {
      {"", 0},
      {"0", 0},
      {"100", 100},
      {"  -3E2", -300},
      {"12.5abc", 12.5},
      {"1,5", 1},
      {"abc", 0},
      {".5", 0.5},
      {"5.", 5},
      {"-.5e1", -5},
      {"1e", 1},
      {"1e+", 1},
      {"1e-", 1},
      {"1E5", 100000},
      {"1e+2x", 100},
      {"1.5e-3", 0.0015},
      {"2.5E+1.5", 25},
      {"+7", 7},
      {"-0", 0},
      {"007", 7},
      {".", 0},
      {"-", 0},
      {"+-5", 0},
      {"- 5", 0},
      {"e5", 0},
      {"1..5", 1},
      {" \t\n\v\f\r42", 42},
      {"\xC2\xA0" "5", 0},  // a no-break space is not C white space
      {"12345678901234567890", 12345678901234567890.0},
      {"0.1000000000000000055511151231257827", 0.1},
      {"3.14159265358979323846", 3.14159265358979323846},
      {std::string("7\0" "5", 3), 7},
  };
  for (const auto& c : cases) EXPECT_EQ(Atof(c.text), c.expected) << '"' << c.text << '"';
}

// Only decimal numbers are read: the hexadecimal, infinity and NaN forms of strtod give 0 or stop early.
TEST(Atof, NoHexInfinityOrNan) {
  // "0x1A" gives the 0 before the x, and "1p5" the 1 before the p. "inf" and "nan" have no leading
  // digit at all, hence 0.
  const AtofCase cases[] = {
      {"0x1A", 0}, {"0X10", 0}, {"inf", 0},      {"-inf", 0},    {"INFINITY", 0},
      {"nan", 0},  {"NaN", 0},  {"nan(1)", 0},   {"1p5", 1},     {"0x", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Atof(c.text), c.expected) << '"' << c.text << '"';
}

// Too large a number becomes infinity and too small a one becomes zero, both keeping the sign;
// subnormal values are still read exactly.
TEST(Atof, RangeFollowsStrtod) {
  EXPECT_EQ(Atof("1e999"), kInf);
  EXPECT_EQ(Atof("-1e999"), -kInf);
  // This exponent does not fit in 64 bits, so it must saturate rather than wrap round to some
  // ordinary value.
  EXPECT_EQ(Atof("1e99999999999999999999"), kInf);
  EXPECT_EQ(Atof("1" + std::string(400, '0')), kInf);
  EXPECT_EQ(Atof("1.7976931348623157E308"), std::numeric_limits<double>::max());
  EXPECT_EQ(Atof("1e-400"), 0);
  // -0.0 compares equal to 0, so only the sign bit shows that the minus survived the underflow.
  EXPECT_TRUE(std::signbit(Atof("-1e-400")));
  EXPECT_EQ(Atof("1e-99999999999999999999"), 0);
  EXPECT_EQ(Atof("4e-320"), 4e-320);
  EXPECT_EQ(Atof("4.9406564584124654E-324"), std::numeric_limits<double>::denorm_min());
  // The 1 stands at the 401st decimal, so the value is 1E-401 times 1E400 = 0.1. Neither the
  // leading zeros nor the exponent may be judged out of range alone.
  EXPECT_EQ(Atof("0." + std::string(400, '0') + "1e400"), 0.1);
}

TEST(Atof, IgnoresCommaLocale) {
  ProcessLocale german("de_DE.UTF-8");
  if (!german.active()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  // Makes sure the locale really has a decimal comma; otherwise the checks below would prove
  // nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(Atof("1,5"), 1);
  EXPECT_EQ(Atof("1.5"), 1.5);
  EXPECT_EQ(Atof("1e999"), kInf);  // the strtod path must not follow the locale either
  EXPECT_EQ(Atof("-2.5e-400"), 0);
  // This test has no NumbersTest fixture, so it saves and restores the separator by hand. The
  // checks in between are EXPECTs, which do not leave the test before the restore.
  const char saved = DecimalSeparator();
  DecimalSeparator() = '.';
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  EXPECT_EQ(FormatFloat("0.00", 2.125), "2.13");
  DecimalSeparator() = saved;
}

TEST(Atof, UnderUtf8CLocale) {
  ProcessLocale utf8("C.UTF-8");
  if (!utf8.active()) GTEST_SKIP() << "locale C.UTF-8 is not installed";
  EXPECT_EQ(Atof("1.5"), 1.5);
  EXPECT_EQ(Atof("1,5"), 1);
}

struct FloatCase {
  double value;
  const char* expected;
};

// Up to fifteen significant digits without trailing zeros: fixed notation from 0.0001 to below
// 1E15, otherwise an exponent without plus sign or padding. The notation is chosen after rounding,
// so 999999999999999.5 becomes 1E15. Negative zero loses its sign.
TEST_F(NumbersTest, FloatToStrGeneralFormat) {
  const FloatCase cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {40, "40"},
      {-40, "-40"},
      {100, "100"},
      {0.5, "0.5"},
      {-0.25, "-0.25"},
      {123.5, "123.5"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {3.14159265358979323846, "3.14159265358979"},
      {123456789012345, "123456789012345"},
      {100000000000000, "100000000000000"},
      {9.99999999999999E14, "999999999999999"},
      {1E15, "1E15"},
      {-1E15, "-1E15"},
      {1234567890123456, "1.23456789012346E15"},
      {999999999999999.5, "1E15"},
      {0.0001, "0.0001"},
      {-0.0001, "-0.0001"},
      {0.00012345, "0.00012345"},
      {0.000099999999999999995, "0.0001"},  // rounds up into fixed notation
      {0.0000999999999999999, "9.99999999999999E-5"},
      {0.00001, "1E-5"},
      {-0.000025, "-2.5E-5"},
      {1.5E-7, "1.5E-7"},
      {1E21, "1E21"},
      {1E300, "1E300"},
      {-1.5E-300, "-1.5E-300"},
      {1.7976931348623157E308, "1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {12345.678, "12345.678"},
      {1.1, "1.1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.expected;
}

// Values that lie exactly half way at the fifteenth digit round away from zero, not to even.
TEST_F(NumbersTest, FloatToStrRoundsExactTiesAwayFromZero) {
  // 1234567890123445 has sixteen digits, and its last 5 is an exact half. Rounding to even would
  // keep the 4 before it and end in 344; away from zero it ends in 345.
  const FloatCase cases[] = {
      {12345678901234.25, "12345678901234.3"},
      {-12345678901234.25, "-12345678901234.3"},
      {1234567890123.125, "1234567890123.13"},
      {1234567890123445, "1.23456789012345E15"},
      {12345678901234450, "1.23456789012345E16"},
      {12345678901234.75, "12345678901234.8"},
      {12345678901234.2, "12345678901234.2"},  // not a tie: 12345678901234.2001953125
      {999999999999999.5, "1E15"},
      {-999999999999999.5, "-1E15"},
      {99999999999999.953125, "100000000000000"},  // just above the half: no tie
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.expected;
}

TEST_F(NumbersTest, FloatToStrNonFinite) {
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FloatToStr(kInf), "INF");
  EXPECT_EQ(FloatToStr(-kInf), "-INF");
}

// The setting changes only the output. Atof reads nothing but '.', so it would read "1,5" as 1.
TEST_F(NumbersTest, FloatToStrWritesTheSeparatorSetting) {
  DecimalSeparator() = ',';
  EXPECT_EQ(FloatToStr(1.5), "1,5");
  EXPECT_EQ(FloatToStr(-0.000025), "-2,5E-5");
  EXPECT_EQ(FloatToStr(0.0001), "0,0001");
  EXPECT_EQ(FloatToStr(100), "100");
}

TEST_F(NumbersTest, FloatToStrRoundTripsThroughAtof) {
  const double values[] = {1.0 / 3, 1e-5, 123456.789, -9.87654321e-12, 6.02214076e23, 1e300};
  for (const double v : values) {
    const double back = Atof(FloatToStr(v));
    // Fifteen digits are off by at most half a unit in the last place, a relative error of 5e-15,
    // which 1e-14 covers. fabs keeps the tolerance positive for negative values.
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << FloatToStr(v);
  }
}

struct PictureCase {
  const char* picture;
  double value;
  const char* expected;
};

// The pictures that FORMAT$ builds: "#" places, then "0.", then one "0" per decimal.
TEST_F(NumbersTest, FormatFloatFixedDecimals) {
  // A picture sets the decimals and the least number of integer digits, but never cuts the integer
  // part: "0.0" gives 1234.5. A result that rounds to zero has no minus, and without decimals the
  // point is left out. Digits come from the double's exact value, as the twenty decimals of 0.1
  // show.
  const PictureCase cases[] = {
      {"#0.00", 3.14159, "3.14"},
      {"0.00", 3.14159, "3.14"},
      {"##0.", 2.5, "3"},
      {"0.", 7, "7"},
      {"0.0", 1234.5, "1234.5"},
      {"#####0.0", -12.345, "-12.3"},
      {"#0.00", -0.001, "0.00"},
      {"0.00", -0.0, "0.00"},
      {"0.000", 0, "0.000"},
      {"0.00", 0.5, "0.50"},
      {"0.", 0.4, "0"},
      {"0.", -0.4, "0"},
      {"0.", 123456789012345678.0, "123456789012345680"},
      {"0.00", 999999999999999872.0, "999999999999999872.00"},
      {"0.", 1e17, "100000000000000000"},
      {"0.00000000000000000000", 0.1, "0.10000000000000000555"},
      {"##########0.0", 1e-300, "0.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.picture, c.value), c.expected) << c.picture << " " << c.value;
}

// Halves go away from zero, judged on the double's exact value.
TEST_F(NumbersTest, FormatFloatRoundsHalvesAwayFromZero) {
  // 0.49999999999999994 would become 1 if 0.5 were added and the sum cut, because that sum itself
  // rounds up to 1. A carry may lengthen the integer part, as 9.96 does on its way to "10.0".
  const PictureCase cases[] = {
      {"0.", 0.5, "1"},   {"0.", -0.5, "-1"},  {"0.", 1.5, "2"},   {"0.", 2.5, "3"},
      {"0.", -2.5, "-3"}, {"0.00", 0.125, "0.13"}, {"0.00", -0.125, "-0.13"},
      {"0.0", 0.25, "0.3"}, {"0.0", 0.45, "0.5"},  // 0.45 is 0.450000000000000011...
      {"0.00", 1.005, "1.00"},                  // 1.005 is 1.00499999999999989...
      {"0.0", 0.35, "0.3"},                     // 0.35 is 0.34999999999999997...
      {"0.", 0.49999999999999994, "0"},
      {"0.", 4503599627370495.5, "4503599627370496"},
      {"0.0", -0.05, "-0.1"},
      {"0.00", 9.995, "9.99"},                  // 9.99499999999999921...
      {"0.00", 9.875, "9.88"},
      {"0.0", 9.96, "10.0"},
      {"0.", 9.5, "10"},
      {"0.", -99.5, "-100"},
      {"0.00", 99.995, "100.00"},                 // 99.99500000000000454...
      {"0.0", -1345239085148312.25, "-1345239085148312.3"},  // a step of the double is 0.25 here
      {"0.00", 1125899906842623.625, "1125899906842623.63"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.picture, c.value), c.expected) << c.picture << " " << c.value;
}

// Each '0' forces a digit, so 5 in "00" gives "05"; '#' forces none, so a value that rounds to
// zero in "###" leaves an empty text without a sign.
TEST_F(NumbersTest, FormatFloatIntegerPictures) {
  const PictureCase cases[] = {
      {"00", 5, "05"},        {"000", 7, "007"},     {"00", 2024, "2024"}, {"00", 0, "00"},
      {"000", 999.6, "1000"}, {"###", 1234567, "1234567"}, {"###", 0.4, ""}, {"###", -0.4, ""},
      {"###", 0, ""},         {"###", 0.5, "1"},    {"###", -2.5, "-3"},  {"#", 12.49, "12"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.picture, c.value), c.expected) << c.picture << " " << c.value;
}

// An empty picture, a magnitude of 1E18 or more, and a value that is not finite ignore the
// picture. 999999999999999872, the nearest double below 1E18, is still written by its picture in
// the fixed decimals test.
TEST_F(NumbersTest, FormatFloatFallsBackToGeneralFormat) {
  EXPECT_EQ(FormatFloat("", 1.0 / 3), "0.333333333333333");
  EXPECT_EQ(FormatFloat("", 1e-5), "1E-5");
  EXPECT_EQ(FormatFloat("0.00", 1e18), "1E18");
  EXPECT_EQ(FormatFloat("#0.00", -1e18), "-1E18");
  EXPECT_EQ(FormatFloat("###", 1.5e300), "1.5E300");
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FormatFloat("0.00", -kInf), "-INF");
}

// '#' places after the point show a digit only when it is not a trailing zero.
TEST_F(NumbersTest, FormatFloatOptionalDecimals) {
  // In "0.0#" the '0' keeps one decimal, so 1 gives "1.0", while 0.001 in "#.##" rounds to nothing
  // and loses even the point.
  const PictureCase cases[] = {
      {"0.0#", 1.5, "1.5"}, {"0.0#", 1.25, "1.25"}, {"0.0#", 1, "1.0"},
      {"0.##", 2, "2"},     {"#.##", 0.5, ".5"},    {"#.##", 0.001, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.picture, c.value), c.expected) << c.picture << " " << c.value;
}

TEST_F(NumbersTest, FormatFloatManyDecimals) {
  // The smallest double, 2 to the power -1074, has 1074 decimals, so 1100 places hold its whole
  // expansion.
  const std::string picture = "0." + std::string(1100, '0');
  const std::string text = FormatFloat(picture, std::numeric_limits<double>::denorm_min());
  // An ASSERT, because substr throws when its start lies past the end of a shorter text. The size
  // is the 0, the point and 1100 decimals.
  ASSERT_EQ(text.size(), 1102u);
  EXPECT_EQ(text.substr(0, 6), "0.0000");
  // The text begins with "0.", so decimal n stands at index n + 1 and the 324th at 325.
  EXPECT_EQ(text.substr(325, 5), "49406");  // 4.9406...E-324 starts at the 324th decimal
  EXPECT_EQ(FormatFloat(picture, 1.0 / 3).substr(0, 20), "0.333333333333333314");
}

TEST_F(NumbersTest, FormatFloatWritesTheSeparatorSetting) {
  DecimalSeparator() = ',';
  EXPECT_EQ(FormatFloat("#0.00", 1.5), "1,50");
  EXPECT_EQ(FormatFloat("0.", 1.5), "2");
  EXPECT_EQ(FormatFloat("", 0.25), "0,25");
}

TEST(DecimalSeparator, StartsAsTheLocaleSeparator) {
  const QString point = QLocale::system().decimalPoint();
  // The setting is a single char, so an empty or non-ASCII decimal point falls back to '.'. The
  // empty check comes first because front() needs a character.
  const char expected = !point.isEmpty() && point.front().unicode() < 128 ? point.front().toLatin1() : '.';
  EXPECT_EQ(DecimalSeparator(), expected);
}

// One invalid sequence switches the whole text to ASCII-only conversion: the valid ä before the
// truncated byte stays lower case too. A NUL inside the text does not end it.
TEST(AnsiUpperCase, AsciiAndUtf8) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"abc xyz", "ABC XYZ"},
      {"MiXeD 123_{}~", "MIXED 123_{}~"},
      {"\xC3\xA4", "\xC3\x84"},                          // ä
      {"m\xC3\xBC" "nchen", "M\xC3\x9C" "NCHEN"},        // müNCHEN
      {"\xD0\xBF\xD1\x80\xD0\xB8", "\xD0\x9F\xD0\xA0\xD0\x98"},  // при
      {"stra\xC3\x9F" "e", "STRASSE"},                   // ß becomes SS
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {std::string("a\0\xC3\xA4", 4), std::string("A\0\xC3\x84", 4)},
      {"\xFF" "abc", "\xFF" "ABC"},                      // not UTF-8: only ASCII letters change
      {"\xC3\xA4\xC3", "\xC3\xA4\xC3"},                  // truncated sequence
      {"\xC0\xAF" "a", "\xC0\xAF" "A"},                  // overlong form
      {"\xED\xA0\x80" "x", "\xED\xA0\x80" "X"},          // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(platform::AnsiUpperCase(c.text), c.expected) << c.text;
}

}  // namespace
