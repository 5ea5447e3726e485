// Program: the compiled program, its lines and commands, and the program counter.
#include "Program.h"


#include <atomic>

uint64_t TProgram::NewProgramGeneration() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool TProgram::AppendLine(const TLine& line) {
  Lines.push_back(line);
  Generation = NewProgramGeneration();
  Unchecked = true;
  return true;
}

void ClearProgram(TProgram& program) {
  program.Lines.clear();
  program.Generation = TProgram::NewProgramGeneration();
  program.Unchecked = false;
}
