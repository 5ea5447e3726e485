// Serial: the device-control mode text of serial ports, read and applied with termios.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>
#include <vector>

namespace platform {

enum class TModemLine : uint8_t { Unchanged, On, Off };

// What a mode text asks for; every field left empty keeps the port's current setting.
struct TSerialMode {
  std::optional<uint32_t> Baud;      // bits per second, one of the standard rates
  std::optional<char> Parity;        // 'n', 'e', 'o', 'm' (mark), 's' (space)
  std::optional<int> DataBits;       // 5 to 8
  std::optional<int> StopBits;       // 1 or 2; "1.5" is 2, which a UART sends as 1.5 with 5 data bits
  std::optional<bool> SoftwareFlow;  // XON/XOFF both ways
  std::optional<bool> RtsHandshake;  // input flow control on RTS
  std::optional<bool> CtsOutput;     // output flow control on CTS
  TModemLine Dtr = TModemLine::Unchanged;
  TModemLine Rts = TModemLine::Unchanged;
  // Settings that were read but that termios cannot express, as written (lower case), e.g. "dtr=hs".
  std::vector<std::string> Ignored;
};

// Reads "baud=38400 parity=N data=8 stop=1 dtr=on" or the short form "9600,n,8,1[,x|p]", either optionally
// after a device name ("COM1:"); letter case does not matter. False for any text it cannot read; mode
// then holds no meaning.
bool ParseSerialMode(std::string_view text, TSerialMode& mode);

// What mode names, written into terminal settings; everything else stays as it is.
void SetSerialTermios(termios& settings, const TSerialMode& mode);

// Gives a terminal the line of a serial port: every byte passes unchanged both ways (no echo, no line
// editing, no CR/LF mapping, no XON/XOFF, no signals, 8 data bits without parity), the receiver is on and the
// modem lines are ignored; speed and stop bits stay. A read waits for one byte at least. False, with the old
// settings kept, when the terminal refuses or keeps part of its old line.
bool MakeRaw(int fd);

// Changes what mode names on top of the terminal's current settings. False, with the settings and the modem
// lines as they were, when fd is not a terminal or the terminal refuses the settings.
bool ApplySerialMode(int fd, const TSerialMode& mode);

// The device path of a port name: "COMn" and its device form "\\.\COMn" (any case, n >= 1) are
// "/dev/ttyS(n-1)". The device form of a number that names no port (0, or too large) gives the empty path,
// which opens nothing. Nothing for a name that is no port name.
std::optional<std::string> PortDevice(std::string_view name);

// The path to open for a name: its port's device, or the name itself.
std::string DevicePath(std::string_view name);

}  // namespace platform
