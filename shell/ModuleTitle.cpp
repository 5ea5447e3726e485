// The plug-in's application title and the scope that puts it in place of the host's display name.
#include "ModuleTitle.h"

#include "Dialogs.h"

#include <QGuiApplication>

namespace {

std::string& TitleSetting() {
  static std::string title;
  return title;
}

}  // namespace

const std::string& ModuleTitle() { return TitleSetting(); }
void SetModuleTitle(const std::string& title) { TitleSetting() = title; }

void ShowModuleMessage(const std::string& text) {
  TTitleScope title;
  platform::Dialogs().MessageDlg(text, platform::mtCustom, platform::mbOK);
}

TTitleScope::TTitleScope() {
  if (TitleSetting().empty()) return;
  const QString title = QString::fromStdString(TitleSetting());
  FPrevious = QGuiApplication::applicationDisplayName();
  if (FPrevious == title) return;
  QGuiApplication::setApplicationDisplayName(title);
  FChanged = true;
}

TTitleScope::~TTitleScope() {
  if (FChanged) QGuiApplication::setApplicationDisplayName(FPrevious);
}
