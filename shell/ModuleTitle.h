// The plug-in's application title, and the scope in which it captions the plug-in's plain message boxes.
#pragma once

#include <string>

// One per module: each plug-in links its own copy of the shell. Empty until the main window sets it.
const std::string& ModuleTitle();
void SetModuleTitle(const std::string& title);

// A plain message box (no icon, OK) captioned with the module's title.
void ShowModuleMessage(const std::string& text);

// Plain message boxes are captioned with the application's display name, which the host owns; while this scope
// lives, around a box of the module's own, the module's title captions them instead. The host's display name is
// never changed (Qt would append it to every later window title). Without a title nothing changes.
class TTitleScope {
 public:
  TTitleScope();
  ~TTitleScope();
  TTitleScope(const TTitleScope&) = delete;
  TTitleScope& operator=(const TTitleScope&) = delete;

 private:
  std::string FPrevious;
  bool FChanged = false;
};
