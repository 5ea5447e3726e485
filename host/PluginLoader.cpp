// One loaded plug-in module: dlopen, its four entry points bound by name, and unloading.
#include "PluginLoader.h"

#include <QCoreApplication>
#include <QEvent>

#include <dlfcn.h>

#include <cstring>

namespace {

template <typename T>
bool Bind(void* module, const char* name, T& entry, std::string& error) {
  dlerror();
  void* symbol = dlsym(module, name);
  if (!symbol) {
    error = std::string("missing entry point ") + name;
    return false;
  }
  entry = reinterpret_cast<T>(symbol);
  return true;
}

}  // namespace

TPluginLoader::~TPluginLoader() { Unload(); }

bool TPluginLoader::Load(const std::string& path) {
  Unload();
  Path_ = path;
  Error_.clear();
  DoneCalled_ = false;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    Error_ = why ? why : "cannot load " + path;
    return false;
  }
  if (!Bind(module, "zeqPluginInit", Init_, Error_) || !Bind(module, "zeqPluginStart", Start_, Error_) ||
      !Bind(module, "zeqPluginNotify", Notify_, Error_) || !Bind(module, "zeqPluginDone", Done_, Error_)) {
    Error_ = path + ": " + Error_;
    dlclose(module);
    Init_ = nullptr;
    Start_ = nullptr;
    Notify_ = nullptr;
    Done_ = nullptr;
    return false;
  }
  Module_ = module;
  return true;
}

std::string TPluginLoader::Init() {
  if (!Module_) return {};
  char buffer[PluginNameBufferSize] = {};
  Init_(0, 0, buffer, sizeof buffer);
  Name_.assign(buffer, strnlen(buffer, sizeof buffer));
  return Name_;
}

intptr_t TPluginLoader::Start(int32_t hostId, const uint8_t* params, THostCallback callback, int32_t* out) {
  if (!Module_ || DoneCalled_) return PluginStartFailure;
  return Start_(hostId, params, callback, out);
}

int32_t TPluginLoader::Notify(int32_t hostId, int32_t message) {
  if (!Module_ || DoneCalled_) return HostFailure;
  return Notify_(hostId, message, 0, 0, 0);
}

void TPluginLoader::Done() {
  if (!Module_ || DoneCalled_) return;
  DoneCalled_ = true;
  Done_();
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TPluginLoader::Unload() {
  if (!Module_) return;
  Done();
  dlclose(Module_);
  Module_ = nullptr;
  Init_ = nullptr;
  Start_ = nullptr;
  Notify_ = nullptr;
  Done_ = nullptr;
}
