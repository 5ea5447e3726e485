// okno_RTM: the run-time window: lists the program folder, loads a program and starts, pauses and aborts it.
#include "okno_RTM.h"

#include "Dialogs.h"
#include "Execute.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "Text.h"
#include "TformAbout.h"
#include "Unit5.h"
#include "WindowRun.h"
#include "ZeqLogo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace rtm {

const char MainCaption[] = "VARNEX Run-Time";
const char ApplicationTitle[] = "VARNEX RTM";

namespace {

constexpr int ClientWidth = 287;
constexpr int ClientHeight = 85;
constexpr int StatusHeight = 19;
// The line read's count: a piece holds at most one byte less.
constexpr int ReadCount = 65534;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool EndsWithVxp(std::string_view name) { return name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".vxp"; }

FILE* OpenFile(const std::string& name) {
  FILE* file = std::fopen(name.c_str(), "r");
  if (!file) return nullptr;
  // A folder opens for reading here but holds no text.
  struct stat status {};
  if (::fstat(::fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

// Program files come from a file system that ignores case, where "Scan.VXP" is found as "Scan.vxp": when the name
// itself is missing, the first entry of its folder that differs from it only in the case of the extension is
// opened in its place.
FILE* OpenProgramFile(const std::string& name) {
  if (FILE* file = OpenFile(name)) return file;
  if (!EndsWithVxp(name)) return nullptr;
  const size_t slash = name.rfind('/');
  // The folder without its last separator; the root keeps its one.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::string_view stem = std::string_view(file).substr(0, file.size() - 4);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return nullptr;
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate(entry->d_name);
    if (candidate.size() == file.size() && candidate.substr(0, stem.size()) == stem && EndsWithVxp(candidate)) {
      found = std::string(candidate);
      break;
    }
  }
  ::closedir(dir);
  if (found.empty()) return nullptr;
  const std::string path = slash == std::string::npos ? found : name.substr(0, slash + 1) + found;
  return OpenFile(path);
}

// The file's text encoding, from all its bytes; the file is read again from its start afterwards.
platform::TTextEncoding FileEncodingOf(FILE* file) {
  std::string bytes;
  char block[65536];
  size_t read;
  while ((read = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, read);
  std::rewind(file);
  return platform::FileEncoding(bytes);
}

struct TFileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// A 32 x 16 glyph pair: the shape in its colour at the left, greyed at the right.
QPixmap GlyphPair(const QColor& colour, const std::function<void(QPainter&)>& shape) {
  QPixmap pair(32, 16);
  pair.fill(Qt::transparent);
  QPainter painter(&pair);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QColor(0, 0, 0));
  painter.setBrush(colour);
  shape(painter);
  painter.translate(16, 0);
  painter.setPen(QColor(128, 128, 128));
  painter.setBrush(QColor(160, 160, 160));
  shape(painter);
  return pair;
}

QIcon IconOf(const QPixmap& pair) {
  QIcon icon;
  icon.addPixmap(pair.copy(0, 0, 16, 16), QIcon::Normal);
  icon.addPixmap(pair.copy(16, 0, 16, 16), QIcon::Disabled);
  return icon;
}

}  // namespace

TForm1::TForm1(int32_t hostId, THostParams params, THostCallback callback)
    : TPluginWindow(hostId, params, callback) {
  CreateComponents();
  FRunContext = std::make_unique<TExecute>(this, params, callback);
  if (FRunContext->Console) FRunContext->Console->hide();
  CreateProgramFolder();
  platform::SetModuleTitle(ApplicationTitle);
  FillProgramList();
  SetRtmState(rtmNoProgram);
}

TForm1::~TForm1() {
  // The Console is a child of this window: the context goes first, while its windows still exist (unless a
  // command of its own is still on the stack, which then takes it).
  FRun.Release();
}

void TForm1::CreateComponents() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(MainCaption));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(ClientWidth, ClientHeight);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  setFont(font);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);

  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setGeometry(5, 5, 277, 22);
  ComboBox1->setEditText(QStringLiteral("--- Select program --"));
  connect(ComboBox1, &QComboBox::activated, this, [this](int) { ComboBox1Click(); });
  // Keys reach the box itself, which has the focus and passes them on to its line edit directly.
  ComboBox1->installEventFilter(this);

  StartImage = GlyphPair(QColor(0, 128, 0), [](QPainter& p) {
    p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
  });
  StopImage = GlyphPair(QColor(0, 0, 160), [](QPainter& p) {
    p.drawRect(3, 2, 3, 12);
    p.drawRect(9, 2, 3, 12);
  });
  const QPixmap abortGlyph = GlyphPair(QColor(192, 0, 0), [](QPainter& p) { p.drawRect(3, 3, 10, 10); });
  const QPixmap browseGlyph = GlyphPair(QColor(224, 192, 64), [](QPainter& p) {
    p.drawPolygon(QPolygon({QPoint(1, 4), QPoint(6, 4), QPoint(7, 6), QPoint(14, 6), QPoint(14, 13),
                            QPoint(1, 13)}));
  });

  const auto makeButton = [this](const char* name, const char* caption, int left, const QPixmap& glyph) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 33, 75, 25);
    button->setIcon(IconOf(glyph));
    button->setIconSize(QSize(16, 16));
    // The glyph stands right of the caption.
    button->setLayoutDirection(Qt::RightToLeft);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
  };
  Start = makeButton("Start", "Start", 5, StartImage);
  Abort = makeButton("Abort", "Abort", 85, abortGlyph);
  Browse = makeButton("Browse", "Browse", 165, browseGlyph);
  connect(Start, &QPushButton::clicked, this, [this] { StartClick(); });
  connect(Abort, &QPushButton::clicked, this, [this] { AbortClick(); });
  connect(Browse, &QPushButton::clicked, this, [this] { Button2Click(); });

  PaintBoxZEQlogo = new TPaintBox(this);
  PaintBoxZEQlogo->setObjectName(QStringLiteral("PaintBoxZEQlogo"));
  PaintBoxZEQlogo->setGeometry(245, 37, ZeqLogoWidth, ZeqLogoHeight);
  PaintBoxZEQlogo->OnPaint = [this](QPainter& painter) { PaintBoxZEQlogoPaint(painter); };
  PaintBoxZEQlogo->OnClick = [this] { PaintBoxZEQlogoClick(); };

  Status = new QStatusBar(this);
  Status->setObjectName(QStringLiteral("Status"));
  Status->setSizeGripEnabled(false);
  Status->setGeometry(0, ClientHeight - StatusHeight, ClientWidth, StatusHeight);
  StatusPanel = new QLabel(Status);
  StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  StatusPanel->setMinimumWidth(500);
  Status->addWidget(StatusPanel);

  // Centred on the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - ClientWidth) / 2, area.y() + (area.height() - ClientHeight) / 2);
  }
}

std::string TForm1::StatusText() const { return StatusPanel->text().toStdString(); }

void TForm1::SetRtmState(int32_t state) {
  struct TRow {
    bool Start;
    const char* Caption;
    bool Running;  // the Pause glyph
    bool Abort;
    bool Browse;
    bool Combo;
    const char* Status;
  };
  static constexpr TRow rows[] = {
      {false, "Start", false, false, true, true, "No program loaded"},
      {false, "Start", false, false, false, false, "Checking the program"},
      {true, "Start", false, false, true, true, "Ready"},
      {true, "Pause", true, true, false, false, "Running"},
      {true, "Start", false, true, false, false, "Paused"},
  };
  if (state < 0 || state >= static_cast<int32_t>(std::size(rows))) return;
  const TRow& row = rows[state];
  FRtmState = state;
  Start->setEnabled(row.Start);
  Start->setText(QString::fromLatin1(row.Caption));
  Start->setIcon(IconOf(row.Running ? StopImage : StartImage));
  Abort->setEnabled(row.Abort);
  Browse->setEnabled(row.Browse);
  ComboBox1->setEnabled(row.Combo);
  StatusPanel->setText(QString::fromLatin1(row.Status));
  TForm5* console = FRunContext ? FRunContext->Console : nullptr;
  if (console) {
    if (state == rtmReady) console->hide();
    if (state == rtmRunning && console->isHidden()) console->show();
  }
}

// The entries of the program folder whose names end in ".vxp" in any case, in the folder's own order. The text
// stays as it was ("--- Select program --" at first): Qt would show the first item once there is one, as if it
// had been chosen.
void TForm1::FillProgramList() {
  const QString text = ComboBox1->currentText();
  ComboBox1->clear();
  if (DIR* dir = ::opendir(ProgramFolder)) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (!EndsWithVxp(name)) continue;
      // The name is cut at its first ".vxp", in any case.
      ComboBox1->addItem(QString::fromStdString(std::string(name.substr(0, Lower(name).find(".vxp")))));
    }
    ::closedir(dir);
  }
  ComboBox1->setCurrentIndex(-1);
  ComboBox1->setEditText(text);
}

// Disabling the box takes the focus from it, and its line edit then reports a text that equals an item as chosen:
// that second load, run in the middle of the first one's disabling, is ignored.
bool TForm1::LoadSelectedProgram() {
  if (FClosed || !FRunContext || FRtmState == rtmLoading) return false;
  SetRtmState(rtmLoading);
  TProgram& prog = *FRunContext->Prog;
  ClearProgram(prog);
  ResetRunContext(*FRunContext);
  std::string name = ComboBox1->currentText().toStdString();
  if (!EndsWithVxp(name)) name += ".vxp";
  if (name.find('/') == std::string::npos) name = std::string(ProgramFolder) + "/" + name;
  const std::unique_ptr<FILE, TFileCloser> file(OpenProgramFile(name));
  if (!file) {
    SetRtmState(rtmNoProgram);
    platform::ShowModuleMessage("Unable to open the program " + name);
    return false;
  }
  SetProgramEncoding(*FRunContext, FileEncodingOf(file.get()));
  const std::unique_ptr<char[]> piece(new (std::nothrow) char[ReadCount]);
  bool compiled = piece != nullptr;
  while (compiled && std::fgets(piece.get(), ReadCount, file.get())) {
    if (!prog.AddLine(std::string_view(piece.get(), std::strlen(piece.get())))) compiled = false;
  }
  // A file that could not be read to its end is not the program.
  if (std::ferror(file.get())) compiled = false;
  SetRtmState(compiled ? rtmReady : rtmNoProgram);
  return compiled;
}

void TForm1::ComboBox1Click() { LoadSelectedProgram(); }

void TForm1::Button2Click() {
  std::string path = ProgramFolder;
  if (!platform::Dialogs().OpenFileName("Open", ProgramFilter, path)) return;
  ComboBox1->setEditText(QString::fromStdString(path));
  LoadSelectedProgram();
}

void TForm1::StartClick() {
  if (Start->text() != QLatin1String("Start")) {
    FStopRequest = 1;
    TWindowRun::Wake();
    return;
  }
  if (FClosed || !FRunContext) return;
  if (FLastResult == 1 || !FRunContext->Prog->CurrentCommand()) ResetRunContext(*FRunContext);
  FStopRequest = 0;
  FRunResult = 0;
  SetRtmState(rtmRunning);
  // After Abort and Start while a run was still going on, that run goes on as this one.
  FRun.Start();
}

// The run looks at FStopRequest after a command only when woken: Pause, Abort and the close wake it.
uint32_t TForm1::GoesOn() { return FStopRequest ? 0 : AnyCommands; }

uint32_t TForm1::Executed(int result) {
  FRunResult = result;
  return result == 0 ? GoesOn() : 0;
}

void TForm1::Finished() {
  if (FRunResult == -1) {
    platform::ShowModuleMessage(RunErrorMessage(*FRunContext));
    if (FClosed) return;
    SetRtmState(rtmPaused);
  } else if (FRunResult == 1) {
    QApplication::beep();
    platform::ShowModuleMessage("Program ended");
    if (FClosed) return;
    SetRtmState(rtmReady);
  } else {
    SetRtmState(rtmPaused);
    const TProgram& prog = *FRunContext->Prog;
    if (prog.LineIndex == 0 && prog.CommandIndex == 0) SetRtmState(rtmReady);
  }
}

void TForm1::AbortClick() {
  FStopRequest = 1;
  if (FClosed || !FRunContext) return;
  ResetRunContext(*FRunContext);
  SetRtmState(rtmReady);
  TWindowRun::Wake();
}

void TForm1::FormClose() {
  FStopRequest = 1;
  if (FClosed) return;
  FClosed = 1;
  FRun.Release();
  SendWindowMessage(hcWindowClosed);
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ComboBox1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ComboBox1Click();
      return true;
    }
  }
  return TPluginWindow::eventFilter(watched, event);
}

void TForm1::PaintBoxZEQlogoPaint(QPainter& painter) {
  // The form's colour is the button face.
  PaintZeqLogo(painter, palette().color(backgroundRole()).rgb(), palette().color(QPalette::ButtonText).rgb());
}

void TForm1::PaintBoxZEQlogoClick() { ShowAboutBoxFor(this, FModule); }

}  // namespace rtm
