// ListBoxTest: the error, Watches and Stack lists: 15-pixel lines, only whole lines shown, at any height.
#include "IdeFixture.h"
#include "ListLines.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>

#include <functional>
#include <string>

namespace {

using ListBoxTest = IdeTest;

// Fills the list with more lines than fit, then checks what shows at each height that setHeight gives it.
void CheckWholeLines(QListWidget* list, const std::function<void(int)>& setHeight, std::initializer_list<int> heights) {
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->objectName(), "ListBox");
  list->clear();
  for (int i = 0; i < 60; ++i) list->addItem(QStringLiteral("line %1 with descenders gjpqy").arg(i));
  for (int height : heights) {
    SCOPED_TRACE("height " + std::to_string(height));
    setHeight(height);
    QApplication::processEvents();
    const int shown = list->viewport()->height();
    EXPECT_EQ(list->visualItemRect(list->item(0)).height(), ide::ListItemHeight);
    EXPECT_EQ(list->visualItemRect(list->item(1)).top(), list->visualItemRect(list->item(0)).top() + 15);
    EXPECT_GE(shown, 15);
    EXPECT_EQ(shown % 15, 0) << "a line is cut at the bottom: " << shown << " pixels";
    EXPECT_GT(shown + 15, list->contentsRect().height()) << "a whole line more would fit";
    // Scrolled to the end, the last line shows whole at the bottom.
    list->scrollToBottom();
    QApplication::processEvents();
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    EXPECT_EQ(last.bottom() + 1, shown);
    list->scrollToTop();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  }
}

TEST_F(ListBoxTest, EveryListShowsWholeLinesOfFifteenPixels) {
  ide::TForm1& window = NewWindow();
  window.resize(600, 500);
  window.show();
  {
    SCOPED_TRACE("error list");
    CheckWholeLines(
        window.ListBox,
        [&](int height) {
          const QList<int> sizes = window.Splitter1->sizes();
          window.Splitter1->setSizes({sizes[0] + sizes[1] - height, height});
        },
        {34, 50, 97, 121, 200});
  }
  {
    SCOPED_TRACE("Watches");
    window.FWatchesWindow->show();
    CheckWholeLines(
        window.FWatchesWindow->ListBox, [&](int height) { window.FWatchesWindow->resize(590, height); },
        {207, 100, 161, 300});
  }
  {
    SCOPED_TRACE("Stack");
    window.FStackWindow->show();
    CheckWholeLines(
        window.FStackWindow->ListBox, [&](int height) { window.FStackWindow->resize(253, height); },
        {435, 111, 250, 433});
  }
}

// The error list starts two lines high, as its height of 34 holds.
TEST_F(ListBoxTest, ErrorListStartsWithTwoLines) {
  ide::TForm1& window = NewWindow();
  window.resize(600, 500);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(window.ListBox->height(), 34);
  EXPECT_EQ(window.ListBox->viewport()->height(), 30);
}

}  // namespace
