// The shell's main-window base and the logic of the four entry points over its two window lists.
#include "PluginWindow.h"

#include <QPointer>

#include <cstring>

void* PluginModule = nullptr;
TPluginWindow* HostWindowList = nullptr;
TPluginWindow* WindowList = nullptr;

namespace {

// The copy that PluginStart hands to the factory, until a window's constructor takes it over. A factory that
// fails before that leaves it to PluginStart to release; one that fails after has had it released by the
// window's destructor.
THostParams PendingParams = nullptr;

// Takes the window out of the list whose links are the field next; nothing when it is not in it.
void Unlink(TPluginWindow*& list, TPluginWindow* TPluginWindow::*next, TPluginWindow* window) {
  for (TPluginWindow** link = &list; *link; link = &((*link)->*next)) {
    if (*link == window) {
      *link = window->*next;
      window->*next = nullptr;
      return;
    }
  }
}

void UnlinkHostWindow(TPluginWindow* window) { Unlink(HostWindowList, &TPluginWindow::FNextHostWindow, window); }

}  // namespace

TPluginWindow::TPluginWindow(int32_t hostId, THostParams params, THostCallback callback)
    : QWidget(nullptr), FHostId(hostId), FParams(params), FCallback(callback) {
  if (params != nullptr && params == PendingParams) PendingParams = nullptr;
}

// A window deleted by anyone but PluginDone must not stay behind in the lists.
TPluginWindow::~TPluginWindow() {
  UnlinkHostWindow(this);
  Unlink(WindowList, &TPluginWindow::FNextWindow, this);
  FreeHostParams(FParams);
  FParams = nullptr;
}

int32_t TPluginWindow::SendWindowMessage(int32_t message) {
  if (!FCallback) return HostFailure;
  const auto length = static_cast<int32_t>(std::strlen(PluginName) + 1);
  return FCallback(Handle(), message, 0, length, const_cast<char*>(PluginName));
}

// Bounded copy: the name, then zero bytes up to the length; no terminator when the length does not exceed it.
int32_t PluginInit(char* buffer, uint32_t length) {
  if (!buffer) return 1;
  const size_t nameLength = std::strlen(PluginName);
  const size_t copied = nameLength < length ? nameLength : length;
  std::memcpy(buffer, PluginName, copied);
  if (copied < length) std::memset(buffer + copied, 0, length - copied);
  return 1;
}

intptr_t PluginStart(TMainWindowFactory factory, int32_t hostId, const uint8_t* params, THostCallback callback,
                     int32_t* out) {
  THostParams copy = CopyHostParams(params);
  PendingParams = copy;
  TPluginWindow* window = nullptr;
  try {
    if (factory) window = factory(hostId, copy, callback);
  } catch (...) {
    window = nullptr;
  }
  if (!window) {
    FreeHostParams(PendingParams);
    PendingParams = nullptr;
    return -1;
  }
  PendingParams = nullptr;

  window->FNextHostWindow = HostWindowList;
  HostWindowList = window;
  window->show();
  window->raise();
  window->activateWindow();
  if (out) *out = -1;
  TPluginWindow** tail = &WindowList;
  while (*tail) tail = &(*tail)->FNextWindow;
  window->FNextWindow = nullptr;
  *tail = window;
  window->FModule = PluginModule;
  return window->Handle();
}

// A host id that names no window, and every message but hcClose, are answered 0; so is a close during which the
// host unloaded the plug-in (zeqPluginDone from inside a close question), which leaves no window to answer for.
int32_t PluginNotify(int32_t hostId, int32_t message) {
  TPluginWindow* window = HostWindowList;
  while (window && window->FHostId != hostId) window = window->FNextHostWindow;
  if (!window || message != hcClose) return 0;
  UnlinkHostWindow(window);
  const QPointer<TPluginWindow> alive(window);
  window->HostClose();
  if (!alive) return 0;
  FreeHostParams(window->FParams);
  window->FParams = nullptr;
  return window->SendWindowMessage(hcClose);
}

void PluginDone() {
  TPluginWindow* window = WindowList;
  HostWindowList = nullptr;
  WindowList = nullptr;
  while (window) {
    TPluginWindow* next = window->FNextWindow;
    delete window;
    window = next;
  }
}
