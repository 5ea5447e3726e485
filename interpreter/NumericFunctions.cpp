// NumericFunctions: the values of the built-in numeric functions, the random generator of RND and the number
// conversions.
#include "Execute.h"

#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The generator of RND: one 64-bit state per module, shared by all its windows.
constexpr uint64_t RandomMultiplier = (uint64_t{0x15A} << 32) + 0x4E35;
// Before any seeding the state is that of the seed 1, the C library's default.
uint64_t RandomState = 1u * 22695477u + 1u;

double GuardOverflow(TVariables& v, double r) {
  if (IsOverflow(r)) {
    SetError(v, erFloatingPointOverflow, 1);
    return 0;
  }
  return r;
}

double FloatingPointError(TVariables& v) {
  SetError(v, erFloatingPointError, 1);
  return 0;
}

}  // namespace

void SeedRandom(uint32_t seed) {
  const uint32_t low = seed * 22695477u + 1u;
  RandomState = low;
}

double NextRandom() {
  RandomState = RandomState * RandomMultiplier + 1;
  const uint32_t g = static_cast<uint32_t>(RandomState >> 32) & 0x7FFFFFFFu;
  // The product in extended precision rounds to exactly 1.0 for the largest draw.
  return static_cast<double>(static_cast<long double>(g) * (1.0L / 2147483647.0L));
}

// The values of the words from their evaluated arguments: those of one numeric argument take the 0 of a failed
// argument with the error recorded, the others only arguments read without error.

// SQR ( n )
double SqrOf(TVariables& v, double n) {
  if (v.ErrorCode != 0) return 0;
  return GuardOverflow(v, n * n);
}

// ABS ( n )
double AbsOf(TVariables& v, double n) {
  if (v.ErrorCode != 0) return 0;
  return n >= 0 ? n : 0 - n;
}

// VAL ( s )
double ValOf(TVariables&, const std::string& s) { return platform::Atof(s); }

// ASC ( s )
double AscOf(TVariables&, const std::string& s) { return s.empty() ? 0 : static_cast<unsigned char>(s[0]); }

// COMP ( s , s ): char_traits<char> compares as unsigned bytes, the shorter prefix first.
double CompOf(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// POW ( n , n )
double PowOf(TVariables& v, double base, double exponent) { return GuardOverflow(v, std::pow(base, exponent)); }

// The functions below apply their guard even to the 0 of a failed argument: LOG and LN then report their own
// error, which replaces a stack error (one without a column) of the argument.

// EXP ( n )
double ExpOf(TVariables& v, double n) { return GuardOverflow(v, std::exp(n)); }

// LOG ( n )
double LogOf(TVariables& v, double n) { return n > 0 ? std::log10(n) : FloatingPointError(v); }

// LN ( n )
double LnOf(TVariables& v, double n) { return n > 0 ? std::log(n) : FloatingPointError(v); }


// ARCSIN ( n )
double ArcSinOf(TVariables& v, double n) { return (n >= -1 && n <= 1) ? std::asin(n) : FloatingPointError(v); }

// ARCCOS ( n )
double ArcCosOf(TVariables& v, double n) { return (n >= -1 && n <= 1) ? std::acos(n) : FloatingPointError(v); }

// Short integers are exact and need no parser.
double NumberTokenValue(const std::string& token) {
  if (token.size() <= 15) {
    int64_t n = 0;
    size_t i = 0;
    for (; i < token.size(); ++i) {
      const unsigned digit = static_cast<unsigned char>(token[i]) - '0';
      if (digit > 9) break;
      n = n * 10 + digit;
    }
    if (i == token.size() && i > 0) return static_cast<double>(n);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error == std::errc() && end == token.data() + token.size()) return value;
  return platform::Atof(token);
}

int64_t TruncToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (value < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

int32_t TruncLow32(double value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(TruncToInt64(value))));
}
