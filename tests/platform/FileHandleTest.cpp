// Tests of the POSIX file layer: open modes, descriptor flags, complete writes, 64-bit positions.
#include "FileHandle.h"
#include "FailingCalls.h"
#include "PseudoTerminal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

class FileHandle : public testing::Test {
 protected:
  TTempDir Dir;

  std::string ReadAll(int fd) {
    std::string all;
    char buffer[100];
    long got;
    while ((got = ReadFile(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(got));
    return all;
  }
};

// Runs check in a child process; its result, or false when the child did not end normally.
template <typename TCheck>
bool InChild(TCheck check) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(check() ? 0 : 1);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OpensInChild(const std::string& path, int mode) {
  return InChild([&] { return OpenFile(path, mode) >= 0; });
}

bool Exclusive(int fd) {
  int exclusive = -1;
  EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
  return exclusive == 1;
}

TEST_F(FileHandle, ModeOneReadsAnExistingFileOnly) {
  EXPECT_EQ(OpenFile(Dir.Path("missing"), 1), -1);
  EXPECT_FALSE(Dir.Exists("missing"));

  Dir.Write("a.txt", "abc");
  int fd = OpenFile(Dir.Path("a.txt"), 1);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(SeekFile(fd, 0, SEEK_CUR), 0);
  EXPECT_EQ(ReadAll(fd), "abc");
  EXPECT_FALSE(WriteAll(fd, "x", 1));
  CloseFile(fd);
  EXPECT_EQ(Dir.Read("a.txt"), "abc");
}

TEST_F(FileHandle, ModeTwoCreatesOrKeepsAndStandsAtTheEnd) {
  mode_t old = ::umask(022);
  int fd = OpenFile(Dir.Path("new.txt"), 2);
  ::umask(old);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, 0);
  CloseFile(fd);

  Dir.Write("old.txt", "12345");
  fd = OpenFile(Dir.Path("old.txt"), 2);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(SeekFile(fd, 0, SEEK_CUR), 5);
  EXPECT_TRUE(WriteAll(fd, "67", 2));
  EXPECT_EQ(SeekFile(fd, 1, SEEK_SET), 1);
  EXPECT_TRUE(WriteAll(fd, "X", 1));  // writes where the position is, not always at the end
  CloseFile(fd);
  EXPECT_EQ(Dir.Read("old.txt"), "1X34567");
}

TEST_F(FileHandle, RefusesFoldersAndUnknownModes) {
  for (int mode : {1, 2}) EXPECT_EQ(OpenFile(Dir.Path(""), mode), -1) << mode;
  Dir.Write("a.txt", "abc");
  for (int mode : {0, 3, -1}) EXPECT_EQ(OpenFile(Dir.Path("a.txt"), mode), -1) << mode;
}

TEST_F(FileHandle, DescriptorIsCloseOnExecAndBlocking) {
  Dir.Write("a.txt", "abc");
  TPseudoTerminal pty;
  for (const std::string& path : {Dir.Path("a.txt"), pty.SlavePath}) {
    int fd = OpenFile(path, 2);
    ASSERT_GE(fd, 0) << path;
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << path;
    // The open does not wait for a carrier line, but reads and writes afterwards do wait.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << path;
    CloseFile(fd);
  }
}

// One file opened twice, by this process and by another: readers share it, a writer has it alone, and an open
// that is refused leaves the file and the holder's position as they were.
TEST_F(FileHandle, AFileIsSharedForReadingOnly) {
  const struct {
    int Held;
    int Second;
    bool Shared;
  } cases[] = {{1, 1, true}, {1, 2, false}, {2, 1, false}, {2, 2, false}};
  const std::string path = Dir.Path("a.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "held in mode " << c.Held << ", opened in mode " << c.Second);
    Dir.Write("a.txt", "abc\n");
    int held = OpenFile(path, c.Held);
    ASSERT_GE(held, 0);
    int64_t position = SeekFile(held, 0, SEEK_CUR);
    EXPECT_EQ(OpensInChild(path, c.Second), c.Shared);
    int second = OpenFile(path, c.Second);
    EXPECT_EQ(second >= 0, c.Shared);
    EXPECT_EQ(Dir.Read("a.txt"), "abc\n");
    EXPECT_EQ(SeekFile(held, 0, SEEK_CUR), position);
    CloseFile(second);
    EXPECT_EQ(OpensInChild(path, 2), false);
    CloseFile(held);
    // Closing lets go.
    EXPECT_TRUE(OpensInChild(path, 2));
  }
}

// A file that mode 2 creates is held from the moment it appears under its name.
TEST_F(FileHandle, ACreatedFileIsHeldAtOnce) {
  const std::string path = Dir.Path("new.txt");
  int held = OpenFile(path, 2);
  ASSERT_GE(held, 0);
  EXPECT_TRUE(Dir.Exists("new.txt"));
  EXPECT_EQ(RemoveFile(path), TRemoved::Refused);
  for (int mode : {1, 2}) {
    EXPECT_FALSE(OpensInChild(path, mode)) << mode;
    EXPECT_EQ(OpenFile(path, mode), -1) << mode;
  }
  ASSERT_TRUE(WriteAll(held, "x", 1));
  CloseFile(held);
  EXPECT_EQ(Dir.Read("new.txt"), "x");
}

// A child process that holds path open in a mode until it is destroyed.
class THolder {
 public:
  THolder(const std::string& path, int mode) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(Release) != 0) return;
    Child = ::fork();
    if (Child == 0) {
      ::close(Release[1]);
      char byte = OpenFile(path, mode) >= 0 ? 'y' : 'n';
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(Release[0], &byte, 1);  // until the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(Release[0]);
    char byte = 0;
    Holds = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
    ::close(ready[0]);
  }
  ~THolder() {
    ::close(Release[1]);
    int status = 0;
    if (Child > 0) ::waitpid(Child, &status, 0);
  }
  THolder(const THolder&) = delete;
  THolder& operator=(const THolder&) = delete;
  bool Holds = false;

 private:
  pid_t Child = -1;
  int Release[2] = {-1, -1};
};

// A file held open in either mode, by this process or another, is not deleted; once let go it is.
TEST_F(FileHandle, RemoveFileRefusesAFileHeldByAnyProcess) {
  const std::string path = Dir.Path("a.txt");
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Dir.Write("a.txt", "abc");
    int held = OpenFile(path, mode);
    ASSERT_GE(held, 0);
    EXPECT_EQ(RemoveFile(path), TRemoved::Refused);
    CloseFile(held);
    {
      THolder other(path, mode);
      ASSERT_TRUE(other.Holds);
      EXPECT_EQ(RemoveFile(path), TRemoved::Refused);
      EXPECT_EQ(Dir.Read("a.txt"), "abc");
    }
    EXPECT_EQ(RemoveFile(path), TRemoved::Removed);
    EXPECT_FALSE(Dir.Exists("a.txt"));
  }
}

// The delete holds the file's lock from its check to the unlink: an open at that moment, for reading or
// writing, is refused, and never gets a file that has lost its name.
TEST_F(FileHandle, AnOpenDuringRemoveFileIsRefused) {
  const std::string path = Dir.Path("a.txt");
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Dir.Write("a.txt", "abc");
    int other = -2;
    TFailingCalls calls;
    calls.Unlink.During = [&] { other = OpenFile(path, mode); };
    EXPECT_EQ(RemoveFile(path), TRemoved::Removed);
    EXPECT_EQ(other, -1);
    EXPECT_FALSE(Dir.Exists("a.txt"));
    CloseFile(other);
  }
}

// Between an open and its lock another program removes the file, or puts another in its place: the open
// takes the name again. A writer writes into the file that the name has, a reader reads it or finds none.
TEST_F(FileHandle, AnOpenChecksTheNameAfterItsLock) {
  const std::string path = Dir.Path("a.txt");
  const struct {
    int Mode;
    bool Replaced;
    bool Opens;
    const char* Contents;  // after a write of "new" in mode 2
  } cases[] = {
      {1, false, false, nullptr}, {1, true, true, "theirs"}, {2, false, true, "new"}, {2, true, true, "theirsnew"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << (c.Replaced ? ", replaced" : ", removed"));
    Dir.Write("a.txt", "old");
    int fd = -1;
    {
      TFailingCalls calls;
      calls.Flock.During = [&] {
        if (c.Replaced) {
          Dir.Write("b.txt", "theirs");
          ASSERT_EQ(::rename(Dir.Path("b.txt").c_str(), path.c_str()), 0);
        } else {
          ASSERT_EQ(RemoveFile(path), TRemoved::Removed);
        }
      };
      fd = OpenFile(path, c.Mode);
    }
    EXPECT_EQ(fd >= 0, c.Opens);
    if (fd < 0 || !c.Opens) {
      CloseFile(fd);
      continue;
    }
    if (c.Mode == 1) {
      EXPECT_EQ(ReadAll(fd), c.Contents);
    } else {
      EXPECT_TRUE(WriteAll(fd, "new", 3));
    }
    CloseFile(fd);
    EXPECT_EQ(Dir.Read("a.txt"), c.Contents);
  }
}

// Where the file system has no unnamed files, a created file is locked before it gets its name: a reader at
// that moment finds no file, where it used to open it empty and make the creator's lock fail. A creation that
// fails on the way leaves nothing in the folder; a name that another program gives meanwhile is not replaced.
TEST_F(FileHandle, CreatingWithoutUnnamedFiles) {
  const std::string path = Dir.Path("new.txt");
  const struct {
    const char* What;
    void (*Arrange)(TFailingCalls&);
    bool Opens;
    const char* Contents;  // after a write of "x"
  } cases[] = {
      {"created", [](TFailingCalls&) {}, true, "x"},
      {"no rename without replacing", [](TFailingCalls& f) { f.Rename.Error = EINVAL; }, true, "x"},
      {"rename fails", [](TFailingCalls& f) { f.Rename.Error = EIO; }, false, nullptr},
      {"link fails",
       [](TFailingCalls& f) {
         f.Rename.Error = EINVAL;
         f.LinkAt.Error = EIO;
       },
       false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove(path);
    int reader = -2;
    int fd = -1;
    {
      TFailingCalls calls;
      calls.OpenFlags = O_TMPFILE;
      calls.Open.Error = EOPNOTSUPP;
      c.Arrange(calls);
      calls.Flock.During = [&] { reader = OpenFile(path, 1); };
      fd = OpenFile(path, 2);
      EXPECT_EQ(calls.Open.Calls, 1);  // the unnamed file was asked for, and refused
    }
    EXPECT_EQ(reader, -1);
    EXPECT_EQ(fd >= 0, c.Opens);
    if (fd >= 0) {
      EXPECT_EQ(OpenFile(path, 1), -1);
      EXPECT_TRUE(WriteAll(fd, "x", 1));
      CloseFile(fd);
      EXPECT_EQ(Dir.Read("new.txt"), c.Contents);
    }
    EXPECT_EQ(Dir.Entries(), c.Opens ? std::vector<std::string>{"new.txt"} : std::vector<std::string>{});
  }
  // Another program creates the name first: its file is kept and opened.
  TFailingCalls calls;
  calls.OpenFlags = O_TMPFILE;
  calls.Open.Error = EOPNOTSUPP;
  calls.Flock.During = [&] { Dir.Write("new.txt", "theirs"); };
  int fd = OpenFile(path, 2);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(WriteAll(fd, "x", 1));
  CloseFile(fd);
  EXPECT_EQ(Dir.Read("new.txt"), "theirsx");
  EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"new.txt"});
}

// A link to a missing file, through a chain of links: mode 2 creates the file where the links point, locked
// before it has its name as any created file, and leaves nothing else behind.
TEST_F(FileHandle, ALinkToAMissingFileCreatesItsTarget) {
  ASSERT_EQ(::symlink("second", Dir.Path("first").c_str()), 0);
  ASSERT_EQ(::symlink("target.txt", Dir.Path("second").c_str()), 0);
  const std::string link = Dir.Path("first");
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
    std::filesystem::remove(Dir.Path("target.txt"));
    int reader = -2;
    int fd = -1;
    {
      TFailingCalls calls;
      if (!unnamed) {
        calls.OpenFlags = O_TMPFILE;
        calls.Open.Error = EOPNOTSUPP;
      }
      // The third naming is the target's: the two links are there already and refuse a name.
      TFailingCalls::TFault& naming = unnamed ? calls.LinkAt : calls.Rename;
      naming.DuringCall = 2;
      naming.During = [&] { reader = OpenFile(link, 1); };
      fd = OpenFile(link, 2);
      EXPECT_EQ(naming.Calls, 3);
    }
    ASSERT_GE(fd, 0);
    EXPECT_EQ(reader, -1);
    EXPECT_EQ(OpenFile(link, 1), -1);
    EXPECT_TRUE(WriteAll(fd, "x", 1));
    CloseFile(fd);
    EXPECT_EQ(Dir.Read("target.txt"), "x");
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"first", "second", "target.txt"}));
  }
}

// A serial port opens once in either mode, for this process and others; the terminal's exclusive mode keeps
// out programs that do not look at the lock, and is given up on close.
TEST_F(FileHandle, APortOpensOnce) {
  TPseudoTerminal pty;
  for (int held : {1, 2}) {
    for (int second : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "held in mode " << held << ", opened in mode " << second);
      int port = OpenFile(pty.SlavePath, held);
      ASSERT_GE(port, 0);
      EXPECT_TRUE(Exclusive(port));
      EXPECT_EQ(OpenFile(pty.SlavePath, second), -1);
      EXPECT_FALSE(OpensInChild(pty.SlavePath, second));
      EXPECT_TRUE(Exclusive(port));  // the refused open did not take it away from the holder
      CloseFile(port);
    }
  }
  int plain = ::open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(plain, 0);
  EXPECT_FALSE(Exclusive(plain));
  ::close(plain);
}

TEST_F(FileHandle, AHeldPortRefusesOtherProgramsOpens) {
  TPseudoTerminal pty;
  ASSERT_EQ(::chmod(pty.SlavePath.c_str(), 0666), 0);
  int port = OpenFile(pty.SlavePath, 2);
  ASSERT_GE(port, 0);
  // Refused with "busy" for any user but the administrator, whom the terminal lets through.
  EXPECT_TRUE(InChild([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
    int fd = ::open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return fd < 0 && errno == EBUSY;
  }));
  CloseFile(port);
}

TEST_F(FileHandle, DevicesAreNotHeld) {
  int first = OpenFile("/dev/null", 2);
  int second = OpenFile("/dev/null", 2);
  EXPECT_GE(first, 0);
  EXPECT_GE(second, 0);
  CloseFile(first);
  CloseFile(second);
}

TEST_F(FileHandle, SizeAndPositionsBeyondFourGigabytes) {
  int fd = OpenFile(Dir.Path("big"), 2);
  ASSERT_GE(fd, 0);
  const int64_t far = (int64_t{1} << 32) + 10;
  EXPECT_EQ(SeekFile(fd, far, SEEK_SET), far);
  EXPECT_TRUE(WriteAll(fd, "z", 1));  // a sparse file: no disc space is used
  int64_t size = 0;
  EXPECT_TRUE(FileSize(fd, size));
  EXPECT_EQ(size, far + 1);
  EXPECT_EQ(SeekFile(fd, -1, SEEK_SET), -1);
  EXPECT_EQ(SeekFile(fd, 0, SEEK_CUR), far + 1);
  CloseFile(fd);
}

TEST_F(FileHandle, APortHasNoSizeAndNoPosition) {
  TPseudoTerminal pty;
  int fd = OpenFile(pty.SlavePath, 2);
  ASSERT_GE(fd, 0);
  int64_t size = 0;
  EXPECT_FALSE(FileSize(fd, size));
  EXPECT_EQ(SeekFile(fd, 0, SEEK_CUR), -1);
  CloseFile(fd);
}

// A write that the system cuts short is a failure, not a success with bytes missing.
TEST_F(FileHandle, ShortWriteIsReportedAsFailure) {
  int fd = OpenFile(Dir.Path("limited"), 2);
  ASSERT_GE(fd, 0);
  const std::string bytes(5000, 'q');
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool written = WriteAll(fd, bytes.data(), bytes.size());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  int64_t size = 0;
  EXPECT_TRUE(FileSize(fd, size));
  EXPECT_EQ(size, 1000);  // the first write went through in part, the loop asked for the rest
  CloseFile(fd);
}

TEST_F(FileHandle, FullNonBlockingPipeIsAFailure) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string bytes(1 << 20, 'p');
  EXPECT_FALSE(WriteAll(ends[1], bytes.data(), bytes.size()));
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST_F(FileHandle, LargeWriteArrivesWhole) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  std::string bytes(4 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread reader([&] {
    received = ReadAll(ends[0]);
  });
  EXPECT_TRUE(WriteAll(ends[1], bytes.data(), bytes.size()));
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_TRUE(received == bytes);
}

TEST_F(FileHandle, EmptyWriteSucceeds) {
  int fd = OpenFile(Dir.Path("e"), 2);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(WriteAll(fd, "", 0));
  CloseFile(fd);
}

}  // namespace
