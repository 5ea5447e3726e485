// Fuzz target: arbitrary bytes as one source line for the line compiler, with the invariants of its result.
#include "Program.h"
#include "Syntax.h"
#include "Text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

bool IsSyntaxResult(int32_t code) {
  return (code >= erCommandExpected && code <= erReservedVariable && code != erIllegalNumber &&
          code != erUnexpectedEnd && code != erElseWithoutIf) ||
         code == erStackOverflow || code == erArrayTooLarge;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  static TProgram program;
  if (program.Count() >= 1000) ClearProgram(program);
  const size_t before = program.Count();

  // A program's first line leaves out a byte-order mark: the checks below are of the line as the program takes it.
  std::string_view taken = line;
  if (before == 0 && program.Encoding != platform::TTextEncoding::Windows1250 &&
      platform::StartsWithByteOrderMark(line))
    taken.remove_prefix(platform::ByteOrderMark.size());

  const bool added = program.AddLine(line);
  const TSyntax& parser = program.Parser;
  Require(parser.Line != nullptr && parser.Line->Text == taken);
  if (added) {
    Require(parser.ErrorCode == 0 && parser.ErrorColumn == 0);
    Require(program.Count() == before + 1);
    const TLine& stored = program.Lines.back();
    Require(stored.Text == taken && stored.Count() >= 1 && stored.Count() == parser.Line->Count());
    for (const TCommand& command : stored.Commands) Require(command.Code >= cmFirst && command.Code <= cmLast);
  } else {
    Require(program.Count() == before);
    Require(IsSyntaxResult(parser.ErrorCode));
    Require(parser.ErrorColumn >= 1 && static_cast<size_t>(parser.ErrorColumn) <= taken.size() + 1);
    Require(!ErrorText(parser).empty());
  }

  // A fresh parser gives the same result: nothing of one line leaks into the next.
  TSyntax fresh;
  Require(CompileLine(fresh, taken) == (parser.ErrorCode == 0 || parser.ErrorCode == erArrayTooLarge));
  return 0;
}
