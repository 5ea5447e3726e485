// SaveFile: a new file that takes the old one's place, or the old file rewritten with its bytes kept to put back.
#include "SaveFile.h"

#include "FileHandle.h"
#include "SystemCalls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The file that a chain of symbolic links leads to (it need not exist yet); path itself when it is no link.
std::string FollowLinks(std::string path) {
  std::error_code failed;
  for (int hop = 0; hop < 40 && std::filesystem::is_symlink(path, failed); ++hop) {
    const std::filesystem::path link = std::filesystem::read_symlink(path, failed);
    if (failed) break;
    path = (std::filesystem::path(path).parent_path() / link).string();
  }
  return path;
}

std::string NewSuffix() {
  static std::mt19937 random{std::random_device{}()};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix(8, '0');
  for (char& c : suffix) c = digits[random() % 36];
  return suffix;
}

// Writes bytes as the whole file from its start, cut to their length, and syncs them to the disk.
bool PutBytes(int fd, std::string_view bytes) {
  return Retrying([&] { return Sys().Lseek(fd, 0, SEEK_SET); }) == 0 && WriteAll(fd, bytes.data(), bytes.size()) &&
         Retrying([&] { return Sys().Ftruncate(fd, static_cast<off_t>(bytes.size())); }) == 0 &&
         Retrying([&] { return Sys().Fsync(fd); }) == 0;
}

enum TOutcome { oSaved, oFailed, oInPlace };  // oInPlace: the replace would lose something; nothing was changed

class TSave {
 public:
  TSave(const std::string& path, std::string_view bytes, std::string& error)
      : Path(path), Target(FollowLinks(path)), Bytes(bytes), Error(error) {
    const std::filesystem::path target(Target);
    Folder = target.has_parent_path() ? target.parent_path().string() : ".";
    Name = target.filename().string();
  }
  TSave(const TSave&) = delete;
  TSave& operator=(const TSave&) = delete;
  ~TSave() {
    if (FolderFd >= 0) Sys().Close(FolderFd);
  }

  bool Run() {
    struct stat old {};
    if (Sys().FstatAt(AT_FDCWD, Target.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return Failed("Cannot write file", errno, true);
      if (!OpenFolder()) return Failed("Cannot create file", errno);
      return Replace(nullptr) == oSaved;
    }
    if (!S_ISREG(old.st_mode)) return Failed("Cannot write file", S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    // A folder that cannot be read cannot be synced after the replace; the file may still be written.
    if (!OpenFolder() && errno != EACCES) return Failed("Cannot write file", errno, true);
    if (FolderFd >= 0 && old.st_nlink == 1) {
      const TOutcome outcome = Replace(&old);
      if (outcome != oInPlace) return outcome == oSaved;
    }
    return WriteInPlace();
  }

 private:
  bool OpenFolder() {
    FolderFd = Retrying([&] { return Sys().Open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    return FolderFd >= 0;
  }

  bool Failed(const char* what, int error, bool kept = false) {
    Error = std::string(what) + " \"" + Path + "\". " + std::strerror(error) + ".";
    if (kept) Error += " The file was left as it was.";
    return false;
  }

  // The new bytes in a file of their own beside the old one, which it then replaces; old is the old file's
  // status, nullptr when there is none.
  TOutcome Replace(const struct stat* old) {
    const char* what = old ? "Cannot write file" : "Cannot create file";
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp = "." + Name + "." + NewSuffix();
      fd = Retrying([&] {
        return Sys().OpenAt(FolderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
      });
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      if (old && (errno == EACCES || errno == EPERM)) return oInPlace;
      Failed(what, errno, old != nullptr);
      return oFailed;
    }
    const std::string tempPath = Folder + "/" + temp;
    const auto discard = [&](int error, bool open) {
      if (open) Sys().Close(fd);
      Sys().Unlink(tempPath.c_str());
      errno = error;
    };
    // The owner first: a change of owner may clear the set-id bits of the mode.
    if (old && Retrying([&] { return Sys().Fchown(fd, old->st_uid, old->st_gid); }) != 0) {
      const int error = errno;
      discard(error, true);
      if (error == EPERM) return oInPlace;
      Failed(what, error, true);
      return oFailed;
    }
    if ((old && Retrying([&] { return Sys().Fchmod(fd, old->st_mode & 07777); }) != 0) ||
        !WriteAll(fd, Bytes.data(), Bytes.size()) || Retrying([&] { return Sys().Fsync(fd); }) != 0) {
      discard(errno, true);
      Failed(what, errno, old != nullptr);
      return oFailed;
    }
    if (Sys().Close(fd) != 0 && errno != EINTR) {
      discard(errno, false);
      Failed(what, errno, old != nullptr);
      return oFailed;
    }
    if (Retrying([&] { return Sys().Rename(tempPath.c_str(), Target.c_str()); }) != 0) {
      discard(errno, false);
      Failed(what, errno, old != nullptr);
      return oFailed;
    }
    // The new name must reach the disk as well; a file system that cannot sync folders says EINVAL.
    if (Retrying([&] { return Sys().Fsync(FolderFd); }) != 0 && errno != EINVAL) {
      Failed(what, errno);
      return oFailed;
    }
    return oSaved;
  }

  // The new bytes written into the old file, whose own bytes are kept to be written back when that fails.
  bool WriteInPlace() {
    int fd = Retrying([&] { return Sys().Open(Target.c_str(), O_RDWR | O_CLOEXEC, 0); });
    if (fd < 0) return Failed("Cannot write file", errno, true);
    std::string before;
    char buffer[65536];
    long got;
    while ((got = ReadFile(fd, buffer, sizeof buffer)) > 0) before.append(buffer, static_cast<size_t>(got));
    if (got < 0) {
      const int error = errno;
      Sys().Close(fd);
      return Failed("Cannot write file", error, true);
    }
    int error;
    if (PutBytes(fd, Bytes)) {
      if (Sys().Close(fd) == 0 || errno == EINTR) return true;
      error = errno;
      fd = Retrying([&] { return Sys().Open(Target.c_str(), O_WRONLY | O_CLOEXEC, 0); });
    } else {
      error = errno;
    }
    const bool restored = fd >= 0 && PutBytes(fd, before);
    const int restoreError = errno;
    if (fd >= 0) Sys().Close(fd);
    if (restored) return Failed("Cannot write file", error, true);
    Failed("Cannot write file", error);
    Error += std::string(" Writing its old text back failed as well: ") + std::strerror(restoreError) + ".";
    return false;
  }

  const std::string& Path;
  const std::string Target;
  const std::string_view Bytes;
  std::string& Error;
  std::string Folder, Name;
  int FolderFd = -1;
};

}  // namespace

bool SaveFile(const std::string& path, std::string_view bytes, std::string& error) {
  return TSave(path, bytes, error).Run();
}

}  // namespace platform
