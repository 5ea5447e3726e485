// RunLoopTest: the run as the event loop steps it: stop and close before the next command, slices instead of
// a pump per command, waits that sleep, an entry that wakes the run, and several windows running at once.
#include "FixedTicks.h"
#include "IdeFixture.h"

#include "HostInterface.h"
#include "Unit5.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

using platform::mrNo;

const char* const Counting = "@L\nA = A + 1\nGOTO L";

// A key typed into the focused widget of a window.
void Press(QWidget* window, int key, const QString& text) {
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

// Stop and close, each met while the run goes on: no command runs after the event, and only Stop shows a result.
TEST_F(IdeTest, StopAndCloseEndTheRunBeforeTheNextCommand) {
  struct TCase {
    const char* Name;
    bool Close;
  };
  for (const TCase& c : {TCase{"Stop", false}, TCase{"close", true}}) {
    SCOPED_TRACE(c.Name);
    ide::TForm1& w = NewWindow();
    Type(w, Counting);
    Beeps = 0;
    uint64_t atEvent = 0;
    QTimer::singleShot(20, &w, [&] {
      atEvent = w.ProgramRun().Commands();
      if (c.Close) {
        Dialogs.Queue(mrNo);
        w.close();
      } else {
        w.Stop->click();
      }
    });
    w.Run2Click();
    EXPECT_EQ(w.StatusText(1), "Running");
    EXPECT_EQ(w.ProgramRun().Commands(), 0u);  // the first command comes from the event loop
    AwaitRun(w);
    EXPECT_GT(atEvent, 0u);
    EXPECT_EQ(w.ProgramRun().Commands(), atEvent);
    if (c.Close) {
      EXPECT_TRUE(w.FClosed);
      EXPECT_EQ(w.FRunContext, nullptr);
      EXPECT_EQ(w.StatusText(1), "Running");  // no state change after the close
    } else {
      EXPECT_EQ(w.FRunState, ide::rsStopped);
      EXPECT_EQ(w.StatusText(1), "Stopped");
      EXPECT_FALSE(w.Stop->isEnabled());
      EXPECT_GT(w.Lines.SelLength(), 0);  // the line that runs next
    }
    EXPECT_EQ(Beeps, 0);
  }
}

// Stop met while a command holds its message box: the run ends once the box is answered, before the next
// command, although the commands around it go back to back.
TEST_F(IdeTest, StopInACommandsBoxEndsTheRunBeforeTheNextCommand) {
  ide::TForm1& w = NewWindow();
  Type(w, "X = 1\nMESSAGE \"tune?\"\nX = 2\nX = 3");
  Beeps = 0;
  Dialogs.QueueWhileOpen(platform::mrOk, [&] { w.Stop->click(); });
  w.Run2Click();
  AwaitRun(w);
  ASSERT_EQ(Dialogs.Log.size(), 1u);
  EXPECT_EQ(Number(w, "X"), 1);
  EXPECT_EQ(w.FRunContext->Prog->LineIndex, 2);
  EXPECT_EQ(w.FLastResult, 0);
  EXPECT_EQ(w.StatusText(1), "Stopped");
  EXPECT_EQ(Beeps, 0);
}

// Window events are processed once per time slice: a long run gives the event loop far fewer rounds than it
// executes commands, and still ends by itself.
TEST_F(IdeTest, TheEventLoopRunsBetweenSlicesNotBetweenCommands) {
  ide::TForm1& w = NewWindow();
  Type(w, "FOR I = 1 TO 300000 : NEXT I");
  int rounds = 0;
  QTimer counter;
  QObject::connect(&counter, &QTimer::timeout, [&] { ++rounds; });
  counter.start(0);
  RunToEnd(w);
  counter.stop();
  EXPECT_EQ(Beeps, 1);
  EXPECT_EQ(w.FLastResult, 1);
  EXPECT_GE(w.ProgramRun().Commands(), 300000u);
  EXPECT_GT(rounds, 0);
  EXPECT_LT(static_cast<uint64_t>(rounds), w.ProgramRun().Commands() / 100);
}

// A pending DELAY makes the run sleep: over 300 ms of real time its command is called a handful of times,
// never in a spin, and the run goes on once the (virtual) deadline has passed. Stop wakes it at once.
TEST_F(IdeTest, ADelaySleepsUntilItIsDueAndStopWakesIt) {
  TFixedTicks ticks;
  ide::TForm1& w = NewWindow();
  Type(w, "DELAY 1000\nPRINT \"done\"");
  w.Run2Click();
  PumpFor(300);
  EXPECT_TRUE(w.ProgramRun().Running());
  EXPECT_LE(w.ProgramRun().Commands(), 20u);
  ticks.Advance(1000);
  AwaitRun(w);
  EXPECT_EQ(w.FLastResult, 1);
  ASSERT_EQ(w.FRunContext->Console->Lines.Count(), 1);
  EXPECT_EQ(w.FRunContext->Console->Lines.Get(0), "done");

  Type(w, "DELAY 60000");
  w.Run2Click();
  PumpFor(60);
  ASSERT_TRUE(w.ProgramRun().Running());
  w.Stop->click();
  QCoreApplication::processEvents();  // no waiting: the Stop is met in the next round
  EXPECT_FALSE(w.ProgramRun().Running());
  EXPECT_EQ(w.StatusText(1), "Stopped");
}

// INPUT waits without spinning, and Enter in the Console goes on with the program within the next rounds of
// the event loop, whether or not another window's program keeps the loop busy meanwhile.
TEST_F(IdeTest, AnEntryInTheConsoleWakesTheWaitingInput) {
  for (const bool otherBusy : {false, true}) {
    SCOPED_TRACE(otherBusy ? "another window runs" : "alone");
    ide::TForm1& w = NewWindow();
    ide::TForm1& other = NewWindow();
    Type(w, "INPUT A$\nPRINT \"got \" + A$");
    Type(other, Counting);
    if (otherBusy) other.Run2Click();
    w.Run2Click();
    PumpFor(150);
    ASSERT_TRUE(w.ProgramRun().Running());
    EXPECT_LE(w.ProgramRun().Commands(), 10u);
    TForm5& console = *w.FRunContext->Console;
    ASSERT_EQ(console.focusWidget(), console.Edit);
    for (const char* letter : {"a", "b"}) Press(&console, Qt::Key_A, QString::fromLatin1(letter));
    Press(&console, Qt::Key_Return, QStringLiteral("\r"));
    for (int round = 0; round < 4 && w.ProgramRun().Running(); ++round) QCoreApplication::processEvents();
    EXPECT_FALSE(w.ProgramRun().Running());
    EXPECT_EQ(w.FLastResult, 1);
    ASSERT_EQ(console.Lines.Count(), 1);
    EXPECT_EQ(console.Lines.Get(0), "got ab");
    other.Stop1Click();
    AwaitRun(other);
  }
}

// Two windows run their programs at once: each one's counter grows while the other runs.
TEST_F(IdeTest, TwoWindowsRunAtOnce) {
  ide::TForm1& first = NewWindow();
  ide::TForm1& second = NewWindow();
  Type(first, Counting);
  Type(second, Counting);
  first.Run2Click();
  second.Run2Click();
  PumpFor(40);
  const double first1 = Number(first, "A"), second1 = Number(second, "A");
  PumpFor(40);
  EXPECT_GT(Number(first, "A"), first1);
  EXPECT_GT(Number(second, "A"), second1);
  EXPECT_EQ(first.StatusText(1), "Running");
  EXPECT_EQ(second.StatusText(1), "Running");
  first.Stop->click();
  AwaitRun(first);
  EXPECT_EQ(first.StatusText(1), "Stopped");
  EXPECT_TRUE(second.ProgramRun().Running());
  second.Stop->click();
  AwaitRun(second);
  EXPECT_EQ(second.StatusText(1), "Stopped");
}

// The input box of GET holds its window's command for as long as the user takes (a nested event loop here);
// meanwhile the other window's program goes on, and the first program goes on once the box is answered.
class TThinkingDialogs : public platform::TScriptedDialogs {
 public:
  std::function<void()> WhileShown;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    Log.push_back({"InputQuery", caption, prompt, value});
    if (WhileShown) WhileShown();
    value = "abc";
    return true;
  }
};

TEST_F(IdeTest, AWindowInADialogLetsTheOtherWindowRunOn) {
  ide::TForm1& asking = NewWindow();
  ide::TForm1& counting = NewWindow();
  Type(asking, "GET \"Name?\", N$\nPRINT N$");
  Type(counting, Counting);
  TThinkingDialogs dialogs;
  double before = 0, after = 0;
  uint64_t askingBefore = 0, askingAfter = 0;
  dialogs.WhileShown = [&] {
    PumpFor(30);
    before = Number(counting, "A");
    askingBefore = asking.ProgramRun().Commands();
    PumpFor(40);
    after = Number(counting, "A");
    askingAfter = asking.ProgramRun().Commands();
  };
  platform::SetDialogs(&dialogs);
  counting.Run2Click();
  asking.Run2Click();
  AwaitRun(asking);
  platform::SetDialogs(&Dialogs);
  ASSERT_EQ(dialogs.Log.size(), 1u);
  EXPECT_GT(after, before);
  EXPECT_EQ(askingAfter, askingBefore);
  EXPECT_EQ(asking.FLastResult, 1);
  ASSERT_EQ(asking.FRunContext->Console->Lines.Count(), 1);
  EXPECT_EQ(asking.FRunContext->Console->Lines.Get(0), "abc");
  EXPECT_TRUE(counting.ProgramRun().Running());
  counting.Stop->click();
  AwaitRun(counting);
  EXPECT_EQ(counting.StatusText(1), "Stopped");
}

}  // namespace
