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

// The window's side of a run. It says how many commands may run before it is told again, so that the commands
// of a run go back to back with no call of its own between them; it is told the result of the last of them, of
// every command that did not return 0 or may wait, and of the first command that ends after a Wake.
class TRunClient {
 public:
  virtual ~TRunClient() = default;
  // No limit of the client's own: the run tells it only what it must.
  static constexpr uint32_t AnyCommands = UINT32_MAX;
  // Before the first command of each slice: the commands that may run before Executed; 0 ends the run.
  virtual uint32_t GoesOn() = 0;
  // A command's result, as said above: the commands that may run from here before the next call; 0 ends the
  // run. So it decides what GoesOn would before the next command.
  virtual uint32_t Executed(int result) = 0;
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
  // context, closed and result are the window's: the context is released after a close once no command is left
  // on the stack, and result takes the result of each command as it returns.
  TWindowRun(TRunClient& client, std::unique_ptr<TExecute>& context, const uint8_t& closed, int32_t& result);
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
  // Every run looks again: a waiting one at once, a busy one after its current command tells the client
  // (a stop request, an entry). The windows call it whenever they set a flag that their GoesOn reads.
  static void Wake();
  // Commands executed by the run's slices since it was made.
  uint64_t Commands() const { return FLife->Commands; }

  // The length of a slice.
  static constexpr uint64_t SliceNanoseconds = 4'000'000;

 private:
  friend class TRunScheduler;
  // What the window's commands on the stack share with it, as they may outlive it.
  struct TLife {
    bool Alive = true;  // false once the TWindowRun is destroyed
    // Set by Wake, Leave and the destruction: the slice stops its commands at the next one's end to look.
    bool Woken = false;
    int InCommand = 0;  // slices and commands on the stack
    uint64_t Commands = 0;
    std::unique_ptr<TExecute> Released;  // the closed window's context, until no command is left
  };

  // Commands until the slice is used up, the command waits or the run ends.
  void RunSlice();
  // How a slice's commands came to an end: the slice is over, the run has ended, the window has closed, or the
  // TWindowRun is gone.
  enum class TSliceEnd : uint8_t { Over, Ended, Closed, Gone };
  // The slice's commands, allowed of them before the client is told, the slice's clock read at read and due to
  // end at end.
  TSliceEnd RunCommands(TLife& life, uint32_t allowed, uint64_t read, uint64_t end);
  TRunClient& FClient;
  std::unique_ptr<TExecute>& FContext;
  const uint8_t& FClosed;
  int32_t& FResult;
  std::shared_ptr<TLife> FLife = std::make_shared<TLife>();
  bool FJoined = false;
  bool FInSlice = false;
  TCommandWait FWait;
  uint32_t FCommandsPerClockRead = 16;
};
