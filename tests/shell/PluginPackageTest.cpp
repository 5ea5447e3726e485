// A plug-in file as the host sees it: its exports, its version record, and a load-to-unload round trip.
#include "ModalDialogs.h"
#include "PluginWindow.h"
#include "TempDir.h"
#include "TformAbout.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char PluginFile[] = SHELL_TEST_PLUGIN;

using TInit = int32_t (*)(int32_t, int32_t, char*, uint32_t);
using TStart = intptr_t (*)(int32_t, const uint8_t*, THostCallback, int32_t*);
using TNotify = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t);
using TDone = void (*)();

struct TMessage {
  intptr_t Plugin;
  int32_t Message;
  int32_t LParam;
  std::string Data;
};
std::vector<TMessage> Messages;

int32_t HostCallback(intptr_t plugin, int32_t message, int32_t, int32_t lparam, void* data) {
  Messages.push_back({plugin, message, lparam, data ? static_cast<const char*>(data) : ""});
  return message == hcClose ? 77 : 0;
}

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  ::pclose(pipe);
  return output;
}

// A loaded copy of the plug-in, unloaded at the end.
class TLoadedPlugin {
 public:
  explicit TLoadedPlugin(const std::string& file) : Handle(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(Handle, nullptr) << ::dlerror();
  }
  TLoadedPlugin(const TLoadedPlugin&) = delete;
  TLoadedPlugin& operator=(const TLoadedPlugin&) = delete;
  ~TLoadedPlugin() {
    if (Handle) ::dlclose(Handle);
  }

  template <typename T>
  T Entry(const char* name) const {
    return Handle ? reinterpret_cast<T>(::dlsym(Handle, name)) : nullptr;
  }

  void* Handle;
};

std::string AboutVersion(void* module) {
  TformAbout about(nullptr);
  about.ShowPluginInfo(module);
  return about.LabelVersion->text().toStdString();
}

// Nothing but the four entry points, besides the linker's own section-boundary symbols.
TEST(PluginPackage, ExportsOnlyTheEntryPoints) {
  std::istringstream lines(RunCommand("nm -D --defined-only '" + std::string(PluginFile) + "'"));
  std::set<std::string> exported;
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(line.rfind(' ') + 1);
    if (name != "__bss_start" && name != "_edata" && name != "_end") exported.insert(name);
  }
  EXPECT_EQ(exported,
            (std::set<std::string>{"zeqPluginDone", "zeqPluginInit", "zeqPluginNotify", "zeqPluginStart"}));
}

TEST(PluginPackage, FileCarriesItsVersionRecord) {
  TFileVersionRecord record{};
  ASSERT_TRUE(ReadFileVersionRecord(PluginFile, record));
  EXPECT_EQ(record.Signature, FileVersionSignature);
  EXPECT_EQ(record.FileVersionMS, (2u << 16) | 10u);
  EXPECT_EQ(record.FileVersionLS, (3u << 16) | 7u);
}

// The host's whole road, against the plug-in's own lists and name; the About window finds the file through the
// handle that the library's constructor kept.
TEST(PluginPackage, LoadStartCloseUnload) {
  Messages.clear();
  TLoadedPlugin plugin(PluginFile);
  auto init = plugin.Entry<TInit>("zeqPluginInit");
  auto start = plugin.Entry<TStart>("zeqPluginStart");
  auto notify = plugin.Entry<TNotify>("zeqPluginNotify");
  auto done = plugin.Entry<TDone>("zeqPluginDone");
  ASSERT_TRUE(init && start && notify && done);

  char name[16];
  std::memset(name, '#', sizeof name);
  EXPECT_EQ(init(0, 0, name, sizeof name), 1);
  EXPECT_EQ(std::string(name, sizeof name), std::string("VARNEX TST\0\0\0\0\0\0", 16));

  std::vector<uint8_t> block(HostParamsMinSize, 0);
  const auto size = static_cast<uint32_t>(block.size());
  std::memcpy(block.data(), &size, sizeof size);
  int32_t out = 0;
  const intptr_t handle = start(9, block.data(), HostCallback, &out);
  ASSERT_NE(handle, -1);
  EXPECT_EQ(out, -1);
  // This executable's lists are not the plug-in's.
  EXPECT_EQ(WindowList, nullptr);
  auto* window = reinterpret_cast<TPluginWindow*>(handle);
  EXPECT_EQ(AboutVersion(window->FModule), "Version 2.103");

  EXPECT_EQ(notify(9, hcNotify, 0, 0, 0), 0);
  EXPECT_EQ(notify(9, hcClose, 0, 0, 0), 77);
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[0].Message, hcWindowClosed);
  EXPECT_EQ(Messages[1].Message, hcClose);
  for (const TMessage& message : Messages) {
    EXPECT_EQ(message.Plugin, handle);
    EXPECT_EQ(message.LParam, 11);
    EXPECT_EQ(message.Data, "VARNEX TST");
  }
  done();
}

// The host loads the plug-in by a name relative to its folder and then changes its folder: the About window,
// shown by the plug-in itself, still finds the file and its version.
TEST(PluginPackage, LoadedByARelativeNameTheVersionSurvivesAChangeOfFolder) {
  Messages.clear();
  struct TFolderBack {
    std::filesystem::path Previous = std::filesystem::current_path();
    ~TFolderBack() { std::filesystem::current_path(Previous); }
  };
  const std::filesystem::path file(PluginFile);
  TTempDir elsewhere;
  const TFolderBack back;
  std::filesystem::current_path(file.parent_path());
  TLoadedPlugin plugin("./" + file.filename().string());
  std::filesystem::current_path(elsewhere.Path(""));
  auto start = plugin.Entry<TStart>("zeqPluginStart");
  auto done = plugin.Entry<TDone>("zeqPluginDone");
  ASSERT_TRUE(start && done);
  int32_t out = 0;
  const intptr_t handle = start(3, nullptr, HostCallback, &out);
  ASSERT_NE(handle, -1);
  auto* window = reinterpret_cast<TPluginWindow*>(handle);

  QString version;
  WhenModal([&version](QWidget* modal) {
    if (auto* label = modal->findChild<QLabel*>(QStringLiteral("LabelVersion"))) version = label->text();
    static_cast<QDialog*>(modal)->accept();
  });
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &press);
  EXPECT_EQ(version, "Version 2.103");
  EXPECT_EQ(AboutVersion(window->FModule), "Version 0.00");  // this copy of the shell knows only the name given
  done();
}

// A file name of more than 1023 characters is found all the same.
TEST(PluginPackage, LongFileNameIsFound) {
  TTempDir dir;
  std::string folder = dir.Path("");
  while (folder.size() < 1100) folder += std::string(100, 'd') + "/";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "VarnexLongName.ZEQ";
  std::filesystem::copy_file(PluginFile, file);
  ASSERT_GT(file.size(), 1023u);

  TLoadedPlugin plugin(file);
  void* entry = plugin.Entry<void*>("zeqPluginInit");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(ModuleFileName(entry), file);
  EXPECT_EQ(AboutVersion(entry), "Version 2.103");
}

}  // namespace
