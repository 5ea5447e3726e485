// Benchmark: commands executed per second by the command step, on loops as programs write them.
#include "Execute.h"
#include "ReferenceExecute.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string_view>

namespace {

// One iteration is one call of ExecuteCommand; a program that ends starts again from its first line.
// Arg 0 scans every command from its text with the reference's handlers, as before commands were compiled.
void Run(benchmark::State& state, std::initializer_list<std::string_view> lines) {
  TExecute e(nullptr, nullptr, nullptr);
  const auto step = state.range(0) != 0 ? ExecuteCommand : ReferenceExecuteCommand;
  for (std::string_view line : lines) {
    if (!e.Prog->AddLine(line)) {
      state.SkipWithError("the program does not compile");
      return;
    }
  }
  for (auto _ : state) {
    const int r = step(e);
    if (r != 0) {
      if (r < 0) {
        state.SkipWithError("the program failed");
        return;
      }
      ResetRunContext(e);
    }
  }
  state.counters["statements/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

void OneLineLoop(benchmark::State& state) { Run(state, {"FOR I = 1 TO 3000000 : X = X + I : NEXT I"}); }

void ThreeLineLoop(benchmark::State& state) { Run(state, {"FOR I = 1 TO 3000000", "X = X + I", "NEXT I"}); }

void GosubLoop(benchmark::State& state) {
  Run(state, {"FOR I = 1 TO 3000000 : GOSUB ADD : NEXT I : END", "@ADD : X = X + I : RETURN"});
}

// A loop among the variables of a larger program: every lookup passes over them.
void LoopAmongVariables(benchmark::State& state) {
  Run(state, {"A1 = 1 : A2 = 2 : A3 = 3 : A4 = 4 : A5 = 5 : F$ = \"x\" : DIM T(100)",
              "FOR I = 1 TO 3000000 : X = X + I * 2 : IF X > 1E12 THEN X = 0", "NEXT I"});
}

// Element assignments: every one reads its index list before it stores.
void ArrayLoop(benchmark::State& state) { Run(state, {"DIM A(10)", "FOR I = 1 TO 3000000 : A[5] = A[5] + I : NEXT I"}); }

// A subroutine that dimensions a local array at every call; RETURN removes it again.
void DimInSubroutine(benchmark::State& state) {
  Run(state, {"FOR I = 1 TO 3000000 : GOSUB D : NEXT I : END", "@D : DIM T(3, 3) : RETURN"});
}

// Arg 1: commands run compiled (the interpreter's way); arg 0: scanned from their text.
BENCHMARK(OneLineLoop)->Arg(1)->Arg(0);
BENCHMARK(ThreeLineLoop)->Arg(1)->Arg(0);
BENCHMARK(GosubLoop)->Arg(1)->Arg(0);
BENCHMARK(LoopAmongVariables)->Arg(1)->Arg(0);
BENCHMARK(ArrayLoop)->Arg(1)->Arg(0);
BENCHMARK(DimInSubroutine)->Arg(1)->Arg(0);

}  // namespace
