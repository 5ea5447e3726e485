// The window run loop on the system's clock: a test's clock steers the time slices and the DELAY waits.
#include "Execute.h"
#include "FixedTicks.h"
#include "WindowRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A window's side of a run: each slice's commands counted, a millisecond of the test's clock for each command.
class TTimedClient final : public TRunClient {
 public:
  explicit TTimedClient(TFixedTicks& ticks, size_t slices) : FTicks(ticks), FSlices(slices) {}
  std::vector<int> Slices;  // commands in each slice
  bool Ended = false;

  // Told every command.
  uint32_t GoesOn() override {
    if (Slices.size() == FSlices) return 0;
    Slices.push_back(0);
    return 1;
  }
  uint32_t Executed(int result) override {
    ++Slices.back();
    FTicks.Advance(FPerCommand);
    return result == 0 ? 1 : 0;
  }
  void Finished() override { Ended = true; }
  uint32_t FPerCommand = 1;

 private:
  TFixedTicks& FTicks;
  const size_t FSlices;
};

// A client that lets a number of commands run unseen, and records the run's command count and the result at
// each time it is told, until a result other than 0 or its Tells-th time.
class TAllowingClient final : public TRunClient {
 public:
  TAllowingClient(uint32_t allowance, size_t tells) : FAllowance(allowance), FTells(tells) {}
  const TWindowRun* Run = nullptr;
  std::vector<std::pair<uint64_t, int>> Told;
  bool Ended = false;

  uint32_t GoesOn() override { return FAllowance; }
  uint32_t Executed(int result) override {
    Told.emplace_back(Run->Commands(), result);
    return result == 0 && Told.size() < FTells ? FAllowance : 0;
  }
  void Finished() override { Ended = true; }

 private:
  const uint32_t FAllowance;
  const size_t FTells;
};

class WindowRunTest : public testing::Test {
 protected:
  std::unique_ptr<TExecute> context = std::make_unique<TExecute>(nullptr, nullptr, nullptr);
  const uint8_t closed = 0;
  int32_t result = 0;

  void Compile(std::initializer_list<const char*> lines) {
    for (const char* line : lines) ASSERT_TRUE(context->Prog->AddLine(line)) << line;
  }

  // The event loop until the run has ended, for at most a few seconds.
  static void AwaitEnd(const TWindowRun& run) {
    QElapsedTimer waited;
    waited.start();
    while (run.Running() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
};

// With a millisecond passing at every command, a slice ends after the slice's length of that clock: once the
// clock is read after every command, a slice holds 4 commands.
TEST_F(WindowRunTest, ASliceLastsItsLengthOnTheTestsClock) {
  static_assert(TWindowRun::SliceNanoseconds == 4'000'000);
  TFixedTicks ticks;
  TTimedClient client(ticks, 8);
  Compile({"@L", "A = A + 1", "GOTO L"});
  TWindowRun run(client, context, closed, result);
  run.Start();
  AwaitEnd(run);
  ASSERT_TRUE(client.Ended);
  ASSERT_EQ(client.Slices.size(), 8u);
  for (size_t i = 4; i < client.Slices.size(); ++i) EXPECT_EQ(client.Slices[i], 4) << "slice " << i;
}

// The client is told after the commands it allowed, and before that at a result other than 0 or a command that
// may wait; under a clock that stands still the slice never ends by time.
TEST_F(WindowRunTest, TheClientIsToldAfterItsAllowanceAResultOrAWait) {
  struct TCase {
    const char* Name;
    std::initializer_list<const char*> Lines;
    uint32_t Allowance;
    size_t Tells;
    std::vector<std::pair<uint64_t, int>> Told;
  };
  const TCase cases[] = {
      {"allowance", {"@L", "A = A + 1", "GOTO L"}, 5, 4, {{5, 0}, {10, 0}, {15, 0}, {20, 0}}},
      {"error", {"A = 1", "A = 2", "B = 1 / 0"}, 100, 9, {{3, -1}}},
      {"end", {"A = 1", "A = 2"}, 100, 9, {{3, 1}}},
      {"delay", {"A = 1", "DELAY 10", "A = 2"}, 100, 1, {{2, 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixedTicks ticks;
    context = std::make_unique<TExecute>(nullptr, nullptr, nullptr);
    Compile(c.Lines);
    TAllowingClient client(c.Allowance, c.Tells);
    TWindowRun run(client, context, closed, result);
    client.Run = &run;
    run.Start();
    AwaitEnd(run);
    EXPECT_TRUE(client.Ended);
    EXPECT_EQ(client.Told, c.Told);
    EXPECT_EQ(result, c.Told.back().second);
  }
}

// A DELAY past the wrap of the tick count sleeps until the test's clock reaches it, and no longer.
TEST_F(WindowRunTest, ADelayWaitsForTheTestsClockAcrossTheWrap) {
  TFixedTicks ticks(0xFFFFFF00u);
  TTimedClient client(ticks, 1000);
  client.FPerCommand = 0;
  Compile({"DELAY 512", "A = 1"});
  TWindowRun run(client, context, closed, result);
  run.Start();
  // The DELAY starts at 0xFFFFFF00; the clock goes to 0xFFFFFFFF, then to 0xFF, still a millisecond before it.
  for (uint32_t step : {0u, 0xFFu, 0x100u}) {
    ticks.Advance(step);
    QElapsedTimer slept;
    slept.start();
    while (slept.elapsed() < 120) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(run.Running());
    EXPECT_EQ(context->DelayUntil, 0x100u);
  }
  ticks.Advance(1);
  AwaitEnd(run);
  EXPECT_TRUE(client.Ended);
  EXPECT_EQ(context->Prog->LineIndex, 2);
}

}  // namespace
