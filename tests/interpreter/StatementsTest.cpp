// Tests of the command step: delays, STOP, END, jumps, subroutines, loops, IF and DIM.
#include "ExecuteFixture.h"
#include "InterpreterPeers.h"

#include <string>
#include <vector>

namespace {

using Statements = ExecuteFixture;

// ---- the command step

TEST_F(Statements, DelayHoldsTheCounterUntilTheDeadlineThenRunsTheNextCommandInTheSameCall) {
  // The deadline is the current tick plus the time: the clock stands at 1000, so DELAY 500 gives
  // 1500. The first call only records it and leaves the counter on the DELAY.
  Compile({"DELAY 500 : X = 1", "Y = 1"});
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(e.DelayUntil, 1500u);
  // 1499 is the last tick that still waits. The counter must stay on command 0 meanwhile, because
  // the following calls find the pending DELAY through it.
  for (uint32_t now : {1000u, 1200u, 1499u}) {
    TTestClock::Now = now;
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Command(), 0) << now;
    EXPECT_FALSE(Exists("X")) << now;
  }
  TTestClock::Now = 1500;
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Num("X"), 1);
  EXPECT_EQ(e.DelayUntil, 0u);
  EXPECT_EQ(Line(), 1);
  EXPECT_FALSE(Exists("Y"));
}

// A zero time still costs one call: the first records a deadline equal to the current tick, and
// the second finds it reached and goes on to X = 1.
TEST_F(Statements, DelayZeroEndsAtTheNextCall) {
  Compile({"DELAY 0", "X = 1"});
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Line(), 0);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Num("X"), 1);
}

// The tick count wraps at 2^32: a deadline past the wrap still waits its time, a negative time waits none, and a
// deadline that would fall on 0 (no delay) waits until tick 1.
TEST_F(Statements, DelayWaitsItsTimeAcrossTheWrapOfTheTickCount) {
  struct TCase {
    uint32_t Start;
    const char* Time;
    std::vector<uint32_t> Waiting;  // ticks at which the DELAY still holds
    uint32_t Ends;                  // the first tick at which it is done
  };
  // Sums are taken modulo 2^32: 0xFFFFFF00 + 512 gives 0x100, and 0xFFFFFE0C + 500 gives 0, which
  // is moved to 1. 2147483647 is the largest positive signed 32-bit value, so 1000 plus it gives
  // 2147484647. -1E12 does not fit in 32 bits and still must not wait.
  const TCase cases[] = {
      {1000, "500", {1000, 1499}, 1500},
      {0xFFFFFF00u, "512", {0xFFFFFF00u, 0xFFFFFFFFu, 0, 0xFF}, 0x100},
      {0xFFFFFE0Cu, "500", {0xFFFFFFFFu, 0}, 1},
      {1000, "2147483647", {1000, 2147484646u}, 2147484647u},
      {3, "-5", {}, 3},
      {1000, "-1E12", {}, 1000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Time);
    // Each case needs both calls: the reset drops the state of the last run, and the clearing
    // removes its lines, since Compile adds to the program that is there.
    ResetRunContext(e);
    ClearProgram(*e.Prog);
    Compile({std::string("DELAY ") + c.Time, "X = 1"});
    TTestClock::Now = c.Start;
    EXPECT_EQ(Step(), 0);
    // DelayUntil uses 0 for "no delay", so even a time that waits for nothing must leave another
    // value here.
    EXPECT_NE(e.DelayUntil, 0u);
    for (uint32_t now : c.Waiting) {
      TTestClock::Now = now;
      EXPECT_EQ(Step(), 0) << now;
      EXPECT_EQ(Line(), 0) << now;
    }
    TTestClock::Now = c.Ends;
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Line(), 2);
    EXPECT_EQ(e.DelayUntil, 0u);
  }
}

// The argument is evaluated before a deadline is stored, so a failure cannot leave the next calls
// waiting.
TEST_F(Statements, DelayWithAFailingArgumentReportsItAndSetsNoDeadline) {
  Compile({"DELAY 1 / 0"});
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erDivisionByZero);
  EXPECT_EQ(e.DelayUntil, 0u);
}

TEST_F(Statements, ResetCancelsAPendingDelay) {
  Compile({"DELAY 500", "X = 1"});
  EXPECT_EQ(Step(), 0);
  ResetRunContext(e);
  EXPECT_EQ(Step(), 0);  // the DELAY again, from the first line
  EXPECT_EQ(e.DelayUntil, 1500u);
}

// STOP returns -1 like a failure, but its text has no error number, and the counter stays on it.
// The next call has to step over it first, otherwise the program would stop at the same place
// again; that same call then runs X = 2.
TEST_F(Statements, StopFailsThenTheNextCallMovesPastIt) {
  Compile({"X = 1 : STOP : X = 2"});
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(ErrorText(e), "Program stopped by STOP command");
  EXPECT_EQ(Command(), 1);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Num("X"), 2);
  EXPECT_EQ(Step(), 1);
}

// The pending skip is part of the run context. Were it kept, the call after the reset would step
// over X = 1 and hit the STOP, returning -1 instead of 0.
TEST_F(Statements, ResetAfterStopCancelsTheSkip) {
  Compile({"X = 1 : STOP"});
  Step();
  EXPECT_EQ(Step(), -1);
  ResetRunContext(e);
  EXPECT_EQ(Step(), 0);  // X = 1, not the STOP
  EXPECT_EQ(Command(), 1);
  EXPECT_EQ(Step(), -1);
}

// END does not advance, so calling again gives 1 again and never reaches X = 2.
TEST_F(Statements, EndReturnsOneAndKeepsTheCounterOnIt) {
  Compile({"X = 1 : END : X = 2"});
  EXPECT_EQ(Step(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(Line(), 0);
    EXPECT_EQ(Command(), 1);
  }
  EXPECT_EQ(Num("X"), 1);
}

// Running out of commands is a normal end, not a new result to report: the step returns 1 and an
// earlier error code stays readable.
TEST_F(Statements, NoCommandAtTheCounterEndsAndLeavesTheErrorCode) {
  e.ErrorCode = erDivisionByZero;
  EXPECT_EQ(Step(), 1);  // empty program
  EXPECT_EQ(e.ErrorCode, erDivisionByZero);
  Compile({"X = 1"});
  // One past the only line, where the counter also stands after a program has run to its end.
  e.Prog->LineIndex = 1;
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(e.ErrorCode, erDivisionByZero);
}

TEST_F(Statements, BlankLinesCommentsAndLabelsTakeOneCallEach) {
  Compile({"", "# note", "REM note: x", "@HERE", "LABEL 100", "LABEL x", "X = 1"});
  for (uint16_t line = 1; line <= 6; ++line) {
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Line(), line);
  }
  EXPECT_FALSE(Exists("X"));
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Num("X"), 1);
}

TEST_F(Statements, BeepMovesOn) {
  Compile({"BEEP : X = 1"});
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Command(), 1);
}

TEST_F(Statements, EachCommandStartsWithAFreshScanner) {
  Compile({"X = 1 / 0", "Y = 2"});
  EXPECT_EQ(Step(), -1);
  // A failed command keeps the counter, so the test has to move on by hand to reach the second
  // line.
  e.Prog->NextCommand();
  EXPECT_EQ(Step(), 0);  // the latched error of the last command does not carry over
  EXPECT_EQ(e.ErrorColumn, 0);
  EXPECT_EQ(Num("Y"), 2);
}

// AppendRaw stores commands without the line compiler, which is how codes just outside both ends
// of cmFirst to cmLast get into the program. Both must be refused with an error.
TEST_F(Statements, ACodeOutsideTheTableIsAGeneralError) {
  AppendRaw(cmLast + 1, "");
  AppendRaw(cmFirst - 1, "");
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erGeneralError);
  e.Prog->NextCommand();
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erGeneralError);
}

// ---- GOTO and GOSUB

struct TJumpCase {
  const char* Name;
  std::vector<const char*> Lines;
  double Expected;  // X after the run
};

// Each case becomes one program, runs to its normal end and is judged by X alone. A label that is
// not found would make Run return -1.
class StatementsJump : public ExecuteFixture, public ::testing::WithParamInterface<TJumpCase> {};

TEST_P(StatementsJump, FindsTheLabel) {
  for (const char* line : GetParam().Lines) Compile({line});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("X"), GetParam().Expected);
}

// The expected values tell a right jump from a near miss. In the same-line case X = 1 is jumped
// over, so X counts as 0 and ends at 7; had it run, X would be 8. BackwardLoop repeats while X is
// 1 to 4 and falls off the end at 5. GOSUB returns to the command after itself, giving 10 + 1 =
// 11.
INSTANTIATE_TEST_SUITE_P(
    Labels, StatementsJump,
    ::testing::Values(
        TJumpCase{"FirstOfTwoLabels", {"GOTO L", "X = 1 : END", "@L : X = 2 : END", "@L : X = 3 : END"}, 2},
        TJumpCase{"AtLabelByName", {"GOTO x", "END", "@X : X = 4"}, 4},
        TJumpCase{"LabelWordByAtName", {"GOTO @y", "END", "LABEL y : X = 5"}, 5},
        TJumpCase{"NumericLabel", {"GOTO 100", "END", "LABEL 100 : X = 6"}, 6},
        TJumpCase{"LabelAfterTheJumpInTheSameLine", {"GOTO A : X = 1 : @A : X = X + 7"}, 7},
        TJumpCase{"BackwardLoop", {"X = 0", "@AGAIN : X = X + 1", "IF X < 5 THEN GOTO AGAIN"}, 5},
        TJumpCase{"GosubReturnsAfterItself", {"X = 0 : GOSUB S : X = X + 1 : END", "@S : X = 10 : RETURN"}, 11}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Statements, GotoToAMissingLabelFailsAndPutsTheCounterBack) {
  Compile({"X = 1", "X = 2 : GOTO NOWHERE", "@ELSEWHERE"});
  Step();
  Step();
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(ErrorText(e), "Error 18: Unknown label");
  EXPECT_EQ(Line(), 1);
  EXPECT_EQ(Command(), 1);
}

TEST_F(Statements, LabelsAreComparedAsTexts) {
  // @1A is jumped to as the number 1; LABEL 010 is not 10.
  for (const char* jump : {"GOTO @1A", "GOTO 10"}) {
    ResetRunContext(e);
    ClearProgram(*e.Prog);
    Compile({jump, "@1A", "LABEL 010"});
    EXPECT_EQ(Step(), -1) << jump;
    EXPECT_EQ(e.ErrorCode, erUnknownLabel) << jump;
  }
}

// The frame is pushed before the label is looked up, and a failed lookup does not take it off
// again. The counter does go back to the GOSUB.
TEST_F(Statements, GosubToAMissingLabelFailsAndLeavesItsFrame) {
  Compile({"X = 1 : GOSUB NOWHERE"});
  Step();
  // Counted after X = 1 has run, so the item for X is not mistaken for the frame.
  const size_t before = e.VarStack->Count();
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erUnknownLabel);
  EXPECT_EQ(Command(), 1);
  ASSERT_EQ(e.VarStack->Count(), before + 1);
  EXPECT_EQ(e.VarStack->Items.back()->Kind, skGosub);
}

TEST_F(Statements, GosubOnAFullStackOverflowsWithoutJumping) {
  Compile({"GOSUB S", "END", "@S : RETURN"});
  for (size_t i = 0; i < MaxGosubItems; ++i) ASSERT_TRUE(e.VarStack->NewNumVar("A", 0, nullptr));
  EXPECT_EQ(Step(), 0);  // 100,000 items: the frame is the 100,001st
  EXPECT_EQ(Line(), 2);
  // Going back by hand instead of through RETURN keeps the first frame on the stack. The second
  // GOSUB now finds 100,001 items and is refused before it pushes or jumps, so the count stays the
  // same.
  e.Prog->LineIndex = 0;
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(ErrorText(e), "Error 25: Stack overflow");
  EXPECT_EQ(Line(), 0);
  EXPECT_EQ(e.VarStack->Count(), MaxGosubItems + 1);
}

TEST_F(Statements, ReturnWithoutGosubFails) {
  Compile({"X = 1 : RETURN"});
  Step();
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(ErrorText(e), "Error 24: RETURN without GOSUB");
  EXPECT_EQ(Command(), 1);
}

// RETURN drops the frame and the items made after it. X existed before the call and keeps its 7,
// while Y and B disappear: A is 7 * 10 + 0 = 70, and would be 75 if Y had survived.
TEST_F(Statements, ReturnRemovesWhatTheSubroutineCreated) {
  Compile({"X = 1 : GOSUB S : A = X * 10 + Y : END", "@S : Y = 5 : X = 7 : DIM B(3) : RETURN"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("A"), 70);
  EXPECT_FALSE(Exists("B"));
}

// Each level appends its digit after the inner one returns: 1, then 1 * 10 + 2 = 12, then 12 * 10
// + 3 = 123. A wrong return order would change the digits.
TEST_F(Statements, NestedSubroutinesReturnInOrder) {
  Compile({"X = 0 : GOSUB A : X = X * 10 + 3 : END", "@A : GOSUB B : X = X * 10 + 2 : RETURN", "@B : X = 1 : RETURN"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("X"), 123);
}

// ---- FOR and NEXT

struct TLoopCase {
  const char* Name;
  std::vector<const char*> Lines;
  double S;  // S after the run
  double I;  // the loop variable after the run
};

class StatementsLoop : public ExecuteFixture, public ::testing::WithParamInterface<TLoopCase> {};

TEST_P(StatementsLoop, Runs) {
  for (const char* line : GetParam().Lines) Compile({line});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("S"), GetParam().S);
  EXPECT_EQ(Num("I"), GetParam().I);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, StatementsLoop,
    ::testing::Values(
        TLoopCase{"OneToThree", {"FOR I = 1 TO 3 : S = S * 10 + I : NEXT I"}, 123, 4},
        TLoopCase{"FiveToOneStepMinusTwo", {"FOR I = 5 TO 1 STEP -2 : S = S * 10 + I : NEXT I"}, 531, -1},
        TLoopCase{"OnceWhenStartIsLimit", {"FOR I = 1 TO 1 : S = S + 1 : NEXT I"}, 1, 2},
        TLoopCase{"SkippedKeepsTheStart", {"FOR I = 1 TO 0 : S = 1 : NEXT I : S = S + 10"}, 10, 1},
        TLoopCase{"SkippedWithNegativeStep", {"FOR I = 1 TO 5 STEP -1", "S = 1", "NEXT I"}, 0, 1},
        TLoopCase{"FractionalStep", {"FOR I = 0 TO 1 STEP 0.25 : S = S + 1 : NEXT I"}, 5, 1.25},
        TLoopCase{"BodyOverLines", {"FOR I = 1 TO 2 : S = S + 100", "S = S + 1", "NEXT I"}, 202, 3},
        TLoopCase{"Nested", {"FOR I = 1 TO 3", "FOR J = 1 TO 4 : S = S + 1 : NEXT J", "NEXT I"}, 12, 4},
        TLoopCase{"SkipTakesTheFirstNextOfTheName",
                  {"FOR I = 1 TO 0", "FOR J = 1 TO 2", "NEXT I", "S = 5"},
                  5,
                  1},
        TLoopCase{"LimitAndStepAreReadOnce", {"N = 3 : FOR I = 1 TO N : N = 10 : S = S + 1 : NEXT I"}, 3, 4}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Statements, SkippedLoopDoesNotRunTheBodyOfANestedLoop) {
  Compile({"FOR I = 1 TO 0", "FOR J = 1 TO 2", "NEXT I", "END"});
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(Exists("J"));
}

TEST_F(Statements, StepZeroNeverEnds) {
  Compile({"FOR I = 1 TO 3 STEP 0 : S = S + 1 : NEXT I"});
  // Run stops at its limit of 3000 and returns 0, meaning the program is still going. The bound of
  // 900 on S leaves room for up to three steps a pass.
  EXPECT_EQ(Run(3000), 0);
  EXPECT_EQ(Num("I"), 1);
  EXPECT_GT(Num("S"), 900);
}

TEST_F(Statements, ForWithoutNextFailsPastTheLastLine) {
  Compile({"FOR I = 1 TO 0 : X = 1", "NEXT J"});
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(ErrorText(e), "Error 27: FOR without NEXT");
  EXPECT_EQ(Line(), 2);
  EXPECT_EQ(Command(), 0);
  EXPECT_EQ(Num("I"), 1);
  EXPECT_EQ(Step(), 1);
}

TEST_F(Statements, ForThatCannotMakeItsVariableReportsNotEnoughMemory) {
  Compile({"FOR I = 1 TO 3", "NEXT I"});
  TstackTestPeer::FailNextAllocation(*e.VarStack) = true;
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erNotEnoughMemory);
  EXPECT_EQ(Line(), 0);
}

TEST_F(Statements, NextWithoutItsLoopFails) {
  for (auto lines : {std::vector<const char*>{"NEXT J"},
                     std::vector<const char*>{"J = 1 : NEXT J"},
                     std::vector<const char*>{"FOR I = 1 TO 2 : NEXT J"},
                     std::vector<const char*>{"FOR I = 1 TO 2 : GOSUB S : NEXT I : END", "@S : NEXT I : RETURN"}}) {
    ResetRunContext(e);
    ClearProgram(*e.Prog);
    for (const char* line : lines) Compile({line});
    EXPECT_EQ(Run(), -1) << lines.back();
    EXPECT_EQ(ErrorText(e), "Error 26: NEXT without FOR") << lines.back();
    EXPECT_EQ(e.Prog->CurrentCommand()->Code, cmNext) << lines.back();
  }
}

TEST_F(Statements, ForInsideASubroutineUsesAVariableOfItsOwn) {
  Compile({"I = 7 : S = 0 : GOSUB S : END", "@S : FOR I = 1 TO 2 : S = S + I : NEXT I : RETURN"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("I"), 7);
  EXPECT_EQ(Num("S"), 3);
}

// A command code with the raw argument text to store for it, and the error code its execution must
// give.
struct TBadText {
  int32_t Code;
  const char* Text;
  int32_t Error;
};

// Texts that the checker never lets through still fail cleanly and leave the counter.
TEST_F(Statements, MalformedArgumentsFailOnTheCommand) {
  const TBadText cases[] = {
      {cmFor, "A$ = 1 TO 2", erIdentExpected},   {cmFor, "I 1 TO 2", erEqualExpected},
      {cmFor, "I = 1 UNTIL 2", erToExpected},    {cmFor, "I = 1 / 0 TO 2", erDivisionByZero},
      {cmFor, "I = 1 TO 2 STEP 1 / 0", erDivisionByZero},
      {cmNext, "5", erIdentExpected},            {cmDim, "5", erGeneralError},
      {cmDim, "A(3", erRParenMissing},           {cmDim, "A(1 / 0)", erDivisionByZero},
  };
  for (const TBadText& c : cases) {
    ResetRunContext(e);
    ClearProgram(*e.Prog);
    AppendRaw(c.Code, c.Text);
    EXPECT_EQ(Step(), -1) << c.Text;
    EXPECT_EQ(e.ErrorCode, c.Error) << c.Text;
    EXPECT_EQ(Line(), 0) << c.Text;
  }
}

// ---- IF

struct TIfCase {
  const char* Name;
  std::vector<const char*> Lines;
  const char* Ran;  // the letters of the variables set to 1, in order A..E
};

class StatementsIf : public ExecuteFixture, public ::testing::WithParamInterface<TIfCase> {};

TEST_P(StatementsIf, TakesTheRightBranch) {
  for (const char* line : GetParam().Lines) Compile({line});
  EXPECT_EQ(Run(), 1);
  // Names are tried in a fixed order, so the result shows which assignments ran, not in which
  // order. Variables of untaken branches may not exist, so that is checked first.
  std::string ran;
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    if (Exists(name) && Num(name) == 1) ran += name;
  }
  EXPECT_EQ(ran, GetParam().Ran);
}

// 1 is true, while 0 and 2 are false; X <> 0 works because a comparison yields 1. A false IF goes
// to the first ELSE to its right, whichever IF it seems to belong to, or to the next line if there
// is none. An ELSE reached by running on ends the line. In TwoElsesInnerFalse the inner IF goes to
// B = 1, and the second ELSE then leads to the next line, giving BD.
INSTANTIATE_TEST_SUITE_P(
    Branches, StatementsIf,
    ::testing::Values(
        TIfCase{"OneIsTrue", {"IF 1 THEN A = 1 : B = 1", "C = 1"}, "ABC"},
        TIfCase{"TwoIsFalse", {"X = 2", "IF X THEN A = 1", "B = 1"}, "B"},
        TIfCase{"ComparisonIsTrue", {"X = 2", "IF X <> 0 THEN A = 1", "B = 1"}, "AB"},
        TIfCase{"FalseWithoutElseGoesToTheNextLine", {"IF 0 THEN A = 1 : B = 1", "C = 1"}, "C"},
        TIfCase{"TrueReachingElseGoesToTheNextLine", {"IF 1 THEN A = 1 ELSE B = 1 : C = 1", "D = 1"}, "AD"},
        TIfCase{"FalseRunsTheElsePart", {"IF 0 THEN A = 1 ELSE B = 1 : C = 1", "D = 1"}, "BCD"},
        TIfCase{"NestedTrueTrue", {"IF 1 THEN IF 1 THEN A = 1 ELSE B = 1", "C = 1"}, "AC"},
        TIfCase{"NestedTrueFalse", {"IF 1 THEN IF 0 THEN A = 1 ELSE B = 1", "C = 1"}, "BC"},
        TIfCase{"NestedOuterFalseRunsTheFirstElse", {"IF 0 THEN IF 1 THEN A = 1 ELSE B = 1", "C = 1"}, "BC"},
        TIfCase{"TwoElsesOuterFalseStopsAtTheFirstElse", {"IF 0 THEN IF 1 THEN A = 1 ELSE B = 1 ELSE C = 1", "D = 1"}, "BD"},
        TIfCase{"TwoElsesInnerFalse", {"IF 1 THEN IF 0 THEN A = 1 ELSE B = 1 ELSE C = 1", "D = 1"}, "BD"},
        TIfCase{"TwoElsesBothTrue", {"IF 1 THEN IF 1 THEN A = 1 ELSE B = 1 ELSE C = 1", "D = 1"}, "AD"},
        TIfCase{"ElseIfChainSecond", {"IF 0 THEN A = 1 ELSE IF 1 THEN B = 1 ELSE C = 1", "D = 1"}, "BD"},
        TIfCase{"ElseIfChainNeither", {"IF 0 THEN A = 1 ELSE IF 0 THEN B = 1 ELSE C = 1", "D = 1"}, "CD"},
        TIfCase{"FalseInnerIfInTheElsePart", {"IF 0 THEN A = 1 ELSE IF 0 THEN B = 1", "C = 1"}, "C"},
        TIfCase{"FalseOnTheLastLine", {"A = 1 : IF 0 THEN B = 1"}, "A"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Statements, IfWithAFailingConditionStaysOnTheIf) {
  Compile({"X = 1 : IF 1 / 0 THEN A = 1"});
  Step();
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(ErrorText(e), "Error 28: Division by zero");
  EXPECT_EQ(Command(), 1);
}

// ---- DIM

TEST_F(Statements, DimTwiceMakesASecondArrayThatHidesTheFirst) {
  // The second DIM adds an item instead of replacing the first, and lookup finds the newer one,
  // whose elements start at 0. That is why X is 0 and not 5, and why two items named A remain.
  Compile({"DIM A(10) : A[1] = 5 : DIM A(10) : X = A[1]"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("X"), 0);
  int arrays = 0;
  for (const auto& item : e.VarStack->Items) arrays += item->Name == "A";
  EXPECT_EQ(arrays, 2);
}

TEST_F(Statements, DimMakesArraysAndScalarsOfBothKinds) {
  Compile({"DIM N(3, 4) : DIM S$(2) : DIM V : DIM T$"});
  EXPECT_EQ(Run(), 1);
  // The items are read by index below, in the order of their DIMs, so a wrong count has to stop
  // the test here.
  ASSERT_EQ(e.VarStack->Count(), 4u);
  const auto& items = e.VarStack->Items;
  EXPECT_EQ(items[0]->Kind, skNumber);
  ASSERT_EQ(items[0]->DimCount, 2u);
  EXPECT_EQ(items[0]->Dims[0], 3u);
  EXPECT_EQ(items[0]->Dims[1], 4u);
  EXPECT_EQ(items[1]->Kind, skString);
  EXPECT_EQ(items[1]->Name, "S$");
  ASSERT_EQ(items[1]->DimCount, 1u);  // not the second dimension of N left in the index array
  EXPECT_EQ(items[1]->Dims[0], 2u);
  EXPECT_EQ(items[2]->DimCount, 0u);
  EXPECT_EQ(items[3]->Name, "T$");
}

TEST_F(Statements, DimRefusedByTheStackReportsItsError) {
  Compile({"DIM A(10000001)", "DIM B(-1)"});
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(ErrorText(e), "Error 21: Array too large");
  EXPECT_EQ(e.ErrorColumn, 0);
  EXPECT_EQ(Line(), 0);
  // The refused DIM keeps the counter on its line, so the second one is reached by hand.
  e.Prog->NextCommand();
  EXPECT_EQ(Step(), -1);  // -1 is read as 4294967295 elements
  EXPECT_EQ(e.ErrorCode, erArrayTooLarge);
}

}  // namespace
