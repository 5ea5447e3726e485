// StackWindowTest: the Stack window's line for every kind of stack item, and its line-by-line updating.
#include "Execute.h"
#include "Numbers.h"
#include "Unit3.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each test compiles a small program into one run context, steps it, and compares the texts of a
// Stack window that points at the same variable stack. Run clears program and context first, so a
// test may call it repeatedly, and Lines refreshes the window before it reads the list.
class StackWindowTest : public ::testing::Test {
 protected:
  QWidget owner;
  TExecute run{&owner, nullptr, nullptr};
  ide::TForm3* window = new ide::TForm3(&owner);  // owned by owner
  // Read before SetUp changes it. The separator is shared by the whole process, so TearDown must
  // put it back for later tests.
  char separator = platform::DecimalSeparator();

  void SetUp() override {
    platform::DecimalSeparator() = '.';
    // The window borrows these objects. Run clears and refills them in place, so the pointers stay
    // good for every later Run.
    window->FStack = run.VarStack;
    window->FProgram = run.Prog;
    // A hidden window ignores RefreshStack, so without this the list would stay empty.
    window->show();
  }
  void TearDown() override { platform::DecimalSeparator() = separator; }

  // Compiles the lines and executes at most steps commands (0: no limit) until the end, an error or a STOP;
  // any other error fails the test.
  void Run(std::initializer_list<std::string_view> lines, int steps = 0) {
    ClearProgram(*run.Prog);
    ResetRunContext(run);
    // A failed assertion here leaves only Run; the calling test goes on with whatever has been
    // compiled.
    for (std::string_view line : lines)
      ASSERT_TRUE(run.Prog->AddLine(line)) << line << ": " << ErrorText(run.Prog->Parser);
    // Even without a limit the loop ends after 100000 commands, so a program that never ends
    // cannot hang the test.
    for (int i = 0; steps == 0 ? i < 100000 : i < steps; ++i) {
      const int result = ExecuteCommand(run);
      // STOP comes back as -1 like a real error and is told apart by its code. The context stays
      // where it halted, so a test can step on from there.
      if (result == -1) {
        ASSERT_EQ(run.ErrorCode, erStoppedBySTOP) << ErrorText(run);
      }
      if (result != 0) break;
    }
  }

  std::vector<std::string> Lines() {
    window->RefreshStack();
    std::vector<std::string> lines;
    for (int i = 0; i < window->ListBox->count(); ++i) lines.push_back(window->ListBox->item(i)->text().toStdString());
    return lines;
  }
};

TEST_F(StackWindowTest, Window) {
  EXPECT_EQ(window->windowTitle(), "Stack");
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // The mask drops hints such as stay-on-top, which leaves the bare window type to be compared
  // exactly.
  EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(window->parentWidget(), &owner);
  EXPECT_EQ(window->size(), QSize(253, 435));
  EXPECT_EQ(window->ListBox->objectName(), "ListBox");
  EXPECT_TRUE(Lines().empty());
}

TEST_F(StackWindowTest, LineOfEachKind) {
  // The GOSUB stands in line 12, inside the first pass of the loop of I.
  Run({"X = 3.5", "NAME$ = \"Smith\"", "DIM A(3,4)", "DIM T$(2)", "DIM Q(0)", "N = -0.00001", "REM", "REM", "REM",
       "REM", "FOR I = 1 TO 10", "GOSUB @SUB", "NEXT I", "END", "@SUB: FOR J = 2 TO 0 STEP -0.5: STOP"},
      40);
  ASSERT_EQ(run.ErrorCode, erStoppedBySTOP);
  run.VarStack->Items.push_back(std::make_unique<TstackItem>());  // a kind of its own: an empty line
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Variable: X, value = 3.5",
                         "Variable: NAME$, value = 'Smith'",
                         "Variable: A(3,4)",
                         "Variable: T$(2)",
                         "Variable: Q(0)",
                         "Variable: N, value = -1E-5",
                         "Variable: I, value = 1, cycle to 10, step=1",
                         "GOSUB from line 12, command 1",
                         "Variable: J, value = 2",
                         "",
                     }))
      << "the loop of J has the limit 0 and shows no cycle part";
}

TEST_F(StackWindowTest, LoopLines) {
  Run({"FOR I = 1 TO 10", "NEXT I"}, 2);  // FOR, then one NEXT: the second pass
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: I, value = 2, cycle to 10, step=1"}));
  Run({"FOR I = 1 TO 3 : NEXT I"});  // a finished loop keeps its state
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: I, value = 4, cycle to 3, step=1"}));
  Run({"FOR I = 5 TO 0 STEP -1 : NEXT I"});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: I, value = -1"}));
  // With an array as loop variable, the line shows its dimension in place of a value, then the
  // cycle part.
  Run({"DIM A(5)", "FOR A = 1 TO 3 : NEXT A"});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: A(5), cycle to 3, step=1"}));
  // The pass with K = 2.25 still runs; the next addition gives 2.5, which ends the loop. These
  // fractions are exact in binary, so no rounding blurs the limit.
  Run({"FOR K = 0.5 TO 2.25 STEP 0.25 : NEXT K"});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: K, value = 2.5, cycle to 2.25, step=0.25"}));
}

TEST_F(StackWindowTest, StringsAreShownUnchanged) {
  // The apostrophe is not doubled inside the enclosing quotes, and the tab reaches the list as a
  // raw character.
  Run({"S$ = \"it's\"", "E$ = \"\"", "B$ = \"a\" + TAB$ + \"b\""});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: S$, value = 'it's'", "Variable: E$, value = ''",
                                                "Variable: B$, value = 'a\tb'"}));
}

TEST_F(StackWindowTest, NumbersUseTheSeparatorInForce) {
  Run({"X = 2.5", "FOR I = 0.5 TO 1.5 STEP 0.5 : NEXT I"});
  // Changed only after the run, so the stack holds the same numbers and just their display
  // differs.
  platform::DecimalSeparator() = ',';
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: X, value = 2,5", "Variable: I, value = 2, cycle to 1,5, step=0,5"}));
}

TEST_F(StackWindowTest, ShrinkingStackTrimsTheEnd) {
  Run({"X = 1", "GOSUB @S", "END", "@S: Y = 2: Z = 3: STOP: RETURN"}, 7);
  ASSERT_EQ(run.ErrorCode, erStoppedBySTOP);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: X, value = 1", "GOSUB from line 2, command 1",
                                                "Variable: Y, value = 2", "Variable: Z, value = 3"}));
  // Kept to show that trimming removes lines from the end and leaves the first item in place.
  QListWidgetItem* first = window->ListBox->item(0);
  // RETURN drops the GOSUB entry and everything above it, so Y and Z go too and four lines become
  // one.
  ASSERT_EQ(ExecuteCommand(run), 0);  // past the STOP, the RETURN
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: X, value = 1"}));
  EXPECT_EQ(window->ListBox->item(0), first);
  ResetRunContext(run);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(StackWindowTest, OnlyChangedLinesAreWritten) {
  Run({"X = 1", "Y = 2", "Z = 3"});
  Lines();
  std::vector<QListWidgetItem*> items;
  for (int i = 0; i < 3; ++i) items.push_back(window->ListBox->item(i));
  EXPECT_EQ(Lines().size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(window->ListBox->item(i), items[static_cast<size_t>(i)]);

  int changes = 0;
  // Connected once the list is filled, so the first writes are not counted.
  QObject::connect(window->ListBox->model(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
  // Set directly on the stack, because Run would reset the context and rebuild all three
  // variables.
  ASSERT_TRUE(run.VarStack->SetNumVar("Y", 0, nullptr, 5));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: X, value = 1", "Variable: Y, value = 5", "Variable: Z, value = 3"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(window->ListBox->item(i), items[static_cast<size_t>(i)]);
  EXPECT_EQ(changes, 1);
}

TEST_F(StackWindowTest, HiddenWindowIgnoresRefreshAndShowingRefreshes) {
  Run({"X = 1"});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: X, value = 1"}));
  window->hide();
  Run({"X = 1", "Y = 2"});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Variable: X, value = 1"}));
  window->show();
  // With no Lines call since the show, a count of 2 proves that showing refreshed the list by
  // itself. The refresh that follows finds no stack and empties it.
  window->FStack = nullptr;  // what the show wrote stays until the next refresh
  EXPECT_EQ(window->ListBox->count(), 2);
  EXPECT_TRUE(Lines().empty());
}

}  // namespace
