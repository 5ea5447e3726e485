// SystemCalls: the system calls of the file, port and save paths, made through one table so that a test can
// put failing calls in their place (a full disk, an I/O error, a short write, an interrupted call).
#pragma once

#include <cerrno>
#include <sys/types.h>

struct stat;
struct termios;

namespace platform {

struct TSystemCalls {
  int (*Open)(const char* path, int flags, mode_t mode);
  int (*OpenAt)(int folder, const char* path, int flags, mode_t mode);
  ssize_t (*Read)(int fd, void* buffer, size_t count);
  ssize_t (*Write)(int fd, const void* bytes, size_t count);
  int (*Fsync)(int fd);
  int (*Ftruncate)(int fd, off_t length);
  int (*Close)(int fd);
  int (*Rename)(const char* from, const char* to);
  int (*LinkAt)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  int (*Unlink)(const char* path);
  int (*Flock)(int fd, int operation);
  int (*Fchown)(int fd, uid_t owner, gid_t group);
  int (*Fchmod)(int fd, mode_t mode);
  int (*Tcsetattr)(int fd, int when, const termios* settings);
  off_t (*Lseek)(int fd, off_t offset, int whence);
  int (*FstatAt)(int folder, const char* path, struct stat* status, int flags);
  ssize_t (*Pread)(int fd, void* buffer, size_t count, off_t offset);
  int (*Access)(const char* path, int mode);
  ssize_t (*Readlink)(const char* path, char* buffer, size_t size);
  int (*RenameAt)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
};

// The calls in use: the system's own, unless a test has put others in place.
const TSystemCalls& Sys();

// The system's own calls, for a test's table to fall back on.
const TSystemCalls& SystemOwnCalls();

// Puts a table in place of the system's own calls; nullptr restores them. The table must outlive its use.
void SetSystemCalls(const TSystemCalls* calls);

// Makes a call again for as long as a signal interrupts it (-1 with EINTR).
template <typename TCall>
auto Retrying(TCall call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace platform
