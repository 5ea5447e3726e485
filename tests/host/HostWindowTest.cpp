// The host's panel against a fake plug-in: buttons, live receiver settings, window messages, unloading.
#include "FakePlugin.h"
#include "HostWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstring>

namespace {

// Each test gets a panel of its own with the fake module already loaded. A test acts on the panel
// through widgets found by object name or through its methods, and plays the plug-in's side
// through the callback kept in the fake's state. Results are then read from the labels, the log
// and that state.
class HostWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Host.AddPlugin(VARNEX_FAKE_MODULE));
    // RTLD_NOLOAD finds only a module that is already in the process, so State is that of the copy
    // the host loaded. The handle still counts as a reference, which TearDown gives back.
    Fake = dlopen(VARNEX_FAKE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(Fake, nullptr);
    State = reinterpret_cast<TFakeStateFunction>(dlsym(Fake, "fakeState"))();
  }
  void TearDown() override {
    // Null when SetUp stopped early or when a test has already given the handle back.
    if (Fake) dlclose(Fake);
  }

  // The callback that the host gave the fake, called as a window of it would.
  int32_t Request(int32_t message, int32_t wparam, int32_t lparam = 0, void* data = nullptr) {
    // The handle is built from the last id the host gave out, so with several windows open the
    // request comes from the newest.
    return State->Callback(FakeHandleBase + State->LastHostId, message, wparam, lparam, data);
  }
  QString Setting(const char* name) { return Host.findChild<QLabel*>(name)->text(); }
  bool Logged(const QString& text) { return Host.LogText().contains(text); }

  THostWindow Host;
  void* Fake = nullptr;
  TFakeState* State = nullptr;
};

TEST_F(HostWindowTest, RegistersThePluginUnderItsName) {
  auto* open = Host.findChild<QPushButton*>("Open0");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->text(), "Open FAKE PLUGIN");
  EXPECT_TRUE(Logged("is \"FAKE PLUGIN\""));
  EXPECT_FALSE(Host.AddPlugin("/nonexistent/Nothing.ZEQ"));
  EXPECT_EQ(Host.PluginCount(), 1u);
  EXPECT_TRUE(Logged("Cannot load /nonexistent/Nothing.ZEQ"));
}

TEST_F(HostWindowTest, OpenButtonStartsAWindowWithTheBlock) {
  Host.findChild<QPushButton*>("Open0")->click();
  ASSERT_EQ(Host.OpenWindows(), std::vector<int32_t>{1});
  EXPECT_EQ(State->LastHostId, 1);
  EXPECT_STREQ(State->Serial, HostSerialNumber);
  EXPECT_STREQ(State->Model, HostModelName);
  // A lower bound only: a longer block passes too.
  EXPECT_GE(State->ParamsSize, 388u);
  // Ids count up from 1, so the second window is 2 and its button is "Close2".
  EXPECT_EQ(Host.OpenWindow(0), 2);
  EXPECT_NE(Host.findChild<QPushButton*>("Close2"), nullptr);
}

TEST_F(HostWindowTest, ReceiverRequestsAreAnsweredAndShown) {
  ASSERT_EQ(Host.OpenWindow(0), 1);
  EXPECT_EQ(Request(hcSetFrequency, 145'500'000), 0);
  EXPECT_EQ(Setting("Frequency"), "145.500000 MHz");
  EXPECT_EQ(Request(hcGetValue, hcFrequency), 145'500'000);
  EXPECT_EQ(Request(hcSetMode, 4), 0);
  EXPECT_EQ(Setting("Mode"), "4 (LSB)");
  // The squelch level travels in a record, with its size in lparam; the label shows the 40 put in
  // the first byte.
  std::array<uint8_t, SquelchRecordSize> record{};
  record[0] = 40;
  EXPECT_EQ(Request(hcSetSquelch, 1, SquelchRecordSize, record.data()), 0);
  EXPECT_EQ(Setting("Squelch"), "40");
  Request(hcSetVolume, 12);
  EXPECT_EQ(Setting("Volume"), "12");
  Request(hcSetFrequency, 101'100'000);
  EXPECT_TRUE(Setting("Signal").startsWith("103 of 120"));
  EXPECT_FALSE(Logged("hcSetVolume")) << "requests are logged only when asked for";

  Host.findChild<QCheckBox*>("LogRequests")->setChecked(true);
  // 13 differs from the 12 set before logging was on, so the line found can only come from this
  // request.
  Request(hcSetVolume, 13);
  EXPECT_TRUE(Logged("hcSetVolume 13 -> 0"));
  Host.findChild<QCheckBox*>("Failing")->setChecked(true);
  EXPECT_EQ(Request(hcGetValue, hcVolume), HostFailure);
  EXPECT_TRUE(Logged("hcGetValue hcVolume -> failure"));
}

TEST_F(HostWindowTest, CloseButtonSendsHcCloseAndShowsTheAnswer) {
  ASSERT_EQ(Host.OpenWindow(0), 1);
  Host.findChild<QPushButton*>("Close1")->click();
  EXPECT_TRUE(Host.OpenWindows().empty());
  EXPECT_TRUE(State->HostClosed[1]);
  const QString log = Host.LogText();
  // indexOf gives -1 for a missing text, so a first position of at least 0 and strictly growing
  // ones after it prove that all four lines are there, in this order.
  const auto sent = log.indexOf("FAKE PLUGIN window 1: hcClose sent");
  const auto closed = log.indexOf("FAKE PLUGIN window 1: hcWindowClosed from \"FAKE PLUGIN\", lparam 12");
  const auto answer = log.indexOf("FAKE PLUGIN window 1: answer hcClose from \"FAKE PLUGIN\", lparam 12");
  const auto result = log.indexOf("FAKE PLUGIN window 1: zeqPluginNotify returned 1");
  EXPECT_GE(sent, 0) << log.toStdString();
  EXPECT_GT(closed, sent);
  EXPECT_GT(answer, closed);
  EXPECT_GT(result, answer);
  EXPECT_EQ(Host.CloseWindow(1), HostFailure) << "a window is closed once";
}

TEST_F(HostWindowTest, WindowClosedByTheUserStaysUntilTheHostClosesIt) {
  ASSERT_EQ(Host.OpenWindow(0), 1);
  reinterpret_cast<TFakeUserCloseFunction>(dlsym(Fake, "fakeUserClose"))(1);
  EXPECT_TRUE(Host.ClosedByUser(1));
  EXPECT_EQ(Host.OpenWindows(), std::vector<int32_t>{1});
  EXPECT_EQ(Host.CloseWindow(1), 1);
  // The user's close has already reported this, so the host's close must add only its answer, not
  // a second report.
  EXPECT_EQ(Host.LogText().count("hcWindowClosed"), 1);
  EXPECT_TRUE(Logged("answer hcClose"));
}

TEST_F(HostWindowTest, ClosingThePanelClosesEveryWindow) {
  Host.OpenWindow(0);
  Host.OpenWindow(0);
  bool closed = false;
  QObject::connect(&Host, &THostWindow::Closed, [&closed] { closed = true; });
  Host.show();
  Host.close();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Host.OpenWindows().empty());
  EXPECT_TRUE(State->HostClosed[1]);
  EXPECT_TRUE(State->HostClosed[2]);
}

TEST_F(HostWindowTest, UnloadingCallsDoneAndForgetsTheWindows) {
  Host.OpenWindow(0);
  // With the fixture's reference still held, the host's unloading would not be the last and the
  // module would stay in the process.
  dlclose(Fake);
  Fake = nullptr;
  // Requests reach the log only while this is checked, so it must come before the unloading.
  Host.findChild<QCheckBox*>("LogRequests")->setChecked(true);
  Host.UnloadPlugins();
  // The fake reports zeqPluginDone through the callback: it came before the module went.
  EXPECT_TRUE(Logged("message 0x7003 (0, 0) -> failure"));
  EXPECT_TRUE(Logged("zeqPluginDone: FAKE PLUGIN unloaded"));
  EXPECT_TRUE(Host.OpenWindows().empty());
  EXPECT_EQ(dlopen(VARNEX_FAKE_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
  // 0 stands for no window, as ids start at 1.
  EXPECT_EQ(Host.OpenWindow(0), 0);
}

}  // namespace
