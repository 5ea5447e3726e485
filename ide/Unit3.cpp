// Unit3: the Stack window: one line per item of the variable stack.
#include "Unit3.h"

#include "ListLines.h"
#include "Numbers.h"
#include "Program.h"
#include "Stack.h"

#include <string>

namespace ide {

namespace {

// "(3,4)" for the sizes 3 and 4; empty for a scalar.
std::string DimensionText(const TstackItem& item) {
  // A scalar has DimCount 0 and gets no brackets, so its name stands alone in the line.
  if (item.DimCount == 0 || !item.Dims) return {};
  std::string text = "(";
  for (uint32_t i = 0; i < item.DimCount; ++i) {
    if (i > 0) text += ',';
    text += std::to_string(item.Dims[i]);
  }
  return text + ")";
}

// Only scalars show a value: an array gives its name and sizes, and its elements are never read
// here.
std::string StackLine(const TstackItem& item) {
  switch (item.Kind) {
    case skNumber: {
      std::string line = "Variable: " + item.Name + DimensionText(item);
      if (item.DimCount == 0 && item.Numbers) line += ", value = " + platform::FloatToStr(item.Numbers[0]);
      if (item.Limit != 0)
        line += ", cycle to " + platform::FloatToStr(item.Limit) + ", step=" + platform::FloatToStr(item.Step);
      return line;
    }
    case skString: {
      std::string line = "Variable: " + item.Name + DimensionText(item);
      if (item.DimCount == 0 && item.Strings) line += ", value = '" + item.Strings[0] + "'";
      return line;
    }
    case skGosub:
      return "GOSUB from line " + std::to_string(item.LineIndex + 1) + ", command " +
             std::to_string(item.CommandIndex + 1);
    // An item of another kind still gets a row, an empty one, so that row numbers keep matching
    // stack positions.
    default:
      return {};
  }
}

}  // namespace

TForm3::TForm3(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
  ListBox = SetUpListWindow(this, "Form3", "Stack", 253, 435);
}

// Refreshes are skipped while the window is hidden, so the list may be out of date when it
// appears. Qt already reports the widget as visible during this event, so the check in
// RefreshStack passes.
void TForm3::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RefreshStack();
}

void TForm3::RefreshStack() {
  if (!isVisible()) return;
  // Without a stack the count is 0, which leaves no index for which the lambda below could
  // dereference FStack.
  const size_t count = FStack ? FStack->Count() : 0;
  const platform::TTextEncoding encoding = FProgram ? FProgram->Encoding : platform::TTextEncoding::Auto;
  UpdateListLines(*ListBox, count, [this](size_t i) { return StackLine(*FStack->Items[i]); }, encoding);
}

}  // namespace ide
