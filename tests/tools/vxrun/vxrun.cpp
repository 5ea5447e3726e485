// vxrun: runs one VARNEX program headless against a scripted receiver and prints what it did.
#include "Execute.h"
#include "HostCalls.h"
#include "Numbers.h"
#include "Opener.h"
#include "ScriptedDialogs.h"
#include "Ticks.h"
#include "Unit4.h"
#include "Unit5.h"
#include "WindowRun.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ExitEnded = 0;
constexpr int ExitRunError = 1;
constexpr int ExitSyntaxError = 2;
constexpr int ExitStepLimit = 3;
constexpr int ExitUsage = 4;
constexpr int ExitInputExhausted = 5;

const char* const Usage = R"(usage: vxrun [options] program.vxp

Compiles the program line by line and runs it headless. Prints the Console's lines, what the user typed and
answered, the texts that START opened, the open Graph windows, chosen files, the log of host requests and
one result line. Exit status: 0 program ended, 1 run-time error, 2 syntax error (printed as
"[line,column] - message"), 3 step limit reached, 4 bad usage, 5 INPUT waits and the script holds no
further Console entry (result line "No Console entry left for INPUT at line  L, command C").

Receiver (the host callback):
  --value CODE=N          a read of value code CODE (e.g. 0x0B00, the signal) answers N; for the squelch
                          code 0x0B01, N is the level in the record. Overrides the receiver model.
  --fail MSG[:CODE]       requests with message MSG (and, for 0x4002, value code CODE) answer 0x80000000
  --fail-after N          the last --fail starts failing after N matching requests have succeeded
  --signal-peak MHZ[:LEVEL[:WIDTH]]
                          a station: the signal strength (0x0B00) peaks at LEVEL (default 100) at MHZ and
                          falls linearly to 0 at WIDTH MHz (default 0.5) away; repeatable. The signal in
                          dBm (0x0B05) is the strength - 120.
  The model remembers every set request (frequency, mode, volume, squelch, power, attenuator, preamp,
  AGC, IF gain) and answers the matching read with it. It starts at 100 MHz, mode AM, all else 0.
  --model TEXT            host parameter block with this model name (RXMODEL$)
  --serial TEXT           host parameter block with this serial number (RXSERNUM$)
  --params-size N         size word of that block (a short block: texts past N read as empty)

The user (Console entries and dialogs):
  --script FILE           the user's side of the run, one step a line (below)
  Script lines, each kind used in its own order as the program asks for it; blank lines and lines that
  start with # are skipped:
    console TEXT          when INPUT waits: the entry line is set to TEXT (everything after "console ",
                          blanks included) and Enter is pressed. The Console checks a numeric entry: a
                          text that does not read back as written (1.50) is replaced by the number's
                          text (1.5) and not yet accepted.
    console-enter         when INPUT waits: Enter on what the entry line shows
    console-wait N        INPUT waits N calls before the next console line is used
    input TEXT            the next input query (GET) answers OK with TEXT (everything after "input "; a
                          bare "input" enters the empty text)
    input-cancel          the next input query answers Cancel
    message ok            the next message box (MESSAGE) answers OK
    message cancel        the next message box answers Cancel
  A dialog with no answer left is reported on stderr and answered Cancel; an answer written for the other
  kind of dialog is used all the same and marked in the output. INPUT waiting with no console line left
  ends the run (exit 5); so does INPUT without --script. Under "== user ==" the output lists every
  dialog shown with its answer, and every console line used with what the Console made of it, in order.
  --resume-paused         after "Program paused" (Cancel in GET or MESSAGE), log it and run the command
                          again; not after a dialog that the script had no answer for

START:
  START never opens anything here: a recorder stands in for the desktop's opener and appends each text it
  is given, and a line feed, to a log; the texts are printed under "== opened ==".
  --opener-log FILE       keep that log in FILE (emptied first); by default it is a temporary file

Graphs and files, at the end of the run:
  Every open graph is printed under "== graphs ==": its key, its caption, its size and the CRC-32 of its
  pixels (each the colour 0x00BBGGRR as four bytes, lowest first, rows from the top), then a line per
  colour with its pixel count (at most 16), and for a picture of at most 64 x 40 pixels and 28 colours
  its rows, one symbol a pixel: "." black, "#" white, a to z the other colours in the order of value.
  --png-dir DIR           also write each open graph's picture to DIR/KEY.png (DIR made if missing) and
                          read it back to check it; characters of the key other than letters, digits,
                          "-", "_" and "." become "_" in the file name
  --show-file NAME        print the bytes of file NAME under "== files ==", escaped as C does (\r, \n,
                          \t, \\, \", other bytes below 32 or above 126 as \xHH); repeatable

Run:
  --max-steps N           stop after N calls of the command step (exit 3)
  --resume-stop           after STOP, log it and go on with the next command
  The run is stepped as the windows step theirs: commands back to back in time slices from the event loop,
  the slices measured on the monotonic clock.
  --real-clock            use the monotonic clock; by default a virtual clock runs 1 ms per step and
                          jumps to the deadline of a pending DELAY
  --clock-start N         first tick of the virtual clock (default 1000)
  --pump-every N          also process window events after every N steps; on the real clock, a pending
                          DELAY is then called again step after step instead of sleeping
  --no-log                leave the request log out of the output
  --help                  this text
)";

// What the command line asks for: each field is read by ParseOptions and used by one step of the run.
struct TFailRule {
  int32_t Message = 0;
  std::optional<int32_t> ValueCode;
  long long After = 0;  // matching requests that still succeed
};

struct TPeak {
  double Megahertz = 0;
  double Level = 100;
  double Width = 0.5;
};

struct TRunOptions {
  std::string ProgramFile;
  long long MaxSteps = 0;
  bool ResumeAfterStop = false;
  bool RealClock = false;
  uint32_t ClockStart = 1000;
  long long PumpEvery = 0;  // 0: the windows' loop
  bool LogRequests = true;
  std::map<int32_t, int32_t> Values;
  std::vector<TFailRule> Failures;
  std::vector<TPeak> Peaks;
  bool HasParams = false;
  std::string Model;
  std::string Serial;
  std::optional<uint32_t> ParamsSize;
  std::string ScriptFile;
  bool ResumeAfterPause = false;
  std::string OpenerLog;
  std::string PngDir;
  std::vector<std::string> ShownFiles;
};

// ---- the scripted receiver

struct TRequest {
  int32_t Message;
  int32_t WParam;
  int32_t LParam;
  std::optional<int32_t> Level;  // the squelch record's level: as sent, or as the host filled it
  int32_t Result;
};

std::string Hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

std::string Named(const char* name, int32_t code) { return name ? std::string(name) + "(" + Hex(code) + ")" : Hex(code); }

class TScriptedReceiver {
 public:
  explicit TScriptedReceiver(const TRunOptions& options) : options_(options), failures_(options.Failures) {
    // The set message that each read value code reads back.
    for (int32_t code : {hcPower, hcFrequency, hcMode, hcSquelch, hcAttenuator, hcPreamp, hcAgc, hcIfGain,
                         hcIfGainDb, hcVolume}) {
      state_[code] = 0;
    }
    state_[hcFrequency] = 100'000'000;
    state_[hcMode] = 1;
  }

  std::vector<TRequest> Log;

  int32_t Answer(int32_t message, int32_t wparam, int32_t lparam, void* data) {
    TRequest request{message, wparam, lparam, std::nullopt, 0};
    const bool record = data != nullptr && lparam == static_cast<int32_t>(sizeof(TSquelchRecord));
    if (record && message == hcSetSquelch) request.Level = Level(data);
    request.Result = Fails(message, wparam) ? HostFailure : Serve(message, wparam, record ? data : nullptr);
    if (record && message == hcGetValue) request.Level = Level(data);
    Log.push_back(request);
    return request.Result;
  }

 private:
  static int32_t Level(const void* data) {
    int32_t level;
    std::memcpy(&level, data, sizeof level);
    return level;
  }

  bool Fails(int32_t message, int32_t wparam) {
    for (TFailRule& rule : failures_) {
      if (rule.Message != message) continue;
      if (rule.ValueCode && message == hcGetValue && *rule.ValueCode != wparam) continue;
      if (rule.After > 0) {
        --rule.After;
        return false;
      }
      return true;
    }
    return false;
  }

  // The signal strength at the tuned frequency.
  int32_t Signal() const {
    const uint32_t word = static_cast<uint32_t>(state_.at(hcFrequency));
    const double megahertz = (word & 0x80000000u) ? (word & 0x7FFFFFFFu) * 0.00001 : word * 0.000001;
    double strength = 0;
    for (const TPeak& peak : options_.Peaks) {
      const double s = peak.Level * (1.0 - std::fabs(megahertz - peak.Megahertz) / peak.Width);
      if (s > strength) strength = s;
    }
    return static_cast<int32_t>(std::lround(strength));
  }

  int32_t Read(int32_t code) const {
    if (auto fixed = options_.Values.find(code); fixed != options_.Values.end()) return fixed->second;
    if (code == hcSignal) return Signal();
    if (code == hcSignalDbm) return Signal() - 120;
    if (auto held = state_.find(code); held != state_.end()) return held->second;
    return HostFailure;
  }

  int32_t Serve(int32_t message, int32_t wparam, void* record) {
    switch (message) {
      case hcGetValue: {
        const int32_t value = Read(wparam);
        if (wparam != hcSquelch) return value;
        if (value == HostFailure || !record) return HostFailure;
        std::memcpy(record, &value, sizeof value);
        return 0;
      }
      case hcSetFrequency: state_[hcFrequency] = wparam; return 0;
      case hcSetMode: state_[hcMode] = wparam; return 0;
      case hcSetModeParam: return 0;
      case hcSetSquelch: state_[hcSquelch] = record ? Level(record) : 0; return 0;
      case hcSetVolume: state_[hcVolume] = wparam; return 0;
      case hcSetPower: state_[hcPower] = wparam; return 0;
      case hcSetAttenuator: state_[hcAttenuator] = wparam; return 0;
      case hcSetPreamp: state_[hcPreamp] = wparam; return 0;
      case hcSetAgc: state_[hcAgc] = wparam; return 0;
      case hcSetIfGain: state_[hcIfGain] = wparam; return 0;
      case hcSetIfGainDb: state_[hcIfGainDb] = wparam; return 0;
      default: return HostFailure;
    }
  }

  const TRunOptions& options_;
  std::vector<TFailRule> failures_;
  std::map<int32_t, int32_t> state_;
};

TScriptedReceiver* receiver = nullptr;

int32_t HostCallback(intptr_t, int32_t message, int32_t wparam, int32_t lparam, void* data) {
  return receiver ? receiver->Answer(message, wparam, lparam, data) : HostFailure;
}

std::string Describe(const TRequest& r) {
  std::string line = Named(HostMessageName(r.Message), r.Message);
  if (r.Message == hcGetValue) {
    line += " wparam=" + Named(HostValueName(r.WParam), r.WParam);
  } else {
    line += " wparam=" + std::to_string(r.WParam);
  }
  line += " lparam=" + std::to_string(r.LParam);
  if (r.Level) line += " level=" + std::to_string(*r.Level);
  line += r.Result == HostFailure ? " -> FAIL" : " -> " + std::to_string(r.Result);
  return line;
}

// ---- the virtual clock: a millisecond for each command that the run has executed, and jumps to the deadlines
// of DELAYs

uint32_t virtualTicks = 0;
const TWindowRun* clockRun = nullptr;  // the run whose commands move the clock, while it runs
uint32_t VirtualClock() { return virtualTicks + (clockRun ? static_cast<uint32_t>(clockRun->Commands()) : 0); }

// ---- options

bool ParseInt(const std::string& text, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 0);
  return errno == 0 && *end == '\0';
}

bool ParseInt32(const std::string& text, int32_t& value) {
  long long wide;
  if (!ParseInt(text, wide) || wide < INT32_MIN || wide > static_cast<long long>(UINT32_MAX)) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(wide));
  return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

// A bad command line: the message on stderr, and false.
bool Refuse(const std::string& message) {
  std::cerr << "vxrun: " << message << "\n";
  return false;
}

// The value of a counting option, within low to high.
bool ReadCount(const std::string& name, const std::string& text, long long low, long long high, long long& count) {
  if (!ParseInt(text, count) || count < low || count > high) return Refuse(name + " wants a positive number");
  return true;
}

// The value of an option that names a file or folder.
bool ReadName(const std::string& name, const std::string& text, std::string& field) {
  if (text.empty()) return Refuse(name + " wants a name");
  field = text;
  return true;
}

bool ReadValue(const std::string&, const std::string& v, TRunOptions& options) {
  const size_t eq = v.find('=');
  int32_t code = 0;
  int32_t answer = 0;
  if (eq == std::string::npos || !ParseInt32(v.substr(0, eq), code) || !ParseInt32(v.substr(eq + 1), answer))
    return Refuse("--value wants CODE=N, not " + v);
  options.Values[code] = answer;
  return true;
}

bool ReadFail(const std::string&, const std::string& v, TRunOptions& options) {
  const auto parts = Split(v, ':');
  TFailRule rule;
  int32_t code = 0;
  if (parts.empty() || parts.size() > 2 || !ParseInt32(parts[0], rule.Message) ||
      (parts.size() == 2 && !ParseInt32(parts[1], code)))
    return Refuse("--fail wants MSG[:CODE], not " + v);
  if (parts.size() == 2) rule.ValueCode = code;
  options.Failures.push_back(rule);
  return true;
}

bool ReadFailAfter(const std::string&, const std::string& v, TRunOptions& options) {
  long long n = 0;
  if (options.Failures.empty() || !ParseInt(v, n) || n < 0) return Refuse("--fail-after N follows a --fail");
  options.Failures.back().After = n;
  return true;
}

bool ReadSignalPeak(const std::string&, const std::string& v, TRunOptions& options) {
  const auto parts = Split(v, ':');
  TPeak peak;
  char* end = nullptr;
  bool good = !parts.empty() && parts.size() <= 3;
  for (size_t k = 0; good && k < parts.size(); ++k) {
    const double x = std::strtod(parts[k].c_str(), &end);
    good = !parts[k].empty() && *end == '\0';
    (k == 0 ? peak.Megahertz : k == 1 ? peak.Level : peak.Width) = x;
  }
  if (!good || peak.Width <= 0) return Refuse("--signal-peak wants MHZ[:LEVEL[:WIDTH]], not " + v);
  options.Peaks.push_back(peak);
  return true;
}

bool ReadParamsSize(const std::string&, const std::string& v, TRunOptions& options) {
  long long n = 0;
  if (!ParseInt(v, n) || n < 4 || n > static_cast<long long>(HostParamsMinSize))
    return Refuse("--params-size wants 4 to " + std::to_string(HostParamsMinSize));
  options.ParamsSize = static_cast<uint32_t>(n);
  options.HasParams = true;
  return true;
}

// One option of the command line: one with a value applies it (false after the message), one without sets its
// flag to Sets.
struct TOption {
  const char* Name = nullptr;
  bool (*Apply)(const std::string& name, const std::string& value, TRunOptions& options) = nullptr;
  bool TRunOptions::*Flag = nullptr;
  bool Sets = true;
};

const TOption Options[] = {
    {.Name = "--value", .Apply = ReadValue},
    {.Name = "--fail", .Apply = ReadFail},
    {.Name = "--fail-after", .Apply = ReadFailAfter},
    {.Name = "--signal-peak", .Apply = ReadSignalPeak},
    {.Name = "--model",
     .Apply = [](const std::string&, const std::string& v, TRunOptions& options) {
       options.Model = v;
       return options.HasParams = true;
     }},
    {.Name = "--serial",
     .Apply = [](const std::string&, const std::string& v, TRunOptions& options) {
       options.Serial = v;
       return options.HasParams = true;
     }},
    {.Name = "--params-size", .Apply = ReadParamsSize},
    {.Name = "--max-steps",
     .Apply = [](const std::string& name, const std::string& v, TRunOptions& options) {
       return ReadCount(name, v, 1, LLONG_MAX, options.MaxSteps);
     }},
    {.Name = "--pump-every",
     .Apply = [](const std::string& name, const std::string& v, TRunOptions& options) {
       return ReadCount(name, v, 1, LLONG_MAX, options.PumpEvery);
     }},
    {.Name = "--clock-start",
     .Apply = [](const std::string& name, const std::string& v, TRunOptions& options) {
       long long start = 0;
       if (!ReadCount(name, v, 0, UINT32_MAX, start)) return false;
       options.ClockStart = static_cast<uint32_t>(start);
       return true;
     }},
    {.Name = "--script",
     .Apply = [](const std::string& name, const std::string& v, TRunOptions& options) {
       return ReadName(name, v, options.ScriptFile);
     }},
    {.Name = "--opener-log",
     .Apply = [](const std::string& name, const std::string& v, TRunOptions& options) {
       return ReadName(name, v, options.OpenerLog);
     }},
    {.Name = "--png-dir",
     .Apply = [](const std::string& name, const std::string& v, TRunOptions& options) {
       return ReadName(name, v, options.PngDir);
     }},
    {.Name = "--show-file",
     .Apply = [](const std::string&, const std::string& v, TRunOptions& options) {
       options.ShownFiles.push_back(v);
       return true;
     }},
    {.Name = "--resume-paused", .Flag = &TRunOptions::ResumeAfterPause},
    {.Name = "--resume-stop", .Flag = &TRunOptions::ResumeAfterStop},
    {.Name = "--real-clock", .Flag = &TRunOptions::RealClock},
    {.Name = "--no-log", .Flag = &TRunOptions::LogRequests, .Sets = false},
};

// Parses the command line; false with a message on stderr for a bad one, or true with help set.
bool ParseOptions(int argc, char** argv, TRunOptions& options, bool& help) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    }
    const auto option = std::find_if(std::begin(Options), std::end(Options),
                                     [&](const TOption& o) { return arg == o.Name; });
    if (option != std::end(Options)) {
      if (option->Flag) {
        options.*option->Flag = option->Sets;
        continue;
      }
      if (i + 1 >= argc) return Refuse(arg + " needs a value");
      if (!option->Apply(arg, argv[++i], options)) return false;
    } else if (!arg.empty() && arg[0] == '-') {
      return Refuse("unknown option " + arg + " (see --help)");
    } else if (options.ProgramFile.empty()) {
      options.ProgramFile = arg;
    } else {
      return Refuse("one program only");
    }
  }
  if (options.ProgramFile.empty()) return Refuse("no program given (see --help)");
  return true;
}

// ---- text helpers

// The bytes as a C string literal would write them, without the quotes.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (u < 32 || u > 126) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", u);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string Quoted(std::string_view bytes) { return "\"" + Escaped(bytes) + "\""; }


bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream contents;
  contents << in.rdbuf();
  bytes = contents.str();
  return true;
}

// ---- the user's script

struct TConsoleStep {
  enum TKind { Type, Enter, Wait };
  TKind Kind = Type;
  std::string Text;     // Type: the entry line's new text
  long long Calls = 0;  // Wait: waiting calls of INPUT to let pass
  long long Left = 0;   // Wait: of those, still to come
};

struct TDialogAnswer {
  bool ForMessage = false;  // written for a message box, else for an input query
  platform::TScriptedDialogs::Answer Answer;
};

struct TScript {
  std::deque<TConsoleStep> Console;
  std::vector<TDialogAnswer> Dialogs;
};

// Adds one script line to the script; false for a line that is none of the script's forms.
bool ReadScriptLine(const std::string& line, TScript& script) {
  // The text after "word " (or the empty text after a bare word), when the line starts so.
  const auto after = [&](std::string_view word) -> std::optional<std::string> {
    if (line == word) return std::string();
    if (line.size() > word.size() && line.compare(0, word.size(), word) == 0 && line[word.size()] == ' ')
      return line.substr(word.size() + 1);
    return std::nullopt;
  };
  long long calls = 0;
  if (line == "console-enter") {
    script.Console.push_back({TConsoleStep::Enter, {}, 0, 0});
  } else if (const auto count = after("console-wait")) {
    if (!ParseInt(*count, calls) || calls < 1) return false;
    script.Console.push_back({TConsoleStep::Wait, {}, calls, calls});
  } else if (const auto text = after("console")) {
    script.Console.push_back({TConsoleStep::Type, *text, 0, 0});
  } else if (line == "input-cancel") {
    script.Dialogs.push_back({false, {platform::mrCancel, {}}});
  } else if (const auto entry = after("input")) {
    script.Dialogs.push_back({false, {platform::mrOk, *entry}});
  } else if (line == "message ok" || line == "message cancel") {
    script.Dialogs.push_back({true, {line == "message ok" ? platform::mrOk : platform::mrCancel, {}}});
  } else {
    return false;
  }
  return true;
}

// Reads the script file; false with a message on stderr.
bool ReadScript(const std::string& path, TScript& script) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "vxrun: cannot read the script " << path << "\n";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!ReadScriptLine(line, script)) {
      std::cerr << "vxrun: " << path << ":" << number << ": not a script line: " << line << "\n";
      return false;
    }
  }
  return true;
}

// ---- the user: Console entries and dialogs

// One thing the user did at the Console, placed among the dialogs by the dialogs shown before it.
struct TUserEvent {
  size_t DialogsBefore = 0;
  std::string Text;
};

struct TUser {
  TScript Script;
  platform::TScriptedDialogs Dialogs;
  std::vector<size_t> Unanswered;  // indices into Dialogs.Log
  std::vector<TUserEvent> Events;
};

// Queues the script's dialog answers; a dialog beyond them is reported and answered Cancel.
void PrepareDialogs(TUser& user) {
  for (const TDialogAnswer& answer : user.Script.Dialogs) user.Dialogs.Answers.push_back(answer.Answer);
  user.Dialogs.OnUnanswered = [&user](const platform::TScriptedDialogs::Shown& shown) {
    std::cerr << "vxrun: the script has no answer for " << shown.Kind << " " << Quoted(shown.Text)
              << "; answering Cancel\n";
    user.Unanswered.push_back(user.Dialogs.Log.size() - 1);
  };
  platform::SetDialogs(&user.Dialogs);
}

// What the Console made of an Enter.
std::string EntryOutcome(const TForm5& console) {
  if (!console.FReady) return "not accepted, the entry shows " + Quoted(console.EntryText());
  if (console.FNumeric) return "accepted " + platform::FloatToStr(console.FNumber);
  return "accepted " + Quoted(console.FText);
}

// Sets the entry line as a user who selects it and types over it, within the entry's length limit: the script's
// UTF-8 text is what the keys give, which the program gets in its own encoding.
void TypeOver(TForm5& console, const std::string& text) {
  const std::string typed = QString::fromStdString(text).left(ConsoleEntryMaxLength).toStdString();
  console.SetEntryText(platform::ProgramText(typed, console.Lines.Encoding));
}

void PressEnter(TForm5& console) {
  char key = '\r';
  console.EditKeyPress(key);
}

// Serves a waiting INPUT with the next console line; false when the script holds none.
bool ServeInput(TExecute& e, TUser& user) {
  std::deque<TConsoleStep>& steps = user.Script.Console;
  if (steps.empty()) return false;
  TConsoleStep& step = steps.front();
  TForm5& console = *e.Console;
  std::string text;
  switch (step.Kind) {
    case TConsoleStep::Wait:
      if (--step.Left > 0) return true;
      text = "INPUT waited " + std::to_string(step.Calls) + (step.Calls == 1 ? " call " : " calls ") +
             RunPosition(*e.Prog);
      break;
    case TConsoleStep::Type:
      TypeOver(console, step.Text);
      PressEnter(console);
      text = "console " + Quoted(step.Text) + " + Enter " + RunPosition(*e.Prog) + ": " + EntryOutcome(console);
      break;
    case TConsoleStep::Enter:
      PressEnter(console);
      text = "console Enter " + RunPosition(*e.Prog) + ": " + EntryOutcome(console);
      break;
  }
  user.Events.push_back({user.Dialogs.Log.size(), text});
  steps.pop_front();
  return true;
}

const char* DialogTypeName(int type) {
  switch (type) {
    case platform::mtWarning: return "mtWarning";
    case platform::mtError: return "mtError";
    case platform::mtInformation: return "mtInformation";
    case platform::mtConfirmation: return "mtConfirmation";
    case platform::mtCustom: return "mtCustom";
    default: return "?";
  }
}

std::string ButtonNames(unsigned buttons) {
  std::string names;
  for (const auto& [button, name] : {std::pair{platform::mbOK, "OK"}, std::pair{platform::mbCancel, "Cancel"},
                                     std::pair{platform::mbYes, "Yes"}, std::pair{platform::mbNo, "No"}}) {
    if (buttons & button) names += names.empty() ? name : std::string("+") + name;
  }
  return names.empty() ? "none" : names;
}

std::string DescribeShown(const platform::TScriptedDialogs::Shown& shown) {
  if (shown.Kind == "MessageDlg")
    return "MessageDlg " + std::string(DialogTypeName(shown.Type)) + " " + ButtonNames(shown.Buttons) + " " +
           Quoted(shown.Text);
  return shown.Kind + " " + Quoted(shown.Caption) + " " + Quoted(shown.Text) + " value " + Quoted(shown.Value);
}

std::string DescribeAnswer(const platform::TScriptedDialogs::Shown& shown, const TDialogAnswer& answer) {
  const bool message = shown.Kind == "MessageDlg";
  std::string text;
  if (message) text = answer.Answer.Result == platform::mrOk ? "OK" : "Cancel";
  else text = answer.Answer.Result == platform::mrOk ? "OK " + Quoted(answer.Answer.Value) : "Cancel";
  if (answer.ForMessage != message)
    text += answer.ForMessage ? " (written for a message box)" : " (written for an input query)";
  return text;
}

// The dialogs shown, each with its answer, and the Console entries in between, in order.
void PrintUser(const TUser& user) {
  const auto& log = user.Dialogs.Log;
  if (log.empty() && user.Events.empty()) return;
  std::cout << "== user ==\n";
  size_t event = 0;
  size_t answered = 0;
  for (size_t i = 0; i <= log.size(); ++i) {
    while (event < user.Events.size() && user.Events[event].DialogsBefore == i)
      std::cout << user.Events[event++].Text << "\n";
    if (i == log.size()) break;
    const bool unanswered = std::find(user.Unanswered.begin(), user.Unanswered.end(), i) != user.Unanswered.end();
    const std::string answer =
        unanswered ? "Cancel (no answer in the script)" : DescribeAnswer(log[i], user.Script.Dialogs[answered++]);
    std::cout << DescribeShown(log[i]) << " -> " << answer << "\n";
  }
}

// ---- START: the opener recorder

// Stands in for the desktop's opener: a shell script that appends the text it is given, and a line feed, to
// the log, then one byte to a tally, by which the run knows that the text is complete.
class TOpenerRecorder {
 public:
  TOpenerRecorder() = default;
  TOpenerRecorder(const TOpenerRecorder&) = delete;
  TOpenerRecorder& operator=(const TOpenerRecorder&) = delete;
  ~TOpenerRecorder() {
    platform::SetOpenerCommand("");
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // Installs the recorder, with its log at logFile (or in its own folder); false with a message on stderr.
  bool Start(const std::string& logFile) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vxrun-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "vxrun: cannot make a temporary folder\n";
      return false;
    }
    dir_ = pattern;
    std::error_code error;
    log_ = logFile.empty() ? dir_ + "/opened.log" : std::filesystem::absolute(logFile, error).string();
    tally_ = dir_ + "/tally";
    const std::string script = dir_ + "/opener";
    if (!WriteFile(log_, "") || !WriteFile(tally_, "") ||
        !WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + ShellQuoted(log_) + "\nprintf . >> " +
                               ShellQuoted(tally_) + "\n") ||
        ::chmod(script.c_str(), 0755) != 0) {
      std::cerr << "vxrun: cannot set up the opener recorder (log " << log_ << ")\n";
      return false;
    }
    platform::SetOpenerCommand(script);
    return true;
  }

  // Waits (at most 10 s) until the recorder has recorded count texts in all.
  void AwaitRecords(size_t count) const {
    std::error_code error;
    for (int i = 0; i < 2000; ++i) {
      const auto size = std::filesystem::file_size(tally_, error);
      if (!error && size >= count) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::cerr << "vxrun: the opener recorder did not record START number " << count << "\n";
  }

  // The recorded texts, one a line.
  std::vector<std::string> Texts() const {
    std::string bytes;
    if (!ReadWholeFile(log_, bytes)) return {};
    return Split(bytes, '\n');
  }

 private:
  static std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  static bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return out.good();
  }

  std::string dir_;
  std::string log_;
  std::string tally_;
};

void PrintOpened(const TOpenerRecorder& recorder) {
  const std::vector<std::string> texts = recorder.Texts();
  if (texts.empty()) return;
  std::cout << "== opened ==\n";
  for (const std::string& text : texts) std::cout << text << "\n";
}

// ---- the Graph windows

uint32_t Crc32(uint32_t crc, uint32_t word) {
  for (int byte = 0; byte < 4; ++byte, word >>= 8) {
    crc ^= word & 0xFF;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

int32_t PixelColour(const QImage& image, int x, int y) {
  return platform::FromRgb(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
}

uint32_t PictureCrc(const QImage& image) {
  uint32_t crc = 0xFFFFFFFFu;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) crc = Crc32(crc, static_cast<uint32_t>(PixelColour(image, x, y)));
  return ~crc;
}

std::map<int32_t, size_t> ColourCounts(const QImage& image) {
  std::map<int32_t, size_t> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[PixelColour(image, x, y)];
  return counts;
}

constexpr size_t MaxListedColours = 16;
constexpr int MaxDrawnWidth = 64;
constexpr int MaxDrawnHeight = 40;

// Black ".", white "#", the others a to z in the order of their values; empty when they do not fit.
std::map<int32_t, char> Symbols(const std::map<int32_t, size_t>& counts) {
  std::map<int32_t, char> symbols;
  char next = 'a';
  for (const auto& entry : counts) {
    const int32_t colour = entry.first;
    if (colour == 0) symbols[colour] = '.';
    else if (colour == 0xFFFFFF) symbols[colour] = '#';
    else if (next > 'z') return {};
    else symbols[colour] = next++;
  }
  return symbols;
}

void PrintColours(const std::map<int32_t, size_t>& counts, const std::map<int32_t, char>& symbols) {
  size_t listed = 0;
  for (const auto& [colour, count] : counts) {
    if (listed++ == MaxListedColours) {
      std::cout << "  ... " << counts.size() - MaxListedColours << " more colours\n";
      break;
    }
    const auto symbol = symbols.find(colour);
    std::cout << "  " << (symbol != symbols.end() ? std::string(1, symbol->second) + " " : "") << colour << ": "
              << count << (count == 1 ? " pixel\n" : " pixels\n");
  }
}

void PrintPicture(const QImage& image, const std::map<int32_t, char>& symbols) {
  for (int y = 0; y < image.height(); ++y) {
    std::string row = "  ";
    for (int x = 0; x < image.width(); ++x) row += symbols.at(PixelColour(image, x, y));
    std::cout << row << "\n";
  }
}

// The key as a file name: characters that a path could misread become "_".
std::string PngName(const std::string& key) {
  std::string name;
  for (const char c : key)
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ? c : '_';
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name + ".png";
}

// Writes the picture and reads it back; the line that says how that went.
std::string WritePng(const QImage& image, const std::string& dir, const std::string& key) {
  const std::string name = PngName(key);
  std::error_code ignored;  // a folder that cannot be made shows as a failed write
  std::filesystem::create_directories(dir, ignored);
  const QString path = QString::fromStdString((std::filesystem::path(dir) / name).string());
  if (!image.save(path, "PNG")) {
    std::cerr << "vxrun: cannot write " << path.toStdString() << "\n";
    return "png " + name + " not written";
  }
  const QImage back(path);
  const bool same = back.size() == image.size() && back.convertToFormat(image.format()) == image;
  return "png " + name + (same ? " written, reads back the same" : " written, reads back DIFFERENT");
}

void PrintGraph(TGraf& graf, const TRunOptions& options) {
  if (!graf.Window) {
    std::cout << graf.Name << " (window gone)\n";
    return;
  }
  const QImage& image = graf.Window->FBitmap.Image();
  char crc[16];
  std::snprintf(crc, sizeof crc, "0x%08X", PictureCrc(image));
  std::cout << graf.Name << " caption " << Quoted(graf.Window->windowTitle().toStdString()) << " " << image.width()
            << "x" << image.height() << " crc32 " << crc << "\n";
  const std::map<int32_t, size_t> counts = ColourCounts(image);
  const bool drawn = image.width() <= MaxDrawnWidth && image.height() <= MaxDrawnHeight;
  const std::map<int32_t, char> symbols = drawn ? Symbols(counts) : std::map<int32_t, char>{};
  PrintColours(counts, symbols);
  if (!symbols.empty()) PrintPicture(image, symbols);
  if (!options.PngDir.empty()) std::cout << "  " << WritePng(image, options.PngDir, graf.Name) << "\n";
}

void PrintGraphs(TGrafList& grafs, const TRunOptions& options) {
  if (grafs.Count() == 0) return;
  std::cout << "== graphs ==\n";
  for (size_t i = 0; i < grafs.Count(); ++i) PrintGraph(grafs[i], options);
}

// ---- files

void PrintFiles(const TRunOptions& options) {
  if (options.ShownFiles.empty()) return;
  std::cout << "== files ==\n";
  for (const std::string& name : options.ShownFiles) {
    std::string bytes;
    if (!std::filesystem::is_regular_file(name) || !ReadWholeFile(name, bytes)) {
      std::cout << name << ": missing\n";
      continue;
    }
    std::cout << name << ": " << bytes.size() << (bytes.size() == 1 ? " byte " : " bytes ") << Quoted(bytes) << "\n";
  }
}

// ---- the run

// The host parameter block as a host builds it: size word, serial number at 76, model name at 92.
std::vector<uint8_t> BuildParams(const TRunOptions& options) {
  std::vector<uint8_t> block(HostParamsMinSize, 0);
  const uint32_t size = options.ParamsSize.value_or(HostParamsMinSize);
  std::memcpy(block.data(), &size, sizeof size);
  const auto put = [&](size_t offset, const std::string& text, size_t room) {
    std::memcpy(block.data() + offset, text.data(), std::min(text.size(), room - 1));
  };
  put(HostParamsSerialOffset, options.Serial, HostParamsModelOffset - HostParamsSerialOffset);
  put(HostParamsModelOffset, options.Model, HostParamsPointerOffsets[0] - HostParamsModelOffset);
  return block;
}

// Compiles the file's lines (split at line feeds; a carriage return stays, the lexer takes it as blank).
// False after printing the first error.
bool Compile(TProgram& prog, const std::string& source) {
  size_t start = 0;
  int number = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = source.size();
    ++number;
    // A zero byte ends the line, as the C library's line reading sees it.
    std::string_view line(source.data() + start, end - start);
    line = line.substr(0, line.find('\0'));
    if (!prog.AddLine(line)) {
      std::cout << "[" << number << "," << prog.Parser.ErrorColumn << "] - " << ErrorText(prog.Parser) << "\n";
      return false;
    }
    start = end + 1;
  }
  return true;
}


// What the run came to, and the events that it went on after (STOP, "Program paused").
struct TOutcome {
  int ExitCode = ExitEnded;
  std::string Result;
  std::vector<std::string> Events;
  std::vector<size_t> EventAt;  // request count at each event
};

bool StartsOpener(const TExecute& e) {
  const TCommand* command = e.Prog->CurrentCommand();
  return command && command->Code == cmStart;
}

// Whether the program holds a START at all; the run does not change its commands.
bool HoldsStart(const TProgram& prog) {
  for (const TLine& line : prog.Lines)
    for (const TCommand& command : line.Commands)
      if (command.Code == cmStart) return true;
  return false;
}

// An error that the options let the run go on after: STOP moved on, a paused dialog is shown again (unless
// the script had no answer for it, which would pause for ever).
bool Resumable(const TExecute& e, const TRunOptions& options, const TUser& user) {
  if (e.ErrorCode == erStoppedBySTOP) return options.ResumeAfterStop;
  if (e.ErrorCode != erProgramPaused || !options.ResumeAfterPause) return false;
  return user.Unanswered.empty() || user.Unanswered.back() + 1 != user.Dialogs.Log.size();
}

// A pending DELAY is due at once: the clock jumps to its deadline. (Each command moves the clock by itself.)
inline void AdvanceClock(const TExecute& e, const TRunOptions& options, int result) {
  if (options.RealClock) return;
  if (result == 0 && e.DelayUntil != 0 && platform::TicksUntil(e.DelayUntil) > 0)
    virtualTicks += e.DelayUntil - VirtualClock();
}

// The steps of the run around the commands: the step limit, the virtual clock's jumps, the opener's records,
// the errors that the options let the run go on after and the Console entries of the script. The run goes
// until it ends, fails, runs out of steps or waits for a Console entry the script lacks. Only the steps that
// have something to do are told: every command when the program holds a START, each pump and the step limit,
// and what the run tells in any case (a result other than 0, a command that may wait).
class TScriptedRun final : public TRunClient {
 public:
  TScriptedRun(TExecute& e, const TRunOptions& options, TUser& user, const TOpenerRecorder& recorder,
               const TScriptedReceiver& host)
      : e_(e), options_(options), user_(user), recorder_(recorder), host_(host), holdsStart_(HoldsStart(*e.Prog)),
        plainSteps_(!options.RealClock && options.PumpEvery == 0 && options.MaxSteps == 0 && !holdsStart_),
        spinsDelays_(options.RealClock && options.PumpEvery > 0) {}

  TOutcome Outcome;
  QEventLoop* Loop = nullptr;  // quit when the run ends
  const TWindowRun* Window = nullptr;  // the run stepped, which counts the steps

  uint32_t GoesOn() override {
    if (options_.MaxSteps > 0 && Steps() >= options_.MaxSteps) return StepLimitReached();
    start_ = holdsStart_ && StartsOpener(e_);
    return Allowance();
  }

  uint32_t Executed(int r) override {
    AdvanceClock(e_, options_, r);
    // The virtual clock, no opener to wait for, no event pumping, no step limit: the step of most runs.
    if (plainSteps_ && r == 0) return AnswerWait() ? AnyCommands : 0;
    if (start_ && r == 0) recorder_.AwaitRecords(++opened_);
    if (options_.PumpEvery > 0 && Steps() % options_.PumpEvery == 0) QCoreApplication::processEvents();
    if (r != 0) return Stopped(r);
    return AnswerWait() ? GoesOn() : 0;
  }

  void Finished() override {
    if (Loop) Loop->quit();
  }

 private:
  TExecute& e_;
  const TRunOptions& options_;
  TUser& user_;
  const TOpenerRecorder& recorder_;
  const TScriptedReceiver& host_;
  long long Steps() const { return static_cast<long long>(Window->Commands()); }

  // The commands from here to the next step that needs a look: the next one when it may start an opener, up
  // to the step limit and the next pump.
  uint32_t Allowance() const {
    if (holdsStart_) return 1;
    long long allowed = AnyCommands;
    if (options_.MaxSteps > 0) allowed = std::min(allowed, options_.MaxSteps - Steps());
    if (options_.PumpEvery > 0) allowed = std::min(allowed, options_.PumpEvery - Steps() % options_.PumpEvery);
    return static_cast<uint32_t>(allowed);
  }

  uint32_t StepLimitReached() {
    Outcome.Result = "Stopped after " + std::to_string(Steps()) + " steps " + RunPosition(*e_.Prog);
    Outcome.ExitCode = ExitStepLimit;
    return 0;
  }

  // The end of the program, or an error, which the options may let the run go on after.
  uint32_t Stopped(int r) {
    if (r == 1) {
      Outcome.Result = "Program ended";
      return 0;
    }
    if (Resumable(e_, options_, user_)) {
      Outcome.Events.push_back(RunErrorMessage(e_));
      Outcome.EventAt.push_back(host_.Log.size());
      return GoesOn();
    }
    Outcome.Result = RunErrorMessage(e_);
    Outcome.ExitCode = ExitRunError;
    return 0;
  }

  // The script answers every call of a waiting INPUT, and the virtual clock jumps to each DELAY's deadline: a
  // command that still waits (an INPUT that the script lets wait, or a DELAY on the real clock under a pump per
  // command) is called again from the next round of the event loop rather than sleeping there. Otherwise a DELAY
  // on the real clock sleeps, as in a window.
  bool AnswerWait() {
    TForm5& console = *e_.Console;
    if (console.WaitsForEntry()) {
      if (!ServeInput(e_, user_)) return InputExhausted();
      if (console.WaitsForEntry()) CallAgain();
    } else if (spinsDelays_ && e_.DelayUntil != 0) {
      CallAgain();
    }
    return true;
  }

  [[gnu::noinline]] static void CallAgain() { QTimer::singleShot(0, &TWindowRun::Wake); }

  [[gnu::noinline]] bool InputExhausted() {
    Outcome.Result = "No Console entry left for INPUT " + RunPosition(*e_.Prog);
    Outcome.ExitCode = ExitInputExhausted;
    return false;
  }

  size_t opened_ = 0;
  bool start_ = false;
  const bool holdsStart_;  // when false, no command waits for the opener's record
  const bool plainSteps_;  // neither the real clock, nor an opener to wait for, nor pumping, nor a step limit
  const bool spinsDelays_;  // a pump per command on the real clock: each call of a DELAY is a step of its own
};

TOutcome Run(std::unique_ptr<TExecute>& e, const TRunOptions& options, TUser& user, const TOpenerRecorder& recorder,
             const TScriptedReceiver& host) {
  TScriptedRun steps(*e, options, user, recorder, host);
  const uint8_t closed = 0;
  int32_t result = 0;
  TWindowRun run(steps, e, closed, result);
  steps.Window = &run;
  clockRun = &run;
  QEventLoop loop;
  steps.Loop = &loop;
  run.Start();
  loop.exec();
  virtualTicks += static_cast<uint32_t>(run.Commands());
  clockRun = nullptr;
  return steps.Outcome;
}

void PrintConsole(const TForm5& console) {
  std::cout << "== console ==\n";
  const platform::TMemoLines& lines = console.Lines;
  // As the window shows them, in UTF-8 like the dialogs' texts and the captions.
  for (int i = 0; i < lines.Count(); ++i) std::cout << platform::WindowText(lines.Get(i), lines.Encoding) << "\n";
}

// The host requests with the run events between them.
void PrintRequests(const TScriptedReceiver& host, const TOutcome& outcome, const TRunOptions& options) {
  if (!options.LogRequests && outcome.Events.empty()) return;
  std::cout << "== requests ==\n";
  size_t next = 0;
  for (size_t i = 0; i <= host.Log.size(); ++i) {
    while (next < outcome.Events.size() && outcome.EventAt[next] == i) std::cout << outcome.Events[next++] << "\n";
    if (i < host.Log.size() && options.LogRequests) std::cout << Describe(host.Log[i]) << "\n";
  }
}

void Report(TExecute& e, const TUser& user, const TOpenerRecorder& recorder, const TScriptedReceiver& host,
            const TOutcome& outcome, const TRunOptions& options) {
  PrintConsole(*e.Console);
  PrintUser(user);
  PrintOpened(recorder);
  PrintGraphs(*e.Grafs, options);
  PrintFiles(options);
  PrintRequests(host, outcome, options);
  std::cout << outcome.Result << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  TRunOptions options;
  bool help = false;
  if (!ParseOptions(argc, argv, options, help)) return ExitUsage;
  if (help) {
    std::cout << Usage;
    return ExitEnded;
  }
  std::string source;
  if (!ReadWholeFile(options.ProgramFile, source)) {
    std::cerr << "vxrun: cannot read " << options.ProgramFile << "\n";
    return ExitUsage;
  }
  TUser user;
  if (!options.ScriptFile.empty() && !ReadScript(options.ScriptFile, user.Script)) return ExitUsage;

  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  TOpenerRecorder recorder;
  if (!recorder.Start(options.OpenerLog)) return ExitUsage;
  PrepareDialogs(user);
  TScriptedReceiver host(options);
  receiver = &host;
  if (!options.RealClock) {
    virtualTicks = options.ClockStart;
    platform::SetTickSource(VirtualClock, platform::TFineReading::Monotonic);
  }
  std::vector<uint8_t> params;
  if (options.HasParams) params = BuildParams(options);

  int exitCode = ExitSyntaxError;
  {
    auto e = std::make_unique<TExecute>(nullptr, params.empty() ? nullptr : params.data(), HostCallback);
    SetProgramEncoding(*e, platform::FileEncoding(source));  // as the launcher reads the file
    if (Compile(*e->Prog, source)) {
      const TOutcome outcome = Run(e, options, user, recorder, host);
      Report(*e, user, recorder, host, outcome, options);
      exitCode = outcome.ExitCode;
    }
  }
  platform::SetTickSource(nullptr);
  platform::SetDialogs(nullptr);
  receiver = nullptr;
  return exitCode;
}
