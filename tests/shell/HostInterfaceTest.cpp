// The parameter-block copy: pointer words moved, short and damaged blocks handled safely.
#include "HostInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

const char PluginName[] = "VARNEX IDE";

namespace {

std::vector<uint8_t> MakeBlock(uint32_t size) {
  std::vector<uint8_t> block(std::max<uint32_t>(size, 4), 0xAB);
  std::memcpy(block.data(), &size, 4);
  return block;
}

uint32_t Word(const uint8_t* p, size_t offset) {
  uint32_t w;
  std::memcpy(&w, p + offset, 4);
  return w;
}

TEST(CopyHostParams, NullGivesNull) { EXPECT_EQ(CopyHostParams(nullptr), nullptr); }

TEST(CopyHostParams, PointerWordsFollowTheCopy) {
  auto block = MakeBlock(400);
  for (size_t offset : HostParamsPointerOffsets) std::memset(block.data() + offset, 0, 4);
  const auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block.data()));
  const uint32_t inside = base + 100;
  std::memcpy(block.data() + 172, &inside, 4);
  std::memcpy(block.data() + 92, "AR-ONE\0", 7);
  std::memcpy(block.data() + 76, "12345\0", 6);

  THostParams copy = CopyHostParams(block.data());
  ASSERT_NE(copy, nullptr);
  const auto copyBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(copy));
  EXPECT_EQ(Word(copy, 172), copyBase + 100);
  EXPECT_EQ(Word(copy, 184), 0u);
  EXPECT_EQ(Word(copy, 0), 400u);
  EXPECT_EQ(copy[50], 0xAB);
  EXPECT_EQ(HostParamsText(copy, HostParamsModelOffset), "AR-ONE");
  EXPECT_EQ(HostParamsText(copy, HostParamsSerialOffset), "12345");
  FreeHostParams(copy);
}

// Each of the thirteen pointer words moves with the copy; a word next to them that holds the same kind of
// value is opaque and stays as it was.
TEST(CopyHostParams, ExactlyTheThirteenPointerWordsMove) {
  constexpr size_t pointers[] = {172, 184, 188, 196, 224, 236, 264, 308, 316, 324, 336, 360, 384};
  constexpr size_t opaque[] = {4, 168, 176, 180, 192, 200, 220, 228, 268, 304, 312, 320, 340, 364, 380};
  auto block = MakeBlock(HostParamsMinSize);
  const auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block.data()));
  for (size_t offset : pointers) {
    const uint32_t inside = base + static_cast<uint32_t>(offset);  // the address of the word itself
    std::memcpy(block.data() + offset, &inside, 4);
  }
  for (size_t offset : opaque) {
    const uint32_t inside = base + 8;
    std::memcpy(block.data() + offset, &inside, 4);
  }

  THostParams copy = CopyHostParams(block.data());
  ASSERT_NE(copy, nullptr);
  const auto copyBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(copy));
  for (size_t offset : pointers) EXPECT_EQ(Word(copy, offset), copyBase + offset) << offset;
  for (size_t offset : opaque) EXPECT_EQ(Word(copy, offset), base + 8) << offset;
  FreeHostParams(copy);
}

TEST(CopyHostParams, ShortBlockIsCopiedAsFarAsItGoes) {
  auto block = MakeBlock(80);  // ends inside the serial number, before the model name
  THostParams copy = CopyHostParams(block.data());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(HostParamsText(copy, HostParamsModelOffset), "");
  EXPECT_EQ(HostParamsText(copy, HostParamsSerialOffset).size(), 4u);  // bounded by the size word
  FreeHostParams(copy);
}

TEST(CopyHostParams, DamagedSizeWordsAreRefused) {
  for (uint32_t size : {0u, 3u, static_cast<uint32_t>(HostParamsMaxSize + 1), 0xFFFFFFFFu}) {
    auto block = MakeBlock(4);
    std::memcpy(block.data(), &size, 4);
    EXPECT_EQ(CopyHostParams(block.data()), nullptr) << size;
  }
}

// Every receiver request and value code has its name; a code of the other kind, or none, has none.
TEST(HostNames, EveryRequestAndValueCodeIsNamed) {
  struct TName {
    int32_t Code;
    const char* Name;
  };
  constexpr TName messages[] = {
      {hcGetValue, "hcGetValue"},       {hcSetPower, "hcSetPower"},         {hcSetFrequency, "hcSetFrequency"},
      {hcSetMode, "hcSetMode"},         {hcSetModeParam, "hcSetModeParam"}, {hcSetSquelch, "hcSetSquelch"},
      {hcSetPreamp, "hcSetPreamp"},     {hcSetAttenuator, "hcSetAttenuator"}, {hcSetAgc, "hcSetAgc"},
      {hcSetIfGain, "hcSetIfGain"},     {hcSetIfGainDb, "hcSetIfGainDb"},   {hcSetVolume, "hcSetVolume"},
  };
  constexpr TName values[] = {
      {hcPower, "hcPower"},         {hcFrequency, "hcFrequency"}, {hcMode, "hcMode"},
      {hcSignal, "hcSignal"},       {hcSquelch, "hcSquelch"},     {hcSignalDbm, "hcSignalDbm"},
      {hcAttenuator, "hcAttenuator"}, {hcPreamp, "hcPreamp"},     {hcAgc, "hcAgc"},
      {hcIfGain, "hcIfGain"},       {hcIfGainDb, "hcIfGainDb"},   {hcVolume, "hcVolume"},
  };
  for (const TName& m : messages) {
    ASSERT_NE(HostMessageName(m.Code), nullptr) << m.Name;
    EXPECT_STREQ(HostMessageName(m.Code), m.Name);
  }
  for (const TName& v : values) {
    ASSERT_NE(HostValueName(v.Code), nullptr) << v.Name;
    EXPECT_STREQ(HostValueName(v.Code), v.Name);
  }
  for (int32_t other : {int32_t{hcClose}, int32_t{hcWindowClosed}, 0x1234, -1, HostFailure}) {
    EXPECT_EQ(HostMessageName(other), nullptr) << other;
    EXPECT_EQ(HostValueName(other), nullptr) << other;
  }
  // The codes that one kind shares with the other keep their own name in each.
  static_assert(HostMessageName(0x0800) != nullptr && HostValueName(0x0800) != nullptr);
  EXPECT_EQ(HostValueName(hcSetPower), nullptr);
  EXPECT_EQ(HostMessageName(hcPower), nullptr);
}

TEST(HostParamsText, MissingBlockGivesEmptyText) { EXPECT_EQ(HostParamsText(nullptr, 92), ""); }

}  // namespace
