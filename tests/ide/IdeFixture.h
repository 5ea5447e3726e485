// IdeFixture: IDE main windows in a folder of their own, with scripted dialogs, private settings and a host
// that records the window messages.
#pragma once

#include "AwaitRun.h"
#include "Execute.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "Unit1.h"

#include <QApplication>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A key pressed and released on a widget, as the keyboard delivers it to the focused one.
inline void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

struct TWindowMessage {
  intptr_t Plugin = 0;
  int32_t Message = 0;
  std::string Name;
};

class IdeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages().clear();
    Root = Dir.Path("");
    Root.pop_back();
    Previous = std::filesystem::current_path();
    std::filesystem::current_path(Root);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(Dir.Path("settings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(Dir.Path("settings")));
    Dialogs.OnUnanswered = [](const platform::TScriptedDialogs::Shown& shown) {
      ADD_FAILURE() << "unanswered " << shown.Kind << ": " << shown.Text;
    };
    platform::SetDialogs(&Dialogs);
  }

  void TearDown() override {
    Windows.clear();
    platform::SetDialogs(nullptr);
    std::filesystem::current_path(Previous);
  }

  ide::TForm1& NewWindow() {
    Windows.push_back(std::make_unique<ide::TForm1>(7, nullptr, &Host));
    ide::TForm1& window = *Windows.back();
    window.Beep = [this] { ++Beeps; };
    window.OnStatusText = [this](int panel, const std::string& text) {
      if (panel == 1) StatusLog.push_back(text);
    };
    return window;
  }

  // Run and Step as clicked, then the run or step to its end.
  static void RunToEnd(ide::TForm1& window) {
    window.Run2Click();
    AwaitRun(window);
  }
  static void StepToEnd(ide::TForm1& window) {
    window.Step1Click();
    AwaitRun(window);
  }

  // The editor text as typed by the user: the program must be checked again.
  static void Type(ide::TForm1& window, const std::string& text) {
    window.Lines.SetText(text);
    window.Lines.SetModified(true);
  }

  static std::string LastOpened() {
    QSettings settings(QStringLiteral("TAVO"), QStringLiteral("VARNEX"));
    return settings.value(QStringLiteral("LastOpened"), QStringLiteral("<missing>")).toString().toStdString();
  }

  static void SetLastOpened(const std::string& value) {
    QSettings settings(QStringLiteral("TAVO"), QStringLiteral("VARNEX"));
    settings.setValue(QStringLiteral("LastOpened"), QString::fromStdString(value));
  }

  std::string ProgramFolder() const { return Root + "/VARNEX programs"; }

  int Count(int32_t message) const {
    int n = 0;
    for (const TWindowMessage& m : Messages()) n += m.Message == message;
    return n;
  }

  std::vector<std::string> Shown(const std::string& kind) const {
    std::vector<std::string> texts;
    for (const auto& shown : Dialogs.Log)
      if (shown.Kind == kind) texts.push_back(shown.Text);
    return texts;
  }

  // A scalar's value without creating it; NotDefined when the program has none of that name.
  static constexpr double NotDefined = -12345;
  static double Number(ide::TForm1& window, const std::string& name) {
    for (const auto& item : window.FRunContext->VarStack->Items)
      if (item->Kind == skNumber && item->Name == name && item->DimCount == 0) return item->Numbers[0];
    return NotDefined;
  }

  static std::vector<TWindowMessage>& Messages() {
    static std::vector<TWindowMessage> messages;
    return messages;
  }

  static int32_t Host(intptr_t plugin, int32_t message, int32_t, int32_t lparam, void* data) {
    TWindowMessage m{plugin, message, {}};
    if (data && lparam > 0) m.Name.assign(static_cast<const char*>(data), static_cast<size_t>(lparam - 1));
    Messages().push_back(m);
    return 0;
  }

  TTempDir Dir;
  std::string Root;
  std::filesystem::path Previous;
  platform::TScriptedDialogs Dialogs;
  std::vector<std::unique_ptr<ide::TForm1>> Windows;
  std::vector<std::string> StatusLog;
  int Beeps = 0;
};
