// Tests of the run context: building, resetting, tearing down, host calls and the Watches' borrowing context.
#include "Code.h"
#include "Execute.h"

#include "Unit4.h"
#include "Unit5.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The latest call seen by RecordingCallback. Count runs on from call to call until a test assigns
// an empty record, so a test clears it just before the call it wants to measure.
struct THostCall {
  intptr_t Plugin = 0;
  int32_t Message = 0;
  int32_t WParam = 0;
  int32_t LParam = 0;
  void* Data = nullptr;
  int Count = 0;
};
THostCall LastCall;

// The braced record is built before it is assigned, so LastCall.Count is still the old count when
// 1 is added to it. The result 1234 lets a test see that CallHost hands back the callback's own
// answer.
int32_t RecordingCallback(intptr_t plugin, int32_t message, int32_t wparam, int32_t lparam, void* data) {
  LastCall = {plugin, message, wparam, lparam, data, LastCall.Count + 1};
  return 1234;
}

// A file of two lines in the test's working folder, removed afterwards.
class TTempFile {
 public:
  // The process id keeps test processes that share a folder apart. Two objects alive in one
  // process would share the same file. Binary mode writes the line ends as they stand.
  TTempFile() : path_("runcontext_" + std::to_string(::getpid()) + ".txt") {
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (f) {
      std::fputs("one\ntwo\n", f);
      std::fclose(f);
    }
  }
  // The tests declare the file before the context, so the context is destroyed first and the file
  // is removed last.
  ~TTempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// F_GETFD fails on a closed descriptor and changes nothing on an open one. The system may give the
// same number to a later open, so the check belongs right after the step that should have closed
// it.
bool IsOpenDescriptor(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

class RunContextTest : public testing::Test {
 protected:
  // Stands in as the main window. It is held by pointer so that a test can destroy it early.
  // Otherwise it outlives the contexts, because locals of the test body go before the fixture's
  // members.
  std::unique_ptr<QWidget> plugin = std::make_unique<QWidget>();
};

TEST_F(RunContextTest, BuildingGivesAnEmptyReadyContext) {
  // The context keeps this address, as the comparison with e.Params shows, so the buffer is
  // declared before it and outlives it.
  uint8_t params[HostParamsMinSize] = {};
  TExecute e(plugin.get(), params, RecordingCallback);
  ASSERT_NE(e.VarStack, nullptr);
  ASSERT_NE(e.Grafs, nullptr);
  ASSERT_NE(e.Files, nullptr);
  ASSERT_NE(e.Prog, nullptr);
  ASSERT_NE(e.Console, nullptr);
  EXPECT_EQ(e.VarStack->Count(), 0u);
  EXPECT_EQ(e.VarStack->LastError, 0);
  EXPECT_EQ(e.Grafs->Count(), 0u);
  EXPECT_EQ(e.Grafs->Owner, plugin.get());
  EXPECT_EQ(e.Files->Count(), 0u);
  EXPECT_EQ(e.Prog->Count(), 0u);
  EXPECT_EQ(e.Prog->FileName, "NewProgram.vxp");
  EXPECT_EQ(e.Prog->Named, 0);
  EXPECT_EQ(e.Prog->LineIndex, 0);
  EXPECT_EQ(e.Prog->CommandIndex, 0);
  EXPECT_EQ(e.ErrorCode, 0);
  EXPECT_EQ(e.DelayUntil, 0u);
  EXPECT_TRUE(e.Token.empty());
  EXPECT_TRUE(e.Text.empty());
  EXPECT_EQ(e.Plugin, plugin.get());
  EXPECT_EQ(e.Params, params);
  EXPECT_EQ(e.Callback, &RecordingCallback);
  // The Console belongs to the main window.
  EXPECT_EQ(e.Console->parentWidget(), plugin.get());
  EXPECT_EQ(e.Console->Lines.Count(), 0);
}

TEST_F(RunContextTest, BuildingSeedsTheGeneratorWithTheTime) {
  // The clock counts whole seconds and may tick while the context is built. With 100 before and
  // 101 after, the seed may be either one, so the first number drawn from each is accepted.
  const time_t before = time(nullptr);
  TExecute e(plugin.get(), nullptr, nullptr);
  const time_t after = time(nullptr);
  // Drawn before SeedRandom is called below, because reseeding would wipe out the state that the
  // constructor left in the generator.
  const double drawn = NextRandom();
  SeedRandom(static_cast<uint32_t>(before));
  const double first = NextRandom();
  SeedRandom(static_cast<uint32_t>(after));
  const double second = NextRandom();
  EXPECT_TRUE(drawn == first || drawn == second);
}

TEST_F(RunContextTest, CallHostPassesEverythingToTheCallback) {
  TExecute e(plugin.get(), nullptr, RecordingCallback);
  // Cleared after the context is built, so that the expected Count of 1 covers the CallHost below
  // and nothing earlier.
  LastCall = {};
  int data = 0;
  EXPECT_EQ(e.CallHost(hcGetValue, hcVolume, 28, &data), 1234);
  EXPECT_EQ(LastCall.Count, 1);
  EXPECT_EQ(LastCall.Plugin, reinterpret_cast<intptr_t>(plugin.get()));
  EXPECT_EQ(LastCall.Message, hcGetValue);
  EXPECT_EQ(LastCall.WParam, hcVolume);
  EXPECT_EQ(LastCall.LParam, 28);
  EXPECT_EQ(LastCall.Data, &data);

  // Without a callback CallHost must answer HostFailure instead of calling through the null
  // pointer.
  TVariables alone(nullptr, nullptr, nullptr);
  EXPECT_EQ(alone.CallHost(hcGetValue, hcVolume, 0, nullptr), HostFailure);
}

TEST_F(RunContextTest, ResetClearsTheRunAndKeepsTheProgram) {
  TTempFile file;
  TExecute e(plugin.get(), nullptr, nullptr);
  ASSERT_TRUE(e.Prog->AddLine("x = 1"));
  ASSERT_TRUE(e.Prog->AddLine("y = x + 1"));
  e.Prog->FileName = "kept.vxp";
  e.Prog->Named = 1;
  // Moved off the first line so that the return to 0 is visible after the reset.
  e.Prog->LineIndex = 1;
  e.Prog->CommandIndex = 0;
  ASSERT_TRUE(e.VarStack->SetNumVar("X", 0, nullptr, 5));
  ASSERT_TRUE(e.Grafs->Open("G", 20, 10));
  ASSERT_TRUE(e.Files->Open(file.Path(), 1));
  // The descriptor's number is copied out now, because the item that holds it is gone after the
  // reset.
  const int fd = e.Files->Items[0]->Handle;
  ASSERT_TRUE(IsOpenDescriptor(fd));
  // A QPointer turns null when its widget is destroyed, so it can still be asked after the reset,
  // when a plain pointer would dangle.
  QPointer<TForm4> graph(e.Grafs->Items[0]->Window);
  ASSERT_TRUE(e.Console->Lines.Add("output"));
  // Input is begun and the window shown beforehand, so that the checks below can tell a Console
  // that was emptied from one that was hidden or rebuilt.
  e.Console->BeginInput();
  e.Console->show();
  TForm5* const console = e.Console;
  e.ErrorCode = erStoppedBySTOP;
  e.DelayUntil = 99;

  ResetRunContext(e);

  EXPECT_EQ(e.Prog->Count(), 2u);
  EXPECT_EQ(e.Prog->FileName, "kept.vxp");
  EXPECT_EQ(e.Prog->Named, 1);
  EXPECT_EQ(e.Prog->LineIndex, 0);
  EXPECT_EQ(e.Prog->CommandIndex, 0);
  EXPECT_EQ(e.VarStack->Count(), 0u);
  EXPECT_EQ(e.Grafs->Count(), 0u);
  EXPECT_TRUE(graph.isNull());
  EXPECT_EQ(e.Files->Count(), 0u);
  EXPECT_FALSE(IsOpenDescriptor(fd));
  EXPECT_EQ(e.ErrorCode, 0);
  EXPECT_EQ(e.DelayUntil, 0u);
  // The Console is emptied, not replaced, closed or hidden.
  EXPECT_EQ(e.Console, console);
  EXPECT_EQ(e.Console->Lines.Count(), 0);
  EXPECT_EQ(e.Console->FInputActive, 0);
  EXPECT_TRUE(e.Console->isVisible());
}

TEST_F(RunContextTest, TeardownDeletesTheWindowsAndClosesTheFiles) {
  TTempFile file;
  // Held by pointer so that the teardown happens at e.reset(), with the checks following inside
  // the same test.
  auto e = std::make_unique<TExecute>(plugin.get(), nullptr, nullptr);
  ASSERT_TRUE(e->Grafs->Open("A", 10, 10));
  ASSERT_TRUE(e->Grafs->Open("B", 10, 10));
  ASSERT_TRUE(e->Files->Open(file.Path(), 1));
  ASSERT_TRUE(e->VarStack->SetNumVar("X", 0, nullptr, 5));
  const int fd = e->Files->Items[0]->Handle;
  QPointer<TForm5> console(e->Console);
  QPointer<TForm4> a(e->Grafs->Items[0]->Window);
  QPointer<TForm4> b(e->Grafs->Items[1]->Window);
  ASSERT_FALSE(console.isNull());
  ASSERT_FALSE(a.isNull());

  e.reset();

  EXPECT_TRUE(console.isNull());
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
  EXPECT_FALSE(IsOpenDescriptor(fd));
  // findChildren searches the whole tree below the main window, so a Console or graph window left
  // behind at any depth would show up.
  EXPECT_TRUE(plugin->findChildren<QWidget*>().isEmpty());
}

TEST_F(RunContextTest, AConsoleDeletedWithItsOwnerIsNotDeletedAgain) {
  auto e = std::make_unique<TExecute>(plugin.get(), nullptr, nullptr);
  // Qt deletes a widget's children with it, so the Console goes here, while the context is still
  // alive. The context's pointer must then read null.
  plugin.reset();
  EXPECT_EQ(e->Console, nullptr);
  // The check is that this returns: a teardown that deleted the Console a second time would
  // corrupt the heap or crash.
  e.reset();
}

// A watch's evaluation in a context: the text compiled and run.
double Num(TVariables& w, const std::string& text) {
  w.Load(text);
  // The compiled expression is a temporary that lives until the end of this statement, so the
  // reference stays valid for the whole run.
  return RunNumExpression(w, *CompileExpression(text, true));
}

TEST_F(RunContextTest, AStandAloneContextOwnsEmptyLists) {
  TVariables w(plugin.get(), nullptr, nullptr);
  ASSERT_NE(w.VarStack, nullptr);
  ASSERT_NE(w.Grafs, nullptr);
  ASSERT_NE(w.Files, nullptr);
  EXPECT_EQ(w.VarStack->Count(), 0u);
  EXPECT_EQ(w.Grafs->Owner, plugin.get());
  EXPECT_EQ(w.Plugin, plugin.get());
  // The missing q is created with the value 0 when it is read, which gives 0 + 1 = 1 and leaves
  // one item on the context's own stack.
  EXPECT_EQ(Num(w, "q + 1"), 1);
  EXPECT_EQ(w.VarStack->Count(), 1u);
}

TEST_F(RunContextTest, TheWatchesContextReadsTheBorrowedStackAndGraphs) {
  TTempFile file;
  TExecute e(plugin.get(), nullptr, nullptr);
  ASSERT_TRUE(e.VarStack->SetNumVar("X", 0, nullptr, 42));
  ASSERT_TRUE(e.VarStack->SetStrVar("S$", 0, nullptr, "text"));
  ASSERT_TRUE(e.Grafs->Open("G", 10, 10));
  ASSERT_TRUE(e.Files->Open(file.Path(), 1));

  {
    TVariables w(plugin.get(), e.Params, e.Callback);
    // The context's own lists are remembered before the borrowed ones take their place, since the
    // swap would otherwise lose them.
    Tstack* const ownStack = w.VarStack;
    TGrafList* const ownGrafs = w.Grafs;
    w.VarStack = e.VarStack;
    w.Grafs = e.Grafs;

    EXPECT_EQ(Num(w, "X + 1"), 43);
    const std::string sum = "S$ + \"!\"";
    w.Load(sum);
    EXPECT_EQ(RunStrExpression(w, *CompileExpression(sum, false)), "text!");
    // The graph was opened as G and is found as g, at index 0.
    EXPECT_EQ(w.Grafs->Find("g"), 0);
    // Its file list is its own: the program's open file is not there.
    EXPECT_EQ(w.Files->Count(), 0u);
    EXPECT_EQ(w.Files->Find(file.Path()), -1);
    // The value is of no interest here. What counts is the error code left by asking about a file
    // that this context's own list does not hold.
    Num(w, "EOF(\"" + file.Path() + "\")");
    EXPECT_EQ(w.ErrorCode, erFileNotOpened);

    // Both pointers go back before w is destroyed at the closing brace, so that it ends with the
    // lists it was built with and the program's lists stay out of its teardown.
    w.VarStack = ownStack;
    w.Grafs = ownGrafs;
  }

  // The borrowed stack and graph list survive the watch context.
  EXPECT_EQ(e.VarStack->Count(), 2u);
  double x = 0;
  EXPECT_TRUE(e.VarStack->GetNumVar("X", 0, nullptr, x));
  EXPECT_EQ(x, 42);
  EXPECT_EQ(e.Grafs->Count(), 1u);
  EXPECT_EQ(e.Files->Count(), 1u);
}

// Context B runs its whole program while context A waits in a host call deep inside an expression, as a window's
// program does while another window's command is suspended. Each keeps its own evaluation state.
TExecute* Neighbour = nullptr;
// Result, error code, column and line of the neighbour's latest run, joined into one text so that
// a single comparison covers them.
std::string NeighbourOutcome;

// Runs the neighbour each time a frequency is asked for, while the asking context is still in the
// middle of its expression.
int32_t HostRunningTheNeighbour(intptr_t, int32_t message, int32_t wparam, int32_t, void*) {
  if (message != hcGetValue || wparam != hcFrequency) return HostFailure;
  if (Neighbour) {
    int r = 0;
    // A result of 0 means there is more to run. The limit of 100 commands keeps a program that
    // never ends from hanging the test.
    for (int i = 0; i < 100 && r == 0; ++i) r = ExecuteCommand(*Neighbour);
    NeighbourOutcome = std::to_string(r) + " " + std::to_string(Neighbour->ErrorCode) + " at " +
                       std::to_string(Neighbour->ErrorColumn) + " line " +
                       std::to_string(Neighbour->Prog->LineIndex);
  }
  return 145'000'000;  // 145 MHz
}

std::string Nested(int depth, const std::string& inner) {
  return std::string(static_cast<size_t>(depth), '(') + inner + std::string(static_cast<size_t>(depth), ')');
}

// Builds a line of exactly one command from its code and text, without going through AddLine.
void AppendCommand(TExecute& e, int32_t code, const std::string& text) {
  TLine line;
  line.Commands.push_back(TCommand{code, text});
  e.Prog->AppendLine(line);
}

TEST_F(RunContextTest, AContextRunsWhileAnotherWaitsMidEvaluation) {
  TExecute a(plugin.get(), nullptr, &HostRunningTheNeighbour);
  TExecute b(plugin.get(), nullptr, nullptr);
  // A waits 150 levels deep, inside an index list and next to a variable read still to be finished.
  ASSERT_TRUE(a.VarStack->NewNumVar("T", 1, std::array<uint32_t, 1>{3}.data()));
  ASSERT_TRUE(a.VarStack->SetNumVar("T", 1, std::array<int32_t, 1>{2}.data(), 0.5));
  // RFREQ reads 145, so the index is 145 - 143 = 2 and T[2] is 0.5. The missing W counts as 0,
  // which makes X = 0 + 0.5 * 10 = 5.
  AppendCommand(a, cmLet, "X = W + T[" + Nested(150, "RFREQ - 143") + "] * 10");
  // The parenthesis left open comes after RFREQ, so B has already run by the time A fails.
  AppendCommand(a, cmLet, "Y = " + Nested(150, "RFREQ") + " + (1");
  // B nests 100 levels, which is within the limit of its own evaluation, reads an element and then fails.
  ASSERT_TRUE(b.VarStack->NewNumVar("T", 1, std::array<uint32_t, 1>{3}.data()));
  // P is 2 * 3 plus the untouched element T[1], so 6 + 0 = 6.
  AppendCommand(b, cmLet, "P = " + Nested(100, "2 * 3") + " + T[" + Nested(40, "1") + "]");
  AppendCommand(b, cmLet, "Q$ = (\"ab\"");

  // Set once both programs are complete, because the callback starts running B at A's first RFREQ.
  Neighbour = &b;
  EXPECT_EQ(ExecuteCommand(a), 0);
  EXPECT_EQ(a.ErrorCode, 0);
  double x = -1;
  ASSERT_TRUE(a.VarStack->GetNumVar("X", 0, nullptr, x));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(NeighbourOutcome, "-1 " + std::to_string(erRParenMissing) + " at 11 line 1");
  double p = -1;
  ASSERT_TRUE(b.VarStack->GetNumVar("P", 0, nullptr, p));
  EXPECT_EQ(p, 6);

  // A's own failure keeps its code and column while B runs its failing command again meanwhile.
  EXPECT_EQ(ExecuteCommand(a), -1);
  EXPECT_EQ(a.ErrorCode, erRParenMissing);
  EXPECT_EQ(a.ErrorColumn, 1);
  EXPECT_EQ(a.Prog->LineIndex, 1);
  EXPECT_EQ(NeighbourOutcome, "-1 " + std::to_string(erRParenMissing) + " at 11 line 1");
  // The context b is a local of this test, so the global pointer must not outlive it.
  Neighbour = nullptr;
}

}  // namespace
