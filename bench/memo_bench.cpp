// Memo benchmarks: filling a Console-sized memo and printing into a full one (oldest line dropped).
#include "Memo.h"

#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int Lines = 100'000;
const std::string Line = "Frequency 145.500 MHz  signal -73 dBm";

void BM_MemoAdd100k(benchmark::State& state) {
  for (auto _ : state) {
    QPlainTextEdit edit;
    edit.setUndoRedoEnabled(false);
    platform::TMemoLines lines(&edit);
    for (int i = 0; i < Lines; ++i) lines.Add(Line);
    benchmark::DoNotOptimize(lines.Count());
  }
  state.SetItemsProcessed(state.iterations() * Lines);
}
BENCHMARK(BM_MemoAdd100k)->Unit(benchmark::kMillisecond);

// One PRINT into a full Console: the capacity refuses, the first line goes, the line is added.
void BM_MemoPrintAtCapacity(benchmark::State& state) {
  QPlainTextEdit edit;
  edit.setUndoRedoEnabled(false);
  platform::TMemoLines lines(&edit);
  for (int i = 0; i < Lines; ++i) lines.Add(Line);
  lines.MaxLines = Lines;
  for (auto _ : state) {
    lines.BeginUpdate();
    while (!lines.Add(Line)) lines.Delete(0);
    lines.EndUpdate();
  }
  benchmark::DoNotOptimize(lines.Count());
}
BENCHMARK(BM_MemoPrintAtCapacity)->Unit(benchmark::kMicrosecond);

void BM_MemoCountAndGetLast(benchmark::State& state) {
  QPlainTextEdit edit;
  platform::TMemoLines lines(&edit);
  for (int i = 0; i < Lines; ++i) lines.Add(Line);
  for (auto _ : state) benchmark::DoNotOptimize(lines.Get(lines.Count() - 1));
}
BENCHMARK(BM_MemoCountAndGetLast)->Unit(benchmark::kMicrosecond);

}  // namespace
