// PRINT, DISP, INPUT, GET and MESSAGE run against a Console window and scripted dialogs.
#include "ExecuteFixture.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "Unit5.h"

#include <QPlainTextEdit>

#include <string>
#include <vector>

namespace {

using platform::mrCancel;
using platform::mrOk;

// Runs the Console and dialog commands one at a time and checks what each leaves behind in the
// Console's lines, the entry state, the variables, the dialog log and the error fields. Tests
// normally compile source lines, while malformed text goes in through AppendRaw and meets its
// error when the command runs. Step gives 0 when the run can go on, including while INPUT waits, 1
// at the end of the program and -1 on an error or a pause. Dialog answers must be queued before
// the Step that asks for them, since GET and MESSAGE finish within that Step.
class ConsoleCommands : public ExecuteFixture {
 protected:
  platform::TScriptedDialogs dialogs;

  void SetUp() override {
    ExecuteFixture::SetUp();
    // A dialog that finds no queued answer fails the test, so a command that asks once too often
    // is caught even where the log is not checked.
    dialogs.OnUnanswered = [](const platform::TScriptedDialogs::Shown& shown) {
      ADD_FAILURE() << "unanswered " << shown.Kind << ": " << shown.Text;
    };
    platform::SetDialogs(&dialogs);
  }
  void TearDown() override {
    // SetDialogs was given a pointer to a member of this fixture, so it is withdrawn before the
    // member is destroyed.
    platform::SetDialogs(nullptr);
    ExecuteFixture::TearDown();
  }

  TForm5& Console() { return *e.Console; }
  // Reads the stored lines, not the Memo widget, so no Flush is needed first. Line breaks are not
  // part of the strings, though they count towards MaxChars.
  std::vector<std::string> Output() {
    std::vector<std::string> lines;
    for (int i = 0; i < Console().Lines.Count(); ++i) lines.push_back(Console().Lines.Get(i));
    return lines;
  }
  // Types an entry into the Console and presses Enter.
  void Enter(const std::string& text) {
    Console().SetEntryText(text);
    char key = '\r';
    Console().EditKeyPress(key);
  }
  // Gives the value each logged dialog opened with, in order. The log grows until a test clears
  // it, so loops over cases must clear it to see only their own queries.
  std::vector<std::string> QueriedValues() const {
    std::vector<std::string> values;
    for (const auto& shown : dialogs.Log) values.push_back(shown.Value);
    return values;
  }
};

using Lines = std::vector<std::string>;

// ---- PRINT and DISP

TEST_F(ConsoleCommands, PrintAppendsOneLineEach) {
  Compile({"PRINT \"first\"", "PRINT \"a\" + STR$(1.5) : PRINT \"\""});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Output(), (Lines{"first", "a1.5", ""}));
}

TEST_F(ConsoleCommands, PrintWithAFailingExpressionWritesNothing) {
  // The text ends where SUB$ still expects a comma and its next argument. The error must come
  // before any output, and the line index must stay on the command.
  AppendRaw(cmPrint, "SUB$(\"abc\", 1");
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erCommaExpected);
  EXPECT_EQ(Line(), 0);
  EXPECT_EQ(Console().Lines.Count(), 0);
}

TEST_F(ConsoleCommands, PrintIntoAFullConsoleDropsTheOldestLines) {
  Console().Lines.MaxLines = 3;
  Compile({"FOR i = 1 TO 5 : PRINT STR$(i) : NEXT i"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Output(), (Lines{"3", "4", "5"}));

  // With MaxLines at 0 three lines still fit, so only the character limit acts here. "abcd" and
  // its break add 6 to the 9 held, making 15; dropping "3" with its break brings that to 12.
  Console().Lines.MaxLines = 0;
  Console().Lines.MaxChars = 12;  // "3\r\n4\r\n5\r\n" holds 9
  // Restarts at the first line for the next program. The Console is left uncleared on purpose,
  // because the lines "4" and "5" must still be there.
  e.Prog->LineIndex = 0;
  ClearProgram(*e.Prog);
  Compile({"PRINT \"abcd\""});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Output(), (Lines{"4", "5", "abcd"}));  // 12 exactly
}

TEST_F(ConsoleCommands, PrintLongerThanAnEmptyConsoleHoldsKeepsItsEnd) {
  Console().Lines.MaxChars = 10;
  Compile({"PRINT \"old\"", "PRINT \"0123456789abcdef\"", "PRINT \"x\""});
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Output(), (Lines{"89abcdef"}));  // 8 characters and the line break
  // "x" needs 3 characters with its break, and the line before it fills all 10, so that line goes
  // entirely.
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Output(), (Lines{"x"}));

  // The limit counts characters, not bytes: 6 less 2 for the break leaves four "č", although they
  // take 8 bytes in UTF-8.
  Console().Lines.MaxChars = 6;
  ClearProgram(*e.Prog);
  e.Prog->LineIndex = 0;
  Compile({"PRINT \"ččččččč\""});  // cut between characters, never inside one
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Output(), (Lines{"čččč"}));
}

TEST_F(ConsoleCommands, DispReplacesTheLastLineOrAddsTheFirst) {
  Compile({"DISP \"one\"", "DISP \"two\"", "PRINT \"p\"", "DISP \"three\""});
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Output(), (Lines{"one"}));
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Output(), (Lines{"two"}));
  EXPECT_EQ(Run(), 1);
  // DISP replaces whatever line is last, even one written by PRINT: "p" gives way to "three" while
  // "two" stays.
  EXPECT_EQ(Output(), (Lines{"two", "three"}));
}

TEST_F(ConsoleCommands, DispDeletesNoLineForRoom) {
  Console().Lines.MaxLines = 2;
  Compile({"PRINT \"a\" : PRINT \"b\" : DISP \"a much longer last line\""});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Output(), (Lines{"a", "a much longer last line"}));
}

// A line read from a CR LF file keeps its CR (READ$): DISP of it still replaces one line, PRINT adds one.
TEST_F(ConsoleCommands, ALineBreakInTheTextNeverAddsALine) {
  TTempDir dir;
  dir.Write("data.txt", "scan 1\r\nscan 2\r\nscan 3\r\n");
  const std::string file = "\"" + dir.Path("data.txt") + "\"";
  const std::string loop = "OPENREAD(" + file + ") : FOR i = 1 TO 3 : DISP READ$(" + file + ") : NEXT i";
  // A break at the end of the text is dropped and one inside becomes a single space, with CR LF
  // counting as one break. PRINT CHR$(10) therefore adds an empty line, which the DISP after it
  // replaces with "c d".
  Compile({"PRINT \"head\" : PRINT \"status\"", loop, "PRINT \"scan 4\" + CHR$(13)",
           "PRINT \"a\" + CHR$(13) + CHR$(10) + \"b\" + CHR$(10)", "PRINT CHR$(10) : DISP \"c\" + CHR$(13) + \"d\""});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Output(), (Lines{"head", "scan 3", "scan 4", "a b", "c d"}));
}

// A text that holds a byte that is no UTF-8 shows its valid characters as UTF-8 and the stray byte as its
// single-byte character, in the Console and the dialogs alike; what the user types comes back in the program's
// encoding and shows as typed.
TEST_F(ConsoleCommands, StrayBytesShowAsTheirSingleByteCharacters) {
  const QString shown = QString::fromUtf8("\xC3\xA9\xC4\x8C");  // éČ
  const QString typed = QString::fromUtf8("\xC4\x8D");             // č
  const struct {
    platform::TTextEncoding Encoding;
    std::string E;      // "é" in the program's encoding
    std::string Typed;  // "č" as the program gets it
  } cases[] = {{platform::TTextEncoding::Utf8, "\xC3\xA9", "\xC4\x8D"},
               {platform::TTextEncoding::Windows1250, "\xE9", "\xE8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    ClearProgram(*e.Prog);
    ResetRunContext(e);
    dialogs.Log.clear();
    SetProgramEncoding(e, c.Encoding);
    // Byte 200 is a stray byte after the UTF-8 "é" but an ordinary "Č" in Windows-1250, so both
    // cases must show the same text.
    const std::string text = "\"" + c.E + "\" + CHR$(200)";
    Compile({"PRINT " + text, "GET " + text + ", G$", "INPUT I$", "PRINT G$ + I$ + STR$(LENGTH(G$ + I$))"});
    dialogs.Queue(mrOk, typed.toStdString());
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Step(), 0);  // INPUT waits
    // Goes into the widget as Unicode, as real typing would, so that the conversion to the
    // program's encoding is tested too.
    Console().Edit->setPlainText(typed);
    char key = '\r';
    Console().EditKeyPress(key);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Str("G$"), c.Typed);
    EXPECT_EQ(Str("I$"), c.Typed);
    ASSERT_EQ(dialogs.Log.size(), 1u);
    EXPECT_EQ(QString::fromStdString(dialogs.Log[0].Text), shown);
    // The Memo is read directly below, so pending lines must be written to it first. LENGTH counts
    // bytes: the two "č" give 4 in UTF-8 and 2 in Windows-1250.
    Console().Lines.Flush();
    EXPECT_EQ(Console().Memo->document()->toPlainText(),
              shown + "\n" + typed + typed + QString::number(2 * c.Typed.size()) + "\n");
  }
}

// DISP in a loop holds one line however long it runs, and never more characters than the Console takes.
TEST_F(ConsoleCommands, DispKeepsWhatFitsBesideTheOtherLines) {
  Compile({"FOR i = 1 TO 150000 : DISP \"scan \" + STR$(i) + CHR$(13) : NEXT i"});
  EXPECT_EQ(Run(1'000'000), 1);
  EXPECT_EQ(Output(), (Lines{"scan 150000"}));

  ClearConsole(Console());
  ClearProgram(*e.Prog);
  e.Prog->LineIndex = 0;
  Console().Lines.MaxChars = 12;  // "ab\r\n" leaves 8: the last line keeps 6 characters
  Compile({"PRINT \"ab\" : PRINT \"x\"", "DISP \"0123456789\"", "DISP \"čččččččč\"", "DISP \"ok\""});
  // A Step runs one command, not one program line: the two PRINTs of the first line take two Steps
  // and the first DISP the third.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Output(), (Lines{"ab", "456789"}));
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Output(), (Lines{"ab", "čččččč"}));  // cut between characters
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Output(), (Lines{"ab", "ok"}));
  // "ab" and "ok" with their breaks make 4 + 4, so the characters of the longer lines that were
  // replaced no longer count.
  EXPECT_EQ(Console().Lines.Length(), 8);

  ClearConsole(Console());
  ClearProgram(*e.Prog);
  e.Prog->LineIndex = 0;
  Compile({"DISP \"0123456789abcdef\""});  // the first line, as PRINT would add it
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Output(), (Lines{"6789abcdef"}));
}

// ---- INPUT

TEST_F(ConsoleCommands, InputWaitsArmedOnceThenTakesTheNormalisedNumber) {
  Compile({"INPUT x", "PRINT STR$(x * 2)"});
  ASSERT_FALSE(Console().isVisible());
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Line(), 0);
  EXPECT_EQ(Console().FInputActive, 1);
  EXPECT_EQ(Console().FNumeric, 1);
  EXPECT_TRUE(Console().isVisible());  // a hidden Console is shown to take the entry
  // Hidden again so that the loop can tell whether a waiting INPUT shows the window a second time.
  Console().hide();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Line(), 0);
  }
  EXPECT_FALSE(Console().isVisible());  // armed only at the first call

  // Enter on a number that is not in its normal form only rewrites the entry as "1.5". It takes a
  // second Enter on the rewritten text to accept it, and until then INPUT keeps waiting.
  Enter("1.50");
  EXPECT_EQ(Console().EntryText(), "1.5");
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Line(), 0);  // not accepted yet
  Enter(Console().EntryText());
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Line(), 1);
  EXPECT_EQ(Num("X"), 1.5);
  EXPECT_EQ(Console().FInputActive, 0);
  EXPECT_EQ(Console().FReady, 0);
  EXPECT_EQ(Console().EntryText(), "");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Output(), (Lines{"3"}));
}

TEST_F(ConsoleCommands, InputIntoAnArrayElementReevaluatesItsIndexAtEveryCall) {
  Compile({"DIM a$(3) : i = 1", "INPUT a$[i + 1]"});
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Line(), 1);
  EXPECT_EQ(Console().FNumeric, 0);
  // Changes the index while INPUT waits. The value must land in a$[1], from i = 0 at the last
  // call, and not in a$[2], which i = 1 gave when INPUT was armed.
  ASSERT_TRUE(e.VarStack->SetNumVar("I", 0, nullptr, 0));
  Enter("hello");
  EXPECT_EQ(Step(), 0);
  std::string value;
  const int32_t index[] = {1};
  ASSERT_TRUE(e.VarStack->GetStrVar("A$", 1, index, value));
  EXPECT_EQ(value, "hello");
}

TEST_F(ConsoleCommands, EntryAcceptedBeforeInputIsTakenAtTheFirstCall) {
  Enter("ready before");
  ASSERT_EQ(Console().FReady, 1);
  Compile({"INPUT s$", "PRINT s$"});
  // FReady is already set, so INPUT takes the entry and moves on within one Step, without waiting.
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Line(), 1);
  EXPECT_EQ(Str("S$"), "ready before");
  EXPECT_EQ(Console().FInputActive, 0);
}

TEST_F(ConsoleCommands, InputTargetErrors) {
  struct Case {
    std::string Text;
    int32_t Code;
    int32_t Column;
  };
  // For a missing bracket the column is one past the character found in its place: ")" is the
  // fourth character of "a[1)xyz", which gives 5. A target that does not start with a name gives
  // column 1.
  const Case cases[] = {
      {"5", erIdentExpected, 1},
      {"\"s\"", erIdentExpected, 1},
      {"a[1)xyz", erRBracketMissing, 5},
      {"a[1, 2 x", erRBracketMissing, 9},
  };
  for (const Case& c : cases) {
    ClearProgram(*e.Prog);
    ResetRunContext(e);
    AppendRaw(cmInput, c.Text);
    EXPECT_EQ(Step(), -1) << c.Text;
    EXPECT_EQ(e.ErrorCode, c.Code) << c.Text;
    EXPECT_EQ(e.ErrorColumn, c.Column) << c.Text;
    EXPECT_EQ(Console().FInputActive, 0) << c.Text;
  }
}

TEST_F(ConsoleCommands, StackRefusalUsesTheEntryUp) {
  Compile({"DIM a(2)", "INPUT a[5]"});
  EXPECT_EQ(Step(), 0);
  // INPUT has not run yet, so the test sets the numeric mode itself. "7" is already in normal form
  // and one Enter accepts it.
  Console().FNumeric = 1;
  Enter("7");
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erIndexOutOfRange);
  EXPECT_EQ(e.ErrorColumn, 0);
  EXPECT_EQ(Line(), 1);
  // The entry is gone although nothing was stored, so running the command again would wait for a
  // new one instead of failing on the same value.
  EXPECT_EQ(Console().FReady, 0);
  EXPECT_EQ(Console().FInputActive, 0);
}

// ---- GET

TEST_F(ConsoleCommands, GetStoresTheTextEnteredEvenWhenEmpty) {
  Compile({"GET \"Your \" + \"name\", n$", "GET \"Again\", m$"});
  dialogs.Queue(mrOk, "Ann");
  // OK on an empty field is an answer and stores an empty string; only Cancel counts as no answer.
  dialogs.Queue(mrOk, "");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Str("N$"), "Ann");
  EXPECT_EQ(Str("M$"), "");
  ASSERT_EQ(dialogs.Log.size(), 2u);
  EXPECT_EQ(dialogs.Log[0].Kind, "InputQuery");
  EXPECT_EQ(dialogs.Log[0].Caption, "Input message");
  EXPECT_EQ(dialogs.Log[0].Text, "Your name");
  EXPECT_EQ(dialogs.Log[0].Value, "");
}

TEST_F(ConsoleCommands, GetNumberAsksAgainWithTheNormalForm) {
  struct Case {
    std::string Typed;
    std::vector<std::string> Shown;  // the values the query showed
    double Number;
  };
  // A number is stored once the typed text equals its normal form; otherwise the query returns
  // showing that form. "1E3" comes back as "1000", text that is no number and an empty entry come
  // back as "0", and "2.5e-7" passes at once.
  const std::vector<Case> cases = {
      {"1.50", {"", "1.5"}, 1.5},    {"abc", {"", "0"}, 0},         {"1E3", {"", "1000"}, 1000},
      {" 7", {"", "7"}, 7},          {"42", {""}, 42},             {"2.5e-7", {""}, 2.5e-7},
      {"", {"", "0"}, 0},
  };
  for (const Case& c : cases) {
    ClearProgram(*e.Prog);
    ResetRunContext(e);
    dialogs.Log.clear();
    Compile({"GET \"Value\", x"});
    dialogs.Queue(mrOk, c.Typed);
    for (size_t i = 1; i < c.Shown.size(); ++i) dialogs.Queue(mrOk, c.Shown[i]);  // OK on what is shown
    EXPECT_EQ(Step(), 0) << c.Typed;
    EXPECT_EQ(QueriedValues(), c.Shown) << c.Typed;
    EXPECT_EQ(Num("X"), c.Number) << c.Typed;
    EXPECT_EQ(Line(), 1) << c.Typed;
  }
}

TEST_F(ConsoleCommands, CancelPausesAndResumingAsksAgain) {
  Compile({"GET \"Value\", x", "PRINT \"after\""});
  dialogs.Queue(mrOk, "1.50");
  // The first answer leads to a second query showing "1.5", and Cancel there must discard it: X is
  // not even created, and the line index stays so that the next Step repeats GET.
  dialogs.Queue(mrCancel);  // on the second query
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erProgramPaused);
  EXPECT_EQ(e.ErrorColumn, 1);
  EXPECT_EQ(ErrorText(e), "Program paused");
  EXPECT_EQ(Line(), 0);
  EXPECT_FALSE(Exists("X"));
  dialogs.Queue(mrOk, "3");
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Num("X"), 3);
  EXPECT_EQ(dialogs.Log.size(), 3u);
  EXPECT_EQ(dialogs.Log[2].Value, "");  // the repeated command starts afresh
}

TEST_F(ConsoleCommands, GetErrorsShowNoDialog) {
  struct Case {
    std::string Text;
    int32_t Code;
    int32_t Column;
  };
  // The comma and name errors give column 1 wherever they occur in the text, while the missing
  // bracket again points one past the character found, the "x" at 10.
  const Case cases[] = {
      {"\"p\" x", erCommaExpected, 1},
      {"\"p\", 5", erIdentExpected, 1},
      {"\"p\", a[1 x", erRBracketMissing, 11},
  };
  for (const Case& c : cases) {
    ClearProgram(*e.Prog);
    ResetRunContext(e);
    AppendRaw(cmGet, c.Text);
    EXPECT_EQ(Step(), -1) << c.Text;
    EXPECT_EQ(e.ErrorCode, c.Code) << c.Text;
    EXPECT_EQ(e.ErrorColumn, c.Column) << c.Text;
  }
  ClearProgram(*e.Prog);
  // Here the target is valid and the prompt itself fails. The log was never cleared in this test,
  // so the last check covers the cases above as well.
  AppendRaw(cmGet, "CHR$(1 / 0), x");
  EXPECT_EQ(Step(), -1);
  EXPECT_TRUE(dialogs.Log.empty());
}

// ---- MESSAGE

TEST_F(ConsoleCommands, MessageShowsAnOkCancelBoxWithoutIcon) {
  Compile({"MESSAGE \"Tuned to \" + STR$(145.5)", "PRINT \"after\""});
  dialogs.Queue(mrOk);
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(dialogs.Log.size(), 1u);
  EXPECT_EQ(dialogs.Log[0].Kind, "MessageDlg");
  EXPECT_EQ(dialogs.Log[0].Text, "Tuned to 145.5");
  EXPECT_EQ(dialogs.Log[0].Type, platform::mtCustom);
  // Buttons is a set of bits, so the comparison also fails if the box offers any further button.
  EXPECT_EQ(dialogs.Log[0].Buttons, unsigned{platform::mbOK | platform::mbCancel});
  EXPECT_EQ(Output(), (Lines{"after"}));
}

TEST_F(ConsoleCommands, MessageCancelPausesOnTheCommand) {
  Compile({"MESSAGE \"Stop here?\""});
  dialogs.Queue(mrCancel);
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erProgramPaused);
  EXPECT_EQ(e.ErrorColumn, 1);
  EXPECT_EQ(Line(), 0);
  // Resuming runs the same MESSAGE again, so a second box needs its own answer. Only OK moves on,
  // and the Step after it reports the end of the program.
  dialogs.Queue(mrOk);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(dialogs.Log.size(), 2u);
}

TEST_F(ConsoleCommands, MessageWithAFailingExpressionShowsNothing) {
  AppendRaw(cmMessage, "CHR$(");
  EXPECT_EQ(Step(), -1);
  EXPECT_TRUE(dialogs.Log.empty());
}

}  // namespace
