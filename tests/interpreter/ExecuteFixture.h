// ExecuteFixture: a run context over compiled lines, with a host that records every request it answers.
#pragma once

#include "Execute.h"
#include "Ticks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct THostRequest {
  int32_t Message = 0;
  int32_t WParam = 0;
  int32_t LParam = 0;
  bool HasData = false;
  std::array<uint8_t, sizeof(TSquelchRecord)> Data{};  // the record as it arrived
};

// Answers from a queue, then DefaultAnswer; a squelch read also gets RecordLevel written into its record.
class TRecordingHost {
 public:
  std::vector<THostRequest> Requests;
  std::deque<int32_t> Answers;
  int32_t DefaultAnswer = 0;
  int32_t RecordLevel = 0;

  TRecordingHost() { Active = this; }
  ~TRecordingHost() { Active = nullptr; }
  TRecordingHost(const TRecordingHost&) = delete;
  TRecordingHost& operator=(const TRecordingHost&) = delete;

  static int32_t Callback(intptr_t, int32_t message, int32_t wparam, int32_t lparam, void* data) {
    return Active ? Active->Answer(message, wparam, lparam, data) : HostFailure;
  }

 private:
  int32_t Answer(int32_t message, int32_t wparam, int32_t lparam, void* data) {
    THostRequest request{message, wparam, lparam, data != nullptr, {}};
    if (data && lparam == static_cast<int32_t>(sizeof(TSquelchRecord))) {
      std::memcpy(request.Data.data(), data, sizeof(TSquelchRecord));
      if (message == hcGetValue) std::memcpy(data, &RecordLevel, sizeof RecordLevel);
    }
    Requests.push_back(request);
    if (Answers.empty()) return DefaultAnswer;
    const int32_t answer = Answers.front();
    Answers.pop_front();
    return answer;
  }

  static inline TRecordingHost* Active = nullptr;
};

// A test clock for DELAY.
struct TTestClock {
  static inline uint32_t Now = 0;
  static uint32_t Read() { return Now; }
};

class ExecuteFixture : public ::testing::Test {
 protected:
  TRecordingHost host;
  TExecute e{nullptr, nullptr, &TRecordingHost::Callback};

  void SetUp() override {
    TTestClock::Now = 1000;
    platform::SetTickSource(&TTestClock::Read);
  }
  void TearDown() override { platform::SetTickSource(nullptr); }

  // Compiles each line; a line that fails stops the test.
  void Compile(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) {
      ASSERT_TRUE(e.Prog->AddLine(line)) << "'" << line << "': " << ErrorText(e.Prog->Parser) << " at column "
                                         << e.Prog->Parser.ErrorColumn;
    }
  }

  // Appends a line of one command as a program built without the checker would hold it.
  void AppendRaw(int32_t code, std::string text) {
    TLine line;
    line.Commands.push_back(TCommand{code, std::move(text)});
    e.Prog->AppendLine(line);
  }

  int Step() { return ExecuteCommand(e); }

  // Calls ExecuteCommand until a result other than 0, at most limit times; 0 when the limit was reached.
  int Run(int limit = 100000) {
    for (int i = 0; i < limit; ++i) {
      const int r = ExecuteCommand(e);
      if (r != 0) return r;
    }
    return 0;
  }

  double Num(std::string_view name) {
    double value = 0;
    EXPECT_TRUE(e.VarStack->GetNumVar(name, 0, nullptr, value)) << name;
    return value;
  }
  std::string Str(std::string_view name) {
    std::string value;
    EXPECT_TRUE(e.VarStack->GetStrVar(name, 0, nullptr, value)) << name;
    return value;
  }
  // True when the stack holds a variable of that name (without creating one).
  bool Exists(std::string_view name) const {
    for (const auto& item : e.VarStack->Items) {
      if (item->Name == name) return true;
    }
    return false;
  }

  uint16_t Line() const { return e.Prog->LineIndex; }
  uint16_t Command() const { return e.Prog->CommandIndex; }
};
