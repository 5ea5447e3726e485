// Tests of the POSIX file layer: open modes, descriptor flags, complete writes, 64-bit positions.
#include "FileHandle.h"
#include "PseudoTerminal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
