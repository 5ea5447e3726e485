// Unit6: the Help window: the manual in twelve chapters on twelve tabs.
#include "Unit6.h"

#include "PageControl.h"

#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <array>
#include <string>

// The chapters live in the library's resource file, which the linker keeps only when something names it.
static void InitHelpResource() { Q_INIT_RESOURCE(help); }

namespace ide {

namespace {

// Position follows the stored number: chapter n is at [n - 1]. Reordering the entries would put
// wrong texts under the captions in Pages, which refer to chapters by that number.
constexpr const char* ChapterFiles[HelpChapterCount] = {
    "01-foreword.txt",          "02-development-environment.txt", "03-variables-and-expressions.txt",
    "04-commands.txt",          "05-functions.txt",               "06-graphics.txt",
    "07-files.txt",             "08-receiver-control.txt",        "09-errors.txt",
    "10-syntax-summary.txt",    "11-programming-examples.txt",    "12-run-time-module.txt",
};

// The files are read once, at the first call, and the static array then lives until the program
// exits. That is what lets HelpChapter hand out bare pointers into these strings.
const std::array<std::string, HelpChapterCount>& Chapters() {
  static const std::array<std::string, HelpChapterCount> chapters = [] {
    // The resource must be registered before the loop, or the ":/" paths would not be found.
    InitHelpResource();
    std::array<std::string, HelpChapterCount> texts;
    for (int i = 0; i < HelpChapterCount; ++i) {
      QFile file(QStringLiteral(":/varnex-ide/help/") + QString::fromLatin1(ChapterFiles[i]));
      // A chapter that cannot be opened stays an empty string, so its tab shows a blank memo and
      // the others are unaffected.
      if (file.open(QIODevice::ReadOnly)) texts[i] = file.readAll().toStdString();
    }
    return texts;
  }();
  return chapters;
}

// Program lines keep their layout: this chapter's memo does not wrap.
constexpr int ExamplesChapter = 11;

// Tab order: caption, memo name and the stored chapter each page shows.
struct TPage {
  const char* Caption;
  const char* Memo;
  // The 1-based number that HelpChapter takes, not the tab's position: the ninth tab shows chapter
  // 11, while the tenth and eleventh show chapters 9 and 10.
  int Chapter;
};
constexpr TPage Pages[HelpChapterCount] = {
    {"Foreword", "Memo11", 1},
    {"Integrated Development Enviroment", "Memo1", 2},
    {"Variables and expressions", "Memo2", 3},
    {"Commands", "Memo3", 4},
    {"Functions", "Memo4", 5},
    {"Graphics", "Memo5", 6},
    {"Files", "Memo6", 7},
    {"Receiver control", "Memo7", 8},
    {"Programming examples", "Memo8", 11},
    {"Errors", "Memo9", 9},
    {"Syntax summary", "Memo10", 10},
    {"Run Time Module", "Memo12", 12},
};

// Enter and Escape press the Close button wherever the focus is, as a default and cancel button would.
class TCloseKeys : public QObject {
 public:
  // The button is the parent, so the filter is deleted with the button it points to.
  explicit TCloseKeys(QPushButton* button) : QObject(button), FButton(button) {}

 protected:
  // A filter sees the key before the watched widget does. Returning true ends its handling there,
  // so one key press caught in a memo does not travel on to the form and click a second time.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        FButton->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPushButton* FButton;
};

// Panel1's OnResize.
class TPanelResize : public QObject {
 public:
  // Owned by the form it calls, so FForm cannot outlive its target.
  explicit TPanelResize(TForm6* form) : QObject(form), FForm(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The panel already has its new width when this event arrives, so the button can be centred at
    // once. The event is passed on for the panel's own handling.
    if (event->type() == QEvent::Resize) FForm->Panel1Resize();
    return QObject::eventFilter(watched, event);
  }

 private:
  TForm6* FForm;
};

}  // namespace

// Accepts 1 to 12; 0 or 13 gives an empty text instead of reading outside the array. The caller
// must not free the result.
const char* HelpChapter(int storedIndex) {
  if (storedIndex < 1 || storedIndex > HelpChapterCount) return "";
  return Chapters()[static_cast<size_t>(storedIndex - 1)].c_str();
}

// A dialog-type window is kept in front of its owner by the window manager; it keeps the buttons of a main window.
TForm6::TForm6(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form6"));
  setWindowTitle(QStringLiteral("VARNEX Help"));
  resize(579, 436);
  setMinimumSize(500, 300);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  setFont(font);

  PageControl1 = new TPageControl(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(35);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Button1 = new QPushButton(QStringLiteral("Close"), Panel1);
  Button1->setObjectName(QStringLiteral("Button1"));
  // The x of 0 is provisional, as Panel1Resize sets it at each resize; the y of 6 is kept.
  Button1->setGeometry(0, 6, 75, 23);
  // Outside a QDialog this does not bring Enter from other widgets to the button; TCloseKeys does
  // that.
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
  // Installed after Button1 is created, because Panel1Resize uses the button without a null check.
  Panel1->installEventFilter(new TPanelResize(this));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PageControl1);
  layout->addWidget(Panel1);

  // One filter object serves the form and all the memos.
  auto* closeKeys = new TCloseKeys(Button1);
  installEventFilter(closeKeys);
  QFont fixed(QStringLiteral("Lucida Console"));
  fixed.setPixelSize(15);
  fixed.setStyleHint(QFont::TypeWriter);
  for (int i = 0; i < HelpChapterCount; ++i) {
    const TPage& page = Pages[i];
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
    auto* memo = new QPlainTextEdit(sheet);
    memo->setObjectName(QString::fromLatin1(page.Memo));
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A filter receives only the events of objects it is installed on, so the form's installation
    // alone would let a focused memo handle the keys first.
    memo->installEventFilter(closeKeys);
    if (page.Chapter == ExamplesChapter) {
      memo->setFont(fixed);
      memo->setLineWrapMode(QPlainTextEdit::NoWrap);
      memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
      memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The text is copied into a QString, decoded as UTF-8, so the chapter files have to be in that
    // encoding.
    memo->setPlainText(QString::fromStdString(HelpChapter(page.Chapter)));
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(memo);
    PageControl1->addTab(sheet, QString::fromLatin1(page.Caption));
  }
  PageControl1->setCurrentIndex(0);

  // Centres on the owner's screen, or on the primary one without an owner; with no screen the
  // position is left alone. Adding area.x() and area.y() keeps the window on the right monitor: at
  // 579 by 436 on a 1920 by 1080 screen starting at x 1920, it moves to (2590, 322).
  if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
}

// Closing only hides the form unless Qt::WA_DeleteOnClose is set, which the constructor does not
// do.
void TForm6::Button1Click() { close(); }

// With the panel 579 wide and the button 75, x becomes (579 - 75) / 2 = 252.
void TForm6::Panel1Resize() { Button1->move((Panel1->width() - Button1->width()) / 2, Button1->y()); }

}  // namespace ide
