// The graph commands and POINT: coordinates, lines, colours, clearing, names and errors.
#include "ExecuteFixture.h"
#include "Unit4.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <climits>
#include <set>
#include <string>
#include <utility>

namespace {

// Compiles short programs, runs them through the fixture's Step or Run, and checks the picture,
// the last point, the pen colour and the error fields. Except for the size test, each test first
// opens one graph of 200 x 100, which the helpers then read as record 0. Program coordinates count
// y upwards, while pixels count rows down from 0, so in drawing commands row = 100 - y. Colours
// hold red in the lowest byte, whereas the grabbed Qt images hold it in the highest of the three.
// A small event filter at the end counts how often the picture is really painted.
constexpr int32_t White = 0xFFFFFF;

class GraphCommands : public ExecuteFixture {
 protected:
  // Opens "Plot", 200 x 100, as the program's first line.
  void OpenPlot() {
    Compile({"OPENGRAPH(\"Plot\", 200, 100)"});
    ASSERT_EQ(Step(), 0);
    ASSERT_EQ(e.Grafs->Count(), 1u);
  }
  // Looks the record up anew on each call, so it is valid only while a graph is open.
  TGraf& Plot() { return (*e.Grafs)[0]; }
  int32_t Pixel(int x, int row) { return Plot().Canvas->Pixel(x, row); }
  // Collects the pixels that are not black as {x, row}; SETPOINT at 10, 100 gives {10, 0}.
  // Something drawn in black cannot be told from an untouched pixel here.
  std::set<std::pair<int, int>> Lit() {
    std::set<std::pair<int, int>> lit;
    for (int row = 0; row < 100; ++row)
      for (int x = 0; x < 200; ++x)
        if (Pixel(x, row) != 0) lit.insert({x, row});
    return lit;
  }
  // Runs the lines after those compiled so far; the result of the last step.
  int RunLines(std::initializer_list<std::string_view> lines) {
    // Run gives 1 when the program reaches its end and -1 when a command fails. Execution
    // continues from the current line, so earlier lines are not repeated.
    Compile(lines);
    return Run();
  }
};

using Points = std::set<std::pair<int, int>>;

TEST_F(GraphCommands, OpenGraphShowsANamedBlackPicture) {
  OpenPlot();
  EXPECT_EQ(Line(), 1);
  EXPECT_EQ(Plot().Name, "PLOT");
  EXPECT_EQ(Plot().Window->windowTitle(), "Plot");
  EXPECT_TRUE(Plot().Window->isVisible());
  EXPECT_EQ(Plot().Window->FBitmap.Width(), 200);
  EXPECT_TRUE(Lit().empty());
}

TEST_F(GraphCommands, NamesAreComparedUpperCased) {
  OpenPlot();
  Compile({"OPENGRAPH(\"plot\", 10, 10)"});
  // The failed command leaves the counter on its own line and adds no record.
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erGraphicsNotOpened);
  EXPECT_EQ(e.ErrorColumn, 1);
  EXPECT_EQ(ErrorText(e), "Error 30: Graphics is not opened");
  EXPECT_EQ(Line(), 1);
  EXPECT_EQ(e.Grafs->Count(), 1u);
  ClearProgram(*e.Prog);
  e.Prog->LineIndex = 0;
  // Three spellings of one command and three of one name all reach the same picture.
  EXPECT_EQ(RunLines({"SETPOINT(\"PLOT\", 1, 100) : PSET(\"pLoT\", 2, 100) : SETP(\"plot\", 3, 100)"}), 1);
  EXPECT_EQ(Lit(), (Points{{1, 0}, {2, 0}, {3, 0}}));
}

TEST_F(GraphCommands, OpenGraphRefusesSizesAboveTheScreenLess50AndBelowOne) {
  const QSize screen = QGuiApplication::primaryScreen()->size();
  // The limits come from the actual screen, so the cases hold on any display. With a width of 800
  // the largest graph is 750 wide, and 750.5 is refused although it would truncate to 750.
  const int w = screen.width() - 50, h = screen.height() - 50;
  struct Case {
    std::string Width, Height;
    bool Opens;
  };
  const Case cases[] = {
      {std::to_string(w), std::to_string(h), true},
      {std::to_string(w + 1), "10", false},
      {std::to_string(w) + ".5", "10", false},  // compared before truncation
      {"10", std::to_string(h + 1), false},
      {"0", "10", false},
      {"10", "-5", false},
      {"0.5", "10", false},  // truncated to 0
  };
  for (const Case& c : cases) {
    ClearProgram(*e.Prog);
    // Closes the graph of the previous case; otherwise the name "g" would be taken and the next
    // case would fail for that reason instead of its size.
    ResetRunContext(e);
    Compile({"OPENGRAPH(\"g\", " + c.Width + ", " + c.Height + ")"});
    EXPECT_EQ(Step(), c.Opens ? 0 : -1) << c.Width << " x " << c.Height;
    EXPECT_EQ(e.Grafs->Count(), c.Opens ? 1u : 0u) << c.Width << " x " << c.Height;
    if (!c.Opens) {
      EXPECT_EQ(e.ErrorCode, erGraphicsNotOpened);
    }
  }
}

TEST_F(GraphCommands, ArgumentErrorsDrawNothingAndKeepTheCounter) {
  struct Case {
    int32_t Code;
    std::string Text;
    int32_t Error;
  };
  // The expected code tells which check comes first. A surplus argument, as in (\"Plot\", 1, 100,
  // 5), is reported as a missing right parenthesis, because nothing else is accepted after the
  // last argument.
  const Case cases[] = {
      {cmSetPoint, "\"Plot\", 1, 100)", erLParenExpected},
      {cmSetPoint, "(\"Plot\" 1, 100)", erCommaExpected},
      {cmSetPoint, "(\"Plot\", 1)", erCommaExpected},
      {cmSetPoint, "(\"Plot\", 1, 100", erRParenMissing},
      {cmSetPoint, "(\"Plot\", 1, 100, 5)", erRParenMissing},
      {cmSetPoint, "(\"Nope\", 1, 100)", erUnknownGraph},
      {cmSetPoint, "(\"Plot\", 1, 1 / 0)", erDivisionByZero},
      {cmLine, "(\"Plot\", 0, 100, 10)", erCommaExpected},
      {cmPlot, "(\"Other\", 5, 5)", erUnknownGraph},
      {cmClear, "(\"Other\")", erUnknownGraph},
      {cmClear, "\"Plot\"", erLParenExpected},
      {cmClearH, "(\"Plot\")", erCommaExpected},
      {cmClearV, "(\"Other\", 5)", erUnknownGraph},
      {cmSetColor, "(\"Plot\", 1, 2)", erCommaExpected},
      {cmSetColor, "(\"Other\", 1, 2, 3)", erUnknownGraph},
      {cmCloseGraph, "(\"Other\")", erUnknownGraph},
      {cmCloseGraph, "\"Plot\"", erLParenExpected},
      {cmCloseGraph, "(\"Plot\"", erRParenMissing},
      {cmOpenGraph, "(\"New\", 10 10)", erCommaExpected},
      // Every argument is read before the graph is looked up.
      {cmSetPoint, "(\"Nope\", 1, 1 / 0)", erDivisionByZero},
      {cmLine, "(\"Nope\", 0, 100, 10)", erCommaExpected},
      {cmClearV, "(\"Nope\", 5", erRParenMissing},
      {cmLet, "a = POINT(\"Nope\", 1 / 0, 1)", erDivisionByZero},
      {cmLet, "a = POINT(\"Nope\", 1, 1", erRParenMissing},
  };
  OpenPlot();
  Plot().Window->FBitmap.Canvas().SetPixel(0, 0, White);  // a white corner for CLEAR to wipe
  for (const Case& c : cases) {
    // Keeps only the opening line and drops the previous case; the two indexes then point at the
    // start of the line appended next.
    e.Prog->Lines.resize(1);
    e.Prog->LineIndex = 1;
    e.Prog->CommandIndex = 0;
    AppendRaw(c.Code, c.Text);
    EXPECT_EQ(Step(), -1) << c.Text;
    EXPECT_EQ(e.ErrorCode, c.Error) << c.Text;
    EXPECT_EQ(e.ErrorColumn, 1) << c.Text;
    EXPECT_EQ(Line(), 1) << c.Text;
    // The white corner would be gone if a failing CLEAR wiped before its checks. The same goes for
    // the pen, the last point and the graph count below: arguments must be checked in full before
    // anything changes.
    EXPECT_EQ(Lit(), (Points{{0, 0}})) << c.Text;
    EXPECT_EQ(Plot().PenColor, White) << c.Text;
    EXPECT_EQ(Plot().LastX, 0) << c.Text;
    EXPECT_EQ(e.Grafs->Count(), 1u) << c.Text;
  }
}

TEST_F(GraphCommands, PointsCountRowsUpFromBelowThePicture) {
  OpenPlot();
  // Row = 100 - y: y 100 is the top row 0 and y 1 is the bottom row 99.
  EXPECT_EQ(RunLines({"SETPOINT(\"Plot\", 10, 100)", "SETPOINT(\"Plot\", 11, 1)"}), 1);
  EXPECT_EQ(Lit(), (Points{{10, 0}, {11, 99}}));
  EXPECT_EQ(Plot().LastX, 11);
  EXPECT_EQ(Plot().LastY, 99);
  EXPECT_EQ(RunLines({"SETPOINT(\"Plot\", 10.9, 0)"}), 1);
  EXPECT_EQ(Lit().size(), 2u);  // row 100 is below the picture
  // The last point moves even when the pixel falls outside the picture. 10.9 is truncated to 10,
  // and y 0 becomes row 100.
  EXPECT_EQ(Plot().LastX, 10);
  EXPECT_EQ(Plot().LastY, 100);
}

TEST_F(GraphCommands, PlotStartsAtTheTopLeftAndLeavesItsEndOut) {
  OpenPlot();
  // A new graph has its last point at pixel {0, 0}, so this draws x 0 to 3 and leaves {4, 0} for
  // the next PLOT to start with.
  EXPECT_EQ(RunLines({"PLOT(\"Plot\", 4, 100)"}), 1);
  EXPECT_EQ(Lit(), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(Plot().LastX, 4);
  EXPECT_EQ(Plot().LastY, 0);
  EXPECT_EQ(RunLines({"PLOT(\"Plot\", 4, 100)"}), 1);  // to the last point itself
  EXPECT_EQ(Lit().size(), 4u);
  // y 97 is row 3, so rows 0 to 2 of column 4 are coloured. Leaving the end out means that joined
  // lines draw their shared pixel once.
  EXPECT_EQ(RunLines({"PLOT(\"Plot\", 4, 97)"}), 1);
  EXPECT_EQ(Lit(), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}}));
}

TEST_F(GraphCommands, LineColoursUpToItsEndPoint) {
  OpenPlot();
  EXPECT_EQ(RunLines({"LINE(\"Plot\", 0, 50, 10, 50)"}), 1);
  Points row50;
  for (int x = 0; x < 10; ++x) row50.insert({x, 50});
  EXPECT_EQ(Lit(), row50);
  EXPECT_EQ(Plot().LastX, 10);
  EXPECT_EQ(Plot().LastY, 50);
  EXPECT_EQ(RunLines({"LINE(\"Plot\", 20, 10, 20, 10)"}), 1);  // both ends one pixel: nothing
  EXPECT_EQ(Lit(), row50);
  EXPECT_EQ(Plot().LastX, 20);
  // The last point follows the end of LINE even when nothing was drawn: 100 - 10 = 90.
  EXPECT_EQ(Plot().LastY, 90);
}

TEST_F(GraphCommands, FarEndsAreClippedQuickly) {
  OpenPlot();
  // The first line spans 4000000000 pixels, more than an int32_t can hold, and walking them one by
  // one would be slow. 1E300 and 3E9 do not fit the type either, so they must be limited before
  // conversion.
  EXPECT_EQ(RunLines({"LINE(\"Plot\", -2000000000, 50, 2000000000, 50)", "SETPOINT(\"Plot\", 1E300, -1E300)",
                      "LINE(\"Plot\", 0, 3E9, 0, -3E9)"}),
            1);
  // 200 pixels of the row and 100 of the column share {0, 50}, which makes 299. The point at 1E300
  // adds none.
  EXPECT_EQ(Lit().size(), 200u + 99u);  // row 50 and column 0
  EXPECT_EQ(Plot().LastX, 0);
  // An end at y = -3E9 lies far below the picture; its row stops at the largest value instead of
  // wrapping to a negative one.
  EXPECT_EQ(Plot().LastY, INT32_MAX);
}

TEST_F(GraphCommands, SetColorCarriesComponentsWithoutClamping) {
  OpenPlot();
  struct Case {
    std::string Components;
    int32_t PenColor;
    int32_t Drawn;
  };
  // The pen is red + 256 * green + 65536 * blue, with each component truncated but not limited.
  // Red 300 therefore spills into green (0x12C). Drawing keeps the low 24 bits: blue 256 gives
  // 0x1000000 and draws black, and -1 draws white.
  const Case cases[] = {
      {"255, 0, 0", 0x0000FF, 0x0000FF},       {"0, 255, 0", 0x00FF00, 0x00FF00},
      {"0, 0, 255", 0xFF0000, 0xFF0000},       {"300, 0, 0", 300, 300},
      {"1.9, 2.9, 3.9", 0x030201, 0x030201},   {"0, 0, 256", 0x1000000, 0},
      {"-1, 0, 0", -1, White},                 {"0, 0, 511", 0x1FF0000, 0xFF0000},
  };
  int x = 0;
  for (const Case& c : cases) {
    const std::string point = std::to_string(x);
    // Each case draws in its own column of the top row, so an earlier colour cannot be mistaken
    // for this one.
    EXPECT_EQ(RunLines({"SETCOLOR(\"Plot\", " + c.Components + ")", "SETPOINT(\"Plot\", " + point + ", 100)"}), 1);
    EXPECT_EQ(Plot().PenColor, c.PenColor) << c.Components;
    EXPECT_EQ(Pixel(x, 0), c.Drawn) << c.Components;
    ++x;
  }
}

TEST_F(GraphCommands, ClearingBlackensAndKeepsThePenColour) {
  OpenPlot();
  EXPECT_EQ(RunLines({"SETCOLOR(\"Plot\", 0, 255, 0)", "LINE(\"Plot\", 0, 100, 200, 100)",
                      "LINE(\"Plot\", 5, 100, 5, 0)", "CLEARH(\"Plot\", 0)"}),
            1);
  Points column5;
  // Starts at row 1 because CLEARH also wiped the crossing at {5, 0}. The line itself ran to row
  // 100 exclusive, so it filled the column down to row 99.
  for (int row = 1; row < 100; ++row) column5.insert({5, row});
  EXPECT_EQ(Lit(), column5);  // y = 0 in CLEARH is the top row
  EXPECT_EQ(Plot().PenColor, 0x00FF00);
  EXPECT_EQ(RunLines({"CLEARV(\"Plot\", 5)"}), 1);
  EXPECT_TRUE(Lit().empty());
  EXPECT_EQ(RunLines({"LINE(\"Plot\", 8, 90, 9, 90)"}), 1);  // the black pen did not change PenColor
  EXPECT_EQ(Lit(), (Points{{8, 10}}));
  EXPECT_EQ(Pixel(8, 10), 0x00FF00);
  EXPECT_EQ(RunLines({"CLEAR(\"Plot\")"}), 1);
  EXPECT_TRUE(Lit().empty());
  // CLEAR wipes pixels only: the last point is still the end of the line above, x 9 and row 100 -
  // 90 = 10.
  EXPECT_EQ(Plot().LastX, 9);
  EXPECT_EQ(Plot().LastY, 10);
  EXPECT_EQ(RunLines({"CLEARH(\"Plot\", 100) : CLEARV(\"Plot\", -1)"}), 1);  // outside: nothing, no error
}

TEST_F(GraphCommands, PointReadsColoursAndReportsAnUnknownGraph) {
  OpenPlot();
  // An untouched pixel reads 0, while places outside the picture read -1, which no drawn pixel can
  // hold. y 0 is such a place, since it means row 100. The colour 300 comes back whole because it
  // fits in 24 bits.
  EXPECT_EQ(RunLines({"a = POINT(\"Plot\", 10, 100)", "SETPOINT(\"Plot\", 10, 100)", "b = POINT(\"plot\", 10, 100)",
                      "SETCOLOR(\"Plot\", 300, 0, 0) : SETPOINT(\"Plot\", 0, 1)", "c = POINT(\"Plot\", 0, 1)",
                      "d = POINT(\"Plot\", 10, 0)", "f = POINT(\"Plot\", -1, 50)"}),
            1);
  EXPECT_EQ(Num("A"), 0);
  EXPECT_EQ(Num("B"), White);
  EXPECT_EQ(Num("C"), 300);
  EXPECT_EQ(Num("D"), -1);
  EXPECT_EQ(Num("F"), -1);
  // CLOSEGRAPH itself succeeds, and the -1 comes from POINT: an unknown graph is an error, not the
  // value -1 that a place outside the picture gives.
  EXPECT_EQ(RunLines({"CLOSEGRAPH(\"Plot\")", "g = POINT(\"Plot\", 10, 100)"}), -1);
  EXPECT_EQ(e.ErrorCode, erUnknownGraph);
  EXPECT_EQ(ErrorText(e), "Error 31: Unknown graph");
  EXPECT_EQ(e.Grafs->Count(), 0u);
}

TEST_F(GraphCommands, CloseGraphDestroysTheWindow) {
  OpenPlot();
  // QPointer turns null when its object is destroyed, so the window can be checked after its end.
  // No events are processed in between, so the destruction has to be immediate.
  QPointer<TForm4> window = Plot().Window;
  EXPECT_EQ(RunLines({"CLOSEGRAPH(\"PLOT\")"}), 1);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(e.Grafs->Count(), 0u);
  EXPECT_EQ(RunLines({"CLOSEGRAPH(\"Plot\")"}), -1);
  EXPECT_EQ(e.ErrorCode, erUnknownGraph);
}

TEST_F(GraphCommands, HiddenGraphKeepsDrawingAndShowsItAgain) {
  OpenPlot();
  // Closing the window only hides it; its record and bitmap stay usable.
  Plot().Window->close();
  EXPECT_EQ(RunLines({"SETPOINT(\"Plot\", 7, 99)", "x = POINT(\"Plot\", 7, 99)"}), 1);
  EXPECT_EQ(Num("X"), White);
  Plot().Window->show();
  QCoreApplication::processEvents();
  const QImage shown = Plot().Window->PaintBox->grab().toImage();
  // Row 100 - 99 = 1. The mask removes the alpha byte that QImage::pixel puts on top.
  EXPECT_EQ(shown.pixel(7, 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(GraphCommands, DrawingCommandsRepaintThePicture) {
  OpenPlot();
  TForm4& window = *Plot().Window;
  QCoreApplication::processEvents();
  EXPECT_EQ(RunLines({"SETCOLOR(\"Plot\", 255, 0, 0) : LINE(\"Plot\", 2, 100, 6, 100)"}), 1);
  const QImage shown = window.PaintBox->grab().toImage();
  // The pen value is 0x0000FF for red, but Qt gives 0xFF0000. Column 6 stays black as the end of
  // the line.
  EXPECT_EQ(shown.pixel(2, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown.pixel(6, 0) & 0xFFFFFF, 0u);
}

// Counts the paints that reach a widget.
class TPaintCounter : public QObject {
 public:
  // The filter sees the widget's events before the widget does. The counter must live as long as
  // the paints are to be counted; Qt drops the filter when the counter is destroyed.
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int Paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    // Passes on the base result, which is false, so the widget still gets the event and really
    // paints.
    return QObject::eventFilter(watched, event);
  }
};

// However many drawing commands run between two rounds of the event loop, the picture is painted once, and a
// drawing after that paint is painted again, also after the window was hidden and shown.
TEST_F(GraphCommands, DrawingCommandsBetweenTwoEventRoundsArePaintedOnce) {
  OpenPlot();
  TForm4& window = *Plot().Window;
  // Lets the paints caused by opening the window happen before the counter is attached, so
  // counting starts at a clean 0.
  QCoreApplication::processEvents();
  TPaintCounter counter(window.PaintBox);
  // 400 drawing commands run without a round of the event loop, so their repaint requests must
  // merge into one.
  EXPECT_EQ(RunLines({"FOR I = 1 TO 200 : SETPOINT(\"Plot\", I, 50) : PLOT(\"Plot\", I, 60) : NEXT I"}), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.Paints, 1);
  EXPECT_FALSE(window.RepaintPending());
  EXPECT_EQ(RunLines({"SETPOINT(\"Plot\", 5, 5)"}), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.Paints, 2);

  window.close();
  // Drawing while hidden must not leave a pending request that blocks later ones; the drawing
  // after show has to be painted again.
  EXPECT_EQ(RunLines({"SETPOINT(\"Plot\", 6, 6)"}), 1);
  QCoreApplication::processEvents();
  window.show();
  QCoreApplication::processEvents();
  // Showing may cause more than one paint, so the count is taken as a new base, and only the paint
  // for the next drawing is checked exactly.
  const int afterShow = counter.Paints;
  EXPECT_GT(afterShow, 2);
  EXPECT_EQ(RunLines({"SETPOINT(\"Plot\", 7, 7)"}), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.Paints, afterShow + 1);
}

TEST_F(GraphCommands, ResetClosesEveryGraph) {
  OpenPlot();
  EXPECT_EQ(RunLines({"OPENGRAPH(\"Second\", 10, 10)"}), 1);
  EXPECT_EQ(e.Grafs->Count(), 2u);
  // Resetting the run closes the graphs although no CLOSEGRAPH was run.
  ResetRunContext(e);
  EXPECT_EQ(e.Grafs->Count(), 0u);
}

}  // namespace
