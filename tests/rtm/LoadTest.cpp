// Listing the program folder and loading a program: names, folders, the line read and compile failures.
#include "RtmFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>

#include <dirent.h>

#include <algorithm>
#include <set>

namespace {

std::vector<std::string> Items(const rtm::TForm1& form) {
  std::vector<std::string> items;
  for (int i = 0; i < form.ComboBox1->count(); ++i) items.push_back(form.ComboBox1->itemText(i).toStdString());
  return items;
}

// The listing in the folder's own order, as the window should show it.
std::vector<std::string> FolderOrder(const std::set<std::string>& names) {
  std::vector<std::string> order;
  DIR* dir = ::opendir("VARNEX programs");
  if (!dir) return order;
  while (const dirent* entry = ::readdir(dir))
    if (names.count(entry->d_name)) order.push_back(entry->d_name);
  ::closedir(dir);
  return order;
}

using RtmLoadTest = RtmTest;

TEST_F(RtmLoadTest, ConstructionMakesTheProgramFolderAndShowsNoProgram) {
  rtm::TForm1& form = MakeForm();
  EXPECT_TRUE(std::filesystem::is_directory("VARNEX programs"));
  EXPECT_EQ(form.RtmState(), rtm::rtmNoProgram);
  EXPECT_EQ(form.StatusText(), "No program loaded");
  EXPECT_EQ(form.ComboBox1->currentText().toStdString(), "--- Select program --");
  EXPECT_EQ(form.ComboBox1->count(), 0);
  EXPECT_TRUE(form.FRunContext->Console->isHidden());
  EXPECT_EQ(form.windowTitle().toStdString(), "VARNEX Run-Time");
  EXPECT_EQ(form.size(), QSize(287, 85));
  EXPECT_EQ(platform::ModuleTitle(), "VARNEX RTM");
  EXPECT_EQ(form.FLastResult, 0);
  EXPECT_EQ(form.FClosed, 0);
}

TEST_F(RtmLoadTest, MissingParentsOfTheProgramFolderAreNotNeeded) {
  // A current folder that is itself new: the program folder appears inside it.
  std::filesystem::create_directories("deep/er");
  ASSERT_EQ(::chdir("deep/er"), 0);
  MakeForm();
  EXPECT_TRUE(std::filesystem::is_directory(Root + "/deep/er/VARNEX programs"));
}

TEST_F(RtmLoadTest, ListsVxpEntriesInAnyCaseInFolderOrderWithoutTheirEnding) {
  WriteProgram("Alpha.vxp", {"PRINT 1"});
  WriteProgram("BETA.VXP", {"PRINT 2"});
  WriteProgram("Gamma.Vxp", {"PRINT 3"});
  WriteProgram("two.vxp.vxp", {"PRINT 4"});
  WriteProgram(".hidden.vxp", {"PRINT 5"});
  WriteProgram("notes.txt", {"x"});
  WriteProgram("backup.vxp.bak", {"x"});
  WriteProgram("vxp", {"x"});
  std::filesystem::create_directories("VARNEX programs/Folder.vxp");
  rtm::TForm1& form = MakeForm();
  std::vector<std::string> expected;
  for (const std::string& entry :
       FolderOrder({"Alpha.vxp", "BETA.VXP", "Gamma.Vxp", "two.vxp.vxp", ".hidden.vxp", "Folder.vxp"})) {
    std::string lower = entry;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    expected.push_back(entry.substr(0, lower.find(".vxp")));
  }
  EXPECT_EQ(Items(form), expected);
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()),
            (std::set<std::string>{"Alpha", "BETA", "Gamma", "two", ".hidden", "Folder"}));
}

// Listing shows no item as chosen: the text is the one that was there, whatever the folder holds.
TEST_F(RtmLoadTest, ListingKeepsTheText) {
  const std::vector<std::vector<std::string>> folders = {{}, {"Alpha.vxp"}, {"Alpha.vxp", "Beta.vxp", "Gamma.VXP"}};
  for (const auto& files : folders) {
    SCOPED_TRACE(std::to_string(files.size()) + " programs");
    std::filesystem::remove_all("VARNEX programs");
    for (const std::string& file : files) WriteProgram(file, {"PRINT 1"});
    rtm::TForm1& form = MakeForm();
    ASSERT_EQ(form.ComboBox1->count(), static_cast<int>(files.size()));
    EXPECT_EQ(form.ComboBox1->currentText().toStdString(), "--- Select program --");
    EXPECT_EQ(form.ComboBox1->currentIndex(), -1);
    form.FillProgramList();
    EXPECT_EQ(form.ComboBox1->currentText().toStdString(), "--- Select program --");
    if (files.empty()) continue;
    // A chosen item's text stays when the list is filled again.
    form.ComboBox1->setCurrentIndex(static_cast<int>(files.size()) - 1);
    const std::string chosen = form.ComboBox1->currentText().toStdString();
    form.FillProgramList();
    EXPECT_EQ(form.ComboBox1->currentText().toStdString(), chosen);
    EXPECT_EQ(form.ComboBox1->count(), static_cast<int>(files.size()));
  }
}

TEST_F(RtmLoadTest, ListingEmptiesTheOldItemsFirst) {
  WriteProgram("One.vxp", {});
  rtm::TForm1& form = MakeForm();
  WriteProgram("Two.vxp", {});
  std::filesystem::remove("VARNEX programs/One.vxp");
  form.FillProgramList();
  EXPECT_EQ(Items(form), std::vector<std::string>{"Two"});
}

TEST_F(RtmLoadTest, UpperCaseEndingIsListedWithoutItAndTheChosenItemIsFound) {
  WriteProgram("SCAN.VXP", {"PRINT \"scan\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_EQ(Items(form), std::vector<std::string>{"SCAN"});
  form.ComboBox1->setCurrentIndex(0);
  emit form.ComboBox1->activated(0);
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
  EXPECT_EQ(form.StatusText(), "Ready");
  ASSERT_EQ(Prog().Count(), 1u);
  EXPECT_EQ(Prog().Lines[0].Text, "PRINT \"scan\"");
  EXPECT_TRUE(Messages().empty());
}

// Which file a typed or chosen text opens.
struct TNameCase {
  const char* Typed;
  const char* File;    // the file that exists, relative to the current folder
  const char* Opened;  // the name in the message when it is not found; empty: it loads
};

class RtmNameTest : public RtmTest, public testing::WithParamInterface<TNameCase> {};

TEST_P(RtmNameTest, OpensTheNameItsTextStandsFor) {
  const TNameCase& c = GetParam();
  WriteFile(c.File, "PRINT \"found\"\r\n");
  MakeForm();
  const bool loaded = Choose(c.Typed);
  if (*c.Opened == '\0') {
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Form->RtmState(), rtm::rtmReady);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Prog().Count(), 1u);
  } else {
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Form->RtmState(), rtm::rtmNoProgram);
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string("Unable to open the program ") + c.Opened});
    EXPECT_EQ(Prog().Count(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, RtmNameTest,
    testing::Values(
        // Two letters get the extension and the program folder.
        TNameCase{"ab", "VARNEX programs/ab.vxp", ""},
        TNameCase{"ab", "ab.vxp", "./VARNEX programs/ab.vxp"},
        // A name shorter than the extension never ends in it.
        TNameCase{"a", "VARNEX programs/a.vxp", ""},
        TNameCase{"", "VARNEX programs/.vxp", ""},
        // An ending in any case is kept.
        TNameCase{"Scan.VXP", "VARNEX programs/Scan.VXP", ""},
        TNameCase{"scan.txt", "VARNEX programs/scan.txt", "./VARNEX programs/scan.txt.vxp"},
        // A typed folder part: only the extension, relative to the current folder.
        TNameCase{"sub/prog", "sub/prog.vxp", ""},
        TNameCase{"sub/prog", "VARNEX programs/sub/prog.vxp", "sub/prog.vxp"},
        TNameCase{"./prog", "prog.vxp", ""},
        // The extension's case does not matter, the rest of the name does.
        TNameCase{"Beta", "VARNEX programs/Beta.VXP", ""},
        TNameCase{"beta", "VARNEX programs/Beta.vxp", "./VARNEX programs/beta.vxp"},
        TNameCase{"sub/Beta.vxp", "sub/Beta.vXp", ""}));

// Typed into the box and ended with Enter, as the keys travel: to the focused box, not to its line edit.
TEST_F(RtmLoadTest, EnterLoadsTheTypedName) {
  WriteProgram("Old.vxp", {"PRINT \"old\""});
  WriteFile("sub/prog.vxp", "PRINT \"relative\"\r\n");
  WriteFile("VARNEX programs/sub/prog.vxp", "PRINT \"in the program folder\"\r\n");
  rtm::TForm1& form = MakeForm();
  // Saved after the list was made: no item has its name.
  WriteProgram("ab.vxp", {"PRINT \"two letters\"", "PRINT \"2\""});
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  struct TTyped {
    const char* Text;
    const char* FirstLine;
    size_t Lines;
  };
  const TTyped typed[] = {
      {"Old", "PRINT \"old\"", 1},
      {"ab", "PRINT \"two letters\"\r\n", 2},     // the extension and the program folder
      {"sub/prog", "PRINT \"relative\"\r\n", 1},  // a folder part: relative to the current folder
      {"Old.VXP", "PRINT \"old\"", 1},
  };
  for (const TTyped& t : typed) {
    SCOPED_TRACE(t.Text);
    form.ComboBox1->setFocus();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused, QString::fromLatin1(t.Text));
    ASSERT_EQ(form.ComboBox1->currentText().toStdString(), t.Text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(form.RtmState(), rtm::rtmReady);
    ASSERT_EQ(Prog().Count(), t.Lines);
    EXPECT_EQ(Prog().Lines[0].Text, t.FirstLine);
    EXPECT_EQ(form.ComboBox1->currentText().toStdString(), t.Text);
    // The box is ready for the next name.
    EXPECT_TRUE(form.ComboBox1->lineEdit()->isEnabled());
  }
  EXPECT_EQ(Items(form), std::vector<std::string>{"Old"}) << "typed names are not added to the list";
  EXPECT_TRUE(Messages().empty());
  // A name that is not there: the message names the file, and nothing stays loaded.
  form.ComboBox1->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zz"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(form.RtmState(), rtm::rtmNoProgram);
  EXPECT_EQ(Prog().Count(), 0u);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to open the program ./VARNEX programs/zz.vxp"});
}

TEST_F(RtmLoadTest, BrowseOpensTheChosenFullNameUnchanged) {
  WriteFile("elsewhere/Remote.VXP", "PRINT \"remote\"\r\nPRINT \"two\"\r\n");
  const std::string full = Root + "/elsewhere/Remote.VXP";
  rtm::TForm1& form = MakeForm();
  Dialogs.Queue(platform::mrOk, full);
  form.Button2Click();
  ASSERT_GE(Dialogs.Log.size(), 1u);
  const auto& shown = Dialogs.Log[0];
  EXPECT_EQ(shown.Kind, "OpenFileName");
  EXPECT_EQ(shown.Text, "VARNEX programs|*.vxp");
  EXPECT_EQ(shown.Value, "./VARNEX programs");  // the dialog starts in the program folder
  EXPECT_EQ(form.ComboBox1->currentText().toStdString(), full);
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
  EXPECT_EQ(Prog().Count(), 2u);
  EXPECT_TRUE(Messages().empty());
  // The dialog left the current folder where it was.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(Root));
}

TEST_F(RtmLoadTest, BrowseCancelledChangesNothing) {
  WriteProgram("Kept.vxp", {"PRINT \"1\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("Kept"));
  Dialogs.Queue(platform::mrCancel);
  form.Button2Click();
  EXPECT_EQ(form.ComboBox1->currentText().toStdString(), "Kept");
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
  EXPECT_EQ(Prog().Count(), 1u);
}

TEST_F(RtmLoadTest, ThirdLineErrorKeepsTheFirstTwoLinesWithoutAMessage) {
  WriteProgram("Bad.vxp", {"X = 1", "PRINT STR$(X)", "PRINT (", "PRINT \"never compiled\""});
  rtm::TForm1& form = MakeForm();
  EXPECT_FALSE(Choose("Bad"));
  EXPECT_EQ(form.RtmState(), rtm::rtmNoProgram);
  EXPECT_EQ(form.StatusText(), "No program loaded");
  EXPECT_FALSE(form.Start->isEnabled());
  ASSERT_EQ(Prog().Count(), 2u);
  EXPECT_EQ(Prog().Lines[0].Text, "X = 1\r\n");
  EXPECT_EQ(Prog().Lines[1].Text, "PRINT STR$(X)\r\n");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RtmLoadTest, LoadingReplacesTheOldProgramAndResetsTheRun) {
  WriteProgram("First.vxp", {"X = 1", "PRINT \"one\"", "DELAY 60000"});
  WriteProgram("Second.vxp", {"PRINT \"two\""});
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("First"));
  form.StartClick();
  Later([&] { form.StartClick(); });  // Pause at the DELAY, where the first slice ends
  AwaitRun(form);
  ASSERT_EQ(form.RtmState(), rtm::rtmPaused);
  form.AbortClick();
  ASSERT_EQ(form.RtmState(), rtm::rtmReady);
  ASSERT_TRUE(Choose("Second"));
  EXPECT_EQ(Prog().Count(), 1u);
  EXPECT_EQ(Prog().LineIndex, 0);
  EXPECT_EQ(Context().VarStack->Count(), 0u);
  EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(RtmLoadTest, EmptyFileLoadsAsAProgramWithoutLines) {
  WriteProgram("Empty.vxp", {});
  rtm::TForm1& form = MakeForm();
  EXPECT_TRUE(Choose("Empty"));
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
  EXPECT_EQ(Prog().Count(), 0u);
}

TEST_F(RtmLoadTest, LongLinesArriveInPiecesOfAtMost65533Bytes) {
  // 65,533 bytes fill a piece: the rest of the line is a line of its own.
  std::string first = "X = 1";
  first.resize(65533, ' ');
  WriteFile("VARNEX programs/Long.vxp", first + "Y = 2\r\n" + "Z = 3\r\n");
  rtm::TForm1& form = MakeForm();
  EXPECT_TRUE(Choose("Long"));
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
  ASSERT_EQ(Prog().Count(), 3u);
  EXPECT_EQ(Prog().Lines[0].Text.size(), 65533u);
  EXPECT_EQ(Prog().Lines[1].Text, "Y = 2\r\n");
  EXPECT_EQ(Prog().Lines[2].Text, "Z = 3\r\n");
}

TEST_F(RtmLoadTest, LineBreakThatFitsStaysInItsPiece) {
  // 65,532 bytes and a LF fill one piece exactly; with CR LF the LF becomes an empty line.
  std::string body = "X = 1";
  body.resize(65532, ' ');
  WriteFile("VARNEX programs/Fits.vxp", body + "\n" + body + "\r\n");
  MakeForm();
  EXPECT_TRUE(Choose("Fits"));
  ASSERT_EQ(Prog().Count(), 3u);
  EXPECT_EQ(Prog().Lines[0].Text, body + "\n");
  EXPECT_EQ(Prog().Lines[1].Text, body + "\r");
  EXPECT_EQ(Prog().Lines[2].Text, "\n");
}

TEST_F(RtmLoadTest, APieceEndsAtItsFirstZeroByte) {
  static constexpr char bytes[] = "PRINT \"a\"\0PRINT (((\r\nPRINT \"b\"\r\n";
  WriteFile("VARNEX programs/Zero.vxp", std::string(bytes, sizeof bytes - 1));
  MakeForm();
  EXPECT_TRUE(Choose("Zero"));
  ASSERT_EQ(Prog().Count(), 2u);
  EXPECT_EQ(Prog().Lines[0].Text, "PRINT \"a\"");
  EXPECT_EQ(Prog().Lines[1].Text, "PRINT \"b\"\r\n");
}

TEST_F(RtmLoadTest, AFolderOfThatNameIsNoProgram) {
  // A listed folder: opening it for reading would succeed here and read nothing, an empty program "Ready".
  std::filesystem::create_directories("VARNEX programs/Dir.vxp");
  rtm::TForm1& form = MakeForm();
  EXPECT_FALSE(Choose("Dir"));
  EXPECT_EQ(form.RtmState(), rtm::rtmNoProgram);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to open the program ./VARNEX programs/Dir.vxp"});
}

}  // namespace

// The launcher hands the interpreter the file's own bytes, as the IDE does: LENGTH counts one byte for a Latin-1
// "é" and two for a UTF-8 one; the Console shows either as "é".
TEST_F(RtmLoadTest, TheInterpreterGetsTheFilesOwnBytes) {
  const struct {
    const char* E;  // "é" in the file's encoding
    const char* Length;
  } cases[] = {{"\xE9", "1"}, {"\xC3\xA9", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Length);
    const std::string e = c.E;
    WriteProgram("length.vxp", {"PRINT \"caf" + e + "\"", "PRINT STR$(LENGTH(\"" + e + "\"))"});
    rtm::TForm1& form = MakeForm();
    ASSERT_TRUE(Choose("length"));
    StartToEnd(form);
    Context().Console->Lines.Flush();
    const QStringList shown = Context().Console->Memo->document()->toRawText().split(QChar::ParagraphSeparator);
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[0], QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(shown[1].toStdString(), c.Length);
  }
}

// A UTF-8 file's byte-order mark is no part of its first line: the program loads and runs. In a file of
// single-byte text the same bytes are characters of the line, which then does not compile.
TEST_F(RtmLoadTest, AByteOrderMarkIsNoPartOfTheFirstLine) {
  WriteFile("VARNEX programs/bom.vxp", "\xEF\xBB\xBFPRINT \"\xC4\x8D\"\r\nPRINT STR$(LENGTH(\"\xC4\x8D\"))\r\n");
  rtm::TForm1& form = MakeForm();
  ASSERT_TRUE(Choose("bom"));
  EXPECT_EQ(form.RtmState(), rtm::rtmReady);
  StartToEnd(form);
  Context().Console->Lines.Flush();
  EXPECT_EQ(Context().Console->Memo->document()->toPlainText(), QString::fromUtf8("\xC4\x8D\n2\n"));

  WriteFile("VARNEX programs/single.vxp", "\xEF\xBB\xBFPRINT \"\xE8\"\r\n");
  EXPECT_FALSE(Choose("single"));
  EXPECT_EQ(form.RtmState(), rtm::rtmNoProgram);
  EXPECT_EQ(Context().Prog->Count(), 0u);
}
