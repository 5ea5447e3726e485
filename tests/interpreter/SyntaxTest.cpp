// The syntax checker and the line compiler: stored texts, IF layouts, rejections with their columns, limits.
#include "Syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using TCommands = std::vector<std::pair<int32_t, std::string>>;

// Flattens the compiled commands to pairs of code and text, so that one comparison covers their
// number, order and contents. A parser without a line gives an empty list.
TCommands CommandsOf(const TSyntax& parser) {
  TCommands result;
  if (parser.Line)
    for (const TCommand& c : parser.Line->Commands) result.emplace_back(c.Code, c.Text);
  return result;
}

// Serves the failure messages; the square brackets make blanks at either end of a text visible, as
// in [ x=2].
std::string Describe(const TCommands& commands) {
  std::string s;
  for (const auto& [code, text] : commands) s += std::to_string(code) + " [" + text + "] ";
  return s;
}

// A caret under the source line marks the error column: "x = (1" over "      ^" is column 7.
int32_t CaretColumn(const std::string& caret) { return static_cast<int32_t>(caret.find('^')) + 1; }

struct TStoredCase {
  std::string line;
  TCommands commands;
};

// What each command keeps for its handler: cut from the source, trimmed only for LET and DIM.
TEST(CompileLine, StoresTheArgumentTextsThatTheHandlersScan) {
  // An assignment written without LET keeps the blanks after a colon, so x=1:  y = 2 stores two
  // blanks before y, while a written LET loses them. Commands such as DISP keep leading blanks and
  // lose trailing ones. Label names drop the @ and turn to upper case but stay texts, so 010 and
  // 10 are stored as different names. REM and # keep the rest of the line whole, with colons, open
  // quotes and trailing blanks. A blank line still gives one command, a cmNop.
  const TStoredCase cases[] = {
      {"a = 1", {{cmLet, "a = 1"}}},
      {"x=1:  y = 2", {{cmLet, "x=1"}, {cmLet, "  y = 2"}}},
      {"  LET a[2] = b  ", {{cmLet, "a[2] = b"}}},
      {"let\ta$ = \"q\"\t", {{cmLet, "a$ = \"q\""}}},
      {"DIM a$ (3, 4)", {{cmDim, "a$ (3, 4)"}}},
      {"DIM  n ", {{cmDim, "n"}}},
      {"PRINT \"Hello, World\"", {{cmPrint, " \"Hello, World\""}}},
      {"PRINT\"x\"+A$", {{cmPrint, "\"x\"+A$"}}},
      {"DISP  a$ ", {{cmDisp, "  a$"}}},
      {"START (A$)", {{cmStart, " (A$)"}}},
      {"MESSAGE (A$)", {{cmMessage, " (A$)"}}},
      {"GOTO @loop", {{cmGoto, "LOOP"}}},
      {"gosub sub1", {{cmGosub, "SUB1"}}},
      {"GOTO 010", {{cmGoto, "010"}}},
      {"LABEL 010 : GOTO 10", {{cmLabel, "010"}, {cmGoto, "10"}}},
      {"PRINT STR$(5)", {{cmPrint, " STR$(5)"}}},
      {"RETURN", {{cmReturn, ""}}},
      {"STOP", {{cmStop, ""}}},
      {"END", {{cmEnd, ""}}},
      {"BEEP", {{cmBeep, ""}}},
      {"FOR i=1 TO 10 STEP 2", {{cmFor, " i=1 TO 10 STEP 2"}}},
      {"for j = a to b ", {{cmFor, " j = a to b"}}},
      {"NEXT i", {{cmNext, "I"}}},
      {"LABEL x", {{cmLabel, "X"}}},
      {"LABEL @x", {{cmLabel, "X"}}},
      {"@start", {{cmLabel, "START"}}},
      {"@1st", {{cmLabel, "1ST"}}},
      {"REM note: x", {{cmRem, " note: x"}}},
      {"REM note \"open  ", {{cmRem, " note \"open  "}}},
      {"#note", {{cmRem, "note"}}},
      {"x = 1 : # a : b ", {{cmLet, "x = 1"}, {cmRem, " a : b "}}},
      {"DELAY 1000", {{cmDelay, " 1000"}}},
      {"DELAY (1000)", {{cmDelay, " (1000)"}}},
      {"INPUT a[1, 2]", {{cmInput, " a[1, 2]"}}},
      {"INPUT rfreq", {{cmInput, " rfreq"}}},
      {"GET \"Name?\", n$", {{cmGet, " \"Name?\", n$"}}},
      {"OPENGRAPH(\"G\",100,50)", {{cmOpenGraph, "(\"G\",100,50)"}}},
      {"OPENGRAPH (\"G\", 100, 50) ", {{cmOpenGraph, " (\"G\", 100, 50)"}}},
      {"CLOSEGRAPH(g$)", {{cmCloseGraph, "(g$)"}}},
      {"REMOVEFILE(f$)", {{cmRemoveFile, "(f$)"}}},
      {"SETPOINT(g$,1,2)", {{cmSetPoint, "(g$,1,2)"}}},
      {"SETP(g$,1,2)", {{cmSetPoint, "(g$,1,2)"}}},
      {"PSET(g$,1,2)", {{cmSetPoint, "(g$,1,2)"}}},
      {"SETCOLOR(g$,1,2,3)", {{cmSetColor, "(g$,1,2,3)"}}},
      {"PLOT(g$,1,2)", {{cmPlot, "(g$,1,2)"}}},
      {"LINE(g$,1,2,3,4)", {{cmLine, "(g$,1,2,3,4)"}}},
      {"CLEAR(g$)", {{cmClear, "(g$)"}}},
      {"CLEARH(g$,1)", {{cmClearH, "(g$,1)"}}},
      {"CLEARV(g$,1)", {{cmClearV, "(g$,1)"}}},
      {"OPENREAD(f$)", {{cmOpenRead, "(f$)"}}},
      {"OPENWRITE(f$)", {{cmOpenWrite, "(f$)"}}},
      {"CLOSE(f$)", {{cmClose, "(f$)"}}},
      {"SETFILEPOS(f$,10)", {{cmSetFilePos, "(f$,10)"}}},
      {"SETUPCOMPORT(\"COM1\",\"9600,n,8,1\")", {{cmSetupComPort, "(\"COM1\",\"9600,n,8,1\")"}}},
      {"WRITE(f$, a$ + NL$)", {{cmWrite, "(f$, a$ + NL$)"}}},
      {"", {{cmNop, ""}}},
      {" \t\r\n", {{cmNop, ""}}},
      {"a = 1\r\n", {{cmLet, "a = 1"}}},
      {"beep : message a$", {{cmBeep, ""}, {cmMessage, " a$"}}},
      {"step = 0.1", {{cmLet, "step = 0.1"}}},
      {"RMUTE = 1", {{cmLet, "RMUTE = 1"}}},
      {"SQR = 5", {{cmLet, "SQR = 5"}}},
      {"DIM RND(3)", {{cmDim, "RND(3)"}}},
  };
  for (const auto& c : cases) {
    TSyntax parser;
    EXPECT_TRUE(CompileLine(parser, c.line)) << c.line << ": " << ErrorText(parser) << " at " << parser.ErrorColumn;
    EXPECT_EQ(CommandsOf(parser), c.commands) << c.line << " gave " << Describe(CommandsOf(parser));
    // Ends the test when there is no line, since the next check reads through the pointer.
    ASSERT_TRUE(parser.Line);
    // The line keeps its source unchanged, trailing line break included: a = 1\r\n is stored whole
    // here, although its command text is just a = 1.
    EXPECT_EQ(parser.Line->Text, c.line);
  }
}

// An IF command comes before its branches; every IF closes with a cmNop; ELSE binds to the innermost open IF.
TEST(CompileLine, LaysOutIfLinesWithTheirBranches) {
  // In a nested line without a second ELSE, two cmNop at the end close the inner and then the
  // outer IF. When a second ELSE follows, the inner IF is closed first, so its cmNop stands before
  // the outer cmElse. Branch texts keep the blank after THEN or ELSE. A REM takes the rest of the
  // line, so an ELSE inside it makes no branch.
  const TStoredCase cases[] = {
      {"IF a>1 THEN BEEP ELSE x=2", {{cmIf, " a>1"}, {cmBeep, ""}, {cmElse, ""}, {cmLet, " x=2"}, {cmNop, ""}}},
      {"IF c THEN a=1 : b=2 ELSE d=3",
       {{cmIf, " c"}, {cmLet, " a=1"}, {cmLet, " b=2"}, {cmElse, ""}, {cmLet, " d=3"}, {cmNop, ""}}},
      {"IF c THEN a=1 : b=2", {{cmIf, " c"}, {cmLet, " a=1"}, {cmLet, " b=2"}, {cmNop, ""}}},
      {"x=0: IF NOT x THEN GOTO @e", {{cmLet, "x=0"}, {cmIf, " NOT x"}, {cmGoto, "E"}, {cmNop, ""}}},
      {"IF a THEN IF b THEN x=1 ELSE y=2",
       {{cmIf, " a"}, {cmIf, " b"}, {cmLet, " x=1"}, {cmElse, ""}, {cmLet, " y=2"}, {cmNop, ""}, {cmNop, ""}}},
      {"IF a THEN IF b THEN x=1 ELSE y=2 ELSE z=3",
       {{cmIf, " a"},
        {cmIf, " b"},
        {cmLet, " x=1"},
        {cmElse, ""},
        {cmLet, " y=2"},
        {cmNop, ""},
        {cmElse, ""},
        {cmLet, " z=3"},
        {cmNop, ""}}},
      {"IF a THEN BEEP ELSE IF b THEN STOP ELSE END",
       {{cmIf, " a"},
        {cmBeep, ""},
        {cmElse, ""},
        {cmIf, " b"},
        {cmStop, ""},
        {cmElse, ""},
        {cmEnd, ""},
        {cmNop, ""},
        {cmNop, ""}}},
      {"IF a THEN REM all : of ELSE this", {{cmIf, " a"}, {cmRem, " all : of ELSE this"}, {cmNop, ""}}},
  };
  for (const auto& c : cases) {
    TSyntax parser;
    EXPECT_TRUE(CompileLine(parser, c.line)) << c.line << ": " << ErrorText(parser) << " at " << parser.ErrorColumn;
    EXPECT_EQ(CommandsOf(parser), c.commands) << c.line << " gave " << Describe(CommandsOf(parser));
  }
}

// Expressions and commands that the check lets through, including words it treats as plain variables.
TEST(CompileLine, AcceptsWhatTheGrammarAllows) {
  // A sign may open an expression or the right side of a comparison, but is refused directly after
  // *, so a * (-b) needs its parentheses. This is a check of form: PI[2] and TIME$[1] pass,
  // whatever running them would give. The word step is accepted as a variable even right after
  // STEP, and sqr as an indexed target.
  const char* const lines[] = {
      "x = -a",
      "x = +a - b * c / d",
      "x = a * (-b)",
      "x = a < -b",
      "x = NOT NOT a",
      "x = NOT a = b OR c AND d",
      "x = RND",
      "x = ((((1))))",
      "x = PI",
      "x = PI[2]",
      "x = RSS[1]",
      "x = ASC(A$)",
      "a$ = TIME$[1]",
      "x = sqrt(2)",
      "x = POW(2, 3) + POINT(g$, 1, 2) + COMP(a$, b$) + LENGTH(s$) + VAL(\"1\") + EOF(f$)",
      "x = SQR(1)+SQRT(1)+ABS(1)+EXP(1)+LOG(1)+SIN(1)+COS(1)+TAN(1)+LN(1)+TRUNC(1)+ARCSIN(1)+ARCCOS(1)+ARCTAN(1)",
      "a$ = STR$(1) + SPC$(2) + CHR$(65) + SUB$(b$, 1, 2) + FORMAT$(1, 2, 3) + READ$(f$)",
      "a$ = (b$ + (\"c\")) + d$[i, j + 1]",
      "x = a[b[c[1]], 2]",
      "x = 1.5e-3 + 2E5",
      "DELAY 1000",
      "START A$",
      "FOR i = 1 TO n STEP step",
      "LET RFREQUENCY = 134.5",
      "RMODE$ = \"AM\"",
      "RSSDBM[2] = 1",
      "LET sqr[1] = 2",
      "IF a THEN x=1 : y=2 ELSE z=3 : w=4",
      "x = 1 : # note",
      "x=1:y=2:z=3",
  };
  for (const char* line : lines) {
    TSyntax parser;
    EXPECT_TRUE(CompileLine(parser, line)) << line << ": " << ErrorText(parser) << " at " << parser.ErrorColumn;
  }
}

struct TRejectCase {
  std::string line;
  std::string caret;  // '^' under the error column
  int32_t code;
};

// Each rejection with its message and column: the first error of the line wins.
TEST(CompileLine, RejectsWithTheFirstErrorAndItsColumn) {
  // The column often lies directly behind the last accepted token, before any blanks: x = a < b <
  // c fails at column 10, right behind b. Where a target is wrong, the token itself may be taken
  // first, so LET 5 = 1 fails at column 6, and a reserved name is reported behind itself. An
  // unterminated string points one past the end of the line. ELSE at the start of a command counts
  // as a plain name, which is why it ends in a missing equals sign.
  const TRejectCase cases[] = {
      // expressions
      {"x = a < b < c", "         ^", erColonExpected},
      {"x = a * -b", "       ^", erNumExprExpected},
      {"x = --a", "     ^", erNumExprExpected},
      {"x = 1 + a$", "       ^", erNumExprExpected},
      {"a$ = b$ + 1", "         ^", erStrExprExpected},
      {"a$ = b$ + n", "         ^", erStrExprExpected},
      {"x = RND(1)", "       ^", erColonExpected},
      {"x = SQRT 4", "        ^", erLParenExpected},
      {"x = POW(1)", "         ^", erCommaExpected},
      {"x = POW(1, 2, 3)", "            ^", erRParenMissing},
      {"x = a[1", "       ^", erRBracketMissing},
      {"x = a[1 2]", "         ^", erRBracketMissing},
      {"x = a[]", "      ^", erNumExprExpected},
      {"x = (1", "      ^", erRParenMissing},
      {"x = (1 2)", "      ^", erRParenMissing},
      {"x = \"abc", "        ^", erUnterminatedString},
      {"a$ = \"abc", "         ^", erUnterminatedString},
      {"\"abc", "    ^", erUnterminatedString},
      {"x = .5", "   ^", erNumExprExpected},
      {"x = ", "   ^", erNumExprExpected},
      {"x = SUB$(a$, 1, 2)", "   ^", erNumExprExpected},
      {"a$ = STR$ 5", "         ^", erLParenExpected},
      {"a$ = FORMAT$(1, 2)", "                 ^", erCommaExpected},
      {"x = NOT", "       ^", erNumExprExpected},
      {"x = 1 AND", "         ^", erNumExprExpected},
      {"x = a <", "       ^", erNumExprExpected},
      {"if (a = 1) and b$ = \"x\" then print \"y\"", "              ^", erNumExprExpected},
      // command starts
      {"PRNT A$", "    ^", erEqualExpected},
      {"ELSE x = 1", "    ^", erEqualExpected},
      {"x = 1 : : y = 2", "       ^", erCommandExpected},
      {"x = 1 :", "       ^", erCommandExpected},
      {": x = 1", "^", erCommandExpected},
      {"  5 = 1", "^", erCommandExpected},
      {"x = 1 # note", "     ^", erColonExpected},
      {"x >= 1", " ^", erEqualExpected},
      // IF
      {"IF a THEN", "         ^", erCommandExpected},
      {"IF a THEN BEEP ELSE", "                   ^", erCommandExpected},
      {"IF a THEN 100", "         ^", erCommandExpected},
      {"IF a THEN BEEP BEEP", "              ^", erCommaExpected},
      {"IF a THEN x=1 : ELSE y=2", "                    ^", erEqualExpected},
      {"IF a BEEP", "    ^", erThenExpected},
      {"IF a$ THEN BEEP", "  ^", erNumExprExpected},
      {"IF a THEN BEEP ELSE BEEP ELSE BEEP", "                        ^", erColonExpected},
      // commands that take nothing
      {"RETURN 5", "      ^", erColonExpected},
      {"BEEP 1", "    ^", erColonExpected},
      {"STOP x", "    ^", erColonExpected},
      {"END:", "    ^", erCommandExpected},
      // FOR, NEXT
      {"FOR a$ = 1 TO 2", "   ^", erIdentExpected},
      {"FOR i[1] = 1 TO 2", "     ^", erEqualExpected},
      {"FOR i = 1 TO 10 STEP", "                    ^", erNumExprExpected},
      {"FOR i = 1 UNTIL 5", "         ^", erToExpected},
      {"FOR = 1 TO 2", "   ^", erIdentExpected},
      {"NEXT", "    ^", erIdentExpected},
      {"NEXT a$", "    ^", erIdentExpected},
      // jumps and labels
      {"GOSUB 10.5", "     ^", erIdentExpected},
      {"GOTO a$", "    ^", erIdentExpected},
      {"GOTO", "    ^", erIdentExpected},
      {"LABEL \"x\"", "     ^", erIdentExpected},
      // DIM
      {"DIM a(10), b(5)", "         ^", erColonExpected},
      {"DIM a(10", "        ^", erRParenMissing},
      {"DIM 5", "     ^", erIdentExpected},
      {"DIM", "   ^", erIdentExpected},
      // targets
      {"RND = 1", "   ^", erReservedVariable},
      {"LET TIME$ = A$", "         ^", erReservedVariable},
      {"rss = 1", "   ^", erReservedVariable},
      {"INPUT nl$", "         ^", erReservedVariable},
      {"GET \"?\", date$", "              ^", erReservedVariable},
      {"LET 5 = 1", "     ^", erIdentExpected},
      {"LET", "   ^", erIdentExpected},
      {"LET a 1", "       ^", erEqualExpected},
      {"LET a", "     ^", erEqualExpected},
      {"RFREQUENCY[1] = 5", "          ^", erEqualExpected},
      {"x[1 = 2", "       ^", erRBracketMissing},
      // string commands
      {"PRINT 5", "     ^", erStrExprExpected},
      {"PRINT", "     ^", erStrExprExpected},
      {"GET v", "   ^", erStrExprExpected},
      {"GET \"Name?\" n$", "           ^", erCommaExpected},
      {"GET \"Name?\", 5", "            ^", erIdentExpected},
      {"INPUT 5", "     ^", erIdentExpected},
      {"INPUT", "     ^", erIdentExpected},
      // argument lists of commands
      {"WRITE F$, A$", "     ^", erLParenExpected},
      {"WRITE(F$ A$)", "        ^", erCommaExpected},
      {"WRITE(F$, A$", "            ^", erRParenMissing},
      {"OPENGRAPH(\"G\", 1)", "                ^", erCommaExpected},
      {"LINE(g$, 1, 2, 3, 4, 5)", "                   ^", erRParenMissing},
      {"CLEAR g$", "     ^", erLParenExpected},
      {"CLOSE(5)", "      ^", erStrExprExpected},
      {"SETCOLOR(g$, 1, 2, a$)", "                  ^", erNumExprExpected},
  };
  for (const auto& c : cases) {
    TSyntax parser;
    EXPECT_FALSE(CompileLine(parser, c.line)) << c.line;
    EXPECT_EQ(parser.ErrorCode, c.code) << c.line << ": " << ErrorText(parser);
    EXPECT_EQ(parser.ErrorColumn, CaretColumn(c.caret)) << c.line << ": " << ErrorText(parser);
  }
}

TEST(CompileLine, ErrorTextOfTheParserNamesTheFirstError) {
  // One parser serves the three lines: the second error replaces the first, and the good line at
  // the end sets code and column back to 0, so an error doesn't outlive its line.
  TSyntax parser;
  EXPECT_FALSE(CompileLine(parser, "PRNT A$"));
  EXPECT_EQ(ErrorText(parser), "Error 11: '=' expected here");
  EXPECT_FALSE(CompileLine(parser, "x = \"open"));
  EXPECT_EQ(ErrorText(parser), "Error 6: Unterminated string");
  EXPECT_TRUE(CompileLine(parser, "x = 1"));
  EXPECT_EQ(parser.ErrorCode, 0);
  EXPECT_EQ(parser.ErrorColumn, 0);
}

// A byte of no character class stops the check where an unexpected token would.
TEST(CompileLine, RejectsBytesOfNoClassLikeAnyUnexpectedToken) {
  // The last entry passes its length, 6, because a string built from the literal alone would end
  // at the zero byte and compile as x = 1. The columns follow the rule for ordinary tokens: the a
  // followed by a two-byte letter fails at column 2, right behind the a.
  const TRejectCase cases[] = {
      {"\x01", "^", erCommandExpected},
      {"x = \x80", "   ^", erNumExprExpected},
      {"x = 1 \x7f", "     ^", erColonExpected},
      {"a\xc3\xa9 = 1", " ^", erEqualExpected},
      {"PRINT a$\xff", "        ^", erColonExpected},
      {"PRINT \x1b", "     ^", erStrExprExpected},
      {"GOTO \x02", "    ^", erIdentExpected},
      {"x = POW(1\x01, 2)", "         ^", erCommaExpected},
      {"x = a[1\x01]", "       ^", erRBracketMissing},
      {"IF a THEN BEEP \x01", "              ^", erCommaExpected},
      {"x = (1\x01", "      ^", erRParenMissing},
      {"x = NOT \x01", "       ^", erNumExprExpected},
      {std::string("x = 1\0", 6), "     ^", erColonExpected},
  };
  for (const auto& c : cases) {
    TSyntax parser;
    EXPECT_FALSE(CompileLine(parser, c.line)) << c.line;
    EXPECT_EQ(parser.ErrorCode, c.code) << c.line << ": " << ErrorText(parser);
    EXPECT_EQ(parser.ErrorColumn, CaretColumn(c.caret)) << c.line;
  }
  // Inside a literal or a comment such bytes are plain text.
  for (const char* line : {"PRINT \"\xc3\xa9\x01\"", "REM \x80\x01", "# \xff"}) {
    TSyntax parser;
    EXPECT_TRUE(CompileLine(parser, line)) << line;
  }
}

// Reserves the full size first, so that the lines of 100,000 parts below are built without
// repeated copying.
std::string Repeat(std::string_view part, size_t times) {
  std::string s;
  s.reserve(part.size() * times);
  for (size_t i = 0; i < times; ++i) s += part;
  return s;
}

// With the prefix "x = ", the opener ( and the inner text 1, two levels would read x = ((1)). The
// test builds MaxSyntaxDepth levels, then one more.
struct TNestingCase {
  std::string prefix;  // before the nesting
  std::string open;    // one level
  std::string inner;   // what the deepest level holds
  std::string close;   // closes one level
  int32_t gap;         // error column, counted from the end of the deepest allowed level
};

// Nesting up to the limit compiles; one level more is a stack overflow at the opener that would go deeper.
TEST(CompileLine, BoundsNestingDepth) {
  // A gap of 0 puts the error on the blank behind the last allowed NOT or THEN, a positive gap on
  // the bracket that would go one level too deep. For SQR( it is 4, because the bracket is the
  // fourth character of the next level; for a[ it is 2. Function calls, indexes, NOT and nested
  // IFs thus share the limit of plain parentheses.
  const TNestingCase cases[] = {
      {"x = ", "(", "1", ")", 1},
      {"x = ", "NOT ", "1", "", 0},
      {"x = ", "a[", "1", "]", 2},
      {"x = ", "SQR(", "1", ")", 4},
      {"a$ = ", "(", "b$", ")", 1},
      {"a$ = ", "SUB$(", "b$", ",1,2)", 5},
      {"", "IF 1 THEN ", "BEEP", "", 0},
  };
  for (const auto& c : cases) {
    const std::string deepest = c.prefix + Repeat(c.open, MaxSyntaxDepth) + c.inner + Repeat(c.close, MaxSyntaxDepth);
    TSyntax parser;
    EXPECT_TRUE(CompileLine(parser, deepest)) << c.open << ": " << ErrorText(parser) << " at " << parser.ErrorColumn;

    // The closing parts are left out, since the check stops at the opener and doesn't get to them.
    const std::string deeper = c.prefix + Repeat(c.open, MaxSyntaxDepth + 1) + c.inner;
    EXPECT_FALSE(CompileLine(parser, deeper)) << c.open;
    EXPECT_EQ(parser.ErrorCode, erStackOverflow) << c.open << ": " << ErrorText(parser);
    // For the plain parenthesis the sum is 4 + MaxSyntaxDepth + 1, the column of the first one
    // beyond the limit; for SQR( it is 4 + 4 * MaxSyntaxDepth + 4.
    EXPECT_EQ(parser.ErrorColumn, static_cast<int32_t>(c.prefix.size() + c.open.size() * MaxSyntaxDepth) + c.gap)
        << c.open;
  }
}

TEST(CompileLine, HundredThousandOpeningParenthesesFailWithStackOverflow) {
  TSyntax parser;
  // If depth were left to the recursion alone, input like this could exhaust the real stack and
  // end the process; the counted limit turns it into an ordinary error with a column.
  EXPECT_FALSE(CompileLine(parser, "x = " + std::string(100000, '(')));
  EXPECT_EQ(parser.ErrorCode, erStackOverflow);
  EXPECT_EQ(ErrorText(parser), "Error 25: Stack overflow");
  EXPECT_EQ(parser.ErrorColumn, 4 + MaxSyntaxDepth + 1);
  // The depth starts afresh with every line.
  EXPECT_TRUE(CompileLine(parser, "x = " + std::string(MaxSyntaxDepth, '(') + "1" + std::string(MaxSyntaxDepth, ')')));
}

// Lines that are long in other ways than depth compile (or fail) without deep recursion.
TEST(CompileLine, LongFlatLinesCompile) {
  TSyntax parser;
  // A chain of operators at one level doesn't count as depth, so 100,000 additions pass where as
  // many open parentheses fail.
  EXPECT_TRUE(CompileLine(parser, "x = 1" + Repeat(" + 1", 100000)));
  EXPECT_TRUE(CompileLine(parser, "a$ = b$" + Repeat("+b$", 100000)));
  EXPECT_FALSE(CompileLine(parser, "x = 1" + Repeat(", 1", 100000)));
  EXPECT_EQ(parser.ErrorCode, erColonExpected);
  // The accepted part, x = 1, is five characters long, so the error stands at the first comma.
  EXPECT_EQ(parser.ErrorColumn, 6);
  // With nothing in front, the first parenthesis is already refused as the start of a command, so
  // the result is a missing command and not a stack overflow.
  EXPECT_FALSE(CompileLine(parser, std::string(100000, '(')));
  EXPECT_EQ(parser.ErrorCode, erCommandExpected);
  EXPECT_TRUE(CompileLine(parser, Repeat("x=1:", 50000) + "x=1"));
  // The 50,000 repeated commands plus the last one, which has no colon behind it because a colon
  // at the end is an error.
  EXPECT_EQ(parser.Line->Count(), 50001u);
}

TEST(CompileLine, EachCompilationReplacesTheParsersLine) {
  TSyntax parser;
  ASSERT_TRUE(CompileLine(parser, "BEEP : BEEP : BEEP"));
  EXPECT_EQ(parser.Line->Count(), 3u);
  // A failed compilation replaces the line too: Line then holds the text that failed. A set Line
  // is therefore no sign of success, and a caller has to go by the returned value.
  EXPECT_FALSE(CompileLine(parser, "x = 1 : PRNT"));
  ASSERT_TRUE(parser.Line);
  EXPECT_EQ(parser.Line->Text, "x = 1 : PRNT");
  ASSERT_TRUE(CompileLine(parser, "STOP"));
  EXPECT_EQ(CommandsOf(parser), (TCommands{{cmStop, ""}}));
  FreeCompiledLine(parser);
  EXPECT_FALSE(parser.Line);
  // Freeing again when there is no line is allowed and changes nothing.
  FreeCompiledLine(parser);
  EXPECT_FALSE(parser.Line);
}

// The expression checks on their own leave the cursor right after the last token they accepted.
TEST(ExpressionCheck, LeavesTheCursorAfterTheLastAcceptedToken) {
  struct TCase {
    // The checks share this signature, so one table can drive different ones. They return nothing
    // and report through the parser's ErrorCode and Cursor.
    void (*check)(TSyntax&);
    std::string text;
    int32_t cursor;
  };
  // The cursor counts from 1: in a + b  : x the b is at 5, so the cursor ends at 6 and the blanks
  // behind it stay unread. Index and dimension lists are optional: without an opening bracket the
  // check succeeds and leaves the cursor at 1, before the leading blanks. CheckDimList reads one
  // list, so (3)(4) ends at 4. Comparisons don't chain, yet a < b < c gives no error here; the
  // second < is refused when CompileLine wants a colon.
  const TCase cases[] = {
      {CheckNumExpr, "a + b  : x", 6},
      {CheckNumExpr, "a < b < c", 6},
      {CheckStrExpr, "a$ + \"b\" ,", 9},
      {CheckIndexList, " [1, 2] =", 8},
      {CheckIndexList, "  = 1", 1},
      {CheckDimList, "(3)(4)", 4},
      {CheckDimList, " , 3", 1},
      {CheckNumList, "1, 2 ,3 ]", 8},
      {CheckArgsSNN, "(a$, 1, 2) + 1", 11},
  };
  for (const auto& c : cases) {
    TSyntax parser;
    parser.Load(c.text);
    c.check(parser);
    EXPECT_EQ(parser.ErrorCode, 0) << c.text << ": " << ErrorText(parser);
    EXPECT_EQ(parser.Cursor, c.cursor) << c.text;
  }
}

TEST(AddLine, KeepsOnlyLinesThatCompile) {
  TProgram program;
  // An empty text compiles and takes a place of its own in Lines, holding a single cmNop.
  EXPECT_TRUE(program.AddLine(""));
  ASSERT_EQ(program.Count(), 1u);
  EXPECT_EQ(program.Lines[0].Commands.size(), 1u);
  EXPECT_EQ(program.Lines[0].Commands[0].Code, cmNop);

  EXPECT_TRUE(program.AddLine("x = 1 : GOTO @a\n"));
  // Moves the position away from its start, so that the checks below can show that a refused line
  // leaves LineIndex and CommandIndex alone.
  program.LineIndex = 1;
  program.CommandIndex = 1;
  EXPECT_FALSE(program.AddLine("FOR i = 1 UNTIL 5"));
  EXPECT_EQ(program.Parser.ErrorCode, erToExpected);
  EXPECT_EQ(program.Parser.ErrorColumn, 10);
  EXPECT_EQ(ErrorText(program.Parser), "Error 13: 'TO' statement expected here");
  ASSERT_EQ(program.Count(), 2u);
  EXPECT_EQ(program.LineIndex, 1);
  EXPECT_EQ(program.CommandIndex, 1);
  EXPECT_EQ(program.Lines[1].Text, "x = 1 : GOTO @a\n");
  ASSERT_EQ(program.Lines[1].Commands.size(), 2u);
  EXPECT_EQ(program.Lines[1].Commands[1].Text, "A");

  // The next compilation replaces the parser's line; the stored copy stays as it was.
  EXPECT_TRUE(program.AddLine("BEEP"));
  EXPECT_EQ(program.Parser.ErrorCode, 0);
  EXPECT_EQ(program.Lines[1].Commands[0].Text, "x = 1");
  EXPECT_EQ(program.Lines[2].Commands[0].Code, cmBeep);
}

// A UTF-8 file's byte-order mark is no part of its first line: the line compiles, and its columns start after the
// mark. In a later line, or in a file of single-byte text, the same bytes are characters of the line.
TEST(AddLine, AByteOrderMarkBeforeTheFirstLineIsNoPartOfIt) {
  const std::string mark = "\xEF\xBB\xBF";
  TProgram program;
  EXPECT_TRUE(program.AddLine(mark + "x = 1"));
  ASSERT_EQ(program.Count(), 1u);
  EXPECT_EQ(program.Lines[0].Text, "x = 1");
  // The program already has a line, so the mark is read as ordinary characters, and these can't
  // start a command.
  EXPECT_FALSE(program.AddLine(mark + "BEEP"));
  EXPECT_EQ(program.Parser.ErrorCode, erCommandExpected);

  // Empties the program, so that the next text counts as a first line again.
  ClearProgram(program);
  EXPECT_FALSE(program.AddLine(mark + "FOR i = 1 UNTIL 5"));
  // The same column as for this text without the mark; counting its three bytes would give 13.
  EXPECT_EQ(program.Parser.ErrorColumn, 10);

  ClearProgram(program);
  // Dropping the mark depends on the encoding: in Windows-1250 its bytes are three ordinary
  // characters, so even a first line fails on them at column 1.
  program.Encoding = platform::TTextEncoding::Windows1250;
  EXPECT_FALSE(program.AddLine(mark + "x = 1"));
  EXPECT_EQ(program.Parser.ErrorCode, erCommandExpected);
  EXPECT_EQ(program.Parser.ErrorColumn, 1);
}

// The 16-bit program counter cannot address more: such a line is refused with "Array too large" at column 1.
TEST(AddLine, RefusesALineOfMoreThan65535Commands) {
  TProgram program;
  // One command more than the limit: MaxLineCommands times BEEP with a colon, then a last BEEP.
  std::string line = Repeat("BEEP:", MaxLineCommands) + "BEEP";
  EXPECT_FALSE(program.AddLine(line));
  EXPECT_EQ(program.Parser.ErrorCode, erArrayTooLarge);
  EXPECT_EQ(program.Parser.ErrorColumn, 1);
  EXPECT_EQ(ErrorText(program.Parser), "Error 21: Array too large");
  // The refused line is not stored, although its syntax is good.
  EXPECT_EQ(program.Count(), 0u);

  // Cuts off the last BEEP together with the colon before it, five characters. Were the colon
  // left, the line would fail for a missing command and say nothing about the limit.
  line.resize(line.size() - 5);  // 65,535 commands
  EXPECT_TRUE(program.AddLine(line));
  ASSERT_EQ(program.Count(), 1u);
  EXPECT_EQ(program.Lines[0].Count(), MaxLineCommands);
}

TEST(AddLine, RefusesTheLineAfter65535Lines) {
  TProgram program;
  // Empty lines are the shortest way to fill the program. ASSERT ends the test at the first
  // refusal, and i then tells how many lines had been stored.
  for (size_t i = 0; i < MaxProgramLines; ++i) ASSERT_TRUE(program.AddLine("")) << i;
  EXPECT_FALSE(program.AddLine(""));
  EXPECT_EQ(program.Parser.ErrorCode, erArrayTooLarge);
  EXPECT_EQ(program.Parser.ErrorColumn, 1);
  EXPECT_EQ(program.Count(), MaxProgramLines);
  // A line with a syntax error reports that error, not the limit.
  EXPECT_FALSE(program.AddLine("PRNT"));
  EXPECT_EQ(program.Parser.ErrorCode, erEqualExpected);
  EXPECT_EQ(program.Count(), MaxProgramLines);
}

}  // namespace
