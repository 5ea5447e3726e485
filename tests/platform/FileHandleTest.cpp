// Tests of the POSIX file layer: open modes, descriptor flags, complete writes, 64-bit positions.
#include "FileHandle.h"
#include "PseudoTerminal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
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
  EXPECT_TRUE(HeldOpen(path));
  for (int mode : {1, 2}) {
    EXPECT_FALSE(OpensInChild(path, mode)) << mode;
    EXPECT_EQ(OpenFile(path, mode), -1) << mode;
  }
  ASSERT_TRUE(WriteAll(held, "x", 1));
  CloseFile(held);
  EXPECT_EQ(Dir.Read("new.txt"), "x");
  EXPECT_FALSE(HeldOpen(path));
}

TEST_F(FileHandle, HeldOpenSeesReadersAndWritersOfAnyProcess) {
  Dir.Write("a.txt", "abc");
  const std::string path = Dir.Path("a.txt");
  EXPECT_FALSE(HeldOpen(path));
  EXPECT_FALSE(HeldOpen(Dir.Path("missing")));
  EXPECT_FALSE(HeldOpen("/dev/null"));
  for (int mode : {1, 2}) {
    int held = OpenFile(path, mode);
    ASSERT_GE(held, 0);
    EXPECT_TRUE(HeldOpen(path)) << mode;
    EXPECT_TRUE(InChild([&] { return HeldOpen(path); })) << mode;
    CloseFile(held);
    EXPECT_FALSE(HeldOpen(path)) << mode;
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
