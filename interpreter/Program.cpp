// Program: the compiled program, its lines and commands, and the program counter.
#include "Program.h"


bool TProgram::AppendLine(const TLine& line) {
  Lines.push_back(line);
  return true;
}

void ClearProgram(TProgram& program) { program.Lines.clear(); }
