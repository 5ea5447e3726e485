// Bitmap: an off-screen picture over QImage, its canvas and our own line rule.
#include "Bitmap.h"

#include <algorithm>

namespace platform {

namespace {

// Colour values carry only red, green and blue; the high byte is ignored.
uint32_t Rgb24(int32_t color) { return static_cast<uint32_t>(color) & 0xFFFFFFu; }

// Index range [first, last) of steps i in [0, n) for which start + sign * i lies in [0, size).
void ClipSteps(int64_t start, int sign, int64_t size, int64_t n, int64_t& first, int64_t& last) {
  if (sign > 0) {
    first = std::max<int64_t>(0, -start);
    last = std::min<int64_t>(n, size - start);
  } else {
    first = std::max<int64_t>(0, start - size + 1);
    last = std::min<int64_t>(n, start + 1);
  }
}

}  // namespace

QRgb ToRgb(int32_t color) {
  const uint32_t c = Rgb24(color);
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
}

int32_t FromRgb(QRgb rgb) { return static_cast<int32_t>(qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16); }

int32_t TCanvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FImage.width() || y >= FImage.height()) return -1;
  return FromRgb(reinterpret_cast<const QRgb*>(FImage.constScanLine(y))[x]);
}

void TCanvas::SetPixel(int x, int y, int32_t color) {
  if (x < 0 || y < 0 || x >= FImage.width() || y >= FImage.height()) return;
  reinterpret_cast<QRgb*>(FImage.scanLine(y))[x] = ToRgb(color);
}

void TCanvas::MoveTo(int x, int y) {
  FPenX = x;
  FPenY = y;
}

// Bresenham's walk along the major axis, the minor offset rounded half away from the start:
// pixel i (0 <= i < n) sits at major = start + i and minor = start + round(i * dMinor / dMajor).
// Only the steps whose major coordinate falls inside the picture are walked, so a line of any
// length costs at most one step per column (or row) of the picture.
void TCanvas::LineTo(int x, int y) {
  const int64_t x0 = FPenX, y0 = FPenY;
  FPenX = x;
  FPenY = y;
  const int64_t dx = static_cast<int64_t>(x) - x0;
  const int64_t dy = static_cast<int64_t>(y) - y0;
  const int64_t ax = dx < 0 ? -dx : dx;
  const int64_t ay = dy < 0 ? -dy : dy;
  const int sx = dx < 0 ? -1 : 1;
  const int sy = dy < 0 ? -1 : 1;
  const int64_t width = FImage.width();
  const int64_t height = FImage.height();
  if (width == 0 || height == 0) return;

  const bool xMajor = ax >= ay;
  const int64_t n = xMajor ? ax : ay;     // pixels drawn: the end point is left out
  const int64_t minorDelta = xMajor ? ay : ax;
  if (n == 0) return;
  const int64_t majorStart = xMajor ? x0 : y0;
  const int64_t minorStart = xMajor ? y0 : x0;
  const int majorSign = xMajor ? sx : sy;
  const int minorSign = xMajor ? sy : sx;
  const int64_t majorSize = xMajor ? width : height;
  const int64_t minorSize = xMajor ? height : width;

  int64_t first = 0, last = 0;
  ClipSteps(majorStart, majorSign, majorSize, n, first, last);
  const uint32_t rgb = ToRgb(PenColor);
  bool entered = false;
  for (int64_t i = first; i < last; ++i) {
    // The products reach 2^65 for lines across the whole int range.
    const __int128 num = static_cast<__int128>(2) * i * minorDelta + n;
    const int64_t offset = static_cast<int64_t>(num / (static_cast<__int128>(2) * n));
    const int64_t major = majorStart + majorSign * i;
    const int64_t minor = minorStart + minorSign * offset;
    if (minor < 0 || minor >= minorSize) {
      if (entered) break;  // the minor coordinate is monotonic: once out, it stays out
      continue;
    }
    entered = true;
    const int64_t px = xMajor ? major : minor;
    const int64_t py = xMajor ? minor : major;
    reinterpret_cast<QRgb*>(FImage.scanLine(static_cast<int>(py)))[px] = rgb;
  }
}

void TCanvas::FillRect(int left, int top, int right, int bottom) {
  const int l = std::max(left, 0);
  const int t = std::max(top, 0);
  const int r = std::min(right, FImage.width());
  const int b = std::min(bottom, FImage.height());
  if (l >= r || t >= b) return;
  const QRgb rgb = ToRgb(BrushColor);
  for (int row = t; row < b; ++row) {
    QRgb* line = reinterpret_cast<QRgb*>(FImage.scanLine(row));
    std::fill(line + l, line + r, rgb);
  }
}

TBitmap::TBitmap() : FCanvas(FImage) {}

void TBitmap::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    FImage = QImage();
    return;
  }
  // A picture too large to allocate comes back null (0 x 0) rather than failing.
  FImage = QImage(width, height, QImage::Format_RGB32);
  if (!FImage.isNull()) FImage.fill(ToRgb(0));
}

}  // namespace platform
