// Dialogs: message boxes and input queries, through one interface so that tests can answer them.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class QWidget;

namespace platform {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgButton : unsigned { mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8 };

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // A modal message box; the result is the button pressed (Escape or closing: mrCancel, or mrNo without Cancel).
  virtual int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons) = 0;
  // An input box; true on OK with value holding the entry.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  // File choosers; true with the chosen path.
  virtual bool OpenFileName(const std::string& title, const std::string& filter, std::string& path) = 0;
  virtual bool SaveFileName(const std::string& title, const std::string& filter, std::string& path) = 0;
  // The print dialog: true when confirmed, with the printer set up. Qt's print dialog unless overridden.
  virtual bool PrintSetup(QPrinter& printer);

  // The dialogs open at this moment. Each dialog's index is the count when it opened; they close in the
  // reverse order.
  virtual int OpenDialogs() const = 0;
  // Ends the open dialog of that index as its Escape key would (Cancel, else No, else OK; a chooser or input box
  // is cancelled). Dialogs opened after it stay open, and it returns once they have. Nothing when no dialog of
  // that index is open.
  virtual void DismissDialog(int index) = 0;
};

// The dialogs in use: Qt's unless a test installed its own.
IDialogs& Dialogs();
// Installs a dialog implementation (not owned); nullptr restores Qt's.
void SetDialogs(IDialogs* dialogs);

// Parent window for the Qt dialogs (may be null).
void SetDialogParent(QWidget* parent);

// The caption of plain (mtCustom) message boxes; while empty, the application's display name. Qt's display name
// is left alone: once set, Qt appends it to every window title.
const std::string& PlainCaption();
void SetPlainCaption(const std::string& caption);

// Dialogs answered from a queue, for tests. Every dialog shown is logged; a dialog with no queued answer
// calls OnUnanswered (which by default prints and aborts) and then answers Cancel.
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

  int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons) override;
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
