// GraphCommands: the Graph window commands and the POINT function.
#include "Execute.h"

#include "Unit4.h"

#include <QGuiApplication>
#include <QScreen>

#include <limits>
#include <string_view>

namespace {

// The open graph of that name, or nullptr with "Unknown graph" recorded.
TGraf* FindGraph(TVariables& v, const std::string& name) {
  const int32_t index = v.Grafs ? v.Grafs->Find(name) : -1;
  TGraf* graf = index < 0 ? nullptr : &(*v.Grafs)[static_cast<size_t>(index)];
  if (!graf || !graf->Window || !graf->Canvas) {
    SetError(v, erUnknownGraph, 1);
    return nullptr;
  }
  return graf;
}

int Width(const TGraf& graf) { return graf.Window->FBitmap.Width(); }
int Height(const TGraf& graf) { return graf.Window->FBitmap.Height(); }

// The bitmap row of a program's y, which counts upwards from just below the picture; far points saturate.
int32_t Row(const TGraf& graf, double y) {
  const int64_t row = int64_t{Height(graf)} - TruncToInt32(y);
  if (row > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (row < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(row);
}

// Moves on, then shows the changed picture.
void Finish(TExecute& e, TGraf& graf) {
  e.Prog->NextCommand();
  graf.Window->PaintBoxPaint();
}

void Stroke(TGraf& graf, int32_t color, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  graf.Canvas->PenColor = color;
  graf.Canvas->MoveTo(x0, y0);
  graf.Canvas->LineTo(x1, y1);
}

// A line in PenColor, which ends at the new last point.
void DrawLine(TGraf& graf, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Stroke(graf, graf.PenColor, x0, y0, x1, y1);
  graf.LastX = x1;
  graf.LastY = y1;
}

}  // namespace

// OPENGRAPH(name, width, height)
void ActOpenGraph(TExecute& e, const TArguments& a) {
  const double* size = a.Numbers;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || size[0] > screen->size().width() - 50 || size[1] > screen->size().height() - 50 ||
      !e.Grafs->Open(a.Texts[0], TruncToInt32(size[0]), TruncToInt32(size[1]), e.Prog->Encoding)) {
    SetError(e, erGraphicsNotOpened, 1);
    return;
  }
  e.Prog->NextCommand();
}

// CLOSEGRAPH(name)
void ActCloseGraph(TExecute& e, const TArguments& a) {
  const int32_t index = e.Grafs->Find(a.Texts[0]);
  if (index < 0) {
    SetError(e, erUnknownGraph, 1);
    return;
  }
  e.Grafs->Delete(static_cast<size_t>(index));
  e.Prog->NextCommand();
}

// SETPOINT(name, x, y), also SETP and PSET
void ActSetPoint(TExecute& e, const TArguments& a) {
  TGraf* graf = FindGraph(e, a.Texts[0]);
  if (!graf) return;
  const int32_t x = TruncToInt32(a.Numbers[0]);
  const int32_t y = Row(*graf, a.Numbers[1]);
  graf->Canvas->SetPixel(x, y, graf->PenColor);
  graf->LastX = x;
  graf->LastY = y;
  Finish(e, *graf);
}

// SETCOLOR(name, red, green, blue): no clamping, so a component above 255 carries into the next one.
void ActSetColor(TExecute& e, const TArguments& a) {
  TGraf* graf = FindGraph(e, a.Texts[0]);
  if (!graf) return;
  const double* rgb = a.Numbers;
  const uint32_t color = static_cast<uint32_t>(TruncToInt32(rgb[0])) +
                         static_cast<uint32_t>(TruncToInt32(rgb[1])) * 256u +
                         static_cast<uint32_t>(TruncToInt32(rgb[2])) * 65536u;
  graf->PenColor = static_cast<int32_t>(color);
  e.Prog->NextCommand();
}

// PLOT(name, x, y): a line from the last point
void ActPlot(TExecute& e, const TArguments& a) {
  TGraf* graf = FindGraph(e, a.Texts[0]);
  if (!graf) return;
  DrawLine(*graf, graf->LastX, graf->LastY, TruncToInt32(a.Numbers[0]), Row(*graf, a.Numbers[1]));
  Finish(e, *graf);
}

// LINE(name, x1, y1, x2, y2)
void ActLine(TExecute& e, const TArguments& a) {
  TGraf* graf = FindGraph(e, a.Texts[0]);
  if (!graf) return;
  const double* ends = a.Numbers;
  DrawLine(*graf, TruncToInt32(ends[0]), Row(*graf, ends[1]), TruncToInt32(ends[2]), Row(*graf, ends[3]));
  Finish(e, *graf);
}

// CLEAR(name)
void ActClear(TExecute& e, const TArguments& a) {
  TGraf* graf = FindGraph(e, a.Texts[0]);
  if (!graf) return;
  graf->Canvas->BrushColor = 0;
  graf->Canvas->FillRect(0, 0, Width(*graf), Height(*graf));
  Finish(e, *graf);
}

// CLEARH(name, row): the row counted from the top; PenColor stays for the next PLOT or LINE
void ActClearH(TExecute& e, const TArguments& a) {
  TGraf* graf = FindGraph(e, a.Texts[0]);
  if (!graf) return;
  const int32_t y = TruncToInt32(a.Numbers[0]);
  Stroke(*graf, 0, 0, y, Width(*graf), y);
  Finish(e, *graf);
}

// CLEARV(name, column)
void ActClearV(TExecute& e, const TArguments& a) {
  TGraf* graf = FindGraph(e, a.Texts[0]);
  if (!graf) return;
  const int32_t x = TruncToInt32(a.Numbers[0]);
  Stroke(*graf, 0, x, 0, x, Height(*graf));
  Finish(e, *graf);
}

// POINT(name, x, y): the pixel's colour, -1 outside the picture, 0 after an error
double PointOf(TVariables& v, const std::string& name, double x, double y) {
  TGraf* graf = FindGraph(v, name);
  if (!graf) return 0;
  return graf->Canvas->Pixel(TruncToInt32(x), Row(*graf, y));
}
