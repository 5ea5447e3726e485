// File benchmarks: READ$'s line reader against reading one byte per call, and WRITE's appends.
#include "Helpstruct.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A temporary file of lines of the given length, removed at the end.
struct TLinesFile {
  std::string Path;
  // Size of the whole file, line ends included: 2,000 lines of 10 characters make 2,000 * 12 =
  // 24,000 bytes.
  size_t Bytes = 0;

  TLinesFile(size_t lines, size_t length) {
    char pattern[] = "/tmp/varnex-bench-XXXXXX";
    int fd = ::mkstemp(pattern);
    // mkstemp has replaced the X's in the array by now, so the path is copied only after the call.
    Path = pattern;
    std::string line(length, 'x');
    line += "\r\n";
    std::string all;
    for (size_t i = 0; i < lines; ++i) all += line;
    Bytes = all.size();
    // A short write aborts, and so does a failed mkstemp: write on fd -1 returns -1, which differs
    // even from a size of 0.
    if (::write(fd, all.data(), all.size()) != static_cast<ssize_t>(all.size())) std::abort();
    ::close(fd);
  }
  ~TLinesFile() { std::remove(Path.c_str()); }
};

void BM_ReadLine(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  TLinesFile file(2000, length);
  size_t lines = 0;
  for (auto _ : state) {
    TFileList list;
    list.Open(file.Path, 1);
    // An empty string ends the pass, so the lines must not be empty; the shortest here has 10
    // characters.
    for (std::string line; !(line = list[0].ReadLine(10000)).empty(); ++lines) benchmark::DoNotOptimize(line);
  }
  // The line count runs on over all iterations, while Bytes is one pass and has to be multiplied.
  state.SetItemsProcessed(static_cast<int64_t>(lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Bytes));
}
BENCHMARK(BM_ReadLine)->Arg(10)->Arg(80)->Arg(1000);

// The reader as it would be with one read call per byte: the baseline.
void BM_ReadBytewise(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  TLinesFile file(2000, length);
  size_t lines = 0;
  for (auto _ : state) {
    TFileList list;
    list.Open(file.Path, 1);
    // Reads go straight to the descriptor, past the list's own line reader.
    int fd = list[0].Handle;
    std::string line;
    char byte;
    while (::read(fd, &byte, 1) == 1) {
      // Only '\n' ends a line, so the '\r' before it stays in the string.
      if (byte == '\n') {
        benchmark::DoNotOptimize(line);
        line.clear();
        ++lines;
      } else {
        line.push_back(byte);
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Bytes));
}
BENCHMARK(BM_ReadBytewise)->Arg(10)->Arg(80)->Arg(1000);

void BM_WriteLine(benchmark::State& state) {
  // Zero lines give an empty file. Declared before the list, it is destroyed after it, so the path
  // is removed last.
  TLinesFile file(0, 0);
  TFileList list;
  list.Open(file.Path, 2);
  const std::string line(80, 'y');
  for (auto _ : state) benchmark::DoNotOptimize(list[0].Write(line.data(), line.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_WriteLine);

}  // namespace

BENCHMARK_MAIN();
