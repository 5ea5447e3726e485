// The plug-in's four exported entry points, its module handle and the file-version record of its file.
#include "PluginWindow.h"
#include "TformAbout.h"

#include <cstdint>

#if !defined(VARNEX_VERSION_MAJOR) || !defined(VARNEX_VERSION_MINOR) || !defined(VARNEX_VERSION_PATCH) || \
    !defined(VARNEX_VERSION_TWEAK)
#error "a plug-in is built with the VARNEX_VERSION_* definitions"
#endif

namespace {

static_assert(VARNEX_VERSION_MAJOR <= 0xFFFF && VARNEX_VERSION_MINOR <= 0xFFFF && VARNEX_VERSION_PATCH <= 0xFFFF &&
                  VARNEX_VERSION_TWEAK <= 0xFFFF,
              "each part of the file version takes 16 bits");

// Read back from the file by the About window; "used" keeps it although nothing in the code refers to it.
__attribute__((used, section(".varnex_version"))) const TFileVersionRecord VersionRecord = {
    FileVersionSignature,
    (uint32_t{VARNEX_VERSION_MAJOR} << 16) | uint32_t{VARNEX_VERSION_MINOR},
    (uint32_t{VARNEX_VERSION_PATCH} << 16) | uint32_t{VARNEX_VERSION_TWEAK},
};

// Runs when the library is loaded. The handle is an address inside the module, which dladdr turns back into
// the module's file; its name is made a full path now, while the folder that it may be relative to holds.
__attribute__((constructor)) void PluginAttach() {
  PluginModule = static_cast<void*>(&PluginModule);
  ResolveModuleFileName(PluginModule);
}

}  // namespace

// Nothing may unwind into the host: an exception ends the call with the entry point's failure value.
extern "C" {

__attribute__((visibility("default"))) int32_t zeqPluginInit(int32_t, int32_t, char* buffer, uint32_t length) {
  return PluginInit(buffer, length);
}

__attribute__((visibility("default"))) intptr_t zeqPluginStart(int32_t hostId, const uint8_t* params,
                                                               THostCallback callback, int32_t* out) {
  try {
    return PluginStart(CreateMainWindow, hostId, params, callback, out);
  } catch (...) {
    return -1;
  }
}

__attribute__((visibility("default"))) int32_t zeqPluginNotify(int32_t hostId, int32_t message, int32_t, int32_t,
                                                               int32_t) {
  try {
    return PluginNotify(hostId, message);
  } catch (...) {
    return HostFailure;
  }
}

__attribute__((visibility("default"))) void zeqPluginDone() {
  try {
    PluginDone();
  } catch (...) {
  }
}

}  // extern "C"
