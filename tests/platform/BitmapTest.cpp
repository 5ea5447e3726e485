// The bitmap and its canvas: colours, pixels, rectangles and the line rule with clipping.
#include "Bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

namespace {

using platform::TBitmap;
using platform::TCanvas;

// Draws on a TBitmap through its TCanvas and compares the pixels read back with exact sets or
// counts. A test sizes the picture, sets PenColor or BrushColor, draws, and gathers the result
// with Lit, which relies on a new size starting out black. MoveTo places the pen; LineTo draws
// from there and leaves the pen at its end. The later tests take lines far outside the picture,
// where clipping must change neither the pixels inside nor the time needed.
constexpr int32_t White = 0xFFFFFF;

// The pixels of a picture that are not black.
std::set<std::pair<int, int>> Lit(TBitmap& bitmap) {
  std::set<std::pair<int, int>> lit;
  // Pixel gives -1 outside the picture, which would count as lit, so the loops keep within Width
  // and Height.
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Canvas().Pixel(x, y) != 0) lit.insert({x, y});
  return lit;
}

TEST(Bitmap, NewSizeIsBlackAndOutsideReadsMinusOne) {
  TBitmap bitmap;
  EXPECT_EQ(bitmap.Width(), 0);
  // Before the first SetSize the picture has no pixels, so even 0,0 is outside.
  EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), -1);
  bitmap.SetSize(20, 10);
  EXPECT_EQ(bitmap.Width(), 20);
  EXPECT_EQ(bitmap.Height(), 10);
  EXPECT_EQ(bitmap.Image().format(), QImage::Format_RGB32);
  EXPECT_TRUE(Lit(bitmap).empty());
  // The nearest coordinates beyond each edge, then the int limits, where a position computed
  // before the range check could overflow.
  const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {20, 0}, {0, 10}, {INT_MIN, INT_MIN}, {INT_MAX, 5}};
  for (auto [x, y] : outside) {
    EXPECT_EQ(bitmap.Canvas().Pixel(x, y), -1) << x << "," << y;
    bitmap.Canvas().SetPixel(x, y, White);  // ignored
  }
  EXPECT_TRUE(Lit(bitmap).empty());
  // A width of 0 leaves no pixels, whatever the height.
  bitmap.SetSize(0, 5);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), -1);
}

TEST(Bitmap, ColoursKeepTheirLow24BitsAsRedGreenBlue) {
  struct Case {
    int32_t Set;
    int32_t Read;
    QRgb Qt;
  };
  // Red is the lowest byte here but the highest of the three in a QRgb, so 0x123456 has red 0x56,
  // green 0x34 and blue 0x12. 300 is 0x12C: red 0x2C = 44, green 1. The top byte is dropped, so a
  // pixel set to -1 reads 0xFFFFFF and is not mistaken for the -1 of an outside pixel.
  const Case cases[] = {
      {0x0000FF, 0x0000FF, qRgb(255, 0, 0)},      {0x00FF00, 0x00FF00, qRgb(0, 255, 0)},
      {0xFF0000, 0xFF0000, qRgb(0, 0, 255)},      {0x123456, 0x123456, qRgb(0x56, 0x34, 0x12)},
      {300, 300, qRgb(44, 1, 0)},                 {0x7F123456, 0x123456, qRgb(0x56, 0x34, 0x12)},
      {-1, 0xFFFFFF, qRgb(255, 255, 255)},        {INT_MIN, 0, qRgb(0, 0, 0)},
  };
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  for (const Case& c : cases) {
    bitmap.Canvas().SetPixel(1, 1, c.Set);
    EXPECT_EQ(bitmap.Canvas().Pixel(1, 1), c.Read) << c.Set;
    EXPECT_EQ(bitmap.Image().pixel(1, 1), c.Qt) << c.Set;
    // qRgb sets the alpha to 255, so ToRgb has to return an opaque colour to be equal.
    EXPECT_EQ(platform::ToRgb(c.Set), c.Qt) << c.Set;
    EXPECT_EQ(platform::FromRgb(c.Qt), c.Read) << c.Set;
  }
}

TEST(Bitmap, FillRectLeavesRightAndBottomOutAndClips) {
  struct Case {
    int Left, Top, Right, Bottom;
    int Count;
  };
  // Right and Bottom are exclusive: 1,2 to 4,5 covers columns 1 to 3 and rows 2 to 4. From -5,3 to
  // 2,4 only columns 0 and 1 of row 3 remain. INT_MAX - INT_MIN does not fit an int, so the edges
  // have to be clipped before a width is taken from them.
  const Case cases[] = {
      {1, 2, 4, 5, 9},                       // 3 x 3
      {0, 0, 10, 10, 100},                   // the whole picture
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 100},
      {-5, 3, 2, 4, 2},                      // clipped on the left
      {4, 4, 4, 9, 0},                       // empty: right = left
      {6, 6, 2, 2, 0},                       // reversed
      {10, 0, 20, 10, 0},                    // wholly outside
  };
  for (const Case& c : cases) {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    bitmap.Canvas().BrushColor = White;
    bitmap.Canvas().FillRect(c.Left, c.Top, c.Right, c.Bottom);
    const auto lit = Lit(bitmap);
    EXPECT_EQ(static_cast<int>(lit.size()), c.Count) << c.Left << "," << c.Top << "," << c.Right << "," << c.Bottom;
    // The count alone would accept the right number of pixels in the wrong place.
    for (auto [x, y] : lit) {
      EXPECT_TRUE(x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom) << x << "," << y;
      EXPECT_EQ(bitmap.Canvas().Pixel(x, y), White);
    }
  }
}

TEST(Bitmap, LineLeavesItsEndPointOut) {
  using Points = std::set<std::pair<int, int>>;
  struct Case {
    int X0, Y0, X1, Y1;
    Points Expected;
  };
  // The start is lit and the end is not, so direction matters: 0,5 to 4,5 lights x = 0 to 3, the
  // way back x = 4 to 1. In 0,0 to 4,2 the height is x / 2: 0.5 at x = 1 becomes 1, and 1.5 at x =
  // 3 becomes 2.
  const Case cases[] = {
      {0, 5, 4, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
      {4, 5, 0, 5, {{4, 5}, {3, 5}, {2, 5}, {1, 5}}},
      {2, 1, 2, 4, {{2, 1}, {2, 2}, {2, 3}}},
      {2, 4, 2, 1, {{2, 4}, {2, 3}, {2, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},  // half steps round away from the start
      {0, 0, 1, 0, {{0, 0}}},
      {5, 5, 5, 5, {}},                                // same pixel: nothing
  };
  for (const Case& c : cases) {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas& canvas = bitmap.Canvas();
    canvas.PenColor = White;
    canvas.MoveTo(c.X0, c.Y0);
    canvas.LineTo(c.X1, c.Y1);
    EXPECT_EQ(Lit(bitmap), c.Expected) << c.X0 << "," << c.Y0 << " -> " << c.X1 << "," << c.Y1;
  }
}

TEST(Bitmap, LinesFollowThePen) {
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  TCanvas& canvas = bitmap.Canvas();
  canvas.PenColor = White;
  canvas.MoveTo(1, 1);
  canvas.LineTo(4, 1);
  // Starts at 4,1, where the pen was left, and so lights the corner that the first line left out:
  // 3 + 2 = 5 pixels, with 4,3 still black.
  canvas.LineTo(4, 3);
  canvas.LineTo(4, 3);  // from the pen to itself: nothing
  EXPECT_EQ(Lit(bitmap), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}}));
}

TEST(Bitmap, RowAcrossTheWholeWidthIsFilled) {
  TBitmap bitmap;
  bitmap.SetSize(30, 4);
  TCanvas& canvas = bitmap.Canvas();
  canvas.PenColor = White;
  canvas.MoveTo(0, 2);
  // The end, x = 30, is one past the last column, so leaving it out still fills the row.
  canvas.LineTo(30, 2);
  EXPECT_EQ(Lit(bitmap).size(), 30u);
  for (int x = 0; x < 30; ++x) EXPECT_EQ(canvas.Pixel(x, 2), White) << x;
  // Black is drawn like any other colour: the column crosses the lit row at 5,2 and puts out that
  // one pixel, 30 - 1 = 29.
  canvas.PenColor = 0;
  canvas.MoveTo(5, 0);
  canvas.LineTo(5, 4);
  EXPECT_EQ(canvas.Pixel(5, 2), 0);
  EXPECT_EQ(Lit(bitmap).size(), 29u);
}

// A line through a small picture colours exactly the part of the same line drawn on a picture large
// enough to hold it whole, however far outside its ends lie.
TEST(Bitmap, ClippedLineMatchesTheUnclippedOne) {
  struct Case {
    int X0, Y0, X1, Y1;
  };
  // Flat and steep lines, some in both directions. A line restarted at the picture's edge would
  // round its steps differently from the whole one. The last case runs at y = 40, below the 30
  // rows, and lights nothing.
  const Case cases[] = {
      {-300, -70, 340, 95}, {340, 95, -300, -70}, {-40, -200, 60, 260}, {25, 300, 5, -300},
      {-300, 10, 300, 12},  {12, -300, 18, 300},  {-300, -300, 300, 300}, {-100, 40, 100, 40},
  };
  // Moves x from -300..340 to 0..640. The large picture is 640 wide, so just x = 340 falls outside
  // it, far from the 40 columns compared.
  constexpr int Offset = 300;
  for (const Case& c : cases) {
    TBitmap small, large;
    small.SetSize(40, 30);
    large.SetSize(2 * Offset + 40, 2 * Offset + 30);
    small.Canvas().PenColor = large.Canvas().PenColor = White;
    small.Canvas().MoveTo(c.X0, c.Y0);
    small.Canvas().LineTo(c.X1, c.Y1);
    large.Canvas().MoveTo(c.X0 + Offset, c.Y0 + Offset);
    large.Canvas().LineTo(c.X1 + Offset, c.Y1 + Offset);
    std::set<std::pair<int, int>> expected;
    for (auto [x, y] : Lit(large))
      if (x >= Offset && x < Offset + 40 && y >= Offset && y < Offset + 30) expected.insert({x - Offset, y - Offset});
    EXPECT_EQ(Lit(small), expected) << c.X0 << "," << c.Y0 << " -> " << c.X1 << "," << c.Y1;
  }
}

TEST(Bitmap, LineOfEveryStepLengthIsConnected) {
  TBitmap bitmap;
  bitmap.SetSize(100, 100);
  TCanvas& canvas = bitmap.Canvas();
  canvas.PenColor = White;
  canvas.MoveTo(3, 90);
  canvas.LineTo(80, 7);
  const auto lit = Lit(bitmap);
  EXPECT_EQ(lit.size(), 83u);  // one pixel per step of the longer axis
  // The line climbs from row 90 and leaves out its end row 7, so rows 8 to 90 hold one pixel each,
  // 90 - 7 = 83 in all.
  for (int y = 8; y <= 90; ++y) {
    int count = 0;
    for (int x = 0; x < 100; ++x) count += canvas.Pixel(x, y) != 0;
    EXPECT_EQ(count, 1) << y;
  }
}

TEST(Bitmap, HugeCoordinatesFinishAndClip) {
  TBitmap bitmap;
  bitmap.SetSize(50, 20);
  TCanvas& canvas = bitmap.Canvas();
  canvas.PenColor = White;
  // The distance, 4'000'000'000, does not fit an int, and walking it pixel by pixel would take
  // billions of steps for 50 visible ones.
  canvas.MoveTo(-2'000'000'000, 10);
  canvas.LineTo(2'000'000'000, 10);
  EXPECT_EQ(Lit(bitmap).size(), 50u);
  for (int x = 0; x < 50; ++x) EXPECT_EQ(canvas.Pixel(x, 10), White);

  TBitmap diagonal;
  diagonal.SetSize(50, 50);
  diagonal.Canvas().PenColor = White;
  diagonal.Canvas().MoveTo(INT_MIN, INT_MIN);
  diagonal.Canvas().LineTo(INT_MAX, INT_MAX);
  const auto lit = Lit(diagonal);
  EXPECT_EQ(lit.size(), 50u);
  // Rounding may put a pixel one off the diagonal; the count above still asks for all 50.
  for (auto [x, y] : lit) EXPECT_LE(std::abs(x - y), 1);

  TBitmap outside;
  outside.SetSize(50, 50);
  outside.Canvas().PenColor = White;
  // Lines that miss the picture: above it, to its left, and far to its right, the last one moving
  // a single column over the whole int range of rows.
  outside.Canvas().MoveTo(INT_MIN, -5);
  outside.Canvas().LineTo(INT_MAX, -5);
  outside.Canvas().MoveTo(-7, INT_MIN);
  outside.Canvas().LineTo(-7, INT_MAX);
  outside.Canvas().MoveTo(INT_MAX, INT_MIN);
  outside.Canvas().LineTo(INT_MAX - 1, INT_MAX);
  EXPECT_TRUE(Lit(outside).empty());
}

}  // namespace
