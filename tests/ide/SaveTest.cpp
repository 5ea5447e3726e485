// SaveTest: a save replaces the program file whole, keeping its owner, group, permissions and links; one that
// cannot be completed leaves the old file as it was and says so.
#include "IdeFixture.h"
#include "Restrictions.h"

#include <linux/capability.h>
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

// A program text of Size bytes, in lines as typed.
std::string ProgramOfSize(size_t size) {
  std::string text;
  for (int line = 0; text.size() + 40 < size; ++line) text += "A$ = \"line " + std::to_string(line) + "\"\r\n";
  return text + "PRINT \"" + std::string(size - text.size() - 8, 'x') + "\"";
}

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

  static ino_t Inode(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
  }

  bool Mounted = false;
};

// Neither the folder nor the file can be written. Root may write anything: a file system mounted read-only
// stands in for them then.
TEST_F(SaveTest, AReadOnlyFileInAReadOnlyFolderKeepsTheOldFile) {
  ide::TForm1& w = NewWindow();
  if (::geteuid() == 0) {
    std::string reason;
    if (!MountProgramFolder("size=1m", reason)) GTEST_SKIP() << reason;
    OpenOld(w);
    ASSERT_EQ(::mount("tmpfs", ProgramFolder().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0)
        << std::strerror(errno);
  } else {
    OpenOld(w);
    ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(ProgramFolder().c_str(), 0555), 0);
  }
  SaveFails(w, "\r\nPRINT \"new\"");
  ::chmod(ProgramFolder().c_str(), 0755);
}

// The folder takes no new file but the file itself can be written: the save writes into it.
TEST_F(SaveTest, AWritableFileInAReadOnlyFolderIsSaved) {
  ide::TForm1& w = NewWindow();
  OpenOld(w);
  const ino_t inode = Inode(Path());
  Type(w, "PRINT \"new\"");
  ASSERT_EQ(::chmod(ProgramFolder().c_str(), 0555), 0);
  {
    TWithoutCapabilities user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
    Key(w.Memo, Qt::Key_F2);
  }
  ::chmod(ProgramFolder().c_str(), 0755);
  EXPECT_EQ(Shown("MessageDlg"), std::vector<std::string>{});
  EXPECT_EQ(Dir.Read("VARNEX programs/p.vxp"), "PRINT \"new\"");
  EXPECT_EQ(Inode(Path()), inode);
}

// A full disk: the new text does not fit, and the old one must not be lost with it, whether the save replaces
// the file or writes into it (a file with a second name).
TEST_F(SaveTest, AFullFileSystemKeepsTheOldFile) {
  std::filesystem::create_directory(ProgramFolder());
  std::string reason;
  if (!MountProgramFolder("size=64k", reason)) GTEST_SKIP() << reason;
  Dir.Write("VARNEX programs/p.vxp", OldProgram);
  {
    // Fill what is left.
    std::ofstream filler(ProgramFolder() + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  for (const bool linked : {false, true}) {
    if (linked) {
      ASSERT_EQ(::link(Path().c_str(), (ProgramFolder() + "/second.vxp").c_str()), 0) << std::strerror(errno);
    }
    for (const size_t size : {26, 5850, 20000}) {
      // Written in place, a short text fits into the block that the old one holds already, and is saved.
      if (linked && size < 4096) continue;
      SCOPED_TRACE(std::to_string(size) + " bytes added" + (linked ? ", hard link" : ""));
      Dialogs.Log.clear();
      ide::TForm1& w = NewWindow();
      OpenOld(w);
      SaveFails(w, "\r\n" + ProgramOfSize(size));
      // Nothing of the failed saves is left behind.
      std::vector<std::string> entries;
      for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder()))
        entries.push_back(entry.path().filename().string());
      std::sort(entries.begin(), entries.end());
      std::vector<std::string> expected{"filler", "p.vxp"};
      if (linked) expected.push_back("second.vxp");
      EXPECT_EQ(entries, expected);
      if (linked) {
        EXPECT_EQ(Dir.Read("VARNEX programs/second.vxp"), OldProgram);
      }
    }
  }
}

// The saved file takes the old one's place with the old one's permissions, and its owner and group where the
// user may give them (root: any; another user: a group of its own).
TEST_F(SaveTest, ASavedFileKeepsItsOwnerGroupAndPermissions) {
  ide::TForm1& w = NewWindow();
  OpenOld(w);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(Path().c_str(), 1234, 5678), 0);
  }
  ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(Path().c_str(), &before), 0);
  Type(w, "PRINT \"new\"");
  Key(w.Memo, Qt::Key_F2);
  EXPECT_EQ(Dir.Read("VARNEX programs/p.vxp"), "PRINT \"new\"");
  struct stat status {};
  ASSERT_EQ(::stat(Path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(status.st_uid, before.st_uid);
  EXPECT_EQ(status.st_gid, before.st_gid);
  EXPECT_TRUE(Shown("MessageDlg").empty());
}

// A second name of the program file sees every save; the link count stays.
TEST_F(SaveTest, AHardLinkedProgramIsSavedUnderBothNames) {
  ide::TForm1& w = NewWindow();
  OpenOld(w);
  ASSERT_EQ(::link(Path().c_str(), Dir.Path("second.vxp").c_str()), 0);
  Type(w, "PRINT \"new\"");
  w.Savescript1->trigger();
  EXPECT_EQ(Dir.Read("second.vxp"), "PRINT \"new\"");
  EXPECT_EQ(Dir.Read("VARNEX programs/p.vxp"), "PRINT \"new\"");
  EXPECT_EQ(std::filesystem::hard_link_count(Path()), 2u);
  EXPECT_TRUE(Shown("MessageDlg").empty());
}

enum TRoad { rKeyF2, rSaveItem, rSaveAsItem, rClose };

// Every road to a save, on a disk with less room left than the new text needs: the old file stays byte for
// byte, the failure is shown once with the file's name, and the program still counts as changed.
TEST_F(SaveTest, AFullDiskKeepsTheOldFileOnEveryRoad) {
  struct TCase {
    size_t Size;
    rlim_t Room;
  };
  const TCase cases[] = {{13, 0}, {26, 20}, {5850, 4096}, {20000, 16384}};
  const std::pair<TRoad, const char*> roads[] = {
      {rKeyF2, "F2"}, {rSaveItem, "Save program"}, {rSaveAsItem, "Save program as"}, {rClose, "close"}};
  for (const bool linked : {false, true}) {
    for (const TCase& c : cases) {
      // Written in place, the old bytes go back where they were; a limit below their length would keep even
      // them out, which a full disk does not.
      if (linked && c.Room < sizeof OldProgram - 1) continue;
      for (const auto& [road, roadName] : roads) {
        SCOPED_TRACE(std::to_string(c.Size) + " bytes, " + roadName + (linked ? ", hard link" : ""));
        Dialogs.Log.clear();
        std::filesystem::remove(Dir.Path("second.vxp"));
        ide::TForm1& w = NewWindow();
        OpenOld(w);
        if (linked) {
          ASSERT_EQ(::link(Path().c_str(), Dir.Path("second.vxp").c_str()), 0);
        }
        const std::string text = ProgramOfSize(c.Size);
        ASSERT_EQ(text.size(), c.Size);
        Type(w, text);
        w.Memo->setFocus();
        {
          TFileSizeLimit full(c.Room);
          ASSERT_TRUE(full.Set);
          switch (road) {
            case rKeyF2:
              Dialogs.Queue(mrOk);
              Key(w.Memo, Qt::Key_F2);
              break;
            case rSaveItem:
              Dialogs.Queue(mrOk);
              w.Savescript1->trigger();
              break;
            case rSaveAsItem:
              Dialogs.Queue(mrOk, Path());
              Dialogs.Queue(mrOk);
              w.Savescriptas1->trigger();
              break;
            case rClose:
              Dialogs.Queue(mrOk);
              Dialogs.Queue(mrNo);
              w.close();
              break;
          }
        }
        const std::vector<std::string> messages = Shown("MessageDlg");
        ASSERT_GE(messages.size(), 1u);
        EXPECT_EQ(messages.size(), road == rClose ? 2u : 1u);
        EXPECT_NE(messages[0].find("\"" + Path() + "\""), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(std::strerror(EFBIG)), std::string::npos) << messages[0];
        const auto error = std::find_if(Dialogs.Log.begin(), Dialogs.Log.end(),
                                        [](const auto& shown) { return shown.Kind == "MessageDlg"; });
        EXPECT_EQ(error->Type, platform::mtError);
        EXPECT_EQ(error->Buttons, platform::mbOK);
        EXPECT_EQ(Dir.Read("VARNEX programs/p.vxp"), OldProgram);
        if (linked) {
          EXPECT_EQ(Dir.Read("second.vxp"), OldProgram);
        }
        // The text is still there, to be checked again and saved once there is room.
        if (road != rClose) {
          EXPECT_TRUE(w.Lines.Modified());
          w.Savescript1->trigger();
          EXPECT_EQ(Dir.Read("VARNEX programs/p.vxp"), text);
        }
      }
    }
  }
}

// Save as to a new name on a full disk: no file of that name is left and the program keeps its old name.
TEST_F(SaveTest, ASaveAsThatFailsKeepsTheOldName) {
  ide::TForm1& w = NewWindow();
  OpenOld(w);
  Type(w, ProgramOfSize(5850));
  const std::string other = ProgramFolder() + "/other.vxp";
  {
    TFileSizeLimit full(4096);
    ASSERT_TRUE(full.Set);
    Dialogs.Queue(mrOk, other);
    Dialogs.Queue(mrOk);
    w.Savescriptas1->trigger();
  }
  ASSERT_EQ(Shown("MessageDlg").size(), 1u);
  EXPECT_NE(Shown("MessageDlg")[0].find("\"" + other + "\""), std::string::npos) << Shown("MessageDlg")[0];
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_EQ(w.FRunContext->Prog->FileName, Path());
  EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" - p.vxp"))) << w.windowTitle().toStdString();
  EXPECT_EQ(Dir.Read("VARNEX programs/p.vxp"), OldProgram);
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
