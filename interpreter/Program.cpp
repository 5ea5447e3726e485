// Program: the compiled program, its lines and commands, and the program counter.
#include "Program.h"


bool TProgram::AppendLine(const TLine& line) {
  Lines.push_back(line);
  return true;
}

const TCommand* TProgram::CurrentCommand() const {
  if (LineIndex >= Lines.size()) return nullptr;
  const TLine& line = Lines[LineIndex];
  if (CommandIndex >= line.Commands.size()) return nullptr;
  return &line.Commands[CommandIndex];
}

bool TProgram::NextCommand() {
  ++CommandIndex;
  if (LineIndex < Lines.size() && CommandIndex < Lines[LineIndex].Commands.size()) return true;
  CommandIndex = 0;
  ++LineIndex;
  return LineIndex < Lines.size();
}

void ClearProgram(TProgram& program) { program.Lines.clear(); }
