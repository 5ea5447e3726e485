// Host calls: reading the texts of the host parameter block.
#include "HostCalls.h"

#include <cstring>

uint32_t HostParamsSize(const uint8_t* block) {
  if (!block) return 0;
  uint32_t size;
  std::memcpy(&size, block, sizeof size);
  return size;
}

std::string HostParamsText(const uint8_t* block, size_t offset) {
  const uint32_t size = HostParamsSize(block);
  if (offset >= size) return {};
  const char* text = reinterpret_cast<const char*>(block + offset);
  return std::string(text, strnlen(text, size - offset));
}
