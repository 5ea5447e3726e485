// FileHandle: the POSIX file calls behind the program's files and serial ports.
#include "FileHandle.h"
#include "Serial.h"

#include "SystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

int OpenRetrying(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// Creates the missing file already locked for writing: it is made unnamed, locked, and only then linked under
// its name, so no other opener can take it between the creation and the lock. Where unnamed files are not
// to be had, an exclusive creation followed by the lock. -1 with errno EEXIST when the name has come into
// being meanwhile.
int CreateLocked(const std::string& path, int flags) {
  int fd = OpenRetrying(FolderOf(path).c_str(), (flags & ~O_NONBLOCK) | O_TMPFILE);
  if (fd >= 0) {
    ::flock(fd, LOCK_EX | LOCK_NB);  // nobody else can reach the file yet
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
    int error = errno;
    ::close(fd);
    if (error == EEXIST) {
      errno = EEXIST;
      return -1;
    }
  }
  return OpenRetrying(path.c_str(), flags | O_CREAT | O_EXCL);
}

// Mode 2 opens an existing file and creates only a missing one, so an open that the lock then refuses has
// neither created nor emptied anything.
int OpenForWriting(const std::string& path, int flags) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = OpenRetrying(path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = CreateLocked(path, flags);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  // A name that is there and yet cannot be opened, such as a link to a missing file: created through it.
  return OpenRetrying(path.c_str(), flags | O_CREAT);
}

bool TryLock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  // A file system without locks opens as before; only another holder refuses the open.
  return result == 0 || errno != EWOULDBLOCK;
}

// Files are shared for reading only: readers may coexist, a writer has the file alone. A serial port opens
// once in either mode; other programs are kept out by the terminal's exclusive mode as well.
bool TakeShare(int fd, int mode, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return TryLock(fd, mode == 1 ? LOCK_SH : LOCK_EX);
  if (!S_ISCHR(st.st_mode) || ::isatty(fd) != 1) return true;  // devices and pipes are not shared out
  if (!TryLock(fd, LOCK_EX) || !MakeRaw(fd)) return false;
  ::ioctl(fd, TIOCEXCL);
  return true;
}

}  // namespace

int OpenFile(const std::string& path, int mode) {
  // O_NONBLOCK only for the open itself: a serial port whose carrier line is down would otherwise keep
  // open() waiting for ever.
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd;
  if (mode == 1) {
    fd = OpenRetrying(path.c_str(), flags | O_RDONLY);
  } else if (mode == 2) {
    fd = OpenForWriting(path, flags | O_RDWR);
  } else {
    return -1;
  }
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || !TakeShare(fd, mode, st)) {
    ::close(fd);  // a plain close: a refused port keeps its holder's exclusive mode
    return -1;
  }
  int status = ::fcntl(fd, F_GETFL);
  if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  if (mode == 2) ::lseek(fd, 0, SEEK_END);  // fails harmlessly on a port
  return fd;
}

bool HeldOpen(const std::string& path) {
  int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !TryLock(fd, LOCK_EX);
  ::close(fd);
  return held;
}

long ReadFile(int fd, void* buffer, size_t count) {
  ssize_t got;
  do {
    got = Sys().Read(fd, buffer, count);
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

bool WriteAll(int fd, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t done = Sys().Write(fd, next, count);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (done == 0) return false;
    next += done;
    count -= static_cast<size_t>(done);
  }
  return true;
}

int64_t SeekFile(int fd, int64_t offset, int whence) {
  off_t result = ::lseek(fd, static_cast<off_t>(offset), whence);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

bool FileSize(int fd, int64_t& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<int64_t>(st.st_size);
  return true;
}

void CloseFile(int fd) {
  if (fd < 0) return;
  if (::isatty(fd) == 1) ::ioctl(fd, TIOCNXCL);  // the port is free for others again
  ::close(fd);  // not retried on EINTR: Linux has released the descriptor already
}

}  // namespace platform
