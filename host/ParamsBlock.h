// The parameter block that the host hands to zeqPluginStart: size word, receiver texts and pointer words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr size_t ParamsSerialLength = 15;  // the serial number's field ends at the model name
constexpr size_t ParamsModelLength = 79;   // the model name's field ends at the first pointer word

// The block lives at one address for its whole life: its pointer words hold (the low 32 bits of) addresses
// inside it.
class THostParamsBlock {
 public:
  // Texts longer than their fields are cut.
  THostParamsBlock(const std::string& serialNumber, const std::string& modelName);
  THostParamsBlock(const THostParamsBlock&) = delete;
  THostParamsBlock& operator=(const THostParamsBlock&) = delete;

  const uint8_t* Data() const { return Data_.get(); }
  uint32_t Size() const { return Size_; }
  // The byte of the block that the pointer word at a pointer offset points at.
  static size_t PointerTarget(size_t index);

 private:
  uint32_t Size_;
  std::unique_ptr<uint8_t[]> Data_;
};
