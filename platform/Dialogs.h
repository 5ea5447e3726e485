// Dialogs: message boxes and input queries, through one interface so that tests can answer them.
#pragma once

#include <string>

class QPrinter;
class QWidget;

namespace platform {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgButton : unsigned { mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8 };

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // A modal message box; the result is the button pressed (Escape or closing: EscapeResult). Its caption is
  // MessageCaption(type, caption).
  virtual int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
                         const std::string& caption = {}) = 0;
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

// A message box's caption: the caption given, or while that is empty the type's own ("Warning", "Error",
// "Information", "Confirm"), for a plain box (mtCustom) the application's display name.
std::string MessageCaption(TMsgDlgType type, const std::string& caption);
// The answer of a message box's Escape key and close button: Cancel, else No, else OK; a box with none of them
// answers Cancel.
int EscapeResult(unsigned buttons);

// The module's title: the caption of its own plain boxes. One per module, as each plug-in links its own
// platform; empty until the main window sets it. Qt's application display name is the host's and is left alone:
// once set, Qt appends it to every window title.
const std::string& ModuleTitle();
void SetModuleTitle(const std::string& title);
// A plain box (no icon, OK) captioned with the module's title.
void ShowModuleMessage(const std::string& text);

}  // namespace platform
