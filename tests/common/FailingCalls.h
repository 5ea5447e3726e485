// FailingCalls: puts the system's own calls in place with chosen ones failing, for as long as it lives.
#pragma once

#include "SystemCalls.h"

#include <cerrno>
#include <cstddef>
#include <functional>
#include <sys/stat.h>
#include <utility>

// Each call can be made to fail with an errno after a number of calls that succeed; Write can also be made
// short (at most ShortWrite bytes a call), and Open fail only for some flags. A test can also run code of
// its own inside a chosen call, before the call itself: another program that acts at that moment. Only one
// lives at a time. Read stands for read and pread, Open for open and openat, Rename for both renames.
class TFailingCalls {
 public:
  struct TFault {
    int Error = 0;     // errno of the failure; 0 = the call never fails
    int After = 0;     // calls that succeed before the failures start
    int Times = -1;    // failures in a row, then the call succeeds again; -1 = for ever
    int Calls = 0;     // calls so far
    std::function<void()> During;  // run once, inside the call numbered DuringCall (from 0)
    int DuringCall = 0;
    // Fails with error after that many calls succeed, times in a row (-1: for ever).
    void Fail(int error, int after = 0, int times = -1) {
      Error = error;
      After = after;
      Times = times;
    }
    bool Fails() {
      const int n = Calls++;
      if (During && n == DuringCall) std::exchange(During, nullptr)();
      return Error != 0 && n >= After && (Times < 0 || n < After + Times);
    }
  };

  TFault Open, Read, Write, Fsync, Ftruncate, Close, Rename, LinkAt, Unlink, Flock, Fchown, Fchmod, Tcsetattr, Lseek,
      FstatAt, Access, Readlink;
  size_t ShortWrite = 0;  // 0 = whole writes
  int OpenFlags = 0;      // not 0: only opens whose flags hold all of these count for Open

  TFailingCalls() {
    Active = this;
    platform::SetSystemCalls(&Table);
  }
  TFailingCalls(const TFailingCalls&) = delete;
  TFailingCalls& operator=(const TFailingCalls&) = delete;
  ~TFailingCalls() {
    platform::SetSystemCalls(nullptr);
    Active = nullptr;
  }

 private:
  static inline TFailingCalls* Active = nullptr;
  static const platform::TSystemCalls& Own() { return platform::SystemOwnCalls(); }

  static bool Counted(int flags) { return (flags & Active->OpenFlags) == Active->OpenFlags; }

  template <typename Result>
  static bool Failed(TFault& fault, Result& result) {
    if (!fault.Fails()) return false;
    errno = fault.Error;
    result = -1;
    return true;
  }

  static const platform::TSystemCalls Table;
};

// Defined after the class, where its members are complete.
inline const platform::TSystemCalls TFailingCalls::Table{
      [](const char* path, int flags, mode_t mode) {
        int r;
        return Counted(flags) && Failed(Active->Open, r) ? r : Own().Open(path, flags, mode);
      },
      [](int folder, const char* path, int flags, mode_t mode) {
        int r;
        return Counted(flags) && Failed(Active->Open, r) ? r : Own().OpenAt(folder, path, flags, mode);
      },
      [](int fd, void* buffer, size_t count) {
        ssize_t r;
        return Failed(Active->Read, r) ? r : Own().Read(fd, buffer, count);
      },
      [](int fd, const void* bytes, size_t count) {
        ssize_t r;
        if (Failed(Active->Write, r)) return r;
        if (Active->ShortWrite != 0 && count > Active->ShortWrite) count = Active->ShortWrite;
        return Own().Write(fd, bytes, count);
      },
      [](int fd) {
        int r;
        return Failed(Active->Fsync, r) ? r : Own().Fsync(fd);
      },
      [](int fd, off_t length) {
        int r;
        return Failed(Active->Ftruncate, r) ? r : Own().Ftruncate(fd, length);
      },
      [](int fd) {
        int r;
        // The descriptor is released even when the close reports a failure, as Linux does.
        if (Failed(Active->Close, r)) {
          Own().Close(fd);
          return r;
        }
        return Own().Close(fd);
      },
      [](const char* from, const char* to) {
        int r;
        return Failed(Active->Rename, r) ? r : Own().Rename(from, to);
      },
      [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
        int r;
        return Failed(Active->LinkAt, r) ? r : Own().LinkAt(fromFolder, from, toFolder, to, flags);
      },
      [](const char* path) {
        int r;
        return Failed(Active->Unlink, r) ? r : Own().Unlink(path);
      },
      [](int fd, int operation) {
        int r;
        return Failed(Active->Flock, r) ? r : Own().Flock(fd, operation);
      },
      [](int fd, uid_t owner, gid_t group) {
        int r;
        return Failed(Active->Fchown, r) ? r : Own().Fchown(fd, owner, group);
      },
      [](int fd, mode_t mode) {
        int r;
        return Failed(Active->Fchmod, r) ? r : Own().Fchmod(fd, mode);
      },
      [](int fd, int when, const termios* settings) {
        int r;
        return Failed(Active->Tcsetattr, r) ? r : Own().Tcsetattr(fd, when, settings);
      },
      [](int fd, off_t offset, int whence) {
        off_t r;
        return Failed(Active->Lseek, r) ? r : Own().Lseek(fd, offset, whence);
      },
      [](int folder, const char* path, struct stat* status, int flags) {
        int r;
        return Failed(Active->FstatAt, r) ? r : Own().FstatAt(folder, path, status, flags);
      },
      [](int fd, void* buffer, size_t count, off_t offset) {
        ssize_t r;
        return Failed(Active->Read, r) ? r : Own().Pread(fd, buffer, count, offset);
      },
      [](const char* path, int mode) {
        int r;
        return Failed(Active->Access, r) ? r : Own().Access(path, mode);
      },
      [](const char* path, char* buffer, size_t size) {
        ssize_t r;
        return Failed(Active->Readlink, r) ? r : Own().Readlink(path, buffer, size);
      },
      [](int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
        int r;
        return Failed(Active->Rename, r) ? r : Own().RenameAt(fromFolder, from, toFolder, to, flags);
      },
};
