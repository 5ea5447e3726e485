// The host's panel: the receiver's settings, the plug-ins and their windows, and the log of window messages.
#pragma once

#include "HostInterface.h"
#include "ParamsBlock.h"
#include "PluginLoader.h"
#include "ReceiverModel.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

extern const char HostSerialNumber[];
extern const char HostModelName[];

// The host calls back with no context of its own, so one panel at a time answers the plug-ins.
class THostWindow : public QWidget {
  Q_OBJECT
 public:
  explicit THostWindow(QWidget* parent = nullptr);
  ~THostWindow() override;  // UnloadPlugins

  // Loads a module and registers it (zeqPluginInit), adding its Open button; false, with the reason on the
  // panel and in the log, when it cannot be loaded.
  bool AddPlugin(const std::string& path);
  size_t PluginCount() const { return Plugins_.size(); }
  const TPluginLoader& Plugin(size_t index) const { return *Plugins_[index]; }

  // zeqPluginStart for a registered plug-in; the new window's host id, 0 when no window resulted.
  int32_t OpenWindow(size_t plugin);
  // hcClose through zeqPluginNotify for a window that the host opened; its result, HostFailure for an unknown id.
  int32_t CloseWindow(int32_t hostId);
  void CloseAllWindows();
  // The host ids of the windows that the host has opened and not yet closed, in opening order.
  std::vector<int32_t> OpenWindows() const;
  bool ClosedByUser(int32_t hostId) const;
  // zeqPluginDone and unloading of every plug-in. Call it only when no code of a plug-in is running, i.e.
  // outside its run loops: the windows are deleted and the code is gone afterwards.
  void UnloadPlugins();

  TReceiverModel& Receiver() { return Receiver_; }
  QString LogText() const;

 signals:
  // The user closed the panel; every window has been asked to close.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct TOpenWindow {
    int32_t HostId;
    size_t Plugin;
    intptr_t Handle;
    bool ClosedByUser = false;
    bool Closing = false;
    QWidget* Row = nullptr;
    QLabel* State = nullptr;
  };

  static int32_t ZEQ_CALLBACK HostCallback(intptr_t plugin, int32_t message, int32_t wparam, int32_t lparam,
                                           void* data);
  int32_t Answer(intptr_t plugin, int32_t message, int32_t wparam, int32_t lparam, void* data);
  void WindowMessage(intptr_t plugin, int32_t message, int32_t lparam, const void* data);

  void CreateReceiverPanel(QVBoxLayout* layout);
  void CreatePluginPanel(QVBoxLayout* layout);
  void CreateLog(QVBoxLayout* layout);
  void AddWindowRow(TOpenWindow& window);
  void ShowSettings();
  void Log(const QString& line);
  QString WindowTitle(const TOpenWindow& window) const;
  TOpenWindow* FindById(int32_t hostId);
  const TOpenWindow* FindById(int32_t hostId) const;
  TOpenWindow* FindByHandle(intptr_t handle);

  static THostWindow* Instance;

  TReceiverModel Receiver_;
  THostParamsBlock Params_;
  std::vector<std::unique_ptr<TPluginLoader>> Plugins_;
  std::vector<TOpenWindow> Windows_;
  int32_t NextHostId_ = 1;

  QLabel* Frequency_ = nullptr;
  QLabel* Mode_ = nullptr;
  QLabel* ModeParam_ = nullptr;
  QLabel* Volume_ = nullptr;
  QLabel* Squelch_ = nullptr;
  QLabel* Attenuator_ = nullptr;
  QLabel* Preamp_ = nullptr;
  QLabel* Agc_ = nullptr;
  QLabel* IfGain_ = nullptr;
  QLabel* IfGainDb_ = nullptr;
  QLabel* Power_ = nullptr;
  QLabel* Signal_ = nullptr;
  QVBoxLayout* PluginButtons_ = nullptr;
  QVBoxLayout* WindowRows_ = nullptr;
  QLabel* NoWindows_ = nullptr;
  QCheckBox* LogRequests_ = nullptr;
  QCheckBox* Failing_ = nullptr;
  QPlainTextEdit* Log_ = nullptr;
};
