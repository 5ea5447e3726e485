// The file and port commands against failing system calls: a full disk, an I/O error, a call that would block,
// an interrupted call and short writes. A lasting failure must stop the command with its error and leave the
// file (or the device) as it was; a passing one (an interruption, a short write) must not show at all.
#include "Execute.h"
#include "FailingCalls.h"
#include "PseudoTerminal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <poll.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

struct TFaultKind {
  const char* Name;
  int Error;         // 0: the calls succeed, but write at most ShortWrite bytes each
  int After;         // calls that succeed before the failures
  int Times;         // failures in a row; -1 for ever
  size_t ShortWrite;
  bool Lasting() const { return Times < 0; }
};
void PrintTo(const TFaultKind& kind, std::ostream* out) { *out << kind.Name; }

const TFaultKind FaultKinds[] = {
    {"ENOSPC", ENOSPC, 0, -1, 0},
    {"EIO", EIO, 0, -1, 0},
    {"EAGAIN", EAGAIN, 0, -1, 0},
    {"EINTR", EINTR, 0, 2, 0},
    {"ShortWrites", 0, 0, 0, 3},
    // The disk fills up in the middle of a write: one byte goes, then none.
    {"OneByteThenENOSPC", ENOSPC, 1, -1, 1},
};

enum TCall { cOpen, cRead, cWrite, cUnlink, cTcsetattr };

// One small program, the call that fails in it, and what it must leave.
struct TScenario {
  const char* Name;
  TCall Call;
  std::string Before;  // the file's bytes before the run; empty: no file
  // The program's lines; %F stands for the file's (or the port's) name as a string literal.
  std::vector<std::string> Lines;
  int32_t Error;          // the lasting failure's error
  uint16_t FailingLine;   // the line whose command reports it
  std::string After;      // the file's bytes after a run that went through; "-" : no file
  std::string Read;       // A$ after a run that went through, when the program reads
  bool Port = false;      // %F names a pseudo-terminal; After is what its far end receives
};
void PrintTo(const TScenario& scenario, std::ostream* out) { *out << scenario.Name; }

const TScenario Scenarios[] = {
    {"WriteAppends", cWrite, "old\n", {"OPENWRITE(%F)", "WRITE(%F, \"new line\" + NL$)", "CLOSE(%F)"},
     erUnableToWrite, 1, "old\nnew line\n", ""},
    {"WriteAtSetFilePos", cWrite, "abcdef", {"OPENWRITE(%F)", "SETFILEPOS(%F, 2)", "WRITE(%F, \"XY\")", "CLOSE(%F)"},
     erUnableToWrite, 2, "abXYef", ""},
    {"OpenWriteCreates", cOpen, "", {"OPENWRITE(%F)", "CLOSE(%F)"}, erCannotOpenFile, 0, "", ""},
    {"OpenWriteOfAnExistingFile", cOpen, "kept", {"OPENWRITE(%F)", "CLOSE(%F)"}, erCannotOpenFile, 0, "kept", ""},
    {"OpenReadAndRead", cOpen, "one\ntwo\n", {"OPENREAD(%F)", "A$ = READ$(%F)"}, erCannotOpenFile, 0, "one\ntwo\n",
     "one"},
    {"ReadLine", cRead, "one\ntwo\n", {"OPENREAD(%F)", "A$ = READ$(%F) + \"|\" + READ$(%F)"}, 0, 0, "one\ntwo\n",
     "one|two"},
    {"RemoveFile", cUnlink, "kept", {"REMOVEFILE(%F)"}, erUnableToRemove, 0, "-", ""},
    {"PortWrite", cWrite, "", {"OPENWRITE(%F)", "SETUPCOMPORT(%F, \"baud=9600 parity=N data=8 stop=1\")",
                               "WRITE(%F, \"ping\")"},
     erUnableToWrite, 2, "ping", "", true},
    // A port is made raw at its open: one that cannot be is refused, and nothing reaches the device.
    {"PortSetup", cTcsetattr, "", {"OPENWRITE(%F)", "SETUPCOMPORT(%F, \"baud=9600\")", "WRITE(%F, \"ok\")"},
     erCannotOpenFile, 0, "ok", "", true},
};

class Faults : public testing::TestWithParam<std::tuple<TScenario, TFaultKind>> {
 protected:
  TTempDir Dir;
  TExecute e{nullptr, nullptr, nullptr};

  // Compiles the lines with %F replaced by the name and runs them: 1 at the end, -1 on an error.
  int Run(const std::vector<std::string>& lines, const std::string& name) {
    for (std::string line : lines) {
      for (size_t at = line.find("%F"); at != std::string::npos; at = line.find("%F", at + name.size()))
        line.replace(at, 2, name);
      if (!e.Prog->AddLine(line)) {
        ADD_FAILURE() << "does not compile: " << line;
        return -2;
      }
    }
    for (int step = 0; step < 1000; ++step) {
      const int result = ExecuteCommand(e);
      if (result != 0) return result;
    }
    ADD_FAILURE() << "the program does not end";
    return -2;
  }

  std::string ReadVar() {
    std::string value;
    e.VarStack->GetStrVar("A$", 0, nullptr, value);
    return value;
  }
};

// What the far end of a port has received within a short while.
std::string Received(const TPseudoTerminal& pty) {
  std::string got;
  for (;;) {
    pollfd waiting{pty.Master, POLLIN, 0};
    if (::poll(&waiting, 1, 200) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(pty.Master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

TEST_P(Faults, ReportedAndNothingLost) {
  const auto& [scenario, kind] = GetParam();
  const bool partial = kind.After > 0;

  TPseudoTerminal pty;
  std::string name;
  if (scenario.Port) {
    name = "\"" + pty.SlavePath + "\"";
  } else {
    name = "\"" + Dir.Path("file.txt") + "\"";
    if (!scenario.Before.empty()) Dir.Write("file.txt", scenario.Before);
  }

  int result;
  int reached;
  {
    TFailingCalls calls;
    TFailingCalls::TFault& fault = scenario.Call == cOpen     ? calls.Open
                                   : scenario.Call == cRead   ? calls.Read
                                   : scenario.Call == cWrite  ? calls.Write
                                   : scenario.Call == cUnlink ? calls.Unlink
                                                              : calls.Tcsetattr;
    // Short writes are counted by a fault that never comes.
    fault.Error = kind.Error != 0 ? kind.Error : EIO;
    fault.After = kind.Error != 0 ? kind.After : 1 << 30;
    fault.Times = kind.Times;
    calls.ShortWrite = kind.ShortWrite;
    result = Run(scenario.Lines, name);
    reached = fault.Calls;
  }
  if (reached == 0) GTEST_SKIP() << "the command's call does not go through the system-call table";

  const bool fails = kind.Lasting() && scenario.Error != 0;
  const std::string after = scenario.Port ? Received(pty)
                            : Dir.Exists("file.txt") ? Dir.Read("file.txt")
                                                     : "-";
  if (fails) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(e.ErrorCode, scenario.Error) << ErrorText(e);
    EXPECT_EQ(e.ErrorColumn, 1);
    EXPECT_EQ(e.Prog->LineIndex, scenario.FailingLine);
    // A failed open creates nothing, a failed write or removal keeps the old bytes, a port receives nothing;
    // a write cut short leaves what it wrote, and only that, over the old bytes.
    const std::string kept = scenario.Port ? "" : scenario.Before.empty() ? "-" : scenario.Before;
    if (partial) {
      ASSERT_LE(after.size(), scenario.After.size()) << after;
      for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(after[i] == scenario.After[i] || (i < kept.size() && after[i] == kept[i])) << after;
    } else {
      EXPECT_EQ(after, kept);
    }
  } else {
    EXPECT_EQ(result, 1) << ErrorText(e);
    EXPECT_EQ(after, scenario.After);
    if (!scenario.Read.empty()) {
      // A read that keeps failing gives empty lines, as at the end of the file.
      EXPECT_EQ(ReadVar(), kind.Lasting() ? std::string("|") : scenario.Read);
    }
  }
}

std::string CaseName(const testing::TestParamInfo<Faults::ParamType>& info) {
  return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
}

// Every scenario with every fault; short counts and cut writes only where the failing call is a write.
std::vector<Faults::ParamType> Cases() {
  std::vector<Faults::ParamType> cases;
  for (const TScenario& scenario : Scenarios)
    for (const TFaultKind& kind : FaultKinds)
      if (scenario.Call == cWrite || (kind.ShortWrite == 0 && kind.After == 0)) cases.emplace_back(scenario, kind);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, Faults, testing::ValuesIn(Cases()), CaseName);

}  // namespace
