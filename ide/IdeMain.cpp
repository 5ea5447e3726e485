// IdeMain: the IDE plug-in's display name and the main window that its zeqPluginStart creates.
#include "HostInterface.h"
#include "PluginWindow.h"
#include "Unit1.h"

const char PluginName[] = "VARNEX IDE";

TPluginWindow* CreateMainWindow(int32_t hostId, THostParams params, THostCallback callback) {
  return new ide::TForm1(hostId, params, callback);
}
