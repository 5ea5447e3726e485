// The module's title on its plain message boxes, and the host's display name, which Qt appends to window titles.
#include "Dialogs.h"
#include "ModalDialogs.h"

#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

struct TShownBox {
  QString Caption;
  bool DisplayNameUnset = false;
  QString DisplayName;
};

// Shows the module's message box with Qt's own dialog and answers it as soon as it is up.
TShownBox ShowBox(const std::string& text) {
  TShownBox shown;
  WhenModal([&shown](QWidget* box) {
    shown.Caption = box->windowTitle();
    shown.DisplayNameUnset = DisplayNameUnset();
    shown.DisplayName = QGuiApplication::applicationDisplayName();
    static_cast<QMessageBox*>(box)->accept();
  });
  platform::ShowModuleMessage(text);
  return shown;
}

// A host that never names itself keeps an unset display name through the module's boxes, so no window title
// gains a suffix; a host that did name itself keeps its name. The boxes carry the module's title either way.
TEST(ModuleTitle, PlainBoxesCarryTheTitleAndLeaveTheHostsDisplayName) {
  platform::SetDialogs(nullptr);
  platform::SetModuleTitle("VARNEX RTM");
  ASSERT_TRUE(DisplayNameUnset()) << "this test needs a display name that nobody has set yet";
  for (const char* text : {"Program ended", "Unable to open the program x"}) {
    const TShownBox shown = ShowBox(text);
    EXPECT_EQ(shown.Caption, "VARNEX RTM");
    EXPECT_TRUE(shown.DisplayNameUnset);
    EXPECT_TRUE(DisplayNameUnset());
  }
  EXPECT_EQ(platform::Dialogs().OpenDialogs(), 0);

  QGuiApplication::setApplicationDisplayName(QStringLiteral("Receiver host"));
  const TShownBox shown = ShowBox("Program ended");
  EXPECT_EQ(shown.Caption, "VARNEX RTM");
  EXPECT_EQ(shown.DisplayName, "Receiver host");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Receiver host");
  platform::SetModuleTitle("");
  EXPECT_EQ(ShowBox("untitled").Caption, "Receiver host");
}

}  // namespace
