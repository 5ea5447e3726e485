// Tests of the opener: the text reaches the opener program as one unchanged argument, and no child is left.
#include "OpenerRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// Zombie children of this process, from /proc.
int ZombieChildren() {
  int zombies = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  while (dirent* entry = ::readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');  // the command name may hold blanks and parentheses
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == ::getpid() &&
        state == 'Z')
      ++zombies;
  }
  ::closedir(proc);
  return zombies;
}

class Opener : public testing::Test {
 protected:
  TOpenerRecorder Recorder;
  const TTempDir& Dir = Recorder.Dir;

  std::string Recorded() { return Recorder.Recorded(); }
};

TEST_F(Opener, TextArrivesAsOneUnchangedArgument) {
  const std::string touched = Dir.Path("touched");
  const std::string texts[] = {
      "readme.txt",
      "/tmp/a folder/my file.txt",
      "it's \"quoted\"",
      "x; touch " + touched,
      "$(touch " + touched + ")",
      "`touch " + touched + "`",
      "a | b && c > d",
      "-n",
      "--help",
      "http://example.invalid/?a=1&b=2",
      "",
  };
  for (const std::string& text : texts) {
    EXPECT_TRUE(ShellOpen(text)) << text;
    EXPECT_EQ(Recorded(), "1\n[" + text + "]\n") << text;
  }
  EXPECT_FALSE(Dir.Exists("touched"));
}

// The opener's argument would end at the 0 byte and name another document: nothing is started.
TEST_F(Opener, ATextWithAZeroByteStartsNothing) {
  EXPECT_FALSE(ShellOpen(std::string("/tmp\0x", 6)));
  ASSERT_TRUE(ShellOpen("next"));
  EXPECT_EQ(Recorded(), "1\n[next]\n");
}

TEST_F(Opener, LeavesNoZombie) {
  ASSERT_TRUE(ShellOpen("one"));
  EXPECT_EQ(ZombieChildren(), 0);  // the short-lived starter has been reaped already
  EXPECT_EQ(Recorded(), "1\n[one]\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ZombieChildren(), 0);  // and the opener itself was never our child
}

TEST(OpenerSetting, SettingThenEnvironmentThenDefault) {
  SetOpenerCommand("");
  ::unsetenv("VARNEX_OPENER");
  EXPECT_EQ(OpenerCommand(), "xdg-open");
  ::setenv("VARNEX_OPENER", "/usr/local/bin/my-opener", 1);
  EXPECT_EQ(OpenerCommand(), "/usr/local/bin/my-opener");
  SetOpenerCommand("true");
  EXPECT_EQ(OpenerCommand(), "true");
  SetOpenerCommand("");
  EXPECT_EQ(OpenerCommand(), "/usr/local/bin/my-opener");
  ::unsetenv("VARNEX_OPENER");
}

}  // namespace
