// Tests of the file and serial-port commands and the words EOF and READ$, run as small programs.
#include "Execute.h"
#include "FailingCalls.h"
#include "PseudoTerminal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

class FileCommands : public testing::Test {
 protected:
  TTempDir Dir;
  TExecute e{nullptr, nullptr, nullptr};

  // A string literal naming a file of the test's folder.
  std::string File(std::string_view name) const { return "\"" + Dir.Path(name) + "\""; }

  // Compiles the lines as a new program and runs it from its first command, keeping variables and open
  // files; the result of the last ExecuteCommand: 1 at the end, -1 on an error.
  int Run(std::initializer_list<std::string> lines) {
    ClearProgram(*e.Prog);
    e.Prog->LineIndex = 0;
    e.Prog->CommandIndex = 0;
    for (const std::string& line : lines) {
      if (!e.Prog->AddLine(line)) {
        ADD_FAILURE() << "does not compile: " << line;
        return -2;
      }
    }
    return Continue();
  }
  // Runs a one-line program in another run context, as another window would.
  static int RunIn(TExecute& context, const std::string& line) {
    ClearProgram(*context.Prog);
    ResetRunContext(context);
    if (!context.Prog->AddLine(line)) return -2;
    int result = 0;
    for (int step = 0; step < 10000 && result == 0; ++step) result = ExecuteCommand(context);
    return result;
  }
  int Continue() {
    for (int step = 0; step < 10000; ++step) {
      int result = ExecuteCommand(e);
      if (result != 0) return result;
    }
    ADD_FAILURE() << "the program does not end";
    return -2;
  }
  // Runs and expects it to stop with the error at column 1 on the command at (line, command).
  void ExpectError(std::initializer_list<std::string> lines, int32_t code, uint16_t line, uint16_t command = 0) {
    EXPECT_EQ(Run(lines), -1);
    EXPECT_EQ(e.ErrorCode, code) << ErrorText(e);
    EXPECT_EQ(e.ErrorColumn, 1);
    EXPECT_EQ(e.Prog->LineIndex, line);
    EXPECT_EQ(e.Prog->CommandIndex, command);
  }
  std::string Str(std::string_view name) {
    std::string value = "(unset)";
    EXPECT_TRUE(e.VarStack->GetStrVar(name, 0, nullptr, value)) << name;
    return value;
  }
  double Num(std::string_view name) {
    double value = -99;
    EXPECT_TRUE(e.VarStack->GetNumVar(name, 0, nullptr, value)) << name;
    return value;
  }
};

TEST_F(FileCommands, OpenReadOfAMissingFileFails) {
  ExpectError({"OPENREAD(" + File("missing.txt") + ")"}, erCannotOpenFile, 0);
  EXPECT_EQ(ErrorText(e), "Error 33: Cannot open the file");
  EXPECT_EQ(e.Files->Count(), 0u);
  EXPECT_FALSE(Dir.Exists("missing.txt"));
}

TEST_F(FileCommands, OpenWriteCreatesAndWriteAddsNoLineEnd) {
  EXPECT_EQ(Run({"OPENWRITE(" + File("out.txt") + ")",
                 "WRITE(" + File("out.txt") + ", \"a\") : WRITE(" + File("OUT.TXT") + ", \"a\")",
                 "WRITE(" + File("out.txt") + ", \"\")", "WRITE(" + File("out.txt") + ", \"b\" + NL$)"}),
            1);
  EXPECT_EQ(Dir.Read("out.txt"), "aab\n");
}

TEST_F(FileCommands, WriteKeepsZeroBytes) {
  EXPECT_EQ(Run({"OPENWRITE(" + File("z") + ") : WRITE(" + File("z") + ", \"a\" + CHR$(0) + \"b\")"}), 1);
  EXPECT_EQ(Dir.Read("z"), std::string("a\0b", 3));
}

TEST_F(FileCommands, SameNameTwiceInAnyCaseFails) {
  Dir.Write("data.txt", "x");
  ASSERT_EQ(Run({"OPENREAD(" + File("data.txt") + ")"}), 1);
  int handle = (*e.Files)[0].Handle;
  ExpectError({"OPENWRITE(" + File("DATA.TXT") + ")"}, erCannotOpenFile, 0);
  ASSERT_EQ(e.Files->Count(), 1u);
  EXPECT_EQ((*e.Files)[0].Handle, handle);
  EXPECT_EQ((*e.Files)[0].Mode, 1);
}

// Two names of one file: it may be read under both, but a name opened for writing has the file alone. A
// refused open leaves the file and the entry already open as they were, and CLOSE lets the file go.
TEST_F(FileCommands, AFileOpenForWritingIsOpenOnce) {
  const std::string firstName = Dir.Path("w.txt");
  const std::string secondName = Dir.Path(".") + "/w.txt";
  const std::string first = "\"" + firstName + "\"";
  const std::string second = "\"" + secondName + "\"";
  const struct {
    const char* Held;
    const char* Second;
    bool Shared;
  } cases[] = {
      {"OPENREAD", "OPENREAD", true},
      {"OPENREAD", "OPENWRITE", false},
      {"OPENWRITE", "OPENREAD", false},
      {"OPENWRITE", "OPENWRITE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Held) + " then " + c.Second);
    ResetRunContext(e);
    Dir.Write("w.txt", "kept\n");
    const std::string program = std::string(c.Held) + "(" + first + ") : " + c.Second + "(" + second + ")";
    if (c.Shared) {
      ASSERT_EQ(Run({program + " : A$ = READ$(" + first + ") : B$ = READ$(" + second + ")"}), 1);
      EXPECT_EQ(Str("A$"), "kept");
      EXPECT_EQ(Str("B$"), "kept");
      EXPECT_EQ(e.Files->Count(), 2u);
      continue;
    }
    ExpectError({program}, erCannotOpenFile, 0, 1);
    ASSERT_EQ(e.Files->Count(), 1u);
    EXPECT_EQ(e.Files->Find(firstName), 0);
    EXPECT_EQ(Dir.Read("w.txt"), "kept\n");
    ASSERT_EQ(Run({std::string("CLOSE(") + first + ") : " + c.Second + "(" + second + ")"}), 1);
    EXPECT_EQ(e.Files->Find(secondName), 0);
  }
}

// The second writer used to overwrite what the first had written.
TEST_F(FileCommands, ASecondWriterIsRefused) {
  const std::string first = File("w.txt");
  const std::string second = "\"" + Dir.Path(".") + "/w.txt\"";
  ExpectError({"OPENWRITE(" + first + ") : OPENWRITE(" + second + ") : WRITE(" + first + ", \"aaa\") : WRITE(" +
               second + ", \"bb\")"},
              erCannotOpenFile, 0, 1);
  EXPECT_EQ(Dir.Read("w.txt"), "");
  EXPECT_EQ(Continue(), -1);
  EXPECT_EQ(Run({"WRITE(" + first + ", \"aaa\")"}), 1);
  EXPECT_EQ(Dir.Read("w.txt"), "aaa");
}

// Two windows in one process each have their run context: a file that one holds for writing the other can
// neither open nor remove, until a reset of the first lets it go.
TEST_F(FileCommands, AnotherRunContextsFileIsHeld) {
  TExecute other{nullptr, nullptr, nullptr};
  const std::string f = File("log.txt");
  ASSERT_EQ(RunIn(other, "OPENWRITE(" + f + ") : WRITE(" + f + ", \"mine\")"), 1);
  for (const char* open : {"OPENREAD", "OPENWRITE"}) {
    SCOPED_TRACE(open);
    ExpectError({std::string(open) + "(" + f + ")"}, erCannotOpenFile, 0);
    EXPECT_EQ(e.Files->Count(), 0u);
  }
  ExpectError({"REMOVEFILE(" + f + ")"}, erUnableToRemove, 0);
  EXPECT_EQ(Dir.Read("log.txt"), "mine");
  ResetRunContext(other);
  EXPECT_EQ(Run({"OPENWRITE(" + f + ") : WRITE(" + f + ", \" and yours\") : CLOSE(" + f + ")",
                 "REMOVEFILE(" + f + ")"}),
            1);
  EXPECT_FALSE(Dir.Exists("log.txt"));
}

TEST_F(FileCommands, WriteToAReadOnlyEntryOrAnUnopenedName) {
  Dir.Write("in.txt", "x");
  ExpectError({"OPENREAD(" + File("in.txt") + ")", "WRITE(" + File("in.txt") + ", \"y\")"}, erUnableToWrite, 1);
  EXPECT_EQ(e.Files->Count(), 1u);
  EXPECT_EQ(Dir.Read("in.txt"), "x");
  ExpectError({"WRITE(" + File("other.txt") + ", \"y\")"}, erFileNotOpened, 0);
  EXPECT_FALSE(Dir.Exists("other.txt"));
}

TEST_F(FileCommands, OpenWriteAppendsAndReadsFromWhereSetFilePosPuts) {
  Dir.Write("log.txt", "old\n");
  const std::string f = File("log.txt");
  EXPECT_EQ(Run({"OPENWRITE(" + f + ") : WRITE(" + f + ", \"new\" + NL$)", "A$ = READ$(" + f + ") : E = EOF(" + f + ")",
                 "SETFILEPOS(" + f + ", 0) : B$ = READ$(" + f + ") : C$ = READ$(" + f + ") : F = EOF(" + f + ")"}),
            1);
  EXPECT_EQ(Dir.Read("log.txt"), "old\nnew\n");
  EXPECT_EQ(Str("A$"), "");
  EXPECT_EQ(Num("E"), 1);
  EXPECT_EQ(Str("B$"), "old");
  EXPECT_EQ(Str("C$"), "new");
  EXPECT_EQ(Num("F"), 1);
}

TEST_F(FileCommands, ReadKeepsCarriageReturnAndEofFollows) {
  Dir.Write("a.txt", "ab\r\nc");
  const std::string f = File("a.txt");
  EXPECT_EQ(Run({"OPENREAD(" + f + ") : E0 = EOF(" + f + ")", "A$ = READ$(" + f + ") : E1 = EOF(" + f + ")",
                 "B$ = READ$(" + f + ") : E2 = EOF(" + f + ")", "C$ = READ$(" + f + ")"}),
            1);
  EXPECT_EQ(Str("A$"), "ab\r");
  EXPECT_EQ(Str("B$"), "c");
  EXPECT_EQ(Str("C$"), "");
  EXPECT_EQ(Num("E0"), 0);
  EXPECT_EQ(Num("E1"), 0);
  EXPECT_EQ(Num("E2"), 1);
}

TEST_F(FileCommands, ZeroByteEndsALine) {
  Dir.Write("z", std::string("x\0y", 3));
  const std::string f = File("z");
  EXPECT_EQ(Run({"OPENREAD(" + f + ") : A$ = READ$(" + f + ") : B$ = READ$(" + f + ")"}), 1);
  EXPECT_EQ(Str("A$"), "x");
  EXPECT_EQ(Str("B$"), "y");
}

TEST_F(FileCommands, EofOfAnEmptyFileIsOne) {
  Dir.Write("empty", "");
  EXPECT_EQ(Run({"OPENREAD(" + File("empty") + ") : E = EOF(" + File("empty") + ")"}), 1);
  EXPECT_EQ(Num("E"), 1);
}

TEST_F(FileCommands, SetFilePosTruncatesAndIgnoresNegativePositions) {
  Dir.Write("abc", "abcdef");
  const std::string f = File("abc");
  const std::pair<const char*, const char*> cases[] = {
      {"2.9", "cdef"}, {"2", "cdef"}, {"0", "abcdef"}, {"-5", "bcdef"}, {"-0.5", "abcdef"}, {"100", ""},
  };
  ASSERT_EQ(Run({"OPENREAD(" + f + ")"}), 1);
  for (const auto& [position, rest] : cases) {
    // From byte 1, so that a position left alone shows.
    EXPECT_EQ(Run({"SETFILEPOS(" + f + ", 1) : SETFILEPOS(" + f + ", " + position + ") : A$ = READ$(" + f + ")"}), 1)
        << position;
    EXPECT_EQ(Str("A$"), rest) << position;
  }
}

TEST_F(FileCommands, SetFilePosBeyondFourGigabytes) {
  const std::string f = File("big");
  EXPECT_EQ(Run({"OPENWRITE(" + f + ") : SETFILEPOS(" + f + ", 4294967296 + 3) : WRITE(" + f + ", \"x\")",
                 "E = EOF(" + f + ") : SETFILEPOS(" + f + ", 4294967296) : F = EOF(" + f + ")"}),
            1);
  EXPECT_EQ(std::filesystem::file_size(Dir.Path("big")), 4294967300u);
  EXPECT_EQ(Num("E"), 1);
  EXPECT_EQ(Num("F"), 0);  // a 32-bit comparison would find 0 <= 4 here
}

TEST_F(FileCommands, NotOpenNamesFailWithError34) {
  const std::string f = File("never");
  for (const std::string& line :
       {"CLOSE(" + f + ")", "SETFILEPOS(" + f + ", 0)", "SETUPCOMPORT(" + f + ", \"baud=9600\")",
        "A$ = READ$(" + f + ")", "E = EOF(" + f + ")", "WRITE(" + f + ", \"x\")"}) {
    SCOPED_TRACE(line);
    ExpectError({line}, erFileNotOpened, 0);
    EXPECT_EQ(ErrorText(e), "Error 34: File not opened");
  }
}

TEST_F(FileCommands, CloseTwiceAndReadAfterClose) {
  Dir.Write("a", "x\n");
  const std::string f = File("a");
  ASSERT_EQ(Run({"OPENREAD(" + f + ") : CLOSE(" + File("A") + ")"}), 1);
  EXPECT_EQ(e.Files->Count(), 0u);
  ExpectError({"CLOSE(" + f + ")"}, erFileNotOpened, 0);
  ExpectError({"A$ = READ$(" + f + ")"}, erFileNotOpened, 0);
}

TEST_F(FileCommands, RemoveFile) {
  Dir.Write("plain", "x");
  ASSERT_EQ(::mkdir(Dir.Path("folder").c_str(), 0755), 0);
  EXPECT_EQ(Run({"REMOVEFILE(" + File("missing") + ") : REMOVEFILE(" + File("folder") + ")",
                 "REMOVEFILE(" + File("plain") + ")"}),
            1);
  EXPECT_TRUE(Dir.Exists("folder"));
  EXPECT_FALSE(Dir.Exists("plain"));
}

TEST_F(FileCommands, RemoveFileRefusesAnOpenFileAndLeavesItOpen) {
  Dir.Write("held", "x\n");
  const std::string f = File("held");
  ExpectError({"OPENREAD(" + f + ")", "REMOVEFILE(" + f + ")"}, erUnableToRemove, 1);
  EXPECT_EQ(ErrorText(e), "Error 36: Unable to remove a file");
  EXPECT_TRUE(Dir.Exists("held"));
  ASSERT_EQ(e.Files->Count(), 1u);
  // Another name of the same file is refused as well.
  ASSERT_EQ(::symlink(Dir.Path("held").c_str(), Dir.Path("alias").c_str()), 0);
  ExpectError({"REMOVEFILE(" + File("alias") + ")"}, erUnableToRemove, 0);
  EXPECT_EQ(Run({"A$ = READ$(" + f + ") : CLOSE(" + f + ") : REMOVEFILE(" + f + ")"}), 1);
  EXPECT_EQ(Str("A$"), "x");
  EXPECT_FALSE(Dir.Exists("held"));
}

// The check is on the permission bits too, so that it holds for a user (root) whom the system lets write.
TEST_F(FileCommands, RemoveFileRefusesAReadOnlyFile) {
  Dir.Write("ro", "x");
  ASSERT_EQ(::chmod(Dir.Path("ro").c_str(), 0444), 0);
  ExpectError({"REMOVEFILE(" + File("ro") + ")"}, erUnableToRemove, 0);
  EXPECT_TRUE(Dir.Exists("ro"));
}

TEST_F(FileCommands, RemoveFileRefusesADevice) {
  ExpectError({"REMOVEFILE(\"/dev/null\")"}, erUnableToRemove, 0);
  EXPECT_TRUE(std::filesystem::exists("/dev/null"));
}

// Lists that the line compiler never lets through, as a handler might still find them.
TEST_F(FileCommands, ArgumentListErrors) {
  const std::string f = File("f");
  const struct {
    int32_t Code;
    std::string Text;
    int32_t Error;
  } cases[] = {
      {cmWrite, f + ", \"x\")", erLParenExpected},          {cmWrite, "(" + f + " \"x\")", erCommaExpected},
      {cmWrite, "(" + f + ", \"x\"", erRParenMissing},      {cmSetFilePos, "(" + f + ", 1", erRParenMissing},
      {cmSetFilePos, "(" + f + " 1)", erCommaExpected},     {cmSetupComPort, f + ", \"x\")", erLParenExpected},
      {cmOpenRead, f, erLParenExpected},                    {cmOpenWrite, "(" + f, erRParenMissing},
      {cmClose, f, erLParenExpected},                       {cmRemoveFile, "(" + f, erRParenMissing},
      // Every argument is read before the name is looked up.
      {cmWrite, "(" + File("never") + ", CHR$(1 / 0))", erDivisionByZero},
      {cmSetFilePos, "(" + File("never") + ", 1 / 0)", erDivisionByZero},
      {cmSetupComPort, "(" + File("never") + " \"baud=9600\")", erCommaExpected},
      {cmLet, "A$ = READ$(" + File("never"), erRParenMissing},
  };
  ASSERT_EQ(Run({"OPENWRITE(" + f + ")"}), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    ClearProgram(*e.Prog);
    TLine line;
    line.Commands.push_back(TCommand{c.Code, c.Text});
    e.Prog->AppendLine(line);
    e.Prog->LineIndex = 0;
    e.Prog->CommandIndex = 0;
    EXPECT_EQ(ExecuteCommand(e), -1);
    EXPECT_EQ(e.ErrorCode, c.Error);
    EXPECT_EQ(e.ErrorColumn, 1);
    EXPECT_EQ(e.Prog->CommandIndex, 0);
  }
  EXPECT_EQ(Dir.Read("f"), "");
  EXPECT_EQ(e.Files->Count(), 1u);
}

class ComPort : public FileCommands {
 protected:
  TPseudoTerminal Pty;
  std::string Port = "\"" + Pty.SlavePath + "\"";

  termios Settings() {
    termios t{};
    EXPECT_EQ(e.Files->Count(), 1u);
    EXPECT_EQ(::tcgetattr((*e.Files)[0].Handle, &t), 0);
    return t;
  }
};

TEST_F(ComPort, SetupWriteAndRead) {
  ASSERT_EQ(Run({"OPENWRITE(" + Port + ") : SETUPCOMPORT(" + Port + ", \"baud=9600 parity=E data=7 stop=2\")"}), 1);
  termios t = Settings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);  // raw: a pseudo-terminal keeps neither 7 bits nor parity

  ASSERT_EQ(Run({"WRITE(" + Port + ", \"hello\" + NL$)"}), 1);
  EXPECT_EQ(Pty.ReadMaster(6), "hello\n");

  Pty.WriteMaster("reply\r\n");
  ASSERT_EQ(Run({"A$ = READ$(" + Port + ") : E = EOF(" + Port + ")"}), 1);
  EXPECT_EQ(Str("A$"), "reply\r");
  EXPECT_EQ(Num("E"), 1);
}

// A port opens once, for reading as for writing: under a second name of its device it is refused.
TEST_F(ComPort, APortOpensOnce) {
  ASSERT_EQ(::symlink(Pty.SlavePath.c_str(), Dir.Path("modem").c_str()), 0);
  for (const char* held : {"OPENREAD", "OPENWRITE"}) {
    for (const char* second : {"OPENREAD", "OPENWRITE"}) {
      SCOPED_TRACE(std::string(held) + " then " + second);
      ResetRunContext(e);
      ExpectError({std::string(held) + "(" + Port + ") : " + second + "(" + File("modem") + ")"}, erCannotOpenFile,
                  0, 1);
      EXPECT_EQ(e.Files->Count(), 1u);
    }
  }
  ASSERT_EQ(Run({"CLOSE(" + Port + ") : OPENWRITE(" + File("modem") + ") : WRITE(" + File("modem") + ", \"at\")"}),
            1);
  EXPECT_EQ(Pty.ReadMaster(2), "at");
}

TEST_F(ComPort, UnreadableModeTextFailsAndChangesNothing) {
  ASSERT_EQ(Run({"OPENWRITE(" + Port + ") : SETUPCOMPORT(" + Port + ", \"9600,n,8,1\")"}), 1);
  for (const char* text : {"baud=9601", "parity=x", "baud=19200 data=9", "speed=19200"}) {
    SCOPED_TRACE(text);
    ExpectError({"SETUPCOMPORT(" + Port + ", \"" + text + "\")"}, erInvalidArgument, 0);
    EXPECT_EQ(ErrorText(e), "Error 29: Invalid argument");
    termios t = Settings();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  }
}

// Bytes that a terminal's line discipline would change, each sent by the device and read back with READ$,
// then written with WRITE. READ$ gives the lines between line feeds (a 0 byte ends one as well).
const struct {
  const char* Name;
  std::string Bytes;
  std::vector<std::string> Lines;
} PortBytes[] = {
    {"every byte", ByteRange(0, 255) + "\n", {"", ByteRange(1, 9), ByteRange(11, 255)}},
    {"a CR stays", "ab\r cd\n", {"ab\r cd"}},
    {"CR LF", "first\r\nsecond\r\n", {"first\r", "second\r"}},
    {"a LF alone", "x\ny", {"x", "y"}},
    {"XOFF and XON", "\x13\x13 \x11\x11\n", {"\x13\x13 \x11\x11"}},
};

// Opened and before any SETUPCOMPORT, and after mode texts that do not name the flow control, the port
// passes every byte both ways. An echo of what the port received would reach the device before the bytes
// of the WRITE; a device's XOFF obeyed would hold the WRITE back.
TEST_F(ComPort, BytesPassUnchangedBothWays) {
  for (const char* text : {"", "baud=38400 parity=N data=8 stop=1", "9600,n,8,1"}) {
    SCOPED_TRACE(text);
    ResetRunContext(e);
    ASSERT_TRUE(e.VarStack->SetStrVar("P$", 0, nullptr, Pty.SlavePath));
    ASSERT_EQ(Run({"OPENWRITE(P$)"}), 1);
    if (*text != '\0') {
      ASSERT_EQ(Run({"SETUPCOMPORT(P$, \"" + std::string(text) + "\")"}), 1);
    }
    for (const auto& c : PortBytes) {
      SCOPED_TRACE(c.Name);
      Pty.Flush((*e.Files)[0].Handle);
      Pty.WriteMaster(c.Bytes);
      for (const std::string& line : c.Lines) {
        ASSERT_EQ(Run({"A$ = READ$(P$)"}), 1);
        EXPECT_EQ(Str("A$"), line);
      }
      ASSERT_TRUE(e.VarStack->SetStrVar("B$", 0, nullptr, c.Bytes));
      EXPECT_EQ(Pty.ReceiveWhile(c.Bytes.size(), [&] { EXPECT_EQ(Run({"WRITE(P$, B$)"}), 1); }), c.Bytes);
    }
  }
}

// A mode text changes what it names and nothing else: the flow control stays as the last text that named it
// left it, and the line stays raw.
TEST_F(ComPort, SetupChangesOnlyWhatItNames) {
  const struct {
    const char* Text;
    bool Xon;
  } steps[] = {
      {"baud=38400 parity=N data=8 stop=1", false},
      {"xon=on", true},
      {"baud=38400 parity=N data=8 stop=1", true},
      {"19200,n,8,1,x", true},
      {"dtr=on rts=on", true},
      {"9600,n,8,1", false},  // the short form without its flow field turns the flow control off
  };
  ASSERT_EQ(Run({"OPENWRITE(" + Port + ")"}), 1);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Text);
    ASSERT_EQ(Run({"SETUPCOMPORT(" + Port + ", \"" + step.Text + "\")"}), 1);
    termios t = Settings();
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), step.Xon ? IXON | IXOFF : 0u);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
  }
}

// A port that refuses its raw line is not opened at all: "Cannot open the file", no entry, and the terminal
// as it was.
TEST_F(ComPort, APortThatRefusesItsRawLineIsNotOpened) {
  const tcflag_t echo = Pty.SlaveSettings().c_lflag & (ECHO | ICANON);
  {
    TFailingCalls f;
    f.Tcsetattr.Error = EIO;
    for (const char* open : {"OPENREAD", "OPENWRITE"}) {
      SCOPED_TRACE(open);
      ExpectError({std::string(open) + "(" + Port + ")"}, erCannotOpenFile, 0);
      EXPECT_EQ(ErrorText(e), "Error 33: Cannot open the file");
      EXPECT_EQ(e.Files->Count(), 0u);
    }
  }
  EXPECT_EQ(Pty.SlaveSettings().c_lflag & (ECHO | ICANON), echo);
  ASSERT_EQ(Run({"OPENWRITE(" + Port + ") : WRITE(" + Port + ", \"at\" + NL$)"}), 1);
  EXPECT_EQ(Pty.ReadMaster(3), "at\n");
}

// The port's answer to the settings is not looked at: a refused SETUPCOMPORT goes on, and the port keeps the
// settings it had.
TEST_F(ComPort, ARefusedSetupGoesOnWithThePortAsItWas) {
  ASSERT_EQ(Run({"OPENWRITE(" + Port + ") : SETUPCOMPORT(" + Port + ", \"baud=9600\")"}), 1);
  {
    TFailingCalls f;
    f.Tcsetattr.Error = EINVAL;
    EXPECT_EQ(Run({"SETUPCOMPORT(" + Port + ", \"baud=1200 xon=on stop=2\") : WRITE(" + Port + ", \"ok\")"}), 1);
    ExpectError({"SETUPCOMPORT(" + Port + ", \"baud=1201\")"}, erInvalidArgument, 0);
    EXPECT_EQ(ErrorText(e), "Error 29: Invalid argument");
  }
  termios t = Settings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(Pty.ReadMaster(2), "ok");
}

TEST_F(ComPort, SetupOfAFileIsNoError) {
  const std::string f = File("plain.txt");
  EXPECT_EQ(Run({"OPENWRITE(" + f + ") : SETUPCOMPORT(" + f + ", \"baud=9600\") : WRITE(" + f + ", \"ok\")"}), 1);
  EXPECT_EQ(Dir.Read("plain.txt"), "ok");
}

// Names without a folder are taken in the current folder: the test's own, for as long as this lives.
class TInFolder {
 public:
  explicit TInFolder(const std::string& folder) : Old(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~TInFolder() { std::filesystem::current_path(Old); }
  TInFolder(const TInFolder&) = delete;
  TInFolder& operator=(const TInFolder&) = delete;

 private:
  std::filesystem::path Old;
};

// Every name gets its command's answer, and none stops the process: a name that cannot be opened gives 33
// and creates nothing, REMOVEFILE of it does nothing, the other commands find it not open (34). A port name
// opens its device and never creates a file; a name that only looks like one is a plain file. A 0 byte
// never lets a shorter name be opened or deleted.
TEST_F(FileCommands, EveryNameGetsItsCommandsAnswer) {
  TInFolder here(Dir.Path(""));
  Dir.Write("a", "keep\n");
  std::string deep;
  while (deep.size() <= PATH_MAX) deep += "d/";
  const struct {
    std::string Name;     // the name's expression
    const char* Created;  // the file that OPENWRITE creates, or nullptr when it is refused
  } cases[] = {
      {"\"\"", nullptr},
      {"U$", nullptr},  // never set
      {"\"a\" + CHR$(0)", nullptr},
      {"\"a\" + CHR$(0) + \"b\"", nullptr},
      {"CHR$(0)", nullptr},
      {"\"COM999\"", nullptr},  // a port whose device is missing
      {"\"\\\\.\\COM999\"", nullptr},
      {"\"\\\\.\\COM0\"", nullptr},
      {"\"\\\\.\\COM999999999999\"", nullptr},
      {"\"" + std::string(NAME_MAX + 1, 'x') + "\"", nullptr},
      {"\"" + deep + "f\"", nullptr},
      {"\".\"", nullptr},
      {"\"a/\"", nullptr},
      {"\"COM\"", "COM"},
      {"\"COM0\"", "COM0"},
      {"\"COM999999999999\"", "COM999999999999"},
      {"\"\\\\.\\COM\"", "\\\\.\\COM"},
      {"\"c\" + CHR$(255) + \" \"", "c\xff "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.substr(0, 40));
    ResetRunContext(e);
    const std::string& n = c.Name;
    ExpectError({"OPENREAD(" + n + ")"}, erCannotOpenFile, 0);
    if (c.Created != nullptr) {
      ASSERT_EQ(Run({"OPENWRITE(" + n + ") : WRITE(" + n + ", \"x\") : SETFILEPOS(" + n + ", 0)",
                     "R$ = READ$(" + n + ") : E = EOF(" + n + ") : SETUPCOMPORT(" + n + ", \"baud=9600\")",
                     "CLOSE(" + n + ") : OPENREAD(" + n + ") : CLOSE(" + n + ")"}),
                1);
      EXPECT_EQ(Str("R$"), "x");
      EXPECT_EQ(Num("E"), 1);
      EXPECT_EQ(Dir.Read(c.Created), "x");
      EXPECT_EQ(Run({"REMOVEFILE(" + n + ")"}), 1);
    } else {
      ExpectError({"OPENWRITE(" + n + ")"}, erCannotOpenFile, 0);
      EXPECT_EQ(Run({"REMOVEFILE(" + n + ")"}), 1);
      for (const std::string& line : {"WRITE(" + n + ", \"x\")", "SETFILEPOS(" + n + ", 0)", "A$ = READ$(" + n + ")",
                                      "E = EOF(" + n + ")", "SETUPCOMPORT(" + n + ", \"baud=9600\")",
                                      "CLOSE(" + n + ")"}) {
        ExpectError({line}, erFileNotOpened, 0);
      }
    }
    EXPECT_EQ(e.Files->Count(), 0u);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"a"});
    EXPECT_EQ(Dir.Read("a"), "keep\n");
  }
  EXPECT_FALSE(std::filesystem::exists("/dev/ttyS998"));
}

// A system call that fails under a command: each command reports its own error, retries what was only
// interrupted, and leaves what the file held.
TEST_F(FileCommands, FailingSystemCallsGiveTheCommandsErrors) {
  const struct {
    const char* What;
    const char* Before;  // run first, with the system's own calls
    const char* Line;    // run with the failing calls
    void (*Arrange)(TFailingCalls&);
    int32_t Error;           // 0: the line runs to its end
    const char* Contents;    // the file afterwards; nullptr: there is none
    const char* A = "?";     // A$ and B$ afterwards
    const char* B = "?";
  } cases[] = {
      {"created on a full disc", "", "OPENWRITE(N$)", [](TFailingCalls& f) { f.Open.Fail(ENOSPC, 1); },
       erCannotOpenFile, nullptr},
      {"opened with an I/O error", "", "OPENWRITE(F$)", [](TFailingCalls& f) { f.Open.Error = EIO; },
       erCannotOpenFile, "old\n"},
      {"open interrupted", "", "OPENWRITE(N$) : WRITE(N$, \"n\")",
       [](TFailingCalls& f) { f.Open.Fail(EINTR, 0, 3); }, 0, "n"},
      {"read open interrupted", "", "OPENREAD(F$) : A$ = READ$(F$)",
       [](TFailingCalls& f) {
         f.Open.Fail(EINTR, 0, 2);
         f.Flock.Fail(EINTR, 0, 2);
       },
       0, "old\n", "old"},
      {"written on a full disc", "OPENWRITE(F$)", "WRITE(F$, \"new\")",
       [](TFailingCalls& f) { f.Write.Error = ENOSPC; }, erUnableToWrite, "old\n"},
      {"written with an I/O error", "OPENWRITE(F$)", "WRITE(F$, \"new\")",
       [](TFailingCalls& f) { f.Write.Error = EIO; }, erUnableToWrite, "old\n"},
      {"write that would wait", "OPENWRITE(F$)", "WRITE(F$, \"new\")",
       [](TFailingCalls& f) { f.Write.Error = EAGAIN; }, erUnableToWrite, "old\n"},
      {"write interrupted", "OPENWRITE(F$)", "WRITE(F$, \"new\")",
       [](TFailingCalls& f) { f.Write.Fail(EINTR, 0, 3); }, 0, "old\nnew"},
      {"short writes", "OPENWRITE(F$)", "WRITE(F$, \"new\" + NL$)", [](TFailingCalls& f) { f.ShortWrite = 1; }, 0,
       "old\nnew\n"},
      {"disc full after a short write", "OPENWRITE(F$)", "WRITE(F$, \"new\")",
       [](TFailingCalls& f) {
         f.ShortWrite = 2;
         f.Write.Fail(ENOSPC, 1);
       },
       erUnableToWrite, "old\nne"},
      {"close losing written bytes", "OPENWRITE(F$) : WRITE(F$, \"new\")", "CLOSE(F$)",
       [](TFailingCalls& f) { f.Close.Error = EIO; }, erUnableToWrite, "old\nnew"},
      {"close interrupted", "OPENWRITE(F$) : WRITE(F$, \"new\")", "CLOSE(F$)",
       [](TFailingCalls& f) { f.Close.Error = EINTR; }, 0, "old\nnew"},
      {"close of a file only read", "OPENREAD(F$)", "CLOSE(F$)", [](TFailingCalls& f) { f.Close.Error = EIO; }, 0,
       "old\n"},
      {"read with an I/O error", "OPENREAD(F$)", "A$ = READ$(F$) : B$ = READ$(F$)",
       [](TFailingCalls& f) { f.Read.Fail(EIO, 0, 1); }, 0, "old\n", "", "old"},
      {"read that would wait", "OPENREAD(F$)", "A$ = READ$(F$) : B$ = READ$(F$)",
       [](TFailingCalls& f) { f.Read.Fail(EAGAIN, 0, 1); }, 0, "old\n", "", "old"},
      {"read interrupted", "OPENREAD(F$)", "A$ = READ$(F$)",
       [](TFailingCalls& f) { f.Read.Fail(EINTR, 0, 3); }, 0, "old\n", "old"},
      {"delete with an I/O error", "", "REMOVEFILE(F$)", [](TFailingCalls& f) { f.Unlink.Error = EIO; },
       erUnableToRemove, "old\n"},
      {"delete after a failed look", "", "REMOVEFILE(F$)", [](TFailingCalls& f) { f.FstatAt.Error = EIO; },
       erUnableToRemove, "old\n"},
      {"delete of a file that another holds", "", "REMOVEFILE(F$)",
       [](TFailingCalls& f) { f.Flock.Error = EWOULDBLOCK; }, erUnableToRemove, "old\n"},
      {"delete interrupted", "", "REMOVEFILE(F$)",
       [](TFailingCalls& f) {
         f.Flock.Fail(EINTR, 0, 1);
         f.Unlink.Fail(EINTR, 0, 1);
       },
       0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ResetRunContext(e);
    Dir.Write("f", "old\n");
    std::filesystem::remove(Dir.Path("n"));
    ASSERT_EQ(Run({"F$ = " + File("f") + " : N$ = " + File("n") + " : A$ = \"?\" : B$ = \"?\"",
                   std::string(c.Before)}),
              1);
    int result = 0;
    {
      TFailingCalls calls;
      c.Arrange(calls);
      result = Run({c.Line});
    }
    EXPECT_EQ(result, c.Error == 0 ? 1 : -1);
    EXPECT_EQ(e.ErrorCode, c.Error) << ErrorText(e);
    const char* name = std::string_view(c.Line).find("N$") != std::string_view::npos ? "n" : "f";
    EXPECT_EQ(Dir.Exists(name), c.Contents != nullptr);
    if (c.Contents != nullptr) {
      EXPECT_EQ(Dir.Read(name), c.Contents);
    }
    EXPECT_EQ(Str("A$"), c.A);
    EXPECT_EQ(Str("B$"), c.B);
    for (const std::string& entry : Dir.Entries()) EXPECT_NE(entry[0], '.') << entry;  // nothing left aside
  }
}

}  // namespace
