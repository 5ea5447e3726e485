// The plug-in's main windows as the shell sees them, and the shell's process-wide lists.
#pragma once

#include "HostInterface.h"

#include <QWidget>

#include <cstdint>

// The fields that every main window carries for the shell. The deliverable's main window derives from it.
class TPluginWindow : public QWidget {
  Q_OBJECT
 public:
  TPluginWindow(int32_t hostId, THostParams params, THostCallback callback);
  ~TPluginWindow() override;  // releases FParams

  void* FModule = nullptr;               // the module handle, given to the About window
  int32_t FHostId = 0;                   // the host window id
  THostParams FParams = nullptr;         // owned copy of the host parameter block; null when none
  THostCallback FCallback = nullptr;
  TPluginWindow* FNextHostWindow = nullptr;  // link of HostWindowList
  TPluginWindow* FNextWindow = nullptr;      // link of WindowList

  // The handle that zeqPluginStart returned for this window and that every callback call passes.
  intptr_t Handle() const { return reinterpret_cast<intptr_t>(this); }
  // Sends a window message (hcWindowClosed, hcClose) with PluginName; the host's result, HostFailure without a
  // callback.
  int32_t SendWindowMessage(int32_t message);

  // Closes the window at the host's request: its close events have run when this returns, also when a close
  // of the user's was under way (Qt ignores a second close() then). A window whose close events can wait for the
  // user overrides it to end that wait; the window may be gone when this returns.
  virtual void HostClose() { close(); }
};

// Creates the deliverable's main window; defined by each deliverable (and by tests).
using TMainWindowFactory = TPluginWindow* (*)(int32_t hostId, THostParams params, THostCallback callback);
// The deliverable's factory, which its entry points pass to PluginStart.
TPluginWindow* CreateMainWindow(int32_t hostId, THostParams params, THostCallback callback);

extern void* PluginModule;
extern TPluginWindow* HostWindowList;
extern TPluginWindow* WindowList;

// The logic of the four entry points, generic over the deliverable's main window.
int32_t PluginInit(char* buffer, uint32_t length);
intptr_t PluginStart(TMainWindowFactory factory, int32_t hostId, const uint8_t* params, THostCallback callback,
                     int32_t* out);
int32_t PluginNotify(int32_t hostId, int32_t message);
void PluginDone();
