// A plug-in with the smallest main window, packaged like the deliverables, for the packaging tests.
#include "PluginWindow.h"

#include <QCloseEvent>

const char PluginName[] = "VARNEX TST";

namespace {

class TTestMainWindow : public TPluginWindow {
 public:
  using TPluginWindow::TPluginWindow;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (!FClosed) {
      FClosed = true;
      SendWindowMessage(hcWindowClosed);
    }
    event->accept();
  }

 private:
  bool FClosed = false;
};

}  // namespace

TPluginWindow* CreateMainWindow(int32_t hostId, THostParams params, THostCallback callback) {
  return new TTestMainWindow(hostId, params, callback);
}
