// Fuzz target: a whole program, compiled line by line and run through ExecuteCommand with its files, ports,
// Console, Graph windows and dialogs, as a user's run would go: a scripted user answers the Console and the
// dialogs, a scripted receiver answers the host requests, the clock jumps over every DELAY, and the run stops
// after a fixed number of commands.
//
// Each input runs twice, compiled and with every command scanned from its text, and the two runs must end alike.
//
// Input: the program's lines; optionally a line "%%" and then the user's script, one answer a line:
//   console TEXT | console-enter     the next Console entry (INPUT): TEXT typed over the entry, or Enter alone
//   input TEXT | input-cancel        the next input box (GET): OK with TEXT, or Cancel
//   message ok | message cancel      the next message box (MESSAGE)
// Other script lines are skipped. Once the script is used up, entries and boxes get plain answers.
//
// Files are made, read and removed in a scratch folder of this process, the current folder while an input runs
// and emptied after it. The name "modem" there is a serial port: a pseudo-terminal whose far end takes every
// byte sent and has lines of its own always waiting. Under Linux's Landlock the process can then change nothing
// outside that folder and the fuzzer's own output folders, nor read devices (a terminal, a port) or other
// processes' descriptors; without Landlock, inputs that could name a path outside the folder are skipped.
#include "Dialogs.h"
#include "Execute.h"
#include "HostCalls.h"
#include "ReferenceExecute.h"
#include "Opener.h"
#include "ScriptedDialogs.h"
#include "Ticks.h"
#include "Unit5.h"
#include "WindowRun.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <linux/landlock.h>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif

namespace {

constexpr int StepLimit = 20'000;
constexpr rlim_t FileSizeLimit = 16 << 20;  // a program that writes for ever fills no disk

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return upper;
}

namespace fs = std::filesystem;

// ---- the sandbox

fs::path scratch;          // the program's current folder
fs::path startFolder;      // the fuzzer's own current folder, for its paths
bool sandboxed = false;    // Landlock holds the process
std::string portPath;      // the pseudo-terminal that "modem" names, when there is one
constexpr const char* PortName = "modem";

bool ArgumentIs(std::string_view arg, std::string_view flag, std::string_view& value) {
  if (arg.size() <= flag.size() + 1 || arg.substr(1, flag.size()) != flag || arg[flag.size() + 1] != '=') return false;
  value = arg.substr(flag.size() + 2);
  return true;
}

// The parent of -jobs or -workers runs no input: it only starts the processes that do.
bool StartsWorkers(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    std::string_view value;
    if ((ArgumentIs(arg, "jobs", value) || ArgumentIs(arg, "workers", value) || ArgumentIs(arg, "fork", value)) &&
        value != "0")
      return true;
  }
  return false;
}

int LandlockCall(long number, const void* a, size_t b, uint32_t c) {
  return static_cast<int>(::syscall(number, a, b, c));
}

bool AddRule(int ruleset, const fs::path& path, uint64_t access, uint64_t handled) {
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  ::fstat(fd, &st);
  // Rights that concern folders alone cannot be given for a file.
  constexpr uint64_t FileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                  LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_TRUNCATE |
                                  LANDLOCK_ACCESS_FS_IOCTL_DEV;
  if (!S_ISDIR(st.st_mode)) access &= FileRights;
  landlock_path_beneath_attr rule{access & handled, fd};
  const bool added = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
  ::close(fd);
  return added;
}

// Reads everywhere but in /dev and /proc (a terminal or another process's descriptor could wait for ever or
// take someone's input); changes only in the scratch folder and in the folders the fuzzer writes to.
bool EnterSandbox(const std::vector<fs::path>& outputs) {
  const int abi = LandlockCall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return false;
  uint64_t handled = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (abi >= 2) handled |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) handled |= LANDLOCK_ACCESS_FS_TRUNCATE;
  if (abi >= 5) handled |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
  landlock_ruleset_attr attributes{};
  attributes.handled_access_fs = handled;
  const int ruleset = LandlockCall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0);
  if (ruleset < 0) return false;

  constexpr uint64_t Read =
      LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_EXECUTE;
  constexpr uint64_t Write = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                             LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_TRUNCATE;
  // What cannot be read (a dangling link at the top, say) is only missing; without the folders that are
  // written to, the fuzzer cannot work at all.
  std::error_code error;
  for (const fs::directory_entry& top : fs::directory_iterator("/", error)) {
    const std::string name = top.path().filename().string();
    if (name != "dev" && name != "proc") AddRule(ruleset, top.path(), Read, handled);
  }
  for (const char* device : {"/dev/null", "/dev/zero", "/dev/full", "/dev/urandom"})
    AddRule(ruleset, device, Read | LANDLOCK_ACCESS_FS_WRITE_FILE, handled);
  // The sanitizers read the process's own map.
  AddRule(ruleset, "/proc/" + std::to_string(::getpid()), Read, handled);
  bool ok = AddRule(ruleset, scratch, Read | Write | LANDLOCK_ACCESS_FS_REFER, handled);
  if (!portPath.empty())
    AddRule(ruleset, portPath, Read | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_IOCTL_DEV, handled);
  for (const fs::path& output : outputs) ok = AddRule(ruleset, output, Read | Write, handled) && ok;
  ok = ok && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
       ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  ::close(ruleset);
  return ok;
}

// The folders libFuzzer writes into: the first corpus folder and the artifacts' folder.
std::vector<fs::path> OutputFolders(const std::vector<std::string>& args, const std::string& artifactPrefix) {
  std::vector<fs::path> folders;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].empty() || args[i][0] == '-') continue;
    std::error_code error;
    if (fs::is_directory(args[i], error)) folders.push_back(fs::absolute(args[i], error));
    break;
  }
  std::error_code error;
  fs::path artifacts = fs::path(artifactPrefix).parent_path();
  folders.push_back(artifacts.empty() ? startFolder : fs::absolute(artifacts, error));
  return folders;
}

void RemoveScratch() {
  std::error_code error;
  if (!scratch.empty()) fs::remove_all(scratch, error);
}

// Without the sandbox, a program keeps to the scratch folder only while no name can hold a "/" or "..":
// no literal, script line or CHR$, DATE$ or FORMAT$ that could give one.
bool MayLeaveScratch(std::string_view input) {
  const std::string upper = Upper(input);
  if (upper.find("..") != std::string::npos || upper.find("CHR$") != std::string::npos ||
      upper.find("DATE$") != std::string::npos || upper.find("FORMAT") != std::string::npos)
    return true;
  bool quoted = false;
  bool script = false;
  for (size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '\n') {
      quoted = false;
      if (input.substr(i + 1, 3) == "%%\n" || input.substr(i + 1) == "%%") script = true;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '/' && (quoted || script)) {
      return true;
    }
  }
  return false;
}

// ---- the receiver

// Remembers what was set and answers reads from it; a read of anything else answers a value of its own, and
// every 13th request fails, as a receiver that has gone away would.
class TFuzzHost {
 public:
  void Reset() {
    State.clear();
    Requests = 0;
  }

  static int32_t Callback(intptr_t, int32_t message, int32_t wparam, int32_t lparam, void* data) {
    return Host.Answer(message, wparam, lparam, data);
  }

  static TFuzzHost Host;

 private:
  int32_t Answer(int32_t message, int32_t wparam, int32_t lparam, void* data) {
    const bool record = data != nullptr && lparam == static_cast<int32_t>(sizeof(TSquelchRecord));
    if (++Requests % 13 == 0) return HostFailure;
    if (message != hcGetValue) {
      int32_t value = wparam;
      if (record) std::memcpy(&value, data, sizeof value);
      State[message] = value;
      return 0;
    }
    const auto held = State.find(wparam);
    const int32_t value =
        held != State.end() ? held->second : static_cast<int32_t>((static_cast<uint32_t>(wparam) * 7 + Requests) % 101);
    if (wparam == hcSquelch) {
      if (!record) return HostFailure;
      std::memcpy(data, &value, sizeof value);
      return 0;
    }
    return value;
  }

  std::map<int32_t, int32_t> State;
  uint32_t Requests = 0;
};

TFuzzHost TFuzzHost::Host;

std::vector<uint8_t> HostParams() {
  std::vector<uint8_t> block(HostParamsMinSize, 0);
  const uint32_t size = HostParamsMinSize;
  std::memcpy(block.data(), &size, sizeof size);
  std::memcpy(block.data() + HostParamsSerialOffset, "100042", 6);
  std::memcpy(block.data() + HostParamsModelOffset, "FUZZ-RX", 7);
  return block;
}

// ---- the user

struct TConsoleEntry {
  bool Enter = false;  // Enter on what the entry shows
  std::string Text;
};

struct TUser {
  std::deque<TConsoleEntry> Console;
  size_t Defaults = 0;  // plain answers given so far
};

const std::array<const char*, 6> PlainEntries{"1", "0", "-2.5", "abc", "", "1E3"};

// Splits the input into the program and the script, and queues the script's answers.
std::string_view ReadInput(std::string_view input, TUser& user, platform::TScriptedDialogs& dialogs) {
  size_t marker = input.substr(0, 3) == "%%\n" ? 0 : input.find("\n%%\n");
  if (marker == std::string_view::npos) return input;
  if (marker != 0) ++marker;
  const std::string_view program = input.substr(0, marker);
  std::string_view script = input.substr(marker + 3);
  while (!script.empty()) {
    const size_t end = std::min(script.find('\n'), script.size());
    std::string_view line = script.substr(0, end);
    script.remove_prefix(std::min(end + 1, script.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto after = [&](std::string_view word, std::string& text) {
      text.clear();
      if (line == word) return true;
      if (line.size() <= word.size() || line.substr(0, word.size()) != word || line[word.size()] != ' ') return false;
      text = line.substr(word.size() + 1);
      return true;
    };
    std::string text;
    if (line == "console-enter") user.Console.push_back({true, {}});
    else if (after("console", text)) user.Console.push_back({false, text});
    else if (line == "input-cancel") dialogs.Queue(platform::mrCancel);
    else if (after("input", text)) dialogs.Queue(platform::mrOk, text);
    else if (line == "message ok") dialogs.Queue(platform::mrOk);
    else if (line == "message cancel") dialogs.Queue(platform::mrCancel);
  }
  return program;
}

void ServeInput(TForm5& console, TUser& user) {
  TConsoleEntry entry{false, PlainEntries[user.Defaults % PlainEntries.size()]};
  if (!user.Console.empty()) {
    entry = std::move(user.Console.front());
    user.Console.pop_front();
  } else {
    ++user.Defaults;
  }
  if (!entry.Enter) console.SetEntryText(QString::fromStdString(entry.Text).left(ConsoleEntryMaxLength).toStdString());
  char key = '\r';
  console.EditKeyPress(key);
}

// ---- the port

// The far end of "modem": a process of its own takes whatever the program sends and keeps a few lines waiting
// for it, so that neither a WRITE nor a READ$ ever waits on the device. (A thread would do as well, but the leak
// checker cannot stop it.)
class TFarEnd {
 public:
  bool Open() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char name[128] = {};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
      return false;
    // Held open so that the pseudo-terminal stays and its settings can be put back after each input.
    FSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (FSlave < 0 || ::tcgetattr(FSlave, &FFresh) != 0 || ::symlink(name, (scratch / PortName).c_str()) != 0)
      return false;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(0);
      Serve(master, FSlave);
    }
    ::close(master);
    portPath = name;
    Reset();
    return true;
  }

  // What a program set on the port does not carry over into the next input. The terminal settings in force
  // when a line arrives shape it, so every input finds the same lines waiting, as they arrived under the
  // fresh settings.
  void Reset() const {
    if (FSlave < 0) return;
    ::tcsetattr(FSlave, TCSANOW, &FFresh);
    ::tcflush(FSlave, TCIOFLUSH);
    for (int waited = 0; waited < 1000 && Queued() < Waiting; ++waited) ::usleep(1000);
  }

 private:
  [[noreturn]] static void Serve(int master, int slave) {
    static constexpr char Line[] = "+RSSI 42,-71\r\n";
    char buffer[4096];
    for (;;) {
      pollfd waiting{master, POLLIN, 0};
      ::poll(&waiting, 1, 2);
      while (::read(master, buffer, sizeof buffer) > 0) {
      }
      int queued = 0;
      if (::ioctl(slave, FIONREAD, &queued) == 0 && queued < Waiting) {
        const ssize_t written = ::write(master, Line, sizeof Line - 1);
        (void)written;  // a full queue takes the line later
      }
    }
  }

  static constexpr int Waiting = 256;  // bytes the far end keeps waiting

  int Queued() const {
    int queued = 0;
    return ::ioctl(FSlave, FIONREAD, &queued) == 0 ? queued : Waiting;
  }

  int FSlave = -1;
  termios FFresh{};
};

TFarEnd farEnd;

// ---- the run

uint32_t ticks = 1000;
uint32_t VirtualClock() { return ticks; }

// The source of a raw program begins with this line.
constexpr std::string_view RawMark = "%raw\n";

// Compiles the lines as the launcher reads a file: split at line feeds, each cut at a zero byte. False at the
// first line that does not compile.
//
// A raw program (its source after RawMark) is built as the tests build one without the line compiler, every line
// appended unchecked: a line that the line compiler takes keeps its commands, any other becomes one command of the
// code that its first byte picks and of the text after that byte, so that the texts' reading meets what no check
// lets through.
bool Compile(TProgram& program, std::string_view source) {
  const bool raw = source.substr(0, RawMark.size()) == RawMark;
  if (raw) source.remove_prefix(RawMark.size());
  TProgram checker;
  while (!source.empty()) {
    const size_t end = std::min(source.find('\n'), source.size());
    std::string_view line = source.substr(0, end);
    line = line.substr(0, line.find('\0'));
    source.remove_prefix(std::min(end + 1, source.size()));
    if (raw) {
      if (checker.AddLine(line)) {
        program.AppendLine(checker.Lines.back());
      } else {
        TLine command;
        const int32_t code = line.empty() ? cmNop : cmFirst + static_cast<unsigned char>(line[0]) % CommandCodeCount;
        command.Commands.push_back(TCommand{code, std::string(line.substr(line.empty() ? 0 : 1))});
        program.AppendLine(command);
      }
      continue;
    }
    if (!program.AddLine(line)) {
      Require(program.Parser.ErrorCode != 0 && !ErrorText(program.Parser).empty());
      return false;
    }
  }
  return true;
}

// Where a run ended: the result of the last step, the error, the counter, the steps made.
struct TEnd {
  int Result = 0;
  int32_t Error = 0;
  uint16_t Line = 0;
  uint16_t Command = 0;
  int Steps = 0;
  bool operator==(const TEnd&) const = default;
};

TEnd Run(TExecute& e, TUser& user, platform::TScriptedDialogs& dialogs, int (*execute)(TExecute&)) {
  TEnd end;
  const auto ended = [&](int r, int step) {
    end = {r, e.ErrorCode, e.Prog->LineIndex, e.Prog->CommandIndex, step};
    return end;
  };
  for (int step = 0; step < StepLimit; ++step) {
    // The script's answers first, then plain ones: OK with a value from the list.
    if (dialogs.Answers.empty()) dialogs.Queue(platform::mrOk, PlainEntries[user.Defaults++ % PlainEntries.size()]);
    const int r = execute(e);
    Require(r >= -1 && r <= 1);
    ++ticks;
    if (r == 0 && e.DelayUntil != 0 && static_cast<int32_t>(e.DelayUntil - ticks) > 0) ticks = e.DelayUntil;
    if (r == 1) return ended(r, step);
    if (r == -1) {
      Require(e.ErrorCode != 0 && !RunErrorMessage(e).empty());
      // STOP and a cancelled box pause the run; the user goes on, as after Run.
      if (e.ErrorCode != erStoppedBySTOP && e.ErrorCode != erProgramPaused) return ended(r, step);
      continue;
    }
    Require(e.ErrorCode == 0);
    if (e.Console->WaitsForEntry()) ServeInput(*e.Console, user);
  }
  return ended(0, StepLimit);
}

// What a run leaves to be seen: where it ended, the Console's lines, the open windows and files, the variables.
struct TOutcome {
  TEnd End;
  std::vector<std::string> Console;
  std::vector<std::string> Graphs;
  size_t Files = 0;
  size_t Variables = 0;
  bool operator==(const TOutcome&) const = default;
};

void Print(const char* title, const TOutcome& o) {
  std::fprintf(stderr, "== %s: result %d, error 0x%X at line %d command %d after %d steps; %zu files, %zu variables\n",
               title, o.End.Result, static_cast<unsigned>(o.End.Error), o.End.Line, o.End.Command, o.End.Steps, o.Files,
               o.Variables);
  for (const std::string& graph : o.Graphs) std::fprintf(stderr, "graph %s\n", graph.c_str());
  for (const std::string& line : o.Console) std::fprintf(stderr, "| %s\n", line.c_str());
}

// TIME$ and DATE$ read the clock of the wall, which moves on between two runs.
bool ReadsTheClock(std::string_view text) {
  const std::string upper = Upper(text);
  return upper.find("TIME$") != std::string::npos || upper.find("DATE$") != std::string::npos;
}

void EmptyScratch() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch, error)) {
    if (entry.path().filename() == PortName) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

// Runs the input in the scratch folder as a fresh run would; nothing when the program does not compile.
std::optional<TOutcome> RunInput(std::string_view input, bool compiled) {
  platform::TScriptedDialogs dialogs;
  dialogs.OnUnanswered = [](const platform::TScriptedDialogs::Shown&) {};
  platform::SetDialogs(&dialogs);
  TUser user;
  const std::string_view source = ReadInput(input, user, dialogs);

  TFuzzHost::Host.Reset();
  static std::vector<uint8_t> params = HostParams();
  ticks = 1000;
  Require(::chdir(scratch.c_str()) == 0);
  std::optional<TOutcome> outcome;
  {
    TExecute e(nullptr, params.data(), &TFuzzHost::Callback);
    SeedRandom(1);
    if (Compile(*e.Prog, source)) {
      outcome.emplace();
      outcome->End = Run(e, user, dialogs, compiled ? ExecuteCommand : ReferenceExecuteCommand);
      for (int i = 0; i < e.Console->Lines.Count(); ++i) outcome->Console.push_back(e.Console->Lines.Get(i));
      for (size_t i = 0; i < e.Grafs->Count(); ++i) outcome->Graphs.push_back((*e.Grafs)[i].Name);
      outcome->Files = e.Files->Count();
      outcome->Variables = e.VarStack->Items.size();
    }
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  platform::SetDialogs(nullptr);
  EmptyScratch();
  farEnd.Reset();
  Require(::chdir(startFolder.c_str()) == 0);
  return outcome;
}

std::vector<std::string> artifactArgs;  // the arguments as rewritten for libFuzzer
std::vector<char*> argvKept;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The offscreen platform remarks on every window it shows; only Qt's errors are worth the log.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  static int qtArgc = 1;
  static char name[] = "fuzz_program";
  static char* qtArgv[] = {name, nullptr};
  static QApplication* application = new QApplication(qtArgc, qtArgv);
  (void)application;

  std::vector<std::string> args(*argv, *argv + *argc);
  std::error_code error;
  startFolder = fs::current_path(error);
  if (StartsWorkers(args)) return 0;

  // Crashes are written while the scratch folder is the current one: the artifacts' prefix becomes absolute.
  std::string prefix;
  bool prefixed = false;
  for (std::string& arg : args) {
    std::string_view value;
    if (ArgumentIs(arg, "artifact_prefix", value)) {
      prefix = fs::path(value).is_absolute() ? std::string(value) : (startFolder / std::string(value)).string();
      arg = "-artifact_prefix=" + prefix;
      prefixed = true;
    }
  }
  if (!prefixed) {
    prefix = startFolder.string() + "/";
    args.insert(args.begin() + 1, "-artifact_prefix=" + prefix);
  }
  artifactArgs = args;
  for (std::string& arg : artifactArgs) argvKept.push_back(arg.data());
  argvKept.push_back(nullptr);
  *argc = static_cast<int>(artifactArgs.size());
  *argv = argvKept.data();

  std::string pattern = (fs::temp_directory_path(error) / "varnex-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("fuzz_program: no scratch folder");
    std::exit(1);
  }
  scratch = pattern;
  std::atexit(RemoveScratch);

  // A full file ends in an error of the write, not in a signal.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit size{FileSizeLimit, FileSizeLimit};
  ::setrlimit(RLIMIT_FSIZE, &size);

  platform::SetTickSource(VirtualClock);
  platform::SetOpenerCommand("true");  // START opens nothing
  if (!farEnd.Open()) std::fprintf(stderr, "fuzz_program: no pseudo-terminal; \"%s\" is no port\n", PortName);
  sandboxed = EnterSandbox(OutputFolders(args, prefix));
  if (!sandboxed)
    std::fprintf(stderr, "fuzz_program: no Landlock here; inputs that could name a path outside %s are skipped\n",
                 scratch.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (scratch.empty() || (!sandboxed && MayLeaveScratch(input))) return 0;

  // Once as the windows run it, compiled, and once scanning every command from its text: the two must come to
  // the same.
  const bool compare = !ReadsTheClock(input);
  const std::optional<TOutcome> compiled = RunInput(input, true);
  if (compiled && compare) {
    const std::optional<TOutcome> scanned = RunInput(input, false);
    if (!(scanned == compiled)) {
      Print("compiled", *compiled);
      Print("scanned", *scanned);
      __builtin_trap();
    }
  }
  return 0;
}
