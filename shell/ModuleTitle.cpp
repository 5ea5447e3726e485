// The plug-in's application title and the scope in which it captions the plug-in's plain message boxes.
#include "ModuleTitle.h"

#include "Dialogs.h"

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
  FPrevious = platform::PlainCaption();
  platform::SetPlainCaption(TitleSetting());
  FChanged = true;
}

TTitleScope::~TTitleScope() {
  if (FChanged) platform::SetPlainCaption(FPrevious);
}
