// Opener: hands a document, folder or address to the desktop's opener program.
#include "Opener.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

std::mutex OpenerLock;
std::string OpenerSetting;

}  // namespace

void SetOpenerCommand(std::string command) {
  std::lock_guard<std::mutex> hold(OpenerLock);
  OpenerSetting = std::move(command);
}

std::string OpenerCommand() {
  {
    std::lock_guard<std::mutex> hold(OpenerLock);
    if (!OpenerSetting.empty()) return OpenerSetting;
  }
  const char* variable = std::getenv("VARNEX_OPENER");
  return variable != nullptr && *variable != '\0' ? variable : "xdg-open";
}

// The opener may run as long as the document it shows, and nobody waits for it. So it is started through
// "setsid --fork": setsid forks the opener off into a session of its own and exits at once. Waiting for that
// short-lived child here leaves no zombie, and the opener, now a child of init, is never ours to reap. No
// thread is left behind that could outlive the plug-in's code when the host unloads it.
bool ShellOpen(const std::string& text) {
  if (text.find('\0') != std::string::npos) return false;  // its arguments would end at the 0 byte
  std::string opener = OpenerCommand();
  char setsid[] = "setsid";
  char fork[] = "--fork";
  char end[] = "--";
  char* arguments[] = {setsid, fork, end, opener.data(), const_cast<char*>(text.c_str()), nullptr};
  // The host may block or ignore signals; the opener starts with none blocked and every one at its default.
  posix_spawnattr_t attributes;
  if (::posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  int failed = ::posix_spawnp(&child, setsid, nullptr, &attributes, arguments, environ);
  ::posix_spawnattr_destroy(&attributes);
  if (failed != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
