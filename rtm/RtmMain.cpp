// RtmMain: what makes the shell the run-time launcher: its display name and its main window.
#include "PluginWindow.h"
#include "okno_RTM.h"

const char PluginName[] = "VARNEX RTM";

TPluginWindow* CreateMainWindow(int32_t hostId, THostParams params, THostCallback callback) {
  return new rtm::TForm1(hostId, params, callback);
}
