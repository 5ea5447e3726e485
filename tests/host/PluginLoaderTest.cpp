// The module loader: binding the entry points, passing the block and callback, zeqPluginDone before dlclose.
#include "FakePlugin.h"
#include "ParamsBlock.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives a TPluginLoader through load, init, start, notify, done and unload, mostly against the
// fake module, and checks what passes in each direction. What a plug-in sends back goes through
// Record into the global Calls, which the fixture empties before each test; what the fake received
// is read from its own state through TFakeAccess. The fake reports zeqPluginDone as a message too,
// so the recorded order shows when it ran and how often. A TFakeAccess holds a reference to the
// module and must be gone before a test expects the module to be unloaded.
struct TCall {
  intptr_t Plugin;
  int32_t Message;
  int32_t Wparam;
  int32_t Lparam;
  std::string Name;
};

std::vector<TCall> Calls;
// Record answers hcClose with this, so a test can see the host's answer come back out of Notify.
int32_t CloseAnswer = 0;

// Copies the name during the call, so Calls keeps no pointer into the plug-in. It reads at most
// lparam bytes and drops the terminating zero that lparam counts: 12 bytes from the fake become
// the 11 characters of its name.
int32_t ZEQ_CALLBACK Record(intptr_t plugin, int32_t message, int32_t wparam, int32_t lparam, void* data) {
  std::string name;
  if (data && lparam > 0) {
    const char* text = static_cast<const char*>(data);
    name.assign(text, strnlen(text, static_cast<size_t>(lparam)));
  }
  Calls.push_back({plugin, message, wparam, lparam, name});
  return message == hcClose ? CloseAnswer : 0;
}

std::vector<int32_t> Messages() {
  std::vector<int32_t> messages;
  for (const TCall& call : Calls) messages.push_back(call.Message);
  return messages;
}

// A second reference to the loaded fake, to read what it was given; released before the loader unloads it.
class TFakeAccess {
 public:
  // RTLD_NOLOAD gives a handle only for a module that is already loaded, so a null Module_ also
  // tells that it was unloaded. A handle adds a reference, which the destructor has to give back.
  TFakeAccess() : Module_(dlopen(VARNEX_FAKE_MODULE, RTLD_NOW | RTLD_NOLOAD)) {}
  ~TFakeAccess() {
    if (Module_) dlclose(Module_);
  }
  TFakeState* State() const {
    return Module_ ? reinterpret_cast<TFakeStateFunction>(dlsym(Module_, "fakeState"))() : nullptr;
  }

 private:
  void* Module_;
};

class PluginLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    Calls.clear();
    CloseAnswer = 0;
  }
  THostParamsBlock Params{"SN-42", "Model X"};
};

TEST_F(PluginLoaderTest, MissingModuleIsReported) {
  TPluginLoader loader;
  EXPECT_FALSE(loader.Load("/nonexistent/Nothing.ZEQ"));
  EXPECT_FALSE(loader.Loaded());
  EXPECT_NE(loader.Error().find("/nonexistent/Nothing.ZEQ"), std::string::npos) << loader.Error();
  // Without a module the calls still answer: an empty name, a failed start, a failed notification.
  EXPECT_EQ(loader.Init(), "");
  int32_t out = 0;
  EXPECT_EQ(loader.Start(1, Params.Data(), Record, &out), PluginStartFailure);
  EXPECT_EQ(loader.Notify(1, hcClose), HostFailure);
}

TEST_F(PluginLoaderTest, LibraryWithoutEntryPointsIsRefused) {
  TPluginLoader loader;
  // The maths library itself loads, so the refusal comes from the missing symbol and not from
  // dlopen.
  EXPECT_FALSE(loader.Load("libm.so.6"));
  EXPECT_FALSE(loader.Loaded());
  EXPECT_NE(loader.Error().find("missing entry point zeqPluginInit"), std::string::npos) << loader.Error();
}

TEST_F(PluginLoaderTest, EntryPointsGetWhatTheHostPasses) {
  TPluginLoader loader;
  ASSERT_TRUE(loader.Load(VARNEX_FAKE_MODULE)) << loader.Error();
  EXPECT_EQ(loader.Init(), FakePluginName);
  EXPECT_EQ(loader.Name(), FakePluginName);
  int32_t out = 0;
  const intptr_t handle = loader.Start(7, Params.Data(), Record, &out);
  EXPECT_EQ(handle, FakeHandleBase + 7);
  EXPECT_EQ(out, -1);
  {
    // The inner block ends this extra reference; held any longer, it would keep the module in
    // memory past Unload.
    TFakeAccess fake;
    ASSERT_NE(fake.State(), nullptr);
    EXPECT_EQ(fake.State()->InitLength, PluginNameBufferSize);
    EXPECT_EQ(fake.State()->LastHostId, 7);
    EXPECT_EQ(fake.State()->Callback, &Record);
    EXPECT_EQ(fake.State()->ParamsSize, Params.Size());
    EXPECT_STREQ(fake.State()->Serial, "SN-42");
    EXPECT_STREQ(fake.State()->Model, "Model X");
  }
  CloseAnswer = 42;
  EXPECT_EQ(loader.Notify(7, hcClose), 42);
  // The user has not closed the window, so one hcClose brings two callbacks: first the window's
  // notice, then the close whose answer Notify returns.
  ASSERT_EQ(Messages(), (std::vector<int32_t>{hcWindowClosed, hcClose}));
  EXPECT_EQ(Calls[1].Plugin, handle);
  EXPECT_EQ(Calls[1].Lparam, static_cast<int32_t>(sizeof FakePluginName));
  EXPECT_EQ(Calls[1].Name, FakePluginName);

  loader.Unload();
  EXPECT_FALSE(loader.Loaded());
  EXPECT_EQ(Messages().back(), FakeDoneMessage);
  EXPECT_EQ(TFakeAccess().State(), nullptr) << "the module is still loaded";
  loader.Unload();
  // Still the two close messages and one FakeDoneMessage, so the second Unload did not run
  // zeqPluginDone again.
  EXPECT_EQ(Calls.size(), 3u);
}

TEST_F(PluginLoaderTest, DoneRunsOnceAndBeforeUnloading) {
  {
    TPluginLoader loader;
    ASSERT_TRUE(loader.Load(VARNEX_FAKE_MODULE));
    loader.Init();
    int32_t out = 0;
    loader.Start(1, Params.Data(), Record, &out);
    loader.Done();
    EXPECT_EQ(Messages(), std::vector<int32_t>{FakeDoneMessage});
    EXPECT_TRUE(loader.Loaded());
    EXPECT_EQ(loader.Start(2, Params.Data(), Record, &out), PluginStartFailure) << "started after zeqPluginDone";
  }
  // The destructor has run since, and an earlier Done is not repeated by it.
  EXPECT_EQ(Messages(), std::vector<int32_t>{FakeDoneMessage});
  EXPECT_EQ(TFakeAccess().State(), nullptr);
}

TEST_F(PluginLoaderTest, DestructorUnloadsAndReloadingStartsAfresh) {
  {
    TPluginLoader loader;
    ASSERT_TRUE(loader.Load(VARNEX_FAKE_MODULE));
    int32_t out = 0;
    loader.Start(3, Params.Data(), Record, &out);
  }
  EXPECT_EQ(Messages(), std::vector<int32_t>{FakeDoneMessage});
  TPluginLoader loader;
  ASSERT_TRUE(loader.Load(VARNEX_FAKE_MODULE));
  TFakeAccess fake;
  // 0 instead of 3: the fake's globals were set up anew, which needs the first loader to have
  // dropped the last reference.
  EXPECT_EQ(fake.State()->LastHostId, 0);
}

TEST_F(PluginLoaderTest, FailedStartGivesNoHandle) {
  TPluginLoader loader;
  ASSERT_TRUE(loader.Load(VARNEX_FAKE_MODULE));
  // The flag lives in the module, which the loader keeps loaded, so it outlasts this temporary.
  TFakeAccess().State()->FailStart = true;
  int32_t out = 5;
  EXPECT_EQ(loader.Start(1, Params.Data(), Record, &out), PluginStartFailure);
  // The fake returns before it writes to out, and the caller's value stays.
  EXPECT_EQ(out, 5);
}

// The real launcher module, as the host drives it.
TEST_F(PluginLoaderTest, LauncherModuleOpensAndClosesAWindow) {
#ifndef VARNEX_RTM_MODULE
  GTEST_SKIP() << "VARNEX_RTM.ZEQ is not part of this build";
#else
  TPluginLoader loader;
  ASSERT_TRUE(loader.Load(VARNEX_RTM_MODULE)) << loader.Error();
  EXPECT_EQ(loader.Init(), "VARNEX RTM");
  int32_t out = 0;
  const intptr_t handle = loader.Start(5, Params.Data(), Record, &out);
  ASSERT_NE(handle, PluginStartFailure);
  EXPECT_EQ(out, -1);
  CloseAnswer = 17;
  EXPECT_EQ(loader.Notify(5, hcClose), 17);
  ASSERT_EQ(Messages(), (std::vector<int32_t>{hcWindowClosed, hcClose}));
  for (const TCall& call : Calls) {
    EXPECT_EQ(call.Plugin, handle);
    EXPECT_EQ(call.Wparam, 0);
    // Ten characters and the terminating zero.
    EXPECT_EQ(call.Lparam, 11);
    EXPECT_EQ(call.Name, "VARNEX RTM");
  }
  // A second close finds no window and sends nothing.
  loader.Notify(5, hcClose);
  EXPECT_EQ(Calls.size(), 2u);
  loader.Done();
  loader.Unload();
  EXPECT_FALSE(loader.Loaded());
#endif
}

}  // namespace
