// Unit3: the Stack window: one line per item of the variable stack.
#pragma once

#include <QWidget>

class QListWidget;
class Tstack;
class TProgram;

namespace ide {

class TForm3 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* owner);

  QListWidget* ListBox = nullptr;
  Tstack* FStack = nullptr;      // not owned
  TProgram* FProgram = nullptr;  // not owned

  // Rebuilds the list from FStack; nothing while hidden.
  void RefreshStack();

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
};

}  // namespace ide
