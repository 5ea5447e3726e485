// Unit4: the Graph window, a tool window that shows its off-screen bitmap.
#pragma once

#include "Bitmap.h"
#include "Text.h"

#include <string_view>

#include <QWidget>

class QFrame;

class TForm4 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* owner);

  QFrame* Panel1 = nullptr;    // lowered bevel, 3 pixels wide
  QWidget* PaintBox = nullptr; // the picture, at (3, 3) of the client area
  platform::TBitmap FBitmap;

  // Sizes the window for a picture of w x h pixels (client area (w + 6) x (h + 6)).
  void SetPictureSize(int w, int h);
  // The caption from a program's bytes, in the program's encoding.
  void SetCaption(std::string_view bytes, platform::TTextEncoding encoding);
  // Draws FBitmap onto the paint box: asks for one repaint, which every further drawing up to it joins.
  void PaintBoxPaint();
  // A repaint has been asked for and not yet painted.
  bool RepaintPending() const { return FRepaintPending; }

 private:
  bool FRepaintPending = false;
};
