// Canvas benchmarks: lines across the picture, lines from far outside it, and single pixels.
#include "Bitmap.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LineAcrossPicture(benchmark::State& state) {
  platform::TBitmap bitmap;
  bitmap.SetSize(800, 600);
  platform::TCanvas& canvas = bitmap.Canvas();
  canvas.PenColor = 0xFFFFFF;
  for (auto _ : state) {
    canvas.MoveTo(0, 0);
    canvas.LineTo(799, 599);
  }
  benchmark::DoNotOptimize(canvas.Pixel(1, 1));
}
BENCHMARK(BM_LineAcrossPicture);

// Ends two thousand million pixels outside: only the visible part is walked.
void BM_LineFromFarOutside(benchmark::State& state) {
  platform::TBitmap bitmap;
  bitmap.SetSize(800, 600);
  platform::TCanvas& canvas = bitmap.Canvas();
  canvas.PenColor = 0xFFFFFF;
  for (auto _ : state) {
    canvas.MoveTo(-2'000'000'000, -1'000'000'000);
    canvas.LineTo(2'000'000'000, 1'000'000'000);
  }
  benchmark::DoNotOptimize(canvas.Pixel(400, 300));
}
BENCHMARK(BM_LineFromFarOutside);

void BM_SetPixel(benchmark::State& state) {
  platform::TBitmap bitmap;
  bitmap.SetSize(800, 600);
  platform::TCanvas& canvas = bitmap.Canvas();
  int i = 0;
  for (auto _ : state) {
    canvas.SetPixel(i % 800, i % 600, i);
    ++i;
  }
  benchmark::DoNotOptimize(canvas.Pixel(1, 1));
}
BENCHMARK(BM_SetPixel);

}  // namespace

BENCHMARK_MAIN();
