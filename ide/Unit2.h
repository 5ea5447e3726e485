// Unit2: the Watches window: numeric and string expressions evaluated against the program's variables.
#pragma once

#include "HostCalls.h"

#include <QWidget>

#include <string>
#include <vector>

class QListWidget;
class QMenu;
class Tstack;
class TGrafList;
class TProgram;

namespace ide {

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  TForm2(QWidget* owner, THostParams params, THostCallback callback);

  QListWidget* ListBox = nullptr;
  QMenu* PopupMenu1 = nullptr;
  std::vector<std::string> FWatches;  // kind letter 'N' or 'S', then the expression as typed
  THostParams FParams = nullptr;      // not owned
  THostCallback FCallback = nullptr;
  Tstack* FStack = nullptr;           // not owned: the run context's stack
  TGrafList* FGraphs = nullptr;       // not owned: the run context's Graph windows
  const TProgram* FProgram = nullptr; // not owned: the program, whose text encoding the watches follow

  void Addwatch1Click();
  void Addstringwatch1Click();
  void Deletewatch1Click();
  // Evaluates every watch and updates the list; nothing while hidden.
  void RefreshWatches();

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
};

}  // namespace ide
