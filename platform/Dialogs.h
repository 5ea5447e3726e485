// Dialogs: message boxes and input queries, through one interface so that tests can answer them.
#pragma once

#include <deque>
#include <functional>
#include <string>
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
};

// The dialogs in use: Qt's unless a test installed its own.
IDialogs& Dialogs();
// Installs a dialog implementation (not owned); nullptr restores Qt's.
void SetDialogs(IDialogs* dialogs);

// Parent window for the Qt dialogs (may be null).
void SetDialogParent(QWidget* parent);

// Dialogs answered from a queue, for tests. Every dialog shown is logged; a dialog with no queued answer
// calls OnUnanswered (which by default prints and aborts) and then answers Cancel.
class TScriptedDialogs : public IDialogs {
 public:
  struct Answer {
    int Result = mrOk;   // button for MessageDlg; mrOk or mrCancel for the others
    std::string Value;   // entry for InputQuery, path for the file choosers
  };
  struct Shown {
    std::string Kind;    // "MessageDlg", "InputQuery", "OpenFileName", "SaveFileName"
    std::string Caption;
    std::string Text;    // message or prompt
    std::string Value;   // value shown in an input box
    int Type = -1;       // MessageDlg: its TMsgDlgType
    unsigned Buttons = 0;  // MessageDlg: its buttons
  };

  std::deque<Answer> Answers;
  std::vector<Shown> Log;
  std::function<void(const Shown&)> OnUnanswered;

  void Queue(int result, std::string value = {}) { Answers.push_back({result, std::move(value)}); }

  int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFileName(const std::string& title, const std::string& filter, std::string& path) override;
  bool SaveFileName(const std::string& title, const std::string& filter, std::string& path) override;
  // Kind "PrintSetup"; an answer mrOk with a Value prints to that PDF file.
  bool PrintSetup(QPrinter& printer) override;

 private:
  bool Next(const Shown& shown, Answer& answer);
};

}  // namespace platform
