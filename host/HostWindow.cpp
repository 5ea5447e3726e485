// The host's panel: the receiver's settings, the plug-ins and their windows, and the log of window messages.
#include "HostWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

const char HostSerialNumber[] = "SIM-0001";
const char HostModelName[] = "Receiver simulator";

THostWindow* THostWindow::Instance = nullptr;

namespace {

// Spectrum programs read thousands of values; the log keeps the latest.
constexpr int LogLines = 5000;

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Handle(intptr_t handle) { return "0x" + QString::number(static_cast<qulonglong>(handle), 16); }

// The name that travels with a window message: at most lparam bytes, up to the first zero.
QString MessageName(int32_t lparam, const void* data) {
  if (!data || lparam <= 0) return "no name";
  const char* text = static_cast<const char*>(data);
  return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, static_cast<size_t>(lparam))));
}

QLabel* AddSetting(QFormLayout* form, const QString& caption, const char* name) {
  auto* value = new QLabel;
  value->setObjectName(name);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(caption, value);
  return value;
}

QString OnOff(int32_t value) { return QString::number(value) + (value ? " (on)" : " (off)"); }

}  // namespace

THostWindow::THostWindow(QWidget* parent) : QWidget(parent), Params_(HostSerialNumber, HostModelName) {
  Instance = this;
  setWindowTitle("VARNEX host");
  setObjectName("HostWindow");
  auto* layout = new QVBoxLayout(this);
  CreateReceiverPanel(layout);
  CreatePluginPanel(layout);
  CreateLog(layout);
  ShowSettings();
  resize(520, 720);
}

THostWindow::~THostWindow() {
  UnloadPlugins();
  if (Instance == this) Instance = nullptr;
}

void THostWindow::CreateReceiverPanel(QVBoxLayout* layout) {
  auto* box = new QGroupBox(QString("Receiver: %1, serial number %2").arg(HostModelName, HostSerialNumber));
  auto* form = new QFormLayout(box);
  Frequency_ = AddSetting(form, "Frequency", "Frequency");
  Mode_ = AddSetting(form, "Mode", "Mode");
  ModeParam_ = AddSetting(form, "Mode parameter", "ModeParam");
  Volume_ = AddSetting(form, "Volume", "Volume");
  Squelch_ = AddSetting(form, "Squelch", "Squelch");
  Attenuator_ = AddSetting(form, "Attenuator", "Attenuator");
  Preamp_ = AddSetting(form, "Preamp", "Preamp");
  Agc_ = AddSetting(form, "AGC", "Agc");
  IfGain_ = AddSetting(form, "IF gain", "IfGain");
  IfGainDb_ = AddSetting(form, "IF gain dB", "IfGainDb");
  Power_ = AddSetting(form, "Power", "Power");
  Signal_ = AddSetting(form, "Signal", "Signal");
  Failing_ = new QCheckBox("Receiver refuses every request");
  Failing_->setObjectName("Failing");
  connect(Failing_, &QCheckBox::toggled, this, [this](bool on) {
    Receiver_.SetFailing(on);
    Log(on ? "The receiver refuses every request" : "The receiver answers again");
  });
  form->addRow(Failing_);
  layout->addWidget(box);
}

void THostWindow::CreatePluginPanel(QVBoxLayout* layout) {
  auto* plugins = new QGroupBox("Plug-ins");
  PluginButtons_ = new QVBoxLayout(plugins);
  layout->addWidget(plugins);
  auto* windows = new QGroupBox("Windows");
  WindowRows_ = new QVBoxLayout(windows);
  NoWindows_ = new QLabel("No window open");
  WindowRows_->addWidget(NoWindows_);
  layout->addWidget(windows);
}

void THostWindow::CreateLog(QVBoxLayout* layout) {
  LogRequests_ = new QCheckBox("Log receiver requests");
  LogRequests_->setObjectName("LogRequests");
  layout->addWidget(LogRequests_);
  Log_ = new QPlainTextEdit;
  Log_->setObjectName("Log");
  Log_->setReadOnly(true);
  Log_->setMaximumBlockCount(LogLines);
  layout->addWidget(Log_, 1);
}

void THostWindow::ShowSettings() {
  const TReceiverSettings& s = Receiver_.Settings();
  Frequency_->setText(QString::number(static_cast<double>(s.FrequencyHz) / 1e6, 'f', 6) + " MHz");
  Mode_->setText(QString::number(s.Mode) +
                 (s.Mode >= 0 && s.Mode < ModeCount ? QString(" (%1)").arg(ReceiverModeNames[s.Mode]) : QString()));
  ModeParam_->setText(QString::number(s.ModeParam));
  Volume_->setText(QString::number(s.Volume));
  Squelch_->setText(QString::number(s.Squelch));
  Attenuator_->setText(OnOff(s.Attenuator));
  Preamp_->setText(OnOff(s.Preamp));
  Agc_->setText(QString::number(s.Agc));
  IfGain_->setText(QString::number(s.IfGain));
  IfGainDb_->setText(QString::number(s.IfGainDb));
  Power_->setText(OnOff(s.Power));
  const int32_t signal = Receiver_.SignalLevel();
  Signal_->setText(QString("%1 of %2 (%3 dBm), without noise").arg(signal).arg(SignalMax).arg(signal - SignalMax));
}

void THostWindow::Log(const QString& line) { Log_->appendPlainText(line); }

QString THostWindow::LogText() const { return Log_->toPlainText(); }

bool THostWindow::AddPlugin(const std::string& path) {
  auto plugin = std::make_unique<TPluginLoader>();
  if (!plugin->Load(path)) {
    const QString why = "Cannot load " + Text(path) + ": " + Text(plugin->Error());
    auto* label = new QLabel(why);
    label->setWordWrap(true);
    PluginButtons_->addWidget(label);
    Log(why);
    return false;
  }
  std::string name = plugin->Init();
  if (name.empty()) name = QFileInfo(Text(path)).fileName().toStdString();
  Log("zeqPluginInit: " + Text(path) + " is \"" + Text(plugin->Name()) + "\"");
  const size_t index = Plugins_.size();
  Plugins_.push_back(std::move(plugin));
  auto* open = new QPushButton("Open " + Text(name));
  open->setObjectName("Open" + QString::number(index));
  connect(open, &QPushButton::clicked, this, [this, index] { OpenWindow(index); });
  PluginButtons_->addWidget(open);
  return true;
}

QString THostWindow::WindowTitle(const TOpenWindow& window) const {
  const std::string& name = Plugins_[window.Plugin]->Name();
  return QString("%1 window %2").arg(Text(name)).arg(window.HostId);
}

int32_t THostWindow::OpenWindow(size_t plugin) {
  if (plugin >= Plugins_.size() || !Plugins_[plugin]->Loaded()) return 0;
  const int32_t hostId = NextHostId_++;
  int32_t out = 0;
  // The window may already call back while it is being made; it is known by its handle only afterwards.
  const intptr_t handle = Plugins_[plugin]->Start(hostId, Params_.Data(), &THostWindow::HostCallback, &out);
  const QString name = Text(Plugins_[plugin]->Name());
  if (handle == PluginStartFailure) {
    Log(QString("zeqPluginStart of %1 (host id %2) made no window").arg(name).arg(hostId));
    return 0;
  }
  Windows_.push_back({hostId, plugin, handle});
  AddWindowRow(Windows_.back());
  Log(QString("zeqPluginStart: %1 (host id %2), handle %3, out value %4")
          .arg(WindowTitle(Windows_.back()))
          .arg(hostId)
          .arg(Handle(handle))
          .arg(out));
  return hostId;
}

void THostWindow::AddWindowRow(TOpenWindow& window) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  window.State = new QLabel(WindowTitle(window) + ": open");
  auto* close = new QPushButton("Close window");
  close->setObjectName("Close" + QString::number(window.HostId));
  const int32_t hostId = window.HostId;
  connect(close, &QPushButton::clicked, this, [this, hostId] { CloseWindow(hostId); });
  layout->addWidget(window.State, 1);
  layout->addWidget(close);
  window.Row = row;
  WindowRows_->addWidget(row);
  NoWindows_->hide();
}

int32_t THostWindow::CloseWindow(int32_t hostId) {
  TOpenWindow* window = FindById(hostId);
  if (!window || window->Closing) return HostFailure;
  window->Closing = true;
  const size_t plugin = window->Plugin;
  const QString title = WindowTitle(*window);
  Log(title + ": hcClose sent");
  // The plug-in may pump messages while it closes: the list may change, so the window is looked up again.
  const int32_t result = Plugins_[plugin]->Notify(hostId, hcClose);
  Log(QString("%1: zeqPluginNotify returned %2").arg(title).arg(result));
  auto it = std::find_if(Windows_.begin(), Windows_.end(), [hostId](const TOpenWindow& w) { return w.HostId == hostId; });
  if (it != Windows_.end()) {
    // The row's own button may be what called us.
    it->Row->hide();
    it->Row->deleteLater();
    Windows_.erase(it);
  }
  if (Windows_.empty()) NoWindows_->show();
  return result;
}

void THostWindow::CloseAllWindows() {
  for (int32_t hostId : OpenWindows()) CloseWindow(hostId);
}

std::vector<int32_t> THostWindow::OpenWindows() const {
  std::vector<int32_t> ids;
  for (const TOpenWindow& window : Windows_) ids.push_back(window.HostId);
  return ids;
}

bool THostWindow::ClosedByUser(int32_t hostId) const {
  const TOpenWindow* window = FindById(hostId);
  return window && window->ClosedByUser;
}

void THostWindow::UnloadPlugins() {
  for (auto& plugin : Plugins_) {
    if (!plugin->Loaded()) continue;
    plugin->Unload();
    Log("zeqPluginDone: " + Text(plugin->Name()) + " unloaded");
  }
  for (TOpenWindow& window : Windows_) delete window.Row;
  Windows_.clear();
  NoWindows_->show();
}

void THostWindow::closeEvent(QCloseEvent* event) {
  CloseAllWindows();
  event->accept();
  emit Closed();
}

THostWindow::TOpenWindow* THostWindow::FindById(int32_t hostId) {
  for (TOpenWindow& window : Windows_)
    if (window.HostId == hostId) return &window;
  return nullptr;
}

const THostWindow::TOpenWindow* THostWindow::FindById(int32_t hostId) const {
  return const_cast<THostWindow*>(this)->FindById(hostId);
}

THostWindow::TOpenWindow* THostWindow::FindByHandle(intptr_t handle) {
  for (TOpenWindow& window : Windows_)
    if (window.Handle == handle) return &window;
  return nullptr;
}

int32_t ZEQ_CALLBACK THostWindow::HostCallback(intptr_t plugin, int32_t message, int32_t wparam, int32_t lparam,
                                               void* data) {
  return Instance ? Instance->Answer(plugin, message, wparam, lparam, data) : HostFailure;
}

int32_t THostWindow::Answer(intptr_t plugin, int32_t message, int32_t wparam, int32_t lparam, void* data) {
  if (message == hcClose || message == hcWindowClosed) {
    WindowMessage(plugin, message, lparam, data);
    // The answer to hcClose becomes zeqPluginNotify's result: 1 says the host took note of it.
    return message == hcClose ? 1 : 0;
  }
  const int32_t result = Receiver_.Answer(message, wparam, lparam, data);
  if (LogRequests_->isChecked()) Log(Text(DescribeRequest(message, wparam, lparam, data, result)));
  if (message != hcGetValue) ShowSettings();
  return result;
}

void THostWindow::WindowMessage(intptr_t plugin, int32_t message, int32_t lparam, const void* data) {
  TOpenWindow* window = FindByHandle(plugin);
  const QString title = window ? WindowTitle(*window) : "Unknown window " + Handle(plugin);
  const QString what = message == hcClose ? "answer hcClose" : "hcWindowClosed";
  Log(QString("%1: %2 from \"%3\", lparam %4").arg(title, what, MessageName(lparam, data)).arg(lparam));
  if (!window) return;
  if (message == hcWindowClosed && !window->Closing) {
    window->ClosedByUser = true;
    window->State->setText(title + ": closed by the user");
  }
}
