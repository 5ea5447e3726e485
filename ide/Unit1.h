// Unit1: the IDE main window: program editor, error list, tool bar, menus, program files and the debugger.
#pragma once

#include "Memo.h"
#include "PaintBox.h"
#include "PluginWindow.h"
#include "WindowRun.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTextDocument;
class QTextEdit;
class QTimer;
struct TExecute;
class TProgram;

namespace ide {

class TForm2;
class TForm3;
class TForm6;

// The debugger's RunState.
enum TRunState : int32_t { rsReady = 0, rsStopped = 1, rsRunning = 2 };

constexpr int MemoMaxLength = 65535;
extern const char NewProgramName[];  // "NewProgram.vxp"
extern const char MainCaption[];     // "VARNEX Integrated Development Environment"
extern const char ApplicationTitle[];  // "Varnex IDE": the caption of the plain message boxes

// The program editor: typing and pasting stop at MaxLength characters (a line break counted as 2); text set
// by the program itself is not limited. Reports key and mouse events after the editor has handled them.
class TMemoEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TMemoEdit(QWidget* parent);

  int MaxLength = MemoMaxLength;
  std::function<void()> OnKeyDown;    // before the key is handled
  std::function<void()> OnMouseDown;  // after a button went down or up

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Characters that may still be added in place of the selection.
  int Room() const;
};

// The document that printing lays out on the pages, from the printing copy of the program.
std::unique_ptr<QTextDocument> PrintDocument(const QTextDocument& source);

class TForm1 : public TPluginWindow, private TRunClient {
  Q_OBJECT
 public:
  TForm1(int32_t hostId, THostParams params, THostCallback callback);
  ~TForm1() override;

  // Components.
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* Newscript1 = nullptr;
  QAction* N2 = nullptr;
  QAction* Openscript1 = nullptr;
  QAction* N3 = nullptr;
  QAction* Savescript1 = nullptr;
  QAction* Savescriptas1 = nullptr;
  QAction* N4 = nullptr;
  QAction* Printscript1 = nullptr;
  QAction* N1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* View = nullptr;
  QAction* Stack1 = nullptr;
  QAction* Watches = nullptr;
  QAction* Console1 = nullptr;
  QMenu* Run1 = nullptr;
  QAction* Analyze1 = nullptr;
  QAction* Run2 = nullptr;
  QAction* Stop1 = nullptr;
  QAction* Step1 = nullptr;
  QMenu* help1 = nullptr;
  QAction* Help2 = nullptr;
  QAction* About1 = nullptr;
  QFrame* Panel1 = nullptr;
  QPushButton* Analyze = nullptr;
  QPushButton* Run = nullptr;
  QPushButton* Stop = nullptr;
  QPushButton* Step = nullptr;
  TPaintBox* PaintBoxZEQlogo = nullptr;
  QStatusBar* Status = nullptr;
  QLabel* StatusPanels[3] = {};
  QSplitter* Splitter1 = nullptr;
  QListWidget* ListBox = nullptr;
  TMemoEdit* Memo = nullptr;
  platform::TMemoLines Lines;  // the editor's lines
  QTimer* KeyTimer = nullptr;
  QTextEdit* RichEdit1 = nullptr;

  // Fields.
  TForm2* FWatchesWindow = nullptr;
  TForm3* FStackWindow = nullptr;
  std::unique_ptr<TExecute> FRunContext;
  TForm6* FHelpWindow = nullptr;
  int32_t FLastResult = 1;
  int32_t FRunState = -1;
  uint8_t FStopAfterLine = 0;
  uint8_t FStopRequest = 0;
  uint8_t FClosed = 0;

  // The system beep at the end of a run; tests count it.
  std::function<void()> Beep;
  // Every write to a status panel is reported here as well (tests follow the check's progress with it).
  std::function<void(int panel, const std::string& text)> OnStatusText;

  std::string StatusText(int panel) const;
  void SetStatusText(int panel, const std::string& text);
  std::string Caption() const;
  // The program run of this window; Running() while a run or step goes on.
  const TWindowRun& ProgramRun() const { return FRun; }

  void UpdateCaption();
  // File menu.
  void Newscript1Click();
  void Openscript1Click();
  void Savescript1Click();
  void Savescriptas1Click();
  void Printscript1Click();
  void Exit1Click();
  // View and Help menus.
  void ViewClick();
  void grafclick(QAction* item);
  void WatchesClick();
  void Stack1Click();
  void Console1Click();
  void Help2Click();
  void About1Click();
  // Debugger.
  void Analyze1Click();
  void Run2Click();
  void Stop1Click();
  void Step1Click();
  // Starts the run: its commands go on from the event loop, and the run ends in Finished.
  void RunLoop();
  void ShowRunResult();
  void SetRunState(int32_t state);
  void SyncSpeedButtons();
  void SelectProgramLine(uint16_t line);
  void ListBoxDblClick();
  // Editor status.
  void ShowCaretPosition();
  void MemoMouseDown();
  void MemoKeyDown();
  void KeyTimerTimer();
  void MemoChange();
  // The function keys; true when the key is one of them (it then goes no further).
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void FormResize();
  void PaintBoxZEQlogoPaint(QPainter& painter);
  // Close events.
  void FormCloseQuery();
  void FormClose();
  // The host's close request; while the user's close question is open it answers it No and closes at once.
  void HostClose() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolBar();
  void CreateEditor();
  void CreateStatusBar();
  void CreateSecondaryWindows();
  void LoadLastOpened();

  TProgram& Prog();
  void BringToFront();
  // Editor offset (line breaks counted as 2) of the start of an editor line.
  int LineOffset(int line) const;
  // Reads a program file into the editor; false after reporting the error.
  bool LoadProgramFile(const std::string& path);
  // Writes the editor text; false after reporting the error.
  bool WriteProgramFile(const std::string& path);
  // The encoding in which the editor's program is read, compiled, shown by the run and saved; no byte-order mark.
  void SetFileEncoding(platform::TTextEncoding encoding);
  // A file's bytes into the editor, in the file's encoding; a UTF-8 file's byte-order mark is kept for the save.
  void SetFileText(const std::string& bytes);
  // The bytes that the editor's text is saved as.
  std::string FileText() const;
  // A dialog's answer as a full path: relative to the program folder, ".vxp" added when it has no extension.
  static std::string ProgramPath(const std::string& chosen);
  int ExecuteOnce();
  // The steps of Check syntax: the empty lines filled with blanks, the lines compiled with the progress in the
  // status bar (false after an error), every jump tried (false when the window closed meanwhile), and the
  // window left ready to run or showing the first error.
  void PadEmptyLines();
  bool CompileLines();
  bool CheckJumps();
  void FinishCheck();
  // Releases the run context and the secondary windows.
  void TearDown();

  // The run's steps: a step ends when the counter leaves its start line.
  uint32_t GoesOn() final;
  uint32_t Executed(int result) final;
  void Finished() final;

  uint16_t FStartLine = 0;
  bool FByteOrderMark = false;  // the program file starts with one
  TWindowRun FRun{*this, FRunContext, FClosed, FLastResult};
  // While FormCloseQuery waits for the user: the index of its dialogs among the open ones; -1 otherwise.
  int FCloseDialog = -1;
  // Writes "LastOpened": the program's path when it has a name, else the empty text.
  void RememberProgram();
};

}  // namespace ide
