// Memo lines over a QPlainTextEdit: counting, editing, CR LF positions and the capacity.
#include "Memo.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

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
  EXPECT_FALSE(lines.Add("a\r\nb\nc"));  // three lines at once
  EXPECT_TRUE(lines.Add("a\r\nb"));
  EXPECT_EQ(All(), (Lines{"a", "b"}));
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

TEST_F(MemoTest, UpdatesAreSuspendedUntilTheOutermostEnd) {
  EXPECT_TRUE(edit.updatesEnabled());
  lines.BeginUpdate();
  lines.BeginUpdate();
  EXPECT_FALSE(edit.updatesEnabled());
  lines.EndUpdate();
  EXPECT_FALSE(edit.updatesEnabled());
  lines.EndUpdate();
  EXPECT_TRUE(edit.updatesEnabled());
  lines.EndUpdate();  // unbalanced: harmless
  EXPECT_TRUE(edit.updatesEnabled());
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

TEST(Memo, AddedLinesScrollIntoViewWhenTheCaretIsAtTheEnd) {
  QPlainTextEdit edit;
  edit.resize(200, 100);
  edit.show();
  platform::TMemoLines lines(&edit);
  for (int i = 0; i < 200; ++i) lines.Add("line " + std::to_string(i));
  QCoreApplication::processEvents();
  QScrollBar* bar = edit.verticalScrollBar();
  EXPECT_GT(bar->maximum(), 100);
  EXPECT_GT(bar->value(), 100);
  EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect()));
}

}  // namespace
