// Throughput of the number conversions: FloatToStr, FormatFloat and Atof.
#include "Numbers.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

// The conversions take these in turn, so the time reported is a mean over small, large, negative
// and repeating values.
constexpr std::array<double, 8> kValues = {
    1.0 / 3, 100, -0.25, 1e-5, 123456.789, 3.14159265358979e20, 1234567890123456.0, 0.0001,
};

void BM_FloatToStr(benchmark::State& state) {
  // The separator is a setting outside this function, so it is set before the timed loop.
  platform::DecimalSeparator() = '.';
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::FloatToStr(kValues[i]));
    // Wraps round after the last value: from 7, (7 + 1) % 8 gives 0.
    i = (i + 1) % kValues.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatToStr);

void BM_FormatFloat(benchmark::State& state) {
  platform::DecimalSeparator() = '.';
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::FormatFloat("#####0.00", kValues[i]));
    i = (i + 1) % kValues.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloat);

void BM_Atof(benchmark::State& state) {
  // Built before the loop, so making the strings is not timed. Leading blanks, trailing letters
  // and a text without a number are among them.
  const std::array<std::string, 8> texts = {
      "0.333333333333333", "100", "  -0.25", "1E-5", "123456.789", "3.14159265358979E20", "12.5abc", "abc",
  };
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::Atof(texts[i]));
    i = (i + 1) % texts.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Atof);

void BM_AtofOutOfRange(benchmark::State& state) {
  // Beyond the largest double, about 1.8e308. Timed alone, it leaves the mean of BM_Atof
  // untouched.
  const std::string text = "1e999";
  for (auto _ : state) benchmark::DoNotOptimize(platform::Atof(text));
}
BENCHMARK(BM_AtofOutOfRange);

}  // namespace

BENCHMARK_MAIN();
