// Two plug-in modules loaded by the host, each with its own copy of the interpreter and its own run scheduler:
// a program left counting in the launcher goes on while another one counts in the IDE, and the other way round.
#include "AwaitRun.h"
#include "PluginLoader.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int32_t ZEQ_CALLBACK Quiet(intptr_t, int32_t, int32_t, int32_t, void*) { return 0; }

void PressEnter(QWidget* target) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(target, &release);
}

// The count that the program shows as the last line of its window's Console.
long long ShownCount(QWidget* window) {
  for (auto* memo : window->findChildren<QPlainTextEdit*>(QStringLiteral("Memo"))) {
    if (memo->window()->windowTitle() != QStringLiteral("Console")) continue;
    const QString text = memo->toPlainText().trimmed();
    return text.isEmpty() ? 0 : text.section(QLatin1Char('\n'), -1).toLongLong();
  }
  return -1;
}

QPushButton* Button(QWidget* window, const char* name) {
  return window->findChild<QPushButton*>(QLatin1String(name));
}

class ModulesTogetherTest : public testing::Test {
 protected:
  void SetUp() override {
    char previous[PATH_MAX];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    Previous = previous;
    std::string pattern = (std::filesystem::temp_directory_path() / "varnex-modules-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = pattern;
    ASSERT_EQ(::chdir(Root.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(::chdir(Previous.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }
  std::string Previous, Root;
};

const char* const Counting = "@L\r\nA = A + 1 : DISP STR$(A)\r\nGOTO L\r\n";

TEST_F(ModulesTogetherTest, TheLauncherAndTheIdeRunTheirProgramsAtOnce) {
#if !defined(VARNEX_RTM_MODULE) || !defined(VARNEX_IDE_MODULE)
  GTEST_SKIP() << "both plug-in modules are needed";
#else
  TPluginLoader launcher, ide;
  ASSERT_TRUE(launcher.Load(VARNEX_RTM_MODULE)) << launcher.Error();
  ASSERT_TRUE(ide.Load(VARNEX_IDE_MODULE)) << ide.Error();
  launcher.Init();
  ide.Init();
  int32_t out = 0;
  auto* rtm = reinterpret_cast<QWidget*>(launcher.Start(1, nullptr, &Quiet, &out));
  auto* editor = reinterpret_cast<QWidget*>(ide.Start(2, nullptr, &Quiet, &out));
  ASSERT_NE(reinterpret_cast<intptr_t>(rtm), PluginStartFailure);
  ASSERT_NE(reinterpret_cast<intptr_t>(editor), PluginStartFailure);

  // The launcher: the program chosen by its typed name, then Start.
  std::ofstream(Root + "/VARNEX programs/Count.vxp", std::ios::binary) << Counting;
  auto* combo = rtm->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
  ASSERT_NE(combo, nullptr);
  combo->setEditText(QStringLiteral("Count"));
  PressEnter(combo->lineEdit());
  ASSERT_TRUE(Button(rtm, "Start")->isEnabled());
  Button(rtm, "Start")->click();

  // The IDE: the same program in its editor, then Run.
  auto* source = editor->findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
  ASSERT_NE(source, nullptr);
  source->setPlainText(QString::fromLatin1(Counting).remove(QLatin1Char('\r')));
  source->document()->setModified(true);
  Button(editor, "Run")->click();

  PumpFor(60);
  const long long launcherFirst = ShownCount(rtm), ideFirst = ShownCount(editor);
  PumpFor(60);
  EXPECT_GT(ShownCount(rtm), launcherFirst);
  EXPECT_GT(ShownCount(editor), ideFirst);
  EXPECT_GT(launcherFirst, 0);
  EXPECT_GT(ideFirst, 0);

  // Each stops on its own; the other goes on.
  Button(editor, "Stop")->click();
  PumpFor(20);
  const long long ideStopped = ShownCount(editor), launcherGoing = ShownCount(rtm);
  PumpFor(40);
  EXPECT_EQ(ShownCount(editor), ideStopped);
  EXPECT_GT(ShownCount(rtm), launcherGoing);
  Button(rtm, "Abort")->click();
  PumpFor(20);

  launcher.Unload();
  ide.Unload();
#endif
}

}  // namespace
