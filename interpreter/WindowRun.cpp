// WindowRun: the run-time error message, the run context's life around a window's close, and the scheduler
// that gives every running window of the module its time slices from the event loop.
#include "WindowRun.h"

#include "Dialogs.h"
#include "Ticks.h"
#include "Unit5.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

std::string RunPosition(const TProgram& program) {
  return "at line  " + std::to_string(program.LineIndex + 1) + ", command " +
         std::to_string(program.CommandIndex + 1);
}

std::string RunErrorMessage(const TExecute& context) { return ErrorText(context) + " " + RunPosition(*context.Prog); }

namespace {

// The slice clock is read after a number of commands that follows their speed: about every ClockReadNanoseconds,
// so that a slice of fast commands costs nothing in clock reads and a slice of slow ones still ends in time.
constexpr uint64_t ClockReadNanoseconds = 100'000;
constexpr uint32_t MostCommandsPerClockRead = 4096;

// A waiting run looks again after this long at most: an INPUT whose entry came by a road the scheduler does not
// watch, or a tick count that is not the wall clock's.
constexpr int LongestSleepMs = 50;

}  // namespace

// One per module. Slices are given from posted events, one slice per event, so that the event loop runs
// between slices and a nested event loop (a command's dialog) goes on giving the other runs theirs.
class TRunScheduler : public QObject {
 public:
  static TRunScheduler& Get() {
    if (!FInstance) FInstance = new TRunScheduler;
    return *FInstance;
  }
  static TRunScheduler* Existing() { return FInstance; }

  void Join(TWindowRun* run) {
    if (std::find(FRuns.begin(), FRuns.end(), run) == FRuns.end()) FRuns.push_back(run);
    Schedule();
  }

  void Remove(TWindowRun* run) {
    FRuns.erase(std::remove(FRuns.begin(), FRuns.end(), run), FRuns.end());
    if (FRuns.empty() && FDepth == 0) Retire();
  }

  // Every run looks again: waits are forgotten, and a run whose command still waits says so again; a run whose
  // command is on the stack tells its client after the command.
  void WakeAll() {
    for (TWindowRun* run : FRuns) {
      run->FWait = {};
      run->FLife->Woken = true;
    }
    Schedule();
  }

  // Posts the next slice when a run can go on; a waiting run gets a timer for when it is due (its DELAY, or
  // the longest sleep), which keeps running while other runs take their slices.
  void Schedule() {
    int sleepMs = -1;
    bool runnable = false;
    for (TWindowRun* run : FRuns) {
      if (run->FInSlice) continue;
      int wait = 0;
      switch (run->FWait.Kind) {
        case TWaitKind::None:
          break;
        case TWaitKind::Delay:
          wait = std::clamp(platform::TicksUntil(run->FWait.Until), 0, LongestSleepMs);
          break;
        case TWaitKind::Input:
          wait = LongestSleepMs;
          break;
      }
      if (wait == 0) runnable = true;
      else sleepMs = sleepMs < 0 ? wait : std::min(sleepMs, wait);
    }
    FWaiting = sleepMs >= 0;
    if (runnable) Post();
    if (!FWaiting) FTimer.stop();
    else if (!FTimer.isActive() || FTimer.remainingTime() > sleepMs) FTimer.start(sleepMs);
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != SliceEvent()) return QObject::event(event);
    FPosted = false;
    ++FDepth;
    if (TWindowRun* run = NextRunnable()) {
      // Posted first: a command that opens a nested event loop lets the other runs go on from there.
      Post();
      run->RunSlice();
    }
    --FDepth;
    if (FRuns.empty() && FDepth == 0) {
      Retire();
      return true;
    }
    Schedule();
    return true;
  }

  // While a run waits, a key or a mouse button (Enter in the Console, a click on Stop) wakes it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (FWaiting) {
      switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
          WakeAll();
          break;
        default:
          break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TRunScheduler() {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] {
      for (TWindowRun* run : FRuns)
        if (run->FWait.Kind == TWaitKind::Input) run->FWait = {};
      Schedule();
    });
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  }

  ~TRunScheduler() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (FInstance == this) FInstance = nullptr;
  }

  static QEvent::Type SliceEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  void Post() {
    if (FPosted) return;
    FPosted = true;
    QCoreApplication::postEvent(this, new QEvent(SliceEvent()));
  }

  // The runs take their turns in the order they joined; a waiting run's turn comes once it is due.
  TWindowRun* NextRunnable() {
    for (size_t i = 0; i < FRuns.size(); ++i) {
      TWindowRun* run = FRuns[(FNext + i) % FRuns.size()];
      if (run->FInSlice) continue;
      const TCommandWait& wait = run->FWait;
      if (wait.Kind == TWaitKind::Input) continue;
      if (wait.Kind == TWaitKind::Delay && platform::TicksUntil(wait.Until) > 0) continue;
      FNext = (FNext + i + 1) % FRuns.size();
      return run;
    }
    return nullptr;
  }

  // No run left: the scheduler goes, so that a module can be unloaded with nothing of its own left behind.
  void Retire() { delete this; }

  static inline TRunScheduler* FInstance = nullptr;
  std::vector<TWindowRun*> FRuns;
  size_t FNext = 0;
  QTimer FTimer;
  int FDepth = 0;  // slice events on the stack
  bool FPosted = false;
  bool FWaiting = false;  // a run waits for its DELAY or an entry
};

TWindowRun::TWindowRun(TRunClient& client, std::unique_ptr<TExecute>& context, const uint8_t& closed,
                       int32_t& result)
    : FClient(client), FContext(context), FClosed(closed), FResult(result) {}

TWindowRun::~TWindowRun() {
  FLife->Alive = false;
  FLife->Woken = true;
  Leave();
}

void TWindowRun::Start() {
  if (FClosed || !FContext) return;
  FJoined = true;
  FWait = {};
  TRunScheduler::Get().Join(this);
}

void TWindowRun::Leave() {
  FLife->Woken = true;
  if (!FJoined) return;
  FJoined = false;
  if (TRunScheduler* scheduler = TRunScheduler::Existing()) scheduler->Remove(this);
}

void TWindowRun::Wake() {
  if (TRunScheduler* scheduler = TRunScheduler::Existing()) scheduler->WakeAll();
}

void TWindowRun::Release() {
  Leave();
  if (!FContext) return;
  if (FLife->InCommand == 0) {
    FContext.reset();
    return;
  }
  TExecute& context = *FContext;
  FLife->Released = std::move(FContext);
  context.Params = nullptr;
  if (context.Console) context.Console->hide();
  // The box's Escape answer ends the command once the box's own loop runs again.
  if (context.OpenDialog >= 0) platform::Dialogs().DismissDialog(context.OpenDialog);
}

int TWindowRun::ExecuteOnce() {
  const std::shared_ptr<TLife> life = FLife;
  ++life->InCommand;
  const int result = ExecuteCommand(*FContext);
  if (--life->InCommand == 0) life->Released.reset();
  return result;
}

// The window may close during a command (its dialog, a host call) and may even be deleted then: the context
// stays while the slice is on the stack, and after a command the slice first makes sure that it may still touch
// anything.
void TWindowRun::RunSlice() {
  const std::shared_ptr<TLife> life = FLife;
  FInSlice = true;
  FWait = {};
  life->Woken = false;
  const uint64_t read = platform::MonotonicNanoseconds();
  const uint32_t allowed = FJoined ? FClient.GoesOn() : 0;
  TSliceEnd how = TSliceEnd::Ended;
  if (allowed != 0) {
    ++life->InCommand;
    how = RunCommands(*life, allowed, read, read + SliceNanoseconds);
    if (--life->InCommand == 0) life->Released.reset();
  }
  switch (how) {
    case TSliceEnd::Gone:
      return;
    case TSliceEnd::Over:
      FInSlice = false;
      return;
    case TSliceEnd::Closed:
      FInSlice = false;
      Leave();
      return;
    case TSliceEnd::Ended:
      FInSlice = false;
      Leave();
      FClient.Finished();
      return;
  }
}

// The commands go back to back in batches: within one, a command's end costs a few tests of memory that the slice
// holds at hand. A batch ends at a result other than 0, a command that may wait, a Wake (the window's stop
// flags, its close or deletion), the client's allowance or the next reading of the clock.
TWindowRun::TSliceEnd TWindowRun::RunCommands(TLife& life, uint32_t allowed, uint64_t read, uint64_t end) {
  TExecute& context = *FContext;
  const TForm5& console = *context.Console;
  int32_t& lastResult = FResult;
  uint32_t untilClock = FCommandsPerClockRead;
  for (;;) {
    const uint32_t batch = std::min(allowed, untilClock);
    uint32_t done = 0;
    int result = 0;
    do {
      result = ExecuteCommand(context);
      ++life.Commands;
      ++done;
      if (life.Woken) break;
      lastResult = result;
    } while (result == 0 && context.DelayUntil == 0 && !console.WaitsForEntry() && done != batch);
    if (!life.Alive) return TSliceEnd::Gone;
    lastResult = result;
    if (FClosed) return TSliceEnd::Closed;
    if (!FJoined) return TSliceEnd::Over;  // left during the command
    const bool woken = life.Woken;
    life.Woken = false;
    allowed -= done;
    untilClock -= done;
    // Only a pending DELAY or an armed Console entry can wait.
    bool mayWait = result == 0 && (context.DelayUntil != 0 || console.WaitsForEntry());
    if (result != 0 || mayWait || woken || allowed == 0) {
      allowed = FClient.Executed(result);
      if (allowed == 0) return TSliceEnd::Ended;
      mayWait = result == 0 && (context.DelayUntil != 0 || console.WaitsForEntry());
    }
    if (mayWait) {
      FWait = PendingWait(context);
      if (FWait.Kind != TWaitKind::None) return TSliceEnd::Over;
    }
    if (untilClock == 0) {
      const uint64_t now = platform::MonotonicNanoseconds();
      const uint64_t spent = now - read;
      if (spent < ClockReadNanoseconds / 2 && FCommandsPerClockRead < MostCommandsPerClockRead)
        FCommandsPerClockRead *= 2;
      else if (spent > ClockReadNanoseconds * 2 && FCommandsPerClockRead > 1)
        FCommandsPerClockRead /= 2;
      if (now >= end) return TSliceEnd::Over;
      read = now;
      untilClock = FCommandsPerClockRead;
    }
  }
}
