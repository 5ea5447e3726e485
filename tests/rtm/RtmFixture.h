// RtmFixture: a run-time window in a current folder of its own, scripted dialogs and a recording host.
#pragma once

#include "AwaitRun.h"
#include "Execute.h"
#include "FixedTicks.h"
#include "HostInterface.h"
#include "okno_RTM.h"
#include "ScriptedDialogs.h"
#include "Unit5.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMetaObject>
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct THostCall {
  intptr_t Plugin = 0;
  int32_t Message = 0;
  int32_t WParam = 0;
  int32_t LParam = 0;
  std::string Data;  // the text of a window message
};

inline std::vector<THostCall>& HostCalls() {
  static std::vector<THostCall> calls;
  return calls;
}

// Records every call; receiver requests are answered 0 without filling anything in.
inline int32_t ZEQ_CALLBACK FakeHost(intptr_t plugin, int32_t message, int32_t wparam, int32_t lparam, void* data) {
  THostCall call{plugin, message, wparam, lparam, {}};
  if ((message == hcWindowClosed || message == hcClose) && data) call.Data = static_cast<const char*>(data);
  HostCalls().push_back(call);
  return 0;
}

inline size_t CountHostCalls(int32_t message) {
  size_t n = 0;
  for (const THostCall& call : HostCalls()) n += call.Message == message;
  return n;
}

// Runs an action from the event queue: the run loop meets it at its next message pump.
inline void Later(std::function<void()> action) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
  return text;
}

class RtmTest : public testing::Test {
 protected:
  void SetUp() override {
    char previous[PATH_MAX];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    Previous = previous;
    std::string pattern = (std::filesystem::temp_directory_path() / "varnex-rtm-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = pattern;
    ASSERT_EQ(::chdir(Root.c_str()), 0);
    // Message boxes need no answer (they only have OK); any other dialog must have been queued.
    Dialogs.OnUnanswered = [](const platform::TScriptedDialogs::Shown& shown) {
      if (shown.Kind != "MessageDlg") ADD_FAILURE() << "unanswered " << shown.Kind << ": " << shown.Text;
    };
    platform::SetDialogs(&Dialogs);
    HostCalls().clear();
  }

  void TearDown() override {
    Form.reset();
    // Whatever the run left queued goes before the folder does.
    QCoreApplication::processEvents();
    platform::SetDialogs(nullptr);
    EXPECT_EQ(::chdir(Previous.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }

  rtm::TForm1& MakeForm() {
    Form = std::make_unique<rtm::TForm1>(7, nullptr, &FakeHost);
    return *Form;
  }

  // A file relative to the current folder, folders made as needed.
  static void WriteFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }

  // A program in the program folder, its lines ended by CR LF.
  static void WriteProgram(const std::string& name, const std::vector<std::string>& lines) {
    WriteFile(std::string("VARNEX programs/") + name, Lines(lines));
  }

  // Start as clicked, then the run to its end.
  static void StartToEnd(rtm::TForm1& form) {
    form.StartClick();
    AwaitRun(form);
  }

  // Types a name into the combo box and loads it, as choosing an item does.
  bool Choose(const std::string& text) {
    Form->ComboBox1->setEditText(QString::fromStdString(text));
    return Form->LoadSelectedProgram();
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : Dialogs.Log)
      if (shown.Kind == "MessageDlg") texts.push_back(shown.Text);
    return texts;
  }

  std::vector<std::string> ConsoleLines() const {
    std::vector<std::string> lines;
    const TForm5* console = Form->FRunContext->Console;
    for (int i = 0; i < console->Lines.Count(); ++i) lines.push_back(console->Lines.Get(i));
    return lines;
  }

  TExecute& Context() { return *Form->FRunContext; }
  TProgram& Prog() { return *Form->FRunContext->Prog; }

  std::string Previous;
  std::string Root;
  platform::TScriptedDialogs Dialogs;
  std::unique_ptr<rtm::TForm1> Form;
};
