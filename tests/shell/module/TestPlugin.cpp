// A plug-in with the smallest main window, packaged like the deliverables, for the packaging tests.
#include "PluginWindow.h"
#include "TformAbout.h"

#include <QCloseEvent>
#include <QMouseEvent>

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

  // A click shows the About window, as the launcher's logo does.
  void mousePressEvent(QMouseEvent*) override { ShowAboutBox(this, FModule); }

 private:
  bool FClosed = false;
};

}  // namespace

TPluginWindow* CreateMainWindow(int32_t hostId, THostParams params, THostCallback callback) {
  return new TTestMainWindow(hostId, params, callback);
}
