// A stand-in plug-in for the host's tests: the four entry points, answering as the real shell does.
#include "FakePlugin.h"

#include <cstring>

// Exports the four zeqPlugin entry points and two functions for the tests, all working on one
// State that lives as long as the module stays loaded. A successful start stores the host's
// callback and clears the closed flags of its host id; closing then reports through that callback,
// each message at most once per start.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TFakeState State;

// Ids 1 to 15 are accepted, which keeps each index inside the 16 entries of the closed flags.
bool Known(int32_t hostId) { return hostId > 0 && hostId < 16; }

intptr_t Handle(int32_t hostId) { return FakeHandleBase + hostId; }

int32_t Send(int32_t hostId, int32_t message) {
  return State.Callback(Handle(hostId), message, 0, sizeof FakePluginName, const_cast<char*>(FakePluginName));
}

}  // namespace

FAKE_EXPORT TFakeState* fakeState() { return &State; }

// The user closes a window: it says so once.
FAKE_EXPORT void fakeUserClose(int32_t hostId) {
  if (!Known(hostId) || State.UserClosed[hostId] || State.HostClosed[hostId]) return;
  State.UserClosed[hostId] = true;
  Send(hostId, hcWindowClosed);
}

FAKE_EXPORT int32_t zeqPluginInit(int32_t, int32_t, char* buffer, uint32_t length) {
  State.InitLength = length;
  std::strncpy(buffer, FakePluginName, length);
  return 1;
}

FAKE_EXPORT intptr_t zeqPluginStart(int32_t hostId, const uint8_t* params, THostCallback callback, int32_t* out) {
  if (State.FailStart || !Known(hostId)) return -1;
  State.Callback = callback;
  State.LastHostId = hostId;
  State.UserClosed[hostId] = false;
  State.HostClosed[hostId] = false;
  if (params) {
    std::memcpy(&State.ParamsSize, params, sizeof State.ParamsSize);
    // One byte less than the array, so its last byte stays zero and ends the text even if the
    // field is full.
    std::memcpy(State.Serial, params + HostParamsSerialOffset, sizeof State.Serial - 1);
    std::memcpy(State.Model, params + HostParamsModelOffset, sizeof State.Model - 1);
  }
  *out = -1;
  return Handle(hostId);
}

FAKE_EXPORT int32_t zeqPluginNotify(int32_t hostId, int32_t message, int32_t, int32_t, int32_t) {
  ++State.NotifyCalls;
  if (message != hcClose || !Known(hostId) || State.HostClosed[hostId]) return 0;
  // Set before the callbacks, so that a second hcClose arriving during them returns at once.
  State.HostClosed[hostId] = true;
  if (!State.UserClosed[hostId]) Send(hostId, hcWindowClosed);
  return Send(hostId, hcClose);
}

FAKE_EXPORT void zeqPluginDone() {
  // Without a successful start there is no callback to report to.
  if (State.Callback) State.Callback(0, FakeDoneMessage, 0, 0, nullptr);
}
