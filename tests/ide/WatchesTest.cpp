// WatchesTest: the Watches window's lines, its dialogs and the evaluation context it borrows.
#include "Execute.h"
#include "Numbers.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A receiver that answers every request with Answer and remembers the plug-in handle it was called with.
struct TWatchHost {
  // Static because the callback is a plain function without an object to keep state in. The values
  // outlive a test, so SetUp resets them.
  static inline int32_t Answer = 0;
  static inline intptr_t Plugin = 0;
  static inline int Requests = 0;
  static int32_t Callback(intptr_t plugin, int32_t, int32_t, int32_t, void*) {
    Plugin = plugin;
    ++Requests;
    return Answer;
  }
};

// Each test queues answers for the input dialogs, triggers the window's menu actions and compares
// the resulting lines. The window evaluates its expressions against the variable stack and graphs
// of a run context, which Run fills by executing a small program. Run does not refresh the window:
// lines change when a watch is added or deleted, on RefreshWatches, or when the window is shown.
class WatchesTest : public ::testing::Test {
 protected:
  QWidget owner;
  TExecute run{&owner, nullptr, &TWatchHost::Callback};
  // Gets the same callback as the run, so receiver words in a watch are answered by TWatchHost
  // too.
  ide::TForm2* watches = new ide::TForm2(&owner, nullptr, &TWatchHost::Callback);  // owned by owner
  platform::TScriptedDialogs dialogs;
  char separator = platform::DecimalSeparator();

  void SetUp() override {
    TWatchHost::Answer = 0;
    TWatchHost::Plugin = 0;
    TWatchHost::Requests = 0;
    platform::DecimalSeparator() = '.';
    // A dialog for which no answer was queued fails the test and names itself, so an unexpected
    // message cannot pass unnoticed.
    dialogs.OnUnanswered = [](const platform::TScriptedDialogs::Shown& shown) {
      ADD_FAILURE() << "unexpected dialog " << shown.Kind << ": " << shown.Text;
    };
    platform::SetDialogs(&dialogs);
    // Only the stack and the graphs are lent to the window. The run's open files are not, which is
    // why EOF and READ$ in a watch report a file that is not opened.
    watches->FStack = run.VarStack;
    watches->FGraphs = run.Grafs;
    watches->show();
  }
  void TearDown() override {
    // The global pointer must be cleared before the dialogs member is destroyed, or it would point
    // to a dead object.
    platform::SetDialogs(nullptr);
    platform::DecimalSeparator() = separator;
  }

  // Compiles the lines and runs them to the end; the run must not fail.
  void Run(std::initializer_list<std::string_view> lines) {
    ClearProgram(*run.Prog);
    ResetRunContext(run);
    for (std::string_view line : lines)
      ASSERT_TRUE(run.Prog->AddLine(line)) << line << ": " << ErrorText(run.Prog->Parser);
    int result = 0;
    // Goes on while commands return 0. Only 1, the normal end, passes the check below; an error, a
    // STOP or a program still running after 100000 commands fails it.
    for (int i = 0; i < 100000 && result == 0; ++i) result = ExecuteCommand(run);
    ASSERT_EQ(result, 1) << ErrorText(run);
  }

  void Trigger(const char* action) {
    // Actions are found by object name, so renaming one in the form breaks these tests at the
    // assertion instead of at a null pointer.
    QAction* item = watches->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(item, nullptr) << action;
    item->trigger();
  }
  void AddNumeric(const std::string& expression) {
    // The answer has to be queued first, because the dialog opens and is answered inside the
    // trigger.
    dialogs.Queue(platform::mrOk, expression);
    Trigger("Addwatch1");
  }
  void AddString(const std::string& expression) {
    dialogs.Queue(platform::mrOk, expression);
    Trigger("Addstringwatch1");
  }

  // Reads the list as it stands, without a refresh, so tests can see which actions update it.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < watches->ListBox->count(); ++i) lines.push_back(watches->ListBox->item(i)->text().toStdString());
    return lines;
  }
};

TEST_F(WatchesTest, WindowAndMenu) {
  EXPECT_EQ(watches->windowTitle(), "Watches");
  EXPECT_TRUE(watches->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(watches->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(watches->parentWidget(), &owner);
  EXPECT_EQ(watches->size(), QSize(590, 207));
  EXPECT_EQ(watches->ListBox->objectName(), "ListBox");
  EXPECT_EQ(watches->ListBox->contextMenuPolicy(), Qt::CustomContextMenu);
  const QList<QAction*> items = watches->PopupMenu1->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->objectName(), "Addwatch1");
  EXPECT_EQ(items[0]->text(), "Add &numeric watch");
  EXPECT_EQ(items[1]->objectName(), "Addstringwatch1");
  EXPECT_EQ(items[1]->text(), "Add &string watch");
  EXPECT_EQ(items[2]->objectName(), "Deletewatch1");
  EXPECT_EQ(items[2]->text(), "&Delete watch");
}

TEST_F(WatchesTest, LinesOfValuesAndErrors) {
  Run({"X = 2.5", "NAME$ = \"Smith\"", "DIM A(3)"});
  // Compared at the end: evaluating the undefined Y must not leave a new variable on the program's
  // stack.
  const size_t items = run.VarStack->Count();
  struct TCase {
    char Kind;
    const char* Expression;
    const char* Line;
  };
  // A value follows the expression after two spaces and an equals sign, an error after three
  // spaces and a dash. For example, LENGTH(NAME$) + 1 gives 5 + 1 = 6 for Smith, and the
  // comparison 1 < 2 gives the number 1.
  const TCase cases[] = {
      {'N', "X*2", "X*2  = 5"},
      {'S', "NAME$", "NAME$  = Smith"},
      {'N', "Y", "Y   - undefined variable"},
      {'N', "A[5]", "A[5]   - Error 23: Index out of range"},
      {'N', "SQRT(-X)", "SQRT(-X)   - Error 19: Using SQRT with negative argument"},
      {'N', "x * 2", "x * 2  = 5"},  // kept as typed, names in any case
      {'S', "NAME$ + \"'s\"", "NAME$ + \"'s\"  = Smith's"},
      {'N', "B[1]", "B[1]   - Error 20: Undefined array"},
      {'N', "1/0", "1/0   - Error 28: Division by zero"},
      {'N', "SQR 2", "SQR 2   - Error 5: '(' expected here"},
      {'N', "LENGTH(NAME$) + 1 extra", "LENGTH(NAME$) + 1 extra  = 6"},  // text after the expression is ignored
      {'N', "1 < 2", "1 < 2  = 1"},
  };
  std::vector<std::string> expected;
  for (const TCase& c : cases) {
    if (c.Kind == 'N')
      AddNumeric(c.Expression);
    else
      AddString(c.Expression);
    expected.push_back(c.Line);
  }
  EXPECT_EQ(Lines(), expected);
  // The list keeps the kind as a leading letter, N or S, before the text as typed. Index 5 is the
  // sixth case.
  EXPECT_EQ(watches->FWatches[5], "Nx * 2");
  EXPECT_EQ(run.VarStack->Count(), items);
}

TEST_F(WatchesTest, AddingAsksForTheExpression) {
  AddNumeric("1");
  AddString("\"a\"");
  ASSERT_EQ(dialogs.Log.size(), 2u);
  EXPECT_EQ(dialogs.Log[0].Kind, "InputQuery");
  EXPECT_EQ(dialogs.Log[0].Caption, "Add watch");
  EXPECT_EQ(dialogs.Log[0].Text, "Enter a numeric expression:");
  EXPECT_EQ(dialogs.Log[0].Value, "");
  EXPECT_EQ(dialogs.Log[1].Caption, "Add watch");
  EXPECT_EQ(dialogs.Log[1].Text, "Enter a string expression:");
  EXPECT_EQ(watches->FWatches, (std::vector<std::string>{"N1", "S\"a\""}));
}

// Cancel still adds a watch, with an empty expression. The evaluator reads the end of the text as the last token
// that the scanner saw, which is carried over from the watch before it.
TEST_F(WatchesTest, CancelAddsAnEmptyWatch) {
  dialogs.Queue(platform::mrCancel);
  Trigger("Addstringwatch1");
  // The line is the empty expression, the separator and an empty value.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"  = "}));
  // Leaves 1.5 as the last token, which the empty numeric watch added next then shows as its own
  // value.
  AddNumeric("1.5");
  dialogs.Queue(platform::mrCancel);
  Trigger("Addwatch1");
  EXPECT_EQ(watches->FWatches, (std::vector<std::string>{"S", "N1.5", "N"}));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"  = ", "1.5  = 1.5", "  = 1.5"}));
}

TEST_F(WatchesTest, UndefinedVariablesAreNotCreated) {
  Run({"X = 1"});
  // A second view of the same stack, to show that failed watches leave no trace there either. As a
  // local it is destroyed before owner and detaches itself, so it is not deleted twice.
  ide::TForm3 stack(&owner);
  stack.FStack = run.VarStack;
  stack.show();
  AddNumeric("Y");
  AddString("Z$");
  AddNumeric("Y + SQRT(-1)");  // both created and failed: the undefined name wins
  AddNumeric("X + Y");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Y   - undefined variable", "Z$   - undefined variable",
                                                "Y + SQRT(-1)   - undefined variable",
                                                "X + Y   - undefined variable"}));
  ASSERT_EQ(run.VarStack->Count(), 1u);
  stack.RefreshStack();
  ASSERT_EQ(stack.ListBox->count(), 1);
  EXPECT_EQ(stack.ListBox->item(0)->text(), "Variable: X, value = 1");
}

TEST_F(WatchesTest, DeletingTheMiddleWatch) {
  AddNumeric("1");
  AddNumeric("2");
  AddNumeric("3");
  // Making a row current also selects it in this list, and deleting needs both.
  watches->ListBox->setCurrentRow(1);
  Trigger("Deletewatch1");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1  = 1", "3  = 3"}));
  // The list lines and FWatches are matched by index, so a deletion has to remove the same
  // position from both.
  EXPECT_EQ(watches->FWatches, (std::vector<std::string>{"N1", "N3"}));

  // No current row: the action must do nothing rather than index with -1.
  watches->ListBox->setCurrentRow(-1);
  Trigger("Deletewatch1");
  EXPECT_EQ(watches->FWatches.size(), 2u);
  watches->ListBox->setCurrentRow(1);
  watches->ListBox->clearSelection();  // current, but not selected
  Trigger("Deletewatch1");
  EXPECT_EQ(watches->FWatches.size(), 2u);
  // Deletes from the end, row 1 and then row 0, until both lists are empty.
  watches->ListBox->setCurrentRow(1);
  Trigger("Deletewatch1");
  watches->ListBox->setCurrentRow(0);
  Trigger("Deletewatch1");
  EXPECT_TRUE(watches->FWatches.empty());
  EXPECT_EQ(watches->ListBox->count(), 0);
}

TEST_F(WatchesTest, HiddenWindowKeepsItsLastLines) {
  Run({"X = 1"});
  AddNumeric("X");
  watches->hide();
  Run({"X = 7"});
  // Ignored while hidden, so X keeps showing 1 although the stack now holds 7.
  watches->RefreshWatches();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"X  = 1"}));
  dialogs.Queue(platform::mrOk, "X + 1");
  Trigger("Addwatch1");  // added while hidden: no refresh
  EXPECT_EQ(Lines(), (std::vector<std::string>{"X  = 1"}));
  // Showing brings both watches up to date at once: the old line is rewritten and the one added
  // while hidden appears.
  watches->show();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"X  = 7", "X + 1  = 8"}));
}

TEST_F(WatchesTest, UnchangedLinesAreLeftAlone) {
  Run({"X = 1", "Y = 2"});
  AddNumeric("X");
  AddNumeric("Y");
  // The items are kept to check that a refresh reuses them, both where the text stays and where it
  // changes from 2 to 3.
  QListWidgetItem* first = watches->ListBox->item(0);
  QListWidgetItem* second = watches->ListBox->item(1);
  Run({"X = 1", "Y = 3"});
  watches->RefreshWatches();
  EXPECT_EQ(watches->ListBox->item(0), first);
  EXPECT_EQ(watches->ListBox->item(1), second);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"X  = 1", "Y  = 3"}));
}

TEST_F(WatchesTest, NumbersUseTheSeparatorInForce) {
  Run({"X = 2.5"});
  platform::DecimalSeparator() = ',';
  AddNumeric("X");
  AddString("STR$(X)");  // STR$ sets '.' for good, after the first line was written
  EXPECT_EQ(Lines(), (std::vector<std::string>{"X  = 2,5", "STR$(X)  = 2.5"}));
  // The first line still has the comma because it was written before STR$ ran. This refresh writes
  // it again with the point now in force.
  watches->RefreshWatches();
  EXPECT_EQ(Lines()[0], "X  = 2.5");
}

TEST_F(WatchesTest, GraphsAreSeenAndFilesAreNot) {
  TTempDir dir;
  dir.Write("data.txt", "line\n");
  const std::string name = dir.Path("data.txt");
  Run({"OPENGRAPH(\"G\", 20, 10)", "SETPOINT(\"G\", 2, 3)", "OPENREAD(\"" + name + "\")"});
  ASSERT_EQ(run.Files->Count(), 1u);
  // The graph was opened as G and is found as g, so graph names ignore case.
  AddNumeric("POINT(\"g\", 2, 3)");
  AddNumeric("POINT(\"G\", 1, 1)");
  AddNumeric("POINT(\"H\", 1, 1)");
  AddNumeric("EOF(\"" + name + "\")");
  AddString("READ$(\"" + name + "\")");
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "POINT(\"g\", 2, 3)  = 16777215",
                         "POINT(\"G\", 1, 1)  = 0",
                         "POINT(\"H\", 1, 1)   - Error 31: Unknown graph",
                         "EOF(\"" + name + "\")   - Error 34: File not opened",
                         "READ$(\"" + name + "\")   - Error 34: File not opened",
                     }));
  // The borrowed stack and graphs are the program's own again, untouched.
  EXPECT_EQ(run.Grafs->Count(), 1u);
  EXPECT_EQ(run.Files->Count(), 1u);
  // The program's file still stands at its first line, so the READ$ watch has consumed nothing
  // from it.
  EXPECT_EQ(run.Files->Items[0]->ReadLine(100), "line");
}

TEST_F(WatchesTest, ReceiverWordsAskTheHostAtEveryRefresh) {
  // The host's answer is a million times the value of RFREQ: 145500000 / 1000000 = 145.5.
  TWatchHost::Answer = 145500000;
  AddNumeric("RFREQ");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"RFREQ  = 145.5"}));
  EXPECT_EQ(TWatchHost::Plugin, reinterpret_cast<intptr_t>(&owner));
  // Adding the watch has already asked the host, so the refresh is counted from here and must add
  // exactly one request.
  const int requests = TWatchHost::Requests;
  TWatchHost::Answer = HostFailure;
  watches->RefreshWatches();
  EXPECT_EQ(TWatchHost::Requests, requests + 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"RFREQ   - Error 38: Receiver returned error"}));
}

TEST_F(WatchesTest, FailingWatchLeavesTheRunContextAlone) {
  // Added and stepped by hand, since Run accepts no failing program. The first command succeeds
  // and the second divides by zero.
  ASSERT_TRUE(run.Prog->AddLine("X = 1 : X = 1/0"));
  ASSERT_EQ(ExecuteCommand(run), 0);
  ASSERT_EQ(ExecuteCommand(run), -1);
  // The failing watch raises a different error, so these two would change if it were evaluated in
  // the run's own context.
  const int32_t code = run.ErrorCode;
  const int32_t column = run.ErrorColumn;
  AddNumeric("SQRT(-1)");
  AddNumeric("X");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"SQRT(-1)   - Error 19: Using SQRT with negative argument", "X  = 1"}));
  EXPECT_EQ(run.ErrorCode, code);
  EXPECT_EQ(run.ErrorColumn, column);
  EXPECT_EQ(run.Prog->LineIndex, 0);
  // Both indices count from 0, so the run still stands at the second command of the first line,
  // where it failed. X shows 1 because the failed assignment stored nothing.
  EXPECT_EQ(run.Prog->CommandIndex, 1);
}

}  // namespace
