// Bitmap: an off-screen picture and its canvas, colours in 0x00BBGGRR.
#pragma once

#include <QImage>

#include <cstdint>

namespace platform {

class TCanvas {
 public:
  explicit TCanvas(QImage& image) : FImage(image) {}

  int32_t PenColor = 0;    // 0x00BBGGRR; only the low 24 bits are drawn
  int32_t BrushColor = 0;  // 0x00BBGGRR

  // The pixel's colour, or -1 for a point outside the picture.
  int32_t Pixel(int x, int y) const;
  // Sets a pixel; a point outside is ignored.
  void SetPixel(int x, int y, int32_t color);
  void MoveTo(int x, int y);
  // Draws from the pen position to (x, y) in PenColor, the end point left out; the pen moves to (x, y).
  void LineTo(int x, int y);
  // Fills [left, right) x [top, bottom) with BrushColor.
  void FillRect(int left, int top, int right, int bottom);

 private:
  QImage& FImage;
  int FPenX = 0;
  int FPenY = 0;
};

class TBitmap {
 public:
  TBitmap();
  TBitmap(const TBitmap&) = delete;  // the canvas refers to this bitmap's own image
  TBitmap& operator=(const TBitmap&) = delete;
  int Width() const { return FImage.width(); }
  int Height() const { return FImage.height(); }
  void SetSize(int width, int height);
  TCanvas& Canvas() { return FCanvas; }
  const QImage& Image() const { return FImage; }

 private:
  QImage FImage;
  TCanvas FCanvas;
};

// 0x00BBGGRR to a Qt colour value 0xFFRRGGBB, and back.
QRgb ToRgb(int32_t color);
int32_t FromRgb(QRgb rgb);

}  // namespace platform
