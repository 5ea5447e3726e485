// Unit2: the Watches window: numeric and string expressions evaluated against the program's variables.
#include "Unit2.h"

#include "Code.h"
#include "Dialogs.h"
#include "Execute.h"
#include "ListLines.h"
#include "Numbers.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>

namespace ide {

namespace {

// While alive, the evaluation context reads the program's stack and Graph windows instead of its own; its
// own come back before the context is torn down, so the borrowed ones are never cleared or deleted by it.
class TBorrow {
 public:
  TBorrow(TVariables& context, Tstack* stack, TGrafList* graphs)
      : FContext(context), FOwnStack(context.VarStack), FOwnGraphs(context.Grafs) {
    if (stack) context.VarStack = stack;
    if (graphs) context.Grafs = graphs;
  }
  ~TBorrow() {
    FContext.VarStack = FOwnStack;
    FContext.Grafs = FOwnGraphs;
  }
  TBorrow(const TBorrow&) = delete;
  TBorrow& operator=(const TBorrow&) = delete;

 private:
  TVariables& FContext;
  Tstack* FOwnStack;
  TGrafList* FOwnGraphs;
};

// The line of one watch; every variable that the evaluation created is removed again. The expression is kept as
// typed and evaluated in the program's own text encoding.
std::string WatchLine(TVariables& context, std::string_view watch, platform::TTextEncoding encoding) {
  const bool numeric = !watch.empty() && watch[0] == 'N';
  const std::string text = platform::ProgramText(watch.empty() ? watch : watch.substr(1), encoding);
  context.Load(text);
  // Compiled at each evaluation: the text may have changed since. Every text compiles; only memory can fail it.
  const std::shared_ptr<const TCode> code = CompileExpression(text, numeric);
  Tstack& stack = *context.VarStack;
  const size_t before = stack.Count();
  std::string value;
  if (!code)
    SetError(context, erNotEnoughMemory, 1);
  else if (numeric)
    value = platform::FloatToStr(RunNumExpression(context, *code));
  else
    value = RunStrExpression(context, *code);
  const size_t after = stack.Count();
  std::string line;
  if (after == before && context.ErrorCode == 0)
    line = context.Text + "= " + value;
  else if (after > before)
    line = context.Text + " - undefined variable";
  else
    line = context.Text + " - " + ErrorText(context);
  if (after > before) stack.Items.resize(before);
  return line;
}

}  // namespace

TForm2::TForm2(QWidget* owner, THostParams params, THostCallback callback)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), FParams(params), FCallback(callback) {
  ListBox = SetUpListWindow(this, "Form2", "Watches", 590, 207);
  ListBox->setContextMenuPolicy(Qt::CustomContextMenu);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  auto item = [this](const char* name, const char* caption, void (TForm2::*handler)()) {
    QAction* action = PopupMenu1->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(name));
    connect(action, &QAction::triggered, this, handler);
  };
  item("Addwatch1", "Add &numeric watch", &TForm2::Addwatch1Click);
  item("Addstringwatch1", "Add &string watch", &TForm2::Addstringwatch1Click);
  item("Deletewatch1", "&Delete watch", &TForm2::Deletewatch1Click);
  connect(ListBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu1->popup(ListBox->viewport()->mapToGlobal(pos)); });
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RefreshWatches();
}

namespace {

// The expression is kept as typed: Cancel leaves it empty and still adds the watch.
std::string AskWatch(const char* prompt) {
  std::string text;
  platform::Dialogs().InputQuery("Add watch", prompt, text);
  return text;
}

}  // namespace

void TForm2::Addwatch1Click() {
  FWatches.push_back("N" + AskWatch("Enter a numeric expression:"));
  RefreshWatches();
}

void TForm2::Addstringwatch1Click() {
  FWatches.push_back("S" + AskWatch("Enter a string expression:"));
  RefreshWatches();
}

// The selected line, not the current one: a line can be current with nothing selected.
void TForm2::Deletewatch1Click() {
  const QList<QListWidgetItem*> selected = ListBox->selectedItems();
  if (selected.isEmpty()) return;
  const int index = ListBox->row(selected.front());
  if (index < 0 || static_cast<size_t>(index) >= FWatches.size()) return;
  FWatches.erase(FWatches.begin() + index);
  RefreshWatches();
}

void TForm2::RefreshWatches() {
  if (!isVisible()) return;
  TVariables context(parentWidget(), FParams, FCallback);
  TBorrow borrow(context, FStack, FGraphs);
  const platform::TTextEncoding encoding = FProgram ? FProgram->Encoding : platform::TTextEncoding::Auto;
  UpdateListLines(*ListBox, FWatches.size(), [&](size_t i) { return WatchLine(context, FWatches[i], encoding); },
                  encoding);
}

}  // namespace ide
