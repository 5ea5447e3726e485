// Restrictions: a full disk and an ordinary user's rights, made for as long as the object lives, with no mount
// and no second user.
#pragma once

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

// No file of this process grows beyond Bytes: a write past it fails with EFBIG, as one on a full disk fails
// with ENOSPC, in place of the signal that would end the process.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    PreviousSignal = std::signal(SIGXFSZ, SIG_IGN);
    Set = ::getrlimit(RLIMIT_FSIZE, &Previous) == 0;
    rlimit limit = Previous;
    limit.rlim_cur = bytes;
    Set = Set && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
  ~TFileSizeLimit() {
    if (Set) ::setrlimit(RLIMIT_FSIZE, &Previous);
    std::signal(SIGXFSZ, PreviousSignal);
  }
  bool Set = false;

 private:
  rlimit Previous{};
  void (*PreviousSignal)(int) = SIG_DFL;
};

// The calling thread works without the named capabilities (CAP_CHOWN, CAP_DAC_OVERRIDE, ...), as a user who
// is not root; they are kept permitted and come back when the object dies. Without effect for a user who has
// none of them.
class TWithoutCapabilities {
 public:
  explicit TWithoutCapabilities(std::initializer_list<int> capabilities) {
    if (::syscall(SYS_capget, &Header, Saved) != 0) return;
    __user_cap_data_struct reduced[2] = {Saved[0], Saved[1]};
    for (const int capability : capabilities) reduced[capability / 32].effective &= ~(1u << (capability % 32));
    Dropped = ::syscall(SYS_capset, &Header, reduced) == 0;
  }
  TWithoutCapabilities(const TWithoutCapabilities&) = delete;
  TWithoutCapabilities& operator=(const TWithoutCapabilities&) = delete;
  ~TWithoutCapabilities() {
    if (Dropped) ::syscall(SYS_capset, &Header, Saved);
  }
  bool Dropped = false;

 private:
  __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct Saved[2]{};
};
