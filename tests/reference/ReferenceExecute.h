// ReferenceExecute: commands run by reading their texts, each command's handler scanning its argument text as it
// runs; the tests and fuzzers compare the compiled code's runs against it.
#pragma once

#include "Execute.h"

// Runs the command at the program counter as ExecuteCommand does, with its handler reading its text: 0 to go
// on, 1 when the program has ended, -1 after an error.
int ReferenceExecuteCommand(TExecute& e);
