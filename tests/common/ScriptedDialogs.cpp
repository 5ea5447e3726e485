// ScriptedDialogs: dialogs answered from a queue, each one logged as the user would have seen it.
#include "ScriptedDialogs.h"

#include "Text.h"

#include <QPrinter>

#include <cstdio>
#include <cstdlib>

namespace platform {

// Each dialog method hands what it would show to Next, which logs it, takes the front answer from
// the queue and reports how the dialog ended; the method turns that outcome into its own return
// value. An answer's WhileOpen runs first, with the dialog counted in FOpen, so that it can open
// further dialogs or dismiss this one.
TScriptedDialogs::TOutcome TScriptedDialogs::Next(const Shown& shown, Answer& answer) {
  Log.push_back(shown);
  if (Answers.empty()) {
    if (OnUnanswered) {
      OnUnanswered(Log.back());
    } else {
      std::fprintf(stderr, "Unanswered %s: %s\n", shown.Kind.c_str(), shown.Text.c_str());
      std::abort();
    }
    return oUnanswered;
  }
  answer = std::move(Answers.front());
  Answers.pop_front();
  if (!answer.WhileOpen) return oAnswered;
  // An index, not a reference: dialogs opened inside WhileOpen append to Log, which may move its
  // entries.
  const size_t logged = Log.size() - 1;
  FOpen.push_back(false);
  answer.WhileOpen();
  // Nested dialogs have popped their own flags by now, so the last one is this dialog's again.
  const bool dismissed = FOpen.back();
  FOpen.pop_back();
  Log[logged].Dismissed = dismissed;
  return dismissed ? oDismissed : oAnswered;
}

// Only sets a flag: the dialog ends once its WhileOpen returns. Index 0 is the outermost dialog;
// an index out of range is ignored.
void TScriptedDialogs::DismissDialog(int index) {
  if (index >= 0 && static_cast<size_t>(index) < FOpen.size()) FOpen[static_cast<size_t>(index)] = true;
}

int TScriptedDialogs::MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
                                 const std::string& caption) {
  Answer answer;
  switch (Next({"MessageDlg", MessageCaption(type, caption), text, {}, type, buttons}, answer)) {
    case oUnanswered: return mrCancel;
    case oDismissed: return EscapeResult(buttons);
    case oAnswered: break;
  }
  return answer.Result;
}

bool TScriptedDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  Answer answer;
  // The caller's value stays as it was unless the answer is mrOk.
  if (Next({"InputQuery", caption, prompt, value}, answer) != oAnswered || answer.Result != mrOk) return false;
  value = std::move(answer.Value);
  return true;
}

bool TScriptedDialogs::OpenFileName(const std::string& title, const std::string& filter, std::string& path) {
  Answer answer;
  if (Next({"OpenFileName", title, filter, path}, answer) != oAnswered || answer.Result != mrOk) return false;
  path = std::move(answer.Value);
  return true;
}

bool TScriptedDialogs::SaveFileName(const std::string& title, const std::string& filter, std::string& path) {
  Answer answer;
  if (Next({"SaveFileName", title, filter, path}, answer) != oAnswered || answer.Result != mrOk) return false;
  path = std::move(answer.Value);
  return true;
}

bool TScriptedDialogs::PrintSetup(QPrinter& printer) {
  Answer answer;
  if (Next({"PrintSetup", {}, {}, {}}, answer) != oAnswered || answer.Result != mrOk) return false;
  // With an empty Value the setup is still accepted and the printer keeps its settings.
  if (!answer.Value.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(DecodeText(answer.Value));
  }
  return true;
}

}  // namespace platform
