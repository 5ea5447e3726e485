// The Console window: layout, the entry's looks and limits, and the Enter handshake.
#include "EventLoop.h"
#include "Numbers.h"
#include "Unit5.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// Drives a real console form with key events and direct calls, then checks what its entry line and
// output area hold. Input runs from BeginInput through text in Edit to Enter, which sets FReady to
// 1 and leaves the answer in FText or FNumber; EndInput returns the entry to idle. Output goes
// into Lines and reaches Memo while events are processed, so the output tests wait with WaitUntil
// before they compare. Each test has its own form, but the decimal separator and the clipboard
// belong to the whole process.
class ConsoleWindowTest : public testing::Test {
 protected:
  TForm5 console{nullptr};

  // sendEvent delivers the press before it returns, so a check on the next line already sees its
  // effect. It also reaches Edit without focus, which lets tests type into a console that was not
  // shown.
  void Key(Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(console.Edit, &press);
  }
  // For ASCII letters and digits the Qt key code equals the upper-case character, so 'a' is sent
  // as Key_A while the text keeps its lower case.
  void Type(const QString& text) {
    for (QChar c : text) Key(static_cast<Qt::Key>(c.toUpper().unicode()), QString(c));
  }
  void Enter() { Key(Qt::Key_Return, QStringLiteral("\r")); }
  QColor EntryColour() const { return console.Edit->palette().color(QPalette::Base); }
  // Idle needs all of these at once: no input running, no accepted Enter waiting, an empty entry,
  // and an entry that blends into the form. The colour is compared with the application's own
  // palette, so the check holds under any style.
  bool Idle() const {
    return console.FInputActive == 0 && console.FReady == 0 && console.Edit->toPlainText().isEmpty() &&
           EntryColour() == QApplication::palette(console.Edit).color(QPalette::Button) &&
           console.Edit->frameShape() == QFrame::NoFrame;
  }
};

TEST_F(ConsoleWindowTest, NewConsoleIsAnIdleSizeableToolWindow) {
  EXPECT_EQ(console.windowTitle(), "Console");
  EXPECT_TRUE(console.windowFlags().testFlag(Qt::Tool));
  EXPECT_EQ(console.size(), QSize(471, 392));
  // A window of fixed size has equal minimum and maximum sizes, so a difference means the user can
  // resize it.
  EXPECT_NE(console.minimumSize(), console.maximumSize());
  EXPECT_EQ(console.font().family(), "Arial");
  EXPECT_EQ(console.Memo->objectName(), "Memo");
  EXPECT_TRUE(console.Memo->isReadOnly());
  EXPECT_EQ(console.Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(console.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(console.Memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(console.Edit->objectName(), "Edit");
  EXPECT_EQ(console.Edit->height(), 31);
  EXPECT_EQ(console.Edit->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(console.Lines.MaxLines, ConsoleMaxLines);
  EXPECT_EQ(console.Lines.MaxChars, ConsoleMaxChars);
  EXPECT_TRUE(console.FText.empty());
  EXPECT_EQ(console.FNumeric, 0);
  EXPECT_TRUE(Idle());

  console.show();
  // The entry takes the bottom 31 of 392 pixels and the output the 361 above it. Both are measured
  // after show, when the layout has been applied.
  EXPECT_EQ(console.Edit->geometry(), QRect(0, 392 - 31, 471, 31));
  EXPECT_EQ(console.Memo->geometry(), QRect(0, 0, 471, 392 - 31));
}

TEST_F(ConsoleWindowTest, NumericEntryIsOfferedBackInItsNormalForm) {
  struct Case {
    std::string Typed;
    bool AcceptedAtOnce;
    std::string Shown;  // after the first Enter
    double Number;
  };
  // Enter is accepted at once when the text already is the normal form of its number. Otherwise
  // the entry is rewritten and a second Enter is needed: "1.50" becomes "1.5" with FReady still 0,
  // then FReady turns 1.
  const Case cases[] = {
      {"1.50", false, "1.5", 1.5},  {"12abc", false, "12", 12},  {"", false, "0", 0},
      {"1e3", false, "1000", 1000}, {"1E3", false, "1000", 1000}, {" 5", false, "5", 5},
      {"abc", false, "0", 0},       {"1.5", true, "1.5", 1.5},   {"-42", true, "-42", -42},
      {"1.5e-7", true, "1.5e-7", 1.5e-7},  // as written but for the small e: taken as it is
      {"1,5", false, "1", 1},
  };
  for (const Case& c : cases) {
    // Whatever separator is in force, the entry is written with a point: it is set before the conversion.
    platform::DecimalSeparator() = ',';
    // Clears FReady and the text of the previous case; a 1 left over would hide a first Enter that
    // was not accepted.
    console.EndInput();
    console.FNumeric = 1;
    console.SetEntryText(c.Typed);
    char key = '\r';
    console.EditKeyPress(key);
    // A key set to 0 tells the caller that the press was used up.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(console.FReady, c.AcceptedAtOnce ? 1 : 0) << c.Typed;
    EXPECT_EQ(console.EntryText(), c.Shown) << c.Typed;
    if (!c.AcceptedAtOnce) {
      key = '\r';
      console.EditKeyPress(key);
      EXPECT_EQ(console.FReady, 1) << c.Typed;
    }
    EXPECT_EQ(console.FNumber, c.Number) << c.Typed;
    EXPECT_EQ(console.EntryText(), c.Shown) << c.Typed;  // the text stays until EndInput
  }
  EXPECT_EQ(platform::DecimalSeparator(), '.');
}

TEST_F(ConsoleWindowTest, TextEntryIsTakenWhole) {
  console.FNumeric = 0;
  // The outer blanks and "1.50" must survive, since nothing is trimmed or converted while FNumeric
  // is 0.
  console.SetEntryText("  Hello, 1.50 ");
  char key = '\r';
  console.EditKeyPress(key);
  EXPECT_EQ(console.FReady, 1);
  EXPECT_EQ(console.FText, "  Hello, 1.50 ");
  key = 'x';
  console.EditKeyPress(key);  // any other key passes through untouched
  EXPECT_EQ(key, 'x');
}

TEST_F(ConsoleWindowTest, TypedEnterAcceptsWithoutAddingALineAndTabIsACharacter) {
  console.show();
  console.BeginInput();
  Type("ab");
  // Tab has to arrive as text here rather than move the focus to another widget.
  Key(Qt::Key_Tab, QStringLiteral("\t"));
  Type("c");
  Enter();
  EXPECT_EQ(console.EntryText(), "ab\tc");
  EXPECT_EQ(console.FReady, 1);
  EXPECT_EQ(console.FText, "ab\tc");
  Key(Qt::Key_Enter, QStringLiteral("\r"));  // the keypad's Enter as well
  // A plain text edit normally starts a new block on Enter, so one block proves that both keys
  // were kept from it.
  EXPECT_EQ(console.Edit->blockCount(), 1);
}

// BeginInput is not called here: the answer is stored and FReady set while FInputActive stays 0.
TEST_F(ConsoleWindowTest, EnterWhileIdleIsAcceptedForTheNextInput) {
  ASSERT_TRUE(Idle());
  Type("7");
  Enter();
  EXPECT_EQ(console.FReady, 1);
  EXPECT_EQ(console.FText, "7");
  EXPECT_EQ(console.FInputActive, 0);
}

TEST_F(ConsoleWindowTest, EntryHoldsAtMostAThousandCharacters) {
  // One character short of the limit, so 'a' still fits and 'b' is dropped.
  console.SetEntryText(std::string(ConsoleEntryMaxLength - 1, 'x'));
  console.Edit->moveCursor(QTextCursor::End);
  Type("ab");
  EXPECT_EQ(console.EntryText(), std::string(ConsoleEntryMaxLength - 1, 'x') + "a");
  // A selection makes room for what replaces it.
  console.Edit->moveCursor(QTextCursor::Start);
  console.Edit->moveCursor(QTextCursor::Right, QTextCursor::KeepAnchor);
  Type("y");
  EXPECT_EQ(console.EntryText().size(), size_t{ConsoleEntryMaxLength});
  EXPECT_EQ(console.EntryText()[0], 'y');

  console.SetEntryText("12345");
  // The paste is cut to the room left, not refused: the five digits stay and the pasted text fills
  // the entry to its limit.
  QApplication::clipboard()->setText(QString(2000, 'p'));
  console.Edit->paste();
  EXPECT_EQ(console.EntryText().size(), size_t{ConsoleEntryMaxLength});
}

TEST_F(ConsoleWindowTest, BeginAndEndInputSwitchTheEntry) {
  console.show();
  console.BeginInput();
  EXPECT_EQ(console.FInputActive, 1);
  EXPECT_EQ(EntryColour(), QApplication::palette(console.Edit).color(QPalette::Base));
  EXPECT_NE(console.Edit->frameShape(), QFrame::NoFrame);
  // The form's focusWidget names the child chosen for focus even if the platform has not activated
  // the window.
  EXPECT_EQ(console.focusWidget(), console.Edit);
  console.SetEntryText("5");
  char key = '\r';
  console.EditKeyPress(key);
  EXPECT_EQ(console.FReady, 1);
  console.EndInput();
  EXPECT_TRUE(Idle());
}

TEST_F(ConsoleWindowTest, BeginInputDoesNotShowAHiddenConsole) {
  console.BeginInput();
  EXPECT_EQ(console.FInputActive, 1);
  EXPECT_FALSE(console.isVisible());
}

TEST_F(ConsoleWindowTest, ClearConsoleReturnsToIdleFromAnyState) {
  console.Lines.Add("output");
  console.BeginInput();
  console.SetEntryText("typed");
  char key = '\r';
  console.EditKeyPress(key);
  ASSERT_EQ(console.FReady, 1);
  ClearConsole(console);
  EXPECT_EQ(console.Lines.Count(), 0);
  EXPECT_TRUE(Idle());
}

TEST_F(ConsoleWindowTest, OutputRefusesALineAtCapacity) {
  // With room for two lines the third Add returns false and changes nothing; the caller must
  // delete a line and try again, as the loops below do.
  console.Lines.MaxLines = 2;
  EXPECT_TRUE(console.Lines.Add("1"));
  EXPECT_TRUE(console.Lines.Add("2"));
  EXPECT_FALSE(console.Lines.Add("3"));
  EXPECT_EQ(console.Lines.Count(), 2);
  EXPECT_EQ(console.Lines.Get(1), "2");
}

// What the program printed is what the shown window shows, the last line in view; lines printed before a
// ClearConsole never turn up after it.
TEST_F(ConsoleWindowTest, TheShownConsoleShowsThePrintedLinesAndNothingCleared) {
  console.show();
  console.Lines.MaxLines = 100;
  for (int i = 1; i <= 300; ++i) {
    while (!console.Lines.Add("line " + std::to_string(i))) console.Lines.Delete(0);
  }
  console.Lines.Set(99, "last\r");
  QString shown;
  // Every line ends in a newline, so the document has one empty block after the last line.
  for (int i = 201; i < 300; ++i) shown += QStringLiteral("line %1\n").arg(i);
  shown += QStringLiteral("last\n");
  ASSERT_TRUE(WaitUntil([&] { return console.Memo->toPlainText() == shown; }))
      << console.Memo->toPlainText().toStdString();
  QCoreApplication::processEvents();
  EXPECT_GT(console.Memo->verticalScrollBar()->value(), 0);
  const QTextCursor last(console.Memo->document()->findBlockByNumber(99));
  EXPECT_TRUE(console.Memo->viewport()->rect().contains(console.Memo->cursorRect(last)));

  // No events are processed between this line and the clear, so text still waiting to be shown
  // must be dropped too.
  console.Lines.Add("printed before the clear");
  ClearConsole(console);
  console.Lines.Add("after");
  ASSERT_TRUE(WaitUntil([&] { return console.Memo->toPlainText() == "after\n"; }))
      << console.Memo->toPlainText().toStdString();
  EXPECT_EQ(console.Lines.Count(), 1);
}

// A program floods the shown Console past its capacity: the last line is in view at once, and every line the
// Console keeps is in its document once the printing has stopped, in order, the view still at the end.
TEST_F(ConsoleWindowTest, AFloodPastTheCapacityEndsWithEveryKeptLineShown) {
  console.show();
  // Half a capacity more than fits, so that many of the oldest lines are dropped.
  constexpr int printed = ConsoleMaxLines + ConsoleMaxLines / 2;
  for (int i = 1; i <= printed; ++i) {
    const std::string line = "line " + std::to_string(i);
    while (!console.Lines.Add(line)) console.Lines.Delete(0);
    // Lets the window catch up now and then, so the flood meets lines already shown as well as
    // lines still waiting.
    if (i % 20'000 == 0) QCoreApplication::processEvents();
  }
  const QTextDocument& doc = *console.Memo->document();
  ASSERT_TRUE(WaitUntil([&] { return console.Lines.EndShown(); }));
  // The last block is the empty one after the final newline, so the last printed line is the block
  // before it.
  EXPECT_EQ(doc.lastBlock().previous().text(), QStringLiteral("line %1").arg(printed));
  ASSERT_TRUE(WaitUntil([&] { return doc.blockCount() == ConsoleMaxLines + 1; }, 60'000)) << doc.blockCount();
  EXPECT_EQ(doc.firstBlock().text(), QStringLiteral("line %1").arg(printed - ConsoleMaxLines + 1));
  EXPECT_EQ(doc.findBlockByNumber(ConsoleMaxLines / 2).text(),
            QStringLiteral("line %1").arg(printed - ConsoleMaxLines / 2 + 1));
  EXPECT_EQ(console.Lines.Count(), ConsoleMaxLines);
  QCoreApplication::processEvents();
  const QTextCursor last(doc.findBlockByNumber(ConsoleMaxLines - 1));
  EXPECT_TRUE(console.Memo->viewport()->rect().contains(console.Memo->cursorRect(last)));

  // The next run's clear: the full document goes, its settings stay.
  const QPointer<QTextDocument> full = console.Memo->document();
  // Copied now, because the document it comes from is gone after the clear.
  const QFont font = full->defaultFont();
  ClearConsole(console);
  // QPointer turns null when its object is destroyed, so this proves the document was replaced and
  // not just emptied.
  EXPECT_TRUE(full.isNull());
  // A new QTextDocument starts with undo enabled, so the clear has to switch it off again.
  EXPECT_FALSE(console.Memo->document()->isUndoRedoEnabled());
  EXPECT_EQ(console.Memo->document()->defaultFont(), font);
  EXPECT_EQ(console.Lines.Count(), 0);
  console.Lines.Add("after");
  ASSERT_TRUE(WaitUntil([&] { return console.Memo->toPlainText() == "after\n"; }))
      << console.Memo->toPlainText().toStdString();
}

}  // namespace
