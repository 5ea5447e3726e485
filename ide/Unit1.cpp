// Unit1: the IDE main window: program editor, error list, tool bar, menus, program files and the debugger.
#include "Unit1.h"

#include "Dialogs.h"
#include "Execute.h"
#include "ListLines.h"
#include "ProgramFolder.h"
#include "SaveFile.h"
#include "Text.h"
#include "TformAbout.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "WindowRun.h"
#include "ZeqLogo.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

namespace ide {

// Runs the program editor's window: it loads, saves and prints a program, checks it, and runs or
// steps it. A check compiles the editor's lines into the run context's program, tries its jumps
// and resets the context; the modified flag of Lines stays set when it fails, which keeps Run and
// Step from starting. GoesOn, Executed and Finished then steer a started run and show where it
// stopped. A dialog or a run can outlast the window's closing, so handlers test FClosed again
// after each. Closing saves first, then tears down the helper windows and tells the host.
const char NewProgramName[] = "NewProgram.vxp";
const char MainCaption[] = "VARNEX Integrated Development Environment";
const char ApplicationTitle[] = "Varnex IDE";

namespace {

using platform::ShowModuleMessage;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Memo length of a document position range: every line break inside counts twice.
int CrlfLength(const QTextDocument& doc, int from, int to) {
  // Qt counts a line break as one character, so the number of blocks crossed is added: positions 3
  // to 10 with two breaks between them make 9.
  return (to - from) + (doc.findBlock(to).blockNumber() - doc.findBlock(from).blockNumber());
}

// Qt's count includes a final separator that is not text. For "ab" and "c" on two lines it is 5,
// and 5 - 1 + 2 - 1 gives 5, the length with two-character breaks.
int CrlfTotal(const QTextDocument& doc) { return doc.characterCount() - 1 + doc.blockCount() - 1; }

std::string ProgramFolderPath() {
  // The overload with an error code does not throw when the working directory cannot be found; the
  // result is then empty.
  std::error_code ignored;
  return std::filesystem::absolute(ProgramFolder, ignored).lexically_normal().string();
}

bool ReadProgramFile(const std::string& path, std::string& text, std::string& error) {
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) {
    error = "Cannot open file \"" + path + "\". " + file.errorString().toStdString();
    return false;
  }
  const QByteArray bytes = file.readAll();
  // readAll returns what it got even when reading breaks off, so only the file's error state tells
  // a cut text from a whole one. The caller's text is still untouched at this point.
  if (file.error() != QFileDevice::NoError) {
    error = "Cannot read file \"" + path + "\". " + file.errorString().toStdString();
    return false;
  }
  text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

void ReportFileError(const std::string& error) { platform::Dialogs().MessageDlg(error, platform::mtError, platform::mbOK); }

// A new program, and a program about to be checked, start from no compiled lines and a fresh run context, with
// the Console in view for what they will print.
void ClearRun(TExecute& context) {
  ClearProgram(*context.Prog);
  if (context.Console && !context.Console->isVisible()) context.Console->show();
  ResetRunContext(context);
}

void ShowWindow(QWidget* window) {
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

QPushButton* ToolButton(QWidget* panel, const char* name, QStyle::StandardPixmap glyph, const char* hint, int left,
                        int width) {
  auto* button = new QPushButton(panel);
  button->setObjectName(QLatin1String(name));
  button->setIcon(panel->style()->standardIcon(glyph));
  button->setToolTip(QLatin1String(hint));
  button->setGeometry(left, 10, width, 31);
  // A click on the button leaves the keyboard focus, and with it the caret, in the editor.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// ---- TMemoEdit ----

TMemoEdit::TMemoEdit(QWidget* parent) : QPlainTextEdit(parent) {}

int TMemoEdit::Room() const {
  const QTextDocument& doc = *document();
  const QTextCursor cursor = textCursor();
  const int selected = CrlfLength(doc, cursor.selectionStart(), cursor.selectionEnd());
  // The selection is given back because typed or pasted text replaces it: with 10 characters free
  // and 4 selected there is room for 14. The result is negative when the text is already longer
  // than MaxLength.
  return MaxLength - (CrlfTotal(doc) - selected);
}

void TMemoEdit::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown) OnKeyDown();
  int added = 0;
  const QString text = event->text();
  // Enter costs 2, as line breaks count twice in the length.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) added = 2;
  else if (!text.isEmpty() && (text[0] == '\t' || text[0].isPrint())) added = static_cast<int>(text.size());
  if (added > 0 && !isReadOnly() && added > Room()) {
    event->accept();
    QApplication::beep();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TMemoEdit::mousePressEvent(QMouseEvent* event) {
  // The base class moves the caret first, so that OnMouseDown reads the new place. The release
  // reports again because a drag may have made or ended a selection.
  QPlainTextEdit::mousePressEvent(event);
  if (OnMouseDown) OnMouseDown();
}

void TMemoEdit::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  if (OnMouseDown) OnMouseDown();
}

// Pasted or dropped text is cut where it would pass MaxLength; a line break is never split.
void TMemoEdit::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || !source || !source->hasText()) return;
  QString text = source->text();
  // Pairs are replaced before single carriage returns; the other way round each pair would become
  // two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace('\r', '\n');
  int room = Room();
  qsizetype taken = 0;
  for (; taken < text.size(); ++taken) {
    // With room for 3, the text "ab", a break and "c" is cut after "ab": 1 is left and the break
    // needs 2.
    const int cost = text[taken] == '\n' ? 2 : 1;
    if (cost > room) break;
    room -= cost;
  }
  if (taken < text.size()) QApplication::beep();
  if (taken == 0) return;
  textCursor().insertText(text.left(taken));
  ensureCursorVisible();
}

// ---- construction ----

TForm1::TForm1(int32_t hostId, THostParams params, THostCallback callback)
    : TPluginWindow(hostId, params, callback) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QLatin1String(MainCaption));
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  setFont(font);
  Beep = [] { QApplication::beep(); };
  // The status panels come before the editor, whose text changes write to them through MemoChange.
  CreateStatusBar();
  CreateMenus();
  CreateToolBar();
  CreateEditor();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(MainMenu1);
  layout->addWidget(Panel1);
  layout->addWidget(Splitter1, 1);
  layout->addWidget(Status);
  // The client area below the menu is 568 by 312 and may shrink to 250 by 210.
  const int menuHeight = MainMenu1->sizeHint().height();
  resize(568, 312 + menuHeight);
  setMinimumSize(250, 210 + menuHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  qApp->installEventFilter(this);  // the function keys reach the window before its controls

  CreateProgramFolder();
  platform::SetModuleTitle(ApplicationTitle);  // the caption of the plain message boxes

  FClosed = 0;
  // The run context must exist before the helper windows, which share its stack, graphs and
  // program, and before SetFileEncoding, which hands the encoding on to it.
  FRunContext = std::make_unique<TExecute>(this, FParams, FCallback);
  CreateSecondaryWindows();
  SetFileEncoding(platform::TTextEncoding::Utf8);

  FStopRequest = 0;
  // A value that is no state keeps SetRunState from returning early as unchanged, so the menus,
  // buttons and status text get their first setting.
  FRunState = -1;
  SetRunState(rsReady);
  FStopAfterLine = 0;
  // The value 1 makes Run and Step check the program before anything is executed.
  FLastResult = 1;
  ShowCaretPosition();

  LoadLastOpened();
  // Set even for a file just loaded: Analyze1Click compiles modified lines only, and nothing has
  // been compiled yet.
  Lines.SetModified(true);
  UpdateCaption();
}

TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  // Deleted while the close question is open: the question goes with the window.
  if (FCloseDialog >= 0) platform::Dialogs().DismissDialog(FCloseDialog);
  // Set before the windows go, since the handlers look at it before they touch them.
  FClosed = 1;
  TearDown();
}

void TForm1::CreateMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  using Handler = void (TForm1::*)();
  // Creates an entry, stores it in the given member and names it. The captured member pointer
  // drops the signal's checked argument, so the menu and the tool bar can share handlers that take
  // none.
  auto item = [this](QMenu* menu, QAction*& action, const char* name, const char* caption, Handler handler,
                     const QKeySequence& shortcut = {}) {
    action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  auto separator = [](QMenu* menu, QAction*& action, const char* name) {
    action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
  };
  auto submenu = [this](QMenu*& menu, const char* name, const char* caption) {
    menu = MainMenu1->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(QLatin1String(name));
  };

  submenu(File1, "File1", "&File");
  item(File1, Newscript1, "Newscript1", "&New program", &TForm1::Newscript1Click);
  separator(File1, N2, "N2");
  item(File1, Openscript1, "Openscript1", "&Open program", &TForm1::Openscript1Click);
  separator(File1, N3, "N3");
  // The function keys given to entries here and in the Run menu appear again in FormKeyDown, so a
  // change to one must be made in both places.
  item(File1, Savescript1, "Savescript1", "&Save program", &TForm1::Savescript1Click, QKeySequence(Qt::Key_F2));
  item(File1, Savescriptas1, "Savescriptas1", "Save program &as", &TForm1::Savescriptas1Click);
  separator(File1, N4, "N4");
  item(File1, Printscript1, "Printscript1", "&Print program", &TForm1::Printscript1Click);
  separator(File1, N1, "N1");
  item(File1, Exit1, "Exit1", "E&xit", &TForm1::Exit1Click);

  submenu(View, "View", "&View");
  item(View, Stack1, "Stack1", "&Stack", &TForm1::Stack1Click);
  item(View, Watches, "Watches", "&Watches", &TForm1::WatchesClick);
  item(View, Console1, "Console1", "&Console", &TForm1::Console1Click);
  // ViewClick rebuilds the Graph entries each time the menu opens and deletes everything after the
  // first three, so a further fixed entry here needs its start index raised.
  connect(View, &QMenu::aboutToShow, this, &TForm1::ViewClick);

  submenu(Run1, "Run1", "&Run");
  item(Run1, Analyze1, "Analyze1", "&Check syntax", &TForm1::Analyze1Click, QKeySequence(Qt::CTRL | Qt::Key_F9));
  Run1->addSeparator();
  item(Run1, Run2, "Run2", "&Run program", &TForm1::Run2Click, QKeySequence(Qt::Key_F9));
  item(Run1, Stop1, "Stop1", "Sto&p program", &TForm1::Stop1Click);
  item(Run1, Step1, "Step1", "&Step single line", &TForm1::Step1Click, QKeySequence(Qt::Key_F8));

  submenu(help1, "help1", "&Help");
  item(help1, Help2, "Help2", "&Help", &TForm1::Help2Click);
  item(help1, About1, "About1", "&About", &TForm1::About1Click);
}

void TForm1::CreateToolBar() {
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setFixedHeight(50);
  Analyze = ToolButton(Panel1, "Analyze", QStyle::SP_DialogApplyButton, "Check syntax", 10, 31);
  Run = ToolButton(Panel1, "Run", QStyle::SP_MediaPlay, "Run program", 49, 31);
  Stop = ToolButton(Panel1, "Stop", QStyle::SP_MediaStop, "Stop program", 89, 30);
  Step = ToolButton(Panel1, "Step", QStyle::SP_MediaSkipForward, "Step single line", 128, 31);
  connect(Analyze, &QPushButton::clicked, this, &TForm1::Analyze1Click);
  connect(Run, &QPushButton::clicked, this, &TForm1::Run2Click);
  connect(Stop, &QPushButton::clicked, this, &TForm1::Stop1Click);
  connect(Step, &QPushButton::clicked, this, &TForm1::Step1Click);
  // The logo has no layout; FormResize places it.
  PaintBoxZEQlogo = new TPaintBox(Panel1);
  PaintBoxZEQlogo->setObjectName(QStringLiteral("PaintBoxZEQlogo"));
  PaintBoxZEQlogo->setFixedSize(ZeqLogoWidth, ZeqLogoHeight);
  PaintBoxZEQlogo->OnPaint = [this](QPainter& painter) { PaintBoxZEQlogoPaint(painter); };
}

void TForm1::CreateEditor() {
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(5);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->setOpaqueResize(true);

  Memo = new TMemoEdit(Splitter1);
  Memo->setObjectName(QStringLiteral("Memo"));
  QFont font(QStringLiteral("Lucida Console"));
  font.setPixelSize(15);
  font.setStyleHint(QFont::TypeWriter);
  Memo->setFont(font);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setTabChangesFocus(false);
  Memo->setMinimumHeight(30);
  // The selected program line stays visible when the editor loses the focus.
  QPalette palette = Memo->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  Memo->setPalette(palette);
  Memo->OnKeyDown = [this] { MemoKeyDown(); };
  Memo->OnMouseDown = [this] { MemoMouseDown(); };
  connect(Memo, &QPlainTextEdit::textChanged, this, &TForm1::MemoChange);
  Lines.Attach(Memo);

  ListBox = NewListBox(Splitter1);
  ListBox->setMinimumHeight(30);
  connect(ListBox, &QListWidget::itemDoubleClicked, this, &TForm1::ListBoxDblClick);

  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  // The splitter scales these to the height it has, so they act as proportions: the editor gets
  // nearly all of it and the error list keeps a few lines.
  Splitter1->setSizes({1000, 34});

  KeyTimer = new QTimer(this);
  KeyTimer->setObjectName(QStringLiteral("KeyTimer"));
  KeyTimer->setSingleShot(true);
  KeyTimer->setInterval(1);
  connect(KeyTimer, &QTimer::timeout, this, &TForm1::KeyTimerTimer);

  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  QFont fixed(QStringLiteral("Fixedsys"));
  fixed.setPixelSize(15);
  fixed.setFixedPitch(true);
  fixed.setStyleHint(QFont::TypeWriter);
  RichEdit1->setFont(fixed);
  RichEdit1->document()->setDefaultFont(fixed);
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit1->setAcceptRichText(false);
  // Kept hidden: Printscript1Click puts the program here to print it in this font instead of the
  // editor's.
  RichEdit1->hide();
}

void TForm1::CreateStatusBar() {
  Status = new QStatusBar(this);
  Status->setObjectName(QStringLiteral("Status"));
  static constexpr int widths[3] = {70, 200, 50};
  for (int i = 0; i < 3; ++i) {
    QLabel* panel = new QLabel(Status);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFixedWidth(widths[i]);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (i == 0) panel->setAlignment(Qt::AlignCenter);
    Status->addWidget(panel);
    StatusPanels[i] = panel;
  }
}

void TForm1::CreateSecondaryWindows() {
  TExecute& context = *FRunContext;
  FWatchesWindow = new TForm2(this, FParams, FCallback);
  FWatchesWindow->FStack = context.VarStack;
  FWatchesWindow->FGraphs = context.Grafs;
  FWatchesWindow->FProgram = context.Prog;
  FStackWindow = new TForm3(this);
  FStackWindow->FStack = context.VarStack;
  FStackWindow->FProgram = context.Prog;
  FHelpWindow = new TForm6(this);
  FWatchesWindow->hide();
  FStackWindow->hide();
  FHelpWindow->hide();
}

// A remembered program that can no longer be read is passed over like a missing one: taking its name with an
// empty editor would let the next save overwrite it with nothing.
void TForm1::LoadLastOpened() {
  QSettings settings(QStringLiteral("TAVO"), QStringLiteral("VARNEX"));
  // RememberProgram writes this value at close; it is empty when the program had no name, and the
  // IDE then starts with a new one.
  const std::string path = settings.value(QStringLiteral("LastOpened")).toString().toStdString();
  std::error_code ignored;
  if (path.empty() || !std::filesystem::is_regular_file(path, ignored)) return;
  std::string text, error;
  if (!ReadProgramFile(path, text, error)) return;
  SetFileText(text);
  Prog().FileName = path;
  Prog().Named = 1;
}

void TForm1::TearDown() {
  FRun.Release();
  delete FWatchesWindow;
  // The pointers are cleared because both FormClose and the destructor come here, and deleting a
  // null pointer does nothing the second time.
  FWatchesWindow = nullptr;
  delete FStackWindow;
  FStackWindow = nullptr;
  delete FHelpWindow;
  FHelpWindow = nullptr;
}

// ---- helpers ----

TProgram& TForm1::Prog() { return *FRunContext->Prog; }

void TForm1::BringToFront() {
  raise();
  activateWindow();
}

std::string TForm1::StatusText(int panel) const {
  return panel >= 0 && panel < 3 ? StatusPanels[panel]->text().toStdString() : std::string();
}

void TForm1::SetStatusText(int panel, const std::string& text) {
  if (panel < 0 || panel >= 3 || !StatusPanels[panel]) return;
  StatusPanels[panel]->setText(Q(text));
  if (OnStatusText) OnStatusText(panel, text);
}

std::string TForm1::Caption() const { return windowTitle().toStdString(); }

// Turns a line number counted from 0 into an offset in which a break counts twice. Numbers below
// the first line give 0, those past the last give the end of the text.
int TForm1::LineOffset(int line) const {
  const QTextDocument& doc = *Memo->document();
  if (line <= 0) return 0;
  if (line >= Lines.Count()) return Lines.Length();
  return doc.findBlockByNumber(line).position() + line;
}

// A bare name lands in the program folder and gets the extension: "test" becomes test.vxp there.
// Anything after a last dot counts as an extension, so "v1.2" is left as it is.
std::string TForm1::ProgramPath(const std::string& chosen) {
  std::filesystem::path path(chosen);
  if (path.is_relative()) path = std::filesystem::path(ProgramFolderPath()) / path;
  if (!path.has_extension()) path += ".vxp";
  return path.lexically_normal().string();
}

bool TForm1::LoadProgramFile(const std::string& path) {
  std::string text, error;
  if (!ReadProgramFile(path, text, error)) {
    ReportFileError(error);
    return false;
  }
  SetFileText(text);
  return true;
}

void TForm1::SetFileEncoding(platform::TTextEncoding encoding) {
  Lines.Encoding = encoding;
  // A new encoding starts without a mark; SetFileText therefore sets the flag after this call, not
  // before.
  FByteOrderMark = false;
  if (FRunContext) SetProgramEncoding(*FRunContext, encoding);
}

// The mark is no character of the text: the caret, the columns and the compiled first line all start after it.
void TForm1::SetFileText(const std::string& bytes) {
  const platform::TTextEncoding encoding = platform::FileEncoding(bytes);
  SetFileEncoding(encoding);
  // Remembered so that FileText can put the mark back: a file that came with one is saved with
  // one.
  FByteOrderMark = encoding == platform::TTextEncoding::Utf8 && platform::StartsWithByteOrderMark(bytes);
  Lines.SetText(FByteOrderMark ? bytes.substr(platform::ByteOrderMark.size()) : bytes);
}

std::string TForm1::FileText() const {
  return (FByteOrderMark ? std::string(platform::ByteOrderMark) : std::string()) + Lines.Text();
}

// The bytes are saved keeping the old file's owner, group, permissions and links: a write that fails,
// as on a full disk, leaves the old file as it was. A character that the file's 8-bit text cannot hold is
// refused before anything is written.
bool TForm1::WriteProgramFile(const std::string& path) {
  const QTextDocument& doc = *Memo->document();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QString line = block.text();
    const qsizetype at = platform::Unencodable(line, Lines.Encoding);
    if (at < 0) continue;
    // A character outside the basic plane takes two UTF-16 units; both are taken, or the message
    // would show half a character.
    const qsizetype length = line[at].isHighSurrogate() && at + 1 < line.size() ? 2 : 1;
    ReportFileError("Cannot save \"" + path + "\". Line " + std::to_string(block.blockNumber() + 1) + ", column " +
                    std::to_string(at + 1) + " holds the character \"" + line.mid(at, length).toStdString() +
                    "\", which this program's 8-bit text cannot hold. Nothing was written.");
    return false;
  }
  const std::string text = FileText();
  std::string error;
  if (!platform::SaveFile(path, text, error)) {
    ReportFileError(error);
    return false;
  }
  return true;
}

int TForm1::ExecuteOnce() { return FRun.ExecuteOnce(); }

// ---- File menu ----

void TForm1::UpdateCaption() {
  if (FClosed) return;
  const std::string name = std::filesystem::path(Prog().FileName).filename().string();
  setWindowTitle(QLatin1String(MainCaption) + QStringLiteral(" - ") + Q(name));
}

void TForm1::Newscript1Click() {
  if (FClosed) return;
  TExecute& context = *FRunContext;
  ClearRun(context);
  Prog().FileName = NewProgramName;
  // Without a name a save asks for one, and a successful check writes no file.
  Prog().Named = 0;
  SetFileEncoding(platform::TTextEncoding::Utf8);
  Lines.Clear();
  Lines.SetModified(true);
  BringToFront();
  UpdateCaption();
}

// A file that cannot be read leaves the new, unnamed program: a save must not put an empty text in its place.
void TForm1::Openscript1Click() {
  if (FClosed) return;
  std::string path = ProgramFolderPath();
  const bool chosen = platform::Dialogs().OpenFileName("Open", ProgramFilter, path);
  // The window may have been closed while the dialog was open; the program and its name must then
  // be left alone.
  if (FClosed) return;
  if (chosen) {
    path = ProgramPath(path);
    Newscript1Click();
    if (LoadProgramFile(path)) {
      if (FClosed) return;
      Prog().FileName = path;
      Prog().Named = 1;
      Lines.SetModified(true);
    }
    if (FClosed) return;
  }
  UpdateCaption();
}

void TForm1::Savescript1Click() {
  if (FClosed) return;
  if (Prog().Named) {
    if (!WriteProgramFile(Prog().FileName) || FClosed) return;
  } else {
    Savescriptas1Click();
    if (FClosed) return;
  }
  UpdateCaption();
}

void TForm1::Savescriptas1Click() {
  if (FClosed) return;
  std::string path = ProgramFolderPath();
  const bool chosen = platform::Dialogs().SaveFileName("Save As", ProgramFilter, path);
  if (FClosed) return;
  if (chosen) {
    path = ProgramPath(path);
    if (!WriteProgramFile(path) || FClosed) return;
    // The name changes only after the write succeeded, so a failed save leaves the program tied to
    // its former file.
    Prog().FileName = path;
    Prog().Named = 1;
  }
  UpdateCaption();
}

void TForm1::Exit1Click() { close(); }

void TForm1::Printscript1Click() {
  if (FClosed) return;
  QPrinter printer;
  if (!platform::Dialogs().PrintSetup(printer) || FClosed) return;
  // The raw text: plain text would turn a no-break space into a blank.
  QString text = Memo->document()->toRawText();
  // Raw text separates its lines with Qt's paragraph separator, which is turned back into ordinary
  // breaks for setPlainText.
  text.replace(QChar::ParagraphSeparator, '\n');
  RichEdit1->setPlainText(text);
  printer.setDocName(Q(Prog().FileName));
  PrintDocument(*RichEdit1->document())->print(&printer);
}

// The printed copy: a line longer than the page wraps there, its further rows indented so that they are not
// taken for program lines of their own. The editor and RichEdit1 keep their lines unwrapped.
std::unique_ptr<QTextDocument> PrintDocument(const QTextDocument& source) {
  // Works on a clone, so that the wrapping and margins do not reach the document handed in.
  std::unique_ptr<QTextDocument> doc(source.clone());
  QTextOption option = doc->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(option);
  const qreal indent = QFontMetricsF(doc->defaultFont()).horizontalAdvance(QStringLiteral("    "));
  QTextBlockFormat hanging;
  // The margin moves all rows right by four blanks and the negative indent pulls the first row
  // back to the edge.
  hanging.setLeftMargin(indent);
  hanging.setTextIndent(-indent);
  QTextCursor cursor(doc.get());
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(hanging);
  return doc;
}

// ---- View and Help menus ----

void TForm1::ViewClick() {
  const QList<QAction*> items = View->actions();
  // The first three entries are fixed; the rest are the separator and Graph entries of the last
  // opening. The list is a copy, so removing entries does not shift its indexes.
  for (qsizetype i = 3; i < items.size(); ++i) {
    View->removeAction(items[i]);
    delete items[i];
  }
  if (FClosed || FRunContext->Grafs->Count() == 0) return;
  View->addSeparator();
  TGrafList& grafs = *FRunContext->Grafs;
  for (size_t i = 0; i < grafs.Count(); ++i) {
    const QString name = Q(grafs[i].Name);
    QAction* item = View->addAction(name);
    // grafclick finds the window by this name and not by its place in the list, which may have
    // changed by then.
    item->setData(name);
    connect(item, &QAction::triggered, this, [this, item] { grafclick(item); });
  }
}

// The item names its Graph window: a run in progress may have closed or opened others since the menu opened.
void TForm1::grafclick(QAction* item) {
  if (FClosed || !item) return;
  TGrafList& grafs = *FRunContext->Grafs;
  const int32_t index = grafs.Find(item->data().toString().toStdString());
  if (index < 0) return;
  ShowWindow(grafs[static_cast<size_t>(index)].Window);
}

void TForm1::WatchesClick() {
  if (!FClosed) ShowWindow(FWatchesWindow);
}

void TForm1::Stack1Click() {
  if (!FClosed) ShowWindow(FStackWindow);
}

void TForm1::Console1Click() {
  if (!FClosed) ShowWindow(FRunContext->Console);
}

void TForm1::Help2Click() {
  if (!FClosed) ShowWindow(FHelpWindow);
}

void TForm1::About1Click() { ShowAboutBoxFor(this, FModule); }

// ---- debugger ----

void TForm1::Analyze1Click() {
  if (FClosed) return;
  Memo->setFocus();
  // Lines that are unchanged since a good check are not compiled again, but FinishCheck still
  // resets the run to the start.
  if (Lines.Modified()) {
    PadEmptyLines();
    // CheckJumps returns false only when the window was closed meanwhile. An unknown label returns
    // true and shows in the modified flag, so FinishCheck still reports it.
    if (CompileLines() && !CheckJumps()) return;
  }
  FinishCheck();
}

// No program line may be empty.
void TForm1::PadEmptyLines() {
  QTextDocument& doc = *Memo->document();
  const int count = Lines.Count();
  QTextCursor cursor(&doc);
  // One edit block makes all the padding a single undo step.
  cursor.beginEditBlock();
  for (QTextBlock block = doc.begin(); block.isValid() && block.blockNumber() < count; block = block.next()) {
    // A block's length includes its separator, so an empty line has length 1.
    if (block.length() != 1) continue;
    cursor.setPosition(block.position());
    cursor.insertText(QStringLiteral("     "));
  }
  cursor.endEditBlock();
}

// The lines as they stand become the program; a line that fails is listed and leaves the lines modified, so that
// the next run checks them again.
bool TForm1::CompileLines() {
  // Cleared before the loop, so that a line that fails below can set it again.
  Lines.SetModified(false);
  ClearRun(*FRunContext);
  ListBox->clear();
  TProgram& program = Prog();
  const int count = Lines.Count();
  bool failed = false;
  int shownPercent = -1;
  QTextBlock block = Memo->document()->begin();
  for (int j = 0; j < count && block.isValid(); ++j, block = block.next()) {
    // The loop goes on after a failure, so one check lists every line that does not compile.
    if (!program.AddLine(platform::EncodeText(block.text(), Lines.Encoding))) {
      // ListBoxDblClick reads the line and column back from this text; the "[3,7]" form must stay
      // the same in both.
      ListBox->addItem(QStringLiteral("[%1,%2] - ").arg(j + 1).arg(program.Parser.ErrorColumn) +
                       Q(ErrorText(program.Parser)));
      Lines.SetModified(true);
      failed = true;
    }
    // The share of lines done, counting this one: of 8 lines the first shows 12% and the last
    // 100%.
    const int percent = (j * 100 + 100) / count;
    // A percentage already shown is not written again: a repaint per line would cost more than the check.
    if (percent != shownPercent) {
      shownPercent = percent;
      SetStatusText(1, "Checking: " + std::to_string(percent) + "%");
      // Painted at once, as the loop does not return to the event loop between lines.
      StatusPanels[1]->repaint();
    }
  }
  // Back to the first command, from which CheckJumps starts its walk.
  program.LineIndex = 0;
  program.CommandIndex = 0;
  return !failed;
}

// Every GOTO and GOSUB is tried once; the counter is put back after each. The first unknown label is reported
// and leaves the lines modified.
bool TForm1::CheckJumps() {
  TProgram& program = Prog();
  for (const TCommand* command = program.CurrentCommand(); command; command = program.CurrentCommand()) {
    if (command->Code == cmGoto || command->Code == cmGosub) {
      // Executing the jump moves the counter, so its place is kept and put back; otherwise the
      // walk would follow the jump and miss the commands after it.
      const uint16_t line = program.LineIndex;
      const uint16_t index = program.CommandIndex;
      const std::string label = command->Text;
      const int result = ExecuteOnce();
      if (FClosed) return false;
      program.LineIndex = line;
      program.CommandIndex = index;
      if (result == -1) {
        SelectProgramLine(line);
        ShowModuleMessage("Line " + std::to_string(line + 1) + ", command " + std::to_string(index + 1) +
                          " - Unknown label \"" + platform::WindowText(label, Lines.Encoding) + "\"");
        if (FClosed) return false;
        Lines.SetModified(true);
        break;
      }
    }
    if (!program.NextCommand()) break;
  }
  return true;
}

void TForm1::FinishCheck() {
  // Trying the jumps has used this context, so the run must begin from a fresh one.
  ResetRunContext(*FRunContext);
  FLastResult = 0;
  SetRunState(rsReady);
  std::string text = "Prepared to run";
  // After a check the modified flag means that it failed. The error list may still be empty, as an
  // unknown label is reported in a message and not listed.
  if (Lines.Modified()) {
    if (ListBox->count() > 0) {
      ListBox->setCurrentRow(0);
      ListBoxDblClick();
    }
    text = "Errors found";
  }
  // Comes after SetRunState, which may have put "Ready" into the same panel.
  SetStatusText(1, text);
  if (!Lines.Modified() && Prog().Named) {
    Savescript1Click();
    // Saving can show an error message, and a close during it deletes the two windows refreshed
    // below.
    if (FClosed) return;
  }
  Lines.SetSelLength(0);
  BringToFront();
  FWatchesWindow->RefreshWatches();
  FStackWindow->RefreshStack();
}

void TForm1::Run2Click() {
  if (FClosed) return;
  if (Lines.Modified() || FLastResult == 1) {
    Analyze1Click();
    if (FClosed) return;
  }
  // Still modified after the check means that it found errors, so nothing is run.
  if (Lines.Modified()) return;
  FStopAfterLine = 0;
  RunLoop();
}

void TForm1::Stop1Click() {
  // The flags are set before the wake-up, so that the woken run finds them when it asks GoesOn.
  FStopAfterLine = 1;
  FStopRequest = 1;
  TWindowRun::Wake();
}

void TForm1::Step1Click() {
  if (FClosed) return;
  // The first step executes nothing: it checks the program, selects its first line and enters the
  // stopped state, from which the next step goes on to RunLoop.
  if (FRunState == rsReady || Lines.Modified() || FLastResult == 1) {
    Analyze1Click();
    if (FClosed || Lines.Modified()) return;
    SelectProgramLine(0);
    SetRunState(rsStopped);
    BringToFront();
    return;
  }
  FStopAfterLine = 1;
  RunLoop();
}

void TForm1::RunLoop() {
  SetRunState(rsRunning);
  // GoesOn compares against this line to tell when a step has left it.
  FStartLine = Prog().LineIndex;
  FRun.Start();
}

// A run goes on line after line; a step (FStopAfterLine) ends when the counter leaves its start line, so it
// looks at every command. A run needs to look only when asked, as Stop wakes it.
uint32_t TForm1::GoesOn() {
  if (FStopRequest) return 0;
  const uint16_t line = Prog().LineIndex;
  // A jump to the same line leaves the numbers equal and so does not end a step. In a run the
  // start line follows the counter.
  if (line != FStartLine) {
    if (FStopAfterLine) return 0;
    FStartLine = line;
  }
  // 0 ends the run, 1 asks for another look after the next command, and AnyCommands lets it go on
  // until it is woken.
  return FStopAfterLine ? 1 : AnyCommands;
}

uint32_t TForm1::Executed(int result) {
  if (result == 0) return GoesOn();
  // Any result but 0 ends the run.
  FStopAfterLine = 1;
  return 0;
}

void TForm1::Finished() {
  // Left set, it would end the next run at its first look, since GoesOn tests it before anything
  // else.
  FStopRequest = 0;
  SetRunState(rsStopped);
  ShowRunResult();
}

void TForm1::ShowRunResult() {
  if (FClosed) return;
  FWatchesWindow->RefreshWatches();
  FStackWindow->RefreshStack();
  const TProgram& program = Prog();
  // A result of 1 beeps and selects no line, -1 selects the line that failed and shows its error,
  // and any other result selects the line where the program stands.
  if (FLastResult == 1) {
    if (Beep) Beep();
    Lines.SetSelLength(0);
  } else if (FLastResult == -1) {
    SelectProgramLine(program.LineIndex);
    ShowModuleMessage(RunErrorMessage(*FRunContext));
    if (FClosed) return;
  } else {
    SelectProgramLine(program.LineIndex);
  }
  BringToFront();
}

void TForm1::SetRunState(int32_t state) {
  if (state == FRunState) return;
  FRunState = state;
  // Only known states may index the texts below, which must keep the order of the states' numbers.
  if (state < rsReady || state > rsRunning) return;
  static const char* const texts[] = {"Ready", "Stopped", "Running"};
  SetStatusText(1, texts[state]);
  const bool running = state == rsRunning;
  Run2->setEnabled(!running);
  Step1->setEnabled(!running);
  Analyze1->setEnabled(!running);
  Stop1->setEnabled(running);
  // The text is locked while running, so that the compiled lines and the lines selected on screen
  // stay the same ones.
  Memo->setReadOnly(running);
  SyncSpeedButtons();
}

void TForm1::SyncSpeedButtons() {
  Run->setEnabled(Run2->isEnabled());
  Step->setEnabled(Step1->isEnabled());
  Analyze->setEnabled(Analyze1->isEnabled());
  Stop->setEnabled(Stop1->isEnabled());
  // True when nothing is running. The File entries and the Watches and Stack entries follow it,
  // while the Console and Graph entries stay usable during a run.
  const bool available = Run->isEnabled();
  // A disabled menu would still pass its items' short-cuts on: the items go with it.
  File1->menuAction()->setEnabled(available);
  for (QAction* item : File1->actions()) item->setEnabled(available);
  Watches->setEnabled(available);
  Stack1->setEnabled(available);
}

void TForm1::SelectProgramLine(uint16_t line) {
  const int start = LineOffset(line);
  // The block's separator is left out of the selection. When the counter has passed the last line,
  // the length is 0 and the caret goes to the end of the text.
  const int length = line < Lines.Count() ? Memo->document()->findBlockByNumber(line).length() - 1 : 0;
  Lines.SetSelStart(start);
  Lines.SetSelLength(length);
}

// "[" line "," column "] - " message; the column counts bytes of the line as the program got them.
void TForm1::ListBoxDblClick() {
  const QList<QListWidgetItem*> selected = ListBox->selectedItems();
  if (selected.isEmpty()) return;
  const std::string entry = selected.front()->text().toStdString();
  int line = 0, column = 0;
  if (std::sscanf(entry.c_str(), "[%d,%d]", &line, &column) != 2) return;
  int position = LineOffset(line - 1);
  if (column > 1) {
    const std::string text = line >= 1 ? Lines.Get(line - 1) : std::string();
    // The column starts at 1 and counts bytes, the caret counts characters: in a UTF-8 line that
    // begins with "é=", column 4 is three bytes in but two characters in. Bytes past the end of
    // the line count one each.
    const size_t bytes = static_cast<size_t>(column - 1);
    const size_t inside = std::min(bytes, text.size());
    position += platform::TextPosition(text, inside, Lines.Encoding) + static_cast<int>(bytes - inside);
  }
  Lines.SetSelStart(position);
  Memo->setFocus();
}

// ---- editor status ----

void TForm1::ShowCaretPosition() {
  const QTextCursor cursor = Memo->textCursor();
  if (cursor.hasSelection()) return;
  const int line = cursor.blockNumber();
  const int column = cursor.positionInBlock();
  // Places past 65535 are not shown; the program's line counter has 16 bits too.
  if (column + 1 > 65535 || line + 1 > 65535) return;
  // Outside the ready state the panels belong to the run and keep their text.
  if (FRunState != rsReady) return;
  SetStatusText(0, "[" + std::to_string(line + 1) + "," + std::to_string(column + 1) + "]");
  SetStatusText(1, "Ready");
}

void TForm1::MemoMouseDown() { ShowCaretPosition(); }

// The editor calls this before it handles the key, so the caret has not moved yet; the short timer
// puts the reading off until the key has been dealt with.
void TForm1::MemoKeyDown() { KeyTimer->start(); }

void TForm1::KeyTimerTimer() {
  ShowCaretPosition();
  KeyTimer->stop();
}

// An edit also takes away the result of the last check from the panel.
void TForm1::MemoChange() { SetStatusText(1, "Ready"); }

bool TForm1::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  QAction* item = nullptr;
  void (TForm1::*handler)() = nullptr;
  switch (key) {
    case Qt::Key_F9:
      if (modifiers.testFlag(Qt::ControlModifier)) {
        item = Analyze1;
        handler = &TForm1::Analyze1Click;
      } else {
        item = Run2;
        handler = &TForm1::Run2Click;
      }
      break;
    case Qt::Key_F8:
      item = Step1;
      handler = &TForm1::Step1Click;
      break;
    case Qt::Key_F2:
      item = Savescript1;
      handler = &TForm1::Savescript1Click;
      break;
    default:
      return false;
  }
  // A key whose entry is disabled does nothing but still counts as handled, so it goes no further
  // to the control with the focus.
  if (item->isEnabled()) (this->*handler)();
  return true;
}

void TForm1::FormResize() {
  PaintBoxZEQlogo->move(Panel1->width() - PaintBoxZEQlogo->width() - 6,
                        (Panel1->height() - PaintBoxZEQlogo->height()) / 2);
}

void TForm1::PaintBoxZEQlogoPaint(QPainter& painter) {
  PaintZeqLogo(painter, palette().color(QPalette::Window).rgb(), palette().color(QPalette::ButtonText).rgb());
}

// ---- close events ----

// The close is never refused. A named program is written without a question; when that fails, or for an
// unnamed program, the user is asked until the program is saved or the answer is No or a cancelled dialog.
// While it waits, the host's close request (HostClose) or the plug-in's unloading may end the question; the
// window may be gone when a dialog returns.
void TForm1::FormCloseQuery() {
  // A running program is told to stop before anything else, even when the window is already
  // closed.
  FStopAfterLine = 1;
  FStopRequest = 1;
  TWindowRun::Wake();
  if (FClosed) return;
  // Becomes null when the window is deleted during a dialog; each test looks at it before any
  // member is touched.
  const QPointer<TForm1> alive(this);
  // Taken before the first question opens, this marks where the close's own dialogs begin.
  // HostClose and the destructor pass it to DismissDialog; -1 means that no close is waiting.
  FCloseDialog = platform::Dialogs().OpenDialogs();
  bool saved = Prog().Named && WriteProgramFile(Prog().FileName);
  while (alive && !FClosed && !saved) {
    const int answer = platform::Dialogs().MessageDlg("Save program ?", platform::mtConfirmation,
                                                      platform::mbYes | platform::mbNo);
    if (!alive || FClosed || answer != platform::mrYes) break;
    std::string path = ProgramFolderPath();
    const bool chosen = platform::Dialogs().SaveFileName("Save As", ProgramFilter, path);
    if (!alive || FClosed || !chosen) break;
    path = ProgramPath(path);
    saved = WriteProgramFile(path);
    if (!alive || FClosed) break;
    if (saved) {
      Prog().FileName = path;
      Prog().Named = 1;
      UpdateCaption();
    }
  }
  if (!alive) return;
  FCloseDialog = -1;
  // When the window was closed by HostClose in the meantime, that call has already stored the
  // name.
  if (!FClosed) RememberProgram();
}

void TForm1::RememberProgram() {
  QSettings settings(QStringLiteral("TAVO"), QStringLiteral("VARNEX"));
  settings.setValue(QStringLiteral("LastOpened"), Prog().Named ? Q(Prog().FileName) : QString());
}

void TForm1::FormClose() {
  if (FClosed) return;
  // Set first, so that a second close returns at once and the host is told once, after the helper
  // windows are gone.
  FClosed = 1;
  TearDown();
  SendWindowMessage(hcWindowClosed);
}

// The open question is ended as its No would end it, and the rest of the close runs here, so that the host
// hears hcWindowClosed before its answer. The user's close resumes afterwards and finds the window closed.
void TForm1::HostClose() {
  if (FCloseDialog < 0) {
    close();
    return;
  }
  platform::Dialogs().DismissDialog(FCloseDialog);
  FCloseDialog = -1;
  if (FClosed) return;
  RememberProgram();
  FormClose();
  // Hidden by hand, as the user's close event, which would hide it, is still waiting for its
  // dialog to return.
  hide();
}

void TForm1::closeEvent(QCloseEvent* event) {
  const QPointer<TForm1> alive(this);
  FormCloseQuery();
  if (alive) FormClose();
  event->accept();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  TPluginWindow::resizeEvent(event);
  FormResize();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // The filter sits on the whole application and sees the keys of all its windows. Without
      // this test F9 pressed in another window would run this program.
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(key->key(), key->modifiers())) return true;
      }
      break;
    case QEvent::Resize:
      // The logo is placed from the panel's own size, so it must be placed again whenever the
      // panel changes.
      if (watched == Panel1) FormResize();
      break;
    default:
      break;
  }
  return TPluginWindow::eventFilter(watched, event);
}

}  // namespace ide
