// WindowRun: what the main windows' run loops share: the run-time error message, the run context's life
// around a close that comes while a command is still running, and the scheduler that steps every running
// window from the event loop.
#pragma once

#include "Execute.h"

#include <cstdint>
#include <memory>
#include <string>

// "at line  N, command M" for the command at the program's counter.
std::string RunPosition(const TProgram& program);
// The error of a run that stopped with -1, and where it stopped.
std::string RunErrorMessage(const TExecute& context);

// The window's side of a run: asked before every command and told every result.
class TRunClient {
 public:
  virtual ~TRunClient() = default;
  // Before the first command of each slice: false ends the run.
  virtual bool GoesOn() = 0;
  // The result of each command: false ends the run. True lets the next command run at once, so it decides
  // what GoesOn would.
  virtual bool Executed(int result) = 0;
  // The run has ended by GoesOn or Executed (never after the window closed).
  virtual void Finished() = 0;
};

// A window's program run, stepped from the event loop. Each module keeps one scheduler for all its windows'
// runs: it gives each running window a time slice in turn (commands back to back, the clock read every few
// commands) and returns to the event loop between slices, so that several windows run at once, in one module
// or in several, and none waits inside another's loop. A window whose command is inside a nested event loop
// (a dialog, a host call that pumps) is skipped until that command returns. A run whose command waits sleeps
// in the event loop until its DELAY is due, a key or mouse button is pressed, Wake is called, or a short
// while has passed.
class TWindowRun {
 public:
  // context and closed are the window's: the context is released after a close once no command is left on
  // the stack.
  TWindowRun(TRunClient& client, std::unique_ptr<TExecute>& context, const uint8_t& closed);
  ~TWindowRun();
  TWindowRun(const TWindowRun&) = delete;
  TWindowRun& operator=(const TWindowRun&) = delete;

  // Joins the scheduler: the first command runs in a slice from the event loop. A run already going on just
  // goes on.
  void Start();
  // Leaves the scheduler now: no further command and no Finished (the window closes).
  void Leave();
  // At the window's close or deletion: leaves the scheduler and takes the context from the window. It goes now,
  // or, under a running command, lets go of the parameter copy (which the host frees right after the close),
  // ends the box that the command has open, hides its Console and goes once the last command has returned,
  // even when the window is deleted meanwhile.
  void Release();
  bool Running() const { return FJoined; }
  // One command now, outside any run (the IDE's label check).
  int ExecuteOnce();
  // Every waiting run looks again at once (a stop request, an entry).
  static void Wake();

  // The length of a slice.
  static constexpr uint64_t SliceNanoseconds = 4'000'000;

 private:
  friend class TRunScheduler;
  friend struct TWindowRunPeer;  // what the tests read of a run (tests/common/WindowRunPeer.h)
  // Commands until the slice is used up, the command waits or the run ends.
  void RunSlice();
  // What the window's commands on the stack share with it, as they may outlive it.
  struct TLife {
    bool Alive = true;  // false once the TWindowRun is destroyed
    int InCommand = 0;
    std::unique_ptr<TExecute> Released;  // the closed window's context, until no command is left
  };
  // One command on context; false when the TWindowRun is gone.
  static bool Execute(const std::shared_ptr<TLife>& life, TExecute& context, int& result);

  TRunClient& FClient;
  std::unique_ptr<TExecute>& FContext;
  const uint8_t& FClosed;
  std::shared_ptr<TLife> FLife = std::make_shared<TLife>();
  bool FJoined = false;
  bool FInSlice = false;
  TCommandWait FWait;
  uint64_t FCommands = 0;  // executed by slices since construction
  uint32_t FCommandsPerClockRead = 16;
};
