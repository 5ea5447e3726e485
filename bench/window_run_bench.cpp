// Benchmark: the IDE window's and the launcher window's runs, stepped from the event loop, against the bare
// ExecuteCommand loop on the same programs; the latency of Stop while a program is busy; the CPU used while a
// DELAY waits.
// Offscreen by default; QT_QPA_PLATFORM=xcb with a DISPLAY measures under an X server.
#include "Execute.h"
#include "ScriptedDialogs.h"
#include "Unit1.h"
#include "Unit5.h"
#include "okno_RTM.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The plug-in's name, as the module defines it.
const char PluginName[] = "VARNEX IDE";

namespace {

struct TProgramCase {
  const char* Name;
  const char* Text;  // lines separated by "\n"
};

const TProgramCase Programs[] = {
    {"ForLoop", "FOR I = 1 TO 1000000 : NEXT I"},
    {"GosubLoop", "FOR I = 1 TO 200000\nGOSUB S\nNEXT I\nEND\n@S\nRETURN"},
    {"SetPoints", "OPENGRAPH(\"G\", 400, 300)\nFOR I = 1 TO 350000 : SETPOINT(\"G\", 10, 10) : NEXT I"},
    {"Prints", "FOR I = 1 TO 200000 : PRINT \"a line of the console\" : NEXT I"},
};

int32_t QuietHost(intptr_t, int32_t, int32_t, int32_t, void*) { return 0; }

// The windows make their program folder in the current folder and keep settings: both go to a folder of
// their own, and no dialog may wait for an answer.
platform::TScriptedDialogs& PrepareWindows() {
  static QTemporaryDir folder;
  static platform::TScriptedDialogs dialogs;
  static bool done = false;
  if (done) return dialogs;
  done = true;
  QDir::setCurrent(folder.path());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  platform::SetDialogs(&dialogs);
  return dialogs;
}

std::vector<std::string> LinesOf(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::unique_ptr<ide::TForm1> NewWindow(const char* program) {
  PrepareWindows();
  auto window = std::make_unique<ide::TForm1>(1, nullptr, &QuietHost);
  window->Beep = [] {};
  window->show();
  window->Lines.SetText(program);
  window->Lines.SetModified(true);
  QCoreApplication::processEvents();
  return window;
}

template <class TWindow>
void AwaitRun(const TWindow& window) {
  while (window.ProgramRun().Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// What the user waits for after the program's end: the Console shows its last lines.
void AwaitConsole(const platform::TMemoLines& lines) {
  while (!lines.EndShown()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Between runs, the user reads the output: the lines the Console kept aside while the program printed go into
// its document meanwhile, so that the next run starts with a Console holding every line of the last one.
void ReadOutput(benchmark::State& state, platform::TMemoLines& lines) {
  state.PauseTiming();
  lines.Flush();
  QCoreApplication::processEvents();
  state.ResumeTiming();
}

// One iteration: the whole program, from a reset (the Console cleared of the last run's lines) to its end,
// each command called back to back, and the Console showing the last lines. The same Console as the window's,
// filled between iterations as the window's is.
void Bare(benchmark::State& state, const TProgramCase& program) {
  TExecute e(nullptr, nullptr, &QuietHost);
  for (const std::string& line : LinesOf(program.Text)) {
    if (!e.Prog->AddLine(line)) {
      state.SkipWithError("the program does not compile");
      return;
    }
  }
  e.Console->show();  // as the IDE shows it
  uint64_t commands = 0;
  for (auto _ : state) {
    ResetRunContext(e);
    int r = 0;
    while ((r = ExecuteCommand(e)) == 0) ++commands;
    if (r < 0) {
      state.SkipWithError("the program failed");
      return;
    }
    QCoreApplication::processEvents();  // what the program left to paint
    AwaitConsole(e.Console->Lines);
    ReadOutput(state, e.Console->Lines);
  }
  state.counters["statements/s"] = benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
}

// The iterations of a window's runs: start (a click), then the event loop until the run has ended and the
// Console shows the last lines.
template <class TWindow, class TStart>
void RunIterations(benchmark::State& state, TWindow& window, TStart start) {
  const uint64_t before = window.ProgramRun().Commands();
  for (auto _ : state) {
    start();
    AwaitRun(window);
    if (window.FLastResult != 1) {
      state.SkipWithError("the program did not end");
      return;
    }
    AwaitConsole(window.FRunContext->Console->Lines);
    ReadOutput(state, window.FRunContext->Console->Lines);
  }
  state.counters["statements/s"] = benchmark::Counter(
      static_cast<double>(window.ProgramRun().Commands() - before), benchmark::Counter::kIsRate);
}

// Run clicked: the program checked again, the Console cleared of the last run's lines.
void Window(benchmark::State& state, const TProgramCase& program) {
  const std::unique_ptr<ide::TForm1> window = NewWindow(program.Text);
  window->Analyze1Click();
  if (window->Lines.Modified()) {
    state.SkipWithError("the program does not compile");
    return;
  }
  RunIterations(state, *window, [&] { window->Run2Click(); });
}

// Start clicked: the context reset after the last run's end; its "Program ended" is answered.
void Launcher(benchmark::State& state, const TProgramCase& program) {
  platform::TScriptedDialogs& dialogs = PrepareWindows();
  const std::string name = std::string("Bench") + program.Name;
  std::filesystem::create_directories("VARNEX programs");
  std::ofstream("VARNEX programs/" + name + ".vxp", std::ios::binary) << program.Text << "\n";
  const auto window = std::make_unique<rtm::TForm1>(1, nullptr, &QuietHost);
  window->show();
  window->ComboBox1->setEditText(QString::fromStdString(name));
  if (!window->LoadSelectedProgram()) {
    state.SkipWithError("the program does not load");
    return;
  }
  QCoreApplication::processEvents();
  RunIterations(state, *window, [&] {
    dialogs.Log.clear();
    dialogs.Queue(platform::mrOk);
    window->StartClick();
  });
}

void Click(QWidget* button) {
  const QPointF centre(button->width() / 2.0, button->height() / 2.0);
  const QPointF global = button->mapToGlobal(centre);
  QCoreApplication::postEvent(
      button, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// From the Stop click's events to the end of the run, while the program counts as fast as it can.
void StopLatency(benchmark::State& state) {
  const std::unique_ptr<ide::TForm1> window = NewWindow("@L\nA = A + 1\nGOTO L");
  for (auto _ : state) {
    window->Run2Click();
    const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < busyUntil) QCoreApplication::processEvents();
    const auto clicked = std::chrono::steady_clock::now();
    Click(window->Stop);
    AwaitRun(*window);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count());
  }
}

extern "C" char** environ;

// The same under an X server, the click made by the X server itself (xdotool's fake input): from xdotool's start
// to the end of the run, an upper bound; the counter xdotool_ms is xdotool's own time from its start to its exit.
void StopLatencyXClick(benchmark::State& state) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || ::access("/usr/bin/xdotool", X_OK) != 0) {
    state.SkipWithError("needs QT_QPA_PLATFORM=xcb and /usr/bin/xdotool");
    return;
  }
  const std::unique_ptr<ide::TForm1> window = NewWindow("@L\nA = A + 1\nGOTO L");
  window->move(100, 100);
  double xdotool = 0;
  const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < settle) QCoreApplication::processEvents();
  for (auto _ : state) {
    window->Run2Click();
    const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < busyUntil) QCoreApplication::processEvents();
    const QPoint centre = window->Stop->mapToGlobal(window->Stop->rect().center());
    const std::string x = std::to_string(centre.x()), y = std::to_string(centre.y());
    const char* argv[] = {"xdotool", "mousemove", x.c_str(), y.c_str(), "click", "1", nullptr};
    const auto spawned = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, "/usr/bin/xdotool", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("xdotool did not start");
      return;
    }
    std::atomic<int64_t> sent{0};
    std::thread waiter([&] {
      int status = 0;
      ::waitpid(pid, &status, 0);
      sent = std::chrono::steady_clock::now().time_since_epoch().count();
    });
    AwaitRun(*window);
    const auto ended = std::chrono::steady_clock::now();
    waiter.join();
    const std::chrono::steady_clock::time_point exited{std::chrono::steady_clock::duration(sent.load())};
    state.SetIterationTime(std::chrono::duration<double>(ended - spawned).count());
    xdotool += std::chrono::duration<double, std::milli>(exited - spawned).count();
  }
  state.counters["xdotool_ms"] = xdotool / static_cast<double>(state.iterations());
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A 5 s DELAY in the window's run: the share of a core that the process uses meanwhile.
void DelayCpu(benchmark::State& state) {
  const std::unique_ptr<ide::TForm1> window = NewWindow("DELAY 5000");
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    window->Run2Click();
    AwaitRun(*window);
    cpu += ProcessCpuSeconds() - cpuBefore;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
}

const bool registered = [] {
  for (const TProgramCase& program : Programs) {
    benchmark::RegisterBenchmark((std::string("Bare/") + program.Name).c_str(), Bare, program)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("Window/") + program.Name).c_str(), Window, program)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("Launcher/") + program.Name).c_str(), Launcher, program)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::RegisterBenchmark("StopLatency", StopLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("StopLatencyXClick", StopLatencyXClick)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(20);
  benchmark::RegisterBenchmark("DelayCpu", DelayCpu)->Unit(benchmark::kMillisecond)->Iterations(1);
  return true;
}();

}  // namespace
