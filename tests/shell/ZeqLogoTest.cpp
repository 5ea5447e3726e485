// The logo's blending rule and its painting.
#include "ZeqLogo.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(ZeqLogoPixel, EndsOfTheScaleGiveTheTwoColours) {
  const QRgb colours[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(240, 240, 240), qRgb(12, 200, 99)};
  for (QRgb window : colours) {
    for (QRgb text : colours) {
      EXPECT_EQ(ZeqLogoPixel(255, window, text), window);
      EXPECT_EQ(ZeqLogoPixel(0, window, text), text);
    }
  }
}

// The weights are 32-bit floats; the products and their sum are exact before truncation. So v = 65 mixes two
// equal channels of 30 into 29 (a + b falls short of 1), where float arithmetic would round back to 30.
TEST(ZeqLogoPixel, FloatWeightsExactSum) {
  struct TCase {
    uint8_t Coverage;
    int Window, Text, Expected;
  };
  const TCase cases[] = {
      {65, 30, 30, 29},   {65, 115, 64, 76},  {85, 25, 64, 50},  {75, 200, 64, 103}, {128, 255, 0, 128},
      {128, 0, 255, 126}, {1, 255, 0, 1},     {254, 0, 255, 0},  {51, 255, 0, 51},   {102, 200, 100, 140},
  };
  for (const TCase& c : cases) {
    const QRgb pixel = ZeqLogoPixel(c.Coverage, qRgb(c.Window, 0, 255), qRgb(c.Text, 255, 0));
    EXPECT_EQ(qRed(pixel), c.Expected) << int{c.Coverage} << " " << c.Window << " " << c.Text;
  }
  // Each channel mixes on its own.
  EXPECT_EQ(ZeqLogoPixel(65, qRgb(30, 115, 200), qRgb(30, 64, 64)), qRgb(29, 76, 98));
}

TEST(PaintZeqLogo, PaintsEveryPixelOfTheTableAtTheOrigin) {
  const QRgb window = qRgb(236, 233, 216);
  const QRgb text = qRgb(0, 0, 64);
  QImage image(ZeqLogoWidth + 3, ZeqLogoHeight + 3, QImage::Format_RGB32);
  const QRgb untouched = qRgb(1, 2, 3);
  image.fill(untouched);
  {
    QPainter painter(&image);
    PaintZeqLogo(painter, window, text);
  }
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool inside = x < ZeqLogoWidth && y < ZeqLogoHeight;
      const QRgb expected = inside ? ZeqLogoPixel(ZeqLogo[y * ZeqLogoWidth + x], window, text) : untouched;
      ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
      ink += inside && ZeqLogo[y * ZeqLogoWidth + x] == 0;
    }
  }
  EXPECT_GT(ink, 0);  // the mark is there at all
}

}  // namespace
