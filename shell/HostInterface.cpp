// The host parameter block: copying it with its inner pointer words moved.
#include "HostInterface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

uint32_t ReadWord(const uint8_t* block, size_t offset) {
  uint32_t word;
  std::memcpy(&word, block + offset, sizeof word);
  return word;
}

void WriteWord(uint8_t* block, size_t offset, uint32_t word) { std::memcpy(block + offset, &word, sizeof word); }

}  // namespace

// A block names its own size. One whose size word cannot even hold that word, or is absurdly large, is taken
// as damaged and not copied; a short block is copied as far as it goes into a copy of at least the minimum
// size, zero-filled beyond, so that every later read of the copy stays inside it.
THostParams CopyHostParams(const uint8_t* block) {
  if (!block) return nullptr;
  const uint32_t size = HostParamsSize(block);
  if (size < sizeof(uint32_t) || size > HostParamsMaxSize) return nullptr;
  const size_t allocated = std::max<size_t>(size, HostParamsMinSize);
  auto* copy = static_cast<uint8_t*>(std::calloc(allocated, 1));
  if (!copy) return nullptr;
  std::memcpy(copy, block, size);
  // The pointer words are 32-bit: each moves by the distance between the blocks, modulo 2^32.
  const auto distance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(copy) - reinterpret_cast<uintptr_t>(block));
  for (size_t offset : HostParamsPointerOffsets) {
    if (offset + sizeof(uint32_t) > size) continue;
    const uint32_t word = ReadWord(copy, offset);
    if (word != 0) WriteWord(copy, offset, word + distance);
  }
  return copy;
}

void FreeHostParams(THostParams copy) { std::free(copy); }
