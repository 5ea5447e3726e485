// Tests of the serial-port mode text: what it reads, what it refuses, and what reaches the terminal; and of
// the raw line that a port has from its open.
#include "FailingCalls.h"
#include "FileHandle.h"
#include "PseudoTerminal.h"
#include "Serial.h"

#include <gtest/gtest.h>

#include <termios.h>

using namespace platform;

namespace {

// What a text must give; an empty optional means "unchanged".
struct TParseCase {
  const char* Text;
  std::optional<uint32_t> Baud = {};
  std::optional<char> Parity = {};
  std::optional<int> Data = {};
  std::optional<int> Stop = {};
  std::optional<bool> Xon = {};
  std::optional<bool> RtsHs = {};
  std::optional<bool> Octs = {};
  TModemLine Dtr = TModemLine::Unchanged;
  TModemLine Rts = TModemLine::Unchanged;
  std::vector<std::string> Ignored = {};
};

constexpr auto Keep = std::nullopt;
constexpr TModemLine On = TModemLine::On;
constexpr TModemLine Off = TModemLine::Off;
constexpr TModemLine Same = TModemLine::Unchanged;

const TParseCase ValidTexts[] = {
    {"baud=38400 parity=N data=8 stop=1 dtr=on", 38400, 'n', 8, 1, Keep, Keep, Keep, On},
    {"BAUD=9600 PARITY=e DATA=7 STOP=2", 9600, 'e', 7, 2},
    {"  baud=1200\tparity=o  ", 1200, 'o'},
    {"parity=m data=5 stop=1.5", Keep, 'm', 5, 2},
    {"parity=s", Keep, 's'},
    {"baud=96", 9600},  // the two-digit abbreviation
    {"baud=19", 19200},
    {"baud=115200 baud=300", 300},  // the last one counts
    {"xon=on", Keep, Keep, Keep, Keep, true},
    {"xon=off octs=on", Keep, Keep, Keep, Keep, false, Keep, true},
    {"rts=hs", Keep, Keep, Keep, Keep, Keep, true},
    {"rts=off dtr=off", Keep, Keep, Keep, Keep, Keep, false, Keep, Off, Off},
    {"rts=on", Keep, Keep, Keep, Keep, Keep, false, Keep, Same, On},
    {"rts=tg", Keep, Keep, Keep, Keep, Keep, false, Keep, Same, Same, {"rts=tg"}},
    {"dtr=hs", Keep, Keep, Keep, Keep, Keep, Keep, Keep, Same, Same, {"dtr=hs"}},
    {"to=on odsr=off idsr=on", Keep, Keep, Keep, Keep, Keep, Keep, Keep, Same, Same, {"to=on", "idsr=on"}},
    {"COM1: baud=4800", 4800},
    {"com3 data=6", Keep, Keep, 6},
    {"9600,n,8,1", 9600, 'n', 8, 1, false, false, false},
    {"19200,E,7,2,x", 19200, 'e', 7, 2, true, false, false},
    {"96,o,8,1,P", 9600, 'o', 8, 1, false, true, true},
    {"9600", 9600, Keep, Keep, Keep, false, false, false},
    {"2400, ,7", 2400, Keep, 7, Keep, false, false, false},
    {"COM2:57600,n,8,1", 57600, 'n', 8, 1, false, false, false},
    {"", Keep},
    {"   ", Keep},
    {"COM1:", Keep},
};

TEST(SerialParse, ReadsWhatTheTextNames) {
  for (const TParseCase& c : ValidTexts) {
    SCOPED_TRACE(c.Text);
    TSerialMode mode;
    ASSERT_TRUE(ParseSerialMode(c.Text, mode));
    EXPECT_EQ(mode.Baud, c.Baud);
    EXPECT_EQ(mode.Parity, c.Parity);
    EXPECT_EQ(mode.DataBits, c.Data);
    EXPECT_EQ(mode.StopBits, c.Stop);
    EXPECT_EQ(mode.SoftwareFlow, c.Xon);
    EXPECT_EQ(mode.RtsHandshake, c.RtsHs);
    EXPECT_EQ(mode.CtsOutput, c.Octs);
    EXPECT_EQ(mode.Dtr, c.Dtr);
    EXPECT_EQ(mode.Rts, c.Rts);
    EXPECT_EQ(mode.Ignored, c.Ignored);
  }
}

TEST(SerialParse, RefusesWhatItCannotRead) {
  const char* const invalid[] = {
      "baud=9601",      "baud=",          "baud=-9600",       "baud=abc",       "baud=99999999999999999",
      "parity=x",       "parity=",        "parity=ne",        "data=4",         "data=9",
      "data=",          "stop=3",         "stop=0",           "stop=1.25",      "dtr=maybe",
      "dtr=tg",         "rts=yes",        "xon=hs",           "octs=",          "to=1",
      "speed=9600",     "baud 9600",      "baud=9600 junk",   "=9600",          "baud==9600",
      "9601,n,8,1",     "9600,x,8,1",     "9600,n,9,1",       "9600,n,8,3",     "9600,n,8,1,q",
      "9600,n,8,1,x,1", ",n,8,1",         "n,8,1",            "com1 junk",
      "baud=9600,parity=n",
  };
  for (const char* text : invalid) {
    TSerialMode mode;
    EXPECT_FALSE(ParseSerialMode(text, mode)) << text;
  }
}

TEST(SerialParse, ComNamesAreDevicePaths) {
  const std::pair<const char*, const char*> names[] = {
      {"COM1", "/dev/ttyS0"},   {"com10", "/dev/ttyS9"}, {"Com2", "/dev/ttyS1"},     {"COM0", "COM0"},
      {"COM", "COM"},           {"COM1x", "COM1x"},      {"COM-1", "COM-1"},         {"xCOM1", "xCOM1"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},                 {"COM99999999999", "COM99999999999"},
      {"data.txt", "data.txt"},   {"", ""},                {"C", "C"},                 {"\\\\.\\COM1", "/dev/ttyS0"},
      {"\\\\.\\com12", "/dev/ttyS11"},                 {"\\\\.\\COM0", ""},
      {"\\\\.\\COM99999999999", ""},                   {"\\\\.\\COM", "\\\\.\\COM"},
      {"\\\\.\\", "\\\\.\\"},                     {"\\\\.\\data.txt", "\\\\.\\data.txt"},
  };
  for (const auto& [name, path] : names) EXPECT_EQ(DevicePath(name), path) << name;
}

// The settings a terminal holds after a text was applied.
struct TApplyCase {
  const char* Text;
  speed_t Speed;
  tcflag_t Size;
  tcflag_t ParityBits;  // of PARENB | PARODD | CMSPAR
  bool TwoStops;
  bool Xon;
  bool Hardware;
};

const TApplyCase ApplyCases[] = {
    // in order: each starts from what the one before left
    {"baud=9600 parity=E data=7 stop=2", B9600, CS7, PARENB, true, false, false},
    {"baud=38400 parity=N data=8 stop=1 dtr=on", B38400, CS8, 0, false, false, false},
    {"baud=115200 parity=o data=6 xon=on", B115200, CS6, PARENB | PARODD, false, true, false},
    {"parity=m data=5 stop=1.5 rts=hs", B115200, CS5, PARENB | PARODD | CMSPAR, true, true, true},
    {"parity=s octs=off rts=on xon=off", B115200, CS5, PARENB | CMSPAR, true, false, false},
    {"octs=on", B115200, CS5, PARENB | CMSPAR, true, false, true},
    {"rts=off", B115200, CS5, PARENB | CMSPAR, true, false, false},  // one switch for both directions
    {"rts=hs octs=off", B115200, CS5, PARENB | CMSPAR, true, false, true},
    {"baud=115200", B115200, CS5, PARENB | CMSPAR, true, false, true},
    {"octs=off", B115200, CS5, PARENB | CMSPAR, true, false, false},
    {"1200,n,8,1,p", B1200, CS8, 0, false, false, true},
    {"2400,e,7,2,x", B2400, CS7, PARENB, true, true, false},
    {"4800,,,1", B4800, CS7, PARENB, false, false, false},
    {"", B4800, CS7, PARENB, false, false, false},
};

TEST(SerialTermios, SettingsChangeOnlyWhatTheTextNames) {
  termios t{};
  t.c_cflag = CS8 | CREAD | HUPCL;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  for (const TApplyCase& c : ApplyCases) {
    SCOPED_TRACE(c.Text);
    TSerialMode mode;
    ASSERT_TRUE(ParseSerialMode(c.Text, mode));
    SetSerialTermios(t, mode);
    EXPECT_EQ(cfgetospeed(&t), c.Speed);
    EXPECT_EQ(cfgetispeed(&t), c.Speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.Size);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.ParityBits);
    EXPECT_EQ((t.c_iflag & INPCK) != 0, (c.ParityBits & PARENB) != 0);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.TwoStops);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.Xon);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.Xon);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.Hardware);
    EXPECT_NE(t.c_cflag & HUPCL, 0u);
  }
}

class SerialApply : public testing::Test {
 protected:
  TPseudoTerminal Pty;
  int Port = -1;

  void SetUp() override {
    Port = OpenFile(Pty.SlavePath, 2);
    ASSERT_GE(Port, 0);
  }
  void TearDown() override { CloseFile(Port); }

  bool Apply(const char* text) {
    TSerialMode mode;
    EXPECT_TRUE(ParseSerialMode(text, mode)) << text;
    return ApplySerialMode(Port, mode);
  }
  termios Settings() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(Port, &t), 0);
    return t;
  }
};

// A pseudo-terminal always keeps 8 data bits and no parity; the rest of the settings reach it.
TEST_F(SerialApply, SpeedStopBitsAndFlowReachTheTerminal) {
  for (const TApplyCase& c : ApplyCases) {
    SCOPED_TRACE(c.Text);
    EXPECT_TRUE(Apply(c.Text));
    termios t = Settings();
    EXPECT_EQ(cfgetospeed(&t), c.Speed);
    EXPECT_EQ(cfgetispeed(&t), c.Speed);
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.ParityBits & (PARODD | CMSPAR));
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.TwoStops);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.Xon);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.Hardware);
  }
}

TEST_F(SerialApply, TerminalBecomesRaw) {
  EXPECT_TRUE(Apply("baud=9600"));
  termios t = Settings();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);

  // Bytes go through unchanged in both directions: no CR LF translation, no echo.
  const std::string out = "a\nb\r\x03\x7f";
  ASSERT_TRUE(WriteAll(Port, out.data(), out.size()));
  EXPECT_EQ(Pty.ReadMaster(out.size()), out);
  Pty.WriteMaster("x\ry\n");
  char got[4] = {};
  ASSERT_EQ(ReadFile(Port, got, 4), 4);
  EXPECT_EQ(std::string(got, 4), "x\ry\n");
}

// A refused setting leaves the line as it was, and an interrupted one is made again.
TEST_F(SerialApply, ARefusedSettingChangesNothing) {
  ASSERT_TRUE(Apply("baud=9600"));
  {
    TFailingCalls f;
    f.Tcsetattr.Error = EINVAL;
    EXPECT_FALSE(Apply("baud=1200 xon=on stop=2"));
  }
  termios t = Settings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);

  TFailingCalls f;
  f.Tcsetattr.Error = EINTR;
  f.Tcsetattr.Times = 1;
  EXPECT_TRUE(Apply("baud=1200 xon=on"));
  t = Settings();
  EXPECT_EQ(cfgetospeed(&t), B1200);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), IXON | IXOFF);
}

TEST(SerialApplyTo, AFileIsNoTerminal) {
  int fd = OpenFile("/dev/null", 2);
  ASSERT_GE(fd, 0);
  TSerialMode mode;
  ASSERT_TRUE(ParseSerialMode("baud=9600", mode));
  EXPECT_FALSE(ApplySerialMode(fd, mode));
  CloseFile(fd);
}

// Bytes that a terminal's line discipline would change, drop or act on.
const std::pair<const char*, std::string> LineBytes[] = {
    {"every byte", ByteRange(0, 255)},
    {"CR inside a line and before LF", "ab\r cd\r\n"},
    {"LF alone", "x\ny"},
    {"XOFF and XON", "\x13\x13 \x11\x11"},
    {"line editing and signal characters", "\x03\x04\x08\x0f\x12\x15\x16\x17\x1a\x1c\x7f\xff\x00"},
};

class SerialLine : public testing::Test {
 protected:
  TPseudoTerminal Pty;
  int Port = -1;

  void TearDown() override { CloseFile(Port); }

  // What the port receives: count bytes, waiting at most 5 s for them.
  std::string ReadPort(size_t count) const { return TPseudoTerminal::ReadWaiting(Port, count); }

  // Each case from the device to the port, then back. An echo of what the port received would reach the
  // device before the bytes written, and an XOFF obeyed would hold them back.
  void ExpectBytesPass() const {
    for (const auto& [name, bytes] : LineBytes) {
      SCOPED_TRACE(name);
      Pty.Flush(Port);
      Pty.WriteMaster(bytes);
      EXPECT_EQ(ReadPort(bytes.size()), bytes);
      EXPECT_EQ(Pty.ReceiveWhile(bytes.size(), [&] { EXPECT_TRUE(WriteAll(Port, bytes.data(), bytes.size())); }),
                bytes);
    }
  }
};

// The raw line changes only what makes bytes pass: speed, stop bits and the hang-up on close stay.
TEST_F(SerialLine, APortIsRawFromItsOpenInEitherMode) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    termios old = Pty.SlaveSettings();
    ::cfsetispeed(&old, B1200);
    ::cfsetospeed(&old, B1200);
    old.c_cflag |= CSTOPB | HUPCL | PARENB | CRTSCTS;
    old.c_cflag &= ~CLOCAL;
    old.c_iflag |= IXON | IXOFF | ICRNL | ISTRIP | PARMRK | INPCK;
    ASSERT_EQ(::tcsetattr(Pty.Master, TCSANOW, &old), 0);

    Port = OpenFile(Pty.SlavePath, mode);
    ASSERT_GE(Port, 0);
    termios t = Pty.SlaveSettings();
    EXPECT_EQ(t.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP | PARMRK | INPCK), 0u);
    EXPECT_EQ(t.c_oflag & (OPOST | ONLCR), 0u);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CRTSCTS | CREAD | CLOCAL), tcflag_t{CS8 | CREAD | CLOCAL});
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&t), B1200);
    EXPECT_EQ(cfgetispeed(&t), B1200);
    EXPECT_EQ(t.c_cflag & (CSTOPB | HUPCL), tcflag_t{CSTOPB | HUPCL});

    Pty.WriteMaster("ab\r\x11\x13\n");
    EXPECT_EQ(ReadPort(6), "ab\r\x11\x13\n");
    CloseFile(Port);
    Port = -1;
  }
}

// Before any mode text, and after texts that do not name the flow control, no byte is changed or held back.
TEST_F(SerialLine, BytesPassUnchangedBothWays) {
  Port = OpenFile(Pty.SlavePath, 2);
  ASSERT_GE(Port, 0);
  ExpectBytesPass();
  for (const char* text : {"baud=38400 parity=N data=8 stop=1", "9600,n,8,1", "xon=on xon=off", ""}) {
    SCOPED_TRACE(text);
    TSerialMode mode;
    ASSERT_TRUE(ParseSerialMode(text, mode));
    ASSERT_TRUE(ApplySerialMode(Port, mode));
    ExpectBytesPass();
  }
}

// A port whose raw line cannot be had is not opened, and the terminal keeps the settings it had.
TEST_F(SerialLine, ARefusedRawLineRefusesTheOpen) {
  const termios before = Pty.SlaveSettings();
  auto expectUnchanged = [&] {
    termios now = Pty.SlaveSettings();
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
  };
  for (int error : {EIO, EINVAL}) {
    TFailingCalls f;
    f.Tcsetattr.Error = error;
    for (int mode : {1, 2}) EXPECT_EQ(OpenFile(Pty.SlavePath, mode), -1) << mode;
  }
  expectUnchanged();

  // A terminal that takes the settings, reports success, and yet keeps XON/XOFF: the old line is put back.
  TSystemCalls keeping = SystemOwnCalls();
  keeping.Tcsetattr = [](int fd, int when, const termios* settings) {
    termios kept = *settings;
    kept.c_iflag |= IXON;
    return SystemOwnCalls().Tcsetattr(fd, when, &kept);
  };
  SetSystemCalls(&keeping);
  EXPECT_EQ(OpenFile(Pty.SlavePath, 2), -1);
  SetSystemCalls(nullptr);
  expectUnchanged();

  // Nothing of the refused opens holds the port.
  Port = OpenFile(Pty.SlavePath, 2);
  ASSERT_GE(Port, 0);
  ExpectBytesPass();
}

TEST_F(SerialLine, AnInterruptedRawSetupIsMadeAgain) {
  TFailingCalls f;
  f.Tcsetattr.Error = EINTR;
  f.Tcsetattr.Times = 2;
  Port = OpenFile(Pty.SlavePath, 2);
  ASSERT_GE(Port, 0);
  EXPECT_EQ(f.Tcsetattr.Calls, 3);
  ExpectBytesPass();
}

}  // namespace
