// The entry points' logic over the two window lists: registration, opening, closing by host and user, unloading.
#include "PluginWindow.h"

#include <QCloseEvent>
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TCall {
  intptr_t Plugin;
  int32_t Message;
  int32_t WParam;
  int32_t LParam;
  std::string Data;
  bool Visible;    // the window's state when the host heard of it
  bool HasParams;
};

std::vector<TCall> Calls;
int32_t CloseAnswer = 0;
std::vector<int> Deleted;
int NextSerial = 0;

int32_t RecordingCallback(intptr_t plugin, int32_t message, int32_t wparam, int32_t lparam, void* data) {
  auto* window = reinterpret_cast<TPluginWindow*>(plugin);
  Calls.push_back({plugin, message, wparam, lparam, data ? static_cast<const char*>(data) : "", window->isVisible(),
                   window->FParams != nullptr});
  return message == hcClose ? CloseAnswer : 0;
}

// Closes as the deliverables' main windows do: the first close tells the host, every close hides.
class TFakeWindow : public TPluginWindow {
 public:
  TFakeWindow(int32_t hostId, THostParams params, THostCallback callback)
      : TPluginWindow(hostId, params, callback), Serial(++NextSerial) {}
  ~TFakeWindow() override { Deleted.push_back(Serial); }

  const int Serial;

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

TPluginWindow* MakeFake(int32_t hostId, THostParams params, THostCallback callback) {
  return new TFakeWindow(hostId, params, callback);
}

TPluginWindow* MakeNothing(int32_t, THostParams, THostCallback) { return nullptr; }

TPluginWindow* ThrowBeforeWindow(int32_t, THostParams, THostCallback) { throw std::bad_alloc(); }

// The window has taken the copy over when its own construction fails.
class TFailingWindow : public TPluginWindow {
 public:
  TFailingWindow(int32_t hostId, THostParams params, THostCallback callback)
      : TPluginWindow(hostId, params, callback) {
    throw std::runtime_error("no run context");
  }
};

TPluginWindow* ThrowInsideWindow(int32_t hostId, THostParams params, THostCallback callback) {
  return new TFailingWindow(hostId, params, callback);
}

std::vector<uint8_t> MakeBlock() {
  std::vector<uint8_t> block(HostParamsMinSize, 0);
  const auto size = static_cast<uint32_t>(block.size());
  std::memcpy(block.data(), &size, sizeof size);
  return block;
}

std::vector<TPluginWindow*> HostWindows() {
  std::vector<TPluginWindow*> windows;
  for (TPluginWindow* w = HostWindowList; w; w = w->FNextHostWindow) windows.push_back(w);
  return windows;
}

std::vector<TPluginWindow*> Windows() {
  std::vector<TPluginWindow*> windows;
  for (TPluginWindow* w = WindowList; w; w = w->FNextWindow) windows.push_back(w);
  return windows;
}

class PluginShell : public testing::Test {
 protected:
  void SetUp() override {
    Calls.clear();
    Deleted.clear();
    NextSerial = 0;
    CloseAnswer = 0;
  }
  void TearDown() override {
    PluginDone();
    EXPECT_EQ(HostWindowList, nullptr);
    EXPECT_EQ(WindowList, nullptr);
  }

  TPluginWindow* Start(int32_t hostId) {
    int32_t out = 0;
    const intptr_t handle = PluginStart(MakeFake, hostId, Block.data(), RecordingCallback, &out);
    EXPECT_NE(handle, -1);
    EXPECT_EQ(out, -1);
    return reinterpret_cast<TPluginWindow*>(handle);
  }

  std::vector<uint8_t> Block = MakeBlock();
};

TEST(PluginInit, BoundedCopyOfTheName) {
  struct TCase {
    uint32_t Length;
    std::string Expected;  // the 16 bytes of the buffer afterwards; '#' is a byte left untouched
  };
  const TCase cases[] = {
      {16, std::string("VARNEX IDE\0\0\0\0\0\0", 16)},
      {11, std::string("VARNEX IDE\0#####", 16)},
      {10, "VARNEX IDE######"},
      {4, "VARN############"},
      {0, "################"},
  };
  for (const TCase& c : cases) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(PluginInit(buffer, c.Length), 1);
    EXPECT_EQ(std::string(buffer, sizeof buffer), c.Expected) << c.Length;
  }
  EXPECT_EQ(PluginInit(nullptr, 16), 1);
}

TEST_F(PluginShell, StartCopiesLinksAndShows) {
  int module = 0;
  PluginModule = &module;
  TPluginWindow* window = Start(5);
  PluginModule = nullptr;

  EXPECT_EQ(window->FHostId, 5);
  EXPECT_EQ(window->FCallback, &RecordingCallback);
  EXPECT_EQ(window->FModule, &module);
  ASSERT_NE(window->FParams, nullptr);
  EXPECT_NE(window->FParams, Block.data());
  EXPECT_EQ(HostParamsSize(window->FParams), HostParamsMinSize);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(HostWindows(), std::vector<TPluginWindow*>{window});
  EXPECT_EQ(Windows(), std::vector<TPluginWindow*>{window});
  EXPECT_TRUE(Calls.empty());
}

TEST_F(PluginShell, WithoutBlockTheWindowHasNoCopy) {
  int32_t out = 0;
  auto* window =
      reinterpret_cast<TPluginWindow*>(PluginStart(MakeFake, 2, nullptr, RecordingCallback, &out));
  EXPECT_EQ(window->FParams, nullptr);
  EXPECT_EQ(PluginNotify(2, hcClose), 0);
  EXPECT_EQ(Calls.size(), 2u);
}

// No window: -1, the out value untouched, nothing linked, the copy released (the sanitizer build sees leaks and
// double releases).
TEST_F(PluginShell, FailedStartLeavesNothingBehind) {
  for (TMainWindowFactory factory : {MakeNothing, ThrowBeforeWindow, ThrowInsideWindow,
                                     static_cast<TMainWindowFactory>(nullptr)}) {
    int32_t out = 42;
    EXPECT_EQ(PluginStart(factory, 1, Block.data(), RecordingCallback, &out), -1);
    EXPECT_EQ(out, 42);
    EXPECT_EQ(HostWindowList, nullptr);
    EXPECT_EQ(WindowList, nullptr);
  }
  // A later start still works, and its copy is its own.
  TPluginWindow* window = Start(1);
  EXPECT_NE(window->FParams, nullptr);
}

TEST_F(PluginShell, HostClosesTheNewestWindowOfAnIdFirst) {
  TPluginWindow* older = Start(7);
  TPluginWindow* newer = Start(7);
  EXPECT_EQ(HostWindows(), (std::vector<TPluginWindow*>{newer, older}));
  EXPECT_EQ(Windows(), (std::vector<TPluginWindow*>{older, newer}));

  PluginNotify(7, hcClose);
  EXPECT_FALSE(newer->isVisible());
  EXPECT_TRUE(older->isVisible());
  EXPECT_EQ(HostWindows(), std::vector<TPluginWindow*>{older});
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Plugin, newer->Handle());
  EXPECT_EQ(Calls[1].Plugin, newer->Handle());

  PluginNotify(7, hcClose);
  EXPECT_FALSE(older->isVisible());
  EXPECT_EQ(HostWindowList, nullptr);
  ASSERT_EQ(Calls.size(), 4u);
  EXPECT_EQ(Calls[2].Plugin, older->Handle());

  // Both are gone for the host: a third close finds nothing.
  EXPECT_EQ(PluginNotify(7, hcClose), 0);
  EXPECT_EQ(Calls.size(), 4u);
  EXPECT_EQ(Windows(), (std::vector<TPluginWindow*>{older, newer}));
}

// The window closes and tells the host, its copy is released, then the host's message is answered.
TEST_F(PluginShell, HostCloseIsAnsweredAfterTheWindowClosed) {
  TPluginWindow* window = Start(3);
  CloseAnswer = 1234;
  EXPECT_EQ(PluginNotify(3, hcClose), 1234);
  EXPECT_EQ(window->FParams, nullptr);
  ASSERT_EQ(Calls.size(), 2u);

  EXPECT_EQ(Calls[0].Message, hcWindowClosed);
  EXPECT_TRUE(Calls[0].HasParams);
  EXPECT_EQ(Calls[1].Message, hcClose);
  EXPECT_FALSE(Calls[1].Visible);
  EXPECT_FALSE(Calls[1].HasParams);
  for (const TCall& call : Calls) {
    EXPECT_EQ(call.WParam, 0);
    EXPECT_EQ(call.LParam, 11);
    EXPECT_EQ(call.Data, "VARNEX IDE");
  }
}

TEST_F(PluginShell, WindowClosedByTheUserKeepsItsCopyAndStaysAddressable) {
  TPluginWindow* window = Start(4);
  window->close();
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Message, hcWindowClosed);
  EXPECT_NE(window->FParams, nullptr);
  EXPECT_EQ(HostWindows(), std::vector<TPluginWindow*>{window});

  // The host's close then only gets its answer.
  PluginNotify(4, hcClose);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[1].Message, hcClose);
  EXPECT_EQ(window->FParams, nullptr);
  EXPECT_EQ(HostWindowList, nullptr);
}

TEST_F(PluginShell, OtherMessagesAndUnknownIdsChangeNothing) {
  TPluginWindow* window = Start(6);
  EXPECT_EQ(PluginNotify(6, hcNotify), 0);
  EXPECT_EQ(PluginNotify(6, 0x1234), 0);
  EXPECT_EQ(PluginNotify(99, hcClose), 0);
  EXPECT_TRUE(Calls.empty());
  EXPECT_TRUE(window->isVisible());
  EXPECT_NE(window->FParams, nullptr);
  EXPECT_EQ(HostWindows(), std::vector<TPluginWindow*>{window});
}

TEST_F(PluginShell, WithoutCallbackTheAnswerIsAFailure) {
  int32_t out = 0;
  PluginStart(MakeFake, 8, Block.data(), nullptr, &out);
  EXPECT_EQ(PluginNotify(8, hcClose), HostFailure);
}

TEST_F(PluginShell, DoneDeletesEveryWindowInCreationOrder) {
  Start(1);
  TPluginWindow* second = Start(2);
  Start(3);
  second->close();   // by the user
  PluginNotify(3, hcClose);  // by the host
  PluginDone();
  EXPECT_EQ(Deleted, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(HostWindowList, nullptr);
  EXPECT_EQ(WindowList, nullptr);
}

// Deleted by anyone else, a window leaves both lists, so that neither points at a deleted window.
TEST_F(PluginShell, DeletedWindowLeavesTheLists) {
  TPluginWindow* first = Start(1);
  TPluginWindow* second = Start(2);
  TPluginWindow* third = Start(3);
  delete second;
  EXPECT_EQ(HostWindows(), (std::vector<TPluginWindow*>{third, first}));
  EXPECT_EQ(Windows(), (std::vector<TPluginWindow*>{first, third}));
}

}  // namespace
