// Variable stack benchmarks: lookup by depth, deep subroutine recursion, DIM inside a loop and the largest
// arrays (time and peak memory). A lookup should cost the same however many items the stack holds.
//
// Peak memory is a process-wide high-water mark, so run each DIM benchmark in a process of its own, e.g.
//   stack_bench --benchmark_filter=BM_DimNumbers/
#include "Stack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// VmHWM of this process in KiB, or 0 when it cannot be read.
long PeakResidentKiB() {
  long kib = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
    std::fclose(f);
  }
  return kib;
}

const long PeakAtStart = PeakResidentKiB();

void ReportPeak(benchmark::State& state) {
  const long peak = PeakResidentKiB();
  state.counters["peak_MB"] = peak / 1024.0;
  state.counters["peak_growth_MB"] = (peak - PeakAtStart) / 1024.0;
}

// The name of the i-th scalar of FillScalars.
std::string ScalarName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "V%06d", i);
  return name;
}

// A stack of n scalars with names of one length, so that every comparison reaches the bytes.
void FillScalars(Tstack& s, int n) {
  for (int i = 0; i < n; ++i) s.NewNumVar(ScalarName(i), 0, nullptr);
}

void LookUp(benchmark::State& state, const std::string& name) {
  Tstack s;
  FillScalars(s, static_cast<int>(state.range(0)));
  double v = 0;
  for (auto _ : state) {
    s.GetNumVar(name, 0, nullptr, v);
    benchmark::DoNotOptimize(v);
  }
  if (s.Count() != static_cast<size_t>(state.range(0))) state.SkipWithError("lookup created a variable");
}

void BM_GetNumVarOldest(benchmark::State& state) { LookUp(state, ScalarName(0)); }
void BM_GetNumVarNewest(benchmark::State& state) { LookUp(state, ScalarName(static_cast<int>(state.range(0) - 1))); }
BENCHMARK(BM_GetNumVarOldest)->Arg(10)->Arg(100)->Arg(1000)->Arg(100'000);
BENCHMARK(BM_GetNumVarNewest)->Arg(10)->Arg(100)->Arg(1000)->Arg(100'000);

// A variable made before a recursion of the given depth, as "@R : D = D + 1 : IF D < N THEN GOSUB R" and
// "RETURN" use it: read and written at every level on the way down and read again after each RETURN.
void BM_GosubRecursion(benchmark::State& state) {
  const auto depth = static_cast<int>(state.range(0));
  Tstack s;
  s.SetNumVar("D", 0, nullptr, 0);
  for (auto _ : state) {
    double d = 0;
    for (int i = 0; i < depth; ++i) {
      s.GetNumVar("D", 0, nullptr, d);
      s.SetNumVar("D", 0, nullptr, d + 1);
      if (!s.PushGosub(1, 0)) {
        state.SkipWithError("GOSUB failed");
        return;
      }
    }
    uint16_t line = 0, command = 0;
    for (int i = 0; i < depth; ++i) {
      s.PopGosub(line, command);
      s.GetNumVar("D", 0, nullptr, d);
    }
    benchmark::DoNotOptimize(d);
  }
  if (s.Count() != 1) state.SkipWithError("frames left over");
  state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_GosubRecursion)->Arg(1000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// "FOR I = 1 TO N : DIM A(1) : NEXT I": every pass pushes an array above the loop variable, which NEXT
// then has to find.
void BM_DimInLoop(benchmark::State& state) {
  const auto passes = static_cast<int>(state.range(0));
  const uint32_t one = 1;
  Tstack s;
  for (auto _ : state) {
    s.StartFor("I", 1, passes, 1, 0, 0);
    uint16_t line = 0, command = 0;
    int next = 0;
    while (next == 0) {
      if (!s.NewNumVar("A", 1, &one)) {
        state.SkipWithError("DIM failed");
        return;
      }
      next = s.NextFor("I", line, command);
    }
    if (next != 1 || s.Count() != static_cast<size_t>(passes) + 1) {
      state.SkipWithError("the loop did not run its passes");
      return;
    }
    ClearStack(s);
  }
  state.SetItemsProcessed(state.iterations() * passes);
}
BENCHMARK(BM_DimInLoop)->Arg(1000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// DIM N(10000000) and its removal; with range 1 every element is also written once, as a program that
// fills the array would.
void BM_DimNumbers(benchmark::State& state) {
  const uint32_t dim = MaxNumElements;
  const bool fill = state.range(0) != 0;
  Tstack s;
  for (auto _ : state) {
    if (!s.NewNumVar("N", 1, &dim)) {
      state.SkipWithError("DIM failed");
      break;
    }
    if (fill) {
      double* n = s.Items.back()->Numbers.get();
      for (uint32_t i = 0; i < dim; ++i) n[i] = i;
      benchmark::DoNotOptimize(n);
    }
    ClearStack(s);
  }
  ReportPeak(state);
}
BENCHMARK(BM_DimNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// DIM S$(1000000) and its removal.
void BM_DimStrings(benchmark::State& state) {
  const uint32_t dim = MaxStrElements;
  Tstack s;
  for (auto _ : state) {
    if (!s.NewStrVar("S$", 1, &dim)) {
      state.SkipWithError("DIM failed");
      break;
    }
    ClearStack(s);
  }
  ReportPeak(state);
}
BENCHMARK(BM_DimStrings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
