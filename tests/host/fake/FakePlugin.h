// A stand-in plug-in for the host's tests: what it was given, and how it answers, as the tests read it.
#pragma once

#include "HostInterface.h"

#include <cstdint>

constexpr char FakePluginName[] = "FAKE PLUGIN";
// The callback message by which the fake reports zeqPluginDone, so that a test sees it come before dlclose.
constexpr int32_t FakeDoneMessage = 0x7003;
constexpr intptr_t FakeHandleBase = 0x1000;

struct TFakeState {
  THostCallback Callback = nullptr;
  int32_t LastHostId = 0;
  uint32_t ParamsSize = 0;
  char Serial[16] = {};
  char Model[80] = {};
  uint32_t InitLength = 0;
  int32_t NotifyCalls = 0;
  bool FailStart = false;
  bool UserClosed[16] = {};
  bool HostClosed[16] = {};
};

// Exported besides the four entry points, found by the tests with dlsym.
using TFakeStateFunction = TFakeState* (*)();
using TFakeUserCloseFunction = void (*)(int32_t hostId);
