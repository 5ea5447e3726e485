// HelpWindowTest: the Help window's pages, keys and layout, and the manual's chapters and example programs.
#include "Execute.h"
#include "Numbers.h"
#include "PageControl.h"
#include "Program.h"
#include "TempDir.h"
#include "Ticks.h"
#include "Unit5.h"
#include "Unit6.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one tab of the Help window must show: its caption, the object name of its text box and the
// number of the chapter in that box.
struct TPageCase {
  const char* Caption;
  const char* Memo;
  int Chapter;
};
// The index is the position of the page, which is not always the chapter's order: page 8 shows
// chapter 11, and pages 9 and 10 show chapters 9 and 10. Captions are compared exactly. A row too
// many does not compile, but a row too few would leave null pointers at the end.
constexpr TPageCase Pages[ide::HelpChapterCount] = {
    {"Foreword", "Memo11", 1},
    {"Integrated Development Enviroment", "Memo1", 2},
    {"Variables and expressions", "Memo2", 3},
    {"Commands", "Memo3", 4},
    {"Functions", "Memo4", 5},
    {"Graphics", "Memo5", 6},
    {"Files", "Memo6", 7},
    {"Receiver control", "Memo7", 8},
    {"Programming examples", "Memo8", 11},
    {"Errors", "Memo9", 9},
    {"Syntax summary", "Memo10", 10},
    {"Run Time Module", "Memo12", 12},
};

// This is a chapter number for HelpChapter, not a page index; the chapter's page has index 8.
constexpr int ExamplesChapter = 11;

class HelpWindowTest : public ::testing::Test {
 protected:
  // The owner must be declared before help, whose constructor call uses its address.
  QWidget owner;
  ide::TForm6* help = new ide::TForm6(&owner);  // owned by owner

  // The search goes through the whole tree of child widgets and gives nullptr when no text box has
  // the name.
  QPlainTextEdit* Memo(const char* name) { return help->findChild<QPlainTextEdit*>(QString::fromLatin1(name)); }

  // The event is delivered straight to the target, so neither focus nor an active window is
  // needed. A key that the target ignores travels on to its parent, as it does for a real key
  // press.
  void Press(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }
};

TEST_F(HelpWindowTest, Form) {
  EXPECT_EQ(help->windowTitle(), "VARNEX Help");
  EXPECT_EQ(help->parentWidget(), &owner);
  // The form has a parent for ownership but is still a window of its own, not a widget inside the
  // owner.
  EXPECT_TRUE(help->isWindow());
  EXPECT_EQ(help->size(), QSize(579, 436));
  EXPECT_EQ(help->minimumSize(), QSize(500, 300));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The opening position is the centre of the primary screen in whole pixels: on a screen 1920
  // wide that starts at 0, x is (1920 - 579) / 2 = 670.
  EXPECT_EQ(help->x(), screen.x() + (screen.width() - 579) / 2);
  EXPECT_EQ(help->y(), screen.y() + (screen.height() - 436) / 2);
  EXPECT_EQ(help->Panel1->objectName(), "Panel1");
  EXPECT_EQ(help->Panel1->height(), 35);
  EXPECT_EQ(help->Button1->objectName(), "Button1");
  EXPECT_EQ(help->Button1->text(), "Close");
  EXPECT_EQ(help->Button1->size(), QSize(75, 23));
  EXPECT_EQ(help->Button1->y(), 6);
  EXPECT_TRUE(help->Button1->isDefault());
}

TEST_F(HelpWindowTest, PagesAndTheirChapters) {
  ASSERT_EQ(help->PageControl1->objectName(), "PageControl1");
  ASSERT_EQ(help->PageControl1->count(), ide::HelpChapterCount);
  for (int i = 0; i < ide::HelpChapterCount; ++i) {
    const TPageCase& page = Pages[i];
    SCOPED_TRACE(page.Caption);
    EXPECT_EQ(help->PageControl1->tabText(i), page.Caption);
    QWidget* sheet = help->PageControl1->widget(i);
    // Sheets are numbered from 1 in page order, so page 0 is TabSheet1. The text boxes have
    // numbers of their own, so their names come from the table.
    EXPECT_EQ(sheet->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
    QPlainTextEdit* memo = Memo(page.Memo);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->parentWidget(), sheet);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->toPlainText().toStdString(), ide::HelpChapter(page.Chapter));
    // The examples chapter holds programs, whose lines must not be broken: it scrolls sideways and
    // asks for a fixed-width font, while the other chapters wrap at the window's width.
    if (page.Chapter == ExamplesChapter) {
      EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
      EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      // QFont gives back the family that was asked for, so this holds even where the font is not
      // installed.
      EXPECT_EQ(memo->font().family(), "Lucida Console");
      EXPECT_EQ(memo->font().pixelSize(), 15);
    } else {
      EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    }
  }
}

TEST_F(HelpWindowTest, OpensOnTheForewordAndKeepsThePage) {
  help->show();
  EXPECT_EQ(help->PageControl1->currentWidget()->objectName(), "TabSheet1");
  // A page other than the first is chosen, so that a return to the opening page would be noticed.
  // Closing only hides the form, which is why the page is still chosen at the next show.
  help->PageControl1->setCurrentIndex(8);
  help->Button1->click();
  EXPECT_FALSE(help->isVisible());
  help->show();
  EXPECT_EQ(help->PageControl1->currentIndex(), 8);
}

TEST_F(HelpWindowTest, EnterAndEscapeClose) {
  const int keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};
  for (int key : keys) {
    // Each target is a place where the key can arrive first: a wrapped text box, the unwrapped
    // one, the tabs and the form itself. The form is shown again before every press because the
    // press before has closed it.
    for (QWidget* target : {static_cast<QWidget*>(Memo("Memo11")), static_cast<QWidget*>(Memo("Memo8")),
                            static_cast<QWidget*>(help->PageControl1->tabBar()), static_cast<QWidget*>(help)}) {
      help->show();
      Press(target, key);
      EXPECT_FALSE(help->isVisible()) << "key " << key << " on " << target->metaObject()->className();
    }
  }
  help->show();
  // Other keys must stay with the text box; Down scrolls or moves in it and must not close the
  // form.
  Press(Memo("Memo1"), Qt::Key_Down);
  EXPECT_TRUE(help->isVisible());
}

// Like Watches and Stack, the window is the owner's transient: the window manager keeps it in front of the owner.
TEST_F(HelpWindowTest, StaysInFrontOfTheOwner) {
  owner.show();
  help->show();
  // The native window, and with it the transient parent, exists only once the form has been shown.
  ASSERT_NE(help->windowHandle(), nullptr);
  EXPECT_EQ(help->windowHandle()->transientParent(), owner.windowHandle());
  // Only these kinds of window are told to the window manager as transient ones.
  EXPECT_TRUE(help->windowType() == Qt::Dialog || help->windowType() == Qt::Tool) << help->windowType();
  EXPECT_TRUE(help->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(help->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// At the window's own width the twelve captions do not fit in one row: every one is shown whole, on several rows,
// in page order, above the pages.
TEST_F(HelpWindowTest, TabsWrapOntoRows) {
  help->show();
  // These are the opening width, the smallest width allowed and a wider one; even at 800 the
  // captions need more than one row.
  for (int width : {579, 500, 800}) {
    SCOPED_TRACE(width);
    help->resize(width, 436);
    QApplication::processEvents();
    ide::TMultiLineTabs* tabs = help->PageControl1->tabBar();
    EXPECT_GT(tabs->RowCount(), 1);
    // All rows are as high as the first tab, and the bar is exactly as high as its rows, with no
    // gap below them.
    EXPECT_EQ(tabs->height(), tabs->RowCount() * tabs->TabRect(0).height());
    const QRect bar = tabs->rect();
    QRect previous;
    for (int i = 0; i < ide::HelpChapterCount; ++i) {
      const QRect tab = tabs->TabRect(i);
      SCOPED_TRACE(Pages[i].Caption);
      EXPECT_TRUE(bar.contains(tab)) << tab.x() << "," << tab.y() << " " << tab.width() << "x" << tab.height();
      // A tab at least as wide as its caption in the bar's font is what shows that the caption is
      // not cut off.
      EXPECT_GE(tab.width(), tabs->fontMetrics().horizontalAdvance(QString::fromLatin1(Pages[i].Caption)));
      // TabAt must be the inverse of TabRect, or a click would choose another page than the one
      // under the mouse.
      EXPECT_EQ(tabs->TabAt(tab.center()), i);
      if (i > 0) {
        EXPECT_FALSE(tab.intersects(previous));
        // Page order means reading order: each tab is in a lower row than the one before it, or
        // farther right in the same row.
        EXPECT_TRUE(tab.top() > previous.top() || (tab.top() == previous.top() && tab.left() > previous.left()));
      }
      previous = tab;
    }
    QWidget* page = help->PageControl1->currentWidget();
    // Both points are converted to the form's coordinates, since positions inside different
    // widgets cannot be compared directly.
    EXPECT_GE(page->mapTo(help, QPoint(0, 0)).y(), tabs->mapTo(help, QPoint(0, tabs->height())).y());
  }
}

TEST_F(HelpWindowTest, TabsByMouseAndKeys) {
  help->show();
  help->activateWindow();
  // The key clicks below go to the application's focus widget, which exists only while one of its
  // windows is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(help));
  ide::TMultiLineTabs* tabs = help->PageControl1->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->TabRect(10).center());
  EXPECT_EQ(help->PageControl1->currentIndex(), 10);
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->TabRect(2).center());
  EXPECT_EQ(help->PageControl1->currentIndex(), 2);

  // The arrows, Home and End on the focused tabs; they stop at the first and the last page.
  tabs->setFocus();
  struct TKey {
    int Key;
    int Page;
  };
  // Each entry starts from the page the one before it left, the first from page 2. Right at page
  // 11 and Up at page 0 change nothing, which shows that these keys do not go round.
  const TKey keys[] = {{Qt::Key_Right, 3}, {Qt::Key_Down, 4}, {Qt::Key_Left, 3}, {Qt::Key_End, 11},
                       {Qt::Key_Right, 11}, {Qt::Key_Home, 0}, {Qt::Key_Up, 0}};
  for (const TKey& k : keys) {
    // The focus widget is asked for again at every key, so the key goes where a user's key would
    // go after the page change.
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(k.Key));
    EXPECT_EQ(help->PageControl1->currentIndex(), k.Page) << "key " << k.Key;
  }

  // Ctrl+Tab and Ctrl+PageDown from inside a page go round the pages, the Shift and PageUp forms backwards.
  Memo("Memo11")->setFocus();
  // Home and Up have left page 0 in front, so its text box can take the focus. The steps below
  // count from that page.
  ASSERT_EQ(QApplication::focusWidget(), Memo("Memo11"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(help->PageControl1->currentIndex(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(help->PageControl1->currentIndex(), 2);
  // Shift+Tab reaches a Qt program as Key_Backtab, not as Key_Tab with Shift.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(help->PageControl1->currentIndex(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(help->PageControl1->currentIndex(), 0);
  // Backwards from page 0 leads to page 11, and the next key goes forwards from there to page 0:
  // unlike the arrow keys, these go round.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(help->PageControl1->currentIndex(), 11);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(help->PageControl1->currentIndex(), 0);
  EXPECT_EQ(help->PageControl1->currentWidget()->objectName(), "TabSheet1");
  EXPECT_TRUE(help->isVisible());
}

TEST_F(HelpWindowTest, CloseButtonStaysCentred) {
  help->show();
  for (int width : {579, 800, 701, 500}) {
    help->resize(width, 400);
    QApplication::processEvents();
    EXPECT_EQ(help->Panel1->width(), width);
    // The button is 75 wide and its place is rounded down: at 701 it stands at (701 - 75) / 2 =
    // 313, at 500 at 212. The odd widths check the rounding.
    EXPECT_EQ(help->Button1->x(), (width - 75) / 2) << width;
    EXPECT_EQ(help->Button1->y(), 6);
  }
  // A size below the minimum is raised to it in both directions.
  help->resize(100, 100);
  QApplication::processEvents();
  EXPECT_EQ(help->size(), QSize(500, 300));
}

// ---- the chapters ----

TEST(HelpChapters, EveryChapterIsPresent) {
  size_t total = 0;
  for (int i = 1; i <= ide::HelpChapterCount; ++i) {
    const std::string text = ide::HelpChapter(i);
    EXPECT_GT(text.size(), 500u) << "chapter " << i;
    // Chapters use a bare line feed as line end. The readers below split on that alone, and a
    // carriage return would stay at the end of each line and spoil their comparisons.
    EXPECT_EQ(text.find('\r'), std::string::npos) << "chapter " << i;
    EXPECT_EQ(text.find('\0'), std::string::npos) << "chapter " << i;
    total += text.size();
  }
  // Chapter numbers run from 1. A number just outside the range gives an empty text, not a null
  // pointer, so callers can build a string from the result.
  EXPECT_STREQ(ide::HelpChapter(0), "");
  EXPECT_STREQ(ide::HelpChapter(ide::HelpChapterCount + 1), "");
  EXPECT_STRNE(ide::HelpChapter(1), ide::HelpChapter(2));
  EXPECT_GT(total, 20000u);
}

TEST(HelpChapters, ErrorsChapterHasEveryMessage) {
  const std::string errors = ide::HelpChapter(9);
  for (int n = 1; n <= 38; ++n) {
    // The line feeds on both sides make the message match a whole line, so a longer message that
    // merely begins with the same words does not count.
    const std::string line = "\nError " + std::to_string(n) + ": " + std::string(ErrorMessages[n]) + "\n";
    EXPECT_NE(errors.find(line), std::string::npos) << line;
  }
  // Messages from 39 on are listed without a number, so their text alone must fill the line.
  for (int n = 39; n <= MessageCount; ++n)
    EXPECT_NE(errors.find("\n" + std::string(ErrorMessages[n]) + "\n"), std::string::npos) << ErrorMessages[n];
}

// Every command and function word appears in the syntax summary, and in its own chapter.
TEST(HelpChapters, EveryWordIsDescribed) {
  struct TWords {
    int Chapter;
    std::vector<const char*> Words;
  };
  const TWords chapters[] = {
      {4, {"LET", "DIM", "PRINT", "DISP", "GOTO", "GOSUB", "RETURN", "FOR", "NEXT", "STEP", "IF", "THEN", "ELSE",
           "LABEL", "REM", "BEEP", "STOP", "DELAY", "INPUT", "GET", "MESSAGE", "START", "END"}},
      {5, {"STR$", "CHR$", "NL$", "SPC$", "TAB$", "TIME$", "DATE$", "SUB$", "FORMAT$", "SIN", "COS", "TAN", "ARCTAN",
           "ARCSIN", "ARCCOS", "PI", "SQR", "SQRT", "ABS", "POW", "EXP", "LOG", "LN", "VAL", "LENGTH", "COMP", "RND",
           "TRUNC", "ASC"}},
      {6, {"OPENGRAPH", "CLOSEGRAPH", "CLEAR", "CLEARV", "CLEARH", "SETCOLOR", "SETPOINT", "SETP", "PSET", "PLOT",
           "LINE", "POINT"}},
      {7, {"OPENREAD", "OPENWRITE", "SETFILEPOS", "WRITE", "REMOVEFILE", "CLOSE", "SETUPCOMPORT", "READ$", "EOF"}},
      {8, {"RFREQUENCY", "RFREQ", "RFR", "RVOLUME", "RVOL", "RV", "RSQUELCH", "RSQ", "RPOWER", "RPWR", "RATTEN",
           "RATT", "RPREAMP", "RAGC", "RIFGAIN", "RIFG", "RIFGAINDB", "RIFGDB", "RSSTRENGTH", "RSS", "RSSDBM",
           "RXSERNUM$", "RXSN$", "RXMODEL$", "RMODE$", "RMOD$", "RM$", "FMW", "FMN", "AM", "LSB", "USB", "CW", "ISB",
           "DSB", "SAM", "DAB", "FMM"}},
  };
  const std::string summary = ide::HelpChapter(10);
  // Finds the word only where it stands alone. The dollar sign counts as part of a name, so RSS is
  // not found inside RSSDBM, nor a name inside the same name followed by "$". A rejected place
  // does not end the search, which goes on one character later.
  auto containsWord = [](const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      const auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '$'; };
      const bool before = at > 0 && isNamePart(text[at - 1]);
      const bool after = at + word.size() < text.size() && isNamePart(text[at + word.size()]);
      if (!before && !after) return true;
    }
    return false;
  };
  for (const TWords& chapter : chapters) {
    const std::string text = ide::HelpChapter(chapter.Chapter);
    for (const char* word : chapter.Words) {
      EXPECT_TRUE(containsWord(text, word)) << word << " in chapter " << chapter.Chapter;
      // From the receiver chapter, only the words that begin with R are required in the summary.
      // The mode names, such as FMW or LSB, need to stand in chapter 8 alone.
      if (chapter.Chapter != 8 || word[0] == 'R') {
        EXPECT_TRUE(containsWord(summary, word)) << word << " in the summary";
      }
    }
  }
}

// The manual's worked examples say what the interpreter does: each quoted sentence stands in its chapter, and its
// program gives the value, or stops with the error, that the sentence names.
TEST(HelpChapters, WorkedExamplesHold) {
  struct TCase {
    int Chapter;
    const char* Quote;
    const char* Program;  // lines separated by "\n"
    const char* Name;     // the variable to read, numeric or (ending in '$') string
    const char* Value;    // its expected value as STR$ writes it, or the text itself
    const char* Error;    // the expected run-time error instead, or nullptr
  };
  // Programs are chosen so that a wrong rule gives another value. NOT A = B with 1 and 2 is 1, but
  // (NOT A) = B would be 0. X is 7 before ASC of the empty text, so the 0 must come from ASC. The
  // TRUNC case checks two results at once: 2 * 10 + (-3) = 17. The second FOR form computes F from
  // a whole-number counter and does reach 146, as 80 * 0.025 is 2.
  const TCase cases[] = {
      {3, "NOT A = B is NOT (A = B)", "A = 1 : B = 2 : X = NOT A = B", "X", "1", nullptr},
      {3, "so STEP = 0.1 sets a variable STEP", "STEP = 0.1", "STEP", "0.1", nullptr},
      {3, "write IF X <> 0 THEN rather than IF X THEN", "X = 2 : Y = 0 : IF X THEN Y = 1", "Y", "0", nullptr},
      {3, "A result beyond 1E300 stops the program with \"Floating point overflow\"", "X = 1E300 * 10", "X", "",
       "Error 37: Floating point overflow"},
      {4, "A = 0 : IF A = 1 THEN IF B = 1 THEN X = 1 ELSE X = 2 ELSE X = 3 sets X to 2",
       "A = 0 : IF A = 1 THEN IF B = 1 THEN X = 1 ELSE X = 2 ELSE X = 3", "X", "2", nullptr},
      {4, "no value of A and B reaches X = 3", "A = 1 : B = 0 : IF A = 1 THEN IF B = 1 THEN X = 1 ELSE X = 2 ELSE X = 3",
       "X", "2", nullptr},
      {4, "FOR F = 144 TO 146 STEP 0.025 ends at 145.975", "FOR F = 144 TO 146 STEP 0.025 : L = F : NEXT F", "L",
       "145.975", nullptr},
      {4, "FOR I = 0 TO 80 : F = 144 + I * 0.025", "FOR I = 0 TO 80 : F = 144 + I * 0.025 : NEXT I", "F", "146",
       nullptr},
      {4, "LABEL 010 is not", "GOTO 10\nLABEL 010", "X", "", "Error 18: Unknown label"},
      {4, "START A$ passes the check but stops with \"'(' expected here\"", "A$ = \"x\" : START A$", "X", "",
       "Error 5: '(' expected here"},
      {5, "STR$(1/3) is 0.333333333333333", "S$ = STR$(1/3)", "S$", "0.333333333333333", nullptr},
      {5, "STR$(0.00001) is 1E-5", "S$ = STR$(0.00001)", "S$", "1E-5", nullptr},
      {5, "CHR$(65) is A", "S$ = CHR$(65)", "S$", "A", nullptr},
      {5, "a line feed (code 10)", "X = ASC(NL$)", "X", "10", nullptr},
      {5, "SUB$(\"HELLO\", 2, 3) is ELL", "S$ = SUB$(\"HELLO\", 2, 3)", "S$", "ELL", nullptr},
      {5, "FORMAT$(3.14159, 5, 2) is \"  3.14\"", "S$ = FORMAT$(3.14159, 5, 2)", "S$", "  3.14", nullptr},
      {5, "FORMAT$(2.5, 4, 0) is \"   3\"", "S$ = FORMAT$(2.5, 4, 0)", "S$", "   3", nullptr},
      {5, "POW(2, 10) is 1024", "X = POW(2, 10)", "X", "1024", nullptr},
      {5, "LOG(100) is 2", "X = LOG(100)", "X", "2", nullptr},
      {5, "VAL(\"12.5 kHz\") is 12.5", "X = VAL(\"12.5 kHz\")", "X", "12.5", nullptr},
      {5, "VAL(\"1,5\") is 1", "X = VAL(\"1,5\")", "X", "1", nullptr},
      {5, "ASC(\"A\") is 65", "X = ASC(\"A\")", "X", "65", nullptr},
      {5, "0 for the empty text", "X = 7 : X = ASC(\"\")", "X", "0", nullptr},
      {5, "TRUNC(2.7) is 2, TRUNC(-2.5) is -3", "X = TRUNC(2.7) * 10 + TRUNC(-2.5)", "X", "17", nullptr},
      {5, "POW(-8, 0.5) has no value and gives \"Floating point overflow\"", "X = POW(-8, 0.5)", "X", "",
       "Error 37: Floating point overflow"},
      {6, "a point outside the picture -1", "OPENGRAPH(\"G\", 10, 10) : X = POINT(\"G\", 20, 20)", "X", "-1", nullptr},
      {6, "a white one 16777215", "OPENGRAPH(\"G\", 10, 10) : SETPOINT(\"G\", 2, 2) : X = POINT(\"G\", 2, 2)", "X",
       "16777215", nullptr},
  };
  QWidget owner;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Program);
    // The quote must match the chapter letter for letter and within one line. Whoever rewords the
    // manual has to change the quote here, and the program too if the meaning changes.
    EXPECT_NE(std::string(ide::HelpChapter(c.Chapter)).find(c.Quote), std::string::npos)
        << "chapter " << c.Chapter << " no longer says: " << c.Quote;
    // Every case gets an interpreter of its own, so no variable survives from one to the next.
    // These programs run with no receiver, hence the null arguments.
    TExecute run(&owner, nullptr, nullptr);
    std::istringstream lines(c.Program);
    for (std::string line; std::getline(lines, line);)
      ASSERT_TRUE(run.Prog->AddLine(line)) << line << ": " << ErrorText(run.Prog->Parser);
    int result = 0;
    // ExecuteCommand gives 0 while the program goes on, 1 at its end and -1 on an error. The limit
    // of 1000 commands keeps a program that does not end from hanging the test; the longest loop
    // here makes 81 turns.
    for (int i = 0; i < 1000 && result == 0; ++i) result = ExecuteCommand(run);
    if (c.Error) {
      ASSERT_EQ(result, -1);
      EXPECT_EQ(ErrorText(run), c.Error);
      // The program has stopped with the expected error, so there is no value to compare.
      continue;
    }
    ASSERT_EQ(result, 1) << ErrorText(run);
    const std::string name = c.Name;
    std::string value;
    // As in the language itself, a name that ends in "$" is a string variable and is read by
    // another call than a number.
    if (name.back() == '$') {
      ASSERT_TRUE(run.VarStack->GetStrVar(name, 0, nullptr, value));
    } else {
      double number = 0;
      ASSERT_TRUE(run.VarStack->GetNumVar(name, 0, nullptr, number));
      // The separator is one setting shared by the whole process. It is set to a point because the
      // expected values are written with one, and put back so that later tests find it unchanged.
      const char separator = platform::DecimalSeparator();
      platform::DecimalSeparator() = '.';
      value = platform::FloatToStr(number);
      platform::DecimalSeparator() = separator;
    }
    EXPECT_EQ(value, c.Value);
  }
}

// ---- the example programs ----

// The programs of the examples chapter: each a run of lines indented by two blanks.
std::vector<std::vector<std::string>> ExamplePrograms() {
  std::vector<std::vector<std::string>> programs;
  std::istringstream in(ide::HelpChapter(ExamplesChapter));
  bool inProgram = false;
  for (std::string line; std::getline(in, line);) {
    const bool programLine = line.rfind("  ", 0) == 0;
    if (programLine && !inProgram) programs.emplace_back();
    if (programLine) programs.back().push_back(line.substr(2));
    inProgram = programLine;
  }
  return programs;
}

TEST(HelpExamples, SixProgramsThatPassTheCheck) {
  const auto programs = ExamplePrograms();
  // This has to be an assertion, since the next line reads the sixth program.
  ASSERT_EQ(programs.size(), 6u);
  EXPECT_EQ(programs[5].size(), 1u) << "the character table is one line";
  for (size_t p = 0; p < programs.size(); ++p) {
    TProgram program;
    for (size_t i = 0; i < programs[p].size(); ++i) {
      const std::string& line = programs[p][i];
      // The two blanks removed by ExamplePrograms are added again, because the reader sees them: a
      // program line may have 98 characters.
      EXPECT_LE(line.size() + 2, 100u) << "program " << p + 1 << " line " << i + 1 << " is too wide to read";
      EXPECT_TRUE(program.AddLine(line)) << "program " << p + 1 << " line " << i + 1 << ": " << line << "\n"
                                         << ErrorText(program.Parser) << " at column " << program.Parser.ErrorColumn;
    }
    // Every jump has its label.
    for (const TLine& line : program.Lines) {
      for (const TCommand& command : line.Commands) {
        if (command.Code != cmGoto && command.Code != cmGosub) continue;
        bool found = false;
        for (const TLine& other : program.Lines)
          for (const TCommand& target : other.Commands) found |= target.Code == cmLabel && target.Text == command.Text;
        EXPECT_TRUE(found) << "program " << p + 1 << ": no label " << command.Text;
      }
    }
  }
}

// A receiver that answers every request, with a mode for the mode read.
int32_t ExampleHost(intptr_t, int32_t message, int32_t wparam, int32_t, void*) {
  if (message == hcGetValue && wparam == hcMode) return 1;
  return 60;
}

// A clock that runs a second at every reading, so that every DELAY is over at once.
uint32_t FastClock() {
  static uint32_t now = 0;
  return now += 1000;
}

// Runs programs in a folder of their own, against a clock that makes every DELAY short.
class HelpRun : public ::testing::Test {
 protected:
  QWidget owner;
  // The braces fill the block with zeros, so whatever SetUp does not write is zero.
  std::array<uint8_t, HostParamsMinSize> params{};
  TTempDir dir;
  // The folder is read when the fixture is built, before SetUp changes it, so that TearDown can go
  // back to it.
  std::filesystem::path folder = std::filesystem::current_path();

  void SetUp() override {
    // The count is given because these bytes include zeros, at which a string copy would stop. The
    // serial number and the model are text and go to their own places in the block.
    std::memcpy(params.data(), "\x84\x01\x00\x00", 4);
    std::strcpy(reinterpret_cast<char*>(params.data() + HostParamsSerialOffset), "123456");
    std::strcpy(reinterpret_cast<char*>(params.data() + HostParamsModelOffset), "Test receiver");
    platform::SetTickSource(&FastClock);
    // The programs name their files without a folder, so the current folder decides where they are
    // written. The temporary one keeps them out of the place the tests were started from.
    std::filesystem::current_path(dir.Path(""));
  }
  void TearDown() override {
    // The current folder is left before the fixture's members are destroyed, and the temporary
    // folder with them. The tick source is reset too, since it is shared by all tests in the
    // process.
    std::filesystem::current_path(folder);
    platform::SetTickSource(nullptr);
  }

  // Compiles the lines and runs them to the end, at most steps commands; the result of the last one.
  static int Run(TExecute& run, const std::vector<std::string>& lines, int steps) {
    for (const std::string& line : lines) {
      if (!run.Prog->AddLine(line)) {
        // The function returns a value, so the ASSERT macros, which need a void function, cannot
        // be used. The failure is recorded, and the -1 stands for an error just as it does when a
        // command fails.
        ADD_FAILURE() << line << ": " << ErrorText(run.Prog->Parser);
        return -1;
      }
    }
    int result = 0;
    // A result of 0 after the last step means that the program was still running, which is what
    // the endless examples are expected to do.
    for (int i = 0; i < steps && result == 0; ++i) result = ExecuteCommand(run);
    return result;
  }
};

// The parameter is the program's index in ExamplePrograms, counted from 0.
class HelpExampleRun : public HelpRun, public ::testing::WithParamInterface<size_t> {};

// Each program runs against a receiver without an error: the endless ones for a good while, the others to END.
TEST_P(HelpExampleRun, RunsWithoutError) {
  const size_t index = GetParam();
  const auto programs = ExamplePrograms();
  ASSERT_GT(programs.size(), index);
  // The order of the programs in the chapter matters here: the first two do not end, and the first
  // four use the receiver. The last two get no host at all, which shows that they run without one.
  // Moving a program in the manual means changing these limits and the cases below.
  const bool endless = index < 2;
  const bool needsReceiver = index < 4;
  TExecute run(&owner, params.data(), needsReceiver ? &ExampleHost : nullptr);
  const int result = Run(run, programs[index], 200000);
  // A failure names the line and the command where the program stopped, counted from 1 as a reader
  // of the manual would count them.
  ASSERT_NE(result, -1) << ErrorText(run) << " at line " << run.Prog->LineIndex + 1 << ", command "
                        << run.Prog->CommandIndex + 1;
  EXPECT_EQ(result, endless ? 0 : 1);
  const int lines = run.Console->Lines.Count();
  switch (index) {
    case 0:
      ASSERT_GE(lines, 2);
      EXPECT_EQ(run.Console->Lines.Get(0), "Spectrum from 144 to 146 MHz");
      break;
    case 2:
      ASSERT_EQ(lines, 2);
      EXPECT_EQ(run.Console->Lines.Get(1), "Pass 100:  100  100  100  100  100");
      break;
    case 3:
      ASSERT_GT(lines, 0);
      EXPECT_EQ(run.Console->Lines.Get(lines - 1), "60 lines written to signal-log.txt");
      {
        const std::string log = dir.Read("signal-log.txt");
        // The file has one line more than the 60 that the program reports.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 61);
      }
      break;
    case 4:
      ASSERT_GT(lines, 0);
      EXPECT_EQ(run.Console->Lines.Get(lines - 1), "Colour in the middle: 255");
      break;
    case 5:
      // The table has a line for each code from 32 to 126, which makes 95. Code 65 therefore
      // stands at index 65 - 32 = 33.
      EXPECT_EQ(lines, 95);
      EXPECT_EQ(run.Console->Lines.Get(65 - 32), " 65  A");
      break;
    // The second program has no case of its own: that it is still running without an error after
    // all its steps is the whole check.
    default:
      break;
  }
}

// The end of the range is not included, so the indexes are 0 to 5, one for each of the six
// programs.
INSTANTIATE_TEST_SUITE_P(Programs, HelpExampleRun, ::testing::Range<size_t>(0, 6));

// ---- the short programs of the other chapters ----

// The lines of a chapter from the one that equals first, count of them.
std::vector<std::string> ChapterLines(int chapter, const std::string& first, size_t count) {
  std::istringstream in(ide::HelpChapter(chapter));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (lines.empty() && line != first) continue;
    lines.push_back(line);
    if (lines.size() == count) break;
  }
  return lines;
}

// A receiver with one strong signal, on 121.5 MHz.
int32_t OneSignalHost(intptr_t, int32_t message, int32_t wparam, int32_t, void*) {
  static int32_t hertz = 0;
  if (message == hcSetFrequency) hertz = wparam;
  if (message == hcGetValue && wparam == hcSignal) return hertz == 121500000 ? 90 : 10;
  return 0;
}

using HelpChapterRun = HelpRun;

// Each program as the chapter prints it, and the Console lines it gives, which the text around it describes.
TEST_F(HelpChapterRun, ShortProgramsPrintWhatTheChapterSays) {
  // Lines is the number of chapter lines that make up the program, beginning with FirstLine.
  // Console is the complete output expected from it.
  struct TCase {
    int Chapter;
    const char* FirstLine;
    size_t Lines;
    THostCallback Host;
    std::vector<std::string> Console;
    const char* Sentence;  // the chapter's words about the output, or nullptr
  };
  std::vector<std::string> oneToTen;
  for (int i = 1; i <= 10; ++i) oneToTen.push_back(std::to_string(i));
  // The scan tunes from 118 in steps of 0.025 and reaches 121.5 at I = 140, as 140 * 0.025 is 3.5.
  // Only there is the reading of 90 above the program's limit of 60, so it prints a single line.
  const TCase cases[] = {
      {4, "FOR I = 1 TO 10 : PRINT STR$(I) : NEXT I", 1, nullptr, oneToTen, nullptr},
      {7, "F$ = \"log.txt\" : N = 0 : OPENREAD(F$)", 4, nullptr, {"3 lines"}, "Counting the lines of a file:"},
      {8, "FOR I = 0 TO 760 : F = 118 + I * 0.025 : RFREQ = F : DELAY 50 : IF RSS > 60 THEN PRINT STR$(F) + \": \" + "
          "STR$(RSS)",
       2, &OneSignalHost, {"121.5: 90"}, "Each line it prints reads like 121.5: 90."},
  };
  // The file must be there before the program that counts its lines opens it by its bare name.
  // SetUp has already made this folder the current one.
  dir.Write("log.txt", "one\ntwo\nthree\n");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FirstLine);
    const std::vector<std::string> lines = ChapterLines(c.Chapter, c.FirstLine, c.Lines);
    ASSERT_EQ(lines.size(), c.Lines) << "chapter " << c.Chapter << " no longer has this program";
    if (c.Sentence) {
      EXPECT_NE(std::string(ide::HelpChapter(c.Chapter)).find(c.Sentence), std::string::npos) << c.Sentence;
    }
    TExecute run(&owner, params.data(), c.Host);
    // The result must be 1, the end of the program: an error gives -1, and a program still running
    // after 100000 commands gives 0.
    ASSERT_EQ(Run(run, lines, 100000), 1) << ErrorText(run);
    std::vector<std::string> console;
    for (int i = 0; i < run.Console->Lines.Count(); ++i) console.push_back(run.Console->Lines.Get(i));
    // The whole Console is compared, so a line too many fails just as a wrong one does.
    EXPECT_EQ(console, c.Console);
  }
}

}  // namespace
