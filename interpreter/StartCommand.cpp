// StartCommand: START, opening a document or program on the desktop.
#include "Execute.h"
#include "Opener.h"

// START(text)
void ExecStart(TExecute& e) {
  std::string text = EvalStrArg(e);
  if (e.ErrorCode != 0) return;
  platform::ShellOpen(text);  // a text that cannot be opened is no error
  e.Prog->NextCommand();
}
