// The host's parameter block: size word, receiver texts in their fields, pointer words inside the block.
#include "HostInterface.h"
#include "ParamsBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

namespace {

// Builds parameter blocks from two texts and reads them back as raw bytes, as a plug-in would.
// Word copies a 32-bit value from any offset and TextAt a zero-terminated text, so the layout is
// checked against the shared offset constants. The pointer words hold just the low 32 bits of an
// address, so the tests compare them relative to the block's own base.
uint32_t Word(const uint8_t* block, size_t offset) {
  uint32_t word;
  std::memcpy(&word, block + offset, sizeof word);
  return word;
}

// strnlen stops at the end of the field, so a text without its zero gives length equal to field
// and fails the check instead of running on into the next field.
std::string TextAt(const THostParamsBlock& block, size_t offset, size_t field) {
  const char* text = reinterpret_cast<const char*>(block.Data() + offset);
  const size_t length = strnlen(text, field);
  EXPECT_LT(length, field) << "no terminating zero inside the field at " << offset;
  return std::string(text, length);
}

TEST(ParamsBlock, SizeWordAndTexts) {
  THostParamsBlock block("SIM-0001", "Receiver simulator");
  EXPECT_GE(block.Size(), HostParamsMinSize);
  EXPECT_EQ(Word(block.Data(), 0), block.Size());
  EXPECT_EQ(TextAt(block, HostParamsSerialOffset, HostParamsModelOffset - HostParamsSerialOffset), "SIM-0001");
  EXPECT_EQ(TextAt(block, HostParamsModelOffset, HostParamsPointerOffsets[0] - HostParamsModelOffset),
            "Receiver simulator");
}

// A long text must not run into the next field or the pointer words.
TEST(ParamsBlock, LongTextsAreCutToTheirFields) {
  const std::string longText(200, 'x');
  THostParamsBlock block(longText, longText);
  EXPECT_EQ(TextAt(block, HostParamsSerialOffset, HostParamsModelOffset - HostParamsSerialOffset),
            std::string(ParamsSerialLength, 'x'));
  EXPECT_EQ(TextAt(block, HostParamsModelOffset, HostParamsPointerOffsets[0] - HostParamsModelOffset),
            std::string(ParamsModelLength, 'x'));
  const auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block.Data()));
  EXPECT_EQ(Word(block.Data(), HostParamsPointerOffsets[0]), base + THostParamsBlock::PointerTarget(0));
}

TEST(ParamsBlock, PointerWordsPointInsideTheBlock) {
  THostParamsBlock block("1", "2");
  const auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block.Data()));
  std::set<uint32_t> targets;
  for (size_t i = 0; i < std::size(HostParamsPointerOffsets); ++i) {
    SCOPED_TRACE(HostParamsPointerOffsets[i]);
    const uint32_t word = Word(block.Data(), HostParamsPointerOffsets[i]);
    EXPECT_NE(word, 0u);
    // Unsigned subtraction wraps, so the offset is right even where the sum had passed 2^32: word
    // 0x10 with base 0xFFFFFFF0 gives 0x20.
    const uint32_t target = word - base;  // modulo 2^32, as the plug-in moves it
    EXPECT_EQ(target, THostParamsBlock::PointerTarget(i));
    EXPECT_LE(target + sizeof(uint32_t), block.Size());
    targets.insert(target);
  }
  // The set drops duplicates, so a full count means that each pointer word has a target of its
  // own.
  EXPECT_EQ(targets.size(), std::size(HostParamsPointerOffsets));
  // None points at a pointer word or the size word.
  for (size_t offset : HostParamsPointerOffsets) EXPECT_EQ(targets.count(static_cast<uint32_t>(offset)), 0u);
  EXPECT_EQ(targets.count(0u), 0u);
}

}  // namespace
