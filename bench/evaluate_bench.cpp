// Benchmark: evaluating typical expression texts, as every command does at every execution.
#include "Execute.h"
#include "TextEvaluate.h"

#include <benchmark/benchmark.h>

namespace {

// A context with the variables that the texts read: scalars X, Y, Z, I, F, C, NAME$ and an array A(100).
struct TContext {
  TVariables v{nullptr, nullptr, nullptr};
  TContext() {
    // Enough other variables to make the stack lookups realistic.
    for (int i = 0; i < 20; ++i) v.VarStack->SetNumVar("OTHER" + std::to_string(i), 0, nullptr, i);
    const uint32_t size = 100;
    v.VarStack->NewNumVar("A", 1, &size);
    v.VarStack->SetNumVar("X", 0, nullptr, 1.5);
    v.VarStack->SetNumVar("Y", 0, nullptr, 2.5);
    v.VarStack->SetNumVar("Z", 0, nullptr, -4);
    v.VarStack->SetNumVar("I", 0, nullptr, 7);
    v.VarStack->SetNumVar("F", 0, nullptr, 145.5);
    v.VarStack->SetNumVar("C", 0, nullptr, 0);
    v.VarStack->SetStrVar("NAME$", 0, nullptr, "station");
  }
};

// Evaluates the text again and again, scanned from the text (as the Watches evaluate it; commands run their
// compiled code, which execute_bench measures).
template <typename Evaluate>
void Repeat(benchmark::State& state, const char* text, Evaluate evaluate) {
  TContext c;
  c.v.Load(text);
  for (auto _ : state) {
    c.v.Cursor = 1;
    benchmark::DoNotOptimize(evaluate(c.v));
  }
  if (c.v.ErrorCode != 0) state.SkipWithError("the expression failed");
}

void Numeric(benchmark::State& state, const char* text) { Repeat(state, text, EvalNumExpr); }
void String(benchmark::State& state, const char* text) { Repeat(state, text, EvalStrExpr); }

BENCHMARK_CAPTURE(Numeric, Literal, "1");
BENCHMARK_CAPTURE(Numeric, Arithmetic, "2 + 3 * 4");
BENCHMARK_CAPTURE(Numeric, Variables, "x * 2 + y / 3 - 1");
BENCHMARK_CAPTURE(Numeric, Condition, "a[i] + SQR(x) > 10 AND NOT c");
BENCHMARK_CAPTURE(Numeric, Functions, "SIN(x) * COS(y) + SQRT(ABS(z))");
BENCHMARK_CAPTURE(Numeric, Loop, "i + 1");
BENCHMARK_CAPTURE(String, Concatenation, "\"Freq: \" + STR$(f) + \" MHz\"");
BENCHMARK_CAPTURE(String, Format, "name$ + FORMAT$(f, 8, 3)");

}  // namespace

BENCHMARK_MAIN();
