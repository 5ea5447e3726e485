// NumericFunctions: the built-in numeric functions and the random generator of RND.
#include "Execute.h"

#include "Numbers.h"

#include <cmath>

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

// SQR ( n )
double FuncSqr(TVariables& v) {
  const double n = EvalNumArg(v);
  if (v.ErrorCode != 0) return 0;
  return GuardOverflow(v, n * n);
}

// SQRT ( n )
double FuncSqrt(TVariables& v) {
  const double n = EvalNumArg(v);
  if (v.ErrorCode != 0) return 0;
  if (n >= 0) return std::sqrt(n);
  SetError(v, erSqrtNegative, 1);
  return 0;
}

// ABS ( n )
double FuncAbs(TVariables& v) {
  const double n = EvalNumArg(v);
  if (v.ErrorCode != 0) return 0;
  return n >= 0 ? n : 0 - n;
}

// VAL ( s )
double FuncVal(TVariables& v) {
  const std::string s = EvalStrArg(v);
  if (v.ErrorCode != 0) return 0;
  return platform::Atof(s);
}

// ASC ( s )
double FuncAsc(TVariables& v) {
  const std::string s = EvalStrArg(v);
  if (v.ErrorCode != 0) return 0;
  return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
}

// RND
double FuncRnd(TVariables&) { return NextRandom(); }

// COMP ( s , s )
double FuncComp(TVariables& v) {
  std::string a;
  std::string b;
  if (!ReadNameAndText(v, a, b)) return 0;
  // char_traits<char> compares as unsigned bytes, the shorter prefix first.
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// POW ( n , n )
double FuncPow(TVariables& v) {
  double operands[2];  // base, exponent
  if (!ReadNumbers(v, operands)) return 0;
  return GuardOverflow(v, std::pow(operands[0], operands[1]));
}

// The functions below apply their guard even to the 0 of a failed argument: LOG and LN then report their own
// error, which replaces a stack error (one without a column) of the argument.

// EXP ( n )
double FuncExp(TVariables& v) { return GuardOverflow(v, std::exp(EvalNumArg(v))); }

// LOG ( n )
double FuncLog(TVariables& v) {
  const double n = EvalNumArg(v);
  return n > 0 ? std::log10(n) : FloatingPointError(v);
}

// LN ( n )
double FuncLn(TVariables& v) {
  const double n = EvalNumArg(v);
  return n > 0 ? std::log(n) : FloatingPointError(v);
}

// SIN ( n )
double FuncSin(TVariables& v) { return std::sin(EvalNumArg(v)); }

// COS ( n )
double FuncCos(TVariables& v) { return std::cos(EvalNumArg(v)); }

// TAN ( n )
double FuncTan(TVariables& v) { return std::tan(EvalNumArg(v)); }

// TRUNC ( n ): toward minus infinity.
double FuncTrunc(TVariables& v) { return std::floor(EvalNumArg(v)); }

// ARCTAN ( n )
double FuncArcTan(TVariables& v) { return std::atan(EvalNumArg(v)); }

// ARCSIN ( n )
double FuncArcSin(TVariables& v) {
  const double n = EvalNumArg(v);
  return (n >= -1 && n <= 1) ? std::asin(n) : FloatingPointError(v);
}

// ARCCOS ( n )
double FuncArcCos(TVariables& v) {
  const double n = EvalNumArg(v);
  return (n >= -1 && n <= 1) ? std::acos(n) : FloatingPointError(v);
}
