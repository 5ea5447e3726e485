// Line compiler throughput (lines per second) and the memory that a compiled program takes per command.
#include "Code.h"
#include "Program.h"
#include "Syntax.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>

#include <string>
#include <vector>

namespace {

constexpr size_t ProgramLines = 100000;
// A program holds at most MaxProgramLines lines, so the source is stored as two programs of half its size.
constexpr size_t StoredLines = ProgramLines / 2;
static_assert(StoredLines <= MaxProgramLines);

// A program of typical lines: assignments, IF with ELSE, FOR/NEXT, PRINT with string expressions, GOSUB, comments.
std::vector<std::string> TypicalProgram(size_t count) {
  const char* const shapes[] = {
      "x = x + %d",
      "total = total + a[i] * %d - b / 2",
      "IF x > %d THEN y = 1 ELSE y = 2",
      "FOR i = 1 TO %d STEP 2",
      "  s$ = s$ + CHR$(65 + i)",
      "NEXT i",
      "PRINT \"Value: \" + STR$(x) + \" dB at \" + FORMAT$(f, 3, %d)",
      "GOSUB @update%d",
      "REM step %d: compute the next frequency",
      "# retune the receiver",
      "@update%d",
      "RFREQUENCY = 134.5 + i / %d : DELAY 100",
      "a$ = SUB$(b$, 1, %d) + name$",
      "IF NOT done AND n < %d THEN GOSUB @scan : n = n + 1",
      "RETURN",
      "",
  };
  constexpr size_t shapeCount = sizeof(shapes) / sizeof(shapes[0]);
  std::vector<std::string> lines;
  lines.reserve(count);
  char buffer[128];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buffer, sizeof buffer, shapes[i % shapeCount], static_cast<int>(i % 1000) + 1);
    lines.emplace_back(buffer);
  }
  return lines;
}

const std::vector<std::string>& Source() {
  static const std::vector<std::string> lines = TypicalProgram(ProgramLines);
  return lines;
}

size_t HeapBytes(const std::string& s) {
  static const size_t inlineCapacity = std::string().capacity();
  return s.capacity() > inlineCapacity ? s.capacity() + 1 : 0;
}

// Bytes that the program's lines take: the records themselves plus what their strings and vectors hold on the heap.
size_t ProgramBytes(const TProgram& program, size_t& commands) {
  size_t bytes = program.Lines.capacity() * sizeof(TLine);
  commands = 0;
  for (const TLine& line : program.Lines) {
    bytes += HeapBytes(line.Text) + line.Commands.capacity() * sizeof(TCommand);
    for (const TCommand& command : line.Commands) bytes += HeapBytes(command.Text);
    commands += line.Count();
  }
  return bytes;
}

void BM_AddLine(benchmark::State& state) {
  const std::vector<std::string>& lines = Source();
  TProgram program;
  for (auto _ : state) {
    for (size_t first = 0; first < lines.size(); first += StoredLines) {
      ClearProgram(program);
      for (size_t i = first; i < first + StoredLines; ++i) benchmark::DoNotOptimize(program.AddLine(lines[i]));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));

  if (program.Count() != StoredLines) state.SkipWithError("a line failed to compile");
  size_t commands = 0;
  const size_t counted = ProgramBytes(program, commands);
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["bytes_per_command"] = static_cast<double>(counted) / static_cast<double>(commands);

  // The same program built afresh, measured by the allocator (its own overhead per block included).
  ClearProgram(program);
  program.Lines.shrink_to_fit();
  const size_t before = mallinfo2().uordblks;
  {
    TProgram fresh;
    for (size_t i = 0; i < StoredLines; ++i) fresh.AddLine(lines[i]);
    const size_t after = mallinfo2().uordblks;
    state.counters["malloc_bytes_per_command"] =
        static_cast<double>(after - before) / static_cast<double>(commands);
  }
}
BENCHMARK(BM_AddLine)->Unit(benchmark::kMillisecond);

void BM_CompileLine(benchmark::State& state) {
  const std::vector<std::string>& lines = Source();
  TSyntax parser;
  for (auto _ : state)
    for (const std::string& line : lines) benchmark::DoNotOptimize(CompileLine(parser, line));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_CompileLine)->Unit(benchmark::kMillisecond);

// Compiles every command of a program; bytes that the allocator gives the code, per command; how many compile.
void CompiledBytes(const TProgram& program, size_t& commands, size_t& compiled, double& perCommand) {
  std::vector<std::shared_ptr<const TCode>> codes;
  codes.reserve(MaxProgramLines);
  const size_t before = mallinfo2().uordblks;
  for (const TLine& line : program.Lines)
    for (const TCommand& command : line.Commands) codes.push_back(CompileCommand(command));
  // The list was reserved before: only the code is counted.
  const size_t bytes = mallinfo2().uordblks - before;
  commands = codes.size();
  compiled = 0;
  for (const auto& code : codes) compiled += code != nullptr;
  perCommand = static_cast<double>(bytes) / static_cast<double>(commands);
}

// The examples' compiled code, all of them as one program.
void BM_CompileExamples(benchmark::State& state) {
  TProgram program;
  for (const char* name : {"BandPlot.vxp", "BandScan.vxp", "ChannelWatch.vxp"}) {
    std::ifstream file(std::string(VARNEX_EXAMPLES) + "/" + name);
    for (std::string line; std::getline(file, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!program.AddLine(line)) state.SkipWithError(("an example line fails to compile: " + line).c_str());
    }
  }
  size_t commands = 0, compiled = 0;
  double perCommand = 0;
  for (auto _ : state) CompiledBytes(program, commands, compiled, perCommand);
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["compiled"] = static_cast<double>(compiled);
  state.counters["code_bytes_per_command"] = perCommand;
}
BENCHMARK(BM_CompileExamples)->Unit(benchmark::kMicrosecond);

// The commands' compiled code, made as their first runs make it: bytes per command measured by the allocator, and
// how many commands compile.
void BM_CompileCommands(benchmark::State& state) {
  const std::vector<std::string>& lines = Source();
  TProgram program;
  for (size_t i = 0; i < StoredLines; ++i) program.AddLine(lines[i]);
  size_t commands = 0, compiled = 0;
  double perCommand = 0;
  for (auto _ : state) CompiledBytes(program, commands, compiled, perCommand);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * commands));
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["compiled"] = static_cast<double>(compiled);
  state.counters["code_bytes_per_command"] = perCommand;
}
BENCHMARK(BM_CompileCommands)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
