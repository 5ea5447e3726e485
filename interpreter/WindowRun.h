// WindowRun: what the main windows' run loops share: the run-time error message and the run context's life
// around a close that comes while a command is still running.
#pragma once

#include "Execute.h"

#include <cstdint>
#include <memory>
#include <string>

// "at line  N, command M" for the command at the program's counter.
std::string RunPosition(const TProgram& program);
// The error of a run that stopped with -1, and where it stopped.
std::string RunErrorMessage(const TExecute& context);

// The host may close a window while one of its commands waits in a dialog or pumps messages; the command goes
// on with the context, so that is released only once no command is left on the stack.
// ExecuteCommand for a window; inCommand counts the window's commands on the stack, closed is its close flag.
int ExecuteWindowCommand(std::unique_ptr<TExecute>& context, int& inCommand, const uint8_t& closed);
// At the window's close: the context goes now, or, under a running command, lets go of the parameter copy
// (which the host frees right after the close) and hides its Console until the command has returned.
void ReleaseWindowRun(std::unique_ptr<TExecute>& context, int inCommand);
