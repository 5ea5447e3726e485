// EditorStatusTest: the caret display, function keys, editor limit, View menu, printing, About box and logo.
#include "IdeFixture.h"

#include "Helpstruct.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "ZeqLogo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using platform::mrCancel;
using platform::mrOk;

// Lets the key timer fire.
void Settle() {
  // One pass of the event loop may come before the timer is due, so events are processed for 20 ms
  // of real time. The key timer's interval has to stay below that for the tests that call this.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 20) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Line and column count from 0 while the caret display counts from 1: PointOf(w, 1, 2) is the
// place shown as [2,3]. The column must lie within the line, or the position runs on into the next
// one. The result is in viewport coordinates, which Mouse expects.
QPoint PointOf(ide::TForm1& w, int line, int column) {
  QTextCursor cursor(w.Memo->document()->findBlockByNumber(line));
  cursor.setPosition(cursor.position() + column);
  return w.Memo->cursorRect(cursor).center();
}

// The event goes to the viewport, the widget of a scroll area that receives the mouse. The buttons
// argument is the state after the event, so a press passes LeftButton and a release NoButton.
void Mouse(ide::TForm1& w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, w.Memo->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w.Memo->viewport(), &event);
}

class IdeShownTest : public IdeTest {
 protected:
  // Events are processed after show() so that layout is done before a test asks for caret
  // rectangles, widget positions or focus.
  ide::TForm1& ShownWindow() {
    ide::TForm1& w = NewWindow();
    w.show();
    QCoreApplication::processEvents();
    return w;
  }
};

TEST_F(IdeShownTest, KeysMoveTheCaretDisplayOnTheTimersTick) {
  ide::TForm1& w = ShownWindow();
  Type(w, "A = 1\nB = 2");
  w.Memo->setFocus();
  // From the start of the text, Down and then Right lead to the second line and second column, the
  // [2,2] expected below.
  w.Lines.SetSelStart(0);
  w.Analyze1Click();
  ASSERT_EQ(w.StatusText(1), "Prepared to run");
  Key(w.Memo, Qt::Key_Down);
  Key(w.Memo, Qt::Key_Right);
  // The keys only start the timer. Its tick writes the new place, replaces the message left by the
  // analysis with "Ready", and stops the timer again.
  EXPECT_TRUE(w.KeyTimer->isActive());
  Settle();
  EXPECT_FALSE(w.KeyTimer->isActive());
  EXPECT_EQ(w.StatusText(0), "[2,2]");
  EXPECT_EQ(w.StatusText(1), "Ready");
}

TEST_F(IdeShownTest, AClickShowsTheCaretAndADragKeepsWhereItBegan) {
  ide::TForm1& w = ShownWindow();
  Type(w, "abcdef\nghijkl\nmnopqr");
  const QPoint start = PointOf(w, 1, 2);
  Mouse(w, QEvent::MouseButtonPress, start, Qt::LeftButton);
  Mouse(w, QEvent::MouseButtonRelease, start, Qt::NoButton);
  EXPECT_EQ(w.StatusText(0), "[2,3]");

  // The drag runs from the place shown as [1,2] to the one shown as [3,5]. With text selected, the
  // display has to name the first of them.
  const QPoint from = PointOf(w, 0, 1);
  const QPoint to = PointOf(w, 2, 4);
  Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  // A move event has no button that changed, only one that is held, so it cannot be built by
  // Mouse, which reports the left button as the changed one.
  QMouseEvent move(QEvent::MouseMove, to, w.Memo->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w.Memo->viewport(), &move);
  Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
  ASSERT_GT(w.Lines.SelLength(), 0);
  EXPECT_EQ(w.StatusText(0), "[1,2]");

  // A click that clears the selection shows the new place.
  Mouse(w, QEvent::MouseButtonPress, to, Qt::LeftButton);
  Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_EQ(w.StatusText(0), "[3,5]");
}

TEST_F(IdeShownTest, WhileStoppedTheCaretIsNotFollowedButTypingShowsReady) {
  ide::TForm1& w = ShownWindow();
  Type(w, "A = 1\nB = 2");
  StepToEnd(w);
  ASSERT_EQ(w.FRunState, ide::rsStopped);
  // The display is compared with its own earlier text, because what matters here is that it does
  // not change, not which place it names.
  const std::string before = w.StatusText(0);
  w.Memo->setFocus();
  w.Lines.SetSelStart(8);
  Key(w.Memo, Qt::Key_X, Qt::NoModifier, "X");
  Settle();
  EXPECT_EQ(w.StatusText(1), "Ready");
  EXPECT_EQ(w.StatusText(0), before);
  // Typing marks the text as modified but does not end the stopped run by itself.
  EXPECT_EQ(w.FRunState, ide::rsStopped);
  EXPECT_TRUE(w.Lines.Modified());
}

TEST_F(IdeTest, TheCaretDisplayStopsPastTheLargestColumn) {
  ide::TForm1& w = NewWindow();
  Type(w, std::string(70000, 'x'));
  // Offset 65534 is column 65535, the last one shown exactly. Offset 65535 would be column 65536,
  // and the display stays at 65535.
  w.Lines.SetSelStart(65534);
  w.ShowCaretPosition();
  EXPECT_EQ(w.StatusText(0), "[1,65535]");
  w.Lines.SetSelStart(65535);
  w.ShowCaretPosition();
  EXPECT_EQ(w.StatusText(0), "[1,65535]");
}

TEST_F(IdeTest, FunctionKeysReachTheWindowFromTheEditor) {
  ide::TForm1& w = NewWindow();
  Type(w, "A = 1\nB = 2");
  Key(w.Memo, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.StatusText(1), "Prepared to run");
  EXPECT_EQ(w.FRunState, ide::rsReady);
  // One step leaves the run stopped with five characters selected, the length of a whole program
  // line here.
  Key(w.Memo, Qt::Key_F8);
  EXPECT_EQ(w.FRunState, ide::rsStopped);
  EXPECT_EQ(w.Lines.SelLength(), 5);
  Key(w.Memo, Qt::Key_F9, Qt::ShiftModifier);
  AwaitRun(w);
  EXPECT_EQ(Beeps, 1);
  EXPECT_EQ(Number(w, "B"), 2);
  // The dialog's answer must be queued before the key is sent, since the save asks for the name
  // while the key is being handled.
  Dialogs.Queue(mrOk, "keyed");
  Key(w.Memo, Qt::Key_F2);
  // The file gets the extension added to the name, CR LF between the lines, and no line end after
  // the last line.
  EXPECT_EQ(Dir.Read("VARNEX programs/keyed.vxp"), "A = 1\r\nB = 2");
  // The return value tells whether the key was taken; F5 has no function here, so the answer is
  // false.
  EXPECT_FALSE(w.FormKeyDown(Qt::Key_F5, Qt::NoModifier));
}

TEST_F(IdeTest, TypingAndPastingStopAtTheEditorsLimit) {
  ide::TForm1& w = NewWindow();
  // The limit is 65535 characters, so this leaves room for two. "a" takes one; the line break
  // needs two and is refused whole; "b" takes the last; "c" is refused. Backspace still works on a
  // full text and makes room for one again.
  Type(w, std::string(65533, 'x'));
  w.Lines.SetSelStart(65533);
  Key(w.Memo, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(w.Lines.Length(), 65534);
  Key(w.Memo, Qt::Key_Return, Qt::NoModifier, "\r");  // a line break takes two
  EXPECT_EQ(w.Lines.Length(), 65534);
  Key(w.Memo, Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_EQ(w.Lines.Length(), 65535);
  Key(w.Memo, Qt::Key_C, Qt::NoModifier, "c");
  EXPECT_EQ(w.Lines.Length(), 65535);
  Key(w.Memo, Qt::Key_Backspace, Qt::NoModifier, "\b");
  EXPECT_EQ(w.Lines.Length(), 65534);

  QGuiApplication::clipboard()->setText("yz\nw");
  w.Memo->paste();  // one character of room: "y" only
  EXPECT_EQ(w.Lines.Length(), 65535);
  // The text is 65533 times "x", then the typed "a", then the one pasted character that fitted.
  EXPECT_EQ(w.Lines.Text().substr(65533), "ay");

  // Replacing a selection frees its room.
  w.Lines.SetSelStart(0);
  // The text is full, so the four selected characters are all the room there is. With its line
  // break counted as two, the clipboard text has five characters: "yz" and the break fit exactly,
  // "w" is cut off, and the length is 65535 as before.
  w.Lines.SetSelLength(4);
  w.Memo->paste();
  EXPECT_EQ(w.Lines.Text().substr(0, 4), "yz\r\n");
  EXPECT_EQ(w.Lines.Length(), 65535);
}

TEST_F(IdeTest, TheViewMenuListsTheOpenGraphWindows) {
  ide::TForm1& w = NewWindow();
  // Separators are written as "-", so that a single comparison checks the items, their order and
  // the dividing line.
  auto captions = [&] {
    std::vector<std::string> texts;
    for (QAction* item : w.View->actions()) texts.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    return texts;
  };
  // The window list is brought up to date when the menu is about to open. Emitting the signal by
  // hand does that without opening a popup.
  emit w.View->aboutToShow();
  EXPECT_EQ(captions(), (std::vector<std::string>{"&Stack", "&Watches", "&Console"}));

  TGrafList& grafs = *w.FRunContext->Grafs;
  ASSERT_TRUE(grafs.Open("Alpha", 10, 10));
  ASSERT_TRUE(grafs.Open("b", 10, 10));
  emit w.View->aboutToShow();
  // Graph names appear in capitals, however they were given to Open, and in the order of opening.
  EXPECT_EQ(captions(), (std::vector<std::string>{"&Stack", "&Watches", "&Console", "-", "ALPHA", "B"}));

  grafs.Delete(0);
  emit w.View->aboutToShow();
  ASSERT_EQ(captions(), (std::vector<std::string>{"&Stack", "&Watches", "&Console", "-", "B"}));
  grafs[0].Window->hide();
  // Item 4 is the first graph: 0 to 2 are the fixed windows and 3 is the separator. Hiding the
  // window first makes sure that the item is what shows it.
  w.View->actions()[4]->trigger();
  EXPECT_TRUE(grafs[0].Window->isVisible());

  // An item whose window has gone since the menu opened does nothing.
  QAction* stale = w.View->actions()[4];
  // The menu is not refreshed between the deletion and the trigger, so the item still stands for
  // the deleted graph. The refresh afterwards removes it together with the separator, which leaves
  // the three fixed items.
  grafs.Delete(0);
  stale->trigger();
  emit w.View->aboutToShow();
  EXPECT_EQ(w.View->actions().size(), 3);
}

TEST_F(IdeTest, TheViewAndHelpItemsShowTheirWindows) {
  ide::TForm1& w = NewWindow();
  w.Stack1->trigger();
  EXPECT_TRUE(w.FStackWindow->isVisible());
  w.Watches->trigger();
  EXPECT_TRUE(w.FWatchesWindow->isVisible());
  w.Console1->trigger();
  EXPECT_TRUE(w.FRunContext->Console->isVisible());
  w.Help2->trigger();
  EXPECT_TRUE(w.FHelpWindow->isVisible());
}

// PDF text strings carry the title in UTF-16, high byte first.
std::string PdfText(const std::string& text) {
  // Each character becomes a zero byte and itself, so "N" gives 00 4E. This holds for plain ASCII
  // text only, which the titles looked for here must therefore be.
  std::string encoded = "\xFE\xFF";
  for (char c : text) {
    encoded += '\0';
    encoded += c;
  }
  return encoded;
}

TEST_F(IdeTest, PrintingUsesTheProgramsNameAsJobTitle) {
  ide::TForm1& w = NewWindow();
  Type(w, "PRINT 1\nPRINT 2");
  const std::string pdf = Dir.Path("out.pdf");
  // The queued answer carries the path that the print is written to, so the printout can be read
  // back as a PDF file.
  Dialogs.Queue(mrOk, pdf);
  w.Printscript1Click();
  EXPECT_EQ(w.RichEdit1->toPlainText().toStdString(), "PRINT 1\nPRINT 2");
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  // A search from the end that may only match at position 0 tests whether the file starts with
  // these characters.
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  EXPECT_NE(bytes.find(PdfText("NewProgram.vxp")), std::string::npos);

  Dialogs.Queue(mrOk, "named");
  w.Savescriptas1Click();
  const std::string second = Dir.Path("second.pdf");
  Dialogs.Queue(mrOk, second);
  w.Printscript1Click();
  std::ifstream in2(second, std::ios::binary);
  const std::string bytes2((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
  // A program without a file prints under its default name; once saved, the title is the full path
  // of its file.
  EXPECT_NE(bytes2.find(PdfText(ProgramFolder() + "/named.vxp")), std::string::npos);
}

TEST_F(IdeTest, ACancelledPrintDialogPrintsNothing) {
  ide::TForm1& w = NewWindow();
  Type(w, "PRINT 1");
  Dialogs.Queue(mrCancel);
  w.Printscript1Click();
  // RichEdit1 receives the text when a print is made, so its being empty shows that the cancel
  // came first. The single log entry shows that no second dialog followed.
  EXPECT_EQ(w.RichEdit1->toPlainText().toStdString(), "");
  EXPECT_EQ(Dialogs.Log.size(), 1u);
}

TEST_F(IdeShownTest, TheLogoStaysSixPixelsFromTheRightOfTheToolBar) {
  ide::TForm1& w = ShownWindow();
  EXPECT_NEAR(w.ListBox->height(), 34, 4);
  for (int width : {700, 400, 333}) {
    w.resize(width, 400);
    QCoreApplication::processEvents();
    // The logo is 37 pixels wide: in a Panel1 of 400 pixels it begins at 357, which leaves 6 on
    // its right. Vertically, (50 - 17) / 2 is 16 in whole pixels.
    EXPECT_EQ(w.PaintBoxZEQlogo->x(), w.Panel1->width() - 37 - 6) << width;
    EXPECT_EQ(w.PaintBoxZEQlogo->y(), (50 - 17) / 2) << width;
  }
}

TEST_F(IdeShownTest, TheLogoIsPaintedInTheWindowsColours) {
  ide::TForm1& w = ShownWindow();
  const QImage image = w.PaintBoxZEQlogo->grab().toImage();
  ASSERT_EQ(image.width(), ZeqLogoWidth * image.devicePixelRatio());
  const QRgb window = w.palette().color(QPalette::Window).rgb();
  const QRgb text = w.palette().color(QPalette::ButtonText).rgb();
  // The logo data is stored row by row, and ZeqLogoPixel turns an entry into a colour from the
  // window and text colours. The mask drops the alpha byte, so only red, green and blue are
  // compared. The assertion ends the test at the first wrong pixel.
  for (int y = 0; y < ZeqLogoHeight; ++y)
    for (int x = 0; x < ZeqLogoWidth; ++x)
      ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, ZeqLogoPixel(ZeqLogo[y * ZeqLogoWidth + x], window, text) & 0xFFFFFF)
          << x << "," << y;
}

TEST_F(IdeShownTest, TheAboutBoxIsShownWithoutStayOnTopAndTheStyleComesBack) {
  ide::TForm1& w = ShownWindow();
  // Changing a window flag hides a visible window in Qt, hence the second show().
  w.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  w.show();
  bool onTopMeanwhile = true;
  bool sawBox = false;
  // The About box is modal and holds About1Click until it closes. The timer fires inside the box's
  // own event loop, where it can read the flags and close the box; without it the test would wait
  // forever.
  QTimer::singleShot(0, [&] {
    onTopMeanwhile = w.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (QWidget* box = QApplication::activeModalWidget()) {
      sawBox = true;
      box->close();
    }
  });
  w.About1Click();
  EXPECT_TRUE(sawBox);
  // The variable starts as true, so this also fails if the callback has not run.
  EXPECT_FALSE(onTopMeanwhile);
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Putting the flag back hides the window once more, so it must also have been shown again.
  EXPECT_TRUE(w.isVisible());
}

}  // namespace

// The text of a PDF file as pdftotext reads it, page layout kept; empty when the tool is missing.
std::string PdfToText(const std::string& pdf) {
  // The "-" sends the text to standard output, where the pipe reads it. If the tool cannot be
  // started, the shell's message is discarded and nothing arrives, which gives the empty result.
  const std::string command = "pdftotext -layout '" + pdf + "' - 2>/dev/null";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, read);
    ::pclose(pipe);
  }
  return text;
}

// A line longer than the page is printed whole: it wraps there, and its further rows are indented so that they
// do not pass for program lines. The editor keeps the line unwrapped.
TEST_F(IdeTest, PrintingWrapsALongLineAndKeepsEveryCharacter) {
  // The opening is 7 characters, the loop fills up to 199, and the closing quote makes 200. A
  // blank in every twentieth place gives the wrapping somewhere to break, and the changing letters
  // make a lost or repeated piece show up in the comparison.
  std::string line = "PRINT \"";
  for (int i = 0; line.size() < 199; ++i) line += i % 20 == 19 ? ' ' : static_cast<char>('A' + i % 26);
  line += '"';
  ASSERT_EQ(line.size(), 200u);
  ide::TForm1& w = NewWindow();
  Type(w, "A = 1\n" + line + "\nEND");
  const std::string pdf = Dir.Path("long.pdf");
  Dialogs.Queue(mrOk, pdf);
  w.Printscript1Click();
  EXPECT_EQ(w.Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  const std::string text = PdfToText(pdf);
  ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) reads the printout";
  // Wrapping and indenting change only white space, so the printed and the original line are
  // compared without it.
  const auto squeezed = [](std::string t) {
    std::erase_if(t, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    return t;
  };
  std::vector<std::string> rows;
  for (size_t start = 0; start < text.size();) {
    // When no further line end is found, npos is cut down to the text's size, so a last row
    // without one is kept too.
    const size_t end = std::min(text.find('\n', start), text.size());
    rows.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], "A = 1");
  ASSERT_EQ(rows[1].rfind("PRINT \"", 0), 0u) << rows[1];
  // The long line's rows: the first at the margin, the others indented, then END at the margin again.
  std::string printed = rows[1];
  size_t row = 2;
  // Indented rows are joined to the first one. The count starts at 2, so a value of 3 or more
  // afterwards means that at least one further row was found.
  for (; row < rows.size() && rows[row].rfind("  ", 0) == 0; ++row) printed += rows[row];
  EXPECT_GE(row, 3u) << "the line wraps";
  ASSERT_LT(row, rows.size());
  EXPECT_EQ(rows[row], "END");
  EXPECT_EQ(squeezed(printed), squeezed(line));
}
