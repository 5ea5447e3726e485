// StartCommand: START, opening a document or program on the desktop.
#include "Execute.h"
#include "Opener.h"

// START(text)
void ActStart(TExecute& e, const TArguments& a) {
  platform::ShellOpen(a.Texts[0]);  // a text that cannot be opened is no error
  e.Prog->NextCommand();
}
