// The plug-in's application title, and the scope in which it captions the plug-in's plain message boxes.
#pragma once

#include <QString>

#include <string>

// One per module: each plug-in links its own copy of the shell. Empty until the main window sets it.
const std::string& ModuleTitle();
void SetModuleTitle(const std::string& title);

// A plain message box (no icon, OK) captioned with the module's title.
void ShowModuleMessage(const std::string& text);

// The host owns the application's display name, which captions plain message boxes; the module's title stands
// in for it only while this scope lives, around a box of the module's own. Without a title nothing changes.
class TTitleScope {
 public:
  TTitleScope();
  ~TTitleScope();
  TTitleScope(const TTitleScope&) = delete;
  TTitleScope& operator=(const TTitleScope&) = delete;

 private:
  QString FPrevious;
  bool FChanged = false;
};
