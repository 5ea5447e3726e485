// Tests of START: the text goes to the desktop's opener unchanged, and nothing it does is an error.
#include "Execute.h"
#include "OpenerRecorder.h"

#include <gtest/gtest.h>

namespace {

class StartCommand : public testing::Test {
 protected:
  TOpenerRecorder Recorder;
  TExecute e{nullptr, nullptr, nullptr};

  int Run(const std::string& line) {
    ClearProgram(*e.Prog);
    e.Prog->LineIndex = 0;
    e.Prog->CommandIndex = 0;
    if (!e.Prog->AddLine(line)) {
      ADD_FAILURE() << "does not compile: " << line;
      return -2;
    }
    int result = 0;
    for (int step = 0; step < 100 && result == 0; ++step) result = ExecuteCommand(e);
    return result;
  }
};

TEST_F(StartCommand, PassesTheTextAsOneArgument) {
  EXPECT_EQ(Run("START(\"my file.txt\" + \"; echo x\")"), 1);
  EXPECT_EQ(Recorder.Recorded(), "1\n[my file.txt; echo x]\n");
  EXPECT_EQ(Run("START(\"\")"), 1);
  EXPECT_EQ(Recorder.Recorded(), "1\n[]\n");
}

// The opener would get the text only up to its 0 byte, another document: nothing is opened, and no error.
TEST_F(StartCommand, ATextWithAZeroByteOpensNothing) {
  EXPECT_EQ(Run("START(\"/tmp\" + CHR$(0) + \"x\") : START(\"next\")"), 1);
  EXPECT_EQ(e.ErrorCode, 0);
  EXPECT_EQ(Recorder.Recorded(), "1\n[next]\n");
}

TEST_F(StartCommand, AMissingOpenerIsNoError) {
  platform::SetOpenerCommand(Recorder.Dir.Path("no-such-opener"));
  EXPECT_EQ(Run("START(\"/no/such/file\") : A = 1"), 1);
  EXPECT_EQ(e.ErrorCode, 0);
}

TEST_F(StartCommand, NeedsParenthesesWhenRun) {
  EXPECT_EQ(Run("START \"x\""), -1);
  EXPECT_EQ(ErrorText(e), "Error 5: '(' expected here");
  EXPECT_EQ(e.ErrorColumn, 1);
  EXPECT_EQ(e.Prog->CommandIndex, 0);
  // The line compiler lets no such list through; the handler still refuses it.
  ClearProgram(*e.Prog);
  TLine line;
  line.Commands.push_back(TCommand{cmStart, "(\"x\""});
  e.Prog->AppendLine(line);
  e.Prog->LineIndex = 0;
  e.Prog->CommandIndex = 0;
  EXPECT_EQ(ExecuteCommand(e), -1);
  EXPECT_EQ(e.ErrorCode, erRParenMissing);
  EXPECT_EQ(e.ErrorColumn, 1);
  EXPECT_FALSE(Recorder.Dir.Exists("argv"));
}

}  // namespace
