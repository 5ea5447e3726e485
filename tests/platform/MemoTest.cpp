// Memo lines over a QPlainTextEdit: counting, editing, CR LF positions and the capacity.
#include "EventLoop.h"
#include "FixedTicks.h"
#include "Memo.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using platform::TMemoLines;

class MemoTest : public testing::Test {
 protected:
  QPlainTextEdit edit;
  TMemoLines lines{&edit};

  std::vector<std::string> All() const {
    std::vector<std::string> all;
    for (int i = 0; i < lines.Count(); ++i) all.push_back(lines.Get(i));
    return all;
  }
};

using Lines = std::vector<std::string>;

TEST_F(MemoTest, SetTextSplitsAtEitherBreakAndALastEmptyLineIsNotCounted) {
  struct Case {
    std::string Text;
    Lines Expected;
    std::string Back;  // Text() afterwards
  };
  const Case cases[] = {
      {"", {}, ""},
      {"a", {"a"}, "a"},
      {"a\r\nb", {"a", "b"}, "a\r\nb"},
      {"a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
      {"a\nb\n\nc", {"a", "b", "", "c"}, "a\r\nb\r\n\r\nc"},
      {"\r\n", {""}, "\r\n"},
      {"\r\n\r\n", {"", ""}, "\r\n\r\n"},
      {"x\ry", {"x", "y"}, "x\r\ny"},
  };
  for (const Case& c : cases) {
    lines.SetText(c.Text);
    EXPECT_EQ(All(), c.Expected) << c.Text;
    EXPECT_EQ(lines.Text(), c.Back) << c.Text;
    EXPECT_EQ(lines.Length(), static_cast<int>(c.Back.size())) << c.Text;
  }
}

TEST_F(MemoTest, AddKeepsEveryLineEmptyOnesIncluded) {
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_TRUE(lines.Add("one"));
  EXPECT_TRUE(lines.Add(""));
  EXPECT_TRUE(lines.Add("three"));
  EXPECT_EQ(All(), (Lines{"one", "", "three"}));
  EXPECT_EQ(lines.Text(), "one\r\n\r\nthree\r\n");
  EXPECT_EQ(lines.Length(), 14);
  EXPECT_EQ(lines.Get(3), "");
  EXPECT_EQ(lines.Get(-1), "");

  lines.SetText("no break at the end");
  EXPECT_TRUE(lines.Add("next"));
  EXPECT_EQ(All(), (Lines{"no break at the end", "next"}));

  lines.Clear();
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_TRUE(lines.Add(""));
  EXPECT_EQ(All(), (Lines{""}));
}

TEST_F(MemoTest, SetAndDeleteWorkOnOneLine) {
  lines.SetText("a\r\nb\r\nc");
  lines.Set(1, "B");
  EXPECT_EQ(All(), (Lines{"a", "B", "c"}));
  lines.Set(3, "ignored");
  lines.Delete(3);
  lines.Delete(-1);
  EXPECT_EQ(All(), (Lines{"a", "B", "c"}));
  lines.Delete(2);  // the last line, with no break after it
  EXPECT_EQ(lines.Text(), "a\r\nB");
  lines.Delete(0);
  EXPECT_EQ(lines.Text(), "B");
  lines.Delete(0);
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(lines.Text(), "");

  lines.Add("x");
  lines.Add("y");
  lines.Delete(1);
  EXPECT_EQ(lines.Text(), "x\r\n");
  EXPECT_TRUE(lines.Add("z"));
  EXPECT_EQ(All(), (Lines{"x", "z"}));
  lines.Set(1, "");
  EXPECT_EQ(All(), (Lines{"x", ""}));
}

TEST_F(MemoTest, CapacityRefusesALineThatWouldPassEitherLimit) {
  lines.MaxLines = 3;
  EXPECT_TRUE(lines.Add("1"));
  EXPECT_TRUE(lines.Add("2"));
  EXPECT_TRUE(lines.Add("3"));
  EXPECT_FALSE(lines.Add("4"));
  EXPECT_EQ(All(), (Lines{"1", "2", "3"}));
  lines.Delete(0);
  EXPECT_TRUE(lines.Add("4"));
  EXPECT_EQ(All(), (Lines{"2", "3", "4"}));

  lines.Clear();
  lines.MaxLines = 0;
  lines.MaxChars = 10;  // "abc\r\n" takes 5
  EXPECT_TRUE(lines.Add("abc"));
  EXPECT_TRUE(lines.Add("def"));
  EXPECT_EQ(lines.Length(), 10);
  EXPECT_FALSE(lines.Add(""));
  EXPECT_EQ(lines.Text(), "abc\r\ndef\r\n");
  lines.Clear();
  EXPECT_FALSE(lines.Fits("123456789"));
  EXPECT_FALSE(lines.Add("123456789"));
  EXPECT_TRUE(lines.Fits("12345678"));
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_TRUE(lines.Add("12345678"));

  lines.Clear();
  lines.MaxChars = 0;
  lines.MaxLines = 2;
  EXPECT_TRUE(lines.Add("a\r\nb\nc"));  // one line, whatever breaks it holds
  EXPECT_TRUE(lines.Add("d"));
  EXPECT_FALSE(lines.Add("e"));
  EXPECT_EQ(All(), (Lines{"a b c", "d"}));

  // Set takes no line but may pass the characters: "a b c\r\nd\r\n" holds 10.
  lines.MaxChars = 12;
  EXPECT_TRUE(lines.Fits("def", 1));
  EXPECT_FALSE(lines.Fits("defg", 1));
  EXPECT_FALSE(lines.Set(1, "defg"));
  EXPECT_TRUE(lines.Set(1, "def"));
  EXPECT_EQ(lines.Length(), 12);
  EXPECT_TRUE(lines.Set(0, "a"));
  EXPECT_EQ(All(), (Lines{"a", "def"}));
  EXPECT_FALSE(lines.Fits("x", 2));  // no such line
}

// Add and Set write one line whatever the text holds: the document would split at any of these characters.
TEST_F(MemoTest, AddAndSetTakeATextAsOneLine) {
  struct Case {
    std::string Text;
    std::string Shown;
  };
  const Case cases[] = {
      {"scan 1\r", "scan 1"},
      {"scan 1\n", "scan 1"},
      {"scan 1\r\n", "scan 1"},
      {"a\rb", "a b"},
      {"a\nb", "a b"},
      {"a\r\nb\r", "a b"},     // CR LF inside is one break, one blank
      {"a\n\rb", "a  b"},       // LF CR is two
      {"a\r\n\r\n", "a "},    // only the last break goes
      {"\r\n", ""},
      {"\r", ""},
      {"\n\n", " "},
      {"a\u2028b\u2029c", "a b c"},  // Unicode line and paragraph separators
      {"\r\rx", "  x"},
  };
  for (const Case& c : cases) {
    lines.Clear();
    ASSERT_TRUE(lines.Add(c.Text)) << c.Text;
    ASSERT_TRUE(lines.Add("next")) << c.Text;
    ASSERT_TRUE(lines.Set(1, c.Text)) << c.Text;
    EXPECT_EQ(All(), (Lines{c.Shown, c.Shown})) << c.Text;
    EXPECT_EQ(lines.Length(), 2 * static_cast<int>(c.Shown.size() + 2)) << c.Text;
    EXPECT_EQ(lines.Text(), c.Shown + "\r\n" + c.Shown + "\r\n") << c.Text;
    EXPECT_EQ(edit.document()->blockCount(), 3) << c.Text;
  }
  // The editor's text still splits at every break.
  lines.SetText("a\rb\nc\r\nd");
  EXPECT_EQ(All(), (Lines{"a", "b", "c", "d"}));
}

TEST_F(MemoTest, SelectionCountsALineBreakAsTwo) {
  lines.SetText("ab\r\ncd\r\nef");
  lines.SetSelStart(4);  // before 'c'
  EXPECT_EQ(lines.SelStart(), 4);
  EXPECT_EQ(edit.textCursor().position(), 3);
  lines.SetSelLength(4);  // "cd\r\n"
  EXPECT_EQ(lines.SelLength(), 4);
  EXPECT_EQ(edit.textCursor().selectedText(), QString("cd") + QChar::ParagraphSeparator);
  lines.SetSelStart(3);  // between CR and LF: the end of the first line
  EXPECT_EQ(lines.SelStart(), 2);
  EXPECT_EQ(lines.SelLength(), 0);
  lines.SetSelStart(1000);
  EXPECT_EQ(lines.SelStart(), 10);
  lines.SetSelStart(-5);
  EXPECT_EQ(lines.SelStart(), 0);
  lines.SetSelLength(1000);
  EXPECT_EQ(lines.SelLength(), 10);
  lines.SetSelStart(8);
  EXPECT_EQ(edit.textCursor().position(), 6);  // before 'e'
}

TEST_F(MemoTest, ModifiedFlagIsSetAndCleared) {
  lines.SetText("x");
  lines.SetModified(true);
  EXPECT_TRUE(lines.Modified());
  lines.SetModified(false);
  EXPECT_FALSE(lines.Modified());
}

TEST(Memo, WithoutAnEditEverythingIsEmpty) {
  TMemoLines lines;
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_FALSE(lines.Add("x"));
  lines.Delete(0);
  lines.SetText("a");
  EXPECT_EQ(lines.Text(), "");
  EXPECT_EQ(lines.Length(), 0);
}

TEST_F(MemoTest, UnicodeLinesComeBackAsUtf8) {
  lines.Add("čšž ÄÖ");
  EXPECT_EQ(lines.Get(0), "čšž ÄÖ");
}

}  // namespace

namespace {

TEST(Memo, AddedLinesReachAShownEditAndScrollIntoViewWhenTheCaretIsAtTheEnd) {
  QPlainTextEdit edit;
  edit.resize(200, 100);
  edit.show();
  platform::TMemoLines lines(&edit);
  for (int i = 0; i < 200; ++i) lines.Add("line " + std::to_string(i));
  EXPECT_EQ(lines.Count(), 200);
  ASSERT_TRUE(WaitUntil([&] { return edit.document()->blockCount() == 201; }));
  QCoreApplication::processEvents();
  QScrollBar* bar = edit.verticalScrollBar();
  EXPECT_GT(bar->maximum(), 100);
  EXPECT_GT(bar->value(), 100);
  EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect()));
  EXPECT_EQ(edit.document()->findBlockByNumber(199).text(), "line 199");
}

TEST(Memo, AHiddenEditShowsEveryLineTheMomentItIsShown) {
  QWidget window;
  auto* edit = new QPlainTextEdit(&window);
  platform::TMemoLines lines(edit);
  lines.MaxLines = 3;
  for (int i = 1; i <= 5; ++i) {
    if (!lines.Add(std::to_string(i))) {
      lines.Delete(0);
      lines.Add(std::to_string(i));
    }
  }
  lines.Set(2, "five");
  window.show();
  EXPECT_EQ(edit->toPlainText(), "3\n4\nfive\n");
}

// Lines come faster than a shown edit takes them: the edit gets the newest ones at once, the last line in view,
// and the lines before them once the program has stopped printing, the view staying at the end.
TEST(Memo, AFloodOfLinesShowsTheNewestAtOnceAndTheRestWhenThePrintingStops) {
  QPlainTextEdit edit;
  edit.resize(200, 100);
  edit.show();
  platform::TMemoLines lines(&edit);
  constexpr int added = 5000;
  for (int i = 0; i < added; ++i) lines.Add("line " + std::to_string(i));
  lines.Flush(TMemoLines::FlushBudget);  // the flush of an interval while the program prints
  const QTextDocument& doc = *edit.document();
  ASSERT_EQ(doc.blockCount(), lines.TailLines + 1);
  EXPECT_TRUE(lines.EndShown());
  EXPECT_EQ(doc.firstBlock().text().toStdString(), "line " + std::to_string(added - lines.TailLines));
  EXPECT_EQ(lines.Count(), added);
  EXPECT_EQ(lines.Get(0), "line 0");
  QCoreApplication::processEvents();
  EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect()));

  ASSERT_TRUE(WaitUntil([&] { return doc.blockCount() == added + 1; }, 10000)) << doc.blockCount();
  for (int i : {0, 1, added / 2, added - 1}) EXPECT_EQ(doc.findBlockByNumber(i).text(), QStringLiteral("line %1").arg(i));
  QCoreApplication::processEvents();
  EXPECT_TRUE(edit.textCursor().atEnd());
  EXPECT_GT(edit.verticalScrollBar()->value(), added - 100);
  EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect(QTextCursor(doc.findBlockByNumber(added - 1)))));
}

uint32_t steppingNow = 0;
uint32_t SteppingClock() { return steppingNow += 2; }

// A flush's budget goes by the system's clock, which a test's clock steers: with 2 ms passing at every reading,
// a 4 ms budget takes one chunk of the added lines; with the clock standing still, all of them.
TEST(Memo, AFlushSpendsItsBudgetByTheSystemsClock) {
  for (const bool standing : {false, true}) {
    SCOPED_TRACE(standing ? "standing clock" : "2 ms a reading");
    QPlainTextEdit edit;
    platform::TMemoLines lines(&edit);
    lines.TailLines = 100'000;  // nothing kept aside
    constexpr int added = 5000;
    for (int i = 0; i < added; ++i) lines.Add("line " + std::to_string(i));
    if (standing) {
      TFixedTicks ticks;
      lines.Flush(TMemoLines::FlushBudget);
    } else {
      platform::SetTickSource(&SteppingClock);
      lines.Flush(TMemoLines::FlushBudget);
      platform::SetTickSource(nullptr);
    }
    EXPECT_EQ(edit.document()->blockCount(), standing ? added + 1 : 512 + 1);
    EXPECT_EQ(lines.EndShown(), standing);
  }
}

// Add, Set and Delete in any mix, flushed at any moment, against a plain list of lines: every answer is exact
// before and after the document catches up, and a document holding the last line holds the newest lines.
TEST(Memo, BatchedChangesAgreeWithTheLinesAtEveryStep) {
  QPlainTextEdit edit;
  platform::TMemoLines lines(&edit);
  lines.MaxLines = 40;
  lines.MaxChars = 600;
  lines.TailLines = 3;  // most flushes leave lines aside
  std::vector<std::string> model;
  const auto length = [&] {
    int n = 0;
    for (const std::string& line : model) n += static_cast<int>(line.size()) + 2;
    return n;
  };
  std::mt19937 random(7);
  for (int step = 0; step < 4000; ++step) {
    const std::string text = std::string(random() % 20, static_cast<char>('a' + step % 26));
    const unsigned op = random() % 10;
    if (op < 5) {  // PRINT
      const bool fits = static_cast<int>(model.size()) < 40 && length() + static_cast<int>(text.size()) + 2 <= 600;
      ASSERT_EQ(lines.Add(text), fits) << step;
      if (fits) model.push_back(text);
    } else if (op < 7 && !model.empty()) {  // DISP, or a change of another line
      const int index = op == 5 ? static_cast<int>(model.size()) - 1 : static_cast<int>(random() % model.size());
      const bool fits = length() - static_cast<int>(model[index].size()) + static_cast<int>(text.size()) <= 600;
      ASSERT_EQ(lines.Set(index, text), fits) << step;
      if (fits) model[index] = text;
    } else if (op < 9 && !model.empty()) {  // the oldest line goes, now and then another one
      const int index = op == 7 || random() % 4 ? 0 : static_cast<int>(random() % model.size());
      lines.Delete(index);
      model.erase(model.begin() + index);
    } else if (random() % 2 == 0) {
      switch (random() % 3) {
        case 0: lines.Flush(0); break;  // the changes and deletions only: the added lines wait
        case 1: lines.Flush(1); break;  // while printing: the newest lines, the others aside
        default: lines.Flush(1, true);  // idle: the lines kept aside too
      }
      if (lines.EndShown()) {
        const QTextDocument& doc = *edit.document();
        const int held = doc.blockCount() - 1;
        ASSERT_LE(held, static_cast<int>(model.size())) << step;
        for (int i = 0; i < held; ++i) {
          ASSERT_EQ(doc.findBlockByNumber(i).text().toStdString(), model[model.size() - held + i]) << step;
        }
      }
    } else if (random() % 2 == 0) {
      lines.Flush();
      std::string text;
      for (const std::string& line : model) text += line + "\r\n";
      ASSERT_EQ(lines.Text(), text) << step;
    }
    ASSERT_EQ(lines.Count(), static_cast<int>(model.size())) << step;
    ASSERT_EQ(lines.Length(), length()) << step;
    for (int i = 0; i < lines.Count(); ++i) ASSERT_EQ(lines.Get(i), model[i]) << step << " line " << i;
  }
}

}  // namespace
