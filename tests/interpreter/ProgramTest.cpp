// The program store: appending copies, the program counter, clearing.
#include "Program.h"
#include "Syntax.h"

#include <gtest/gtest.h>

namespace {

// Builds a line without the parser, so its text and its commands need not correspond; the
// fixture's line "a" holds cmLet and cmBeep.
TLine MakeLine(std::string text, std::initializer_list<TCommand> commands) {
  TLine line;
  line.Text = std::move(text);
  line.Commands = commands;
  return line;
}

// A program of three lines holding 2, 1 and 3 commands.
class ProgramCounter : public testing::Test {
 protected:
  void SetUp() override {
    program.AppendLine(MakeLine("a", {{cmLet, "a=1"}, {cmBeep, ""}}));
    program.AppendLine(MakeLine("b", {{cmNop, ""}}));
    program.AppendLine(MakeLine("c", {{cmIf, " x"}, {cmStop, ""}, {cmNop, ""}}));
  }
  TProgram program;
};

TEST(Program, StartsEmpty) {
  TProgram program;
  EXPECT_EQ(program.Count(), 0u);
  EXPECT_EQ(program.FileName, "");
  EXPECT_EQ(program.Named, 0);
  EXPECT_EQ(program.LineIndex, 0);
  EXPECT_EQ(program.CommandIndex, 0);
  EXPECT_FALSE(program.Parser.Line);
  EXPECT_EQ(program.CurrentCommand(), nullptr);
}

TEST_F(ProgramCounter, NextCommandWalksEveryCommandThenStopsOnePastTheLastLine) {
  // Zero-based line and command indices. The starting position 0, 0 is checked before the loop,
  // which leaves five steps for six commands.
  const std::pair<int, int> expected[] = {{0, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
  ASSERT_NE(program.CurrentCommand(), nullptr);
  EXPECT_EQ(program.CurrentCommand()->Text, "a=1");
  for (const auto& [line, command] : expected) {
    EXPECT_TRUE(program.NextCommand());
    EXPECT_EQ(program.LineIndex, line);
    EXPECT_EQ(program.CommandIndex, command);
    const TCommand* current = program.CurrentCommand();
    ASSERT_NE(current, nullptr);
    // Compares addresses, not contents: CurrentCommand must point into the program's own storage.
    // Such a pointer should not be kept across changes to the lines.
    EXPECT_EQ(current, &program.Lines[line].Commands[command]);
  }
  EXPECT_FALSE(program.NextCommand());
  EXPECT_EQ(program.LineIndex, 3);
  EXPECT_EQ(program.CommandIndex, 0);
  EXPECT_EQ(program.CurrentCommand(), nullptr);
}

TEST_F(ProgramCounter, CurrentCommandIsNoneOutsideTheProgram) {
  program.LineIndex = 1;
  program.CommandIndex = 1;
  EXPECT_EQ(program.CurrentCommand(), nullptr);
  program.LineIndex = 7;
  program.CommandIndex = 0;
  EXPECT_EQ(program.CurrentCommand(), nullptr);
}

TEST_F(ProgramCounter, ClearProgramKeepsNameFlagAndCounter) {
  program.FileName = "NewProgram.vxp";
  program.Named = 1;
  program.LineIndex = 2;
  program.CommandIndex = 1;
  ClearProgram(program);
  EXPECT_EQ(program.Count(), 0u);
  EXPECT_EQ(program.FileName, "NewProgram.vxp");
  EXPECT_EQ(program.Named, 1);
  EXPECT_EQ(program.LineIndex, 2);
  EXPECT_EQ(program.CommandIndex, 1);
  EXPECT_EQ(program.CurrentCommand(), nullptr);
  EXPECT_TRUE(program.AddLine("BEEP"));
  EXPECT_EQ(program.Count(), 1u);
}

TEST(Program, AppendLineKeepsACopyThatLaterChangesDoNotReach) {
  TProgram program;
  TLine line = MakeLine("x = 1 : PRINT a$", {{cmLet, "x = 1"}, {cmPrint, " a$"}});
  EXPECT_TRUE(program.AppendLine(line));
  // The source line is altered in each way a caller could: command changed, command added, text
  // emptied, commands deleted. A shared or shallow copy would show at least one of these.
  line.Commands[0].Text = "changed";
  line.Commands.push_back({cmEnd, ""});
  line.Text.clear();
  ClearLine(line);
  ASSERT_EQ(program.Count(), 1u);
  EXPECT_EQ(program.Lines[0].Text, "x = 1 : PRINT a$");
  ASSERT_EQ(program.Lines[0].Count(), 2u);
  EXPECT_EQ(program.Lines[0].Commands[0].Text, "x = 1");
  EXPECT_EQ(program.Lines[0].Commands[1].Code, cmPrint);
  EXPECT_EQ(program.Lines[0].Commands[1].Text, " a$");

  // The parser's own line is replaced by the next compilation; the appended copy is not touched.
  ASSERT_TRUE(CompileLine(program.Parser, "GOTO @a"));
  // Parser.Line is the parser's working line, so it has to be appended before the next CompileLine
  // or FreeCompiledLine call.
  EXPECT_TRUE(program.AppendLine(*program.Parser.Line));
  ASSERT_TRUE(CompileLine(program.Parser, "STOP : STOP"));
  FreeCompiledLine(program.Parser);
  ASSERT_EQ(program.Count(), 2u);
  EXPECT_EQ(program.Lines[1].Text, "GOTO @a");
  ASSERT_EQ(program.Lines[1].Count(), 1u);
  EXPECT_EQ(program.Lines[1].Commands[0].Code, cmGoto);
  // Compilation stores the label without its @ and in upper case.
  EXPECT_EQ(program.Lines[1].Commands[0].Text, "A");
}

TEST(Program, ClearLineDeletesEveryCommand) {
  TLine line = MakeLine("x", {{cmBeep, ""}, {cmStop, ""}});
  ClearLine(line);
  EXPECT_EQ(line.Count(), 0u);
  // ClearLine removes the commands and leaves the source text, so the line can still be shown.
  EXPECT_EQ(line.Text, "x");
}

}  // namespace
