// The parameter block that the host hands to zeqPluginStart: size word, receiver texts and pointer words.
#include "ParamsBlock.h"

#include "HostCalls.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr size_t PointerCount = std::size(HostParamsPointerOffsets);
// Past the last pointer word: one 8-byte slot per pointer word that names no text.
constexpr size_t SlotsOffset = HostParamsMinSize + 4;
constexpr size_t SlotSize = 8;
constexpr size_t BlockSize = SlotsOffset + SlotSize * PointerCount;

void PutText(uint8_t* block, size_t offset, const std::string& text, size_t longest) {
  const size_t length = std::min(text.size(), longest);
  std::memcpy(block + offset, text.data(), length);
  block[offset + length] = 0;
}

}  // namespace

// The first two pointer words name the receiver's texts, the others slots of their own; which bytes they
// point at means nothing to the plug-ins, only that each stays inside the block.
size_t THostParamsBlock::PointerTarget(size_t index) {
  if (index == 0) return HostParamsModelOffset;
  if (index == 1) return HostParamsSerialOffset;
  return SlotsOffset + SlotSize * index;
}

THostParamsBlock::THostParamsBlock(const std::string& serialNumber, const std::string& modelName)
    : Size_(static_cast<uint32_t>(BlockSize)), Data_(std::make_unique<uint8_t[]>(BlockSize)) {
  uint8_t* block = Data_.get();
  std::memcpy(block, &Size_, sizeof Size_);
  PutText(block, HostParamsSerialOffset, serialNumber, ParamsSerialLength);
  PutText(block, HostParamsModelOffset, modelName, ParamsModelLength);
  const auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
  for (size_t i = 0; i < PointerCount; ++i) {
    const uint32_t word = base + static_cast<uint32_t>(PointerTarget(i));
    std::memcpy(block + HostParamsPointerOffsets[i], &word, sizeof word);
  }
}
