// ConsoleCommands: PRINT, DISP and INPUT on the Console window, GET and MESSAGE through dialogs.
#include "Execute.h"

#include "Dialogs.h"
#include "Unit5.h"

namespace {


const int32_t* TargetIndices(const TExecute& e, const TTarget& target) {
  return target.Count ? e.Indices.get() : nullptr;
}

// A failure of the stack is its own error, without a column.
bool StoreNumber(TExecute& e, const TTarget& target, double value) {
  if (e.VarStack->SetNumVar(target.Name, static_cast<uint32_t>(target.Count), TargetIndices(e, target), value)) return true;
  e.ErrorCode = e.VarStack->LastError;
  return false;
}

bool StoreText(TExecute& e, const TTarget& target, const std::string& value) {
  if (e.VarStack->SetStrVar(target.Name, static_cast<uint32_t>(target.Count), TargetIndices(e, target), value)) return true;
  e.ErrorCode = e.VarStack->LastError;
  return false;
}

// The longest tail of text that the memo takes as a new line (replacing < 0) or in place of line replacing, cut
// at a UTF-8 character boundary.
std::string FittingTail(const platform::TMemoLines& lines, const std::string& text, int replacing) {
  const auto tail = [&](size_t length) {
    size_t start = text.size() - length;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    return text.substr(start);
  };
  size_t low = 0, high = text.size();  // the longest length whose tail fits, or 0
  while (low < high) {
    const size_t mid = low + (high - low + 1) / 2;
    if (lines.Fits(tail(mid), replacing)) low = mid;
    else high = mid - 1;
  }
  return tail(low);
}

// Adds a line to a Console with nothing left to drop; a line too long for it keeps its end.
void AddToEmpty(platform::TMemoLines& lines, const std::string& text) {
  if (!lines.Add(text)) lines.Add(FittingTail(lines, text, -1));
}

}  // namespace


void PrintLine(TExecute& e, const std::string& text) {
  platform::TMemoLines& lines = e.Console->Lines;
  // A full Console drops its oldest lines until the new one fits.
  bool added = lines.Add(text);
  while (!added && lines.Count() > 0) {
    lines.Delete(0);
    added = lines.Add(text);
  }
  if (!added) AddToEmpty(lines, text);
  e.Prog->NextCommand();
}


void DispLine(TExecute& e, const std::string& text) {
  platform::TMemoLines& lines = e.Console->Lines;
  // No line is deleted for room: a text too long for what the other lines leave keeps its end.
  const int last = lines.Count() - 1;
  if (last < 0) AddToEmpty(lines, text);
  else if (!lines.Set(last, text)) lines.Set(last, FittingTail(lines, text, last));
  e.Prog->NextCommand();
}


void InputInto(TExecute& e, const TTarget& target) {
  TForm5& console = *e.Console;
  console.FNumeric = target.Kind == tkIdent ? 1 : 0;
  if (!console.FInputActive) {
    // A hidden Console could never take the entry.
    if (!console.isVisible()) console.show();
    console.BeginInput();
  }
  if (!console.FReady) return;  // still waiting: the run loop calls again
  const double number = console.FNumber;
  const std::string text = console.FText;
  console.EndInput();
  if (target.Kind == tkIdent ? !StoreNumber(e, target, number) : !StoreText(e, target, text)) return;
  e.Prog->NextCommand();
}


void GetInto(TExecute& e, const std::string& prompt, const TTarget& target) {
  // The dialog shows and takes window text; the program holds its own encoding's bytes.
  const platform::TTextEncoding encoding = e.Prog->Encoding;
  std::string value;
  for (;;) {
    e.OpenDialog = platform::Dialogs().OpenDialogs();
    const bool entered = platform::Dialogs().InputQuery("Input message", platform::WindowText(prompt, encoding), value);
    e.OpenDialog = -1;
    if (!entered) {
      SetError(e, erProgramPaused, 1);
      return;
    }
    if (target.Kind == tkStrIdent) {
      if (!StoreText(e, target, platform::ProgramText(value, encoding))) return;
      break;
    }
    // A number written otherwise than as it would be written back: the query comes again with that form.
    double number = 0;
    std::string shown;
    if (ReadNumberEntry(value, number, shown)) {
      if (!StoreNumber(e, target, number)) return;
      break;
    }
    value = std::move(shown);
  }
  e.Prog->NextCommand();
}


void ShowMessage(TExecute& e, const std::string& text) {
  // A plain message box, captioned with the plug-in's title, not the host's.
  e.OpenDialog = platform::Dialogs().OpenDialogs();
  const int answer = platform::Dialogs().MessageDlg(platform::WindowText(text, e.Prog->Encoding), platform::mtCustom,
                                                    platform::mbOK | platform::mbCancel, platform::ModuleTitle());
  e.OpenDialog = -1;
  if (answer == platform::mrCancel) {
    SetError(e, erProgramPaused, 1);
    return;
  }
  e.Prog->NextCommand();
}
