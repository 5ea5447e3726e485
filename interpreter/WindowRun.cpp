// WindowRun: the run-time error message and the run context's life around a window's close.
#include "WindowRun.h"

#include "Unit5.h"

std::string RunPosition(const TProgram& program) {
  return "at line  " + std::to_string(program.LineIndex + 1) + ", command " +
         std::to_string(program.CommandIndex + 1);
}

std::string RunErrorMessage(const TExecute& context) { return ErrorText(context) + " " + RunPosition(*context.Prog); }

int ExecuteWindowCommand(std::unique_ptr<TExecute>& context, int& inCommand, const uint8_t& closed) {
  ++inCommand;
  const int result = ExecuteCommand(*context);
  --inCommand;
  if (closed && inCommand == 0) context.reset();
  return result;
}

void ReleaseWindowRun(std::unique_ptr<TExecute>& context, int inCommand) {
  if (!context) return;
  if (inCommand == 0) {
    context.reset();
    return;
  }
  context->Params = nullptr;
  if (context->Console) context->Console->hide();
}
