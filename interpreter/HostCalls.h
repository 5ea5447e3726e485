// Host calls: the callback through which a program reaches the receiver, its request and value codes, and the
// texts of the host parameter block that programs read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The host's calling convention; it has no meaning on x86-64.
#define ZEQ_CALLBACK

// The host's function. plugin is the main window handle that zeqPluginStart returned (pointer-sized).
// A result of HostFailure means failure.
using THostCallback = int32_t ZEQ_CALLBACK (*)(intptr_t plugin, int32_t message, int32_t wparam, int32_t lparam,
                                                void* data);

constexpr int32_t HostFailure = static_cast<int32_t>(0x80000000u);

// The receiver requests and their value codes. The shell's window messages share the message numbers.
enum THostCode : int32_t {
  // Receiver requests.
  hcGetValue = 0x4002,
  hcSetPower = 0x0000,
  hcSetFrequency = 0x0800,
  hcSetMode = 0x0900,
  hcSetModeParam = 0x0902,
  hcSetSquelch = 0x0B00,
  hcSetPreamp = 0x0D00,
  hcSetAttenuator = 0x0D01,
  hcSetAgc = 0x0E00,
  hcSetIfGain = 0x0E01,
  hcSetIfGainDb = 0x0E02,
  hcSetVolume = 0x1100,
  // Value codes: the wparam of hcGetValue.
  hcPower = 0x0100,
  hcFrequency = 0x0800,
  hcMode = 0x0900,
  hcSignal = 0x0B00,
  hcSquelch = 0x0B01,
  hcSignalDbm = 0x0B05,
  hcAttenuator = 0x0C01,
  hcPreamp = 0x0C02,
  hcAgc = 0x0D01,
  hcIfGain = 0x0D02,
  hcIfGainDb = 0x0D06,
  hcVolume = 0x0E00,
};

// The name of a receiver request (hcGetValue and the set messages), as logs show it; null for any other message.
constexpr const char* HostMessageName(int32_t message) {
  switch (message) {
    case hcGetValue: return "hcGetValue";
    case hcSetPower: return "hcSetPower";
    case hcSetFrequency: return "hcSetFrequency";
    case hcSetMode: return "hcSetMode";
    case hcSetModeParam: return "hcSetModeParam";
    case hcSetSquelch: return "hcSetSquelch";
    case hcSetPreamp: return "hcSetPreamp";
    case hcSetAttenuator: return "hcSetAttenuator";
    case hcSetAgc: return "hcSetAgc";
    case hcSetIfGain: return "hcSetIfGain";
    case hcSetIfGainDb: return "hcSetIfGainDb";
    case hcSetVolume: return "hcSetVolume";
    default: return nullptr;
  }
}

// The name of a value code (the wparam of hcGetValue); null for any other code.
constexpr const char* HostValueName(int32_t code) {
  switch (code) {
    case hcPower: return "hcPower";
    case hcFrequency: return "hcFrequency";
    case hcMode: return "hcMode";
    case hcSignal: return "hcSignal";
    case hcSquelch: return "hcSquelch";
    case hcSignalDbm: return "hcSignalDbm";
    case hcAttenuator: return "hcAttenuator";
    case hcPreamp: return "hcPreamp";
    case hcAgc: return "hcAgc";
    case hcIfGain: return "hcIfGain";
    case hcIfGainDb: return "hcIfGainDb";
    case hcVolume: return "hcVolume";
    default: return nullptr;
  }
}

// The host parameter block: a size word, then opaque bytes, texts and 32-bit pointer words. A main window keeps
// its own copy (the shell's CopyHostParams); programs read the receiver's texts from it.
using THostParams = uint8_t*;

constexpr size_t HostParamsMinSize = 388;
constexpr size_t HostParamsSerialOffset = 76;
constexpr size_t HostParamsModelOffset = 92;
// The pointer words: 0 or the address of a place inside the same block.
constexpr size_t HostParamsPointerOffsets[] = {172, 184, 188, 196, 224, 236, 264, 308, 316, 324, 336, 360, 384};

// Size of a block (its size word), 0 for null.
uint32_t HostParamsSize(const uint8_t* block);
// The zero-terminated text at an offset of a block; empty for a missing block or one too short to hold it.
std::string HostParamsText(const uint8_t* block, size_t offset);
