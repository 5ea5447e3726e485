// DebuggerTest: the IDE's syntax check, run loop, single step and run states.
#include "IdeFixture.h"

#include "HostInterface.h"
#include "Unit5.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cstring>

namespace {

using platform::mrNo;
using platform::mrOk;

// The error line that the check reports for a source line, as the compiler sees it.
std::string ErrorLine(int line, const std::string& text, int* column = nullptr) {
  // Compiles the line in a program of its own, so the expected message and column come from the
  // parser and need not be written out in the tests. The line has to be a faulty one: if it
  // compiles, the calling test fails here.
  TProgram program;
  EXPECT_FALSE(program.AddLine(text)) << text;
  if (column) *column = program.Parser.ErrorColumn;
  return "[" + std::to_string(line) + "," + std::to_string(program.Parser.ErrorColumn) + "] - " +
         ErrorText(program.Parser);
}

std::vector<std::string> Items(const QListWidget& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.count(); ++i) items.push_back(list.item(i)->text().toStdString());
  return items;
}

TEST_F(IdeTest, AnEmptyEditorIsPreparedAndRunsToItsEndAtOnce) {
  ide::TForm1& w = NewWindow();
  w.Analyze1Click();
  EXPECT_EQ(StatusLog.back(), "Prepared to run");
  // With no lines there is nothing to count, so no progress text may appear.
  for (const std::string& text : StatusLog) EXPECT_EQ(text.find("Checking"), std::string::npos) << text;
  EXPECT_FALSE(w.Lines.Modified());
  // 0 means that the program has neither ended nor failed. The tests see 1 after its end and -1
  // after a run-time error.
  EXPECT_EQ(w.FLastResult, 0);
  EXPECT_TRUE(w.FRunContext->Console->isVisible());
  RunToEnd(w);
  EXPECT_EQ(Beeps, 1);
  EXPECT_EQ(w.FLastResult, 1);
  EXPECT_EQ(w.FRunState, ide::rsStopped);
  EXPECT_EQ(w.StatusText(1), "Stopped");
}

TEST_F(IdeTest, ProgressCountsTheLines) {
  ide::TForm1& w = NewWindow();
  Type(w, "A = 1\nB = 2\nC = 3");
  w.Analyze1Click();
  // Lines done out of all lines, in whole percent and rounded down: 1 of 3 gives 33, 2 of 3 gives
  // 66.
  const std::vector<std::string> expected = {"Checking: 33%", "Checking: 66%", "Checking: 100%"};
  std::vector<std::string> progress;
  for (const std::string& text : StatusLog)
    if (text.rfind("Checking", 0) == 0) progress.push_back(text);
  EXPECT_EQ(progress, expected);
  EXPECT_EQ(w.StatusText(1), "Prepared to run");
}

TEST_F(IdeTest, EmptyLinesBecomeFiveBlanksAndACleanNamedProgramIsSaved) {
  ide::TForm1& w = NewWindow();
  Type(w, "A = 1\n\nB = 2\n");
  // The queued answer gives the program its name; with a file to write to, the check can save what
  // it changed.
  Dialogs.Queue(mrOk, "blanks");
  w.Savescriptas1Click();
  w.Analyze1Click();
  EXPECT_EQ(w.Lines.Text(), "A = 1\r\n     \r\nB = 2\r\n");  // the last, empty line is no line
  EXPECT_EQ(Dir.Read("VARNEX programs/blanks.vxp"), "A = 1\r\n     \r\nB = 2\r\n");
  EXPECT_EQ(w.FRunContext->Prog->Count(), 3u);
  EXPECT_FALSE(w.Lines.Modified());
  EXPECT_EQ(w.Lines.SelLength(), 0);
}

TEST_F(IdeTest, ErrorsAreListedAndTheCaretGoesToTheFirst) {
  ide::TForm1& w = NewWindow();
  const std::string line2 = "B = (1 +";
  const std::string line3 = "FOR = 3";
  Type(w, "A = 1\n" + line2 + "\n" + line3);
  Dialogs.Queue(mrOk, "broken");
  w.Savescriptas1Click();
  // Typed again with one more line after saving, so that editor and file differ and a save by the
  // failed check would show in the file. The new line is correct and adds nothing to the error
  // list.
  Type(w, "A = 1\n" + line2 + "\n" + line3 + "\nPRINT \"2\"");
  w.Analyze1Click();
  int column = 0;
  const std::vector<std::string> expected = {ErrorLine(2, line2, &column), ErrorLine(3, line3)};
  EXPECT_EQ(Items(*w.ListBox), expected);
  EXPECT_GT(column, 0);
  EXPECT_TRUE(w.Lines.Modified());
  EXPECT_EQ(w.StatusText(1), "Errors found");
  EXPECT_EQ(w.Lines.SelStart(), 5 + 2 + column - 1);
  EXPECT_EQ(w.Lines.SelLength(), 0);
  EXPECT_EQ(w.ListBox->currentRow(), 0);
  EXPECT_EQ(Dir.Read("VARNEX programs/broken.vxp"), "A = 1\r\n" + line2 + "\r\n" + line3);  // not saved

  // Run and Step compile again and stop at the errors.
  RunToEnd(w);
  StepToEnd(w);
  EXPECT_EQ(w.ListBox->count(), 2);
  EXPECT_EQ(w.FRunState, ide::rsReady);
  EXPECT_EQ(w.StatusText(1), "Errors found");

  // A double click on the second error puts the caret there.
  int column3 = 0;
  ErrorLine(3, line3, &column3);
  w.ListBox->setCurrentRow(1);
  w.ListBoxDblClick();
  EXPECT_EQ(w.Lines.SelStart(), 5 + 2 + static_cast<int>(line2.size()) + 2 + column3 - 1);
}

TEST_F(IdeTest, ADoubleClickWithoutASelectedErrorDoesNothing) {
  ide::TForm1& w = NewWindow();
  Type(w, "A = 1\nB = 2");
  w.ListBox->addItem("[2,3] - something");
  // The added entry is not selected yet. The caret is put at 1, a place that neither the start of
  // the text nor the entry would give, so that any move shows.
  w.Lines.SetSelStart(1);
  w.ListBoxDblClick();
  EXPECT_EQ(w.Lines.SelStart(), 1);
  w.ListBox->setCurrentRow(0);
  w.ListBoxDblClick();
  EXPECT_EQ(w.Lines.SelStart(), 7 + 2);
}

// The column counts bytes of the line; the caret counts characters.
TEST_F(IdeTest, TheCaretFindsAnErrorBehindMultiByteCharacters) {
  ide::TForm1& w = NewWindow();
  const std::string line = "PRINT \"\xC3\xA4\xC3\xB6\" +";
  Type(w, line);
  w.Analyze1Click();
  int column = 0;
  ASSERT_EQ(Items(*w.ListBox), std::vector<std::string>{ErrorLine(1, line, &column)});
  // Each of the two letters takes two bytes, so the caret stands two places before the byte count:
  // byte column 13 would be caret 10.
  EXPECT_EQ(w.Lines.SelStart(), column - 1 - 2);
}

TEST_F(IdeTest, AnUnknownLabelIsReportedWithItsPlace) {
  ide::TForm1& w = NewWindow();
  Type(w, "GOTO NOWHERE");
  Dialogs.Queue(mrOk);
  w.Analyze1Click();
  ASSERT_EQ(Shown("MessageDlg").size(), 1u);
  EXPECT_EQ(Shown("MessageDlg")[0], "Line 1, command 1 - Unknown label \"NOWHERE\"");
  EXPECT_EQ(w.StatusText(1), "Errors found");
  EXPECT_TRUE(w.Lines.Modified());
  // The line itself compiles, so the list of errors stays empty; a missing label is reported in a
  // message box instead.
  EXPECT_EQ(w.ListBox->count(), 0);

  // Run checks the program again and shows the box again, so it needs an answer of its own.
  Dialogs.Queue(mrOk);
  RunToEnd(w);
  ASSERT_EQ(Shown("MessageDlg").size(), 2u);
  EXPECT_EQ(Shown("MessageDlg")[1], "Line 1, command 1 - Unknown label \"NOWHERE\"");
  EXPECT_EQ(w.FRunState, ide::rsReady);
  EXPECT_EQ(Beeps, 0);
}

TEST_F(IdeTest, OnlyTheFirstUnknownLabelIsReportedAndGoodJumpsRunNothing) {
  ide::TForm1& w = NewWindow();
  // The first jump has its label, the next two do not. The PRINT commands would leave lines in the
  // Console if the check ran them.
  Type(w, "GOSUB SUB : PRINT \"1\"\nA = 1 : GOSUB MISSING : GOTO ALSOMISSING\n@SUB\nPRINT \"2\" : RETURN");
  Dialogs.Queue(mrOk);
  w.Analyze1Click();
  EXPECT_EQ(Items(*w.ListBox), std::vector<std::string>{});
  ASSERT_EQ(Shown("MessageDlg").size(), 1u);
  EXPECT_EQ(Shown("MessageDlg")[0], "Line 2, command 2 - Unknown label \"MISSING\"");
  EXPECT_EQ(w.FRunContext->Console->Lines.Count(), 0);
  EXPECT_EQ(w.FRunContext->VarStack->Count(), 0u);  // the GOSUB frame of the check is gone
  // The next run begins at this position, so the check has to leave it at the very first command.
  EXPECT_EQ(w.FRunContext->Prog->LineIndex, 0);
  EXPECT_EQ(w.FRunContext->Prog->CommandIndex, 0);
}

TEST_F(IdeTest, StepSelectsLineOneThenRunsOneLinePerStep) {
  ide::TForm1& w = NewWindow();
  Type(w, "A = 1\nB = 22\nC = 333");
  StepToEnd(w);
  EXPECT_EQ(w.FRunState, ide::rsStopped);
  EXPECT_EQ(w.StatusText(1), "Stopped");
  EXPECT_EQ(w.Lines.SelStart(), 0);
  EXPECT_EQ(w.Lines.SelLength(), 5);
  EXPECT_EQ(w.FRunContext->VarStack->Count(), 0u);

  StepToEnd(w);
  EXPECT_EQ(Number(w, "A"), 1);
  EXPECT_EQ(w.FRunContext->VarStack->Count(), 1u);
  EXPECT_EQ(w.Lines.SelStart(), 7);
  EXPECT_EQ(w.Lines.SelLength(), 6);
  EXPECT_EQ(w.FRunState, ide::rsStopped);

  StepToEnd(w);
  EXPECT_EQ(Number(w, "B"), 22);
  EXPECT_EQ(w.Lines.SelStart(), 15);
  EXPECT_EQ(w.Lines.SelLength(), 7);

  StepToEnd(w);
  EXPECT_EQ(Number(w, "C"), 333);
  EXPECT_EQ(w.Lines.SelLength(), 0);  // no line 4 to select
  // Running the last line is not yet the end: the beep and the result 1 come with the next step,
  // which finds nothing left to run.
  EXPECT_EQ(Beeps, 0);

  StepToEnd(w);  // the end
  EXPECT_EQ(w.FLastResult, 1);
  EXPECT_EQ(Beeps, 1);

  StepToEnd(w);  // ended: checked again, line 1 selected, fresh variables
  EXPECT_EQ(w.FRunContext->VarStack->Count(), 0u);
  EXPECT_EQ(w.Lines.SelStart(), 0);
  EXPECT_EQ(w.Lines.SelLength(), 5);
  EXPECT_EQ(w.FRunState, ide::rsStopped);
}

TEST_F(IdeTest, AStepRunsEveryCommandOfItsLineAndWholeOneLineLoops) {
  ide::TForm1& w = NewWindow();
  const std::string loop = "FOR I = 1 TO 5 : S = S + I : NEXT I";
  Type(w, "A = 1 : B = 2\n" + loop + "\nC = 3");
  StepToEnd(w);
  StepToEnd(w);
  EXPECT_EQ(Number(w, "A"), 1);
  EXPECT_EQ(Number(w, "B"), 2);
  StepToEnd(w);
  // 1 + 2 + 3 + 4 + 5. NEXT jumps back within the line, and the step goes on until the program
  // leaves that line.
  EXPECT_EQ(Number(w, "S"), 15);
  EXPECT_EQ(Number(w, "C"), NotDefined);
  EXPECT_EQ(w.FRunContext->Prog->LineIndex, 2);
  EXPECT_EQ(w.Lines.SelStart(), 15 + static_cast<int>(loop.size()) + 2);
}

TEST_F(IdeTest, EditingWhileStoppedMakesTheNextStepCheckAgain) {
  ide::TForm1& w = NewWindow();
  Type(w, "A = 1\nB = 2");
  StepToEnd(w);
  StepToEnd(w);
  ASSERT_EQ(Number(w, "A"), 1);
  Type(w, "X = 5\nB = 2");
  StepToEnd(w);
  EXPECT_EQ(w.FRunContext->VarStack->Count(), 0u);
  EXPECT_EQ(w.Lines.SelStart(), 0);
  StepToEnd(w);
  EXPECT_EQ(Number(w, "X"), 5);
}

TEST_F(IdeTest, ARunTimeErrorNamesItsLineAndCommandAndRunsAgainFromThere) {
  ide::TForm1& w = NewWindow();
  const std::string failing = "E = E + 1 : F = 1 / D";
  Type(w, "A = 1\nB = 2\nC = 3\nD = 0\n" + failing + "\nG = 7");
  Dialogs.Queue(mrOk);
  RunToEnd(w);
  ASSERT_EQ(Shown("MessageDlg").size(), 1u);
  EXPECT_EQ(Shown("MessageDlg")[0], "Error 28: Division by zero at line  5, command 2");
  EXPECT_EQ(w.FLastResult, -1);
  EXPECT_EQ(w.FRunState, ide::rsStopped);
  // Four lines come before the failing one, each with 5 characters and a line break counted as 2:
  // 4 * 7 = 28.
  EXPECT_EQ(w.Lines.SelStart(), 4 * 7);
  EXPECT_EQ(w.Lines.SelLength(), static_cast<int>(failing.size()));
  // E counts how often the first command of the failing line has run. It is still 1 after the
  // second run; running the line from its start would make it 2.
  EXPECT_EQ(Number(w, "E"), 1);

  Dialogs.Queue(mrOk);
  RunToEnd(w);  // the failing command again, not the line, not a fresh run
  ASSERT_EQ(Shown("MessageDlg").size(), 2u);
  EXPECT_EQ(Shown("MessageDlg")[1], "Error 28: Division by zero at line  5, command 2");
  EXPECT_EQ(Number(w, "E"), 1);
}

// The plain message boxes carry the plug-in's title; the host's application name comes back after each.
TEST_F(IdeTest, PlainMessageBoxesCarryThePluginsTitle) {
  const QString host = QStringLiteral("Receiver host");
  // The display name belongs to the whole application, so the test puts it back at its end for the
  // tests that follow.
  const QString before = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName(host);
  struct TCase {
    const char* Program;
    // Runs is how often Run is pressed and Boxes lists, in order, what has to appear over all of
    // them. The STOP program needs two runs: the first ends at STOP, the second goes on behind it
    // and shows the message.
    int Runs;
    std::vector<std::string> Boxes;
  };
  const TCase cases[] = {
      {"GOTO NOWHERE", 1, {"Line 1, command 1 - Unknown label \"NOWHERE\""}},
      {"X = 1 / 0", 1, {"Error 28: Division by zero at line  1, command 1"}},
      {"MESSAGE \"hello\"", 1, {"hello"}},
      {"DELAY 0 : MESSAGE \"after the delay\"", 1, {"after the delay"}},
      {"STOP : MESSAGE \"after the stop\"", 2, {"Program stopped by STOP command at line  1, command 1", "after the stop"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Program);
    ide::TForm1& w = NewWindow();
    Type(w, c.Program);
    Dialogs.Log.clear();
    // The boxes open inside RunToEnd, so their answers have to be waiting before it starts.
    for (size_t i = 0; i < c.Boxes.size(); ++i) Dialogs.Queue(mrOk);
    for (int run = 0; run < c.Runs; ++run) RunToEnd(w);
    ASSERT_EQ(Dialogs.Log.size(), c.Boxes.size());
    for (size_t i = 0; i < c.Boxes.size(); ++i) {
      EXPECT_EQ(Dialogs.Log[i].Text, c.Boxes[i]);
      EXPECT_EQ(Dialogs.Log[i].Caption, "Varnex IDE");
    }
    // Checked after each program, so that a box leaving the plug-in's title behind is found with
    // the case that did it.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), host);
  }
  QGuiApplication::setApplicationDisplayName(before);
}

TEST_F(IdeTest, ARunAfterTheEndStartsFresh) {
  ide::TForm1& w = NewWindow();
  Type(w, "A = A + 1 : PRINT STR$(A)");
  RunToEnd(w);
  EXPECT_EQ(Number(w, "A"), 1);
  EXPECT_EQ(Beeps, 1);
  RunToEnd(w);
  // With variables left over from the first run this would be 2.
  EXPECT_EQ(Number(w, "A"), 1);
  // One line and not two: the Console starts empty again as well.
  EXPECT_EQ(w.FRunContext->Console->Lines.Count(), 1);
  EXPECT_EQ(Beeps, 2);
}

// The states while running, seen from inside the run loop's message pumping.
TEST_F(IdeTest, WhileRunningOnlyStopIsAvailableAndStopSelectsTheNextLine) {
  ide::TForm1& w = NewWindow();
  // This program never ends by itself; the timer below has to press Stop.
  Type(w, "@L\nA = A + 1\nGOTO L");
  struct Seen {
    bool Run2, Step1, Analyze1, Stop1, Run, Step, Analyze, Stop, File, Save, Exit, Watches, Stack, Console, ReadOnly;
    std::string Status;
  } seen{};
  int ticks = 0;
  QTimer timer;
  // An interval of 0 fires whenever events are handled, so the first tick comes while the run loop
  // is pumping messages.
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // The states are just collected here and compared after the run, when the loop has been left.
    if (++ticks == 1) {
      seen = {w.Run2->isEnabled(),     w.Step1->isEnabled(),   w.Analyze1->isEnabled(),
              w.Stop1->isEnabled(),    w.Run->isEnabled(),     w.Step->isEnabled(),
              w.Analyze->isEnabled(),  w.Stop->isEnabled(),    w.File1->menuAction()->isEnabled(),
              w.Savescript1->isEnabled(), w.Exit1->isEnabled(), w.Watches->isEnabled(),
              w.Stack1->isEnabled(),   w.Console1->isEnabled(), w.Memo->isReadOnly(),
              w.StatusText(1)};
      // The function keys do nothing now; F2 would ask for a name.
      EXPECT_TRUE(w.FormKeyDown(Qt::Key_F9, Qt::NoModifier));
      // The keys count as handled even while they do nothing, hence true. The empty dialog log
      // after the run shows that F2 asked for no name.
      EXPECT_TRUE(w.FormKeyDown(Qt::Key_F9, Qt::ControlModifier));
      EXPECT_TRUE(w.FormKeyDown(Qt::Key_F8, Qt::NoModifier));
      EXPECT_TRUE(w.FormKeyDown(Qt::Key_F2, Qt::NoModifier));
      w.Stop->click();
      timer.stop();
    }
  });
  timer.start();
  RunToEnd(w);
  EXPECT_FALSE(seen.Run2 || seen.Step1 || seen.Analyze1 || seen.Run || seen.Step || seen.Analyze);
  EXPECT_TRUE(seen.Stop1 && seen.Stop && seen.Console && seen.ReadOnly);
  EXPECT_FALSE(seen.File || seen.Save || seen.Exit || seen.Watches || seen.Stack);
  EXPECT_EQ(seen.Status, "Running");
  EXPECT_TRUE(Dialogs.Log.empty());

  EXPECT_EQ(w.FRunState, ide::rsStopped);
  EXPECT_EQ(w.StatusText(1), "Stopped");
  // A stop is neither an end nor an error, so the result stays 0, and the stop request has been
  // used up.
  EXPECT_EQ(w.FLastResult, 0);
  EXPECT_EQ(w.FStopRequest, 0);
  EXPECT_TRUE(w.Run2->isEnabled() && w.Run->isEnabled() && w.Savescript1->isEnabled());
  EXPECT_TRUE(w.File1->menuAction()->isEnabled() && w.Watches->isEnabled() && w.Stack1->isEnabled());
  EXPECT_FALSE(w.Stop1->isEnabled() || w.Stop->isEnabled() || w.Memo->isReadOnly());
  // Where the run stops depends on timing, so the expected selection is looked up by the line that
  // comes next.
  const int line = w.FRunContext->Prog->LineIndex;
  ASSERT_LT(line, 3);
  // The lines have 2, 9 and 6 characters, so they start at 0, 2 + 2 = 4 and 4 + 9 + 2 = 15.
  const int starts[] = {0, 4, 15};
  const int lengths[] = {2, 9, 6};
  EXPECT_EQ(w.Lines.SelStart(), starts[line]);
  EXPECT_EQ(w.Lines.SelLength(), lengths[line]);

  // Run goes on where it stopped: the variable keeps counting.
  const double before = Number(w, "A");
  // The handler presses Stop on tick 1 alone; without this reset the second run would never end.
  ticks = 0;
  timer.start();
  RunToEnd(w);
  // Not strictly greater, because Stop may come before A is counted up again.
  EXPECT_GE(Number(w, "A"), before);
}

TEST_F(IdeTest, ClosingTheWindowEndsARunAtOnce) {
  ide::TForm1& w = NewWindow();
  Type(w, "@L\nA = A + 1\nGOTO L");
  // RunToEnd does not return before the run is over, so the close has to come from an event
  // handled inside the run loop.
  QTimer::singleShot(0, &w, [&] {
    Dialogs.Queue(mrNo);
    w.close();
  });
  RunToEnd(w);
  EXPECT_TRUE(w.FClosed);
  EXPECT_EQ(w.FRunContext, nullptr);
  EXPECT_EQ(Count(hcWindowClosed), 1);
  // The beep belongs to a program that reached its end, and this one was cut off.
  EXPECT_EQ(Beeps, 0);
  // The typed text was never saved, so closing asks once; the queued mrNo lets the window go
  // without saving.
  EXPECT_EQ(Shown("MessageDlg"), std::vector<std::string>{"Save program ?"});
}

// A command's own dialog lets the host close the window; the command must still find its run context.
TEST_F(IdeTest, ClosingTheWindowDuringACommandsDialogEndsTheRunSafely) {
  ide::TForm1& w = NewWindow();
  Type(w, "MESSAGE \"hi\"\nPRINT \"2\"");
  // No answer is queued for the MESSAGE box, so this runs in its place, in the middle of the
  // command and with the command's frame still on the stack.
  Dialogs.OnUnanswered = [&](const platform::TScriptedDialogs::Shown& shown) {
    ASSERT_EQ(shown.Text, "hi");
    // Queued just before the close, as the answer to its question about saving.
    Dialogs.Queue(mrNo);
    w.close();
  };
  RunToEnd(w);
  EXPECT_TRUE(w.FClosed);
  EXPECT_EQ(w.FRunContext, nullptr);
  EXPECT_EQ(Count(hcWindowClosed), 1);
}

// The host frees its parameter copy right after the close: the command that goes on must not read it, and the
// Console it keeps alive must not stay in view. The window lets go of the context at once; the command's frame
// keeps it until it returns.
TEST_F(IdeTest, ClosingTheWindowDuringACommandsDialogLetsGoOfTheHostsBlock) {
  // Nothing but the size word is filled in; that is enough for the window to hold a parameter copy
  // that is not null.
  uint8_t block[HostParamsMinSize] = {};
  const uint32_t size = sizeof block;
  std::memcpy(block, &size, sizeof size);
  Windows.push_back(std::make_unique<ide::TForm1>(7, CopyHostParams(block), &Host));
  ide::TForm1& w = *Windows.back();
  Type(w, "MESSAGE \"hi\"\nPRINT \"2\"");
  Dialogs.OnUnanswered = [&](const platform::TScriptedDialogs::Shown& shown) {
    ASSERT_EQ(shown.Text, "hi");
    Dialogs.Queue(mrNo);
    ASSERT_NE(w.FRunContext->Params, nullptr);
    // A plain pointer, so that the test does not keep the context alive itself. It may be read
    // after the close because the waiting command still holds the context.
    const TExecute* context = w.FRunContext.get();
    w.close();
    EXPECT_EQ(w.FRunContext, nullptr);
    EXPECT_EQ(context->Params, nullptr);  // still in use by the command
    EXPECT_TRUE(context->Console->isHidden());
  };
  RunToEnd(w);
  EXPECT_EQ(w.FRunContext, nullptr);
}

TEST_F(IdeTest, DeletingTheWindowDuringARunEndsTheLoop) {
  ide::TForm1& w = NewWindow();
  Type(w, "@L\nGOTO L");
  // Destroys the window while its own run loop is still on the stack. From then on w refers to
  // nothing, so after the run the test looks at Windows and not at w.
  QTimer::singleShot(0, [&] { Windows.clear(); });
  RunToEnd(w);
  EXPECT_TRUE(Windows.empty());
}

TEST_F(IdeTest, SettingTheSameStateRewritesNothing) {
  ide::TForm1& w = NewWindow();
  // A marker text: a state change that writes the status would replace it. The window is already
  // in rsReady, so setting that state has to leave the marker alone.
  w.SetStatusText(1, "other");
  w.SetRunState(ide::rsReady);
  EXPECT_EQ(w.StatusText(1), "other");
  w.SetRunState(7);  // only stored
  EXPECT_EQ(w.FRunState, 7);
  EXPECT_EQ(w.StatusText(1), "other");
  w.SetRunState(ide::rsRunning);
  EXPECT_EQ(w.StatusText(1), "Running");
  EXPECT_TRUE(w.Memo->isReadOnly());
}

TEST_F(IdeTest, SelectProgramLineCountsLineBreaksAsTwo) {
  ide::TForm1& w = NewWindow();
  Type(w, "ab\n\ncdef\ng");
  // The first line and its break give 2 + 2 = 4, the empty line adds its break for 6, and the
  // third line gives 6 + 4 + 2 = 12.
  const int starts[] = {0, 4, 6, 12};
  const int lengths[] = {2, 0, 4, 1};
  for (uint16_t line = 0; line < 4; ++line) {
    w.SelectProgramLine(line);
    EXPECT_EQ(w.Lines.SelStart(), starts[line]) << line;
    EXPECT_EQ(w.Lines.SelLength(), lengths[line]) << line;
  }
  // A line past the end selects nothing, which is also how a step behaves after the last line.
  w.SelectProgramLine(9);
  EXPECT_EQ(w.Lines.SelLength(), 0);
}

}  // namespace
