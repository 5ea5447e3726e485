// The run loop: start, end, errors, pause, abort and the window closed while a program runs.
#include "RtmFixture.h"

#include "PluginWindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>

namespace {

using RtmRunTest = RtmTest;

TEST_F(RtmRunTest, EmptyProgramEndsAtOnce) {
  WriteProgram("Empty.vxp", {});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Empty"));
  StartToEnd(form);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Program ended"});
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
  EXPECT_EQ(form.FLastResult, 1);
  EXPECT_EQ(form.Start->text().toStdString(), "Start");
}

TEST_F(RtmRunTest, RunShowsTheConsoleAndReadyHidesItAgain) {
  WriteProgram("Hello.vxp", {"PRINT \"hello\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Hello"));
  bool shownWhileRunning = false;
  Dialogs.OnUnanswered = [&](const platform::TScriptedDialogs::Shown&) {
    shownWhileRunning = !Context().Console->isHidden();
  };
  StartToEnd(form);
  EXPECT_TRUE(shownWhileRunning);
  EXPECT_TRUE(Context().Console->isHidden());
  EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"hello"});
}

// A program that ended, by END or past its last line, runs again from a clean start.
class RtmRerunTest : public RtmTest, public testing::WithParamInterface<const char*> {};

TEST_P(RtmRerunTest, EndedProgramRunsAgainFromItsFirstLine) {
  WriteProgram("Again.vxp", {"X = X + 1", "PRINT \"run \" + STR$(X)", "OPENGRAPH(\"G\", 20, 10)",
                             "OPENWRITE(\"log.txt\")", GetParam(), "PRINT \"after the end\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Again"));
  StartToEnd(form);
  ASSERT_EQ(Messages(), std::vector<std::string>{"Program ended"});
  const std::vector<std::string> firstRun = ConsoleLines();
  ASSERT_EQ(firstRun.front(), "run 1");
  EXPECT_EQ(Context().Grafs->Count(), 1u);
  EXPECT_EQ(Context().Files->Count(), 1u);
  // The second Start resets the run; its first command comes later, from the event loop.
  form.StartClick();
  EXPECT_TRUE(ConsoleLines().empty());
  EXPECT_EQ(Context().Grafs->Count(), 0u);
  EXPECT_EQ(Context().Files->Count(), 0u);
  EXPECT_EQ(Context().VarStack->Count(), 0u);
  AwaitRun(form);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Program ended", "Program ended"}));
  EXPECT_EQ(ConsoleLines(), firstRun);  // "run 1" again: no variable, Graph window or file was left over
  EXPECT_EQ(Context().Grafs->Count(), 1u);
  EXPECT_EQ(Context().Files->Count(), 1u);
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
}

INSTANTIATE_TEST_SUITE_P(Ends, RtmRerunTest, testing::Values("END", "REM past the last line follows"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "ByEnd" : "PastTheLastLine");
                         });

TEST_F(RtmRunTest, ErrorShowsItsPositionAndStartRetriesTheFailingCommand) {
  WriteProgram("Fails.vxp", {"X = 0", "PRINT \"before\" : Y = 1 / X : PRINT \"never\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Fails"));
  StartToEnd(form);
  const std::string message = "Error 28: Division by zero at line  2, command 2";
  EXPECT_EQ(Messages(), std::vector<std::string>{message});
  EXPECT_EQ(form.RtmState(), rtm::rtmPaused);
  EXPECT_EQ(form.StatusText(), "Paused");
  EXPECT_TRUE(form.Abort->isEnabled());
  EXPECT_EQ(Prog().LineIndex, 1);
  EXPECT_EQ(Prog().CommandIndex, 1);
  // Resuming runs the failing command again, not the program from its start.
  StartToEnd(form);
  EXPECT_EQ(Messages(), (std::vector<std::string>{message, message}));
  EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"before"});
  form.AbortClick();
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
  EXPECT_EQ(Prog().LineIndex, 0);
  EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(RtmRunTest, PauseAtLineZeroCommandZeroShowsReady) {
  WriteProgram("Wait.vxp", {"DELAY 60000", "PRINT \"late\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Wait"));
  form.StartClick();
  Later([&] {  // when the first slice has reached the DELAY
    EXPECT_EQ(form.RtmState(), rtm::rtmRunning);
    EXPECT_EQ(form.Start->text().toStdString(), "Pause");
    form.Start->click();
  });
  AwaitRun(form);
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
  EXPECT_EQ(form.StatusText(), "Ready");
  EXPECT_TRUE(Messages().empty());
  EXPECT_NE(Context().DelayUntil, 0u);  // nothing was reset: the DELAY still waits
}

TEST_F(RtmRunTest, PauseElsewhereShowsPausedAndStartResumesAtTheNextCommand) {
  WriteProgram("Steps.vxp", {"X = 1", "DELAY 1", "PRINT \"resumed\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Steps"));
  TFixedTicks ticks;  // the DELAY is due only when the test says so
  form.StartClick();
  Later([&] { form.StartClick(); });  // Pause, when the first slice has reached the DELAY
  AwaitRun(form);
  EXPECT_EQ(form.RtmState(), rtm::rtmPaused);
  EXPECT_EQ(form.Start->text().toStdString(), "Start");
  EXPECT_FALSE(form.ComboBox1->isEnabled());
  EXPECT_FALSE(form.Browse->isEnabled());
  EXPECT_EQ(Prog().LineIndex, 1);
  EXPECT_EQ(Prog().CommandIndex, 0);
  EXPECT_EQ(Context().VarStack->Count(), 1u);
  ticks.Advance(1);
  StartToEnd(form);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Program ended"});
  EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"resumed"});
  EXPECT_EQ(Context().VarStack->Count(), 1u);  // X survived the pause
}

// Pause met while a command holds its message box: the run pauses once the box is answered, before the next
// command, although the commands around it go back to back.
TEST_F(RtmRunTest, PauseInACommandsBoxPausesBeforeTheNextCommand) {
  WriteProgram("Ask.vxp", {"X = 1", "MESSAGE \"tune?\"", "X = 2", "PRINT \"after\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Ask"));
  Dialogs.QueueWhileOpen(platform::mrOk, [&] { form.StartClick(); });
  StartToEnd(form);
  EXPECT_EQ(Messages(), std::vector<std::string>{"tune?"});
  EXPECT_TRUE(ConsoleLines().empty());
  EXPECT_EQ(form.RtmState(), rtm::rtmPaused);
  EXPECT_EQ(form.FRunContext->Prog->LineIndex, 2);
  EXPECT_EQ(form.FLastResult, 0);
}

TEST_F(RtmRunTest, AbortDuringARunResetsAndLeavesReady) {
  WriteProgram("Long.vxp", {"PRINT \"start\"", "X = 5", "DELAY 60000"});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Long"));
  int pumps = 0;
  std::function<void()> abortAtDelay = [&] {
    if (++pumps < 2) return Later(abortAtDelay);
    EXPECT_TRUE(form.Abort->isEnabled());
    form.Abort->click();
  };
  Later(abortAtDelay);
  StartToEnd(form);
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Prog().LineIndex, 0);
  EXPECT_EQ(Context().DelayUntil, 0u);
  EXPECT_EQ(Context().VarStack->Count(), 0u);
  EXPECT_TRUE(ConsoleLines().empty());
  EXPECT_EQ(Prog().Count(), 3u);  // the program stays loaded
}

TEST_F(RtmRunTest, AbortThenStartWhileTheLoopPumpsRunsOnce) {
  WriteProgram("Short.vxp", {"X = 1", "X = 2", "PRINT \"done\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Short"));
  Later([&] {
    form.AbortClick();
    StartToEnd(form);
  });
  StartToEnd(form);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Program ended"});
  EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"done"});
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
}

TEST_F(RtmRunTest, ClosedDuringARunEndsTheLoopQuietly) {
  WriteProgram("Wait.vxp", {"PRINT \"x\"", "DELAY 60000"});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Wait"));
  Later([&] { form.close(); });
  StartToEnd(form);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(form.FClosed, 1);
  EXPECT_EQ(form.FRunContext, nullptr);
  ASSERT_EQ(CountHostCalls(hcWindowClosed), 1u);
  const THostCall& call = HostCalls().back();
  EXPECT_EQ(call.Plugin, form.Handle());
  EXPECT_EQ(call.WParam, 0);
  EXPECT_EQ(call.LParam, 11);
  EXPECT_EQ(call.Data, "VARNEX RTM");
  // Closing again, or any button, does nothing more.
  form.close();
  StartToEnd(form);
  form.AbortClick();
  EXPECT_FALSE(form.LoadSelectedProgram());
  EXPECT_EQ(CountHostCalls(hcWindowClosed), 1u);
  EXPECT_TRUE(form.isHidden());
}

// The window closes, or is deleted, while a command waits in its message box: the box is ended as its Escape
// key would end it, the window lets go of its run context at once (its Console hidden), and the context goes
// once the command has returned; nothing of the run is shown afterwards.
TEST_F(RtmRunTest, ClosedOrDeletedWhileACommandWaitsInItsDialog) {
  WriteProgram("Ask.vxp", {"MESSAGE \"tune?\"", "PRINT \"after\""});
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "closed");
    HostCalls().clear();
    Dialogs.Log.clear();
    rtm::TForm1& form = MakeForm();
    ASSERT_TRUE(Choose("Ask"));
    const QPointer<rtm::TForm1> alive(&form);
    Dialogs.QueueWhileOpen(platform::mrOk, [&] {
      if (deleted) {
        Form.reset();
        return;
      }
      form.close();
      EXPECT_EQ(form.FRunContext, nullptr);
      const QList<TForm5*> consoles = form.findChildren<TForm5*>();
      ASSERT_EQ(consoles.size(), 1);
      EXPECT_TRUE(consoles[0]->isHidden());
    });
    StartToEnd(form);
    ASSERT_EQ(Dialogs.Log.size(), 1u);  // "Program ended" is not shown
    EXPECT_TRUE(Dialogs.Log[0].Dismissed);
    EXPECT_EQ(alive.isNull(), deleted);
    EXPECT_EQ(CountHostCalls(hcWindowClosed), deleted ? 0u : 1u);
  }
}

TEST_F(RtmRunTest, HostCloseDuringARunAnswersAfterTheWindowClosed) {
  WriteProgram("Wait.vxp", {"DELAY 60000"});
  int32_t out = 0;
  const intptr_t handle = PluginStart(CreateMainWindow, 5, nullptr, &FakeHost, &out);
  ASSERT_NE(handle, -1);
  auto* form = reinterpret_cast<rtm::TForm1*>(handle);
  EXPECT_TRUE(form->isVisible());
  form->ComboBox1->setEditText(QStringLiteral("Wait"));
  ASSERT_TRUE(form->LoadSelectedProgram());
  Later([&] { EXPECT_EQ(PluginNotify(5, hcClose), 0); });
  StartToEnd(*form);
  EXPECT_EQ(form->FRunContext, nullptr);
  ASSERT_EQ(HostCalls().size(), 2u);
  EXPECT_EQ(HostCalls()[0].Message, hcWindowClosed);
  EXPECT_EQ(HostCalls()[1].Message, hcClose);
  EXPECT_EQ(HostCalls()[1].LParam, 11);
  EXPECT_EQ(HostCalls()[1].Plugin, handle);
  EXPECT_TRUE(form->isHidden());
  EXPECT_EQ(Dialogs.Log.size(), 0u);
  PluginDone();
}

TEST_F(RtmRunTest, MessageBoxesCarryTheModuleTitleAndLeaveTheHostsName) {
  WriteProgram("Say.vxp", {"MESSAGE \"hello\""});
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Receiver host"));
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Say"));
  Dialogs.Queue(platform::mrOk);
  StartToEnd(form);
  ASSERT_EQ(Dialogs.Log.size(), 2u);
  EXPECT_EQ(Dialogs.Log[0].Text, "hello");
  EXPECT_EQ(Dialogs.Log[0].Caption, "VARNEX RTM");
  EXPECT_EQ(Dialogs.Log[1].Text, "Program ended");
  EXPECT_EQ(Dialogs.Log[1].Caption, "VARNEX RTM");
  EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "Receiver host");
  EXPECT_FALSE(Choose("missing"));
  EXPECT_EQ(Dialogs.Log.back().Caption, "VARNEX RTM");
  EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "Receiver host");
}

TEST_F(RtmRunTest, StopPausesWithItsMessageAndStartGoesOnAfterIt) {
  WriteProgram("Stops.vxp", {"PRINT \"one\"", "STOP", "MESSAGE \"two\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Stops"));
  for (int i = 0; i < 3; ++i) Dialogs.Queue(platform::mrOk);
  StartToEnd(form);
  EXPECT_EQ(form.RtmState(), rtm::rtmPaused);
  StartToEnd(form);
  ASSERT_EQ(Messages(), (std::vector<std::string>{"Program stopped by STOP command at line  2, command 1",
                                                  "two", "Program ended"}));
  for (const auto& shown : Dialogs.Log) EXPECT_EQ(shown.Caption, "VARNEX RTM") << shown.Text;
}

// Two launchers run their programs at once; pausing one leaves the other running.
TEST_F(RtmRunTest, TwoLaunchersRunAtOnce) {
  WriteProgram("Count.vxp", {"X = 0", "@L", "X = X + 1", "GOTO L"});  // never back at 0/0
  rtm::TForm1& first = MakeForm();
  ASSERT_TRUE(Choose("Count"));
  rtm::TForm1 second(8, nullptr, &FakeHost);
  second.ComboBox1->setEditText(QStringLiteral("Count"));
  ASSERT_TRUE(second.LoadSelectedProgram());
  auto count = [](rtm::TForm1& form) {
    double x = 0;
    form.FRunContext->VarStack->GetNumVar("X", 0, nullptr, x);
    return x;
  };
  first.Start->click();
  second.Start->click();
  PumpFor(40);
  const double first1 = count(first), second1 = count(second);
  PumpFor(40);
  EXPECT_GT(count(first), first1);
  EXPECT_GT(count(second), second1);
  first.Start->click();  // Pause
  AwaitRun(first);
  EXPECT_EQ(first.StatusText(), "Paused");
  const double paused = count(first), going = count(second);
  PumpFor(40);
  EXPECT_EQ(count(first), paused);
  EXPECT_GT(count(second), going);
  EXPECT_EQ(second.StatusText(), "Running");
  second.Abort->click();
  AwaitRun(second);
  EXPECT_EQ(second.StatusText(), "Ready");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RtmRunTest, StartWithoutACurrentCommandResets) {
  WriteProgram("Two.vxp", {"PRINT \"one\"", "PRINT \"two\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Two"));
  // The counter stands past the last line although the latest run did not end there.
  Prog().LineIndex = 2;
  Context().Console->Lines.Add("stale");
  StartToEnd(form);
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
