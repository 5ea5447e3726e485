// Dialogs: Qt's message boxes, input box and file choosers.
#include "Dialogs.h"

#include "Text.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <vector>

namespace platform {

namespace {

// Window text; bytes that are not valid UTF-8 show one character each.
QString Q(const std::string& text) { return DecodeText(text); }

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

// "Programs (*.vxp)|*.vxp|All files|*.*" (description and mask in pairs) to Qt's
// "Programs (*.vxp);;All files (*)"; a filter without '|' is taken as Qt's own form.
QString QtFilter(const std::string& filter) {
  const QString text = Q(filter);
  if (!text.contains('|')) return text;
  const QStringList parts = text.split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    // Qt reads the patterns from a trailing "(...)", so a description that shows its own is cut there.
    const qsizetype paren = description.lastIndexOf('(');
    if (paren > 0 && description.endsWith(')')) description = description.left(paren).trimmed();
    QString mask = parts[i + 1];
    mask.replace(';', ' ');
    if (mask.trimmed() == QLatin1String("*.*")) mask = QStringLiteral("*");
    filters << description + QStringLiteral(" (") + mask + ')';
  }
  return filters.join(QStringLiteral(";;"));
}

QString DefaultSuffix(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  const QString mask = parts.size() > 1 ? parts[1].split(';').constFirst().trimmed() : QString();
  return mask.startsWith(QLatin1String("*.")) && mask.indexOf('*', 2) < 0 ? mask.mid(2) : QString();
}

QPointer<QWidget>& Parent() {
  static QPointer<QWidget> parent;
  return parent;
}

// The Qt dialogs being shown, innermost last; one that was dismissed stays until its exec returns.
std::vector<QPointer<QDialog>>& OpenQtDialogs() {
  static std::vector<QPointer<QDialog>> open;
  return open;
}

int Exec(QDialog& dialog) {
  OpenQtDialogs().emplace_back(&dialog);
  const int result = dialog.exec();
  OpenQtDialogs().pop_back();
  return result;
}

class TQtDialogs : public IDialogs {
 public:
  int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption) override {
    QMessageBox box(IconOf(type), Q(MessageCaption(type, caption)), Q(text), QMessageBox::NoButton, Parent());
    if (buttons == 0) buttons = mbOK;
    struct Pair {
      unsigned Button;
      QMessageBox::StandardButton Standard;
      int Result;
    };
    static constexpr Pair pairs[] = {{mbYes, QMessageBox::Yes, mrYes},
                                     {mbNo, QMessageBox::No, mrNo},
                                     {mbOK, QMessageBox::Ok, mrOk},
                                     {mbCancel, QMessageBox::Cancel, mrCancel}};
    for (const Pair& p : pairs)
      if (buttons & p.Button) box.addButton(p.Standard);
    // Escape and the close button give the escape answer; so does a dismissal, which clicks nothing.
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    for (const Pair& p : pairs)
      if (p.Result == EscapeResult(buttons)) escape = p.Standard;
    box.setEscapeButton(escape);
    Exec(box);
    QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton pressed = clicked ? box.standardButton(clicked) : escape;
    for (const Pair& p : pairs)
      if (p.Standard == pressed) return p.Result;
    return mrCancel;
  }

  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    QInputDialog dialog(Parent());
    dialog.setWindowTitle(Q(caption));
    dialog.setLabelText(Q(prompt));
    dialog.setTextValue(Q(value));
    if (Exec(dialog) != QDialog::Accepted) return false;
    value = dialog.textValue().toStdString();
    return true;
  }

  bool OpenFileName(const std::string& title, const std::string& filter, std::string& path) override {
    return ChooseFile(QFileDialog::AcceptOpen, title, filter, path);
  }

  // An existing file is replaced without a question.
  bool SaveFileName(const std::string& title, const std::string& filter, std::string& path) override {
    return ChooseFile(QFileDialog::AcceptSave, title, filter, path);
  }

  int OpenDialogs() const override { return static_cast<int>(OpenQtDialogs().size()); }

  void DismissDialog(int index) override {
    auto& open = OpenQtDialogs();
    if (index < 0 || static_cast<size_t>(index) >= open.size() || !open[static_cast<size_t>(index)]) return;
    open[static_cast<size_t>(index)]->reject();
  }

 private:
  // A typed name without an extension gets the extension of the filter's first mask ("*.vxp": "vxp").
  static bool ChooseFile(QFileDialog::AcceptMode mode, const std::string& title, const std::string& filter,
                         std::string& path) {
    QFileDialog dialog(Parent(), Q(title), Q(path), QtFilter(filter));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(DefaultSuffix(filter));
    if (Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().constFirst().toStdString();
    return true;
  }
};

TQtDialogs qtDialogs;
IDialogs* installed = nullptr;

}  // namespace

bool IDialogs::PrintSetup(QPrinter& printer) {
  QPrintDialog dialog(&printer, Parent());
  return Exec(dialog) == QDialog::Accepted;
}

IDialogs& Dialogs() { return installed ? *installed : qtDialogs; }

void SetDialogs(IDialogs* dialogs) { installed = dialogs; }

void SetDialogParent(QWidget* parent) { Parent() = parent; }

std::string MessageCaption(TMsgDlgType type, const std::string& caption) {
  if (!caption.empty()) return caption;
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
  }
  return QGuiApplication::applicationDisplayName().toStdString();
}

int EscapeResult(unsigned buttons) {
  if (buttons == 0) buttons = mbOK;
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbOK) return mrOk;
  return mrCancel;
}

namespace {

std::string& ModuleTitleSetting() {
  static std::string title;
  return title;
}

}  // namespace

const std::string& ModuleTitle() { return ModuleTitleSetting(); }
void SetModuleTitle(const std::string& title) { ModuleTitleSetting() = title; }

void ShowModuleMessage(const std::string& text) { Dialogs().MessageDlg(text, mtCustom, mbOK, ModuleTitle()); }

}  // namespace platform
