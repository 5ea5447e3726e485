// Memo benchmarks: filling a Console-sized memo, printing into a full one (oldest line dropped), and PRINT
// through the command step with the Console hidden and shown. Lines reach the document in batches: the
// figures include putting them there (Flush).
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
    lines.Flush();
    benchmark::DoNotOptimize(lines.Count());
  }
  state.SetItemsProcessed(state.iterations() * Lines);
}
BENCHMARK(BM_MemoAdd100k)->Unit(benchmark::kMillisecond);

// One PRINT into a full Console: the capacity refuses, the first line goes, the line is added; the document
// catches up every 1,000 lines.
void BM_MemoPrintAtCapacity(benchmark::State& state) {
  QPlainTextEdit edit;
  edit.setUndoRedoEnabled(false);
  platform::TMemoLines lines(&edit);
  for (int i = 0; i < Lines; ++i) lines.Add(Line);
  lines.Flush();
  lines.MaxLines = Lines;
  int printed = 0;
  for (auto _ : state) {
    while (!lines.Add(Line)) lines.Delete(0);
    if (++printed % 1000 == 0) lines.Flush();
  }
  benchmark::DoNotOptimize(lines.Count());
}
BENCHMARK(BM_MemoPrintAtCapacity)->Unit(benchmark::kMicrosecond);

void BM_MemoCountAndGetLast(benchmark::State& state) {
  QPlainTextEdit edit;
  platform::TMemoLines lines(&edit);
  for (int i = 0; i < Lines; ++i) lines.Add(Line);
  lines.Flush();
  for (auto _ : state) benchmark::DoNotOptimize(lines.Get(lines.Count() - 1));
}
BENCHMARK(BM_MemoCountAndGetLast)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- PRINT through the command step, as a window's run loop drives it

#include "Execute.h"
#include "Unit5.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <chrono>

namespace {

constexpr int Prints = 200'000;

// Whether the window shows every line the program wrote.
bool CaughtUp(const TForm5& console) {
  const QTextDocument& doc = *console.Memo->document();
  const int count = console.Lines.Count();
  return doc.blockCount() - 1 == count &&
         (count == 0 || doc.findBlockByNumber(count - 1).text().toStdString() == console.Lines.Get(count - 1));
}

// One iteration runs the whole program: 200,000 PRINTs (half of them into a full Console) or DISPs. With window
// set, the Console is shown and events are processed once per time slice of 5 ms, as the windows' loop does;
// the counter catch_up_ms is the time after the program's end until the window shows every line, the event
// loop running.
void RunLoop(benchmark::State& state, const std::string& command, int lines, bool window) {
  TExecute e(nullptr, nullptr, nullptr);
  e.Console->Lines.MaxLines = Prints / 2;
  if (!e.Prog->AddLine("FOR I = 1 TO " + std::to_string(Prints) + " : " + command + " : NEXT I")) {
    state.SkipWithError("the program does not compile");
    return;
  }
  if (window) e.Console->show();
  QCoreApplication::processEvents();
  using Clock = std::chrono::steady_clock;
  constexpr auto slice = std::chrono::milliseconds(5);
  Clock::duration catchUp{};
  for (auto _ : state) {
    auto pumped = Clock::now();
    int commands = 0;
    int r = 0;
    while ((r = ExecuteCommand(e)) == 0) {
      if (window && ++commands % 64 == 0 && Clock::now() - pumped >= slice) {
        QCoreApplication::processEvents();
        pumped = Clock::now();
      }
    }
    if (r < 0) {
      state.SkipWithError("the program failed");
      return;
    }
    state.PauseTiming();
    if (window) {
      const auto end = Clock::now();
      while (!CaughtUp(*e.Console)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      catchUp += Clock::now() - end;
    }
    if (e.Console->Lines.Count() != lines) state.SkipWithError("lines lost");
    ResetRunContext(e);
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  if (window) {
    state.counters["catch_up_ms"] =
        std::chrono::duration<double, std::milli>(catchUp).count() / static_cast<double>(state.iterations());
  }
  state.counters["commands/s"] = benchmark::Counter(static_cast<double>(state.iterations() * Prints),
                                                    benchmark::Counter::kIsRate);
}

const std::string Print = "PRINT \"Frequency \" + STR$(I) + \" kHz\"";
const std::string Disp = "DISP \"Frequency \" + STR$(I) + \" kHz\"";

void BM_Print200kBare(benchmark::State& state) { RunLoop(state, Print, Prints / 2, false); }
void BM_Print200kConsoleShown(benchmark::State& state) { RunLoop(state, Print, Prints / 2, true); }
void BM_Disp200kBare(benchmark::State& state) { RunLoop(state, Disp, 1, false); }
void BM_Disp200kConsoleShown(benchmark::State& state) { RunLoop(state, Disp, 1, true); }
BENCHMARK(BM_Print200kBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Print200kConsoleShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disp200kBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disp200kConsoleShown)->Unit(benchmark::kMillisecond);

}  // namespace
