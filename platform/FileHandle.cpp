// FileHandle: the POSIX file calls behind the program's files and serial ports.
#include "FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int OpenFile(const std::string& path, int mode) {
  // O_NONBLOCK only for the open itself: a serial port whose carrier line is down would otherwise keep
  // open() waiting for ever.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (mode == 1) {
    flags |= O_RDONLY;
  } else if (mode == 2) {
    flags |= O_RDWR | O_CREAT;
  } else {
    return -1;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  int status = ::fcntl(fd, F_GETFL);
  if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  if (mode == 2) ::lseek(fd, 0, SEEK_END);  // fails harmlessly on a port
  return fd;
}

long ReadFile(int fd, void* buffer, size_t count) {
  ssize_t got;
  do {
    got = ::read(fd, buffer, count);
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

bool WriteAll(int fd, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t done = ::write(fd, next, count);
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
  if (fd >= 0) ::close(fd);  // not retried on EINTR: Linux has released the descriptor already
}

}  // namespace platform
