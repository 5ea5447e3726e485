// The window's make-up: the state table, the logo and the About window.
#include "RtmFixture.h"

#include "ModalDialogs.h"
#include "TformAbout.h"
#include "ZeqLogo.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace {

using RtmWindowTest = RtmTest;

TEST_F(RtmWindowTest, ComponentsCarryTheirNames) {
  rtm::TForm1& form = MakeForm();
  // findChild matches the object name, so a control whose name was changed comes back null here,
  // while the members used below would still work.
  for (const char* name : {"ComboBox1", "Start", "Abort", "Browse", "Status", "PaintBoxZEQlogo"})
    EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  EXPECT_TRUE(form.ComboBox1->isEditable());
  // Positions follow from 75-pixel buttons with gaps of 5: 5 + 75 + 5 = 85, then 165, then 245,
  // where the logo starts. The logo ends at 245 + 37 = 282, which is also the right edge of the
  // combo box, 5 + 277.
  EXPECT_EQ(form.Start->geometry(), QRect(5, 33, 75, 25));
  EXPECT_EQ(form.Abort->geometry(), QRect(85, 33, 75, 25));
  EXPECT_EQ(form.Browse->geometry(), QRect(165, 33, 75, 25));
  EXPECT_EQ(form.PaintBoxZEQlogo->geometry(), QRect(245, 37, 37, 17));
  EXPECT_EQ(form.ComboBox1->x(), 5);
  EXPECT_EQ(form.ComboBox1->width(), 277);
  EXPECT_EQ(form.StartImage.size(), QSize(32, 16));
  EXPECT_EQ(form.StopImage.size(), QSize(32, 16));
  // The state test below tells the two glyphs apart by their pixels, which works only while the
  // images differ.
  EXPECT_NE(form.StartImage.toImage(), form.StopImage.toImage());
}

// A message box of the launcher's own leaves Qt's display name as it was, so the window system shows the
// window's title exactly as set afterwards.
TEST_F(RtmWindowTest, TheTitleStaysExactAroundAMessageBox) {
  // Both values are taken before the form exists. The name alone is not enough, since Qt answers
  // with the application name when no display name is set.
  const bool unsetBefore = DisplayNameUnset();
  const QString nameBefore = QGuiApplication::applicationDisplayName();
  rtm::TForm1& form = MakeForm();
  EXPECT_EQ(form.windowTitle(), "VARNEX Run-Time");
  Dialogs.Queue(platform::mrOk);
  // The fixture's folder is new and holds no such program, so loading fails and shows the one
  // message box counted below.
  EXPECT_FALSE(Choose("missing"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Dialogs.Log.back().Caption, "VARNEX RTM");
  EXPECT_EQ(form.windowTitle(), "VARNEX Run-Time");
  EXPECT_EQ(DisplayNameUnset(), unsetBefore);
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), nameBefore);
}

// An icon's pixmap is asked for in normal mode by default, so a disabled button still gives its
// plain glyph. Both helpers convert to one format because QImage takes images of different formats
// as unequal.
QImage Glyph(const QPushButton& button) { return button.icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }
QImage Left(const QPixmap& pair) { return pair.copy(0, 0, 16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

struct TStateRow {
  int32_t State;
  bool Start;
  const char* Caption;
  bool PauseGlyph;
  bool Abort;
  bool Browse;
  bool Combo;
  const char* Status;
};

// States are written as plain numbers, so the rows also pin the numbering that SetRtmState takes.
constexpr TStateRow StateRows[] = {
    {0, false, "Start", false, false, true, true, "No program loaded"},
    {1, false, "Start", false, false, false, false, "Checking the program"},
    {2, true, "Start", false, false, true, true, "Ready"},
    {3, true, "Pause", true, true, false, false, "Running"},
    {4, true, "Start", false, true, false, false, "Paused"},
};

// Runs ten passes, five states with the console hidden and shown, because some states leave the
// console as they find it.
TEST_F(RtmWindowTest, EachStateSetsTheControlsAndTheConsole) {
  rtm::TForm1& form = MakeForm();
  TForm5* console = form.FRunContext->Console;
  for (const TStateRow& row : StateRows) {
    for (const bool consoleShown : {false, true}) {
      SCOPED_TRACE("state " + std::to_string(row.State) + (consoleShown ? ", Console shown" : ", Console hidden"));
      // From the opposite state first, so that every control has to change.
      form.SetRtmState(row.State == 3 ? 0 : 3);
      // Has to come after the first state change: entering state 3 shows the console and would
      // overwrite the value chosen here.
      console->setVisible(consoleShown);
      form.SetRtmState(row.State);
      EXPECT_EQ(form.RtmState(), row.State);
      EXPECT_EQ(form.Start->isEnabled(), row.Start);
      EXPECT_EQ(form.Start->text().toStdString(), row.Caption);
      EXPECT_EQ(Glyph(*form.Start), Left(row.PauseGlyph ? form.StopImage : form.StartImage));
      EXPECT_EQ(form.Abort->isEnabled(), row.Abort);
      EXPECT_EQ(form.Browse->isEnabled(), row.Browse);
      EXPECT_EQ(form.ComboBox1->isEnabled(), row.Combo);
      EXPECT_EQ(form.StatusText(), row.Status);
      // State 2 hides the console and state 3 shows it; in states 0, 1 and 4 it stays as set
      // above.
      const bool expectShown = row.State == 2 ? false : row.State == 3 ? true : consoleShown;
      // isHidden speaks of the console's own setting, so the form need not be on screen, and here
      // it never is.
      EXPECT_EQ(!console->isHidden(), expectShown);
    }
  }
}

TEST_F(RtmWindowTest, StatusTextIsTheStatusBarsPanel) {
  rtm::TForm1& form = MakeForm();
  form.SetRtmState(rtm::rtmReady);
  const auto* panel = form.Status->findChild<QLabel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->text().toStdString(), "Ready");
}

TEST_F(RtmWindowTest, LogoMixesTheFormColourAndTheButtonText) {
  rtm::TForm1& form = MakeForm();
  const QRgb window = form.palette().color(form.backgroundRole()).rgb();
  const QRgb text = form.palette().color(QPalette::ButtonText).rgb();
  // With equal colours a pixel would match both ends of the scale and the counts below would prove
  // nothing.
  ASSERT_NE(window, text);
  // grab renders in device pixels. At a scale of 2 it would give 74 by 34, and pixels would no
  // longer pair with table entries, hence the size check.
  const QImage image = form.PaintBoxZEQlogo->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(37, 17));
  int invisible = 0;
  int solid = 0;
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 37; ++x) {
      // The table runs row by row: x = 3, y = 2 reads entry 2 * 37 + 3 = 77.
      const uint8_t v = ZeqLogo[y * 37 + x];
      const QRgb pixel = image.pixel(x, y) | 0xFF000000u;
      EXPECT_EQ(pixel, ZeqLogoPixel(v, window, text) | 0xFF000000u) << x << "," << y;
      // Coverage 255 vanishes against the window; 0 is the button-text colour itself.
      if (v == 255) invisible += pixel == (window | 0xFF000000u);
      if (v == 0) solid += pixel == (text | 0xFF000000u);
      if (v != 255 && v != 0) continue;
      EXPECT_EQ(pixel, (v == 255 ? window : text) | 0xFF000000u) << x << "," << y;
    }
  }
  // Guards the end checks in the loop, which would pass unnoticed if neither value occurred.
  EXPECT_GT(invisible, 0);
  EXPECT_GT(solid, 0);
}

TEST_F(RtmWindowTest, LogoClickShowsTheAboutWindowWithoutStayingOnTop) {
  rtm::TForm1& form = MakeForm();
  form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  bool shown = false;
  Later([&] {
    ASSERT_NE(formAbout, nullptr);
    shown = true;
    EXPECT_EQ(formAbout->parentWidget(), &form);
    EXPECT_TRUE(formAbout->isModal());
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(formAbout->LabelName->text().toStdString(), "VARNEX RTM");
    // Ends the modal loop; without it the click call below would not return.
    formAbout->reject();
  });
  form.PaintBoxZEQlogoClick();
  // The queued action may not have run, or may have stopped at its assertion; this flag turns
  // either into a failure.
  EXPECT_TRUE(shown);
  EXPECT_EQ(formAbout, nullptr);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(RtmWindowTest, LogoClickKeepsANormalWindowNormal) {
  rtm::TForm1& form = MakeForm();
  Later([&] {
    ASSERT_NE(formAbout, nullptr);
    formAbout->reject();
  });
  form.PaintBoxZEQlogoClick();
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
