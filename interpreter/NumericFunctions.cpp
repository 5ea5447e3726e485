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

// The values of the words from their arguments, as read by EvalNumArg (0 after a failed argument, with the error
// recorded), EvalStrArg and the list readers (only after a successful read).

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

double FuncSqr(TVariables& v) { return SqrOf(v, EvalNumArg(v)); }
double FuncSqrt(TVariables& v) { return SqrtOf(v, EvalNumArg(v)); }
double FuncAbs(TVariables& v) { return AbsOf(v, EvalNumArg(v)); }

double FuncVal(TVariables& v) {
  const std::string s = EvalStrArg(v);
  return v.ErrorCode != 0 ? 0 : ValOf(v, s);
}

double FuncAsc(TVariables& v) {
  const std::string s = EvalStrArg(v);
  return v.ErrorCode != 0 ? 0 : AscOf(v, s);
}

// RND
double FuncRnd(TVariables&) { return NextRandom(); }

double FuncComp(TVariables& v) {
  std::string a;
  std::string b;
  if (!ReadNameAndText(v, a, b)) return 0;
  return CompOf(a, b);
}

double FuncPow(TVariables& v) {
  double operands[2];  // base, exponent
  if (!ReadNumbers(v, operands)) return 0;
  return PowOf(v, operands[0], operands[1]);
}

double FuncExp(TVariables& v) { return ExpOf(v, EvalNumArg(v)); }
double FuncLog(TVariables& v) { return LogOf(v, EvalNumArg(v)); }
double FuncLn(TVariables& v) { return LnOf(v, EvalNumArg(v)); }
double FuncSin(TVariables& v) { return SinOf(v, EvalNumArg(v)); }
double FuncCos(TVariables& v) { return CosOf(v, EvalNumArg(v)); }
double FuncTan(TVariables& v) { return TanOf(v, EvalNumArg(v)); }
double FuncTrunc(TVariables& v) { return TruncOf(v, EvalNumArg(v)); }
double FuncArcTan(TVariables& v) { return ArcTanOf(v, EvalNumArg(v)); }
double FuncArcSin(TVariables& v) { return ArcSinOf(v, EvalNumArg(v)); }
double FuncArcCos(TVariables& v) { return ArcCosOf(v, EvalNumArg(v)); }
