// ScriptedDialogs: the dialogs that tests, vxrun and the benchmarks install, answered from a queue.
#pragma once

#include "Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Every dialog shown is logged; a dialog with no queued answer calls OnUnanswered (which by default prints and
// aborts) and then answers Cancel.
class TScriptedDialogs : public IDialogs {
 public:
  struct Answer {
    Answer(int result = mrOk, std::string value = {}, std::function<void()> whileOpen = {})
        : Result(result), Value(std::move(value)), WhileOpen(std::move(whileOpen)) {}
    int Result;          // button for MessageDlg; mrOk or mrCancel for the others
    std::string Value;   // entry for InputQuery, path for the file choosers
    std::function<void()> WhileOpen;  // runs while the dialog is open, before it answers
  };
  struct Shown {
    std::string Kind;    // "MessageDlg", "InputQuery", "OpenFileName", "SaveFileName"
    std::string Caption;
    std::string Text;    // message or prompt
    std::string Value;   // value shown in an input box
    int Type = -1;       // MessageDlg: its TMsgDlgType
    unsigned Buttons = 0;  // MessageDlg: its buttons
    bool Dismissed = false;  // ended by DismissDialog instead of its answer
  };

  std::deque<Answer> Answers;
  std::vector<Shown> Log;
  std::function<void(const Shown&)> OnUnanswered;

  void Queue(int result, std::string value = {}) { Answers.emplace_back(result, std::move(value)); }
  // An answer given after whileOpen has run with the dialog open.
  void QueueWhileOpen(int result, std::function<void()> whileOpen) {
    Answers.emplace_back(result, std::string(), std::move(whileOpen));
  }

  int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
                 const std::string& caption = {}) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFileName(const std::string& title, const std::string& filter, std::string& path) override;
  bool SaveFileName(const std::string& title, const std::string& filter, std::string& path) override;
  // Kind "PrintSetup"; an answer mrOk with a Value prints to that PDF file.
  bool PrintSetup(QPrinter& printer) override;
  int OpenDialogs() const override { return static_cast<int>(FOpen.size()); }
  void DismissDialog(int index) override;

 private:
  enum TOutcome { oUnanswered, oAnswered, oDismissed };
  TOutcome Next(const Shown& shown, Answer& answer);
  std::vector<bool> FOpen;  // per open dialog: dismissed
};

}  // namespace platform
