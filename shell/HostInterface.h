// The host interface of the plug-in shell: window messages, the parameter-block copy and the plug-in's display
// name. The callback, the receiver requests and the block's texts are the interpreter's (HostCalls.h).
#pragma once

#include "HostCalls.h"

#include <cstddef>
#include <cstdint>

// Window messages between the host and a main window. hcNotify shares its number with a receiver request.
enum THostWindowMessage : int32_t {
  hcClose = 0x4000,
  hcWindowClosed = 0x4202,
  hcNotify = 0x0800,
};

// Largest block that is copied; a size word above it is taken as damaged.
constexpr size_t HostParamsMaxSize = 1 << 20;

// Copies a block, moving its inner pointer words to the copy; null for null or a damaged block.
THostParams CopyHostParams(const uint8_t* block);
void FreeHostParams(THostParams copy);

// The plug-in's display name, defined by each deliverable ("VARNEX IDE", "VARNEX RTM").
extern const char PluginName[];
