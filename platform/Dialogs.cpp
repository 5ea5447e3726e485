// Dialogs: Qt's message boxes, input box and file choosers, and the scripted stand-in for tests.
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

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Window text; bytes that are not valid UTF-8 show one character each.
QString Q(const std::string& text) { return DecodeText(text); }

QString CaptionOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
  }
  return QGuiApplication::applicationDisplayName();
}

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

class TQtDialogs : public IDialogs {
 public:
  int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons) override {
    QMessageBox box(IconOf(type), CaptionOf(type), Q(text), QMessageBox::NoButton, Parent());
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
    // Escape and the close button answer Cancel, else No, else the only OK.
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    if (buttons & mbCancel) escape = QMessageBox::Cancel;
    else if (buttons & mbNo) escape = QMessageBox::No;
    else if (buttons & mbOK) escape = QMessageBox::Ok;
    if (escape != QMessageBox::NoButton) box.setEscapeButton(escape);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton pressed = clicked ? box.standardButton(clicked) : escape;
    for (const Pair& p : pairs)
      if (p.Standard == pressed) return p.Result;
    return mrCancel;
  }

  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    bool ok = false;
    const QString entered = QInputDialog::getText(Parent(), Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
    if (ok) value = entered.toStdString();
    return ok;
  }

  bool OpenFileName(const std::string& title, const std::string& filter, std::string& path) override {
    return ChooseFile(QFileDialog::AcceptOpen, title, filter, path);
  }

  // An existing file is replaced without a question.
  bool SaveFileName(const std::string& title, const std::string& filter, std::string& path) override {
    return ChooseFile(QFileDialog::AcceptSave, title, filter, path);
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().constFirst().toStdString();
    return true;
  }
};

TQtDialogs qtDialogs;
IDialogs* installed = nullptr;

}  // namespace

bool IDialogs::PrintSetup(QPrinter& printer) {
  QPrintDialog dialog(&printer, Parent());
  return dialog.exec() == QDialog::Accepted;
}

IDialogs& Dialogs() { return installed ? *installed : qtDialogs; }

void SetDialogs(IDialogs* dialogs) { installed = dialogs; }

void SetDialogParent(QWidget* parent) { Parent() = parent; }

bool TScriptedDialogs::Next(const Shown& shown, Answer& answer) {
  Log.push_back(shown);
  if (Answers.empty()) {
    if (OnUnanswered) {
      OnUnanswered(Log.back());
    } else {
      std::fprintf(stderr, "Unanswered %s: %s\n", shown.Kind.c_str(), shown.Text.c_str());
      std::abort();
    }
    return false;
  }
  answer = std::move(Answers.front());
  Answers.pop_front();
  return true;
}

int TScriptedDialogs::MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons) {
  Answer answer;
  if (!Next({"MessageDlg", CaptionOf(type).toStdString(), text, {}, type, buttons}, answer)) return mrCancel;
  return answer.Result;
}

bool TScriptedDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  Answer answer;
  if (!Next({"InputQuery", caption, prompt, value}, answer) || answer.Result != mrOk) return false;
  value = std::move(answer.Value);
  return true;
}

bool TScriptedDialogs::OpenFileName(const std::string& title, const std::string& filter, std::string& path) {
  Answer answer;
  if (!Next({"OpenFileName", title, filter, path}, answer) || answer.Result != mrOk) return false;
  path = std::move(answer.Value);
  return true;
}

bool TScriptedDialogs::SaveFileName(const std::string& title, const std::string& filter, std::string& path) {
  Answer answer;
  if (!Next({"SaveFileName", title, filter, path}, answer) || answer.Result != mrOk) return false;
  path = std::move(answer.Value);
  return true;
}

bool TScriptedDialogs::PrintSetup(QPrinter& printer) {
  Answer answer;
  if (!Next({"PrintSetup", {}, {}, {}}, answer) || answer.Result != mrOk) return false;
  if (!answer.Value.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(answer.Value));
  }
  return true;
}

}  // namespace platform
