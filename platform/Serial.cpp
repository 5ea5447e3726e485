// Serial: the device-control mode text of serial ports, read and applied with termios.
#include "Serial.h"

#include "SystemCalls.h"

#include <cerrno>
#include <charconv>
#include <sys/ioctl.h>

namespace platform {
namespace {

// Turns a mode text into a TSerialMode and that into termios settings on an open terminal.
// ParseSerialMode lowers the case, drops a leading device name and picks the short or the
// key=value reader; both share the small field readers, which write straight into the mode. An
// empty optional means "not named" all the way through, so ApplySerialMode fetches the current
// settings, lets SetSerialTermios change only what is named, and writes them back. MakeRaw goes
// its own way through fixed masks and reads the result back. PortDevice maps names to device paths
// and touches no terminal.
struct TBaudRate {
  uint32_t Rate;
  speed_t Speed;
};

// termios takes speed codes, not numbers, so this table decides which rates a mode text may name.
constexpr TBaudRate BaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The two-digit abbreviations of the mode syntax: 96 is 9600, 19 is 19200.
struct TBaudShortcut {
  uint32_t Written;
  uint32_t Rate;
};
// No abbreviation is itself a rate in BaudRates, so a written 96 can only mean 9600.
constexpr TBaudShortcut BaudShortcuts[] = {
    {11, 110}, {15, 150}, {30, 300}, {60, 600}, {12, 1200}, {24, 2400}, {48, 4800}, {96, 9600}, {19, 19200},
};

// The result points into the constant table and stays valid; nullptr means the rate is not listed.
const TBaudRate* FindRate(uint32_t rate) {
  for (const TBaudRate& entry : BaudRates)
    if (entry.Rate == rate) return &entry;
  return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The whole text must be digits: from_chars takes no blank or sign, and a number above 32 bits is
// an error. "96x" gives false although value has then become 96, so callers use value only after
// true.
bool ReadNumber(std::string_view text, uint32_t& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ReadBaud(std::string_view text, uint32_t& rate) {
  if (!ReadNumber(text, rate)) return false;
  // The loop may run on after a match, since no expanded rate equals a later abbreviation: 12
  // becomes 1200 and stays so. A full rate such as 9600 passes through unchanged.
  for (const TBaudShortcut& entry : BaudShortcuts)
    if (entry.Written == rate) rate = entry.Rate;
  return FindRate(rate) != nullptr;
}

bool ReadParity(std::string_view text, TSerialMode& mode) {
  // The size test comes first, so text[0] exists and a run such as "ne" is not taken for a parity.
  if (text.size() != 1 || std::string_view("neoms").find(text[0]) == std::string_view::npos) return false;
  mode.Parity = text[0];
  return true;
}

bool ReadDataBits(std::string_view text, TSerialMode& mode) {
  uint32_t bits = 0;
  // SetSerialTermios uses the bits minus 5 as an array index, so nothing outside 5 to 8 may get
  // into the mode.
  if (!ReadNumber(text, bits) || bits < 5 || bits > 8) return false;
  mode.DataBits = static_cast<int>(bits);
  return true;
}

bool ReadStopBits(std::string_view text, TSerialMode& mode) {
  if (text == "1") {
    mode.StopBits = 1;
  } else if (text == "1.5" || text == "2") {
    mode.StopBits = 2;
  } else {
    return false;
  }
  return true;
}

bool IsSwitch(std::string_view value) { return value == "on" || value == "off"; }

// Reads one item that holds no blanks. "baud = 9600" fails, because its first item is "baud"
// alone, without an equals sign.
bool ReadSetting(std::string_view item, TSerialMode& mode) {
  size_t equals = item.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view key = item.substr(0, equals);
  std::string_view value = item.substr(equals + 1);
  if (key == "baud") {
    uint32_t rate = 0;
    if (!ReadBaud(value, rate)) return false;
    mode.Baud = rate;
    return true;
  }
  if (key == "parity") return ReadParity(value, mode);
  if (key == "data") return ReadDataBits(value, mode);
  if (key == "stop") return ReadStopBits(value, mode);
  if (key == "dtr") {
    if (value == "hs") {
      mode.Ignored.emplace_back(item);  // termios has no DTR/DSR handshake
      return true;
    }
    if (!IsSwitch(value)) return false;
    mode.Dtr = value == "on" ? TModemLine::On : TModemLine::Off;
    return true;
  }
  if (key == "rts") {
    if (value != "hs" && value != "tg" && !IsSwitch(value)) return false;
    // Set for every accepted value: "rts=on" and "rts=tg" also say that no RTS handshake is
    // wanted, while "rts=hs" leaves the line state in Rts unchanged.
    mode.RtsHandshake = value == "hs";
    if (value == "tg") {
      mode.Ignored.emplace_back(item);  // the driver cannot raise RTS only while sending
    } else if (value != "hs") {
      mode.Rts = value == "on" ? TModemLine::On : TModemLine::Off;
    }
    return true;
  }
  // All keys from here on take only on or off, so the value is checked once for them; an unknown
  // key still ends in false below.
  if (!IsSwitch(value)) return false;
  if (key == "xon") {
    mode.SoftwareFlow = value == "on";
    return true;
  }
  if (key == "octs") {
    mode.CtsOutput = value == "on";
    return true;
  }
  if (key == "to" || key == "odsr" || key == "idsr") {
    // termios has no write time-out and no DSR handshake; without them the port behaves as "off" says.
    if (key == "to" || value == "on") mode.Ignored.emplace_back(item);
    return true;
  }
  return false;
}

// baud[,parity[,data[,stop[,x|p]]]]; an empty field keeps the setting, the flow field (x: XON/XOFF,
// p: RTS/CTS) or its absence sets the flow control.
bool ReadShortForm(std::string_view text, TSerialMode& mode) {
  std::string_view fields[5];
  size_t count = 0;
  while (true) {
    size_t comma = text.find(',');
    // Checked before storing, so a sixth field is refused instead of written past the array.
    // Fields the text leaves out stay empty views and count as empty.
    if (count == 5) return false;
    fields[count++] = Trim(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  uint32_t rate = 0;
  // The rate is the one field that must be there: an empty one fails in ReadNumber.
  if (!ReadBaud(fields[0], rate)) return false;
  mode.Baud = rate;
  if (!fields[1].empty() && !ReadParity(fields[1], mode)) return false;
  if (!fields[2].empty() && !ReadDataBits(fields[2], mode)) return false;
  if (!fields[3].empty() && !ReadStopBits(fields[3], mode)) return false;
  std::string_view flow = fields[4];
  if (!flow.empty() && flow != "x" && flow != "p") return false;
  // All three get a value even without a flow field, so "9600,n,8,1" turns flow control off,
  // whereas a key=value text that names none leaves it alone.
  mode.SoftwareFlow = flow == "x";
  mode.RtsHandshake = flow == "p";
  mode.CtsOutput = flow == "p";
  return true;
}

// Length of a leading "COM" and digits, in any case, or 0.
size_t PortWord(std::string_view text) {
  // Setting bit 0x20 folds ASCII capitals to small letters; PortDevice passes names here in their
  // original case.
  if (text.size() < 4 || (text[0] | 0x20) != 'c' || (text[1] | 0x20) != 'o' || (text[2] | 0x20) != 'm') return 0;
  size_t end = 3;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end == 3 ? 0 : end;
}

// Length of a leading device name "comN" or "comN:", or 0.
size_t DevicePrefix(std::string_view text) {
  // "com1:9600" gives 5, "com1 9600" gives 4 and "com1x" gives 0, as a name must end at a colon, a
  // blank or the end of the text.
  size_t end = PortWord(text);
  if (end == 0) return 0;
  if (end < text.size() && text[end] == ':') return end + 1;
  return end == text.size() || IsBlank(text[end]) ? end : 0;
}

// The settings of the raw line, as a mask of bits that must be off and the bits that must then be on.
constexpr tcflag_t RawInputOff =
    IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF | IXANY | IMAXBEL | INPCK;
constexpr tcflag_t RawOutputOff = OPOST | OLCUC | ONLCR | OCRNL | ONOCR | ONLRET | OFILL;
constexpr tcflag_t RawLocalOff =
    ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE | ICANON | ISIG | IEXTEN | XCASE;
// CSTOPB is left out, so the stop bits survive MakeRaw. CSIZE covers several bits, which must all
// be cleared before CS8 goes in.
constexpr tcflag_t RawControlMask = CSIZE | PARENB | CRTSCTS | CREAD | CLOCAL;
constexpr tcflag_t RawControlOn = CS8 | CREAD | CLOCAL;

void SetRawTermios(termios& settings) {
  settings.c_iflag &= ~RawInputOff;
  settings.c_oflag &= ~RawOutputOff;
  settings.c_lflag &= ~RawLocalOff;
  // PARODD and CMSPAR are cleared too but are not in the mask IsRaw compares; with PARENB off they
  // choose no parity.
  settings.c_cflag = (settings.c_cflag & ~(RawControlMask | PARODD | CMSPAR)) | RawControlOn;
  // The line reader waits with poll() for each byte, then takes it.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

// A driver may accept settings and yet keep some of its own; tcsetattr() then reports success.
bool IsRaw(const termios& settings) {
  // The control bits are compared under the whole mask, so a driver that stayed at 7 data bits or
  // kept CRTSCTS is noticed.
  return (settings.c_iflag & RawInputOff) == 0 && (settings.c_oflag & RawOutputOff) == 0 &&
         (settings.c_lflag & RawLocalOff) == 0 && (settings.c_cflag & RawControlMask) == RawControlOn &&
         settings.c_cc[VMIN] == 1 && settings.c_cc[VTIME] == 0;
}

bool SetTerminal(int fd, const termios& settings) {
  int result;
  do {
    // TCSANOW applies the change at once, without waiting for output still queued. A call broken
    // off by a signal is made again.
    result = Sys().Tcsetattr(fd, TCSANOW, &settings);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

bool ParseSerialMode(std::string_view text, TSerialMode& mode) {
  // Starts from an empty mode, so nothing of an earlier text remains in it.
  mode = TSerialMode{};
  // The views below point into this copy, so it must live until parsing ends; what the mode keeps
  // is copied out of it.
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string_view rest = Trim(lower);
  // "COM1: 9600,n,8,1" leaves "9600,n,8,1"; without a device name the prefix is 0 and nothing is
  // cut.
  rest = Trim(rest.substr(DevicePrefix(rest)));
  // An empty text or a device name alone is valid and changes nothing.
  if (rest.empty()) return true;
  if (rest.find('=') == std::string_view::npos) return ReadShortForm(rest, mode);
  while (!rest.empty()) {
    size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    // A later item overrides an earlier one with the same key: "baud=96 baud=19" ends at 19200. As
    // rest is trimmed, each item has at least one character and the loop moves on.
    if (!ReadSetting(rest.substr(0, end), mode)) return false;
    rest = Trim(rest.substr(end));
  }
  return true;
}

void SetSerialTermios(termios& settings, const TSerialMode& mode) {
  if (mode.Baud) {
    // The rate must be one from BaudRates, as the lookup is used without a null check;
    // ParseSerialMode stores no other.
    speed_t speed = FindRate(*mode.Baud)->Speed;
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
  }
  if (mode.DataBits) {
    static constexpr tcflag_t Sizes[] = {CS5, CS6, CS7, CS8};
    settings.c_cflag = (settings.c_cflag & ~CSIZE) | Sizes[*mode.DataBits - 5];
  }
  if (mode.Parity) {
    // All three bits are cleared first; otherwise a change from mark to even parity would keep
    // CMSPAR and PARODD.
    settings.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (*mode.Parity) {
      case 'e': settings.c_cflag |= PARENB; break;
      case 'o': settings.c_cflag |= PARENB | PARODD; break;
      // With CMSPAR the parity bit is constant: 1 with PARODD, 0 without.
      case 'm': settings.c_cflag |= PARENB | CMSPAR | PARODD; break;
      case 's': settings.c_cflag |= PARENB | CMSPAR; break;
      default: break;
    }
    // Checking of received parity follows the parity itself, on for all kinds but 'n'.
    if (*mode.Parity == 'n') {
      settings.c_iflag &= ~INPCK;
    } else {
      settings.c_iflag |= INPCK;
    }
  }
  if (mode.StopBits) {
    if (*mode.StopBits == 2) {
      settings.c_cflag |= CSTOPB;
    } else {
      settings.c_cflag &= ~CSTOPB;
    }
  }
  if (mode.SoftwareFlow) {
    if (*mode.SoftwareFlow) {
      settings.c_iflag |= IXON | IXOFF;
    } else {
      settings.c_iflag &= ~(IXON | IXOFF);
    }
  }
  // termios has one switch for both directions of RTS/CTS: a text that names either direction sets it,
  // on when one of those it names asks for it.
  if (mode.RtsHandshake || mode.CtsOutput) {
    // "rts=on octs=on" gives false and true, so the switch goes on; "octs=off" alone turns it off.
    if (mode.RtsHandshake.value_or(false) || mode.CtsOutput.value_or(false)) {
      settings.c_cflag |= CRTSCTS;
    } else {
      settings.c_cflag &= ~CRTSCTS;
    }
  }
}

bool MakeRaw(int fd) {
  termios old{};
  if (::tcgetattr(fd, &old) != 0) return false;
  termios raw = old;
  SetRawTermios(raw);
  if (!SetTerminal(fd, raw)) return false;
  // Reads the settings back, because success from SetTerminal does not prove that all of them were
  // taken. If they were not, the old ones are put back.
  termios now{};
  if (::tcgetattr(fd, &now) == 0 && IsRaw(now)) return true;
  SetTerminal(fd, old);
  return false;
}

bool ApplySerialMode(int fd, const TSerialMode& mode) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  SetSerialTermios(settings, mode);
  // The modem lines come after this, so refused settings leave them untouched.
  if (!SetTerminal(fd, settings)) return false;

  // A pseudo-terminal has no modem lines; the request then fails unnoticed.
  int raise = 0;
  int drop = 0;
  // The conditional picks the variable that gets the bit: "dtr=on rts=off" puts DTR in raise and
  // RTS in drop.
  if (mode.Dtr != TModemLine::Unchanged) (mode.Dtr == TModemLine::On ? raise : drop) |= TIOCM_DTR;
  if (mode.Rts != TModemLine::Unchanged) (mode.Rts == TModemLine::On ? raise : drop) |= TIOCM_RTS;
  // TIOCMBIS and TIOCMBIC change only the bits passed, so a line the text does not name keeps its
  // state.
  if (raise != 0) ::ioctl(fd, TIOCMBIS, &raise);
  if (drop != 0) ::ioctl(fd, TIOCMBIC, &drop);
  return true;
}

std::optional<std::string> PortDevice(std::string_view name) {
  constexpr std::string_view DeviceNamespace = "\\\\.\\";
  const bool device = name.substr(0, DeviceNamespace.size()) == DeviceNamespace;
  const std::string_view port = device ? name.substr(DeviceNamespace.size()) : name;
  // The port word must fill the whole name, so "com1.txt" and "com1:" are no ports.
  if (port.empty() || PortWord(port) != port.size()) return std::nullopt;
  uint32_t number = 0;
  // Ports count from 1 and devices from 0: "COM3" gives "/dev/ttyS2". Zero is excluded before the
  // subtraction could wrap.
  if (ReadNumber(port.substr(3), number) && number != 0) return "/dev/ttyS" + std::to_string(number - 1);
  // The device form returns a present but empty string, which differs from nullopt for the caller.
  return device ? std::optional<std::string>(std::string()) : std::nullopt;
}

// value_or keeps a present empty path, so the device form of COM0 gives "", while plain "COM0"
// comes back as a file name.
std::string DevicePath(std::string_view name) { return PortDevice(name).value_or(std::string(name)); }

}  // namespace platform
