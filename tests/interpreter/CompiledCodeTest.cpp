// Tests of compiled commands: programs and expressions run compiled and from their text, step by step.
#include "Code.h"
#include "Execute.h"
#include "ExecuteFixture.h"
#include "InterpreterPeers.h"
#include "ReferenceExecute.h"
#include "TextEvaluate.h"
#include "FixedTicks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Counts the allocations of this test program while counting is on.
namespace {
bool CountAllocations = false;
long Allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (CountAllocations) ++Allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The requests that the host has been asked since the last call, as text.
std::string TakeRequests(TRecordingHost& host) {
  std::string out;
  for (const THostRequest& r : host.Requests) out += std::to_string(r.Message) + "/" + std::to_string(r.WParam) + " ";
  host.Requests.clear();
  return out;
}

std::string NumberBits(double x) { return std::isnan(x) ? "nan" : std::to_string(std::bit_cast<uint64_t>(x)); }

// Runs the same program compiled and from its text and compares the state after every step. Both runs read one clock
// that moves only between steps, so a DELAY's deadline is the same in both.
class CompiledRunTest : public testing::Test {
 protected:
  struct TRun {
    TExecute e{nullptr, nullptr, &TRecordingHost::Callback};
  };
  TRecordingHost host;
  TFixedTicks ticks;

  static void Compile(TExecute& e, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ASSERT_TRUE(e.Prog->AddLine(line)) << line;
  }

  static std::string State(TExecute& e, int result) {
    std::string out = std::to_string(result) + " at " + std::to_string(e.Prog->LineIndex) + "/" +
                      std::to_string(e.Prog->CommandIndex) + " error " + std::to_string(e.ErrorCode) + " at " +
                      std::to_string(e.ErrorColumn) + " delay " +
                      std::to_string(e.DelayUntil) + " |";
    for (const auto& item : e.VarStack->Items) {
      out += " " + item->Name;
      if (item->Kind == skNumber) out += "=" + NumberBits(item->Numbers[0]);
      if (item->Kind == skString) out += "=" + item->Strings[0];
    }
    // The Token that the readings have left, which the texts of an unchecked program may read.
    if (e.Prog->Unchecked) out += " | token " + e.Token;
    return out;
  }

  // Steps both runs until both end or fail, at most limit steps; before each step, between(context, step) does
  // the same to both contexts.
  void Compare(const std::vector<std::string>& lines, int limit = 400,
               const std::function<void(TExecute&, int)>& between = {}) {
    CompareBuilt([&](TExecute& e) { Compile(e, lines); }, limit, between);
  }

  // Runs a program to its end in a context, for watches to read its variables.
  static void RunToEnd(TExecute& e, const std::string& program) {
    Compile(e, {program});
    while (ExecuteCommand(e) == 0) {}
  }

  // A watch of a text, compiled or read from the text: its value, error, the variables that it made (removed
  // again), the Token that it leaves and the host requests.
  std::string Watch(TExecute& e, const std::string& t, bool numeric, bool compile) {
    const size_t before = e.VarStack->Count();
    e.Load(t);
    const std::shared_ptr<const TCode> code = compile ? CompileExpression(t, numeric) : nullptr;
    if (compile && !code) return "not compiled";
    std::string value = numeric ? NumberBits(code ? RunNumExpression(e, *code) : EvalNumExpr(e))
                                : (code ? RunStrExpression(e, *code) : EvalStrExpr(e));
    value += " error " + std::to_string(e.ErrorCode) + " at " + std::to_string(e.ErrorColumn) + " made " +
             std::to_string(e.VarStack->Count() - before);
    e.VarStack->Items.resize(before);
    return value + " token " + e.Token + " asked " + TakeRequests(host);
  }

  // The same for a program that build puts into a context.
  void CompareBuilt(const std::function<void(TExecute&)>& build, int limit = 400,
                    const std::function<void(TExecute&, int)>& between = {}) {
    TRun plain, compiled;
    build(plain.e);
    build(compiled.e);
    for (int step = 0; step < limit; ++step) {
      if (between) {
        between(plain.e, step);
        between(compiled.e, step);
      }
      const int a = ReferenceExecuteCommand(plain.e);
      const std::string asked = TakeRequests(host);
      const int b = ExecuteCommand(compiled.e);
      ASSERT_EQ(State(compiled.e, b), State(plain.e, a)) << "step " << step;
      ASSERT_EQ(TakeRequests(host), asked) << "step " << step;
      ticks.Advance(1);
      if (a == 1) break;
      if (a == -1 && plain.e.ErrorCode != erStoppedBySTOP) break;
    }
    bool anyCompiled = false;
    for (const TLine& line : compiled.e.Prog->Lines)
      for (const TCommand& command : line.Commands) anyCompiled = anyCompiled || command.Compiled;
    EXPECT_TRUE(anyCompiled);
  }
};

TEST_F(CompiledRunTest, ProgramsRunAsFromTheirText) {
  const std::vector<std::vector<std::string>> programs = {
      {"FOR I = 1 TO 20 : X = X + I * 2 - 1 : NEXT I", "PRINT STR$(X)"},
      {"DIM A(4)", "FOR I = 0 TO 5 : A[I] = A[I] + I : IF A[I] > 2 AND I < 4 THEN Y = Y + 1 ELSE Y = Y - 1", "NEXT I"},
      {"FOR I = 1 TO 8 STEP 1 : GOSUB S : NEXT I : END", "@S : Z = 10 / (4 - I) : RETURN"},
      {"FOR I = -3 TO 3 : Q = 1e299 * I * 100 : NEXT I"},
      {"FOR I = 1 TO 4 : RFREQ = 145 + I : F = RFREQ + RV : NEXT I"},
      {"FOR I = 1 TO 3 : S$ = S$ + STR$(I) + \",\" : L = LENGTH(S$) : NEXT I"},
      {"FOR I = 1 TO 3 : STOP : W = W + 1 : NEXT I"},
      {"FOR I = 1 TO 6 : X = (I < 3) * 2 : IF NOT X = 1 THEN V = -I * 2 : NEXT I"},
      {"FOR I = 1 TO 3 : DELAY I - 1 : NEXT I"},
      {"FOR I = 1 TO 3 : RVOL = I : RMODE$ = \"AM\" : M$ = RMODE$ : A$ = \"x\" + M$ : NEXT I"},
      {"DIM B(3)", "FOR I = 0 TO 4 : B[I] = I : C = B[I] * 2 : NEXT I"},
      {"FOR I = 1 TO 3 : X = ZZ + I : Y = X / (I - 2) : NEXT I"},
      {"@TOP : N = N + 1 : IF N < 5 THEN GOTO TOP", "PRINT STR$(N)"},
      // Sums of one term as arguments, indices and sides of comparisons: -0 made 0, magnitudes above the bound
      // where their tests run, and a bare factor beyond 1e300.
      {"DIM A(2)", "FOR I = 1 TO 2 : Z = -(I * 0) : A[-(Z)] = ABS(-Z) : B = ABS(1E200 * I) : C = SQRT(-Z) : NEXT I",
       "IF -(Z) = 0 THEN PRINT STR$(Z) + STR$(A[0]) + STR$(B) + STR$(C) + STR$(-1E200)", "E = ABS(1E305)"},
      // A sum of texts one byte longer than the longest text.
      {"S$ = \"x\" : T$ = SPC$(268435455) + S$ : T$ = T$ + S$ : PRINT \"not here\""},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.front());
    Compare(program);
  }
}

// The stack items that compiled code keeps for its names follow every change of the stack: a name hidden by a
// DIM in a subroutine and found again after RETURN, a loop variable hidden by a frame, a reset, a failed
// allocation.
TEST_F(CompiledRunTest, KeptLookupsFollowTheStack) {
  const std::vector<std::vector<std::string>> programs = {
      {"FOR I = 1 TO 4 : X = X + I : GOSUB S : X = X + 1 : NEXT I : END",
       "@S : DIM X : X = X + 100 : Y = Y + X : RETURN"},
      {"FOR I = 1 TO 3 : GOSUB S : NEXT I : END", "@S : FOR I = 1 TO 2 : X = X + I : NEXT I : RETURN"},
      {"FOR I = 1 TO 3 : X = X + I : DIM X : NEXT I"},
      {"FOR I = 1 TO 3 : X = I : DIM X(2) : Y = X + 1 : NEXT I"},
      {"FOR I = 1 TO 3 : GOSUB S : NEXT I : END", "@S : DIM I : I = 10 : NEXT I : RETURN"},
      {"FOR I = 1 TO 3 : DIM I(0) : NEXT I"},
      {"DIM Y", "FOR I = 1 TO 5 : Y = Y + I : GOSUB S : NEXT I : END", "@S : DIM Y : Y = -1 : RETURN"},
      // The same command reads X in the subroutine, where a DIM hides it, and again right after RETURN,
      // with nothing added to the stack in between.
      {"X = 1 : Y = 0 : N = 0 : F = 0", "@A : N = N + 1 : IF N > 8 THEN END",
       "IF N - 2 * TRUNC(N / 2) = 1 THEN GOSUB S : GOTO B", "@B : Y = Y + X : IF F = 1 THEN F = 0 : RETURN",
       "GOTO A", "@S : F = 1 : DIM X : X = 7 : GOTO B"},
      {"X = 1 : N = 0", "@A : N = N + 1 : IF N > 6 THEN END", "GOSUB S : GOTO B", "@B : FOR X = 1 TO 1",
       "NEXT X : IF N < 0 THEN GOTO A", "RETURN", "@S : DIM X : GOTO B"},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.front());
    Compare(program);
  }
}

// Random programs of assignments, DIMs, loops and subroutines, run compiled and from their text; now and then both
// contexts have an allocation fail or are reset.
TEST_F(CompiledRunTest, RandomProgramsRunAsFromTheirText) {
  static const char* const commands[] = {
      "X = X + I", "Y = X - Y * 2", "DIM X",     "DIM Y(2)",  "GOSUB S",   "Z = Y / (X + 1)", "FOR J = 1 TO 2",
      "NEXT J",    "NEXT I",        "DIM I",     "Y = Y + J", "X = Q + 1", "Q = Q - X",       "I = I + 0.5",
      "DIM Q",     "RETURN",        "X = I < 3", "FOR I = 1 TO 2",
  };
  std::mt19937 random(20270102);
  std::uniform_int_distribution<size_t> pick(0, std::size(commands) - 1);
  std::uniform_int_distribution<size_t> length(1, 5);
  const auto commandsText = [&] {
    std::string text;
    for (size_t n = length(random); n > 0; --n) text += std::string(commands[pick(random)]) + " : ";
    return text;
  };
  for (int round = 0; round < 400; ++round) {
    const std::vector<std::string> program = {"FOR I = 1 TO 4 : " + commandsText() + "NEXT I : END",
                                              "@S : " + commandsText() + "RETURN"};
    SCOPED_TRACE(program[0] + " / " + program[1]);
    const int failAt = static_cast<int>(random() % 60);
    const int resetAt = round % 4 == 0 ? static_cast<int>(random() % 80) : -1;
    Compare(program, 300, [&](TExecute& e, int step) {
      if (step == failAt) TstackTestPeer::FailNextAllocation(*e.VarStack) = true;
      if (step == resetAt) ResetRunContext(e);
    });
    if (HasFatalFailure()) return;
  }
}

// Random expressions, with failures anywhere in them (division by zero, overflow, missing arrays, indices out
// of range, failing functions, receiver reads), read by OR and AND on after a failed operand, and run again
// while the stack changes under them: compiled and from the text, with the same values, errors and requests.
TEST_F(CompiledRunTest, RandomExpressionsRunAsFromTheirText) {
  std::mt19937 random(20270103);
  const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  const auto pick = [&](std::initializer_list<const char*> words) {
    return std::string(words.begin()[random() % words.size()]);
  };
  std::function<std::string(int)> num, str;
  num = [&](int depth) -> std::string {
    const int k = static_cast<int>(random() % 100);
    if (depth > 3 || k < 20) return pick({"0", "1", "2", "3", "1e300", "1e-200", "0.5", "7"});
    if (k < 35) return pick({"X", "Y", "I", "Q"});
    if (k < 45) return pick({"A", "B", "Z"}) + "[" + pick({"0", "1", "I", "3", "5", "I - 2"}) + "]";
    if (k < 50) return pick({"RSS", "RFREQ", "RV"});
    if (k < 62) return num(depth + 1) + pick({" + ", " - ", " * ", " / "}) + num(depth + 1);
    if (k < 68) return "(" + num(depth + 1) + pick({" < ", " = ", " <> ", " >= "}) + num(depth + 1) + ")";
    if (k < 78) return "(" + num(depth + 1) + pick({" AND ", " OR "}) + num(depth + 1) + ")";
    if (k < 81) return "(NOT " + num(depth + 1) + ")";
    if (k < 85) return "(" + num(depth + 1) + ")";
    if (k < 90) return pick({"LOG", "SQRT", "EXP", "ARCSIN", "SIN", "TRUNC"}) + "(" + num(depth + 1) + ")";
    if (k < 93) return pick({"LENGTH", "VAL", "ASC"}) + "(" + str(depth + 1) + ")";
    if (k < 96) return "POW(" + num(depth + 1) + ", " + num(depth + 1) + ")";
    return "COMP(" + str(depth + 1) + ", " + str(depth + 1) + ")";
  };
  str = [&](int depth) -> std::string {
    const int k = static_cast<int>(random() % 100);
    if (depth > 3 || k < 25) return pick({"\"\"", "\"ab\"", "\"1e5\""});
    if (k < 40) return pick({"S$", "T$", "C$[1]", "C$[I]", "D$[0]"});
    if (k < 55) return str(depth + 1) + " + " + str(depth + 1);
    if (k < 60) return "(" + str(depth + 1) + ")";
    if (k < 70) return pick({"STR$", "CHR$", "SPC$"}) + "(" + num(depth + 1) + ")";
    if (k < 80) return "SUB$(" + str(depth + 1) + ", " + num(depth + 1) + ", " + pick({"2", "0", "I"}) + ")";
    if (k < 85) return "FORMAT$(" + num(depth + 1) + ", 6, " + pick({"2", "0", "-1"}) + ")";
    return pick({"NL$", "TAB$", "RMODE$", "RXMODEL$"});
  };
  for (int round = 0; round < 300; ++round) {
    const std::vector<std::string> program = {
        chance(50) ? "DIM A(3) : DIM C$(2)" : "DIM B(4)",
        "FOR I = 1 TO 4 : X = " + num(0) + " : S$ = " + str(0) + " : NEXT I",
        "FOR I = 1 TO 3 : IF " + num(0) + " THEN Y = " + num(0) + " ELSE PRINT " + str(0),
        chance(50) ? "DIM Z(2) : NEXT I" : "GOSUB S : NEXT I",
        "END",
        "@S : DIM X : Q = " + num(0) + " : T$ = " + str(0) + " : RETURN",
    };
    SCOPED_TRACE(program[1] + " / " + program[2] + " / " + program[5]);
    Compare(program, 300);
    if (HasFatalFailure()) return;
  }
}

// Nesting beyond the evaluator's depth and index lists beyond MaxIndices fail where the reading meets them, after
// the effects before them (receiver reads, a Console line, an assignment of a loop run earlier), in every place
// an expression stands: every such command is compiled, and runs as from its text.
TEST_F(CompiledRunTest, ErrorsMetWhileReadingAreStepsOfTheCode) {
  const auto nest = [](int n, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < n; ++i) text += open;
    text += inner;
    for (int i = 0; i < n; ++i) text += close;
    return text;
  };
  const auto list = [](int n, const std::string& index) {
    std::string text = index;
    for (int i = 1; i < n; ++i) text += ", " + index;
    return text;
  };
  std::vector<std::string> expressions, texts, targets;
  for (const int n : {198, 199, 200, 201, 202, 230}) {
    expressions.push_back(nest(n, "(", "I + RSS", ")"));
    expressions.push_back("RSS OR " + nest(n, "NOT ", "I", ""));
    expressions.push_back("RV OR " + nest(n, "SIN(", "I", ")") + " AND RSS");
    expressions.push_back("LENGTH(" + nest(n / 2, "STR$(LENGTH(", "\"ab\"", "))") + ")");
    texts.push_back(nest(n, "(", "RMODE$ + \"x\"", ")"));
    texts.push_back("STR$(I) + " + nest(n / 2, "CHR$(65 + LENGTH(", "\"a\"", "))"));
  }
  for (const int n : {999, 1000, 1001, 1002}) {
    expressions.push_back("RSS + A[" + list(n, "I") + "] + 1");
    expressions.push_back("(RV AND Z[" + list(n, "RSS") + "]) OR 1");
    texts.push_back("C$[" + list(n, "0") + "]");
    targets.push_back("A[" + list(n, "I") + "]");
  }
  targets.push_back("A[" + list(1001, nest(201, "(", "I", ")")) + "]");
  std::map<int32_t, int> raised;  // how many programs end with each error
  // Raw lines of commands, as the line compiler would make them of texts it takes; it takes no nesting as deep.
  using TRawLine = std::vector<TCommand>;
  const auto run = [&](const std::vector<TRawLine>& program) {
    const auto build = [&](TExecute& e) {
      for (const TRawLine& line : program) {
        TLine l;
        l.Commands = line;
        e.Prog->AppendLine(l);
      }
    };
    SCOPED_TRACE(program[0].back().Text.substr(0, 120));
    CompareBuilt(build, 40);
    TRun probe;
    build(probe.e);
    for (const TLine& line : probe.e.Prog->Lines)
      for (const TCommand& command : line.Commands) EXPECT_TRUE(CompileCommand(command)) << command.Text.substr(0, 80);
    int result = 0;
    for (int step = 0; step < 40 && result == 0; ++step) result = ExecuteCommand(probe.e);
    ++raised[probe.e.ErrorCode];
    TakeRequests(host);
  };
  const TCommand end{cmEnd, ""};
  for (const std::string& x : expressions) {
    run({{{cmDim, "A(2)"}, {cmFor, "I = 1 TO 2"}, {cmLet, "X = " + x}, {cmNext, "I"}, end}});
    run({{{cmFor, "I = 1 TO 2"}, {cmIf, x}, {cmLet, "Y = 1"}}, {{cmNext, "I"}, end}});
    run({{{cmFor, "I = 1 TO " + x + " STEP 1"}, {cmNext, "I"}, end}});
    run({{{cmPlot, "(\"G\", 1, " + x + ")"}, end}});
  }
  for (const std::string& t : texts) {
    run({{{cmLet, "I = 2"}, {cmPrint, "\"a\""}, {cmLet, "S$ = " + t}}, {end}});
    run({{{cmLet, "I = 2"}, {cmDisp, t}, end}});
    run({{{cmWrite, "(\"F\", " + t + ")"}, end}});
  }
  for (const std::string& t : targets) {
    run({{{cmLet, "I = 1"}, {cmDim, "A(2)"}, {cmLet, t + " = RSS"}, end}});
    run({{{cmLet, "I = 1"}, {cmDim, t.substr(0, 1) + "(" + t.substr(2, t.size() - 3) + ")"}, end}});
  }
  EXPECT_GT(raised[erStackOverflow], 10);
  EXPECT_GT(raised[erArrayTooLarge], 10);
  EXPECT_GT(raised[0], 10);
}

// Expressions of a text of their own, as the Watches evaluate them one after another in one context, against a
// stack that a program has made: compiled and from the text, with equal values, errors, created variables, host
// requests and the Token they leave, which a text read later may take as its value. Among them texts that no
// line compiler has checked: cut short, with a word left over, nested too deep.
TEST_F(CompiledRunTest, ExpressionsOfTheirOwnTextRunAsFromTheirText) {
  static const char* const parts[] = {
      "X", "Y", "A[1]", "A[I]", "A[9]", "U", "1", "0", "1e300", " + ", " - ", " * ", " / ", " OR ", " AND ", "NOT ",
      "(", ")", "RSS", "RV", "SIN(", "POW(", ", ", "LENGTH(", "S$", "C$[0]", "\"ab\"", "STR$(", "SUB$(", " < ",
      "V$", "RMODE$", "TAB$", " = ", "TRUNC(", "Q[1, 2]", "SQRT(", "-1", "]", "W1",
  };
  std::mt19937 random(20270104);
  std::vector<std::string> texts;
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    for (size_t n = 1 + random() % 7; n > 0; --n) text += parts[random() % std::size(parts)];
    texts.push_back(text);
  }
  for (const int n : {199, 200, 201, 202}) {
    std::string deep;
    for (int i = 0; i < n; ++i) deep += "(";
    deep += "X";
    for (int i = 0; i < n; ++i) deep += ")";
    texts.push_back(deep);
    texts.push_back("RSS OR " + deep + " OR RV");
    texts.push_back("(" + deep);
    texts.push_back(")");
  }
  TRun text, compiled;
  RunToEnd(text.e, "DIM A(3) : DIM C$(2) : X = 2 : Y = 0.5 : I = 1 : S$ = \"xy\" : END");
  RunToEnd(compiled.e, "DIM A(3) : DIM C$(2) : X = 2 : Y = 0.5 : I = 1 : S$ = \"xy\" : END");
  for (const std::string& t : texts) {
    for (const bool numeric : {true, false}) {
      SCOPED_TRACE(t + (numeric ? " (numeric)" : " (string)"));
      const std::string expected = Watch(text.e, t, numeric, false);
      ASSERT_EQ(Watch(compiled.e, t, numeric, true), expected);
    }
  }
}

// Texts that no line compiler has checked, with every error that their reading meets: a missing ")" (numeric and
// string), "]", "(", "," and ")" of the list readers, an unterminated literal read as a factor, after a factor and
// after a variable's name, factors of no kind with and without an earlier token that sets Token. After each error
// the OR and AND loops read on: their next operands read the receiver, which the host requests show.
TEST_F(CompiledRunTest, EveryReadingErrorIsAStepOfTheCode) {
  static const char* const expressions[] = {
      "(X Y) OR RSS", "(X", "(X OR RSS", "((X) Y OR RV) AND RSS", "(X Y) OR RSS AND RV", "A[1 2] OR RSS",
      "A[1", "A[1, 2 OR RSS", "A[1] AND RSS", "SQRT X OR RSS", "SQRT(X Y) OR RSS", "SQRT(U) OR RSS",
      "POW(1 2) OR RSS", "POW(1, 2 OR RSS", "POW 1 AND RV", "COMP(\"a\" \"b\") OR RSS", "LENGTH(\"a\" OR RSS",
      "LENGTH \"a\" OR RV", "\"abc", "X \"abc", "X + \"abc", "(X \"abc", "U \"abc", "U OR \"abc", "NOT \"abc",
      "A[1 \"x", "SQRT \"x", "SQRT(X \"x", "X \"abc OR RSS", "U + \"ab", "POW(1, \"x", "LENGTH(U$ \"x",
      ",", "1 + ,", "X + ,", "\"s\" + ,", "@12 + 1", "S$ * 2", "RSS AND ,", ")", "U OR RSS", "U OR U AND RV",
      "SQRT(-1) OR RSS", "1 / 0 AND RSS OR RV", "X = OR RSS", "NOT OR RSS", "-", "+ RSS", "A[] OR RSS",
      "S$ OR RV", "U$ OR RV", "(1, 2) OR RSS", "A[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21] OR RSS",
      "\x01 OR RSS", "X \x01 OR RV", "RSS \x02", "VAL(C$[9] AND RSS)", "-*111e22220",
  };
  static const char* const texts[] = {
      "(\"a\" \"b\") + RMODE$", "(\"a\"", "STR$ 1 + RMODE$", "SUB$(\"a\" 1)", "SUB$(\"a\", 1 2)", "C$[0",
      "C$[0 1]", "X", "1", "\"abc", "S$ \"x", "U$ \"x", "STR$(U \"x)", "STR$(X \"x)", "S$ + \"x", "FORMAT$(1, 2)",
      ",", "@L", "RMODE$ + ,", "(S$ + U$) + RMODE$", "READ$ \"F\"", "CHR$(U OR RSS)", "V$[1 \"x",
  };
  TRun text, compiled;
  RunToEnd(text.e, "DIM A(3) : DIM C$(2) : X = 2 : I = 1 : S$ = \"xy\" : END");
  RunToEnd(compiled.e, "DIM A(3) : DIM C$(2) : X = 2 : I = 1 : S$ = \"xy\" : END");
  std::map<int32_t, int> raised;
  const auto watch = [&](const std::string& t, bool numeric) {
    SCOPED_TRACE(t + (numeric ? " (numeric)" : " (string)"));
    const std::string expected = Watch(text.e, t, numeric, false);
    ++raised[text.e.ErrorCode];
    ASSERT_EQ(Watch(compiled.e, t, numeric, true), expected);
  };
  for (const char* t : expressions) {
    watch(t, true);
    watch(t, false);
  }
  for (const char* t : texts) {
    watch(t, false);
    watch(t, true);
  }
  for (const int32_t error : {erRParenMissing, erRBracketMissing, erLParenExpected, erCommaExpected,
                              erUnterminatedString, erArrayTooLarge})
    EXPECT_GT(raised[error], 0) << error;

  // The same errors in commands, and the errors of the commands' own reading; after each the Token it leaves is
  // read as the value of the texts that follow.
  static const struct {
    int32_t Code;
    const char* Text;
  } commands[] = {
      {cmLet, "X"}, {cmLet, "X Y"}, {cmLet, "X[1 = 2"}, {cmLet, "A[1] 2"}, {cmLet, "5 = 1"}, {cmLet, "5[RSS] = 1"},
      {cmLet, "\"abc"}, {cmLet, "X \"a"}, {cmLet, "X = \"a"}, {cmLet, "S$ = \"a"}, {cmLet, "A[1, 2 = 3"},
      {cmLet, "X = (1 2) OR RSS"}, {cmLet, "S$ = (\"a\" 1) + RMODE$"}, {cmLet, "A[U \"x] = 1"},
      {cmFor, "5"}, {cmFor, "I 1"}, {cmFor, "I = 1 5"}, {cmFor, "I = 1 TO"}, {cmFor, "I = 1 TO 5 \"x"},
      {cmFor, "I = \"x"}, {cmFor, "\"x"}, {cmFor, "I = 1 TO 2 STEP"}, {cmNext, ""}, {cmNext, "5"}, {cmNext, "\"x"},
      {cmGoto, "\"abc"}, {cmGoto, "NOWHERE"}, {cmGosub, "\"abc"}, {cmGosub, "HERE"}, {cmDim, "5"}, {cmDim, "B(1"},
      {cmDim, "B(1 2)"}, {cmDim, "B \"x"}, {cmDim, "\"x"}, {cmDim, "B(U \"x"}, {cmInput, "5"}, {cmInput, "B[1"},
      {cmInput, "\"x"}, {cmGet, "\"p\" B"}, {cmGet, "\"p\", 5"}, {cmGet, "\"p\""}, {cmGet, "\"p\", B[1 2]"},
      {cmGet, "(\"p\" RMODE$"}, {cmPlot, "\"G\", 1, 2)"}, {cmPlot, "(\"G\" 1, 2)"}, {cmPlot, "(\"G\", 1, 2"},
      {cmPlot, "(\"G\", 1 2)"}, {cmPlot, "(\"G\", U, RSS)"}, {cmPlot, "(\"G\", 1, \"x"}, {cmPlot, "\"x"},
      {cmPrint, "(\"a\" \"b\")"}, {cmPrint, "\"a"}, {cmIf, "(1 2) OR RSS"}, {cmIf, "U \"x"}, {cmDelay, "SQRT X"},
      {cmMessage, "(\"a\" 1"}, {cmWrite, "(\"F\" \"x\")"}, {9999, "X = 1"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.Text);
    CompareBuilt(
        [&](TExecute& e) {
          TLine first;
          first.Commands = {{cmLet, "X = 1.50"}, {command.Code, command.Text}, {cmLet, "T$ = ,"}, {cmIf, "+"},
                            {cmEnd, ""}};
          e.Prog->AppendLine(first);
          TLine here;
          here.Commands = {{cmLabel, "HERE"}, {cmReturn, ""}};
          e.Prog->AppendLine(here);
        },
        10);
  }
}

TEST_F(ExecuteFixture, AWarmLoopAllocatesNothing) {
  Compile({"DIM A(4) : A[2] = 0.5", "FOR I = 1 TO 100000 : X = X + A[2] * I : Y = SQR(X) - (I + 1) / 2",
           "IF Y > 1E300 OR X < 0 THEN X = 0", "Z = ABS(Y) : NEXT I"});
  // Compiled, then scanned from the text.
  for (const bool compiled : {true, false}) {
    SCOPED_TRACE(compiled ? "compiled" : "text");
    const auto step = [&] { return compiled ? Step() : ReferenceExecuteCommand(e); };
    for (int i = 0; i < 200; ++i) ASSERT_EQ(step(), 0);
    Allocations = 0;
    CountAllocations = true;
    int result = 0;
    for (int i = 0; i < 2000 && result == 0; ++i) result = step();
    CountAllocations = false;
    EXPECT_EQ(result, 0) << ErrorText(e);
    EXPECT_EQ(Allocations, 0);
  }
}

TEST_F(ExecuteFixture, ACommandChangedSinceItsCodeRunsItsNewText) {
  Compile({"FOR I = 1 TO 3 : X = X + I : NEXT I"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("X"), 6);
  // The same places hold other texts now.
  ClearProgram(*e.Prog);
  ResetRunContext(e);
  Compile({"FOR I = 1 TO 3 : X = X * 10 + I : NEXT I"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("X"), 123);
  ClearProgram(*e.Prog);
  ResetRunContext(e);
  Compile({"FOR J = 1 TO 2 : X = X / 0 : NEXT J"});
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(e.ErrorCode, erDivisionByZero);
  EXPECT_EQ(Line(), 0);
  EXPECT_EQ(Command(), 1);
}

}  // namespace
