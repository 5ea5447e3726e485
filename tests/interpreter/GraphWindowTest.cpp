// The Graph windows and their list: opening, finding by name, hiding, painting and closing.
#include "Helpstruct.h"
#include "Unit4.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Exercises the graph list directly, without running a program. Opening adds a record that refers
// to a tool window, and the record's canvas is that of the window's own bitmap, so drawing needs
// no visible window. Hiding keeps the record, while deleting or closing all destroys the window.
// TearDown closes the graphs before the list itself is destroyed. Rows here are plain pixel rows
// from the top.
class GraphWindowTest : public testing::Test {
 protected:
  TGrafList list;
  void TearDown() override { CloseAllGraphs(list); }
};

TEST_F(GraphWindowTest, OpenBuildsABlackPictureInAFixedToolWindow) {
  ASSERT_TRUE(list.Open("Plot", 200, 100));
  ASSERT_EQ(list.Count(), 1u);
  TGraf& graf = list[0];
  EXPECT_EQ(graf.Name, "PLOT");
  EXPECT_EQ(graf.LastX, 0);
  EXPECT_EQ(graf.LastY, 0);
  EXPECT_EQ(graf.PenColor, 0xFFFFFF);
  ASSERT_NE(graf.Window, nullptr);
  TForm4& window = *graf.Window;
  EXPECT_EQ(window.windowTitle(), "Plot");
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::Tool));
  // The frame of 3 pixels on each side is added to the picture: 200 + 2 * 3 = 206 and 100 + 2 * 3
  // = 106.
  EXPECT_EQ(window.size(), QSize(206, 106));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());  // not resizable
  EXPECT_EQ(window.Panel1->geometry(), QRect(0, 0, 206, 106));
  EXPECT_EQ(window.Panel1->lineWidth(), 3);
  EXPECT_EQ(window.Panel1->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(window.Panel1->contentsRect(), QRect(3, 3, 200, 100));
  EXPECT_EQ(window.PaintBox->geometry(), QRect(3, 3, 200, 100));
  EXPECT_EQ(window.FBitmap.Width(), 200);
  EXPECT_EQ(window.FBitmap.Height(), 100);
  // The record holds a pointer into the window's bitmap, so it is valid only as long as the window
  // lives.
  EXPECT_EQ(graf.Canvas, &window.FBitmap.Canvas());
  EXPECT_EQ(graf.Canvas->PenColor, 0xFFFFFF);
  // ASSERT stops at the first wrong pixel, where EXPECT could report up to 20000 failures.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(graf.Canvas->Pixel(x, y), 0) << x << "," << y;
}

TEST_F(GraphWindowTest, NamesAreFoundAndRefusedWhateverTheirCase) {
  ASSERT_TRUE(list.Open("Plot", 20, 10));
  ASSERT_TRUE(list.Open("Spectrum", 30, 10));
  // The name alone decides; another size does not make a second graph.
  EXPECT_FALSE(list.Open("plot", 50, 50));
  EXPECT_FALSE(list.Open("SPECTRUM", 50, 50));
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Find("PLOT"), 0);
  EXPECT_EQ(list.Find("pLoT"), 0);
  EXPECT_EQ(list.Find("spectrum"), 1);
  EXPECT_EQ(list.Find("Plo"), -1);
  EXPECT_EQ(list.Find(""), -1);
  // Upper-casing has to work on whole UTF-8 characters, as a bytewise ASCII conversion would leave
  // the accented letters small. The title keeps the spelling given.
  ASSERT_TRUE(list.Open("čára", 10, 10));
  EXPECT_EQ(list[2].Window->windowTitle(), QString::fromUtf8("čára"));
  EXPECT_EQ(list[2].Name, "ČÁRA");
  EXPECT_EQ(list.Find("ČÁRA"), 2);
}

TEST_F(GraphWindowTest, SizesOfZeroOrLessAreRefused) {
  const std::pair<int, int> sizes[] = {{0, 10}, {10, 0}, {-1, 5}, {5, -100}, {INT32_MIN, INT32_MIN}};
  for (auto [w, h] : sizes) EXPECT_FALSE(list.Open("g", w, h)) << w << "x" << h;
  EXPECT_EQ(list.Count(), 0u);
  // The same name opens now, so the refused attempts did not reserve it, and 1 x 1 is the smallest
  // size.
  EXPECT_TRUE(list.Open("g", 1, 1));
}

TEST_F(GraphWindowTest, HiddenWindowKeepsItsGraph) {
  ASSERT_TRUE(list.Open("Plot", 20, 10));
  TForm4* window = list[0].Window;
  window->close();  // the close button
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
  ASSERT_EQ(list.Count(), 1u);
  // The same window object must survive; only its visibility changed.
  EXPECT_EQ(list[0].Window, window);
  list[0].Canvas->SetPixel(1, 1, 0xFF);
  EXPECT_EQ(list[0].Canvas->Pixel(1, 1), 0xFF);
  window->show();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(GraphWindowTest, PaintBoxShowsTheBitmap) {
  ASSERT_TRUE(list.Open("Plot", 20, 10));
  TForm4& window = *list[0].Window;
  // The canvas keeps red in the low byte, so 0x0000FF appears as 0xFF0000 in the grabbed image.
  window.FBitmap.Canvas().SetPixel(4, 2, 0x0000FF);  // red
  window.PaintBoxPaint();
  const QImage shown = window.PaintBox->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(20, 10));
  EXPECT_EQ(shown.pixel(4, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown.pixel(5, 2) & 0xFFFFFF, 0u);
}

TEST_F(GraphWindowTest, CloseAllAndDeleteDestroyTheWindows) {
  ASSERT_TRUE(list.Open("a", 10, 10));
  ASSERT_TRUE(list.Open("b", 10, 10));
  ASSERT_TRUE(list.Open("c", 10, 10));
  // Taken before any deletion, because records move up: once index 1 is removed, "c" is found
  // there. The pointers turn null when the windows are destroyed.
  QPointer<TForm4> a = list[0].Window, b = list[1].Window, c = list[2].Window;
  list.Delete(1);
  EXPECT_TRUE(b.isNull());
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Find("C"), 1);
  list.Delete(5);  // no such record
  EXPECT_EQ(list.Count(), 2u);
  CloseAllGraphs(list);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(c.isNull());
  EXPECT_EQ(list.Find("A"), -1);
  EXPECT_TRUE(list.Open("a", 10, 10));
}

TEST_F(GraphWindowTest, WindowsBelongToTheOwner) {
  auto owner = std::make_unique<QWidget>();
  // Must be set before Open, which makes the new window a child of this widget; the window stays a
  // top-level one all the same.
  list.Owner = owner.get();
  ASSERT_TRUE(list.Open("Plot", 10, 10));
  TForm4& window = *list[0].Window;
  EXPECT_EQ(window.parentWidget(), owner.get());
  EXPECT_TRUE(window.isWindow());
  // An owner destroyed before the list takes its windows along; the records forget them.
  owner.reset();
  // Qt destroys child widgets with their parent, so the record has to clear both pointers. The
  // record itself remains, and closing all must cope with its null window.
  EXPECT_EQ(list[0].Window, nullptr);
  EXPECT_EQ(list[0].Canvas, nullptr);
  CloseAllGraphs(list);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(GraphWindow, NewWindowIsCalledGraph) {
  TForm4 window(nullptr);
  EXPECT_EQ(window.windowTitle(), "Graph");
  EXPECT_EQ(window.font().family(), "Arial");
  EXPECT_EQ(window.Panel1->objectName(), "Panel1");
  EXPECT_EQ(window.PaintBox->objectName(), "PaintBox");
  // A window built outside the list has no picture size yet, so its bitmap is empty.
  EXPECT_EQ(window.FBitmap.Width(), 0);
}

}  // namespace
