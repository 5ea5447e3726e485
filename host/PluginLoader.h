// One loaded plug-in module: dlopen, its four entry points bound by name, and unloading.
#pragma once

#include "HostInterface.h"

#include <cstdint>
#include <string>

using TZeqPluginInit = int32_t (*)(int32_t, int32_t, char* buffer, uint32_t length);
using TZeqPluginStart = intptr_t (*)(int32_t hostId, const uint8_t* params, THostCallback callback, int32_t* out);
using TZeqPluginNotify = int32_t (*)(int32_t hostId, int32_t message, int32_t, int32_t, int32_t);
using TZeqPluginDone = void (*)();

constexpr intptr_t PluginStartFailure = -1;
constexpr uint32_t PluginNameBufferSize = 64;

class TPluginLoader {
 public:
  TPluginLoader() = default;
  ~TPluginLoader();  // Unload
  TPluginLoader(const TPluginLoader&) = delete;
  TPluginLoader& operator=(const TPluginLoader&) = delete;

  // Loads the module and binds all four entry points; on failure nothing stays loaded and Error() says why.
  bool Load(const std::string& path);
  bool Loaded() const { return Module_ != nullptr; }
  const std::string& Path() const { return Path_; }
  const std::string& Error() const { return Error_; }

  // zeqPluginInit: the display name that the plug-in wrote, also kept in Name().
  std::string Init();
  const std::string& Name() const { return Name_; }
  // zeqPluginStart: the plug-in handle of the new window, PluginStartFailure when none.
  intptr_t Start(int32_t hostId, const uint8_t* params, THostCallback callback, int32_t* out);
  // zeqPluginNotify with the three unused values 0.
  int32_t Notify(int32_t hostId, int32_t message);
  // zeqPluginDone, once; then the deletions that the plug-in's windows posted are carried out, so that none of
  // its code is left to run after unloading.
  void Done();
  // Done (when not yet called), then dlclose. Safe to call again.
  void Unload();

 private:
  void* Module_ = nullptr;
  std::string Path_;
  std::string Error_;
  std::string Name_;
  bool DoneCalled_ = false;
  TZeqPluginInit Init_ = nullptr;
  TZeqPluginStart Start_ = nullptr;
  TZeqPluginNotify Notify_ = nullptr;
  TZeqPluginDone Done_ = nullptr;
};
