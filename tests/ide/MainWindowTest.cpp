// MainWindowTest: the IDE main window's make-up, program files, the remembered program and closing.
#include "IdeFixture.h"

#include "HostInterface.h"
#include "ModalDialogs.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>

const char PluginName[] = "VARNEX IDE";

namespace {

using platform::mrCancel;
using platform::mrNo;
using platform::mrOk;
using platform::mrYes;

TEST_F(IdeTest, ConstructionBuildsTheWindowInItsReadyState) {
  ide::TForm1& w = NewWindow();
  EXPECT_EQ(w.Caption(), "VARNEX Integrated Development Environment - NewProgram.vxp");
  EXPECT_TRUE(std::filesystem::is_directory(ProgramFolder()));
  EXPECT_EQ(w.FRunState, ide::rsReady);
  EXPECT_EQ(w.FLastResult, 1);
  EXPECT_EQ(w.StatusText(0), "[1,1]");
  EXPECT_EQ(w.StatusText(1), "Ready");
  EXPECT_EQ(w.StatusText(2), "");
  EXPECT_TRUE(w.Lines.Modified());
  EXPECT_EQ(w.FRunContext->Prog->FileName, "NewProgram.vxp");
  EXPECT_EQ(w.FRunContext->Prog->Named, 0);
  EXPECT_FALSE(w.FRunContext->Console->isVisible());
  ASSERT_NE(w.FWatchesWindow, nullptr);
  ASSERT_NE(w.FStackWindow, nullptr);
  ASSERT_NE(w.FHelpWindow, nullptr);
  EXPECT_FALSE(w.FWatchesWindow->isVisible());
  EXPECT_EQ(w.FWatchesWindow->FStack, w.FRunContext->VarStack);
  EXPECT_EQ(w.FWatchesWindow->FGraphs, w.FRunContext->Grafs);
  EXPECT_EQ(w.FStackWindow->FStack, w.FRunContext->VarStack);
  EXPECT_EQ(w.FStackWindow->FProgram, w.FRunContext->Prog);
}

TEST_F(IdeTest, ComponentsCarryTheirNamesCaptionsAndShortCuts) {
  ide::TForm1& w = NewWindow();
  struct Item {
    const char* Name;
    const char* Caption;
    QKeySequence ShortCut;
  };
  const Item items[] = {{"Newscript1", "&New program", {}},
                        {"Openscript1", "&Open program", {}},
                        {"Savescript1", "&Save program", QKeySequence(Qt::Key_F2)},
                        {"Savescriptas1", "Save program &as", {}},
                        {"Printscript1", "&Print program", {}},
                        {"Exit1", "E&xit", {}},
                        {"Stack1", "&Stack", {}},
                        {"Watches", "&Watches", {}},
                        {"Console1", "&Console", {}},
                        {"Analyze1", "&Check syntax", QKeySequence(Qt::CTRL | Qt::Key_F9)},
                        {"Run2", "&Run program", QKeySequence(Qt::Key_F9)},
                        {"Stop1", "Sto&p program", {}},
                        {"Step1", "&Step single line", QKeySequence(Qt::Key_F8)},
                        {"Help2", "&Help", {}},
                        {"About1", "&About", {}}};
  for (const Item& item : items) {
    const auto* action = w.findChild<QAction*>(item.Name);
    ASSERT_NE(action, nullptr) << item.Name;
    EXPECT_EQ(action->text().toStdString(), item.Caption) << item.Name;
    EXPECT_EQ(action->shortcut(), item.ShortCut) << item.Name;
  }
  const char* const menus[][2] = {{"File1", "&File"}, {"View", "&View"}, {"Run1", "&Run"}, {"help1", "&Help"}};
  for (const auto& menu : menus) {
    const auto* found = w.findChild<QMenu*>(menu[0]);
    ASSERT_NE(found, nullptr) << menu[0];
    EXPECT_EQ(found->title().toStdString(), menu[1]);
  }
  EXPECT_EQ(w.File1->actions().size(), 10);
  EXPECT_EQ(w.Run1->actions().size(), 5);

  struct Button {
    const char* Name;
    int Left, Width;
    const char* Hint;
  };
  const Button buttons[] = {{"Analyze", 10, 31, "Check syntax"},
                            {"Run", 49, 31, "Run program"},
                            {"Stop", 89, 30, "Stop program"},
                            {"Step", 128, 31, "Step single line"}};
  for (const Button& b : buttons) {
    const auto* button = w.Panel1->findChild<QPushButton*>(b.Name);
    ASSERT_NE(button, nullptr) << b.Name;
    EXPECT_EQ(button->geometry(), QRect(b.Left, 10, b.Width, 31)) << b.Name;
    EXPECT_EQ(button->toolTip().toStdString(), b.Hint);
  }
  EXPECT_EQ(w.Panel1->height(), 50);
  EXPECT_EQ(w.PaintBoxZEQlogo->size(), QSize(37, 17));
  EXPECT_EQ(w.findChild<QStatusBar*>("Status"), w.Status);
  EXPECT_EQ(w.StatusPanels[0]->width(), 70);
  EXPECT_EQ(w.StatusPanels[1]->width(), 200);
  EXPECT_EQ(w.StatusPanels[2]->width(), 50);
  EXPECT_EQ(w.findChild<QSplitter*>("Splitter1")->orientation(), Qt::Vertical);
  EXPECT_EQ(w.findChild<QListWidget*>("ListBox"), w.ListBox);
  EXPECT_EQ(w.findChild<QPlainTextEdit*>("Memo"), w.Memo);
  EXPECT_EQ(w.Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(w.Memo->font().pixelSize(), 15);
  EXPECT_FALSE(w.Memo->tabChangesFocus());
  EXPECT_TRUE(w.KeyTimer->isSingleShot());
  EXPECT_EQ(w.KeyTimer->interval(), 1);
  EXPECT_FALSE(w.KeyTimer->isActive());
  EXPECT_FALSE(w.RichEdit1->isVisibleTo(&w));
}

// Writing puts CR LF between lines and nothing after the last; reading takes CR LF, LF and CR as one break each.
struct TFileCase {
  const char* OnDisk;
  const char* WrittenBack;
};

class FileFormatTest : public IdeTest, public ::testing::WithParamInterface<TFileCase> {};

TEST_P(FileFormatTest, OpensAndWritesBackWithCrLf) {
  const TFileCase& c = GetParam();
  const std::string path = ProgramFolder() + "/in.vxp";
  ide::TForm1& w = NewWindow();
  Dir.Write("VARNEX programs/in.vxp", c.OnDisk);
  Dialogs.Queue(mrOk, path);
  w.Openscript1Click();
  EXPECT_EQ(w.FRunContext->Prog->FileName, path);
  EXPECT_EQ(w.FRunContext->Prog->Named, 1);
  EXPECT_TRUE(w.Lines.Modified());
  EXPECT_EQ(w.Caption(), "VARNEX Integrated Development Environment - in.vxp");
  w.Savescript1Click();
  EXPECT_EQ(Dir.Read("VARNEX programs/in.vxp"), c.WrittenBack);
  EXPECT_EQ(Shown("SaveFileName").size(), 0u);

  // The written file reloads to the identical editor text.
  const std::string text = w.Lines.Text();
  ide::TForm1& other = NewWindow();
  Dialogs.Queue(mrOk, path);
  other.Openscript1Click();
  EXPECT_EQ(other.Lines.Text(), text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileFormatTest,
    ::testing::Values(TFileCase{"", ""}, TFileCase{"PRINT 1", "PRINT 1"},
                      TFileCase{"A = 1\r\nPRINT A", "A = 1\r\nPRINT A"}, TFileCase{"A = 1\nPRINT A", "A = 1\r\nPRINT A"},
                      TFileCase{"a\rb\r\nc\nd", "a\r\nb\r\nc\r\nd"}, TFileCase{"a\n\rb", "a\r\n\r\nb"},
                      TFileCase{"a\r\n\r\nb", "a\r\n\r\nb"}, TFileCase{"last break\r\n", "last break\r\n"},
                      TFileCase{"Gr\xC3\xBC\xC3\x9F""e\tTab", "Gr\xC3\xBC\xC3\x9F""e\tTab"}));

TEST_F(IdeTest, SavingUnnamedAsksForANameInTheProgramFolder) {
  ide::TForm1& w = NewWindow();
  Type(w, "PRINT 1\nPRINT 2");
  Dialogs.Queue(mrOk, "demo");
  w.Savescript1Click();
  ASSERT_EQ(Dialogs.Log.size(), 1u);
  EXPECT_EQ(Dialogs.Log[0].Kind, "SaveFileName");
  EXPECT_EQ(Dialogs.Log[0].Value, ProgramFolder());  // the dialog starts in the program folder
  EXPECT_EQ(Dialogs.Log[0].Text, "VARNEX programs|*.vxp");
  EXPECT_EQ(Dir.Read("VARNEX programs/demo.vxp"), "PRINT 1\r\nPRINT 2");
  EXPECT_EQ(w.FRunContext->Prog->FileName, ProgramFolder() + "/demo.vxp");
  EXPECT_EQ(w.FRunContext->Prog->Named, 1);
  EXPECT_EQ(w.Caption(), "VARNEX Integrated Development Environment - demo.vxp");
  EXPECT_TRUE(w.Lines.Modified());  // saving never clears it
  EXPECT_EQ(std::filesystem::current_path().string(), Root);

  // Named now: the next save writes without a question, replacing the file.
  Type(w, "END");
  w.Savescript1Click();
  EXPECT_EQ(Dialogs.Log.size(), 1u);
  EXPECT_EQ(Dir.Read("VARNEX programs/demo.vxp"), "END");
}

TEST_F(IdeTest, SaveAsCancelledChangesNothing) {
  ide::TForm1& w = NewWindow();
  Type(w, "PRINT 1");
  Dialogs.Queue(mrCancel);
  w.Savescriptas1Click();
  EXPECT_EQ(w.FRunContext->Prog->Named, 0);
  EXPECT_EQ(w.Caption(), "VARNEX Integrated Development Environment - NewProgram.vxp");
  EXPECT_TRUE(std::filesystem::is_empty(ProgramFolder()));
}

TEST_F(IdeTest, SaveAsKeepsAnExtensionAndTakesAFullPath) {
  ide::TForm1& w = NewWindow();
  Type(w, "X");
  Dialogs.Queue(mrOk, Dir.Path("elsewhere.txt"));
  w.Savescriptas1Click();
  EXPECT_EQ(Dir.Read("elsewhere.txt"), "X");
  EXPECT_EQ(w.FRunContext->Prog->FileName, Dir.Path("elsewhere.txt"));
}

TEST_F(IdeTest, OpenCancelledOnlySetsTheCaptionAgain) {
  ide::TForm1& w = NewWindow();
  Type(w, "PRINT 1");
  w.setWindowTitle("something else");
  Dialogs.Queue(mrCancel);
  w.Openscript1Click();
  EXPECT_EQ(w.Lines.Text(), "PRINT 1");
  EXPECT_EQ(w.FRunContext->Prog->Named, 0);
  EXPECT_EQ(w.Caption(), "VARNEX Integrated Development Environment - NewProgram.vxp");
}

TEST_F(IdeTest, OpenClosesThePreviousRunsGraphsAndClearsTheConsole) {
  ide::TForm1& w = NewWindow();
  Type(w, "OPENGRAPH(\"G\", 10, 10) : PRINT \"hello\"");
  RunToEnd(w);
  ASSERT_EQ(w.FRunContext->Grafs->Count(), 1u);
  ASSERT_EQ(w.FRunContext->Console->Lines.Count(), 1);
  Dir.Write("VARNEX programs/p.vxp", "END");
  Dialogs.Queue(mrOk, ProgramFolder() + "/p.vxp");
  w.Openscript1Click();
  EXPECT_EQ(w.FRunContext->Grafs->Count(), 0u);
  EXPECT_EQ(w.FRunContext->Console->Lines.Count(), 0);
  EXPECT_EQ(w.Lines.Text(), "END");
}

TEST_F(IdeTest, NewEmptiesTheEditorAndForgetsTheName) {
  ide::TForm1& w = NewWindow();
  Type(w, "PRINT 1");
  Dialogs.Queue(mrOk, "named");
  w.Savescriptas1Click();
  w.Lines.SetModified(false);
  w.Newscript1Click();
  EXPECT_EQ(w.Lines.Text(), "");
  EXPECT_TRUE(w.Lines.Modified());
  EXPECT_EQ(w.FRunContext->Prog->FileName, "NewProgram.vxp");
  EXPECT_EQ(w.FRunContext->Prog->Named, 0);
  EXPECT_TRUE(w.FRunContext->Console->isVisible());
  EXPECT_EQ(w.Caption(), "VARNEX Integrated Development Environment - NewProgram.vxp");
}

// A file that cannot be read must not lend its name to the empty editor: the next save would wipe it.
TEST_F(IdeTest, OpenOfAnUnreadableFileReportsAndStaysUnnamed) {
  ide::TForm1& w = NewWindow();
  std::filesystem::create_directory(ProgramFolder() + "/folder.vxp");
  Dialogs.Queue(mrOk, ProgramFolder() + "/folder.vxp");
  Dialogs.Queue(mrOk);
  w.Openscript1Click();
  ASSERT_EQ(Shown("MessageDlg").size(), 1u);
  EXPECT_NE(Shown("MessageDlg")[0].find("folder.vxp"), std::string::npos);
  EXPECT_EQ(w.FRunContext->Prog->Named, 0);
  EXPECT_EQ(w.Caption(), "VARNEX Integrated Development Environment - NewProgram.vxp");
}

TEST_F(IdeTest, AWriteErrorIsReportedAndKeepsTheOldName) {
  ide::TForm1& w = NewWindow();
  Type(w, "PRINT 1");
  Dialogs.Queue(mrOk, Dir.Path("missing/x.vxp"));
  Dialogs.Queue(mrOk);
  w.Savescriptas1Click();
  ASSERT_EQ(Shown("MessageDlg").size(), 1u);
  EXPECT_NE(Shown("MessageDlg")[0].find("missing/x.vxp"), std::string::npos);
  EXPECT_EQ(w.FRunContext->Prog->Named, 0);
}

TEST_F(IdeTest, ClosingUnnamedWithNoRemembersNothing) {
  ide::TForm1& w = NewWindow();
  Type(w, "PRINT 1");
  Dialogs.Queue(mrNo);
  w.close();
  ASSERT_EQ(Dialogs.Log.size(), 1u);
  EXPECT_EQ(Dialogs.Log[0].Text, "Save program ?");
  EXPECT_EQ(Dialogs.Log[0].Type, platform::mtConfirmation);
  EXPECT_EQ(Dialogs.Log[0].Buttons, unsigned(platform::mbYes | platform::mbNo));
  EXPECT_EQ(LastOpened(), "");
  EXPECT_TRUE(w.FClosed);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.FRunContext, nullptr);
  EXPECT_EQ(w.FWatchesWindow, nullptr);
  EXPECT_EQ(w.FStackWindow, nullptr);
  EXPECT_EQ(w.FHelpWindow, nullptr);
  ASSERT_EQ(Count(hcWindowClosed), 1);
  EXPECT_EQ(Messages().back().Plugin, w.Handle());
  EXPECT_EQ(Messages().back().Name, "VARNEX IDE");

  ide::TForm1& next = NewWindow();
  EXPECT_EQ(next.FRunContext->Prog->FileName, "NewProgram.vxp");
  EXPECT_EQ(next.Lines.Text(), "");
}

TEST_F(IdeTest, ClosingUnnamedWithYesSavesAndRemembersTheNewName) {
  ide::TForm1& w = NewWindow();
  Type(w, "PRINT 1");
  Dialogs.Queue(mrYes);
  Dialogs.Queue(mrOk, "kept");
  w.close();
  EXPECT_EQ(Dir.Read("VARNEX programs/kept.vxp"), "PRINT 1");
  EXPECT_EQ(LastOpened(), ProgramFolder() + "/kept.vxp");

  ide::TForm1& next = NewWindow();
  EXPECT_EQ(next.Lines.Text(), "PRINT 1");
  EXPECT_EQ(next.FRunContext->Prog->Named, 1);
  EXPECT_EQ(next.Caption(), "VARNEX Integrated Development Environment - kept.vxp");
  EXPECT_TRUE(next.Lines.Modified());
}

TEST_F(IdeTest, ClosingUnnamedWithYesThenCancelSavesNothing) {
  ide::TForm1& w = NewWindow();
  Type(w, "PRINT 1");
  Dialogs.Queue(mrYes);
  Dialogs.Queue(mrCancel);
  w.close();
  EXPECT_TRUE(std::filesystem::is_empty(ProgramFolder()));
  EXPECT_EQ(LastOpened(), "");
  EXPECT_EQ(Count(hcWindowClosed), 1);
}

TEST_F(IdeTest, ClosingNamedWritesWithoutAQuestion) {
  std::filesystem::create_directory(ProgramFolder());
  Dir.Write("VARNEX programs/p.vxp", "PRINT 1");
  SetLastOpened(ProgramFolder() + "/p.vxp");
  ide::TForm1& w = NewWindow();
  ASSERT_EQ(w.FRunContext->Prog->Named, 1);
  std::filesystem::remove(ProgramFolder() + "/p.vxp");  // unchanged text is written all the same
  w.close();
  EXPECT_TRUE(Dialogs.Log.empty());
  EXPECT_EQ(Dir.Read("VARNEX programs/p.vxp"), "PRINT 1");
  EXPECT_EQ(LastOpened(), ProgramFolder() + "/p.vxp");
}

// When the named program cannot be written the user is asked, so that the text can go elsewhere.
TEST_F(IdeTest, ClosingNamedThatCannotBeWrittenAsksForAnotherName) {
  std::filesystem::create_directory(ProgramFolder());
  Dir.Write("VARNEX programs/p.vxp", "PRINT 1");
  SetLastOpened(ProgramFolder() + "/p.vxp");
  ide::TForm1& w = NewWindow();
  std::filesystem::remove(ProgramFolder() + "/p.vxp");
  std::filesystem::create_directory(ProgramFolder() + "/p.vxp");
  Dialogs.Queue(mrOk);  // the write error
  Dialogs.Queue(mrYes);
  Dialogs.Queue(mrOk, "rescued");
  w.close();
  EXPECT_EQ(Dir.Read("VARNEX programs/rescued.vxp"), "PRINT 1");
  EXPECT_EQ(LastOpened(), ProgramFolder() + "/rescued.vxp");
}

TEST_F(IdeTest, ARememberedFileThatIsGoneIsIgnored) {
  SetLastOpened(ProgramFolder() + "/gone.vxp");
  ide::TForm1& w = NewWindow();
  EXPECT_EQ(w.FRunContext->Prog->Named, 0);
  EXPECT_EQ(w.Caption(), "VARNEX Integrated Development Environment - NewProgram.vxp");
}

TEST_F(IdeTest, ASecondCloseDoesNothing) {
  ide::TForm1& w = NewWindow();
  Dialogs.Queue(mrNo);
  w.close();
  ASSERT_EQ(Count(hcWindowClosed), 1);
  SetLastOpened("untouched");
  w.close();  // the host's close request after the user's
  EXPECT_EQ(Count(hcWindowClosed), 1);
  EXPECT_EQ(Dialogs.Log.size(), 1u);
  EXPECT_EQ(LastOpened(), "untouched");
  // Nothing of the closed window's handlers touches what it released.
  w.Analyze1Click();
  RunToEnd(w);
  StepToEnd(w);
  w.ViewClick();
  w.Console1Click();
  w.WatchesClick();
  w.Newscript1Click();
  w.Savescript1Click();
  w.Printscript1Click();
  EXPECT_EQ(Dialogs.Log.size(), 1u);
}

// The plug-in's message boxes leave Qt's display name as the host had it (unset or named), so the window system
// shows every title exactly as set, before and after a box.
TEST_F(IdeTest, TheTitleStaysExactAroundAMessageBox) {
  const bool unsetBefore = DisplayNameUnset();
  const QString nameBefore = QGuiApplication::applicationDisplayName();
  ide::TForm1& w = NewWindow();
  const QString title = QStringLiteral("VARNEX Integrated Development Environment - NewProgram.vxp");
  EXPECT_EQ(w.windowTitle(), title);
  Type(w, "GOTO NOWHERE");
  Dialogs.Queue(mrOk);
  w.Analyze1Click();
  ASSERT_EQ(Shown("MessageDlg").size(), 1u);
  EXPECT_EQ(Dialogs.Log[0].Caption, "Varnex IDE");
  EXPECT_EQ(w.windowTitle(), title);
  EXPECT_EQ(DisplayNameUnset(), unsetBefore);
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), nameBefore);
}

TEST_F(IdeTest, ExitClosesTheWindow) {
  ide::TForm1& w = NewWindow();
  w.show();
  Dialogs.Queue(mrNo);
  w.Exit1->trigger();
  EXPECT_TRUE(w.FClosed);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(Count(hcWindowClosed), 1);
}

}  // namespace

namespace {

TPluginWindow* NewIdeWindow(int32_t hostId, THostParams params, THostCallback callback) {
  return new ide::TForm1(hostId, params, callback);
}

// A window started through the shell, as the host starts one; null, with the failure recorded, when refused.
ide::TForm1* StartWindow(int32_t hostId, THostCallback host) {
  int32_t out = 0;
  const intptr_t handle = PluginStart(NewIdeWindow, hostId, nullptr, host, &out);
  EXPECT_NE(handle, -1);
  return handle == -1 ? nullptr : reinterpret_cast<ide::TForm1*>(handle);
}

// The shell drives the window: a user close, then the host's close request, then unloading.
TEST_F(IdeTest, TheShellClosesAUserClosedWindowWithoutASecondMessage) {
  auto* w = StartWindow(5, &Host);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  Dialogs.Queue(platform::mrNo);
  w->close();
  EXPECT_EQ(Count(hcWindowClosed), 1);
  EXPECT_EQ(PluginNotify(5, hcClose), 0);
  EXPECT_EQ(Count(hcWindowClosed), 1);
  EXPECT_EQ(Count(hcClose), 1);
  EXPECT_EQ(Dialogs.Log.size(), 1u);
  PluginDone();
  EXPECT_EQ(WindowList, nullptr);
}

// The user closes an unnamed program's window, and while "Save program ?" is open the host asks to close it:
// the host's request answers the question No and completes the close, so the host hears hcWindowClosed, then
// its answer, with the window already hidden and released; the user's answer, queued as Yes, is never taken.
TEST_F(IdeTest, TheHostsCloseAnswersAnOpenCloseQuestionNo) {
  SetLastOpened("before");
  auto* w = StartWindow(5, &Host);
  ASSERT_NE(w, nullptr);
  Type(*w, "PRINT 1");
  std::vector<int32_t> heard;
  Dialogs.QueueWhileOpen(mrYes, [&] {
    EXPECT_EQ(PluginNotify(5, hcClose), 0);
    for (const TWindowMessage& m : Messages()) heard.push_back(m.Message);
    EXPECT_TRUE(w->FClosed);
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(w->FRunContext, nullptr);
    EXPECT_EQ(w->FWatchesWindow, nullptr);
    EXPECT_EQ(w->FParams, nullptr);
  });
  w->close();
  EXPECT_EQ(heard, (std::vector<int32_t>{hcWindowClosed, hcClose}));
  ASSERT_EQ(Dialogs.Log.size(), 1u);
  EXPECT_EQ(Dialogs.Log[0].Text, "Save program ?");
  EXPECT_TRUE(Dialogs.Log[0].Dismissed);
  EXPECT_EQ(Count(hcWindowClosed), 1);
  EXPECT_EQ(Count(hcClose), 1);
  EXPECT_EQ(Messages()[1].Plugin, reinterpret_cast<intptr_t>(w));
  EXPECT_EQ(LastOpened(), "");
  EXPECT_TRUE(w->isHidden());
  EXPECT_TRUE(std::filesystem::is_empty(ProgramFolder()));
  PluginDone();
}

// The same with Qt's own message box, shown modally as the user sees it: the host's request takes the box away.
TEST_F(IdeTest, TheHostsCloseTakesTheOpenQuestionBoxAway) {
  auto* w = StartWindow(5, &Host);
  ASSERT_NE(w, nullptr);
  Type(*w, "PRINT 1");
  platform::SetDialogs(nullptr);
  QString question;
  WhenModal([&question](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) question = box->text();
    PluginNotify(5, hcClose);
  });
  w->close();
  platform::SetDialogs(&Dialogs);
  EXPECT_EQ(question, "Save program ?");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0].Message, hcWindowClosed);
  EXPECT_EQ(Messages()[1].Message, hcClose);
  EXPECT_TRUE(w->isHidden());
  PluginDone();
}

// The host unloads the plug-in while a close question is open, whether the user's close or the host's own
// request asked it: the question goes with the window and nothing touches the deleted window afterwards; the
// host's request then has no window left to answer for.
TEST_F(IdeTest, UnloadingWhileTheCloseQuestionIsOpen) {
  for (const bool byHost : {false, true}) {
    SCOPED_TRACE(byHost ? "host close" : "user close");
    Messages().clear();
    Dialogs.Log.clear();
    auto* w = StartWindow(5, &Host);
    ASSERT_NE(w, nullptr);
    Type(*w, "PRINT 1");
    Dialogs.QueueWhileOpen(mrYes, [] { PluginDone(); });
    if (byHost) {
      EXPECT_EQ(PluginNotify(5, hcClose), 0);
    } else {
      w->close();
    }
    EXPECT_EQ(WindowList, nullptr);
    ASSERT_EQ(Dialogs.Log.size(), 1u);  // no Save As after the queued Yes
    EXPECT_TRUE(Dialogs.Log[0].Dismissed);
    EXPECT_TRUE(Messages().empty());
  }
}

// The host closes the window, or unloads the plug-in, while the program's GET or MESSAGE box is open: the box
// is ended as its Escape key would end it, the host hears hcWindowClosed, then its answer, and the run context
// goes once the command has returned, though the window may be gone by then.
TEST_F(IdeTest, HostCloseOrUnloadWhileTheProgramsBoxIsOpen) {
  struct TBox {
    const char* Program;
    const char* Kind;
  };
  const TBox boxes[] = {{"GET \"Name?\", N$ : PRINT N$", "InputQuery"},
                        {"MESSAGE \"Tune?\" : PRINT \"after\"", "MessageDlg"}};
  for (const TBox& box : boxes) {
    for (const bool unload : {false, true}) {
      SCOPED_TRACE(std::string(box.Kind) + (unload ? ", unloaded" : ", host close"));
      Messages().clear();
      Dialogs.Log.clear();
      auto* w = StartWindow(5, &Host);
      ASSERT_NE(w, nullptr);
      const QPointer<ide::TForm1> alive(w);
      Type(*w, box.Program);
      Dialogs.QueueWhileOpen(mrOk, [unload] {
        if (unload) PluginDone();
        else EXPECT_EQ(PluginNotify(5, hcClose), 0);
      });
      if (!unload) Dialogs.Queue(mrNo);  // "Save program ?"
      RunToEnd(*w);
      ASSERT_FALSE(Dialogs.Log.empty());
      EXPECT_EQ(Dialogs.Log[0].Kind, box.Kind);
      EXPECT_TRUE(Dialogs.Log[0].Dismissed);
      if (unload) {
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(WindowList, nullptr);
        EXPECT_EQ(Dialogs.Log.size(), 1u);
        EXPECT_TRUE(Messages().empty());
        continue;
      }
      ASSERT_FALSE(alive.isNull());
      ASSERT_EQ(Dialogs.Log.size(), 2u);  // no "Program paused" after the close
      EXPECT_EQ(Dialogs.Log[1].Text, "Save program ?");
      ASSERT_EQ(Messages().size(), 2u);
      EXPECT_EQ(Messages()[0].Message, hcWindowClosed);
      EXPECT_EQ(Messages()[1].Message, hcClose);
      EXPECT_EQ(w->FRunContext, nullptr);
      EXPECT_EQ(w->FParams, nullptr);
      PluginDone();
    }
  }
}

// The same with Qt's own input box of GET, shown modally: unloading the plug-in takes the box away.
TEST_F(IdeTest, UnloadingTakesTheProgramsInputBoxAway) {
  auto* w = StartWindow(5, &Host);
  ASSERT_NE(w, nullptr);
  const QPointer<ide::TForm1> alive(w);
  Type(*w, "GET \"Frequency?\", F : PRINT \"after\"");
  platform::SetDialogs(nullptr);
  QString prompt;
  WhenModal([&prompt](QWidget* modal) {
    if (auto* box = qobject_cast<QInputDialog*>(modal)) prompt = box->labelText();
    PluginDone();
  });
  RunToEnd(*w);
  platform::SetDialogs(&Dialogs);
  EXPECT_EQ(prompt, "Frequency?");
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(WindowList, nullptr);
}

TEST_F(IdeTest, TheHostsCloseRequestEndsARunInProgress) {
  auto* w = StartWindow(6, &Host);
  ASSERT_NE(w, nullptr);
  Type(*w, "@L\nA = A + 1\nGOTO L");
  QTimer::singleShot(0, [&] {
    Dialogs.Queue(platform::mrNo);
    PluginNotify(6, hcClose);
  });
  RunToEnd(*w);
  EXPECT_TRUE(w->FClosed);
  EXPECT_EQ(w->FParams, nullptr);
  EXPECT_EQ(Count(hcWindowClosed), 1);
  EXPECT_EQ(Count(hcClose), 1);
  PluginDone();
}

}  // namespace
