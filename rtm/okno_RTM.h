// okno_RTM: the run-time window: lists the program folder, loads a program and starts, pauses and aborts it.
#pragma once

#include "PaintBox.h"
#include "PluginWindow.h"
#include "WindowRun.h"

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QStatusBar;
struct TExecute;

namespace rtm {

extern const char MainCaption[];       // "VARNEX Run-Time"
extern const char ApplicationTitle[];  // "VARNEX RTM"

// RtmState.
enum TRtmState : int32_t { rtmNoProgram = 0, rtmLoading = 1, rtmReady = 2, rtmRunning = 3, rtmPaused = 4 };

class TForm1 : public TPluginWindow, private TRunClient {
  Q_OBJECT
 public:
  TForm1(int32_t hostId, THostParams params, THostCallback callback);
  ~TForm1() override;

  // Components.
  QComboBox* ComboBox1 = nullptr;
  QPushButton* Start = nullptr;
  QPushButton* Abort = nullptr;
  QPushButton* Browse = nullptr;
  QStatusBar* Status = nullptr;
  QLabel* StatusPanel = nullptr;  // the status bar's one panel
  QPixmap StopImage;              // 32 x 16: the "Pause" glyph, then its disabled form
  QPixmap StartImage;             // 32 x 16: the "Start" glyph, then its disabled form
  TPaintBox* PaintBoxZEQlogo = nullptr;

  // Fields.
  uint8_t FClosed = 0;
  uint8_t FStopRequest = 0;
  std::unique_ptr<TExecute> FRunContext;
  int32_t FLastResult = 0;

  // Event handlers.
  void FormClose();
  void ComboBox1Click();
  void Button2Click();
  void StartClick();
  void AbortClick();
  void PaintBoxZEQlogoPaint(QPainter& painter);
  void PaintBoxZEQlogoClick();

  void SetRtmState(int32_t state);
  void FillProgramList();
  bool LoadSelectedProgram();

  int32_t RtmState() const { return FRtmState; }
  std::string StatusText() const;
  // The program run of this window; Running() while a run goes on.
  const TWindowRun& ProgramRun() const { return FRun; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Enter in ComboBox1 chooses the typed text as an item would be chosen.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateComponents();
  // The run's steps.
  uint32_t GoesOn() final;
  uint32_t Executed(int result) final;
  void Finished() final;

  int32_t FRtmState = -1;
  int32_t FRunResult = 0;  // the last result of the run going on
  TWindowRun FRun{*this, FRunContext, FClosed, FLastResult};
};

}  // namespace rtm
