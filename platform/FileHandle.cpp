// FileHandle: the POSIX file calls behind the program's files and serial ports.
#include "FileHandle.h"
#include "Serial.h"

#include "SystemCalls.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// How often an open or a delete looks at a name again that another program changed under it.
constexpr int NameAttempts = 3;
// The links to a missing file that a creating open follows, and the names that come into being meanwhile.
constexpr int LinkAttempts = 16;

// O_NONBLOCK only for the open itself: a serial port whose carrier line is down would otherwise keep open()
// waiting for ever, and a file that another program holds a lease on would keep it waiting for the lease.
constexpr int OpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int OpenRetrying(const char* path, int flags) {
  return Retrying([&] { return Sys().Open(path, flags, 0666); });
}

int StatOf(int fd, struct stat& status) { return Sys().FstatAt(fd, "", &status, AT_EMPTY_PATH); }

int StatOf(const std::string& path, struct stat& status) {
  return Retrying([&] { return Sys().FstatAt(AT_FDCWD, path.c_str(), &status, 0); });
}

bool HasZeroByte(const std::string& path) { return path.find('\0') != std::string::npos; }

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// After the lock: the path still names the file open on fd, and the file has a name at all. Another program
// may have removed or replaced it between the open and the lock; writes would then go where nobody looks.
bool StillNamed(int fd, const std::string& path, struct stat& open) {
  if (StatOf(fd, open) != 0 || open.st_nlink == 0) return false;
  struct stat named {};
  return StatOf(path, named) == 0 && SameFile(open, named);
}

// False only when another holder refuses the lock; a file system without locks opens as before.
bool TryLock(int fd, int operation) {
  return Retrying([&] { return Sys().Flock(fd, operation | LOCK_NB); }) == 0 || errno != EWOULDBLOCK;
}

// A name in the folder that no other program uses, for a file being created.
std::string TemporaryName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  char name[64];
  std::snprintf(name, sizeof name, "/.varnex-%x-%x-%llx", static_cast<unsigned>(::getpid()), counter++,
                static_cast<unsigned long long>(now));
  return folder + name;
}

// Gives the file created as temporary the name path, unless path has come into being meanwhile (EEXIST).
bool GiveName(const std::string& temporary, const std::string& path) {
  if (Retrying([&] {
        return Sys().RenameAt(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
      }) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a second name that never replaces, then the first one goes.
  if (Retrying([&] { return Sys().LinkAt(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), 0); }) != 0)
    return false;
  Sys().Unlink(temporary.c_str());
  return true;
}

// Creates the missing file already locked for writing, and only then gives it its name, so that no other
// opener can take it, nor read it empty, before the lock: unnamed where the file system allows, else under a
// temporary name of its own in the same folder. -1 with errno EEXIST when the name has come into being
// meanwhile. A failure leaves nothing behind.
int CreateLocked(const std::string& path, int flags) {
  const std::string folder = FolderOf(path);
  const int created = flags & ~O_NONBLOCK;
  int fd = OpenRetrying(folder.c_str(), created | O_TMPFILE);
  if (fd >= 0) {
    TryLock(fd, LOCK_EX);  // nobody else can reach the file yet
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (Retrying([&] {
          return Sys().LinkAt(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        }) == 0)
      return fd;
    const int error = errno;
    Sys().Close(fd);
    if (error == EEXIST) {
      errno = EEXIST;
      return -1;
    }
  }
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    const std::string temporary = TemporaryName(folder);
    fd = OpenRetrying(temporary.c_str(), created | O_CREAT | O_EXCL);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    TryLock(fd, LOCK_EX);
    if (GiveName(temporary, path)) return fd;
    const int error = errno;
    Sys().Unlink(temporary.c_str());
    Sys().Close(fd);
    errno = error;
    return -1;
  }
  return -1;
}

// Where the symbolic link at path points, taken from the link's folder; false when path is no link.
bool LinkTarget(const std::string& path, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t length = Sys().Readlink(path.c_str(), buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return false;
  target.assign(buffer, static_cast<size_t>(length));
  if (target[0] != '/') target = FolderOf(path) + "/" + target;
  return true;
}

// Mode 2 opens an existing file and creates only a missing one, so an open that the lock then refuses has
// neither created nor emptied anything. A link to a missing file creates the file where it points.
int OpenForWriting(const std::string& path, int flags, bool mayCreate) {
  std::string name = path;
  for (int attempt = 0; attempt < LinkAttempts; ++attempt) {
    int fd = OpenRetrying(name.c_str(), flags);
    if (fd >= 0 || errno != ENOENT || !mayCreate) return fd;
    fd = CreateLocked(name, flags);
    if (fd >= 0 || errno != EEXIST) return fd;
    std::string target;
    if (LinkTarget(name, target)) name = target;  // else the name came into being meanwhile: opened again
  }
  errno = ELOOP;
  return -1;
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

bool MissingName(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP; }

bool ReadOnly(const std::string& path, const struct stat& st) {
  // The permission bits too, so that the rule holds for a user (root) whom the system lets write anyway.
  return (st.st_mode & 0222) == 0 || Sys().Access(path.c_str(), W_OK) != 0;
}

}  // namespace

int OpenFile(const std::string& path, int mode, bool mayCreate) {
  if ((mode != 1 && mode != 2) || HasZeroByte(path)) return -1;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    const int fd = mode == 1 ? OpenRetrying(path.c_str(), OpenFlags | O_RDONLY)
                             : OpenForWriting(path, OpenFlags | O_RDWR, mayCreate);
    if (fd < 0) return -1;
    struct stat st {};
    if (StatOf(fd, st) != 0 || S_ISDIR(st.st_mode) || !TakeShare(fd, mode, st)) {
      Sys().Close(fd);  // a plain close: a refused port keeps its holder's exclusive mode
      return -1;
    }
    if (S_ISREG(st.st_mode) && !StillNamed(fd, path, st)) {
      Sys().Close(fd);  // removed or replaced before the lock was ours: the name is looked up again
      continue;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (mode == 2) Sys().Lseek(fd, 0, SEEK_END);  // fails harmlessly on a port
    return fd;
  }
  return -1;
}

TRemoved RemoveFile(const std::string& path) {
  if (HasZeroByte(path)) return TRemoved::Missing;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    struct stat named {};
    if (StatOf(path, named) != 0)
      return MissingName(errno) ? TRemoved::Missing : TRemoved::Refused;
    if (S_ISDIR(named.st_mode)) return TRemoved::Missing;
    // A device or pipe is no file to delete, and opening one could already act on it.
    if (!S_ISREG(named.st_mode) || ReadOnly(path, named)) return TRemoved::Refused;
    int fd = OpenRetrying(path.c_str(), OpenFlags | O_RDONLY);
    if (fd < 0 && errno == EACCES) fd = OpenRetrying(path.c_str(), OpenFlags | O_WRONLY);
    if (fd < 0) {
      if (MissingName(errno)) continue;
      return TRemoved::Refused;
    }
    // Held under the exclusive lock from the check to the delete: an open meanwhile finds the file taken,
    // and an open that came before the lock finds, once it has its own lock, that the name has gone.
    struct stat locked {};
    if (!TryLock(fd, LOCK_EX)) {
      Sys().Close(fd);
      return TRemoved::Refused;
    }
    if (!StillNamed(fd, path, locked)) {
      Sys().Close(fd);
      continue;
    }
    TRemoved result = TRemoved::Removed;
    if (!S_ISREG(locked.st_mode) || ReadOnly(path, locked)) {
      result = TRemoved::Refused;
    } else if (Retrying([&] { return Sys().Unlink(path.c_str()); }) != 0) {
      result = MissingName(errno) ? TRemoved::Missing : TRemoved::Refused;
    }
    Sys().Close(fd);
    return result;
  }
  return TRemoved::Refused;
}

long ReadFile(int fd, void* buffer, size_t count) {
  return static_cast<long>(Retrying([&] { return Sys().Read(fd, buffer, count); }));
}

long ReadFileAt(int fd, void* buffer, size_t count, int64_t offset) {
  return static_cast<long>(Retrying([&] { return Sys().Pread(fd, buffer, count, static_cast<off_t>(offset)); }));
}

bool WriteAll(int fd, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t done = Retrying([&] { return Sys().Write(fd, next, count); });
    if (done <= 0) return false;
    next += done;
    count -= static_cast<size_t>(done);
  }
  return true;
}

int64_t SeekFile(int fd, int64_t offset, int whence) {
  const off_t result = Sys().Lseek(fd, static_cast<off_t>(offset), whence);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

bool FileSize(int fd, int64_t& size) {
  struct stat st {};
  if (StatOf(fd, st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<int64_t>(st.st_size);
  return true;
}

bool CloseFile(int fd) {
  if (fd < 0) return true;
  if (::isatty(fd) == 1) ::ioctl(fd, TIOCNXCL);  // the port is free for others again
  // Not retried on EINTR: Linux has released the descriptor already, and an interrupted close lost nothing.
  return Sys().Close(fd) == 0 || errno == EINTR;
}

}  // namespace platform
