// SaveTest: a save replaces the program file whole; one that cannot be completed leaves the old file as it was.
#include "IdeFixture.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

using platform::mrNo;
using platform::mrOk;

const char OldProgram[] = "PRINT \"old\"\r\nEND";

class SaveTest : public IdeTest {
 protected:
  void TearDown() override {
    if (Mounted) ::umount2(ProgramFolder().c_str(), MNT_DETACH);
    IdeTest::TearDown();
  }

  // The program folder becomes a small file system of its own; false (with the reason) where none can be mounted.
  bool MountProgramFolder(const char* options, std::string& reason) {
    if (::mount("tmpfs", ProgramFolder().c_str(), "tmpfs", 0, options) != 0) {
      reason = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
      return false;
    }
    Mounted = true;
    return true;
  }

  void OpenOld(ide::TForm1& w) {
    Dir.Write("VARNEX programs/p.vxp", OldProgram);
    Dialogs.Queue(mrOk, Path());
    w.Openscript1Click();
  }

  // Edits the program and saves it with F2; the save must fail with one message that names the file.
  void SaveFails(ide::TForm1& w, const std::string& added) {
    w.Memo->moveCursor(QTextCursor::End);
    w.Memo->insertPlainText(QString::fromStdString(added));
    Dialogs.Queue(mrOk);
    Key(w.Memo, Qt::Key_F2);
    const std::vector<std::string> messages = Shown("MessageDlg");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"" + Path() + "\""), std::string::npos) << messages[0];
    EXPECT_EQ(Dir.Read("VARNEX programs/p.vxp"), OldProgram);

    // The save of the close fails alike; the user declines another name and the old file stays.
    Dialogs.Queue(mrOk);
    Dialogs.Queue(mrNo);
    w.close();
    EXPECT_EQ(Shown("MessageDlg").size(), 3u);
    EXPECT_EQ(Dir.Read("VARNEX programs/p.vxp"), OldProgram);
  }

  std::string Path() const { return ProgramFolder() + "/p.vxp"; }

  bool Mounted = false;
};

// Root may write into any folder: a file system mounted read-only stands in for the folder then.
TEST_F(SaveTest, AFolderThatCannotBeWrittenKeepsTheOldFile) {
  ide::TForm1& w = NewWindow();
  if (::geteuid() == 0) {
    std::string reason;
    if (!MountProgramFolder("size=1m", reason)) GTEST_SKIP() << reason;
    OpenOld(w);
    ASSERT_EQ(::mount("tmpfs", ProgramFolder().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0)
        << std::strerror(errno);
  } else {
    OpenOld(w);
    ASSERT_EQ(::chmod(ProgramFolder().c_str(), 0555), 0);
  }
  SaveFails(w, "\r\nPRINT \"new\"");
  ::chmod(ProgramFolder().c_str(), 0755);
}

// A full disk: the new text does not fit, and the old one must not be lost with it.
TEST_F(SaveTest, AFullFileSystemKeepsTheOldFile) {
  ide::TForm1& w = NewWindow();
  std::string reason;
  if (!MountProgramFolder("size=64k", reason)) GTEST_SKIP() << reason;
  OpenOld(w);
  {
    // Fill what is left.
    std::ofstream filler(ProgramFolder() + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  SaveFails(w, "\r\nA$ = \"" + std::string(20000, 'n') + "\"");
  // Nothing of the failed saves is left behind.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder()))
    entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"filler", "p.vxp"}));
}

// The saved file takes the old one's place with the old one's permissions.
TEST_F(SaveTest, ASavedFileKeepsItsPermissions) {
  ide::TForm1& w = NewWindow();
  OpenOld(w);
  ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
  Type(w, "PRINT \"new\"");
  Key(w.Memo, Qt::Key_F2);
  EXPECT_EQ(Dir.Read("VARNEX programs/p.vxp"), "PRINT \"new\"");
  struct stat status {};
  ASSERT_EQ(::stat(Path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_TRUE(Shown("MessageDlg").empty());
}

// A program file that is a link is saved into the file it links to; the link stays.
TEST_F(SaveTest, ALinkedProgramIsSavedThroughTheLink) {
  ide::TForm1& w = NewWindow();
  Dir.Write("target.vxp", OldProgram);
  std::filesystem::create_symlink(Dir.Path("target.vxp"), Path());
  Dialogs.Queue(mrOk, Path());
  w.Openscript1Click();
  Type(w, "PRINT \"new\"");
  Key(w.Memo, Qt::Key_F2);
  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  EXPECT_EQ(Dir.Read("target.vxp"), "PRINT \"new\"");
}

}  // namespace
