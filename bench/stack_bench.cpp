// Variable stack benchmarks: lookup by depth and the largest arrays (time and peak memory).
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

// A stack of n scalars with names of one length, so that every comparison reaches the bytes.
void FillScalars(Tstack& s, int n) {
  char name[16];
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "V%04d", i);
    s.NewNumVar(name, 0, nullptr);
  }
}

void LookUp(benchmark::State& state, const char* name) {
  Tstack s;
  FillScalars(s, static_cast<int>(state.range(0)));
  double v = 0;
  for (auto _ : state) {
    s.GetNumVar(name, 0, nullptr, v);
    benchmark::DoNotOptimize(v);
  }
  if (s.Count() != static_cast<size_t>(state.range(0))) state.SkipWithError("lookup created a variable");
}

void BM_GetNumVarOldest(benchmark::State& state) { LookUp(state, "V0000"); }
void BM_GetNumVarNewest(benchmark::State& state) {
  char name[16];
  std::snprintf(name, sizeof name, "V%04d", static_cast<int>(state.range(0) - 1));
  LookUp(state, name);
}
BENCHMARK(BM_GetNumVarOldest)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_GetNumVarNewest)->Arg(10)->Arg(100)->Arg(1000);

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
