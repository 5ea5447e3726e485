// Program: the compiled program, its lines and commands, and the program counter.
#pragma once

#include "Terms.h"
#include "Text.h"
#include "Words.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum TCommandCode : int32_t {
#define VARNEX_COMMAND_ENUM(name, code, ...) name = code,
  VARNEX_COMMANDS(VARNEX_COMMAND_ENUM)
#undef VARNEX_COMMAND_ENUM
};

constexpr int32_t cmFirst = cmNop;
constexpr int32_t cmLast = cmStart;
constexpr int CommandCodeCount = cmLast - cmFirst + 1;

// The list holds every code from 4096 to 4133 once, in order, so that a code minus cmFirst indexes the tables
// expanded from it.
constexpr bool CommandListCoversCodes() {
#define VARNEX_COMMAND_CODE(name, code, ...) code,
  constexpr int32_t codes[] = {VARNEX_COMMANDS(VARNEX_COMMAND_CODE)};
#undef VARNEX_COMMAND_CODE
  if (std::size(codes) != 38) return false;
  for (size_t i = 0; i < std::size(codes); ++i)
    if (codes[i] != 4096 + static_cast<int32_t>(i)) return false;
  return true;
}
static_assert(CommandListCoversCodes() && cmFirst == 4096 && cmLast == 4133);

struct TCode;

// One command: its code, its argument text, and what that text compiles to, made at the first run.
struct TCommand {
  TCommand() = default;
  TCommand(int32_t code, std::string text) : Code(code), Text(std::move(text)) {}

  int32_t Code = cmNop;
  std::string Text;
  mutable std::shared_ptr<const TCode> Compiled;  // nullptr: not compiled (yet, or memory ran out)
  mutable bool Tried = false;                     // whether it has been compiled
};

// One compiled source line.
struct TLine {
  std::vector<TCommand> Commands;
  std::string Text;  // the source line as compiled, without the two appended blanks

  size_t Count() const { return Commands.size(); }
};

// The compiler's working state: a scanner, the line being compiled and the command being built.
struct TSyntax : TTerminals {
  std::unique_ptr<TLine> Line;  // freed by the next compilation or FreeCompiledLine
  TCommand Current;             // the command being filled; moved into Line when appended
  int32_t Depth = 0;            // nesting depth of the check in progress (bounded by MaxSyntaxDepth)
};

// Largest number of lines in a program and of commands in a line: the counter is 16-bit.
constexpr size_t MaxProgramLines = 65535;
constexpr size_t MaxLineCommands = 65535;

class TProgram {
 public:
  std::vector<TLine> Lines;
  std::string FileName;
  uint8_t Named = 0;
  // The encoding of the program file's 8-bit text: how the program's texts show in windows and how entries
  // come back to it.
  platform::TTextEncoding Encoding = platform::TTextEncoding::Utf8;
  uint16_t LineIndex = 0;
  uint16_t CommandIndex = 0;
  TSyntax Parser;
  // Changes with every line added and with ClearProgram, to a value that no program has had before: a jump's
  // target found in the program stays right while it stays the same.
  uint64_t Generation = NewProgramGeneration();
  // A line has been appended that the line compiler did not check (tests build such programs): its commands'
  // texts may read the Token that an earlier command's reading left, which ExecuteCommand then keeps.
  bool Unchecked = false;

  static uint64_t NewProgramGeneration();

  size_t Count() const { return Lines.size(); }

  // Appends a copy of a compiled line; true.
  bool AppendLine(const TLine& line);
  // Compiles a source line and appends it when it has no error (Syntax).
  bool AddLine(std::string_view text);
  // The command at the program counter, or nullptr. Both are read at every command step, so they are inline, and
  // they compare byte sizes rather than divide by a line's size.
  const TCommand* CurrentCommand() const {
    if (!Holds(Lines, LineIndex)) return nullptr;
    const TLine& line = Lines[LineIndex];
    if (!Holds(line.Commands, CommandIndex)) return nullptr;
    return &line.Commands[CommandIndex];
  }
  // The compiled code of the command at the program counter, or nullptr (no command there, or not compiled).
  const TCode* CurrentCode() const {
    if (!Holds(Lines, LineIndex)) return nullptr;
    const TLine& line = Lines[LineIndex];
    if (!Holds(line.Commands, CommandIndex)) return nullptr;
    return line.Commands[CommandIndex].Compiled.get();
  }
  // Moves the counter to the next command; false once past the last line.
  bool NextCommand() {
    ++CommandIndex;
    if (Holds(Lines, LineIndex) && Holds(Lines[LineIndex].Commands, CommandIndex)) return true;
    CommandIndex = 0;
    ++LineIndex;
    return Holds(Lines, LineIndex);
  }

 private:
  // i < items.size()
  template <typename T>
  static bool Holds(const std::vector<T>& items, size_t i) {
    const auto* begin = reinterpret_cast<const char*>(items.data());
    const auto* end = reinterpret_cast<const char*>(items.data() + items.size());
    return i * sizeof(T) < static_cast<size_t>(end - begin);
  }
};

// Deletes every line of a program; the file name, flag, counter and parser stay.
void ClearProgram(TProgram& program);
