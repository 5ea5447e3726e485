// Numbers: locale-independent number parsing and formatting.
#include "Numbers.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace platform {

namespace {

constexpr int kSignificantDigits = 15;
// The most digits of a double in its shortest round-trip text.
constexpr int kShortestDigits = 17;
// From this magnitude on FormatFloat gives the general format instead of all integer digits.
constexpr double kFormatFloatLimit = 1e18;

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The "C" locale for strtod_l, made once; the process locale may use ',' as its decimal point.
class CLocale {
 public:
  CLocale() : locale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
  ~CLocale() {
    if (locale_ != static_cast<locale_t>(nullptr)) freelocale(locale_);
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

// Only values that from_chars cannot represent (overflow to infinity, underflow to zero) come here,
// so strtod's rounding and its ±inf or 0 stay exactly as the C library gives them.
double ParseOutOfRange(std::string_view number) {
  static const CLocale c_locale;
  const std::string copy(number);
  if (c_locale.get() == static_cast<locale_t>(nullptr)) return std::strtod(copy.c_str(), nullptr);
  return strtod_l(copy.c_str(), nullptr, c_locale.get());
}

// True when value lies exactly half way between two multiples of 10^unit_exponent. The conversions of
// the standard library round such ties to even; we round them away from zero.
// With value = m * 2^e (m odd), value / 10^q has the fraction 1/2 exactly when e = q - 1 and, for q > 0,
// 5^q divides m.
bool IsDecimalTie(double value, int unit_exponent) {
  const auto bits = std::bit_cast<uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (mantissa == 0) return false;
  const int zeros = std::countr_zero(mantissa);
  mantissa >>= zeros;
  exponent += zeros;
  if (exponent != unit_exponent - 1) return false;
  if (unit_exponent <= 0) return true;
  if (unit_exponent > 22) return false;  // 5^23 exceeds any 53-bit mantissa
  uint64_t power = 1;
  for (int i = 0; i < unit_exponent; ++i) power *= 5;
  return mantissa % power == 0;
}

// Adds one unit in the last place to a run of digits (a '.' in it is passed over). Returns true when
// the carry runs out of the front, leaving only zeros.
bool IncrementDigits(char* begin, char* end) {
  while (end > begin) {
    --end;
    if (*end == '.') continue;
    if (*end != '9') {
      ++*end;
      return false;
    }
    *end = '0';
  }
  return true;
}

// Reads to_chars' scientific form "[-]d[.ddd]e(+|-)XX": the mantissa digits and the exponent.
int ReadScientific(const char* begin, const char* end, char (&digits)[kShortestDigits], int& exponent) {
  const char* p = begin;
  if (*p == '-') ++p;
  int count = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.' && count < kShortestDigits) digits[count++] = *p;
  std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
  return count;
}

char LocaleDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  if (!point.isEmpty() && point.front().unicode() > 0 && point.front().unicode() < 128)
    return static_cast<char>(point.front().unicode());
  return '.';
}

std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

void UpperAscii(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

}  // namespace

double Atof(std::string_view text) {
  const size_t size = text.size();
  size_t i = 0;
  while (i < size && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t start = i;
  size_t digits = 0;
  while (i < size && IsDigit(text[i])) ++i, ++digits;
  if (i < size && text[i] == '.') {
    ++i;
    while (i < size && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // The exponent belongs to the number only when at least one digit follows "E" and its sign.
  if (i < size && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < size && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < size && IsDigit(text[j])) {
      while (j < size && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  const std::string_view number = text.substr(start, i - start);
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) value = ParseOutOfRange(number);
  return negative ? -value : value;
}

std::string FloatToStr(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (value == 0) return "0";

  const bool negative = value < 0;
  char scientific[40];
  char digits[kShortestDigits];
  int exponent = 0;
  int count = 0;
  // The shortest text that reads back as a normal double is its 15-digit rounding whenever it has at
  // most 15 digits: the double's step is below half a unit of the 15th digit.
  if (std::isnormal(value)) {
    const char* end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific).ptr;
    count = ReadScientific(scientific, end, digits, exponent);
  }
  if (count == 0 || count > kSignificantDigits) {
    const char* end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific, kSignificantDigits - 1).ptr;
    count = ReadScientific(scientific, end, digits, exponent);
    // A tie has exactly 16 significant digits, the last a 5: written with one digit more it is exact,
    // and dropping that 5 and adding one to the rest rounds it away from zero.
    if (IsDecimalTie(value, exponent - (kSignificantDigits - 1))) {
      end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific,
                          kSignificantDigits).ptr;
      ReadScientific(scientific, end, digits, exponent);
      count = kSignificantDigits;
      if (IncrementDigits(digits, digits + count)) {
        digits[0] = '1';
        ++exponent;
      }
    }
  }
  while (count > 1 && digits[count - 1] == '0') --count;

  const char separator = DecimalSeparator();
  char out[40];
  char* p = out;
  if (negative) *p++ = '-';
  if (exponent >= -4 && exponent < kSignificantDigits) {
    if (exponent >= 0) {
      const int whole = exponent + 1;
      for (int k = 0; k < whole; ++k) *p++ = k < count ? digits[k] : '0';
      if (count > whole) {
        *p++ = separator;
        for (int k = whole; k < count; ++k) *p++ = digits[k];
      }
    } else {
      *p++ = '0';
      *p++ = separator;
      for (int k = 1; k < -exponent; ++k) *p++ = '0';
      for (int k = 0; k < count; ++k) *p++ = digits[k];
    }
  } else {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = separator;
      for (int k = 1; k < count; ++k) *p++ = digits[k];
    }
    *p++ = 'E';
    if (exponent < 0) *p++ = '-';
    p = std::to_chars(p, out + sizeof out, exponent < 0 ? -exponent : exponent).ptr;
  }
  return std::string(out, p);
}

// Meaningful characters: '0' and '#' as digit places and the first '.'; anything else is passed over.
// Integer places from the first '0' on are always written; decimal places up to the last '0' are
// always written, further '#' places only when their digit is not a trailing zero.
std::string FormatFloat(std::string_view picture, double value) {
  if (picture.empty() || !std::isfinite(value) || std::fabs(value) >= kFormatFloatLimit)
    return FloatToStr(value);

  int min_integer = 0;
  int min_decimals = 0;
  int max_decimals = 0;
  bool in_fraction = false;
  bool zero_seen = false;
  for (const char c : picture) {
    if (c == '.' && !in_fraction) {
      in_fraction = true;
    } else if (c == '0' || c == '#') {
      if (in_fraction) {
        ++max_decimals;
        if (c == '0') min_decimals = max_decimals;
      } else {
        zero_seen = zero_seen || c == '0';
        if (zero_seen) ++min_integer;
      }
    }
  }

  // Below 1e18: at most 18 integer digits, a sign, a point, a tie's extra digit and a carry.
  const size_t capacity = static_cast<size_t>(max_decimals) + 24;
  char small[64];
  std::string large;
  char* fixed = small;
  if (capacity > sizeof small) {
    large.resize(capacity);
    fixed = large.data();
  }
  // A tie is exact with one decimal more; its last digit, a 5, is dropped and the rest rounded up.
  const bool tie = IsDecimalTie(value, -max_decimals);
  char* end = std::to_chars(fixed, fixed + capacity, value, std::chars_format::fixed,
                            max_decimals + (tie ? 1 : 0)).ptr;
  char* p = fixed;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (tie) {
    --end;
    if (max_decimals == 0) --end;  // the '.' in front of the dropped digit
    if (IncrementDigits(p, end)) {
      std::memmove(p + 1, p, static_cast<size_t>(end - p));
      *p = '1';
      ++end;
    }
  }
  const char* integer_begin = p;
  while (p < end && *p != '.') ++p;
  const char* integer_end = p;
  const char* fraction_begin = p < end ? p + 1 : end;
  const char* fraction_end = end;

  bool all_zero = true;
  for (const char* q = integer_begin; q < end; ++q)
    if (IsDigit(*q) && *q != '0') all_zero = false;

  while (integer_begin < integer_end && *integer_begin == '0') ++integer_begin;
  while (fraction_end - fraction_begin > min_decimals && fraction_end[-1] == '0') --fraction_end;

  std::string result;
  const auto integer_digits = static_cast<int>(integer_end - integer_begin);
  result.reserve(static_cast<size_t>(std::max(integer_digits, min_integer) + (fraction_end - fraction_begin)) + 2);
  if (negative && !all_zero) result += '-';
  if (integer_digits < min_integer) result.append(static_cast<size_t>(min_integer - integer_digits), '0');
  result.append(integer_begin, integer_end);
  if (fraction_begin < fraction_end) {
    result += DecimalSeparator();
    result.append(fraction_begin, fraction_end);
  }
  return result;
}

char& DecimalSeparator() {
  static char separator = LocaleDecimalSeparator();
  return separator;
}

std::string AnsiUpperCase(std::string_view text) {
  std::string result(text);
  bool ascii = true;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    UpperAscii(result);
    return result;
  }
  const QByteArray bytes = QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
  const QString decoded = QString::fromUtf8(bytes);
  // Bytes that are not valid UTF-8 would come back as replacement characters; keep them as they are.
  if (decoded.toUtf8() != bytes) {
    UpperAscii(result);
    return result;
  }
  const QByteArray upper = decoded.toUpper().toUtf8();
  return std::string(upper.constData(), static_cast<size_t>(upper.size()));
}

}  // namespace platform
