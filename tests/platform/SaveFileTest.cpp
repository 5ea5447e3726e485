// SaveFileTest: a save that fails at any system call leaves the old bytes and says so; one that succeeds leaves
// the file's owner, group, permissions and links as they were.
#include "SaveFile.h"

#include "FailingCalls.h"
#include "Restrictions.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

const char OldBytes[] = "PRINT \"old\"\r\nEND";

class SaveFileTest : public testing::Test {
 protected:
  std::string Path(const char* name = "p.vxp") const { return Dir.Path(name); }

  struct stat Status(const char* name = "p.vxp") const {
    struct stat status {};
    EXPECT_EQ(::stat(Path(name).c_str(), &status), 0) << name;
    return status;
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path("")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The old file, with a second name when the save must write into it in place.
  void WriteOld(bool linked) {
    Dir.Write("p.vxp", OldBytes);
    if (linked) {
      ASSERT_EQ(::link(Path().c_str(), Path("link.vxp").c_str()), 0);
    }
  }

  std::vector<std::string> OldEntries(bool linked) const {
    return linked ? std::vector<std::string>{"link.vxp", "p.vxp"} : std::vector<std::string>{"p.vxp"};
  }

  TTempDir Dir;
};

// A text that comes in many writes: a fault after the first ones leaves part of the new bytes written.
std::string NewBytes() {
  std::string text;
  for (int line = 0; line < 400; ++line) text += "A$ = \"line " + std::to_string(line) + "\"\r\n";
  return text + "END";
}

using TFault = TFailingCalls::TFault TFailingCalls::*;

struct TFaultCase {
  const char* Name;
  TFault Call;
  int Error;
  int After;    // calls of it that succeed first
  bool Linked;  // a hard link: the file is written in place
  bool Saved;   // the save gets past the fault: an interrupted call made again, another way to write
};

// Each call of a save failing once, in the replace and in the write in place, with the bytes written a piece at
// a time: the save ends with the new bytes whole, or with the old file as it was and a message that says why.
TEST_F(SaveFileTest, EachCallFailingOnceSavesWholeOrKeepsTheOldBytes) {
  const TFaultCase cases[] = {
      {"first write, full disk", &TFailingCalls::Write, ENOSPC, 0, false, false},
      {"later write, full disk", &TFailingCalls::Write, ENOSPC, 3, false, false},
      {"later write, I/O error", &TFailingCalls::Write, EIO, 3, false, false},
      {"sync of the new file", &TFailingCalls::Fsync, EIO, 0, false, false},
      {"close of the new file", &TFailingCalls::Close, EIO, 0, false, false},
      {"rename", &TFailingCalls::Rename, EIO, 0, false, false},
      {"owner", &TFailingCalls::Fchown, EIO, 0, false, false},
      {"permissions", &TFailingCalls::Fchmod, EIO, 0, false, false},
      {"creation of the new file", &TFailingCalls::Open, ENOSPC, 1, false, false},
      {"status of the old file", &TFailingCalls::FstatAt, EIO, 0, false, false},
      {"in place: first write", &TFailingCalls::Write, ENOSPC, 0, true, false},
      {"in place: later write", &TFailingCalls::Write, ENOSPC, 3, true, false},
      {"in place: later write, I/O error", &TFailingCalls::Write, EIO, 3, true, false},
      {"in place: sync", &TFailingCalls::Fsync, EIO, 0, true, false},
      {"in place: cut to length", &TFailingCalls::Ftruncate, EIO, 0, true, false},
      {"in place: seek", &TFailingCalls::Lseek, EIO, 0, true, false},
      {"in place: read of the old bytes", &TFailingCalls::Read, EIO, 0, true, false},
      {"in place: open", &TFailingCalls::Open, EACCES, 1, true, false},
      {"in place: close", &TFailingCalls::Close, EIO, 0, true, false},
      {"interrupted write", &TFailingCalls::Write, EINTR, 2, false, true},
      {"interrupted sync", &TFailingCalls::Fsync, EINTR, 0, false, true},
      {"interrupted rename", &TFailingCalls::Rename, EINTR, 0, false, true},
      {"interrupted owner", &TFailingCalls::Fchown, EINTR, 0, false, true},
      {"interrupted open", &TFailingCalls::Open, EINTR, 0, false, true},
      {"interrupted close", &TFailingCalls::Close, EINTR, 0, false, true},
      {"owner cannot be kept: in place", &TFailingCalls::Fchown, EPERM, 0, false, true},
      {"folder takes no new file: in place", &TFailingCalls::Open, EACCES, 1, false, true},
      {"in place: interrupted write", &TFailingCalls::Write, EINTR, 2, true, true},
      {"in place: interrupted cut", &TFailingCalls::Ftruncate, EINTR, 0, true, true},
      {"in place: interrupted read", &TFailingCalls::Read, EINTR, 0, true, true},
  };
  const std::string text = NewBytes();
  for (const TFaultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(Path("link.vxp"));
    WriteOld(c.Linked);
    const ino_t inode = Status().st_ino;
    std::string error;
    {
      TFailingCalls calls;
      calls.ShortWrite = 1000;
      (calls.*c.Call).Error = c.Error;
      (calls.*c.Call).After = c.After;
      (calls.*c.Call).Times = 1;
      EXPECT_EQ(platform::SaveFile(Path(), text, error), c.Saved) << error;
      EXPECT_GT((calls.*c.Call).Calls, c.After) << "the fault was never reached";
    }
    const std::string expected = c.Saved ? text : OldBytes;
    EXPECT_EQ(Dir.Read("p.vxp"), expected);
    if (c.Linked) {
      EXPECT_EQ(Dir.Read("link.vxp"), expected);
    }
    EXPECT_EQ(Entries(), OldEntries(c.Linked));
    if (c.Saved) continue;
    EXPECT_EQ(Status().st_ino, inode);
    EXPECT_NE(error.find("\"" + Path() + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(c.Error)), std::string::npos) << error;
    EXPECT_NE(error.find("left as it was"), std::string::npos) << error;
  }
}

// A write in place that fails and whose old bytes cannot be written back either must not claim the old file.
TEST_F(SaveFileTest, AWriteBackThatFailsIsReported) {
  WriteOld(true);
  std::string error;
  {
    TFailingCalls calls;
    calls.Write.Error = ENOSPC;
    EXPECT_FALSE(platform::SaveFile(Path(), NewBytes(), error));
  }
  EXPECT_EQ(error.find("left as it was"), std::string::npos) << error;
  EXPECT_NE(error.find("old text back failed"), std::string::npos) << error;
}

// A file that grows past what the disk has left: the replace and the write in place.
TEST_F(SaveFileTest, AFullDiskKeepsTheOldBytes) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "in place" : "replace");
    std::filesystem::remove(Path("link.vxp"));
    WriteOld(linked);
    std::string error;
    {
      TFileSizeLimit full(4096);
      ASSERT_TRUE(full.Set);
      EXPECT_FALSE(platform::SaveFile(Path(), NewBytes(), error));
    }
    EXPECT_EQ(Dir.Read("p.vxp"), OldBytes);
    EXPECT_EQ(Entries(), OldEntries(linked));
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  }
}

TEST_F(SaveFileTest, TheReplaceKeepsOwnerGroupAndPermissions) {
  WriteOld(false);
  // Root can give the file to anyone; another user only to a group of its own.
  uid_t owner = ::geteuid();
  gid_t group = ::getegid();
  if (owner == 0) {
    owner = 1234;
    group = 5678;
  } else {
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    for (int i = 0; i < count; ++i)
      if (groups[i] != group) group = groups[i];
  }
  ASSERT_EQ(::chown(Path().c_str(), owner, group), 0) << std::strerror(errno);
  ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
  const ino_t inode = Status().st_ino;
  std::string error;
  ASSERT_TRUE(platform::SaveFile(Path(), "PRINT 1", error)) << error;
  const struct stat status = Status();
  EXPECT_EQ(Dir.Read("p.vxp"), "PRINT 1");
  EXPECT_NE(status.st_ino, inode) << "not replaced";
  EXPECT_EQ(status.st_uid, owner);
  EXPECT_EQ(status.st_gid, group);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Where the new file could not be given the old one's owner, the bytes go into the old file itself.
TEST_F(SaveFileTest, AFileOfAnotherOwnerIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  WriteOld(false);
  ASSERT_EQ(::chown(Path().c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(Path().c_str(), 0666), 0);
  const ino_t inode = Status().st_ino;
  std::string error;
  {
    TWithoutCapabilities user({CAP_CHOWN});
    ASSERT_TRUE(user.Dropped);
    ASSERT_TRUE(platform::SaveFile(Path(), "PRINT 1", error)) << error;
  }
  const struct stat status = Status();
  EXPECT_EQ(Dir.Read("p.vxp"), "PRINT 1");
  EXPECT_EQ(status.st_ino, inode);
  EXPECT_EQ(status.st_uid, 1234u);
  EXPECT_EQ(status.st_gid, 5678u);
  EXPECT_EQ(Entries(), OldEntries(false));
}

TEST_F(SaveFileTest, EveryHardLinkSeesTheNewBytes) {
  WriteOld(true);
  std::string error;
  for (const std::string& text : {std::string("PRINT 1"), NewBytes(), std::string()}) {
    ASSERT_TRUE(platform::SaveFile(Path(), text, error)) << error;
    EXPECT_EQ(Dir.Read("p.vxp"), text);
    EXPECT_EQ(Dir.Read("link.vxp"), text);
  }
  EXPECT_EQ(Status().st_nlink, 2u);
}

// The folder takes no new file, the file itself can be written: it is saved in place.
TEST_F(SaveFileTest, AWritableFileInAReadOnlyFolderIsSavedInPlace) {
  WriteOld(false);
  const ino_t inode = Status().st_ino;
  ASSERT_EQ(::chmod(Path("").c_str(), 0555), 0);
  std::string error;
  bool saved;
  {
    TWithoutCapabilities user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
    saved = platform::SaveFile(Path(), NewBytes(), error);
  }
  ::chmod(Path("").c_str(), 0755);
  EXPECT_TRUE(saved) << error;
  EXPECT_EQ(Dir.Read("p.vxp"), NewBytes());
  EXPECT_EQ(Status().st_ino, inode);
  EXPECT_EQ(Entries(), OldEntries(false));
}

// A file not there yet is made with the permissions of any new file; a dangling link gets its target made.
TEST_F(SaveFileTest, AMissingFileIsCreated) {
  const mode_t mask = ::umask(022);
  std::string error;
  EXPECT_TRUE(platform::SaveFile(Path(), "PRINT 1", error)) << error;
  std::filesystem::create_symlink(Path("target.vxp"), Path("link.vxp"));
  EXPECT_TRUE(platform::SaveFile(Path("link.vxp"), "PRINT 2", error)) << error;
  ::umask(mask);
  EXPECT_EQ(Dir.Read("p.vxp"), "PRINT 1");
  EXPECT_EQ(Status().st_mode & 07777, 0644u);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.vxp")));
  EXPECT_EQ(Dir.Read("target.vxp"), "PRINT 2");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"link.vxp", "p.vxp", "target.vxp"}));
}

TEST_F(SaveFileTest, WhatCannotBeCreatedIsReported) {
  std::filesystem::create_directory(Path("folder.vxp"));
  std::string error;
  EXPECT_FALSE(platform::SaveFile(Path("folder.vxp"), "PRINT 1", error));
  EXPECT_NE(error.find(std::strerror(EISDIR)), std::string::npos) << error;
  EXPECT_FALSE(platform::SaveFile(Path("missing/p.vxp"), "PRINT 1", error));
  EXPECT_NE(error.find("Cannot create file \"" + Path("missing/p.vxp") + "\""), std::string::npos) << error;
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.vxp"}));
}

}  // namespace
