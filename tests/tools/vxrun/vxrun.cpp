// vxrun: runs one VARNEX program headless against a scripted receiver and prints what it did.
#include "Dialogs.h"
#include "Execute.h"
#include "HostInterface.h"
#include "Ticks.h"
#include "Unit5.h"

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int ExitEnded = 0;
constexpr int ExitRunError = 1;
constexpr int ExitSyntaxError = 2;
constexpr int ExitStepLimit = 3;
constexpr int ExitUsage = 4;

const char* const Usage = R"(usage: vxrun [options] program.vxp

Compiles the program line by line and runs it headless. Prints the Console's lines, the log of host
requests and one result line. Exit status: 0 program ended, 1 run-time error, 2 syntax error (printed as
"[line,column] - message"), 3 step limit reached, 4 bad usage.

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

Run:
  --max-steps N           stop after N calls of the command step (exit 3)
  --resume-stop           after STOP, log it and go on with the next command
  --real-clock            use the monotonic clock; by default a virtual clock runs 1 ms per step and
                          jumps to the deadline of a pending DELAY
  --clock-start N         first tick of the virtual clock (default 1000)
  --pump-every N          process window events after every N steps (default 1)
  --no-log                leave the request log out of the output
  --help                  this text
)";

// What the command line asks for. Console entries, dialog answers, the opener recorder and picture output
// of the Graph windows are further fields here, each read by ParseOptions and applied in PrepareRun or
// Report.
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
  long long PumpEvery = 1;
  bool LogRequests = true;
  std::map<int32_t, int32_t> Values;
  std::vector<TFailRule> Failures;
  std::vector<TPeak> Peaks;
  bool HasParams = false;
  std::string Model;
  std::string Serial;
  std::optional<uint32_t> ParamsSize;
};

// ---- the scripted receiver

struct TRequest {
  int32_t Message;
  int32_t WParam;
  int32_t LParam;
  std::optional<int32_t> Level;  // the squelch record's level: as sent, or as the host filled it
  int32_t Result;
};

const char* MessageName(int32_t message) {
  switch (message) {
    case hcGetValue: return "hcGetValue";
    case hcSetPower: return "hcSetPower";
    case hcSetFrequency: return "hcSetFrequency";
    case hcSetMode: return "hcSetMode";
    case hcSetModeParam: return "hcSetModeParam";
    case hcSetSquelch: return "hcSetSquelch";
    case hcSetPreamp: return "hcSetPreamp";
    case hcSetAttenuator: return "hcSetAttenuator";
    case hcSetAgc: return "hcSetAgc";
    case hcSetIfGain: return "hcSetIfGain";
    case hcSetIfGainDb: return "hcSetIfGainDb";
    case hcSetVolume: return "hcSetVolume";
    default: return nullptr;
  }
}

const char* ValueName(int32_t code) {
  switch (code) {
    case hcPower: return "hcPower";
    case hcFrequency: return "hcFrequency";
    case hcMode: return "hcMode";
    case hcSignal: return "hcSignal";
    case hcSquelch: return "hcSquelch";
    case hcSignalDbm: return "hcSignalDbm";
    case hcAttenuator: return "hcAttenuator";
    case hcPreamp: return "hcPreamp";
    case hcAgc: return "hcAgc";
    case hcIfGain: return "hcIfGain";
    case hcIfGainDb: return "hcIfGainDb";
    case hcVolume: return "hcVolume";
    default: return nullptr;
  }
}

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
  std::string line = Named(MessageName(r.Message), r.Message);
  if (r.Message == hcGetValue) {
    line += " wparam=" + Named(ValueName(r.WParam), r.WParam);
  } else {
    line += " wparam=" + std::to_string(r.WParam);
  }
  line += " lparam=" + std::to_string(r.LParam);
  if (r.Level) line += " level=" + std::to_string(*r.Level);
  line += r.Result == HostFailure ? " -> FAIL" : " -> " + std::to_string(r.Result);
  return line;
}

// ---- the virtual clock

uint32_t virtualTicks = 0;
uint32_t VirtualClock() { return virtualTicks; }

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

// Parses the command line; false with a message on stderr for a bad one, or true with help set.
bool ParseOptions(int argc, char** argv, TRunOptions& options, bool& help) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::cerr << "vxrun: " << arg << " needs a value\n";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    } else if (arg == "--value") {
      if (!value(v)) return false;
      const size_t eq = v.find('=');
      int32_t code = 0;
      int32_t answer = 0;
      if (eq == std::string::npos || !ParseInt32(v.substr(0, eq), code) || !ParseInt32(v.substr(eq + 1), answer)) {
        std::cerr << "vxrun: --value wants CODE=N, not " << v << "\n";
        return false;
      }
      options.Values[code] = answer;
    } else if (arg == "--fail") {
      if (!value(v)) return false;
      const auto parts = Split(v, ':');
      TFailRule rule;
      int32_t code = 0;
      if (parts.empty() || parts.size() > 2 || !ParseInt32(parts[0], rule.Message) ||
          (parts.size() == 2 && !ParseInt32(parts[1], code))) {
        std::cerr << "vxrun: --fail wants MSG[:CODE], not " << v << "\n";
        return false;
      }
      if (parts.size() == 2) rule.ValueCode = code;
      options.Failures.push_back(rule);
    } else if (arg == "--fail-after") {
      if (!value(v)) return false;
      if (options.Failures.empty() || !ParseInt(v, n) || n < 0) {
        std::cerr << "vxrun: --fail-after N follows a --fail\n";
        return false;
      }
      options.Failures.back().After = n;
    } else if (arg == "--signal-peak") {
      if (!value(v)) return false;
      const auto parts = Split(v, ':');
      TPeak peak;
      char* end = nullptr;
      bool good = !parts.empty() && parts.size() <= 3;
      for (size_t k = 0; good && k < parts.size(); ++k) {
        const double x = std::strtod(parts[k].c_str(), &end);
        good = !parts[k].empty() && *end == '\0';
        (k == 0 ? peak.Megahertz : k == 1 ? peak.Level : peak.Width) = x;
      }
      if (!good || peak.Width <= 0) {
        std::cerr << "vxrun: --signal-peak wants MHZ[:LEVEL[:WIDTH]], not " << v << "\n";
        return false;
      }
      options.Peaks.push_back(peak);
    } else if (arg == "--model" || arg == "--serial") {
      if (!value(v)) return false;
      (arg == "--model" ? options.Model : options.Serial) = v;
      options.HasParams = true;
    } else if (arg == "--params-size") {
      if (!value(v)) return false;
      if (!ParseInt(v, n) || n < 4 || n > static_cast<long long>(HostParamsMinSize)) {
        std::cerr << "vxrun: --params-size wants 4 to " << HostParamsMinSize << "\n";
        return false;
      }
      options.ParamsSize = static_cast<uint32_t>(n);
      options.HasParams = true;
    } else if (arg == "--max-steps" || arg == "--pump-every" || arg == "--clock-start") {
      if (!value(v)) return false;
      if (!ParseInt(v, n) || n < (arg == "--clock-start" ? 0 : 1) || n > (arg == "--clock-start" ? UINT32_MAX : LLONG_MAX)) {
        std::cerr << "vxrun: " << arg << " wants a positive number\n";
        return false;
      }
      if (arg == "--max-steps") options.MaxSteps = n;
      else if (arg == "--pump-every") options.PumpEvery = n;
      else options.ClockStart = static_cast<uint32_t>(n);
    } else if (arg == "--resume-stop") {
      options.ResumeAfterStop = true;
    } else if (arg == "--real-clock") {
      options.RealClock = true;
    } else if (arg == "--no-log") {
      options.LogRequests = false;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "vxrun: unknown option " << arg << " (see --help)\n";
      return false;
    } else if (options.ProgramFile.empty()) {
      options.ProgramFile = arg;
    } else {
      std::cerr << "vxrun: one program only\n";
      return false;
    }
  }
  if (options.ProgramFile.empty()) {
    std::cerr << "vxrun: no program given (see --help)\n";
    return false;
  }
  return true;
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

std::string Position(const TProgram& prog) {
  return "at line  " + std::to_string(prog.LineIndex + 1) + ", command " + std::to_string(prog.CommandIndex + 1);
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

}  // namespace

int main(int argc, char** argv) {
  TRunOptions options;
  bool help = false;
  if (!ParseOptions(argc, argv, options, help)) return ExitUsage;
  if (help) {
    std::cout << Usage;
    return ExitEnded;
  }
  std::ifstream file(options.ProgramFile, std::ios::binary);
  if (!file) {
    std::cerr << "vxrun: cannot read " << options.ProgramFile << "\n";
    return ExitUsage;
  }
  std::stringstream contents;
  contents << file.rdbuf();

  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  platform::TScriptedDialogs dialogs;
  dialogs.OnUnanswered = [](const platform::TScriptedDialogs::Shown&) {};
  platform::SetDialogs(&dialogs);

  TScriptedReceiver host(options);
  receiver = &host;
  if (!options.RealClock) {
    virtualTicks = options.ClockStart;
    platform::SetTickSource(VirtualClock);
  }
  std::vector<uint8_t> params;
  if (options.HasParams) params = BuildParams(options);

  int exitCode = ExitEnded;
  std::string result;
  std::vector<std::string> events;  // run events between the requests: STOP with --resume-stop
  std::vector<size_t> eventAt;      // request count at each event
  {
    TExecute e(nullptr, params.empty() ? nullptr : params.data(), HostCallback);
    if (!Compile(*e.Prog, contents.str())) {
      platform::SetDialogs(nullptr);
      receiver = nullptr;
      return ExitSyntaxError;
    }
    long long steps = 0;
    for (;;) {
      if (options.MaxSteps > 0 && steps >= options.MaxSteps) {
        result = "Stopped after " + std::to_string(steps) + " steps " + Position(*e.Prog);
        exitCode = ExitStepLimit;
        break;
      }
      const int r = ExecuteCommand(e);
      ++steps;
      if (!options.RealClock) {
        ++virtualTicks;
        if (r == 0 && e.DelayUntil != 0 && virtualTicks < e.DelayUntil) virtualTicks = e.DelayUntil;
      }
      if (steps % options.PumpEvery == 0) QCoreApplication::processEvents();
      if (r == 1) {
        result = "Program ended";
        break;
      }
      if (r == -1) {
        if (options.ResumeAfterStop && e.ErrorCode == erStoppedBySTOP) {
          events.push_back(ErrorText(e) + " " + Position(*e.Prog));
          eventAt.push_back(host.Log.size());
          continue;
        }
        result = ErrorText(e) + " " + Position(*e.Prog);
        exitCode = ExitRunError;
        break;
      }
    }
    std::cout << "== console ==\n";
    const platform::TMemoLines& lines = e.Console->Lines;
    for (int i = 0; i < lines.Count(); ++i) std::cout << lines.Get(i) << "\n";
    for (const auto& shown : dialogs.Log) std::cout << "dialog " << shown.Kind << ": " << shown.Text << "\n";
    if (options.LogRequests || !events.empty()) {
      std::cout << "== requests ==\n";
      size_t next = 0;
      for (size_t i = 0; i <= host.Log.size(); ++i) {
        while (next < events.size() && eventAt[next] == i) std::cout << events[next++] << "\n";
        if (i < host.Log.size() && options.LogRequests) std::cout << Describe(host.Log[i]) << "\n";
      }
    }
    std::cout << result << "\n";
  }
  platform::SetTickSource(nullptr);
  platform::SetDialogs(nullptr);
  receiver = nullptr;
  return exitCode;
}
