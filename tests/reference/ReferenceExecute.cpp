// ReferenceExecute: the command step that dispatches to the handlers reading the command's text.
#include "ReferenceExecute.h"

#include "TextEvaluate.h"

#include "Ticks.h"

#include <iterator>
#include <type_traits>

namespace {

// A command's handler; for a command with an act, the reading of its list of the shape, then the act.
template <auto Handler, TShape Shape, auto Act>
void Handle(TExecute& e) {
  if constexpr (std::is_null_pointer_v<decltype(Act)>)
    Handler(e);
  else
    ReadAndAct<Act>(e, ShapeLetters(Shape));
}

// The handlers by code, from cmFirst.
using THandler = void (*)(TExecute&);
constexpr THandler Dispatch[] = {
#define VARNEX_COMMAND_HANDLER(name, code, words, rule, shape, handler, act) Handle<handler, shape, act>,
    VARNEX_COMMANDS(VARNEX_COMMAND_HANDLER)
#undef VARNEX_COMMAND_HANDLER
};
static_assert(std::size(Dispatch) == CommandCodeCount);

}  // namespace

int ReferenceExecuteCommand(TExecute& e) {
  TProgram& prog = *e.Prog;
  if (e.DelayUntil != 0) {
    if (platform::TicksUntil(e.DelayUntil) > 0) return 0;
    e.DelayUntil = 0;
    prog.NextCommand();
  }
  if (e.ErrorCode == erStoppedBySTOP) prog.NextCommand();
  const TCommand* command = prog.CurrentCommand();
  if (!command) return 1;
  e.Load(command->Text);
  const uint32_t slot = static_cast<uint32_t>(command->Code - cmFirst);
  if (slot >= std::size(Dispatch)) {
    // Only a program built without the line compiler can hold such a code.
    SetError(e, erGeneralError, 1);
    return -1;
  }
  if (command->Code == cmEnd) return 1;
  Dispatch[slot](e);
  return e.ErrorCode != 0 ? -1 : 0;
}
