// WindowRunPeer: what the tests and benchmarks read of a window's run that the windows themselves never ask.
#pragma once

#include "WindowRun.h"

#include <cstdint>

struct TWindowRunPeer {
  // Commands executed by the run's slices since it was made.
  static uint64_t Commands(const TWindowRun& run) { return run.FCommands; }
};
