// varnex-host: the receiver-control application that loads the VARNEX plug-ins against a simulated receiver.
#include "HostWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &byte, 1);
}

// Ctrl+C and kill close the panel as its window button does, so that the plug-ins are still closed, told
// zeqPluginDone and unloaded in order. The handler only writes to a pipe; the event loop does the rest.
void CloseOnSignals(THostWindow& window) {
  if (pipe2(SignalPipe, O_CLOEXEC) != 0) return;
  auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
    char byte;
    [[maybe_unused]] const ssize_t got = read(SignalPipe[0], &byte, 1);
    notifier->setEnabled(false);
    // A plug-in may hold the close up (a question to the user); a second signal ends the host at once.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    window.close();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

constexpr char Usage[] =
    "usage: varnex-host [--plugin PATH]... [--open]\n"
    "  --plugin PATH  load this .ZEQ module (may be given more than once); without it the host loads\n"
    "                 ide/VarnexIDE.ZEQ and rtm/VARNEX_RTM.ZEQ of the build folder it belongs to\n"
    "  --open         open one window of the first plug-in at start\n";

struct TOptions {
  std::vector<std::string> Plugins;
  bool Open = false;
  bool Help = false;
};

// Taken out before Qt sees the arguments: Qt reads "-plugin" and "--plugin" as its own option. What is left
// (argv[0] and Qt's own options) goes to QApplication.
bool ParseArguments(int argc, char** argv, TOptions& options, std::vector<char*>& rest) {
  rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--plugin") {
      if (i + 1 == argc) return false;
      options.Plugins.push_back(argv[++i]);
    } else if (argument == "--open") {
      options.Open = true;
    } else if (argument == "--help" || argument == "-h") {
      options.Help = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  rest.push_back(nullptr);
  return true;
}

// The plug-ins of the build that the host belongs to: host/varnex-host sits beside ide/ and rtm/.
std::vector<std::string> DefaultPlugins() {
  const QDir build(QCoreApplication::applicationDirPath() + "/..");
  std::vector<std::string> found;
  for (const char* module : {"ide/VarnexIDE.ZEQ", "rtm/VARNEX_RTM.ZEQ"}) {
    const QString path = QDir::cleanPath(build.absoluteFilePath(module));
    if (QFileInfo::exists(path)) {
      found.push_back(QFile::encodeName(path).toStdString());
    } else {
      std::fprintf(stderr, "varnex-host: no plug-in at %s\n", QFile::encodeName(path).constData());
    }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  std::vector<char*> rest;
  if (!ParseArguments(argc, argv, options, rest)) {
    std::fprintf(stderr, "varnex-host: --plugin needs a path\n%s", Usage);
    return 2;
  }
  if (options.Help) {
    std::fputs(Usage, stdout);
    return 0;
  }
  int qtArgc = static_cast<int>(rest.size()) - 1;
  QApplication app(qtArgc, rest.data());
  // Whatever Qt did not take as its own is not ours either.
  if (qtArgc > 1) {
    std::fprintf(stderr, "varnex-host: unexpected argument %s\n%s", rest[1], Usage);
    return 2;
  }
  // The plug-ins' windows are top-level windows too; the host ends when its own panel closes.
  QApplication::setQuitOnLastWindowClosed(false);
  if (options.Plugins.empty()) options.Plugins = DefaultPlugins();

  THostWindow window;
  for (const std::string& path : options.Plugins) {
    if (!window.AddPlugin(path)) std::fprintf(stderr, "varnex-host: cannot load %s\n", path.c_str());
  }
  QObject::connect(&window, &THostWindow::Closed, &app, &QCoreApplication::quit);
  CloseOnSignals(window);
  window.show();
  if (options.Open && window.PluginCount() > 0) window.OpenWindow(0);
  const int result = QApplication::exec();
  // Only now has every run loop of the plug-ins returned, so their windows and code can go.
  window.UnloadPlugins();
  return result;
}
